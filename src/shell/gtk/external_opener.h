#pragma once

namespace qlm::shell::gtk {

// Hands a web, mail or phone address to the desktop's default handler; failures are logged.
void open_externally(const char* uri);

}  // namespace qlm::shell::gtk
