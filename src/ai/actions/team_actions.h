/*
 * Gathers the headers of the team and buddy team actions behind one include, and defines the two
 * classes that have no header of their own. Both supply only a class name to TAIAction and
 * override nothing, so starting, updating and finishing are left to the base class.
 */
#pragma once
// The action classes of fire teams and buddy teams. Until each class's
// behaviour is built it runs the base life cycle of CAIAction.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/actions/buddy_team_drag_action.h"
#include "ai/actions/team_anim_action.h"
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

// The class passes itself to its base template together with its request type, so a class copied
// from this one must change both arguments and kClassName.
class CAITeamReformAction final : public TAIAction<CAITeamReformAction, CAITeamReformActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamReformAction";
};

class CAITeamShuffleAction final : public TAIAction<CAITeamShuffleAction, CAITeamShuffleActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamShuffleAction";
};

