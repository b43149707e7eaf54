#pragma once
// The voice-over events of the short orders, by the name hashes of their
// rows in the AI voice-over table ("VOAI.csv"). The names are ours; the
// hashes are the rows'.
#include <cstdint>

#include "core/text/crc_string.h"

// The team takes cover where it stands.
inline constexpr uint32_t kVOTakeCover = 0x0F9700BDu;
// The order was taken (follows the order's own event, and alone for a turn).
inline constexpr uint32_t kVOOrderTaken = 0x5D8E2787u;
// A grenade goes (any kind but 1), and a smoke grenade goes (kind 1).
inline constexpr uint32_t kVOGrenadeOut = 0x2A8538DEu;
inline constexpr uint32_t kVOSmokeOut = 0x052B1F90u;
// A team stacked beside an opening was called off before it went.
inline constexpr uint32_t kVOStackBroken = CrcStringConst("stack_broken");
