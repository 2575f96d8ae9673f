// qlm-embed DIST_DIR OUTPUT.cpp   — embed the client's build output
// qlm-embed --empty OUTPUT.cpp    — an empty table (development-server builds)

#include "embed_model.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Rewrites the output only when it changed, so an unchanged client does not relink the host.
void write_if_changed(const std::string& path, const std::string& text) {
  std::ifstream existing(path, std::ios::binary);
  if (existing) {
    std::ostringstream current;
    current << existing.rdbuf();
    if (current.str() == text) return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--empty") {
      write_if_changed(argv[2], qlm::embed::generate_source({}));
      return 0;
    }
    if (argc != 3) {
      std::cerr << "usage: qlm-embed DIST_DIR OUTPUT.cpp | qlm-embed --empty OUTPUT.cpp\n";
      return 2;
    }
    const auto files = qlm::embed::scan_directory(argv[1]);
    if (files.empty()) throw std::runtime_error(std::string("no files in ") + argv[1] + "; build the client first");
    write_if_changed(argv[2], qlm::embed::generate_source(files));
  } catch (const std::exception& e) {
    std::cerr << "qlm-embed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
