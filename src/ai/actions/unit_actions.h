#pragma once
// The action classes of medics, civilians and vehicles. Until each class's
// behaviour is built it runs the base life cycle of CAIAction.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/civilian_follow_action.h"
#include "ai/actions/civilian_self_preservation_action.h"
#include "ai/actions/civilian_sorrow_action.h"
#include "ai/actions/civilian_throw_action.h"
#include "ai/actions/medic_casevac_action.h"
#include "ai/actions/medic_treat_action.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/vehicle_path_action.h"
#include "ai/actions/vehicle_point_fire_action.h"

