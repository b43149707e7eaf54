#pragma once
// A fire team (or one of its buddy teams) picks up a wounded soldier: one
// member, the carrier, walks to the best side of the casualty while the rest
// of the team takes the other places of a ring round him; the carrier then
// plays the clips that lift the casualty onto his shoulders, and the action
// ends with the casualty carried. In drop mode the carrier puts the soldier
// he carries down instead. A local request only plans the ring, which its
// caller reads through GetFormation in the same frame.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/formation.h"
#include "cinematics/shared_event.h"

class CAISoldier;
class CAITeam;
class CGameObject;

// The pick-up message: the mission-script manager hands the casualty's unit
// to its pick-up triggers. Sent from the AI manager's listener to its second
// listener, delivered at once.
void SendUnitPickedUpMessage(CGameObject* unit);

class CAITeamPickupAction final : public TAIAction<CAITeamPickupAction, CAITeamPickupActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamPickupAction";
  CAIAction* AsTeamPickup() override { return this; }
  CAIFormation* GetFormation() override { return &formation; }

  // The states of the machine.
  static constexpr int32_t kStateReady = 0;
  static constexpr int32_t kStateSendTeam = 1;
  static constexpr int32_t kStateApproach = 3;
  static constexpr int32_t kStateClipsQueued = 4;
  static constexpr int32_t kStateLifting = 5;
  static constexpr int32_t kStateDropReady = 6;
  static constexpr int32_t kStateDropping = 7;
  // The carrier's marks while the action uses him (flag word A), and the
  // one he carries (flag word B bit 1) that the lift clears.
  static constexpr uint32_t kCarrierLifts = 0x20000000u;
  static constexpr uint32_t kCarrierHeld = 0x10000u;
  static constexpr uint32_t kCarrierStarted = 0x4000u | 0x2000u;
  static constexpr uint32_t kCarrierMarks = kCarrierLifts | kCarrierHeld | kCarrierStarted;
  static constexpr uint32_t kCarrierFreeB = 0x2u;
  // The carrier is in reach of his place within this distance.
  static constexpr float kApproachReach = 0.2f;
  // An idle carrier this near his place steps onto it.
  static constexpr float kApproachStep = 0.8f;
  // Idle poses: standing, kneeling with the casualty on the shoulders.
  static constexpr int32_t kPoseStand = 0;
  static constexpr int32_t kPoseKneelCarry = 23;

  // The casualty must be an AI soldier that is down and settled (and, for a
  // pickup, not carried yet), and a member in slots 1 to 4 must be free to
  // carry (or carry, in drop mode); a buddy-team index other than -1, 0 or
  // 1 is refused. A local request plans and finishes here; otherwise the
  // carrier is held, the team counts a running action and the casualty is
  // marked carried.
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // A cut-short move while the team is still on its way cuts the pickup
  // short; once the clips run it goes on to its end.
  void OnChildFinished(CAIAction* child, int interrupted) override;
  // The formation; the carrier (passes 2 / 3); the state, the side, the
  // elapsed time, the reserved word, whether the marks are held and the
  // clip event (passes 4 / 5). False when a read is refused.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The ring round the target with the carrier's place beside the casualty.
  void PlanApproach();
  // The casualty's and the carrier's AI soldiers, or null.
  CAISoldier* Casualty() const;
  CAISoldier* Carrier() const;
  // The group that moves: the buddy team of the target's index, else the
  // owner team.
  CAITeam* MovingGroup() const;

  CGameObject* carrier = nullptr;
  int32_t state = kStateReady;
  CAIFormation formation;
  int32_t approach_side = 0;
  float elapsed = 0.0f;
  CCinematicHandle clip_event;
  uint32_t reserved = 0;
  // The casualty, carrier and team marks were set (and are undone once, at
  // the finish).
  bool marks_held = false;
  // What the approach waits for (for the log; not saved).
  int waiting_for = -1;

 protected:
  // Whatever became of the team: the casualty is let go when the action is
  // cut short (its carrier's link with it), the carrier's marks are cleared
  // and the clip event released; the team's running count only when the
  // team is still there.
  void OnFinish(int interrupted) override;

 private:
  void StepApproach();
  void StartDrop();
  void StepDrop();
  // The clip set the carrier's clips fall back on: the event's soldier set.
  uint32_t ClipSet() const;
};
