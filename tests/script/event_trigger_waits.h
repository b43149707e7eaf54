/*
 * Builds the triggers that the save, snapshot and lifetime tests share. EachClass looks up the
 * named units through Core and SoldierOf and hands them, with name hashes, points and numbers, to
 * the trigger classes' factories. The level must already be entered, because the lookups go to the
 * spawn manager at the moment of the call. Each call makes new triggers, and the caller's vector
 * holds them until it is cleared or destroyed.
 */
#pragma once
// A trigger of each event, player, interface, presentation and action class, made on
// the sample level "outpost" as its level script would wait on it, for the
// tests that save, load and leave the level with all of them waiting.
#include <vector>

#include "ai/ai_actor.h"
#include "characters/soldier.h"
#include "core/text/crc_string.h"
#include "script/action_trigger.h"
#include "script/boarding_triggers.h"
#include "script/casevac_point_triggers.h"
#include "script/cinematic_triggers.h"
#include "script/cursor_direction_triggers.h"
#include "script/explosion_trigger.h"
#include "script/grenade_thrown_trigger.h"
#include "script/level_state_triggers.h"
#include "script/player_interface_triggers.h"
#include "script/player_team_triggers.h"
#include "script/spawning_done_trigger.h"
#include "script/training_exit_trigger.h"
#include "script/unit_triggers.h"
#include "script/unsafe_grenade_trigger.h"
#include "world/core.h"
#include "world/world_services.h"

namespace event_trigger_waits {

// The name is hashed with seed 0, as the other names in these tests are. EachClass passes the
// result on unchecked, so a name used here must belong to a unit of the level.
inline const CCore* Core(const char* name) { return CSpawnManager::Get().FindCore(CrcString(0, name)); }

// Goes from the core to its AI actor to the actor's unit. The answer is null when the core or the
// actor is missing, and the dynamic_cast also gives null for a unit that is not a CSoldier.
inline const CSoldier* SoldierOf(const char* name) {
  const CCore* core = Core(name);
  const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  return actor != nullptr ? dynamic_cast<const CSoldier*>(actor->GetUnit()) : nullptr;
}

// One trigger of each class, on the outpost's units, boxes and points.
inline std::vector<CTrigger> EachClass() {
  // The order is part of the contract: the bits test pairs entry i with line i of its golden
  // table, and the lifetime test expects exactly 40 entries. A trigger added here therefore needs
  // a golden line in the same place and a new count. The explosion class appears three times
  // (point, unit, group) and the spawning class twice. 0x12345 is wider than 16 bits on purpose:
  // its save keeps 0x2345.
  return {
      CExplosionTrigger::CreateAtPoint(Vector3{1.5f, 0.0f, -2.0f}, 4.0f, 9),
      CExplosionTrigger::CreateForUnitFrom(Core("soldier_a"), 6.0f, 0, Core("soldier_b")),
      CExplosionTrigger::CreateForGroupFrom(CrcString(0, "Alpha"), 5.0f, CExplosionTrigger::kAnyKind,
                                            Core("garrison_1")),
      CSpawningDoneTrigger::CreateForCore(Core("enemy_2")),
      CSpawningDoneTrigger::CreateForCore(Core("soldier_c")),
      CCurrentTeamTrigger::Create(CrcString(0, "Alpha")),
      CCameraFocusTrigger::Create(CrcString(0, "Alpha")),
      CIssueCommandTrigger::Create(7, 0, true),
      CGrenadeDestinationTrigger::Create(CrcString(0, "yard_gps")),
      CEquippedTrigger::Create(Core("soldier_a"), CrcString(0, "M4")),
      CCasevacTrigger::Create(Core("soldier_b")),
      CPickUpTrigger::Create(3),
      CHumveeEnterTrigger::Create(SoldierOf("soldier_d"), true),
      CM923ExitTrigger::Create(SoldierOf("soldier_e")),
      CCinematicLoadedTrigger::Create(0x12345),
      CBordersActiveTrigger::Create(),
      CFadingTrigger::Create(),
      CEventCameraMovingTrigger::Create(),
      CFireSectorCursorTrigger::Create(),
      CM203CursorTrigger::Create(),
      CGrenadeCursorTrigger::Create(),
      CMovementCursorActiveTrigger::Create(),
      CGPSTrigger::Create(),
      CSoldierModeTrigger::Create(),
      CUnsafeGrenadeTrigger::Create(),
      CTrainingExitTrigger::Create(),
      CCursorLocatorTrigger::CreateByName(CrcString(0, "yard_centre"), CCursorLocatorTrigger::kAnyRegion, 1.5f),
      CTrigger(new CFacingDirectionTrigger(Core("soldier_a"), Vector3{0.0f, 0.0f, 1.0f}, 0.5f)),
      CCameraDirectionTrigger::Create(Vector3{0.0f, 0.0f, 10.0f}, 0.5f),
      CFireSectorTargetTrigger::Create(Vector3{5.0f, 0.0f, 5.0f}, 0.9f),
      CAIGrenadeThrownTrigger::Create(2, nullptr, CAIGrenadeThrownTrigger::kNoPlane),
      CCASEVACFreeTrigger::Create(0),
      CCASEVACWoundedTrigger::Create(0),
      // The presentation and action classes the behaviours make in play.
      CAnimationTrigger::Create(CrcString(0, "fan")),
      CCinematicTrigger::Create(0x12345),
      CCinematicKilledTrigger::Create(7),
      CCinematicPausedTrigger::Create(0xFFFF),
      COngoingDialogTrigger::Create(2),
      CSpecialAssetTrigger::Create(),
      CActionTrigger::Create(CAIActionHandle{}),
  };
}

}  // namespace event_trigger_waits
