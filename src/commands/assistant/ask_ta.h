#pragma once
// The teaching-assistant command: one Messages API request per call. Blocking; the bridge
// runs it on a worker thread.

#include "common/result.h"

#include <string>
#include <vector>

namespace qlm::assistant {

struct TaHistoryEntry {
  std::string role;
  std::string content;
};

CommandResult ask_ta(const std::string& context, const std::vector<TaHistoryEntry>& history,
                     const std::string& question);

}  // namespace qlm::assistant
