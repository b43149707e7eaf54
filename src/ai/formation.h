#pragma once
// The formation record of a fire team: at most five slots, each an offset
// from the anchor and a facing, with the flags that say which slots are in
// use. Fire-team actions hold and save such records; laying a record out and
// placing it against walls and rooms come with the formation code.
#include <cstdint>

#include "core/math/math_types.h"

class CBitStream;

struct CAIFormation {
  static constexpr int kSlots = 5;

  // Kind 0, owner 0, flags 0, the anchor and every slot 0.
  CAIFormation() = default;

  // Pass 2 / 3 the owner handle; pass 4 / 5 the kind, the offsets, the
  // facings, the assigned and active bytes (one bit each), the anchor and
  // the flags. False when a read is refused.
  bool Serialize(CBitStream& stream, int pass);

  int32_t kind = 0;
  Vector3 offsets[kSlots] = {};
  Vector3 facings[kSlots] = {};
  uint8_t assigned[kSlots] = {};
  uint8_t active[kSlots] = {};
  uint32_t owner = 0;  // the team's actor handle
  Vector3 anchor{0.0f, 0.0f, 0.0f};
  uint32_t flags = 0;
};
