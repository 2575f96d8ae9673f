/*
 * Makes a printable key from random bytes by encoding each four-byte group as five base-85 digits.
 */
#include "bridge/bridge_key.h"

#include "os/random.h"

#include <array>
#include <cstdint>

namespace qlm::bridge {
namespace {
constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::optional<std::string> z85_encode(std::span<const std::byte> data) {
  if (data.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(data.size() / 4 * 5);
  for (size_t i = 0; i < data.size(); i += 4) {
    // The group is read as a big-endian number and its digits are filled in from the last: bytes
    // 0, 0, 0, 86 give "00011".
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k) value = value * 256 + std::to_integer<uint32_t>(data[i + k]);
    char block[5];
    for (int k = 4; k >= 0; --k) {
      block[k] = kAlphabet[value % 85];
      value /= 85;
    }
    out.append(block, 5);
  }
  return out;
}

std::string generate_bridge_key() {
  std::array<std::byte, 16> bytes;
  os::fill_random(bytes.data(), bytes.size());
  // Sixteen is a multiple of 4, so the optional holds a value.
  return *z85_encode(bytes);
}

}  // namespace qlm::bridge
