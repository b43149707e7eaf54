#pragma once
// The command record every AI actor embeds (the leader record): the unit's
// strength under fire (0 to 1) with its pending change, its combat state
// (normal, engaged, suppressed) with timers and engagement level, and flags.
// A soldier that belongs to a team works with its team's record
// (CAIActor::GetLeaderRecord).
#include <cstdint>

#include "core/math/math_types.h"
#include "net/game_order_messages.h"

class CAIActor;
class CAITeam;
class CBitStream;

// Record flags.
enum AILeaderRecordFlag : uint32_t {
  kRecordAlerted = 0x1,
  kRecordHeld = 0x2,
  kRecordFireOrderStored = 0x4,
  kRecordWearsUnderFire = 0x8,
  kRecordExhausted = 0x10,
  kRecordForcedChange = 0x20,
  kRecordSuppressionPending = 0x80,
};

// A fire order as carried to the AI manager.
using AIFireOrder = FireOrderRequest;
// The fire order a record keeps while it refuses it: its units and cores by
// object id, so that nothing destroyed meanwhile is read when it is given
// again.
struct AIStoredFireOrder {
  struct Target {
    uint32_t unit = 0;  // object id, 0 for none
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 direction{0.0f, 0.0f, 0.0f};
    uint32_t word = 0;
  };
  uint32_t suppress = 0;
  uint32_t word = 1;
  uint32_t team_handle = 0;
  uint32_t unit = 0;
  uint32_t station_core = 0;
  Target targets[FireOrderRequest::kTargets];
  int32_t buddy = -1;
  uint8_t suppress_marking = 0;

  static AIStoredFireOrder From(const AIFireOrder& order);
  // The order again, with null for every unit or core that is gone.
  AIFireOrder Resolve() const;
};
// The values of a plain record in passes 4 / 5 (no stored fire order).
inline constexpr uint32_t kLeaderRecordValueBits = 2 + 12 * 32 + 4 * 32 + 1;

// Combat states.
inline constexpr int32_t kCommandNormal = 0;
inline constexpr int32_t kCommandEngaged = 1;
inline constexpr int32_t kCommandSuppressed = 2;

class CAILeaderRecord {
 public:
  explicit CAILeaderRecord(CAIActor* owner) : owner(owner) {}

  // Every value back to its start (owner kept): strength 1, state normal.
  void Reset();
  // No pending change: nothing. Otherwise strength += pending, kept within
  // 0 and 1, pending 0; a strength of 0 or less sets kRecordExhausted.
  void ApplyStrengthDelta();
  void ResetStrengthDelta() { pending_strength = 0.0f; }
  // The strongest change of a frame wins: pending = delta when |pending| <
  // |delta|, while the record wears under fire or the change is forced.
  void AddStrengthDelta(float delta, bool forced);
  bool IsSuppressed(bool include_pending) const;
  // The unit fired: a pending suppression takes effect; the potshot time
  // from the rules.
  void OnFire();
  void OnShotFired() { OnFire(); }
  // Suppressed (command state 2), or a suppression pending together with
  // `not_leader`.
  bool IsHeld(bool not_leader) const;
  // The strength lost to one shot from the shooter (weighted): by range,
  // partial cover, the record's state and the shooter's; all of it when the
  // two see each other, stand indoors together or the owner's region says
  // so. Unless forced, only while the record wears under fire or in sight.
  void OnShotAt(float weight, CAIActor* shooter, bool forced);
  // Fire should pin the unit down: with `alert` the record is alerted for
  // 0.5 s; a record in state 0 to 2 is suppressed (0.5 s) when the fire is
  // direct and no suppression is pending, or when it is pinned down.
  void RequestSuppression(bool alert, bool direct);
  // Alerted, and the owner is a team whose leader soldier has bit 21 of its
  // first flag word.
  bool IsPinnedDown() const;

  // For a team owner: every member soldier's strength becomes the lowest
  // strength among them.
  void ShareTeamMinimum();
  void EqualizeMemberStrength() { ShareTeamMinimum(); }
  // A refused fire order kept until the record accepts orders again.
  void StoreLayout(const AIFireOrder& order);
  void ForgetLayout() { flags &= ~kRecordFireOrderStored; }
  void SetAim(const Vector3& point, float value);
  void Hold();
  // Whether a fire order is carried out now: forced, or the state is normal
  // or engaged.
  bool AcceptsFireOrder(const Vector3& point, bool forced, bool skip_goal_check, const Vector3& direction) const;
  // The per-frame step: the averaging window, the voice lines, the timers,
  // the engagement level and the state, a stored fire order, a soldier's
  // cover and regeneration, and the aim record.
  void Update(float dt);
  // A team's close fight: its leader soldier and his primary target, a
  // soldier, both fire round a wall's end (corner fire past its waiting
  // states, each with its wall cell), and the next wall cells along the
  // contour on their firing sides both carry cell flag 0x100 and open on
  // the same neighbour region.
  static bool IsCloseFight(const CAITeam* team);
  uint32_t Checksum() const;
  // Pass 2 / 3 the owner reference and, behind a presence bit, the stored
  // fire order's references; pass 4 / 5 the state (2 bits) and the values,
  // and the stored fire order while flag 0x4 is set; then the aim record in
  // every value pass. False when a read is refused.
  bool Serialize(CBitStream& stream, int pass);

  CAIActor* owner;
  int32_t state = kCommandNormal;  // the command state
  float suppressed_timer = 0.0f;
  float alert_timer = 0.0f;
  float hold_timer = 0.0f;
  float strength = 1.0f;
  float pending_strength = 0.0f;
  float loss_factor = 1.0f;
  int32_t cover_level = 0;
  float potshot_time = 10.0f;
  AIStoredFireOrder stored_order{};
  struct Aim {
    float point[3] = {0.0f, 0.0f, 0.0f};
    float value = 0.0f;
    uint8_t present = 0;
  } aim;
  int32_t engaged_level = 0;  // the engagement level
  float window_change = 0.0f;
  float change_rate = 0.0f;
  float window_length = 0.5f;
  float window_countdown = 0.5f;
  float shot_marker = 1.0f;
  uint32_t flags = 0;
};
using AILeaderRecord = CAILeaderRecord;

// The record's state is engaged with a level above 0.
bool AILeaderRecordIsEngaged(const CAILeaderRecord& record);
// Flag 0x1 of the record, or of the record of the team its actor belongs to.
bool AILeaderRecordFlag1(const CAILeaderRecord& record);
