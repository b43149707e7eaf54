#include "ai/actions/action_catalogue.h"

#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actions/unit_actions.h"

// Every class's factory enters the action table's factory map at start-up,
// under the hash of the class name.

AI_ACTION_REGISTER(CAITeamAnimAction)
AI_ACTION_REGISTER(CAITeamAutoFireAction)
AI_ACTION_REGISTER(CAITeamCASEVACAction)
AI_ACTION_REGISTER(CAITeamClearAreaAction)
AI_ACTION_REGISTER(CAITeamClimbStairsAction)
AI_ACTION_REGISTER(CAITeamCoverPortalAction)
AI_ACTION_REGISTER(CAITeamCoverWindowAction)
AI_ACTION_REGISTER(CAITeamFireAction)
AI_ACTION_REGISTER(CAITeamGetLOSAction)
AI_ACTION_REGISTER(CAITeamHaltAction)
AI_ACTION_REGISTER(CAITeamMoveFormationAction)
AI_ACTION_REGISTER(CAITeamPickupAction)
AI_ACTION_REGISTER(CAITeamPreBoundAction)
AI_ACTION_REGISTER(CAITeamReformAction)
AI_ACTION_REGISTER(CAITeamReloadAction)
AI_ACTION_REGISTER(CAITeamShuffleAction)
AI_ACTION_REGISTER(CAITeamStackAction)
AI_ACTION_REGISTER(CAITeamTakeCoverAction)
AI_ACTION_REGISTER(CAITeamTurnAction)
AI_ACTION_REGISTER(CAIBuddyTeamMoveAction)
AI_ACTION_REGISTER(CAIBuddyTeamSwapAction)
AI_ACTION_REGISTER(CAISoldierActivateObject)
AI_ACTION_REGISTER(CAISoldierAnimAction)
AI_ACTION_REGISTER(CAISoldierCASEVACAction)
AI_ACTION_REGISTER(CAISoldierClearAreaAction)
AI_ACTION_REGISTER(CAISoldierCoverWindowAction)
AI_ACTION_REGISTER(CAISoldierDropAction)
AI_ACTION_REGISTER(CAISoldierEndFireAction)
AI_ACTION_REGISTER(CAISoldierEnterExitVehicleAction)
AI_ACTION_REGISTER(CAISoldierEquipStationaryAction)
AI_ACTION_REGISTER(CAISoldierFireAction)
AI_ACTION_REGISTER(CAISoldierGetLOSAction)
AI_ACTION_REGISTER(CAISoldierGrenadeAction)
AI_ACTION_REGISTER(CAISoldierLDMAction)
AI_ACTION_REGISTER(CAISoldierMapAction)
AI_ACTION_REGISTER(CAISoldierMoveAction)
AI_ACTION_REGISTER(CAISoldierPathAction)
AI_ACTION_REGISTER(CAISoldierPeekAction)
AI_ACTION_REGISTER(CAISoldierPickupAction)
AI_ACTION_REGISTER(CAISoldierSelfPreservationAction)
AI_ACTION_REGISTER(CAISoldierSmartFireAction)
AI_ACTION_REGISTER(CAISoldierTakeCoverAction)
AI_ACTION_REGISTER(CAISoldierUseCoverAction)
AI_ACTION_REGISTER(CAISoldierWallHugAction)
AI_ACTION_REGISTER(CAIMedicCASEVACAction)
AI_ACTION_REGISTER(CAIMedicTreatAction)
AI_ACTION_REGISTER(CAICivilianFollowAction)
AI_ACTION_REGISTER(CAICivilianSelfPreservationAction)
AI_ACTION_REGISTER(CAICivilianSorrowAction)
AI_ACTION_REGISTER(CAICivilianThrowAction)
AI_ACTION_REGISTER(CAIVehiclePathAction)
AI_ACTION_REGISTER(CAIVehiclePointFireAction)

const AIActionClassInfo kAIActionClasses[kAIActionClassCount] = {
    {"CAITeamAnimAction", CAITeamAnimAction::ClassHash(), 97},
    {"CAITeamAutoFireAction", CAITeamAutoFireAction::ClassHash(), 97},
    {"CAITeamCASEVACAction", CAITeamCASEVACAction::ClassHash(), 97},
    {"CAITeamClearAreaAction", CAITeamClearAreaAction::ClassHash(), 97},
    {"CAITeamClimbStairsAction", CAITeamClimbStairsAction::ClassHash(), 0},
    {"CAITeamCoverPortalAction", CAITeamCoverPortalAction::ClassHash(), 97},
    {"CAITeamCoverWindowAction", CAITeamCoverWindowAction::ClassHash(), 97},
    {"CAITeamFireAction", CAITeamFireAction::ClassHash(), 98},
    {"CAITeamGetLOSAction", CAITeamGetLOSAction::ClassHash(), 97},
    {"CAITeamHaltAction", CAITeamHaltAction::ClassHash(), 97},
    {"CAITeamMoveFormationAction", CAITeamMoveFormationAction::ClassHash(), 97},
    {"CAITeamPickupAction", CAITeamPickupAction::ClassHash(), 97},
    {"CAITeamPreBoundAction", CAITeamPreBoundAction::ClassHash(), 97},
    {"CAITeamReformAction", CAITeamReformAction::ClassHash(), 97},
    {"CAITeamReloadAction", CAITeamReloadAction::ClassHash(), 97},
    {"CAITeamShuffleAction", CAITeamShuffleAction::ClassHash(), 97},
    {"CAITeamStackAction", CAITeamStackAction::ClassHash(), 97},
    {"CAITeamTakeCoverAction", CAITeamTakeCoverAction::ClassHash(), 97},
    {"CAITeamTurnAction", CAITeamTurnAction::ClassHash(), 97},
    {"CAIBuddyTeamDragAction", CAIBuddyTeamDragAction::ClassHash(), 97},
    {"CAIBuddyTeamMoveAction", CAIBuddyTeamMoveAction::ClassHash(), 97},
    {"CAIBuddyTeamSwapAction", CAIBuddyTeamSwapAction::ClassHash(), 97},
    {"CAISoldierActivateObject", CAISoldierActivateObject::ClassHash(), 96},
    {"CAISoldierAnimAction", CAISoldierAnimAction::ClassHash(), 97},
    {"CAISoldierCASEVACAction", CAISoldierCASEVACAction::ClassHash(), 96},
    {"CAISoldierClearAreaAction", CAISoldierClearAreaAction::ClassHash(), 96},
    {"CAISoldierCoverWindowAction", CAISoldierCoverWindowAction::ClassHash(), 97},
    {"CAISoldierDropAction", CAISoldierDropAction::ClassHash(), 97},
    {"CAISoldierEndFireAction", CAISoldierEndFireAction::ClassHash(), 97},
    {"CAISoldierEnterExitVehicleAction", CAISoldierEnterExitVehicleAction::ClassHash(), 96},
    {"CAISoldierEquipStationaryAction", CAISoldierEquipStationaryAction::ClassHash(), 96},
    {"CAISoldierFireAction", CAISoldierFireAction::ClassHash(), 98},
    {"CAISoldierGetLOSAction", CAISoldierGetLOSAction::ClassHash(), 96},
    {"CAISoldierGrenadeAction", CAISoldierGrenadeAction::ClassHash(), 96},
    {"CAISoldierLDMAction", CAISoldierLDMAction::ClassHash(), 96},
    {"CAISoldierMapAction", CAISoldierMapAction::ClassHash(), 97},
    {"CAISoldierMoveAction", CAISoldierMoveAction::ClassHash(), 97},
    {"CAISoldierPathAction", CAISoldierPathAction::ClassHash(), 97},
    {"CAISoldierPeekAction", CAISoldierPeekAction::ClassHash(), 4},
    {"CAISoldierPickupAction", CAISoldierPickupAction::ClassHash(), 96},
    {"CAISoldierSelfPreservationAction", CAISoldierSelfPreservationAction::ClassHash(), 96},
    {"CAISoldierSmartFireAction", CAISoldierSmartFireAction::ClassHash(), 96},
    {"CAISoldierTakeCoverAction", CAISoldierTakeCoverAction::ClassHash(), 96},
    {"CAISoldierUseCoverAction", CAISoldierUseCoverAction::ClassHash(), 96},
    {"CAISoldierWallHugAction", CAISoldierWallHugAction::ClassHash(), 97},
    {"CAIMedicCASEVACAction", CAIMedicCASEVACAction::ClassHash(), 96},
    {"CAIMedicTreatAction", CAIMedicTreatAction::ClassHash(), 96},
    {"CAICivilianFollowAction", CAICivilianFollowAction::ClassHash(), 96},
    {"CAICivilianSelfPreservationAction", CAICivilianSelfPreservationAction::ClassHash(), 96},
    {"CAICivilianSorrowAction", CAICivilianSorrowAction::ClassHash(), 96},
    {"CAICivilianThrowAction", CAICivilianThrowAction::ClassHash(), 96},
    {"CAIVehiclePathAction", CAIVehiclePathAction::ClassHash(), 97},
    {"CAIVehiclePointFireAction", CAIVehiclePointFireAction::ClassHash(), 97},
};
