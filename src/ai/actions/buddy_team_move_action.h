#pragma once
// Moves one buddy team of a fire team, or the whole fire team, to a goal in
// formation, through team moves in formation and soldier fire actions only.
// With the point-man lead one soldier walks ahead while the rest hold; when
// he makes contact from cover his team falls back into the shape it had,
// otherwise it moves up when the action ends. With corner fire the members
// fire round a corner at the goal, or past the goal while they move.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/formation.h"

class CAISoldier;
class CAITeam;

class CAIBuddyTeamMoveAction final
    : public TAIAction<CAIBuddyTeamMoveAction, CAIBuddyTeamMoveActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAIBuddyTeamMoveAction";
  // Request options.
  static constexpr uint32_t kPointManLead = CAIBuddyTeamMoveActionRequest::kOption0;
  static constexpr uint32_t kCornerFire = CAIBuddyTeamMoveActionRequest::kOption1;
  static constexpr uint32_t kMoveOption13 = CAIBuddyTeamMoveActionRequest::kOption2;
  // State word.
  static constexpr uint32_t kNoRegroup = 0x1;
  static constexpr uint32_t kContactLost = 0x2;
  static constexpr uint32_t kCornerQueued = 0x4;
  // The point man's view while he leads, and his scan factor.
  static constexpr float kPointManFovDot = -1.5f;
  static constexpr float kPointManScan = 0.25f;

  CAIAction* AsBuddyTeamMove() override { return this; }
  CAIFormation* GetFormation() override { return &formation; }
  // The goal's formation, worked out by a plan-only team move.
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  bool SerializeOwn(CBitStream& stream, int pass);

  // The fire team, and the moving team of the buddy-team index in use.
  CAITeam* FireTeam() const;
  CAITeam* MovingTeam() const;

  CAIFormation formation;
  CAIFormation team_shape;
  float saved_fov_dot = 0.0f;
  CGameObject* point_man = nullptr;
  uint32_t state = 0;
  // The buddy-team index in use (the goal's, unless the start changed it).
  int32_t index = -1;

 protected:
  // The corner counter, the point man's view and the regroup: whoever ends
  // the action.
  void OnFinish(int interrupted) override;

 private:
  bool TryCornerFire(CAITeam* moving, const Vector3& direction);
  void QueueTeamMove(CAITeam* team, const CAIFormation& shape, const int32_t (&row)[19], CAIAction* parent);
  CAISoldier* PointMan() const;
};

// A formation planned for a buddy team of the fire team keeps as many slots
// present as the first buddy team has members (at most 4); the others are
// marked absent in the order 3, 2, 1, 0, 4.
void AIMarkBuddySlotsAbsent(CAIFormation& formation, CAITeam* fire);
