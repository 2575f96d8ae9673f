#pragma once
// Host-owned state shared with the commands, registered once per type.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace qlm::app {

class SharedState {
 public:
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    // Registering a type twice is a programming error.
    if (!entries_.emplace(std::type_index(typeid(T)), std::move(value)).second) {
      std::fprintf(stderr, "state for type %s is already managed\n", typeid(T).name());
      std::abort();
    }
  }

  template <typename T>
  T& get() const {
    return *std::static_pointer_cast<T>(entries_.at(std::type_index(typeid(T))));
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> entries_;
};

}  // namespace qlm::app
