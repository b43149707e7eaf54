#pragma once
// A fire team (or one of its buddy teams) covers a doorway or a stair
// opening: it finds the portal the order points at and the far edge across
// it, stacks beside the opening on the side nearer its leader, crosses in
// formation (up or down the stairs through a climb of the staircase) and,
// on an indoor portal, hands its lead soldiers over to covering the opening
// from where they stand.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/formation.h"

class CAISoldier;
class CGameObject;
class CAITeam;
class CNavCell;
class CNavRegion;

class CAITeamCoverPortalAction final
    : public TAIAction<CAITeamCoverPortalAction, CAITeamCoverPortalActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamCoverPortalAction";
  CAIAction* AsTeamCoverPortal() override { return this; }
  CAIFormation* GetFormation() override { return &formation; }

  // State bits: the order crosses with a second object (not a portal of its
  // own); the team's portal count was lowered; the finish is under way; the
  // hand-over was queued; the whole fire team goes; the one-shot part of
  // the start ran (the count raised, the children queued).
  static constexpr uint32_t kCrossing = 0x2;
  static constexpr uint32_t kCountedOff = 0x4;
  static constexpr uint32_t kFinishing = 0x8;
  static constexpr uint32_t kHandOverQueued = 0x10;
  static constexpr uint32_t kWholeTeam = 0x20;
  static constexpr uint32_t kStarted = 0x40;
  // The bits a saved action may hold (the finish is never under way in a
  // save).
  static constexpr uint32_t kKnownStateBits = kCrossing | kCountedOff | kHandOverQueued | kWholeTeam | kStarted;

  // The stack candidates lie this far beyond the edge's corners, and along
  // its side.
  static constexpr float kStackOffset = 0.2f;
  // The shortest nearest edge a stack candidate may have.
  static constexpr float kStackMinEdge = 1.5f;
  // The gathered test: the leader within this of the ordered point, the
  // others within kGatherMembers of the leader.
  static constexpr float kGatherLeader = 2.0f;
  static constexpr float kGatherMembers = 5.0f;
  // Under a covered move a soldier this near his slot stops covering.
  static constexpr float kCoverSlotReach = 1.0f;
  // The formation kinds: covered move, into an indoor portal, any other.
  static constexpr uint32_t kKindCovered = 5;
  static constexpr uint32_t kKindIndoor = 9;
  static constexpr uint32_t kKindPlain = 2;

  // A stack candidate: where the team stacks, which corner (0 the start, 1
  // the end) and the nearest edge there.
  struct StackChoice {
    Vector3 point{0.0f, 0.0f, 0.0f};
    uint8_t side = 0;
    CNavCell* edge = nullptr;
  };
  // Picks the stack point beside the edge: beyond its start corner (A) or
  // its end corner (B), each moved to a usable spot; A when usable and not
  // farther from the leader than B, else B. With `restricted` a candidate
  // is usable only when its nearest edge is `given`.
  bool ChooseStackPoint(const CNavCell* edge, const CNavCell* given, bool restricted, StackChoice& out) const;
  // Finds the portal near the goal's point, the far edge across it, the
  // wall beside that edge on the stack side and re-aims the goal. False
  // when the navigation has no portal there.
  bool FindPortal();
  // The stack point beside the near edge and its nearest edge.
  void UpdateStackPoint();
  uint32_t GetFormationKind() const;
  // The team's leader stands at the ordered point and the others near him.
  bool IsTeamGathered() const;
  // The hand-over actions have done what they were queued for.
  bool IsHandOverSettled() const;
  // The team that goes: the fire team, or its buddy team of the goal's
  // index.
  CAITeam* OperatingTeam() const;

  // The request copied, the portal found, the formation planned; false
  // (Queue gives no handle) without a portal. A local goal only plans.
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // The first call lowers the team's portal count and hands the lead
  // soldiers over; with the whole fire team the action then waits for the
  // hand-over to settle.
  bool Finish(int interrupted) override;
  void OnChildFinished(CAIAction* child, int interrupted) override;
  // The formation, the handles, the spare unit (passes 2 / 3), then the
  // points, the cells by id, the slot flags and the state bits (passes 4 /
  // 5; an unknown cell or region id or state bit is refused).
  bool SerializeOwn(CBitStream& stream, int pass);

  Vector3 portal_point{0.0f, 0.0f, 0.0f};
  CNavCell* portal_cell = nullptr;
  CNavCell* far_cell = nullptr;
  CNavRegion* portal_object = nullptr;
  CAIFormation formation;
  CNavCell* near_cell = nullptr;
  CNavCell* stack_cell = nullptr;
  Vector3 ordered_point{0.0f, 0.0f, 0.0f};
  Vector3 stack_point{0.0f, 0.0f, 0.0f};
  CAIActionHandle cover_actions[2];
  CAIActionHandle main_action;
  Vector3 spare_point{0.0f, 0.0f, 0.0f};
  CNavCell* spare_cell = nullptr;
  int32_t spare_value = -1;
  CGameObject* spare_unit = nullptr;
  bool slot_done[4] = {false, false, false, false};
  uint32_t state = 0;

 private:
  // Finish without the re-entry guard.
  bool FinishOnce(int interrupted);
  // Queues the move to the stack point (gathering) and the crossing.
  void QueueMoves(CAITeam* team);
  // One lead soldier takes up the cover of the opening (a team cover of
  // the window where he stands).
  void HandOver(CAISoldier* soldier, int index);
};
