#include "os/windows/pty_windows.h"

#include <cwctype>
#include <vector>

namespace qlm::os::windows {
namespace {

std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

void read_host_environment(Environment& environment) {
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    // Entries such as "=C:=C:\\" name the current folder of a drive: no variable.
    const std::size_t equals = text.find(L'=', 1);
    if (equals == std::wstring_view::npos) continue;
    environment[std::wstring(text.substr(0, equals))] = std::wstring(text.substr(equals + 1));
  }
  ::FreeEnvironmentStringsW(block);
}

std::wstring expand(const std::wstring& value) {
  const DWORD size = ::ExpandEnvironmentStringsW(value.c_str(), nullptr, 0);
  if (size == 0) return value;
  std::wstring expanded(size, L'\0');
  const DWORD written = ::ExpandEnvironmentStringsW(value.c_str(), expanded.data(), size);
  if (written == 0 || written > size) return value;
  expanded.resize(written - 1);
  return expanded;
}

// Calls `take` with each string value of the key (expandable ones expanded).
template <typename Take>
void read_registry_environment(HKEY root, const wchar_t* path, Take take) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD name_length = static_cast<DWORD>(std::size(name));
    DWORD type = 0;
    DWORD data_size = 0;
    const LONG status = ::RegEnumValueW(key, index, name, &name_length, nullptr, &type, nullptr, &data_size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    std::vector<wchar_t> data(data_size / sizeof(wchar_t) + 1, L'\0');
    DWORD size = data_size;
    name_length = static_cast<DWORD>(std::size(name));
    if (::RegEnumValueW(key, index, name, &name_length, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                        &size) != ERROR_SUCCESS) {
      continue;
    }
    std::wstring value(data.data());
    take(std::wstring(name, name_length), type == REG_EXPAND_SZ ? expand(value) : value);
  }
  ::RegCloseKey(key);
}

}  // namespace

bool NameLess::operator()(const std::wstring& a, const std::wstring& b) const { return lower(a) < lower(b); }

Environment new_terminal_environment() {
  Environment environment;
  read_host_environment(environment);
  read_registry_environment(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                            [&](const std::wstring& name, const std::wstring& value) {
                              if (lower(name) != L"username") environment[name] = value;
                            });
  read_registry_environment(HKEY_CURRENT_USER, L"Environment", [&](const std::wstring& name, const std::wstring& value) {
    if (lower(name) == L"path") {
      std::wstring& path = environment[name];
      path = path.empty() ? value : path + L";" + value;
    } else {
      environment[name] = value;
    }
  });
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
  block += L'\0';
  return block;
}

}  // namespace qlm::os::windows
