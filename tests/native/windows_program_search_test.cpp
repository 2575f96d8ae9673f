// How the Windows backend finds a program file: the terminal's shell along PATH with PATHEXT,
// the process commands' programs, and which files run as batch files. Pure rules over a made-up
// set of files, on every platform; pty_windows_test.cpp and process_windows_test.cpp run them
// for real under Windows (or Wine).

#include "os/windows_program_search.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using qlm::os::FileExists;
using std::nullopt;
using std::optional;
using std::string;

// Takes its argument by value, so the loop changes a copy and the caller's string keeps its case.
string lower(string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char above 127 may be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The files of a made-up machine, whose names compare without regard to case, as on Windows.
FileExists files(const std::set<string>& paths) {
  // Both the stored paths and each queried path are lowered, so C:\Tools\tool.cmd and
  // C:\Tools\tool.CMD match. Nothing else is normalised: a doubled backslash or a leftover quote
  // makes the lookup fail.
  std::set<string> lowered;
  for (const string& path : paths) lowered.insert(lower(path));
  // The set is captured by copy because the returned function outlives this local.
  return [lowered](const string& path) { return lowered.count(lower(path)) > 0; };
}

TEST(WindowsProgramSearch, SearchListsSplitAtSemicolonsWithoutQuotesOrEmptyEntries) {
  EXPECT_EQ(qlm::os::split_search_list(R"(C:\a;"C:\b c";;C:\d\;)"),
            (std::vector<string>{R"(C:\a)", R"(C:\b c)", R"(C:\d\)"}));
  EXPECT_EQ(qlm::os::split_search_list(".COM;.EXE"), (std::vector<string>{".COM", ".EXE"}));
  EXPECT_TRUE(qlm::os::split_search_list("").empty());
  EXPECT_TRUE(qlm::os::split_search_list(";;").empty());
}

TEST(WindowsProgramSearch, ShellIsFoundAlongPathAsNamedThenWithEachPathExtension) {
  // The overlaps matter: sh exists with and without an extension, and tool exists as .CMD in one
  // folder and as .EXE in a later one, so the order of the search decides the result.
  const FileExists machine = files({R"(C:\Windows\System32\cmd.exe)", R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)",
                                    R"(C:\Tools\sh)", R"(C:\Tools\sh.EXE)", R"(C:\Tools\tool.CMD)", R"(C:\Other\tool.EXE)",
                                    R"(C:\Quoted dir\q.COM)"});
  // Tools stands before Other. With ".EXE;.CMD", tool.EXE is missing in Tools but tool.CMD is
  // there, so it wins before Other is reached: all extensions are tried in one folder before the
  // next.
  const string path = R"(C:\Windows\System32;C:\Windows\System32\WindowsPowerShell\v1.0\;C:\Tools;"C:\Quoted dir";C:\Other)";
  const struct {
    const char* name;
    string shell;
    string pathext;
    // Compared with case, unlike the file lookup. The expected cmd.EXE therefore shows that the
    // result is put together from the folder, the name and the PATHEXT entry, not read back from
    // the stored cmd.exe.
    optional<string> found;
  } cases[] = {
      {"the default shell", "powershell.exe", ".COM;.EXE;.BAT;.CMD",
       R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)"},
      {"an extension from PATHEXT, as PATHEXT writes it", "cmd", ".COM;.EXE;.BAT;.CMD", R"(C:\Windows\System32\cmd.EXE)"},
      {"the name as it is comes first", "sh", ".COM;.EXE", R"(C:\Tools\sh)"},
      {"an earlier folder wins over an earlier extension", "tool", ".EXE;.CMD", R"(C:\Tools\tool.CMD)"},
      {"a quoted folder", "q", ".COM", R"(C:\Quoted dir\q.COM)"},
      {"PATHEXT empty: the usual four", "tool", "", R"(C:\Tools\tool.CMD)"},
      {"an extension not in PATHEXT is not tried", "tool", ".COM;.EXE", R"(C:\Other\tool.EXE)"},
      {"not found", "bash", ".COM;.EXE", nullopt},
      {"a folder of its own: used as it is", R"(D:\shells\nu.exe)", ".EXE", R"(D:\shells\nu.exe)"},
      {"a relative folder: used as it is", R"(bin\sh)", ".EXE", R"(bin\sh)"},
  };
  for (const auto& c : cases) {
    // The last two shells are not in the made-up set, yet are expected back unchanged: a name with
    // a folder does not have to exist.
    EXPECT_EQ(qlm::os::find_shell_program(c.shell, path, c.pathext, machine), c.found) << c.name;
  }
}

TEST(WindowsProgramSearch, ProgramIsFoundInTheFoldersWithExeAddedWithoutAnExtension) {
  // C:\Tools\build is there to be passed over: unlike the shell search, a bare name without an
  // extension is not tried as it stands.
  const FileExists machine = files({R"(C:\App\helper.exe)", R"(C:\Windows\System32\where.exe)", R"(C:\Windows\System32\helper.exe)",
                                    R"(C:\Tools\build.bat)", R"(C:\Tools\build)", R"(C:\Tools\run.cmd)",
                                    R"(D:\work\prog.exe)", R"(D:\work\script)"});
  // The empty entry sits before C:\Tools so that finding build.bat shows the search goes on past
  // it.
  const std::vector<string> folders = {R"(C:\App\)", R"(C:\Windows\System32)", "", R"(C:\Tools)"};
  const struct {
    const char* name;
    string program;
    // Empty only for names without a folder, as for "run.cmd.", which gets no .exe and matches no
    // file. A program with a folder yields a path even when nothing exists there.
    optional<string> found;
  } cases[] = {
      {"an earlier folder wins", "helper", R"(C:\App\helper.exe)"},
      {".exe added", "where", R"(C:\Windows\System32\where.exe)"},
      {"an extension kept", "build.bat", R"(C:\Tools\build.bat)"},
      {"no extension: only .exe is tried", "build", nullopt},
      {"a batch file by its name", "run.cmd", R"(C:\Tools\run.cmd)"},
      {"a trailing dot counts as an extension", "run.cmd.", nullopt},
      {"not found", "missing.exe", nullopt},
      {"empty", "", nullopt},
      {"a folder of its own, .exe added where that exists", R"(D:\work\prog)", R"(D:\work\prog.exe)"},
      {"a folder of its own, as it is otherwise", R"(D:\work\script)", R"(D:\work\script)"},
      {"a folder of its own that does not exist", R"(D:\none\x.exe)", R"(D:\none\x.exe)"},
      {"a dot in a folder is no extension", R"(D:\work.d\prog)", R"(D:\work.d\prog)"},
  };
  for (const auto& c : cases) EXPECT_EQ(qlm::os::find_process_program(c.program, folders, machine), c.found) << c.name;
}

// Trailing dots and spaces are ignored, as Windows drops them from file names: "x.bat. ." counts
// as x.bat. Only the last extension of the last path component decides, so x.bat.exe and
// C:\t.bat\x are not batch files.
TEST(WindowsProgramSearch, BatchFilesAreTheBatAndCmdFilesWhateverTheirCase) {
  const struct {
    string path;
    bool batch;
  } cases[] = {
      {R"(C:\t\x.bat)", true},    {R"(C:\t\x.cmd)", true},     {R"(C:\t\X.BAT)", true},
      {R"(C:\t\x.Cmd)", true},    {R"(C:\t\x.bat. .)", true},  {R"(C:\t\x.bat  )", true},
      {R"(C:\t\x.exe)", false},   {R"(C:\t\x.bat.exe)", false}, {R"(C:\t\xbat)", false},
      {R"(C:\t.bat\x)", false},   {"bat", false},              {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(qlm::os::is_batch_file(c.path), c.batch) << c.path;
}

}  // namespace
