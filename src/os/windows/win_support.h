#pragma once
// What the Windows backend's parts share: a handle that closes itself, UTF-8 ⇄ UTF-16, the
// system's words for an error, files and system folders, and whether the program runs under Wine.

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace qlm::os::windows {

// A kernel handle that closes itself; movable, not copyable. Both null and
// INVALID_HANDLE_VALUE count as none.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return valid(); }
  HANDLE release() { return std::exchange(handle_, nullptr); }
  void reset(HANDLE handle = nullptr) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's description of a Win32 error or an HRESULT, without the trailing line break.
std::string error_text(DWORD error);
// The same followed by " (os error N)", as the process commands and the listener report it.
std::string error_text_with_number(DWORD error);

// Whether `path` is an existing file (not a folder), or an existing folder.
bool is_file(const std::wstring& path);
bool is_directory(const std::wstring& path);

// A system folder: GetSystemDirectoryW's or GetWindowsDirectoryW's answer.
std::wstring system_folder();
std::wstring windows_folder();

// Wine answers to ntdll's wine_get_version; Windows has no such export.
bool running_under_wine();

}  // namespace qlm::os::windows
