#pragma once
// The per-process bridge key, and the Z85 encoding (ZeroMQ RFC 32: 4 bytes → 5 printable
// characters) that makes it printable.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace qlm::bridge {

// nullopt unless the size is a multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::byte> data);

// A fresh per-process key: 16 random bytes, Z85-encoded into 20 characters.
std::string generate_bridge_key();

}  // namespace qlm::bridge
