/*
 * Turns a program's name into a path by building candidates and asking the caller's `exists` about
 * them; the disk is not touched here. The shell's search splits its folders and extensions out of
 * text lists, while the process search gets its folders ready-made. Both return the first
 * candidate that exists, so the order of the folders decides, and a plain name found nowhere gives
 * nullopt.
 */
#include "os/windows_program_search.h"

#include <algorithm>

namespace qlm::os {
namespace {

bool ends_with_any_case(std::string_view text, std::string_view suffix) {
  // Keeps the subtraction below from reaching before the start of `text`.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
                      return lower(a) == lower(b);
                    });
}

bool has_extension(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  // A dot in a folder's name does not count: `C:\my.dir\tool` has no extension,
  // `C:\my.dir\tool.exe` has one.
  return dot != std::string_view::npos && (name.find_last_of("\\/:") == std::string_view::npos ||
                                           dot > name.find_last_of("\\/:"));
}

std::string in_folder(std::string folder, std::string_view name) {
  // `folder` must not be empty, since back() needs a character; both searches pass only non-empty
  // folders.
  if (folder.back() != '\\' && folder.back() != '/') folder.push_back('\\');
  folder += name;
  return folder;
}

}  // namespace

std::vector<std::string> split_search_list(std::string_view list) {
  std::vector<std::string> entries;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(';'), list.size());
    std::string_view entry = list.substr(0, end);
    // The size test keeps a lone quote from serving as both ends of a pair. An entry of just two
    // quotes becomes empty and is dropped below.
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
    if (!entry.empty()) entries.emplace_back(entry);
    // Steps over the semicolon too. The last entry has none, so the step is capped at what is
    // left: `A;B` drops 2 characters, then 1.
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return entries;
}

bool names_a_folder(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

std::optional<std::string> find_shell_program(std::string_view shell, std::string_view path, std::string_view pathext,
                                              const FileExists& exists) {
  if (names_a_folder(shell)) return std::string(shell);
  std::vector<std::string> extensions = split_search_list(pathext);
  if (extensions.empty()) extensions = {".COM", ".EXE", ".BAT", ".CMD"};
  for (const std::string& folder : split_search_list(path)) {
    const std::string as_named = in_folder(folder, shell);
    if (exists(as_named)) return as_named;
    // Every extension is tried in one folder before the next folder, so a .CMD in an earlier
    // folder wins over an .EXE in a later one.
    for (const std::string& extension : extensions) {
      if (exists(as_named + extension)) return as_named + extension;
    }
  }
  return std::nullopt;
}

std::optional<std::string> find_process_program(std::string_view program, const std::vector<std::string>& folders,
                                                const FileExists& exists) {
  const std::string name = has_extension(program) ? std::string(program) : std::string(program) + ".exe";
  // This branch gives a path even when no file is there: `C:\t\run` becomes `C:\t\run.exe` if that
  // exists and otherwise stays as given.
  if (names_a_folder(program)) return exists(name) ? name : std::string(program);
  // An empty name has become `.exe` above, which must not be looked for.
  if (program.empty()) return std::nullopt;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::string candidate = in_folder(folder, name);
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

bool is_batch_file(std::string_view path) {
  while (!path.empty() && (path.back() == '.' || path.back() == ' ')) path.remove_suffix(1);
  return ends_with_any_case(path, ".bat") || ends_with_any_case(path, ".cmd");
}

}  // namespace qlm::os
