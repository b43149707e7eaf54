#pragma once
// The action classes of fire teams and buddy teams. Until each class's
// behaviour is built it runs the base life cycle of CAIAction.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/actions/buddy_team_move_action.h"
#include "ai/actions/clear_area_actions.h"
#include "ai/actions/buddy_team_swap_action.h"
#include "ai/actions/team_auto_fire_action.h"
#include "ai/actions/team_casevac_action.h"
#include "ai/actions/team_climb_stairs_action.h"
#include "ai/actions/team_cover_portal_action.h"
#include "ai/actions/team_cover_window_action.h"
#include "ai/actions/team_fire_action.h"
#include "ai/actions/team_get_los_action.h"
#include "ai/actions/team_halt_action.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/actions/team_pickup_action.h"
#include "ai/actions/team_pre_bound_action.h"
#include "ai/actions/team_reload_action.h"
#include "ai/actions/team_stack_action.h"
#include "ai/actions/team_take_cover_action.h"
#include "ai/actions/team_turn_action.h"

class CAITeamAnimAction final : public TAIAction<CAITeamAnimAction, CAITeamAnimActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamAnimAction";
};










class CAITeamReformAction final : public TAIAction<CAITeamReformAction, CAITeamReformActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamReformAction";
};


class CAITeamShuffleAction final : public TAIAction<CAITeamShuffleAction, CAITeamShuffleActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamShuffleAction";
};




class CAIBuddyTeamDragAction final
    : public TAIAction<CAIBuddyTeamDragAction, CAIBuddyTeamDragActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAIBuddyTeamDragAction";
  CAIAction* AsBuddyTeamDrag() override { return this; }

  static constexpr uint32_t kDragAttached = 0x1;
  // The dragger's clips take hold of the wounded and let go (the dragger
  // is the soldier whose clip it is).
  void AttachWounded(CGameObject* dragger_unit);
  void DetachWounded();
  bool IsWoundedAttached() const { return (drag_flags & kDragAttached) != 0; }
  // A wounded soldier still held is let go.
  bool Finish(int interrupted) override;

  CGameObject* dragger = nullptr;
  uint32_t drag_flags = 0;
};

// The drag action the soldier's team, else its fire team, runs; null when
// neither runs one.
CAIBuddyTeamDragAction* FindSoldierDragAction(const CAIActor* soldier);



