#pragma once
// The formation record of a fire team: at most five slots, each an offset
// from the anchor and a facing, with the flags that say which slots are in
// use; the table of default slot offsets of the ten formation kinds; the
// layout of a record for a kind and a heading and the handing of its slots
// to a team's members.
#include <cstdint>
#include <type_traits>

#include "core/math/math_types.h"

class CBitStream;
class CAITeam;
class CAISoldier;
class CGameObject;

struct CAIFormation {
  static constexpr int kSlots = 5;
  // Flag bits.
  static constexpr uint32_t kMirrored = 0x1;
  static constexpr uint32_t kUseCache = 0x2;
  static constexpr uint32_t kSlotMoveTried = 0x4;
  // The order in which a team fills the slots.
  static constexpr int kFillOrder[kSlots] = {3, 2, 1, 0, 4};

  // Kind 0, owner 0, flags 0, the anchor and every slot 0.
  CAIFormation() = default;

  // Lays the kind's default offsets out turned to the heading (kind 4 turned
  // by the facing), x negated when mirrored; every facing the given one,
  // every slot active and unassigned, the anchor at the origin.
  void Setup(bool mirrored, bool use_cache, uint32_t owner_team, int32_t kind, const Vector3& heading,
             const Vector3& facing);
  // The mean of the active slots' offsets plus the anchor (the anchor when
  // none is active).
  Vector3 GetCentroid() const;
  // Keeps `count` slots (at most 4) active in fill order; slot 4 always goes.
  void LimitActiveSlots(int count);
  // Whether an assigned slot of first..last lies nearer than the radius
  // (default: the line spacing) to the point (relative to the anchor).
  bool IsNearAssignedSlot(int first, int last, const Vector3& point, const float* radius = nullptr) const;
  // The world points of the assigned and active slots, in slot order, with
  // the fire-team slot of the owner's member standing in each (0 for none).
  void GetAssignedSlotPositions(Vector3 (&points)[kSlots], int32_t (&team_slots)[kSlots], int& count) const;
  // Kind 8: each member's present position and facing, anchored at the
  // leading soldier.
  void CaptureMemberPositions(uint32_t team_handle);
  // The slot of the team's last soldier: 4 with the squad's fifth-slot
  // soldier in the team, else 4 less the team's count.
  int GetRearSlot() const;
  // The world point of a slot (the anchor for an index outside 0..4).
  Vector3 SlotPoint(int slot) const;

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
static_assert(std::is_trivially_copyable_v<CAIFormation>, "a formation is copied and saved as plain values");

// The default slot offsets, (x, z) per kind and slot in the formation's own
// frame (+z ahead, +x the heading's quarter turn).
class AIFormationOffsetTable {
 public:
  static constexpr int kKinds = 10;
  struct Offset {
    float x;
    float z;
  };
  // Fills the table and invalidates the formation plans; at every level
  // start.
  static void Build();
  static const AIFormationOffsetTable& Get();
  Offset At(int32_t kind, int slot) const;

 private:
  static AIFormationOffsetTable& Instance();
  Offset offsets_[kKinds][CAIFormation::kSlots] = {};
};

// Formation kinds.
inline constexpr int32_t kFormationNone = 0;
inline constexpr int32_t kFormationWallLine = 1;
inline constexpr int32_t kFormationWallFile = 2;
inline constexpr int32_t kFormationDoorway = 3;
inline constexpr int32_t kFormationLine = 4;  // the wedge in the open
inline constexpr int32_t kFormationSquare = 5;
inline constexpr int32_t kFormationCornerPair = 6;
inline constexpr int32_t kFormationRing = 7;
inline constexpr int32_t kFormationCaptured = 8;
inline constexpr int32_t kFormationRoom = 9;

// The formation kind for a target or region kind.
int32_t AIFormationKindForTargetKind(int32_t target_kind);

// Gives the members (at most five, by their place in the list) their
// formation slots by fire-team slot (method 3, the only one): the leading
// soldier 0 and the squad's fifth-slot soldier 4 first, then fire-team slots
// 4, 3, 2, 1 take the fill order 3, 2, 1, 0. Entries nobody reaches keep
// their value (callers start them at -1). Clears and sets the assigned bytes.
void AIAssignFormationSlots(CAIFormation& formation, const Vector3& origin, const Vector3& reference,
                            CAISoldier* const* members, int count, const CAISoldier* leader, int32_t method,
                            int16_t* out);
// The same for a team's members (at most five, in member-list order), each
// soldier's formation slot set from the result (none for a member left out).
void AIAssignTeamFormationSlots(CAIFormation& formation, CAITeam* team, const Vector3& origin,
                                const Vector3& reference);
// The team's members' soldiers (null for a member without one), at most
// five, in member-list order; their count.
int AICollectFormationMembers(const CAITeam* team, CAISoldier* (&out)[CAIFormation::kSlots]);

// Lays the team's formation of the kind at the point facing the direction
// and marks the slots of its members (their formation slots) assigned.
void AILayFormation(const CAITeam* team, const Vector3& point, const Vector3& facing, int32_t kind,
                    CAIFormation& out);
// The team's present shape (kind 8 at its leading soldier).
void AICaptureTeamShape(const CAITeam* team, CAIFormation& out);
// Whether the formation fits where it is laid: every active slot within the
// radius of the anchor across the ground and, on a level with navigation,
// on one of its regions. False for a negative or non-finite radius.
bool AIFormationFits(const CAIFormation& formation, float radius);
// The positions of the occupied slots (assigned and present), in slot
// order, at the anchor plus the slot offset; their count.
int AIOccupiedSlotPositions(const CAIFormation& formation, Vector3 (&out)[CAIFormation::kSlots]);
