#pragma once
// How a Windows program is found from the name it is given, as pure rules over lists of folders
// and a test of whether a file exists: the terminal's shell (PATH and PATHEXT), the programs of
// the process commands, and which found files Windows runs as batch files through cmd.exe. The
// Windows backend supplies the folders and the file test; the rules are tested on every platform.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::os {

using FileExists = std::function<bool(const std::string& path)>;

// A list such as PATH or PATHEXT: the entries between semicolons, surrounding quotes removed,
// empty entries dropped.
std::vector<std::string> split_search_list(std::string_view list);

// Whether `name` says where it is (a slash, a backslash or a drive's colon) rather than being a
// file name to look for.
bool names_a_folder(std::string_view name);

// The terminal's shell: a name with a folder is used as it is; a plain name is looked for in
// each folder of `path` in turn, first as it is and then with each extension of `pathext`
// (".COM;.EXE;.BAT;.CMD" when that is empty).
std::optional<std::string> find_shell_program(std::string_view shell, std::string_view path, std::string_view pathext,
                                              const FileExists& exists);

// A program of the process commands. ".exe" is added to a name without an extension (no dot
// after its last separator). A name with a folder is that file (with ".exe" added only when that
// file exists); a plain name is looked for in `folders` in order.
std::optional<std::string> find_process_program(std::string_view program, const std::vector<std::string>& folders,
                                                const FileExists& exists);

// Whether Windows runs the file at `path` as a batch file, through cmd.exe: its name ends in
// ".bat" or ".cmd" in any letter case, once the trailing dots and blanks that Windows drops from
// a file name are dropped.
bool is_batch_file(std::string_view path);

}  // namespace qlm::os
