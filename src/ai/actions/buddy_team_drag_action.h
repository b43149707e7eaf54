#pragma once
// A fire team (or one of its buddy teams) drags a wounded soldier out of
// harm's way: one member, the dragger, runs to the casualty, takes hold of
// him and drags him back to where the dragger stood when the action started;
// the rest of the team stays where it is. The grab and the release come from
// the dragger's clips (their events call AttachWounded and DetachWounded). A
// local request only plans the approach, which its caller reads through
// GetFormation in the same frame.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/ai_action_request.h"
#include "ai/formation.h"

class CAISoldier;
class CAITeam;
class CGameObject;

// The order's target, copied whole: its object is the casualty's unit, its
// point the point the approach is built round, its index the buddy team
// (-1 the whole fire team), its flags 0x40 (keep the order's buddy team and
// the team's split) and 0x80 (keep the fire team's hold bit).
class CAIBuddyTeamDragActionRequest : public CAIActionRequest {
 public:
  CAIBuddyTeamDragActionRequest() = default;
  // Local when the target is.
  CAIBuddyTeamDragActionRequest(const CAIActor* owner, const CAITarget& target);
  // The base request, then the target, in every pass.
  bool Serialize(CBitStream& stream, int pass) override;

  CAITarget target;
};

class CAIBuddyTeamDragAction final
    : public TAIAction<CAIBuddyTeamDragAction, CAIBuddyTeamDragActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAIBuddyTeamDragAction";
  CAIAction* AsBuddyTeamDrag() override { return this; }
  CAIFormation* GetFormation() override { return &approach; }

  // The states of the machine.
  static constexpr int32_t kStateReady = 0;
  static constexpr int32_t kStateSend = 1;
  static constexpr int32_t kStateApproach = 2;
  static constexpr int32_t kStateTakeHold = 3;
  static constexpr int32_t kStateDragging = 4;
  // The drag flags: the casualty is attached to the dragger; the dragger
  // runs straight at him; the dragger's, casualty's and team's marks are
  // held (undone once, at the finish).
  static constexpr uint32_t kDragAttached = 0x1;
  static constexpr uint32_t kDragStraight = 0x2;
  static constexpr uint32_t kDragMarksHeld = 0x4;
  static constexpr uint32_t kDragKnownFlags = kDragAttached | kDragStraight | kDragMarksHeld;
  // The dragger's marks (flag word A): held from the setup, from the start,
  // from the end of the approach.
  static constexpr uint32_t kDraggerHeld = 0x10000u;
  static constexpr uint32_t kDraggerStarted = 0x4000u | 0x2000u;
  static constexpr uint32_t kDraggerAtCasualty = 0x20000000u;
  static constexpr uint32_t kDraggerMarks = kDraggerHeld | kDraggerStarted | kDraggerAtCasualty;
  // The casualty's flag word B bit: free to be dragged.
  static constexpr uint32_t kCasualtyFreeToDrag = 0x10u;
  // Locomotion modes and poses the dragger is asked for.
  static constexpr int32_t kRunLocomotion = 1;
  static constexpr int32_t kDragLocomotion = 15;
  static constexpr int32_t kPoseStand = 0;
  static constexpr int32_t kPoseDrag = 40;
  static constexpr int32_t kPoseKneelCarry = 23;
  // Reaches: the approach ends within 1.0 of its point; a straight drag
  // stays uncancellable within 0.75 of it; a dragger within 4.0 of the
  // casualty never runs straight at him.
  static constexpr float kApproachReach = 1.0f;
  static constexpr float kDragHoldReach = 0.75f;
  static constexpr float kStraightMinimum = 4.0f;

  // The casualty must be a downed, settled AI soldier no other drag holds,
  // and a member in team slots 1 to 4 of the group must carry nobody. A
  // local request plans and finishes here; otherwise the dragger and the
  // casualty are marked and the team counts a running action.
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // The formations; the dragger (passes 2 / 3); the state, the approach
  // side, the drag flags and the approach path (passes 4 / 5). False when a
  // read is refused.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The approach formation: the pickup ring, only the dragger's slot active;
  // with a straight approach one metre from the target toward the dragger,
  // facing the casualty. True.
  bool PlanApproach();
  // The line from the dragger to the casualty is clear, he is farther than
  // 4 m away, and the 2 m strip from the casualty toward him holds no wall.
  bool CanApproachStraight() const;
  // Called from the dragger's clips: the casualty is attached to the dragger,
  // or let go.
  void AttachWounded(CGameObject* dragger_unit = nullptr);
  void DetachWounded();
  bool IsWoundedAttached() const { return (drag_flags & kDragAttached) != 0; }

  CAISoldier* Casualty() const;
  CAISoldier* Dragger() const;
  // The dragger's formation slot (0 to 4).
  int DraggerSlot() const;
  // The approach point: the approach formation's dragger slot.
  Vector3 ApproachPoint() const;
  // The moving group: the buddy team of the copy's index when the fire team
  // is split by hand, else the fire team.
  CAITeam* MovingGroup() const;

  CGameObject* dragger = nullptr;
  int32_t state = kStateReady;
  int32_t approach_side = 0;
  CAIFormation approach;
  CAIFormation return_formation;
  uint32_t drag_flags = 0;
  // The dragger's walk to the casualty (not a child of the drag: it is
  // watched, and stopped with a cut-short drag).
  CAIActionHandle approach_path;

 protected:
  // Whatever became of the team: the casualty let go, the dragger's pose
  // (cut short), his marks and the casualty's free bit; the team's buddy
  // split and running count only when the team is still there.
  void OnFinish(int interrupted) override;

 private:
  void StepApproach();
  void StepTakeHold();
};

// The drag action that the soldier's team, its fire team or one of the fire
// team's buddy teams runs; null when none does.
CAIBuddyTeamDragAction* FindSoldierDragAction(const CAIActor* soldier);
