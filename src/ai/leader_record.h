#pragma once
// The command record every AI actor embeds (the leader record): the unit's
// strength under fire (0 to 1) with its pending change, its combat state
// (normal, engaged, suppressed) with timers and engagement level, and flags.
// A soldier that belongs to a team works with its team's record
// (CAIActor::GetLeaderRecord).
#include <cstdint>

class CAIActor;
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
  // Fire leaves a pending suppression behind: state suppressed, and the
  // potshot time from the rules.
  void OnFire();
  void OnShotFired() { OnFire(); }
  // Suppressed (command state 2), or a suppression pending together with
  // `not_leader`.
  bool IsHeld(bool not_leader) const;
  // The shield damage of incoming fire from the shooter: unless forced, only
  // while the record wears under fire (flag 0x8) or the owner and the shooter
  // sense each other (the short-range sighting test).
  void ApplyShieldDamage(float damage, CAIActor* shooter, bool forced);
  // Fire came in: from an active shooter the record is alerted (flag 0x1)
  // for 0.5 seconds; a record in state 0 to 2 becomes suppressed for 0.5
  // seconds when the fire is suppressive and flag 0x80 is clear, or when it
  // is pinned down.
  void NoteUnderFire(bool active, bool suppressive);
  // The record's own conditions for being pinned down.
  bool IsPinnedDown() const;

  // For a team owner: every member soldier's strength becomes the lowest
  // strength among them.
  void ShareTeamMinimum();
  void EqualizeMemberStrength() { ShareTeamMinimum(); }
  // The per-frame step: the averaging window, the timers, the engagement
  // level and the state.
  void Update(float dt);
  uint32_t Checksum() const;
  // Pass 2 / 3 the owner reference; pass 4 / 5 the state (2 bits) and the
  // values; then the aim record in every value pass. False when a read is
  // refused.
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
