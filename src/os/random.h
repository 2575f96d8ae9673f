#pragma once
// Bytes from the operating system's cryptographic random source.

#include <array>
#include <cstddef>

namespace qlm::os {

// Fills `out` completely; aborts the process if the system source is unavailable, since
// nothing secure can be made without it.
void fill_random(std::byte* out, size_t size);

}  // namespace qlm::os
