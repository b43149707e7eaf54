#pragma once
// The trigger classes through which the mission script tests the world, in
// their registration order. Each class registers its factory under the
// CrcString of its name from its own source file
// (REGISTER_EXPRESSION_FACTORY), so the script manager's load path can
// rebuild a saved trigger from its class hash alone; the names are fixed
// here so that the registry can be checked against them.
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::array<const char*, 73> kTriggerClassNames = {
    "CActionTrigger",           "CAIGrenadeThrownTrigger",      "CAIMoveActionDoneTrigger",
    "CAIMoveFormationDoneTrigger", "CAnimationTrigger",         "CBordersActiveTrigger",
    "CBoundingTrigger",         "CBoxTrigger",                  "CBulletSoundTrigger",
    "CBusyTrigger",             "CCameraDirectionTrigger",      "CCameraFocusTrigger",
    "CCASEVACFreeTrigger",      "CCasevacTrigger",              "CCASEVACWoundedTrigger",
    "CCasualitiesTrigger",      "CCELevelTrigger",              "CCinematicKilledTrigger",
    "CCinematicLoadedTrigger",  "CCinematicPausedTrigger",      "CCinematicTrigger",
    "CCoreActiveTrigger",       "CCoverTrigger",                "CCurrentTeamTrigger",
    "CCursorLocatorTrigger",    "CDeathImminentTrigger",        "CDetectedTrigger",
    "CDifficultyTrigger",       "CDownTrigger",                 "CEngagedTrigger",
    "CEquippedTrigger",         "CEventCameraMovingTrigger",    "CExplosionTrigger",
    "CFacingDirectionTrigger",  "CFadingTrigger",               "CFireSectorCursorTrigger",
    "CFireSectorTargetTrigger", "CFlankedTrigger",              "CGesticulatingTrigger",
    "CGPSTrigger",              "CGrenadeCursorTrigger",        "CGrenadeDestinationTrigger",
    "CGrenadeDetectTrigger",    "CGroupAtMissionAreaTrigger",   "CHumveeEnterTrigger",
    "CIdleTrigger",             "CInRoleTrigger",               "CIssueCommandTrigger",
    "CLDRTrigger",              "CLocatorTrigger",              "CM203CursorTrigger",
    "CM923ExitTrigger",         "CManualTrigger",               "CMovementCursorActiveTrigger",
    "CMovingTrigger",           "CNearDownedTrigger",           "COngoingDialogTrigger",
    "COutOfAmmoTrigger",        "CPickUpTrigger",               "CPinnedTrigger",
    "CProximityTrigger",        "CSeeTrigger",                  "CSoldierDamageTrigger",
    "CSoldierModeTrigger",      "CSpawningDoneTrigger",         "CSpawnNodeDestroyedTrigger",
    "CSpecialAssetTrigger",     "CThreatTrigger",               "CTimerTrigger",
    "CTrainingExitTrigger",     "CUnsafeGrenadeTrigger",        "CVehicleDamageTrigger",
    "CVehicleStreamTrigger"};

// The place of the class in the list, or -1 for a name that is not a
// trigger class (the logical nodes, classes of other subsystems).
int TriggerClassIndex(uint32_t class_hash);
// How many of the classes have registered their factories.
size_t RegisteredTriggerClassCount();
