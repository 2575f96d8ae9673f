/*
 * Fills a buffer with random bytes from the system's preferred generator and ends the process when
 * that fails, so no caller goes on with unfilled bytes.
 */
#include "os/random.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qlm::os {

void fill_random(std::byte* out, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    // BCryptGenRandom takes its length as a 32-bit ULONG, so a larger size_t is served in pieces
    // of at most 1 GiB: 2.5 GiB takes three calls.
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(size - filled, 1u << 30));
    const NTSTATUS status = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out + filled), chunk,
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
      std::fprintf(stderr, "BCryptGenRandom failed: 0x%08lx\n", static_cast<unsigned long>(status));
      std::abort();
    }
    filled += chunk;
  }
}

}  // namespace qlm::os
