#pragma once
// The Windows side of a started child: its process handle, which keeps its id from being given
// to another process for as long as it is open.

#include "os/windows/win_support.h"

namespace qlm::os {

class ChildHandle {
 public:
  explicit ChildHandle(windows::UniqueHandle process) : process_(std::move(process)) {}
  HANDLE process() const { return process_.get(); }

 private:
  windows::UniqueHandle process_;
};

}  // namespace qlm::os
