#pragma once
// Registry of background programs started by spawn_process, keyed by process id. One lock
// guards the map; only kill_process removes entries, so a program that ended by itself
// stays registered (and its id reserved) until then.

#include "os/process.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace qlm::process {

struct ProcessMap {
  std::mutex mutex;
  std::unordered_map<uint32_t, os::ChildProcess> children;
};

}  // namespace qlm::process
