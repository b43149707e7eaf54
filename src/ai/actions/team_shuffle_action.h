#pragma once
// One soldier of a fire team moves to a new place A beside a wall and ends
// facing B in his final pose, after waiting for a partner to go first: a
// partner behind him along the wall until the partner's action is over, a
// partner ahead until the partner's character walks. When A lies ahead of
// the direction D (or square to it), or the straight way to A is blocked,
// the soldier follows the wall (a wall-hug action); otherwise he walks (a
// move action). Already at A, he takes his pose and turns to D. The
// action belongs to the soldier, whose sub-action it parents; a team reform
// queues the shuffles of its members one after the other.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "core/containers/list.h"

class CAISoldier;
class CNavCell;

class CAITeamShuffleAction final : public TAIAction<CAITeamShuffleAction, CAITeamShuffleActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamShuffleAction";
  // States.
  static constexpr int32_t kWaitingForPartner = 0;
  static constexpr int32_t kReadyToMove = 1;
  static constexpr int32_t kMoving = 2;
  // Shuffle flags: the soldier follows the wall; the partner no longer
  // holds him; bits 0x4 and 0x10 are set at the initialisation (the reform
  // sets 0x10 again where the way is clear).
  static constexpr uint32_t kWallHugMode = 0x1;
  static constexpr uint32_t kInitBit2 = 0x4;
  static constexpr uint32_t kPartnerCleared = 0x8;
  static constexpr uint32_t kWayClear = 0x10;
  // Within this of A (horizontally; 1.5 vertically) the soldier has arrived.
  static constexpr float kArrivalReach = 0.2f;
  // The pose of a soldier who carries a comrade.
  static constexpr int32_t kCarryPose = 23;

  // The way to A, the wall's direction and the mode; false (refused)
  // without an owner soldier or without wall A.
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  // Passes 4 / 5 the child move handle, then the state, the way to A, the
  // wall direction and the shuffle flags (an unknown state is refused).
  bool SerializeOwn(CBitStream& stream, int pass);

  // The lists of the reform action that parents this shuffle, reached
  // through the parent handle (null when the parent is no reform or gone).
  const CList<CAIActionHandle>* ReformClearList() const;
  const CList<CAIActionHandle>* ReformFlaggedList() const;

  int32_t state = kWaitingForPartner;
  Vector3 way_to_a{0.0f, 0.0f, 0.0f};
  Vector3 wall_direction{0.0f, 0.0f, 0.0f};
  CAIActionHandle child_move;
  uint32_t shuffle_flags = 0;

 private:
  CAISoldier* Soldier() const;
  // Moves, follows the wall or arrives (state 2 from here on).
  void MoveStep();
};
