#pragma once
// An IPv4 address as one word, its first byte highest: how presence and
// the voice relay carry a console's game address.
#include <cstdint>

#include "platform/network/network.h"

namespace platform {

inline uint32_t AddressWord(const NetAddress4& address) {
  return (static_cast<uint32_t>(address.bytes[0]) << 24) | (static_cast<uint32_t>(address.bytes[1]) << 16) |
         (static_cast<uint32_t>(address.bytes[2]) << 8) | address.bytes[3];
}

}  // namespace platform
