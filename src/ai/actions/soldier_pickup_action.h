#pragma once
// One soldier lifts a downed comrade onto his shoulders (a pickup), or puts
// the comrade he carries down (a drop). The pickup walks the carrier to a
// free side of the casualty, plays the lift clips, leaves him carrying in
// the kneeling carry and tells the mission scripts; the drop plays the
// put-down clips and, at an active evacuation point of the casualty's
// faction, heals the casualty so that he stands up and rejoins his fire team
// when it is near.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;

// A carrier more than this far from where he walks to runs there.
inline constexpr float kCarryRunDistance = 2.5f;
// The movement kind of a walk from `from` to `to`: 1 (run) beyond
// kCarryRunDistance, else 0 (walk).
int32_t AICarryLocomotion(const Vector3& from, const Vector3& to);

// A casualty healed at an evacuation point goes back into his fire team when
// he stands less than this from its leader (horizontally).
inline constexpr float kPickupRejoinDistance = 15.0f;
// The fire team's flag that keeps a healed casualty out.
inline constexpr uint32_t kPickupRejoinClosedFlag = 0x4u;
// Whether a healed casualty at `casualty` rejoins the fire team whose leader
// stands at `leader` and whose flag word is `team_flags`.
bool AIPickupRejoinsFireTeam(const Vector3& casualty, const Vector3& leader, uint32_t team_flags);

class CAISoldierPickupAction final
    : public TAIAction<CAISoldierPickupAction, CAISoldierPickupActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierPickupAction";

  // Phases of a pickup (0, 1, 3, 4, 5) and of a drop (6, 7).
  static constexpr uint32_t kPhaseStart = 0;
  static constexpr uint32_t kPhaseWalk = 1;
  static constexpr uint32_t kPhaseArrive = 3;
  static constexpr uint32_t kPhaseClips = 4;
  static constexpr uint32_t kPhaseSettle = 5;
  static constexpr uint32_t kPhaseDrop = 6;
  static constexpr uint32_t kPhaseDropClips = 7;
  // The carrier's marks: started (0x2000 | 0x4000), engaged in a carry
  // (0x10000), lift clips running (0x20000000); and the second word's free
  // bit.
  static constexpr uint32_t kCarrierStarted = 0x2000u | 0x4000u;
  static constexpr uint32_t kCarrierEngaged = 0x10000u;
  static constexpr uint32_t kCarrierLifting = 0x20000000u;
  static constexpr uint32_t kCarrierFreeB = 0x2u;
  // Flags bit: the lift clips were queued.
  static constexpr uint32_t kClipsQueued = 0x1u;
  // The lift clips run this long before the action waits for their end.
  static constexpr float kLiftTime = 11.0f;

  // A pickup needs a casualty with a character who is down and not cared
  // for yet; a drop takes the soldier the carrier carries. Both mark the
  // carrier engaged and the casualty cared for. False refuses.
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // Refused (false) for a result of 1 or more while the lift clips run:
  // they play to their end and the action finishes itself.
  bool Finish(int interrupted) override;
  // Passes 4 / 5: phase, approach kind, timer, approach point and
  // direction, flags. False when a read is short or out of range.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The approach point and side beside the casualty, nearest the carrier.
  void ChooseApproachPoint(const CAISoldier* carrier, const CAISoldier* casualty);

  CAISoldier* Carrier() const;
  CAISoldier* Casualty() const;

  uint32_t phase = kPhaseStart;
  int32_t approach_kind = 0;
  float timer = 0.0f;
  Vector3 approach_point{0.0f, 0.0f, 0.0f};
  Vector3 approach_direction{0.0f, 0.0f, 0.0f};
  uint32_t pickup_flags = 0;

 protected:
  void OnFinish(int interrupted) override;

 private:
  void StepArrive();
  void StepDrop();
  void StepDropClips();
  // The casualty at an evacuation point of his faction is healed and goes
  // back into his fire team when it is near.
  void HealAtDrop(CAISoldier* casualty);
};
