/*
 * A console command makes the level script wait on a trigger and set a named manual trigger once
 * it comes true. Wait finds the class in a table, and that entry's builder turns the remaining
 * arguments into a trigger, or into an empty one that makes the usage line print. The trigger is
 * scheduled with one shared callback, and a list pairs its expression id with the manual trigger's
 * hash. When the callback runs, it asks the script manager which expression fired, finds the pair
 * by id, drops it and sets the manual trigger.
 */
#include "script/script_wait_console.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "ai/ai_actor.h"
#include "characters/soldier.h"
#include "script/boarding_triggers.h"
#include "script/casevac_point_triggers.h"
#include "script/casualties_trigger.h"
#include "script/cinematic_triggers.h"
#include "script/combat_state_triggers.h"
#include "script/down_triggers.h"
#include "script/cursor_direction_triggers.h"
#include "script/explosion_trigger.h"
#include "script/grenade_thrown_trigger.h"
#include "script/gunfire_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/default_script.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/player_interface_triggers.h"
#include "script/player_team_triggers.h"
#include "script/proximity_triggers.h"
#include "script/script.h"
#include "script/script_callback.h"
#include "script/script_console.h"
#include "script/script_manager.h"
#include "script/sight_triggers.h"
#include "script/spawning_done_trigger.h"
#include "script/training_exit_trigger.h"
#include "script/unit_state_triggers.h"
#include "script/unit_trigger_refs.h"
#include "script/unit_triggers.h"
#include "script/unsafe_grenade_trigger.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// The arguments after MANUAL and CLASS.
struct WaitArguments {
  // Held by reference, so the arguments are good only while the command that built them is
  // running.
  CConsole& console;
  // Console index of the trigger's own first argument. The readers below take indexes relative to
  // it: with `first` 3, index 0 reads console argument 3, and a console count of 7 gives Count()
  // 4.
  int first;
  int Count() const { return console.GetArgCount() - first; }
  bool Float(int index, float& out) const {
    // The range test comes first, so a missing argument is never asked of the console. Infinity
    // and NaN are refused, but `out` may already hold them, so use it only after a true answer.
    return index < Count() && console.GetArgFloat(first + index, out) && std::isfinite(out);
  }
  bool Int(int index, int& out) const { return index < Count() && console.GetArgInt(first + index, out); }
  bool Name(int index, uint32_t& out) const {
    std::string text;
    if (index >= Count() || !console.GetArgString(first + index, text)) return false;
    // Any text passes: the name is only hashed. Unit and Group add the check that something bears
    // it.
    out = ConsoleNameHash(text);
    return true;
  }
  // A unit of the level by name.
  const CCore* Unit(int index) const {
    uint32_t hash = 0;
    return Name(index, hash) ? FindUnitCore(hash) : nullptr;
  }
  // A script group of the level by name: its id, 0 for none.
  uint32_t Group(int index) const {
    uint32_t hash = 0;
    // The conditional covers the whole `&&` chain, so the hash is returned only when the name was
    // read and the group exists.
    return Name(index, hash) && CGroupManager::Get().FindGroup(hash) != nullptr ? hash : 0;
  }
  // An optional 0/1 switch at `index`, `fallback` when absent; false for
  // anything else.
  bool Switch(int index, bool fallback, bool& out) const {
    int value = fallback ? 1 : 0;
    // An absent argument leaves the fallback in place, while a present one must be exactly 0 or 1.
    // With a fallback of true, "0" gives false and "2" is refused.
    if (index < Count() && (!Int(index, value) || (value != 0 && value != 1))) return false;
    out = value != 0;
    return true;
  }
  // A finite distance or time that is not negative.
  bool Amount(int index, float& out) const { return Float(index, out) && out >= 0.0f; }
};

// Builds the class's trigger from the arguments; empty for arguments it cannot take.
using WaitBuilder = CTrigger (*)(const WaitArguments& args);

CTrigger BuildExplosion(const WaitArguments& args) {
  int kind = CExplosionTrigger::kAnyKind;
  Vector3 at{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  // The point form is tried first and needs four numbers in front. "10 0 5 20" is a point with
  // radius 20; a unit name followed by 20 fails the count and goes on to the unit form.
  if (args.Count() >= 4 && args.Float(0, at.x) && args.Float(1, at.y) && args.Float(2, at.z) &&
      args.Float(3, radius)) {
    // Once four numbers are read the form is settled: a bad kind refuses the command and does not
    // fall back to the unit form. kAnyKind itself may be typed.
    if (args.Count() > 4 && (!args.Int(4, kind) || kind < 0 || kind > CExplosionTrigger::kAnyKind)) return CTrigger();
    return CExplosionTrigger::CreateAtPoint(at, radius, kind);
  }
  const CCore* unit = args.Unit(0);
  if (unit == nullptr || !args.Float(1, radius)) return CTrigger();
  // In the unit form the kind is the third argument, with the same range as above.
  if (args.Count() > 2 && (!args.Int(2, kind) || kind < 0 || kind > CExplosionTrigger::kAnyKind)) return CTrigger();
  return CExplosionTrigger::CreateForUnitFrom(unit, radius, kind, nullptr);
}

CTrigger BuildSpawningDone(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  return unit != nullptr ? CSpawningDoneTrigger::CreateForCore(unit) : CTrigger();
}

CTrigger BuildCasevac(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  return unit != nullptr ? CCasevacTrigger::Create(unit) : CTrigger();
}

CTrigger BuildPickUp(const WaitArguments& args) {
  int script_id = -1;
  // A negative id is refused because -1 marks the absence of a script.
  return args.Int(0, script_id) && script_id >= 0 ? CPickUpTrigger::Create(script_id) : CTrigger();
}

CTrigger BuildCurrentTeam(const WaitArguments& args) {
  uint32_t team = 0;
  // Without an argument the team stays 0 and is passed on as such.
  if (args.Count() > 0 && !args.Name(0, team)) return CTrigger();
  return CCurrentTeamTrigger::Create(team);
}

CTrigger BuildCameraFocus(const WaitArguments& args) {
  uint32_t team = 0;
  return args.Name(0, team) ? CCameraFocusTrigger::Create(team) : CTrigger();
}

CTrigger BuildIssueCommand(const WaitArguments& args) {
  int command = 0;
  int refused = 0;
  uint32_t team = 0;
  // The upper bound is inclusive, so kRefusedLockIndex itself is accepted. The sign is tested
  // before the cast to unsigned, which would turn -1 into a huge index.
  if (!args.Int(0, command) || command < 0 || command > static_cast<int>(CScriptManager::kRefusedLockIndex))
    return CTrigger();
  if (args.Count() > 1 && !args.Name(1, team)) return CTrigger();
  // Arguments go by position, so this one can be given only after a team. Any non-zero number
  // counts as true here, unlike Switch, which takes just 0 and 1.
  if (args.Count() > 2 && !args.Int(2, refused)) return CTrigger();
  return CIssueCommandTrigger::Create(static_cast<uint32_t>(command), team, refused != 0);
}

CTrigger BuildGrenadeDestination(const WaitArguments& args) {
  uint32_t box = 0;
  // The box name is hashed but not looked up, so a misspelt one is not caught at this step.
  return args.Name(0, box) ? CGrenadeDestinationTrigger::Create(box) : CTrigger();
}

CTrigger BuildEquipped(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  uint32_t weapon = 0;
  // The unit must exist in the level, while the weapon is taken as a bare name hash.
  return unit != nullptr && args.Name(1, weapon) ? CEquippedTrigger::Create(unit, weapon) : CTrigger();
}

// The soldier (character) of a unit named by the argument, or null.
const CSoldier* UnitSoldier(const WaitArguments& args, int index) {
  const CCore* unit = args.Unit(index);
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  // The path runs from the core to its AI actor to that actor's unit. The cast yields null when
  // the unit is not a CSoldier, so callers need a single null test for every way this can fail.
  return actor != nullptr ? dynamic_cast<const CSoldier*>(actor->GetUnit()) : nullptr;
}

CTrigger BuildHumveeEnter(const WaitArguments& args) {
  const CSoldier* soldier = UnitSoldier(args, 0);
  int mode = 0;
  // The mode is optional, but one that is typed and cannot be read refuses the command instead of
  // falling back to 0.
  if (soldier == nullptr || (args.Count() > 1 && !args.Int(1, mode))) return CTrigger();
  return CHumveeEnterTrigger::Create(soldier, mode != 0);
}

CTrigger BuildM923Exit(const WaitArguments& args) {
  const CSoldier* soldier = UnitSoldier(args, 0);
  return soldier != nullptr ? CM923ExitTrigger::Create(soldier) : CTrigger();
}

CTrigger BuildCursorLocator(const WaitArguments& args) {
  uint32_t point = 0;
  int region_kind = CCursorLocatorTrigger::kAnyRegion;
  float radius = 1.0f;
  // The point has to exist when the command is typed; a name that is merely well formed is not
  // enough.
  if (!args.Name(0, point) || FindScriptPoint(point) == nullptr) return CTrigger();
  if (args.Count() > 1 && !args.Int(1, region_kind)) return CTrigger();
  // A radius left out stays 1, and one below zero is refused.
  if (args.Count() > 2 && (!args.Float(2, radius) || radius < 0.0f)) return CTrigger();
  return CCursorLocatorTrigger::CreateByName(point, region_kind, radius);
}

// X Y Z [MIN_COS]: a point, and a cosine from -1 to 1 (0 by default).
template <class Trigger>
CTrigger BuildPointDirection(const WaitArguments& args) {
  Vector3 point{0.0f, 0.0f, 0.0f};
  float min_cos = 0.0f;
  if (!args.Float(0, point.x) || !args.Float(1, point.y) || !args.Float(2, point.z)) return CTrigger();
  // The limits are those of a cosine. As a guide for typing one, 0.5 is the cosine of 60 degrees
  // and 0 that of 90.
  if (args.Count() > 3 && (!args.Float(3, min_cos) || min_cos < -1.0f || min_cos > 1.0f)) return CTrigger();
  return Trigger::Create(point, min_cos);
}

// KIND [OFFSET [NX NY NZ]]: the projectile kind, the plane's offset (-1 for
// none) and its normal.
CTrigger BuildGrenadeThrown(const WaitArguments& args) {
  int kind = 0;
  float offset = CAIGrenadeThrownTrigger::kNoPlane;
  Vector3 normal{0.0f, 0.0f, 1.0f};
  // Kinds outside 0 to 255 are refused before the cast to unsigned below.
  if (!args.Int(0, kind) || kind < 0 || kind > 255) return CTrigger();
  if (args.Count() > 1 && !args.Float(1, offset)) return CTrigger();
  // The normal is all or nothing: one, two or five arguments are accepted, while three or four are
  // refused, so a half-typed normal never mixes with the default (0, 0, 1). The numbers are passed
  // on as typed and are not scaled to unit length.
  if (args.Count() > 2 && (args.Count() != 5 || !args.Float(2, normal.x) || !args.Float(3, normal.y) ||
                           !args.Float(4, normal.z)))
    return CTrigger();
  return CAIGrenadeThrownTrigger::Create(static_cast<uint32_t>(kind), &normal, offset);
}

template <class Trigger>
CTrigger BuildPlain(const WaitArguments& args) {
  // An extra argument is refused, so the user sees the usage line rather than having the word
  // silently ignored.
  return args.Count() == 0 ? Trigger::Create() : CTrigger();
}

template <class Trigger>
CTrigger BuildForEvent(const WaitArguments& args) {
  int id = -1;
  // Only the first argument is read, and its range is not checked at this step.
  return args.Int(0, id) ? Trigger::Create(id) : CTrigger();
}

// EVENT_ID: a cinematic event, 0 to 0xFFFF (the triggers keep and save 16
// bits, so a larger id would come back from a save as another event).
template <class Trigger>
CTrigger BuildForCinematicEvent(const WaitArguments& args) {
  int id = -1;
  return args.Count() == 1 && args.Int(0, id) && id >= 0 && id <= 0xFFFF ? Trigger::Create(id) : CTrigger();
}

// --- the unit and combat triggers -------------------------------------------

// UNIT [SWITCH]: a unit, and the class's flag (its default when absent).
template <class Trigger, bool kDefault>
CTrigger BuildUnitWithSwitch(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  bool flag = kDefault;
  // Index 1 is the switch, so more than two arguments are refused. The default comes from the
  // table entry: true for CBusyTrigger and CIdleTrigger, false for CCoreActiveTrigger.
  if (unit == nullptr || args.Count() > 2 || !args.Switch(1, kDefault, flag)) return CTrigger();
  return Trigger::Create(unit, flag);
}

// UNIT: the classes that watch one unit and take nothing else.
template <class Trigger>
CTrigger BuildUnit(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  // The exact count rejects trailing words, which reading the unit alone would not notice.
  return unit != nullptr && args.Count() == 1 ? Trigger::Create(unit) : CTrigger();
}

// UNIT | GROUP: the combat-state classes.
template <class Trigger>
CTrigger BuildUnitOrGroup(const WaitArguments& args) {
  if (args.Count() != 1) return CTrigger();
  // A unit wins when a unit and a group share the name; the group is looked up only when no unit
  // is found.
  if (const CCore* unit = args.Unit(0)) return Trigger::Create(unit);
  const uint32_t group = args.Group(0);
  return group != 0 ? Trigger::CreateForGroup(group) : CTrigger();
}

// SCRIPT_ID | UNIT: a script by its id, or the script of a unit named.
CTrigger BuildGesticulating(const WaitArguments& args) {
  std::string text;
  // Empty text has to be refused here: the digit test below finds no wrong character in it and
  // would take it for a number.
  if (args.Count() != 1 || !args.console.GetArgString(args.first, text) || text.empty()) return CTrigger();
  int script_id = -1;
  // Text made only of digits is an id and anything else is a unit's name, so "-5" is looked up as
  // a name. A unit whose name is all digits cannot be reached by name here.
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    // Nine digits always fit in a 32-bit int, whose largest value is 2147483647; ten might not.
    if (text.size() > 9 || !args.Int(0, script_id)) return CTrigger();
  } else {
    const CCore* unit = args.Unit(0);
    // A missing unit gives -1, which the last line turns into an empty trigger.
    script_id = unit != nullptr ? SendScriptUnitQueryEvent(unit->GetAIActor()) : -1;
  }
  return script_id >= 0 ? CGesticulatingTrigger::Create(script_id) : CTrigger();
}

// UNIT T1 T2 T3: whole thresholds; a negative one is left out. The saved
// form holds 16 bits, so larger ones are refused here.
CTrigger BuildVehicleDamage(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  int thresholds[3] = {0, 0, 0};
  if (unit == nullptr || args.Count() != 4) return CTrigger();
  // The thresholds are arguments 1 to 3, after the unit. All three must be typed, so one that is
  // not wanted is given as a negative number, as in "-1 50 100".
  for (int i = 0; i < 3; ++i)
    if (!args.Int(1 + i, thresholds[i]) || thresholds[i] < -32768 || thresholds[i] > 32767) return CTrigger();
  return CVehicleDamageTrigger::Create(unit, thresholds[0], thresholds[1], thresholds[2]);
}

CTrigger BuildSoldierDamage(const WaitArguments& args) {
  int side = -1;
  // The sign is checked before the cast, which would turn -1 into the largest unsigned value.
  return args.Count() == 1 && args.Int(0, side) && side >= 0 ? CSoldierDamageTrigger::Create(static_cast<uint32_t>(side))
                                                             : CTrigger();
}

// UNIT RADIUS SIDE
CTrigger BuildNearDowned(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  float radius = 0.0f;
  int side = -1;
  // The side is narrowed to 16 bits below. Without the upper limit 65536 would wrap round to side
  // 0.
  if (unit == nullptr || args.Count() != 3 || !args.Amount(1, radius) || !args.Int(2, side) || side < 0 ||
      side > 0xFFFF)
    return CTrigger();
  return CNearDownedTrigger::Create(unit, radius, static_cast<uint16_t>(side));
}

// UNIT PERCENT
CTrigger BuildCover(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  float percent = 0.0f;
  // The percentage is passed on as typed: 50 goes in as 50.0, not as 0.5.
  return unit != nullptr && args.Count() == 2 && args.Amount(1, percent) ? CCoverTrigger::Create(unit, percent)
                                                                         : CTrigger();
}

// UNIT SECONDS
CTrigger BuildDeathImminent(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  float seconds = 0.0f;
  return unit != nullptr && args.Count() == 2 && args.Amount(1, seconds) ? CDeathImminentTrigger::Create(unit, seconds)
                                                                         : CTrigger();
}

// THRESHOLD group GROUP | side SIDE | faction FACTION [CURRENT_ONLY]
CTrigger BuildCasualties(const WaitArguments& args) {
  int threshold = 0;
  std::string mode;
  bool current_only = true;
  // The threshold must fit a signed 16-bit number. The switch at index 3 is optional, so with
  // three arguments `current_only` stays true.
  if (args.Count() < 3 || args.Count() > 4 || !args.Int(0, threshold) || threshold < -32768 || threshold > 32767 ||
      !args.console.GetArgString(args.first + 1, mode) || !args.Switch(3, true, current_only))
    return CTrigger();
  // The mode words are compared exactly, so "Group" with a capital matches none of the three and
  // is refused.
  if (mode == "group") {
    const uint32_t group = args.Group(2);
    return group != 0 ? CCasualitiesTrigger::Create(threshold, CCasualitiesTrigger::kModeGroup, group, current_only)
                      : CTrigger();
  }
  if (mode == "side") {
    int side = -1;
    // The limit keeps the cast to 16 bits below from changing the number typed.
    if (!args.Int(2, side) || side < 0 || side > 0xFFFF) return CTrigger();
    return CCasualitiesTrigger::CreateForSide(threshold, CCasualitiesTrigger::kModeSide, static_cast<uint16_t>(side),
                                              current_only);
  }
  uint32_t faction = 0;
  // Whatever is neither "group" nor "side" must be "faction" to get past this line. The faction's
  // name is hashed without a check that such a faction exists.
  if (mode != "faction" || !args.Name(2, faction)) return CTrigger();
  return CCasualitiesTrigger::Create(threshold, CCasualitiesTrigger::kModeStatistics, faction, current_only);
}

// X Y Z RADIUS [UNIT]: one unit, or every spawned unit.
CTrigger BuildLocator(const WaitArguments& args) {
  Vector3 point{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  if (args.Count() < 4 || args.Count() > 5 || !args.Float(0, point.x) || !args.Float(1, point.y) ||
      !args.Float(2, point.z) || !args.Amount(3, radius))
    return CTrigger();
  // The count, not a failed look-up, selects the form for every unit. A fifth argument that names
  // no unit is refused below, so a typing error cannot widen the watch from one unit to all.
  if (args.Count() == 4) return CLocatorTrigger::Create(point, 0, radius);
  const CCore* unit = args.Unit(4);
  return unit != nullptr ? CLocatorTrigger::CreateForCore(point, unit, radius) : CTrigger();
}

// FIRST SECOND: a unit against a unit or a group, or a group against a group.
CTrigger BuildLineOfSight(const WaitArguments& args) {
  if (args.Count() != 2) return CTrigger();
  const CCore* first = args.Unit(0);
  const CCore* second = args.Unit(1);
  // A group is looked up only when the name is not a unit's, so units take precedence on both
  // sides.
  const uint32_t second_group = second == nullptr ? args.Group(1) : 0;
  if (first != nullptr && second != nullptr) return CLDRTrigger::Create(first, second);
  if (first != nullptr && second_group != 0) return CLDRTrigger::CreateCoreToGroup(first, second_group);
  const uint32_t first_group = first == nullptr ? args.Group(0) : 0;
  // Reached when the first name is not a unit or the second is neither unit nor group. A group
  // against a single unit has no form here and ends in the empty trigger; typed the other way
  // round, unit first, the pair is accepted.
  if (first_group != 0 && second_group != 0) return CLDRTrigger::CreateGroupToGroup(first_group, second_group);
  return CTrigger();
}

// UNIT RADIUS [FACING_ONLY]: grenades of the unit's enemies falling near it.
CTrigger BuildGrenadeDetect(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  float radius = 0.0f;
  bool facing_only = false;
  // The radius is required, since Amount fails on a missing argument; only the switch may be left
  // out.
  if (unit == nullptr || args.Count() > 3 || !args.Amount(1, radius) || !args.Switch(2, false, facing_only))
    return CTrigger();
  return CGrenadeDetectTrigger::CreateForCore(unit, 0, radius, facing_only);
}

// One waitable class: the name the user types, the argument text shown in usage lines, and the
// builder that reads those arguments.
struct WaitClass {
  const char* name;
  const char* arguments;
  WaitBuilder build;
};

// A new class needs a builder and a row here. The argument text is not checked against the
// builder, so change the two together: it is what the user sees when the builder refuses. Row
// order only sets the order of the printed list.
constexpr WaitClass kWaitClasses[] = {
    {"CExplosionTrigger", "X Y Z RADIUS [KIND] | UNIT RADIUS [KIND]", BuildExplosion},
    {"CSpawningDoneTrigger", "UNIT", BuildSpawningDone},
    {"CCasevacTrigger", "UNIT", BuildCasevac},
    {"CPickUpTrigger", "SCRIPT_ID", BuildPickUp},
    {"CCurrentTeamTrigger", "[TEAM]", BuildCurrentTeam},
    {"CCameraFocusTrigger", "TEAM", BuildCameraFocus},
    {"CIssueCommandTrigger", "LOCK_INDEX [TEAM] [REFUSED]", BuildIssueCommand},
    {"CGrenadeDestinationTrigger", "BOX", BuildGrenadeDestination},
    {"CEquippedTrigger", "UNIT WEAPON", BuildEquipped},
    {"CCinematicTrigger", "EVENT_ID (0 to 65535)", BuildForCinematicEvent<CCinematicTrigger>},
    {"CCinematicLoadedTrigger", "EVENT_ID (0 to 65535)", BuildForCinematicEvent<CCinematicLoadedTrigger>},
    {"CBordersActiveTrigger", "", BuildPlain<CBordersActiveTrigger>},
    {"CFadingTrigger", "", BuildPlain<CFadingTrigger>},
    {"CEventCameraMovingTrigger", "", BuildPlain<CEventCameraMovingTrigger>},
    {"CFireSectorCursorTrigger", "", BuildPlain<CFireSectorCursorTrigger>},
    {"CM203CursorTrigger", "", BuildPlain<CM203CursorTrigger>},
    {"CGrenadeCursorTrigger", "", BuildPlain<CGrenadeCursorTrigger>},
    {"CMovementCursorActiveTrigger", "", BuildPlain<CMovementCursorActiveTrigger>},
    {"CGPSTrigger", "", BuildPlain<CGPSTrigger>},
    {"CSoldierModeTrigger", "", BuildPlain<CSoldierModeTrigger>},
    {"CUnsafeGrenadeTrigger", "", BuildPlain<CUnsafeGrenadeTrigger>},
    {"CTrainingExitTrigger", "", BuildPlain<CTrainingExitTrigger>},
    {"CHumveeEnterTrigger", "UNIT [MODE]", BuildHumveeEnter},
    {"CM923ExitTrigger", "UNIT", BuildM923Exit},
    {"CCursorLocatorTrigger", "POINT [REGION_KIND] [RADIUS]", BuildCursorLocator},
    {"CCameraDirectionTrigger", "X Y Z [MIN_COS]", BuildPointDirection<CCameraDirectionTrigger>},
    {"CFireSectorTargetTrigger", "X Y Z [MIN_COS]", BuildPointDirection<CFireSectorTargetTrigger>},
    {"CAIGrenadeThrownTrigger", "KIND [OFFSET [NX NY NZ]]", BuildGrenadeThrown},
    {"CCASEVACFreeTrigger", "POINT_ID", BuildForEvent<CCASEVACFreeTrigger>},
    {"CCASEVACWoundedTrigger", "POINT_ID", BuildForEvent<CCASEVACWoundedTrigger>},
    {"CBusyTrigger", "UNIT [INCLUDE_TEAM]", BuildUnitWithSwitch<CBusyTrigger, true>},
    {"CIdleTrigger", "UNIT [ACCEPT_IDLE_COMMANDS]", BuildUnitWithSwitch<CIdleTrigger, true>},
    {"CMovingTrigger", "UNIT", BuildUnit<CMovingTrigger>},
    {"COutOfAmmoTrigger", "UNIT", BuildUnit<COutOfAmmoTrigger>},
    {"CGesticulatingTrigger", "SCRIPT_ID | UNIT", BuildGesticulating},
    {"CCoreActiveTrigger", "UNIT [REQUIRE_READY]", BuildUnitWithSwitch<CCoreActiveTrigger, false>},
    {"CVehicleStreamTrigger", "UNIT", BuildUnit<CVehicleStreamTrigger>},
    {"CVehicleDamageTrigger", "UNIT T1 T2 T3", BuildVehicleDamage},
    {"CSoldierDamageTrigger", "SIDE", BuildSoldierDamage},
    {"CNearDownedTrigger", "UNIT RADIUS SIDE", BuildNearDowned},
    {"CCoverTrigger", "UNIT PERCENT", BuildCover},
    {"CFlankedTrigger", "UNIT", BuildUnit<CFlankedTrigger>},
    {"CThreatTrigger", "UNIT | GROUP", BuildUnitOrGroup<CThreatTrigger>},
    {"CPinnedTrigger", "UNIT | GROUP", BuildUnitOrGroup<CPinnedTrigger>},
    {"CEngagedTrigger", "UNIT | GROUP", BuildUnitOrGroup<CEngagedTrigger>},
    {"CDeathImminentTrigger", "UNIT SECONDS", BuildDeathImminent},
    {"CCasualitiesTrigger", "THRESHOLD group GROUP | side SIDE | faction FACTION [CURRENT_ONLY]", BuildCasualties},
    {"CLocatorTrigger", "X Y Z RADIUS [UNIT]", BuildLocator},
    {"CLDRTrigger", "FIRST SECOND", BuildLineOfSight},
    {"CGrenadeDetectTrigger", "UNIT RADIUS [FACING_ONLY]", BuildGrenadeDetect},
};

const WaitClass* FindWaitClass(const std::string& name) {
  for (const WaitClass& entry : kWaitClasses)
    if (name == entry.name) return &entry;
  return nullptr;
}

// Expression id -> the manual trigger it sets. An entry is replaced when its
// id is waited on again and dropped when it fires.
std::vector<std::pair<uint32_t, uint32_t>>& Waits() {
  // Each pair holds the expression id first and the manual trigger's name hash second.
  static std::vector<std::pair<uint32_t, uint32_t>> waits;
  return waits;
}

bool OnWaitedTrigger(CScript* script) {
  // The callback is handed only the script, and all waits share this one function, so the
  // expression that fired is what tells them apart.
  const CExpression* fired = CScriptManager::Get().GetFiringExpression();
  if (fired == nullptr) return false;
  const uint32_t id = CSerializable::GetId(fired);
  // Read before the erase below, which removes the very entry this look-up needs.
  const uint32_t manual = ScriptWaitManualFor(id);
  std::erase_if(Waits(), [id](const auto& entry) { return entry.first == id; });
  // Zero means no wait was recorded for this expression, so there is nothing to set.
  if (manual == 0) return false;
  // The manual trigger is found again by name at this moment and may be gone since the command was
  // typed; the log line then says "not found".
  const bool set = CManualTrigger::SetByName(manual, true, 0);
  LOG_INFO(logcat::kScript, "script %d: the %s waited on is true: manual trigger 0x%08X %s",
           script != nullptr ? script->ScriptId() : -1, fired->GetClassName(), manual,
           set ? "set" : "not found");
  return false;
}
// Registered while statics are set up. The hash kept here is what Wait later passes to
// ScheduleCallback to name the function.
const uint32_t kOnWaitedCallback = RegisterScriptCallback(OnWaitedTrigger, "CScript::OnWaitedTrigger");

void Wait(CConsole& console, uint32_t) {
  std::string manual_name;
  std::string class_name;
  // With either name missing the command doubles as its own help and lists every class with its
  // arguments.
  if (!console.GetArgString(1, manual_name) || !console.GetArgString(2, class_name)) {
    console.Print("usage: Script.Wait MANUAL CLASS [ARGUMENTS]; the classes:");
    for (const WaitClass& entry : kWaitClasses) console.Print("  %s %s", entry.name, entry.arguments);
    return;
  }
  const WaitClass* entry = FindWaitClass(class_name);
  if (entry == nullptr) {
    console.Print("Script.Wait: no trigger class %s to wait on", class_name.c_str());
    return;
  }
  const uint32_t manual = ConsoleNameHash(manual_name);
  // A level's "Manual" record makes its trigger when first asked for.
  if (CManualTrigger::FindByName(manual) == nullptr) CScriptManager::Get().GetTrigger(manual);
  if (CManualTrigger::FindByName(manual) == nullptr) {
    console.Print("Script.Wait: no manual trigger named %s", manual_name.c_str());
    return;
  }
  // Console arguments 1 and 2 were the manual trigger and the class, so the builder's own start at
  // 3.
  const CTrigger trigger = entry->build(WaitArguments{console, 3});
  // An empty trigger is the builders' only sign of failure, so a wrong count, an unknown unit and
  // a value out of range all print the same usage line.
  if (trigger.IsEmpty()) {
    console.Print("usage: Script.Wait MANUAL %s %s", entry->name, entry->arguments);
    return;
  }
  CDefaultScript* script = CDefaultScript::Find();
  // Nothing has been added to the wait list yet, so a missing script or a refused schedule leaves
  // no stale entry behind.
  if (script == nullptr || script->ScheduleCallback(kOnWaitedCallback, trigger, 0.0f) == nullptr) {
    console.Print("Script.Wait: no level script to wait on %s", entry->name);
    return;
  }
  const uint32_t id = CSerializable::GetId(trigger.Get());
  // An id may hold one entry only, because ScriptWaitManualFor returns the first match. If id 40
  // were waiting for A and then for B, keeping both would set A when it fires.
  std::erase_if(Waits(), [id](const auto& waited) { return waited.first == id; });
  Waits().emplace_back(id, manual);
  console.Print("script %d waits on %s to set %s", script->ScriptId(), entry->name, manual_name.c_str());
}

}  // namespace

// The callback relies on 0 meaning that the id is not waited on, so a manual trigger whose name
// hashed to 0 could not be told from none.
uint32_t ScriptWaitManualFor(uint32_t expression_id) {
  for (const auto& [id, manual] : Waits())
    if (id == expression_id) return manual;
  return 0;
}

void RegisterScriptWaitConsoleCommand() {
  CConsole::RegisterCommand("Script.Wait",
                            "the level script waits on a trigger of a class and sets a manual trigger when it is "
                            "true: Script.Wait MANUAL CLASS [ARGUMENTS]",
                            CConsole::Get(), Wait);
}
