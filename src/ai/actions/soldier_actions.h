/*
 * Gathers the soldier action headers behind one include and declares three more actions in place.
 * Each of the three hands TAIAction its own type, its request type and a number, and adds nothing
 * but a class name, so what it does when queued comes entirely from the base template.
 */
#pragma once
// The action classes of soldiers. Until each class's behaviour is built it
// runs the base life cycle of CAIAction.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/clear_area_actions.h"
#include "ai/actions/soldier_activate_object_action.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/soldier_anim_action.h"
#include "ai/actions/soldier_cover_window_action.h"
#include "ai/actions/soldier_drop_action.h"
#include "ai/actions/soldier_end_fire_action.h"
#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "ai/actions/soldier_equip_stationary_action.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_get_los_action.h"
#include "ai/actions/soldier_grenade_action.h"
#include "ai/actions/soldier_map_action.h"
#include "ai/actions/soldier_move_action.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/soldier_peek_action.h"
#include "ai/actions/soldier_pickup_action.h"
#include "ai/actions/soldier_self_preservation_action.h"
#include "ai/actions/soldier_smart_fire_action.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/actions/soldier_use_cover_action.h"

// Naming itself as the first template argument lets TAIAction work with the derived type at
// compile time. The class is final, so new behaviour goes into its own body, not into a subclass.
class CAISoldierCASEVACAction final
    : public TAIAction<CAISoldierCASEVACAction, CAISoldierCASEVACActionRequest, 96> {
 public:
  // As a static constexpr member it is implicitly inline from C++17 on, so several sources can
  // include this header without a separate definition.
  static constexpr const char* kClassName = "CAISoldierCASEVACAction";
};

class CAISoldierLDMAction final : public TAIAction<CAISoldierLDMAction, CAISoldierLDMActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierLDMAction";
};

class CAISoldierWallHugAction final
    : public TAIAction<CAISoldierWallHugAction, CAISoldierWallHugActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAISoldierWallHugAction";
};
