// A new terminal's environment: the three sources read from the system (the merge rule is
// os/windows_environment.cpp).

#include "os/windows/pty_windows.h"

#include <vector>

namespace qlm::os::windows {
namespace {

// Copies the block into name and value pairs, so it can be freed before returning; a null block
// gives an empty list.
EnvironmentEntries host_environment() {
  EnvironmentEntries entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  // The block is a run of NUL-terminated strings closed by an empty one; the + 1 steps over each
  // terminator.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    // Entries such as "=C:=C:\\" name the current folder of a drive: no variable.
    const std::size_t equals = text.find(L'=', 1);
    if (equals == std::wstring_view::npos) continue;
    entries.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  }
  ::FreeEnvironmentStringsW(block);
  return entries;
}

// Asks for the size first, then expands; when either call fails the text comes back unexpanded.
std::wstring expand(const std::wstring& value) {
  const DWORD size = ::ExpandEnvironmentStringsW(value.c_str(), nullptr, 0);
  if (size == 0) return value;
  std::wstring expanded(size, L'\0');
  const DWORD written = ::ExpandEnvironmentStringsW(value.c_str(), expanded.data(), size);
  if (written == 0 || written > size) return value;
  // The count includes the terminating NUL: a result of "C:\a" reports 5 and is cut to 4.
  expanded.resize(written - 1);
  return expanded;
}

// The string values of a registry key, expandable ones expanded (against the host's variables).
EnvironmentEntries registry_environment(HKEY root, const wchar_t* path) {
  EnvironmentEntries entries;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return entries;
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD name_length = static_cast<DWORD>(std::size(name));
    DWORD type = 0;
    DWORD data_size = 0;
    // Without a data buffer this yields only type and size, so other types are skipped before
    // allocating.
    const LONG status = ::RegEnumValueW(key, index, name, &name_length, nullptr, &type, nullptr, &data_size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    // The spare zeroed element ends a string stored without its NUL: 6 bytes give 4 elements, the
    // last still zero.
    std::vector<wchar_t> data(data_size / sizeof(wchar_t) + 1, L'\0');
    DWORD size = data_size;
    // The first call replaced the capacity with the name's length, which leaves no room for the
    // NUL; unrestored, the second call would fail.
    name_length = static_cast<DWORD>(std::size(name));
    if (::RegEnumValueW(key, index, name, &name_length, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                        &size) != ERROR_SUCCESS) {
      continue;
    }
    std::wstring value(data.data());
    entries.emplace_back(std::wstring(name, name_length), type == REG_EXPAND_SZ ? expand(value) : value);
  }
  ::RegCloseKey(key);
  return entries;
}

}  // namespace

// Both registry keys are read afresh on every call, while the host's block is this process's own.
Environment new_terminal_environment() {
  return merge_terminal_environment(
      host_environment(),
      registry_environment(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager\\Environment"),
      registry_environment(HKEY_CURRENT_USER, L"Environment"));
}

}  // namespace qlm::os::windows
