/*
 * Six script behaviours that act on one unit, a team, a faction or other scripts. Each takes its
 * parameters as text pairs, stores names as hashes and looks them up at the moment it acts, so a
 * name that finds nothing is logged and that step skipped. Most do their whole work inside
 * Activate. The enter/exit one can instead arm a cursor zone and wait for a unit event that
 * carries the zone's id, and the script changer schedules a delayed callback on its trigger list.
 * Only the default-move one also does work of its own when switched off.
 */
#include "script/actions/unit_behaviours.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "cinematics/vehicle_enter_exit_cinematic.h"
#include "core/debug/log.h"
#include "core/math/vector_ops.h"
#include "core/messages/message_dispatcher.h"
#include "core/time/game_random.h"
#include "input/order_cursors.h"
#include "physics/human_ragdoll.h"
#include "rules/faction_manager.h"
#include "rules/side_relations.h"
#include "script/actions/behaviour_lookups.h"
#include "script/behaviour_params.h"
#include "script/level_triggers.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/firing.h"
#include "world/game_object.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CDeadBehavior, "[CDeadBehaviorDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CEnterExitBehavior, "[CEnterExitBehaviorDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CSetDefaultMove, "[CSetDefaultMoveDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CDeactivate, "[CDeactivateDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CActivateBehaviors, "[CActivateBehaviorsDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CChangeBehavior, "[CChangeDescriptor]")
SCRIPT_MEMBER_CALLBACK(CChangeBehavior, OnChange);

namespace {
// A NewScript parameter with this value adds nothing to the list of CChangeBehavior.
constexpr uint32_t kUnitNone = CrcStringConst("<None>");
// The cause of a scripted down.
constexpr uint32_t kScriptedDownCause = 7;

// Appends the name unless it is 0 or already listed.
void AppendOnce(CList<uint32_t>& list, uint32_t name) {
  if (name != 0 && list.Find(name) == nullptr) list.PushBack(name);
}
}  // namespace

// --- CDeadBehavior ----------------------------------------------------------------

void CDeadBehavior::ReadParam(const char* key, const char* value) {
  // The base sees every pair first and the table sees it again, so a key known to both would be
  // stored by both.
  CNPCBehavior::ReadParam(key, value);
  static const ParamKey<CDeadBehavior> kKeys[] = {
      {"TargetPoint", ParamKind::kHash, BEHAVIOUR_PARAM(CDeadBehavior, target_point_)},
      {"Force", ParamKind::kFloat, BEHAVIOUR_PARAM(CDeadBehavior, force_)},
      {"ThrowDude", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CDeadBehavior, throw_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Brings the unit down in one of two ways, chosen by its side, and only then throws the body.
// Switching off undoes nothing.
void CDeadBehavior::Activate(bool on) {
  CNPCBehavior::Activate(on);
  if (!on) return;
  CCore* core = UnitCore();
  // The cast gives null for a missing actor as well as for one that is not a soldier, so the
  // single check below covers both.
  auto* soldier = core != nullptr ? dynamic_cast<CAISoldier*>(core->GetAISoldier()) : nullptr;
  if (soldier == nullptr) {
    // Nothing to hit without a soldier.
    LOG_WARN(logcat::kScript, "behaviour 0x%08X: unit 0x%08X has no soldier; nothing downed", NameHash(), Unit());
    return;
  }
  auto* character = dynamic_cast<CSoldier*>(core->GetHuman());
  // A human that is not a CSoldier takes the damage branch whatever its side, because the side is
  // asked only after the cast succeeded.
  if (character != nullptr && CSideRelations::Get().HasSlowDeath(soldier->side)) {
    // The two states are set in rising order, so the soldier passes through 2 before it reaches 3.
    soldier->SetHealthState(2, nullptr, false, kScriptedDownCause);
    soldier->SetHealthState(3, nullptr, false, kScriptedDownCause);
    LOG_INFO(logcat::kScript, "behaviour 0x%08X: unit 0x%08X goes down", NameHash(), Unit());
  } else {
    ApplyImpactDamage(soldier, core->GetHuman(), character != nullptr ? character->Weapon() : nullptr, 1, nullptr,
                      static_cast<int32_t>(kScriptedDownCause));
    LOG_INFO(logcat::kScript, "behaviour 0x%08X: unit 0x%08X hit by its own weapon", NameHash(), Unit());
  }
  // Reached from both branches, but not after the early return above: a unit without a soldier is
  // never thrown.
  if (throw_ != 0) ThrowBody(*core);
}

void CDeadBehavior::ThrowBody(CCore& core) {
  const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(target_point_);
  if (point == nullptr) {
    // Without its point the body falls where it is.
    LogUnresolvedName(*this, "TargetPoint", target_point_, "named point");
    return;
  }
  CHuman* human = core.GetHuman();
  CEntityScript* script = core.GetScript();
  // The human supplies the rig and the script supplies the starting position, so the throw needs
  // both.
  if (human == nullptr || script == nullptr) return;
  const Vector3 origin = script->GetPosition();
  Vector3 direction{point->position.x - origin.x, point->position.y - origin.y, point->position.z - origin.z};
  // After this the distance to the point no longer counts and the impulse is as long as force_. A
  // point 10 units away along x with a force of 5 gives (5, 0, 0).
  Vec3NormalizeInPlace(&direction);
  const Vector3 impulse{direction.x * force_, direction.y * force_, direction.z * force_};
  // The launch record of the body's rig: the push of a blast from the
  // unit's place, used while the body goes limp.
  CHumanRagdoll::SetBlast(impulse, human->Ragdoll(), origin);
  LOG_INFO(logcat::kScript, "behaviour 0x%08X: unit 0x%08X thrown toward 0x%08X (impulse %.2f, %.2f, %.2f)%s", NameHash(),
           Unit(), target_point_, static_cast<double>(impulse.x), static_cast<double>(impulse.y),
           static_cast<double>(impulse.z), human->Ragdoll() != nullptr ? "" : ", but it has no rig");
}

// --- CEnterExitBehavior -----------------------------------------------------------

CEnterExitBehavior::CEnterExitBehavior() : unit_listener_(this, UnitEventType(), &CEnterExitBehavior::OnUnitEvent) {}

CEnterExitBehavior::~CEnterExitBehavior() {
  DisarmZone();
  // The dispatcher was given a member of this object, so it has to let go before the member is
  // destroyed. The flag skips this when OnInit never ran.
  if (listener_registered_) CMessageDispatcher::Get().UnregisterHandler(unit_listener_, UnitEventType().Id());
}

void CEnterExitBehavior::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CEnterExitBehavior> kKeys[] = {
      {"Unit", ParamKind::kHash, BEHAVIOUR_PARAM(CEnterExitBehavior, unit_)},
      {"Vehicle", ParamKind::kHash, BEHAVIOUR_PARAM(CEnterExitBehavior, vehicle_)},
      {"CursorBox", ParamKind::kHash, BEHAVIOUR_PARAM(CEnterExitBehavior, cursor_box_)},
      {"FinishedTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CEnterExitBehavior, finished_trigger_)},
      {"Locator", ParamKind::kText, BEHAVIOUR_PARAM(CEnterExitBehavior, locator_), kLocatorCapacity},
      {"WalkToVehicle", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CEnterExitBehavior, walk_to_vehicle_)},
      {"UseCursorBox", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CEnterExitBehavior, use_cursor_box_)},
      {"WholeTeamGunner", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CEnterExitBehavior, whole_team_gunner_)},
      {"EnterInstant", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CEnterExitBehavior, enter_instant_)},
  };
  // Locator is the one text key. Its table row carries the size of locator_, so that array and
  // kLocatorCapacity must stay in step.
  ReadParamTable(*this, kKeys, key, value);
}

void CEnterExitBehavior::OnInit() {
  // A repeated call must not register the same listener twice, since the destructor unregisters it
  // once.
  if (listener_registered_) return;
  CMessageDispatcher::Get().RegisterHandler(unit_listener_, UnitEventType().Id());
  listener_registered_ = true;
}

void CEnterExitBehavior::Activate(bool on) {
  CBehavior::Activate(on);
  if (!on) return;
  if (use_cursor_box_ == 0) {
    EnterOrExit();
    return;
  }
  // A zone armed before leaves the cursor first.
  DisarmZone();
  CScriptManager& scripts = CScriptManager::Get();
  // Each arming takes the next id, so a late event for an earlier zone does not match in
  // HandleUnitEvent.
  zone_id_ = scripts.NextCursorZoneId();
  ReplaceHeldTrigger(zone_trigger_, scripts.GetTrigger(cursor_box_));
  // The same name is looked up twice: the trigger is held while the zone stands, and the record
  // supplies the box for the cursor area.
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(scripts.FindLevelTriggerRecord(cursor_box_));
  if (zone_trigger_.IsEmpty() || box == nullptr) {
    LogUnresolvedName(*this, "CursorBox", cursor_box_, "box trigger");
    return;
  }
  CursorArea area = CursorArea::OfBox(*box);
  // The id travels inside the area. HandleUnitEvent later compares it with word5 of the event to
  // tell its own zone from others.
  area.value = static_cast<uint32_t>(zone_id_);
  zone_armed_ = CCommandCursor::Get().AddZone(area);
  // The area is copied because RemoveZone is given it again in DisarmZone. A refused zone leaves
  // armed_area_ empty and zone_armed_ false.
  if (zone_armed_) armed_area_ = area;
  LOG_INFO(logcat::kScript, "behaviour 0x%08X: cursor zone 0x%X %s", NameHash(), static_cast<uint32_t>(zone_id_),
           zone_armed_ ? "armed" : "refused (the cursor's zones are full)");
}

void CEnterExitBehavior::DisarmZone() {
  // Can be called with nothing armed. The flag keeps RemoveZone from being called for an area the
  // cursor never took.
  if (zone_armed_) {
    CCommandCursor::Get().RemoveZone(armed_area_);
    armed_area_ = CursorArea{};
    zone_armed_ = false;
  }
  // Dropped outside the condition, because a refused zone has left its trigger held without being
  // armed.
  zone_trigger_ = CTrigger();
}

int CEnterExitBehavior::OnUnitEvent(CMessage& message) {
  // The cast relies on the listener being registered for UnitEventType and nothing else.
  HandleUnitEvent(static_cast<UnitEventMessage&>(message).payload);
  return kMessagePassedOn;
}

void CEnterExitBehavior::HandleUnitEvent(const UnitEventPayload& payload) {
  // zone_id_ keeps its value after a zone is disarmed, so the id alone could match a zone that is
  // gone. Before the first arming it is -1, which reads as 0xFFFFFFFF here.
  if (!zone_armed_ || payload.word5 != static_cast<uint32_t>(zone_id_)) return;
  CAITeam* team = CAIManager::Get().FindTeamByName(payload.word0);
  CGameObject* leader = team != nullptr ? team->leader : nullptr;
  CAIActor* leader_actor = leader != nullptr ? leader->GetAIActor() : nullptr;
  const CCore* leader_core = leader_actor != nullptr ? leader_actor->core : nullptr;
  if (leader_core == nullptr) {
    // The zone stays armed for an order of a team that can act.
    LOG_WARN(logcat::kScript, "behaviour 0x%08X: unit event for zone 0x%X names team 0x%08X, %s; ignored", NameHash(),
             payload.word5, payload.word0, team == nullptr ? "no such team" : "a team without a leader");
    return;
  }
  // EnterOrExit works from unit_, so the leader replaces the unit given by the "Unit" parameter
  // and stays there afterwards.
  unit_ = leader_core->entity_id;
  EnterOrExit();
  // One accepted order uses the zone up. The next one needs a new activation.
  DisarmZone();
}

void CEnterExitBehavior::EnterOrExit() {
  CCore* core = CSpawnManager::Get().FindCore(unit_);
  CAIActor* soldier = core != nullptr ? core->GetAISoldier() : nullptr;
  CAIActor* team = soldier != nullptr ? soldier->GetTeamActor() : nullptr;
  // The locator text selects the mode: WHOLE_TEAM anywhere in it, in any case, moves the team, and
  // other text is hashed and passed on as the locator for one soldier.
  const bool whole_team = strcasestr(locator_, "WHOLE_TEAM") != nullptr;
  const bool no_walk = walk_to_vehicle_ == 0;
  if (whole_team) {
    // When the unit leads to no team, its own hash is passed as the team's name.
    const uint32_t team_name = team != nullptr ? team->GetNameHash() : unit_;
    // Only the exact text, in any case, means entering: "whole_team_enter" gives true,
    // "WHOLE_TEAM_EXIT" or any longer variant gives false.
    CVehicleEnterExitCinematic::StartForTeam(team_name, vehicle_, strcasecmp(locator_, "WHOLE_TEAM_ENTER") == 0,
                                             no_walk, finished_trigger_, whole_team_gunner_ != 0,
                                             enter_instant_ != 0);
    return;
  }
  if (team == nullptr) {
    LOG_WARN(logcat::kScript, "behaviour 0x%08X: unit 0x%08X is no soldier of a team; no vehicle cinematic", NameHash(), unit_);
    return;
  }
  CVehicleEnterExitCinematic::Start(soldier, vehicle_, CrcString(0, locator_), no_walk, finished_trigger_, 0,
                                    enter_instant_ != 0);
}

std::string CEnterExitBehavior::DescribeState() const {
  char line[200];
  // With the longest locator, 119 characters, the line comes to at most 190 and fits the buffer.
  std::snprintf(line, sizeof line, "unit 0x%08X vehicle 0x%08X locator \"%s\" zone 0x%X %s", unit_, vehicle_,
                locator_, static_cast<uint32_t>(zone_id_), zone_armed_ ? "armed" : "not armed");
  return line;
}

// --- CSetDefaultMove --------------------------------------------------------------

void CSetDefaultMove::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CSetDefaultMove> kKeys[] = {
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(CSetDefaultMove, faction_)},
      {"MoveTight", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CSetDefaultMove, move_tight_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CSetDefaultMove::Activate(bool on) {
  CFaction* faction = CFactionManager::Get().FindFaction(faction_);
  if (faction == nullptr) LogUnresolvedName(*this, "Faction", faction_, "faction");
  if (on) {
    // With the default move_tight_ of 1, switching on stores 0 and switching off stores 1.
    if (faction != nullptr) faction->hot_move_default = move_tight_ != 0 ? 0 : 1;
    // Called for an unknown faction too, so a wrong name does not keep the script from finishing.
    Finish();
  } else if (faction != nullptr) {
    faction->hot_move_default = move_tight_ != 0 ? 1 : 0;
  }
}

// --- CDeactivate ------------------------------------------------------------------

void CDeactivate::Activate(bool on) {
  // A false answer from OnActivate stops the despawn before the unit is even looked up.
  if (!on || !OnActivate()) return;
  CCore* core = UnitCore();
  if (core == nullptr) {
    LogUnresolvedName(*this, "Unit", Unit(), "unit");
    return;
  }
  // A unit in another spawn state is left as it is, without a message.
  if (core->GetSpawnState() == kCoreInWorld) CSpawnManager::Get().DespawnCore(core);
}

// --- CActivateBehaviors -----------------------------------------------------------

void CActivateBehaviors::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  // The key may be repeated and each use adds a name, which is why it is not a table entry tied to
  // one field.
  if (key != nullptr && value != nullptr && ParamKeyIs(key, "GenericString")) AppendOnce(names_, ReadNameValue(value));
}

void CActivateBehaviors::Activate(bool on) {
  SetActivated(on);
  if (!on) return;
  OnActivate();
  for (auto* name = names_.Head(); name != nullptr; name = name->next) {
    // Looked up on activation and not while reading parameters, so the listed scripts need not
    // exist when this one is read.
    CScript* script = CScriptManager::Get().FindScriptByName(name->value);
    if (script == nullptr) {
      LogUnresolvedName(*this, "GenericString", name->value, "script");
      // One missing script does not keep the rest of the list from being enabled.
      continue;
    }
    script->SetEnabled(true);
  }
}

// --- CChangeBehavior --------------------------------------------------------------

CChangeBehavior::CChangeBehavior() { CBehavior::ReadParam("UseTrigger", "1"); }

void CChangeBehavior::ReadParam(const char* key, const char* value) {
  CNPCBehavior::ReadParam(key, value);
  static const ParamKey<CChangeBehavior> kKeys[] = {
      {"ChangeDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CChangeBehavior, change_delay_)},
  };
  // The null checks stand before the key comparisons below, which need both strings.
  if (ReadParamTable(*this, kKeys, key, value) || key == nullptr || value == nullptr) return;
  if (ParamKeyIs(key, "NewScript")) {
    const uint32_t name = ReadNameValue(value);
    // Repeats are kept on purpose of the draw in OnChange: the list A, A, B restarts A in two of
    // three draws on average. The other two keys add a name once.
    if (name != 0 && name != kUnitNone) scripts_.PushBack(name);
  } else if (ParamKeyIs(key, "GenericString") || ParamKeyIs(key, "Behavior")) {
    AppendOnce(scripts_, ReadNameValue(value));
  }
}

void CChangeBehavior::Activate(bool on) {
  if (!on) return;
  OnActivate();
  // The trigger is stored in the member before it is scheduled, so HeldConditions reports the same
  // condition the callback waits on.
  ReplaceHeldTrigger(change_trigger_, BuildListTrigger());
  ScheduleCallback(kOnChangeCallback, change_trigger_, change_delay_);
}

bool CChangeBehavior::OnChange() {
  // The empty check also keeps the bound given to NextBelow above zero.
  if (!PassesGates() || scripts_.IsEmpty()) return false;
  const uint32_t index = CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(
      static_cast<uint32_t>(scripts_.Count()));
  auto* entry = scripts_.Head();
  // The list is linked, so the index is reached by stepping: with three entries, index 2 moves on
  // twice and ends at the last.
  for (uint32_t i = 0; i < index && entry != nullptr; ++i) entry = entry->next;
  if (entry == nullptr) return false;
  CScript* script = CScriptManager::Get().FindScriptByName(entry->value);
  if (script == nullptr) {
    LogUnresolvedName(*this, "NewScript", entry->value, "script");
    return false;
  }
  LOG_INFO(logcat::kScript, "behaviour 0x%08X restarts script 0x%08X", NameHash(), entry->value);
  script->Restart();
  return false;
}
