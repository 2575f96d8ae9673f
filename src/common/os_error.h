#pragma once
// The system's description of an errno value, in the two forms the page sees: the description
// alone ("No such file or directory"), as the terminal sessions report it, and with the number
// ("No such file or directory (os error 2)"), as the process commands and the listener do.

#include <string>
#include <system_error>

namespace qlm {

inline std::string os_error_text(int error_number) { return std::system_category().message(error_number); }

inline std::string os_error_text_with_number(int error_number) {
  return os_error_text(error_number) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace qlm
