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

class CAITeam;

// Formation kinds the team actions lay.
inline constexpr int32_t kFormationLine = 4;
inline constexpr int32_t kFormationCornerPair = 6;

// Lays the team's formation of the kind at the point facing the direction:
// the anchor, one slot per member by its order word, and the slot facings.
void AILayFormation(const CAITeam* team, const Vector3& point, const Vector3& facing, int32_t kind,
                    CAIFormation& out);
// Gives the team's members the formation's slots (the assignment mode
// decides how); each member's order word names its slot.
void AIAssignFormationSlots(CAIFormation& formation, CAITeam* team, int32_t mode);
// The team's present shape: the anchor at its leader, each member's offset
// from there.
void AICaptureTeamShape(const CAITeam* team, CAIFormation& out);
// Whether the formation fits where it is laid, within the radius.
bool AIFormationFits(const CAIFormation& formation, float radius);
// The positions of the occupied slots (assigned and present), in slot
// order, at the anchor plus the slot offset; their count.
int AIOccupiedSlotPositions(const CAIFormation& formation, Vector3 (&out)[CAIFormation::kSlots]);
