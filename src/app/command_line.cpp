/*
 * Turns the argument list into one action and produces the texts that the actions print. Parsing
 * touches no global state and prints nothing: the caller acts on the returned action, and on a
 * refusal joins the error line with the usage text. The help text begins with that same usage
 * text, so the two cannot drift apart.
 */
#include "app/command_line.h"

#include "commands/assistant/ta_protocol.h"

namespace qlm::app {

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
  CommandLine line;
  // Help and version are only noted during the loop, so an unknown argument after them still
  // refuses the line: "--help --bogus" is an error, while "--version --help" prints the help.
  bool help = false;
  bool version = false;
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--automation") {
      line.automation = true;
    } else {
      // The first bad argument ends the parse and is the one reported. A lone "-" counts as a
      // switch here, an empty argument as an unexpected one.
      line.action = CommandLine::Action::Refuse;
      line.error = arg.starts_with('-') ? "unknown switch '" + std::string(arg) + "'"
                                        : "unexpected argument '" + std::string(arg) + "'";
      return line;
    }
  }
  if (help) {
    line.action = CommandLine::Action::PrintHelp;
  } else if (version) {
    line.action = CommandLine::Action::PrintVersion;
  }
  return line;
}

std::string version_text(const AppSettings& settings) {
  return std::string(settings.product_name) + " " + std::string(settings.version) + "\n";
}

std::string usage_text(const AppSettings& settings) {
  const std::string name(settings.package_name);
  // The second line is indented by seven spaces, the length of "Usage: ", so both program names
  // line up.
  return "Usage: " + name + " [--automation]\n" +
         "       " + name + " --help | --version\n";
}

// The string_view settings are copied into std::string because the two types do not join with +.
std::string help_text(const AppSettings& settings) {
  const std::string cloud = settings.local_cloud ? "the local cloud on this machine (development and tests)"
                                                 : "the Quillmont cloud";
  return usage_text(settings) + "\n" +
         std::string(settings.product_name) + " " + std::string(settings.version) +
         ": the desktop client of Quillmont's live coding courses.\n"
         "This build signs in to and reads courses from " + cloud + ".\n"
         "\n"
         "Switches:\n"
         "  --automation   let WebKitWebDriver drive the window (end-to-end tests); changes nothing else\n"
         "  -h, --help     print this help and exit\n"
         "  --version      print the product name and version and exit\n"
         "\n"
         "Environment:\n"
         "  " + std::string(assistant::TA_API_KEY_VARIABLE) +
         "         the teaching assistant's key (never logged or stored)\n"
         "  " + std::string(assistant::TA_BASE_URL_VARIABLE) +
         "    the Messages API address, for tests and proxies\n"
         "  SHELL                     the terminal's shell (else the account's login shell, else /bin/sh)\n"
         "  HOME                      the folder the terminal starts in\n"
         "  PATH                      where the terminal's shell is looked up\n"
         "  XDG_DATA_HOME             where page data is kept (" + std::string(settings.identifier) + "/webview)\n"
         "  XDG_CACHE_HOME            where the web engine's caches are kept\n"
         "  DISPLAY, WAYLAND_DISPLAY  the display the window opens on\n";
}

}  // namespace qlm::app
