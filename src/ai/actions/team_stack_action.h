#pragma once
// A fire team stacked at a point beside an opening, waiting for its leader
// before it goes, with the team's friendly-fire lanes to the point. Only a
// saved game brings one back: its fields come from the save. At its end the
// team keeps the stack as its last move and hears of it; a stack called off
// is announced, and the team's portal count drops by the stack's share.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/formation.h"
#include "ai/team_los_state.h"

class CAITeam;
class CNavCell;

class CAITeamStackAction final : public TAIAction<CAITeamStackAction, CAITeamStackActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamStackAction";
  // The lanes are worked out, the leader is waited for, the team stands
  // stacked (only the lanes' time runs on).
  static constexpr uint32_t kPlanPending = 0;
  static constexpr uint32_t kWaitingForLeader = 1;
  static constexpr uint32_t kStacked = 2;

  CAIFormation* GetFormation() override { return &formation; }
  // A member steps off when his lane is clear.
  bool AcceptsMember(CGameObject* unit) override;
  // The stack carries on from its saved state; the base life cycle starts it.
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  // The formation and the lanes, then in passes 4 / 5 the state, the
  // facing, the stack cell by id, the side, the edge distance and the state
  // bits (an unknown state or cell is refused).
  bool SerializeOwn(CBitStream& stream, int pass);

  uint32_t state = kPlanPending;
  Vector3 stack_facing{0.0f, 0.0f, 0.0f};
  CNavCell* stack_cell = nullptr;
  // 1 or 2 mirror the formation.
  uint32_t side = 0;
  // The edge-snap distance of the formation when the stack was set up.
  float edge_distance = 0.0f;
  CAIFormation formation;
  CAITeamLOSState plan;
  uint32_t state_bits = 0;

 protected:
  void OnFinish(int interrupted) override;

 private:
  CAITeam* Team() const;
};
