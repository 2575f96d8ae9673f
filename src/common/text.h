#pragma once
// Small byte-string helpers shared by content serving, navigation and the commands.

#include <string>
#include <string_view>

namespace qlm::text {

// ASCII lower case; every other byte is kept as it is.
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);

// True when `text` starts with `lower_prefix`, comparing `text` in ASCII lower case.
bool starts_with_lower(std::string_view text, std::string_view lower_prefix);

// Decodes "%XY" escapes into the byte XY; a "%" not followed by two hexadecimal digits stays
// as it is. Nothing else is changed ("+" stays "+").
std::string percent_decode(std::string_view text);

}  // namespace qlm::text
