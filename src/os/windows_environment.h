#pragma once
// The environment a new Windows terminal gets, as a pure rule over the three sources the
// backend reads (the host's own variables, the machine's and the user's from the registry), and
// the block CreateProcessW takes. Tested on every platform.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qlm::os {

// Environment variables by name; Windows compares names without regard to letter case.
struct NameLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};
using Environment = std::map<std::wstring, std::wstring, NameLess>;
using EnvironmentEntries = std::vector<std::pair<std::wstring, std::wstring>>;

// The host's variables; over them the machine's, except USERNAME (in any letter case); over
// those the user's, except that the user's PATH is appended to the PATH built so far, with ";"
// between. A name keeps the spelling of the source that set it last.
Environment merge_terminal_environment(const EnvironmentEntries& host, const EnvironmentEntries& machine,
                                       const EnvironmentEntries& user);

// The UTF-16 block CreateProcessW takes: NAME=value entries, each ending in a null, and one
// more null.
std::wstring environment_block(const Environment& environment);

}  // namespace qlm::os
