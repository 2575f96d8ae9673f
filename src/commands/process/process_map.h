#pragma once
// Registry of background programs started by spawn_process, keyed by process id.

namespace qlm::process {

class ProcessMap {};

}  // namespace qlm::process
