#pragma once
// A team's move in formation: the formation laid out round the target and
// fitted to the ground there, each member given a slot and sent to it by its
// own path action, the team's line-of-sight plan, and at the end the
// formation result left on the team and the move-done message. A plan-only
// request places the formation and finishes at once.
#include <type_traits>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/ai_move_sequencer.h"
#include "ai/formation.h"
#include "ai/team_los_state.h"

class CAISoldier;

// The move-done message's payload.
struct AIMoveFormationDone {
  uint32_t team = 0;
  Vector3 point{0.0f, 0.0f, 0.0f};
  int32_t kind = 0;
  Vector3 heading{0.0f, 0.0f, 0.0f};
};
static_assert(std::is_trivially_copyable_v<AIMoveFormationDone>, "the payload travels as plain values");

class CAITeamMoveFormationAction final
    : public TAIAction<CAITeamMoveFormationAction, CAITeamMoveFormationActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamMoveFormationAction";
  static constexpr int32_t kBeforeMoves = 0;
  static constexpr int32_t kWaitingToIssue = 1;
  static constexpr int32_t kMoving = 2;
  // Move flags: the team's running count was already released.
  static constexpr uint32_t kCountReleased = 0x1;
  // Voice-over event of an interrupted move.
  static constexpr uint32_t kInterruptedVO = 0x35810275u;

  ~CAITeamMoveFormationAction() override;
  CAIAction* AsTeamMoveFormation() override { return this; }
  bool BlocksMoveOrder() const override { return true; }
  CAIFormation* GetFormation() override { return &request_.formation; }
  const CAIFormation& Formation() const { return request_.formation; }
  // A member leaves when his lane is clear.
  bool AcceptsMember(CGameObject* unit) override;
  CAIAction* GetMemberAction(CAIActor* actor) override;
  void OnChildFinished(CAIAction* child, int interrupted) override;

  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  bool SerializeOwn(CBitStream& stream, int pass);

  int32_t state = kBeforeMoves;
  Vector3 facing_point{0.0f, 0.0f, 0.0f};
  Vector3 heading{0.0f, 0.0f, 0.0f};
  float target_distance = 0.0f;
  int32_t facing_result = 0;
  CAITeamLOSState plan;
  // The order in which the members step off, built as the moves are issued.
  CAIMoveSequencer sequencer;
  CList<CAIActionHandle> member_actions;  // newest first
  uint32_t move_flags = 0;

 protected:
  void OnFinish(int interrupted) override;

 private:
  CAITeam* Team() const;
  void RefreshTargetMeasures();
  bool PlaceFormation();
  void IssueMoves();
};

// A team waits for its leader while he is up and engaging a target.
bool IsLeaderEngaged(CAISoldier* leader);

// Queues the plan-only move only to read the formation it lays, then frees
// its slot for the next probe of the frame. False, leaving `out`, when the
// move cannot be queued or lays no formation.
bool AIPlanFormation(CAITeamMoveFormationActionRequest& plan, CAIFormation& out);
