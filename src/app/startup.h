#pragma once

namespace qlm::app {

// The host's start-up sequence; returns the process exit status when the window closes.
int run(int argc, char** argv);

}  // namespace qlm::app
