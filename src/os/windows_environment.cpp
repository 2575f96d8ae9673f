/*
 * Merges three lists of variables into one map that ignores ASCII letter case, then flattens such
 * a map into one string. The sources are applied in turn through `set`, so a later one replaces an
 * earlier one.
 */
#include "os/windows_environment.h"

#include <algorithm>

namespace qlm::os {
namespace {

// Letter case folded the way environment names compare (ASCII letters are all a name needs).
wchar_t fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

bool same_name(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return fold(x) == fold(y); });
}

// Sets `name` to `value`, under this spelling of the name.
void set(Environment& environment, const std::wstring& name, std::wstring value) {
  // emplace leaves an existing entry alone, so without the erase a `PATH` set after `Path` would
  // lose both its value and its spelling.
  environment.erase(name);
  environment.emplace(name, std::move(value));
}

}  // namespace

bool NameLess::operator()(const std::wstring& a, const std::wstring& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](wchar_t x, wchar_t y) { return fold(x) < fold(y); });
}

Environment merge_terminal_environment(const EnvironmentEntries& host, const EnvironmentEntries& machine,
                                       const EnvironmentEntries& user) {
  Environment environment;
  for (const auto& [name, value] : host) set(environment, name, value);
  for (const auto& [name, value] : machine) {
    // Without this test the machine's USERNAME would replace the host's.
    if (!same_name(name, L"USERNAME")) set(environment, name, value);
  }
  for (const auto& [name, value] : user) {
    const auto path = environment.find(name);
    // With `C:\a` so far and `D:\b` from the user the result is `C:\a;D:\b`; with no PATH so far
    // the user's value stands alone, without a leading semicolon.
    if (same_name(name, L"PATH") && path != environment.end()) {
      set(environment, name, path->second + L";" + value);
    } else {
      set(environment, name, value);
    }
  }
  return environment;
}

std::wstring environment_block(const Environment& environment) {
  std::wstring block;
  for (const auto& [name, value] : environment) {
    block += name;
    block += L'=';
    block += value;
    block += L'\0';
  }
  // Each entry has ended in its own null, so this one marks the end of the list: A=1 becomes
  // `A=1`, null, null.
  block += L'\0';
  return block;
}

}  // namespace qlm::os
