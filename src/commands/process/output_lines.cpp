/*
 * Turns captured program output into text whose last line is terminated; empty output stays empty.
 */
#include "commands/process/output_lines.h"

#include "common/utf8.h"

namespace qlm::process {

std::string collect_lines(std::string_view output) {
  std::string text = utf8::decode_lossy(output);
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  return text;
}

}  // namespace qlm::process
