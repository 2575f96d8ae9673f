#include "app/startup.h"

namespace qlm::app {

int run(int, char**) { return 0; }

}  // namespace qlm::app
