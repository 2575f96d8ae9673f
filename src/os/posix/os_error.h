#pragma once
// The system's description of an errno value, with the number: "… (os error 2)".

#include <string>
#include <system_error>

namespace qlm::os::posix {

inline std::string describe_os_error(int error_number) {
  return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace qlm::os::posix
