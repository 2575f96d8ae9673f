#include "commands/assistant/ask_ta.h"

namespace qlm::assistant {

CommandResult ask_ta(const std::string&, const std::vector<TaHistoryEntry>&, const std::string&) {
  return CommandResult::error("not implemented: teaching assistant");
}

}  // namespace qlm::assistant
