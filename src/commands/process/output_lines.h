#pragma once
// How run_command hands back a stream: line by line, every line followed by one line feed.

#include <string>
#include <string_view>

namespace qlm::process {

// Decodes a program's output as UTF-8 (invalid sequences become U+FFFD) and ends the last
// line with a line feed when the program did not. A carriage return stays part of its line.
std::string collect_lines(std::string_view output);

}  // namespace qlm::process
