// Debug-console commands of the AI manager.
//
//   AI.Team NAME [COUNT] [FACTION] [SCRIPT]
//                                   builds a fire team of COUNT soldiers
//                                   (default 4, at most 8) of the faction
//                                   (default the level's first), each a unit
//                                   with its AI soldier given to the team as
//                                   the level's units are, on a core named
//                                   NAME_1, NAME_2, ... whose script is of
//                                   the type SCRIPT (default the soldier's
//                                   script); prints the team's handle, its
//                                   buddy teams and each soldier's slot,
//                                   order word and script id
//   AI.List                         prints the team table, the squads with
//                                   their sides, the unassigned units and
//                                   the checksums
//   AI.Health NAME STATE [DELAYED]  the soldier named NAME changes to health
//                                   state STATE (0 healthy to 4 dead), at
//                                   once or (DELAYED 1) on its next update
//   AI.Soldier NAME                 prints the soldier's health, stress,
//                                   timers and view cone
//
//   AI.Threats NAME                 prints the soldier's threat list, best
//                                   first, and its leader record
//   AI.FireReaction TEAM on|off     lets the team answer fire from a shooter
//                                   it does not see by clearing the area, or
//                                   keeps it from that
//   AI.Stress [on|off]              sets the stress switch (with no word,
//                                   prints it); while off no soldier's
//                                   stress rises
//
// NAME and FACTION are names or hashes written as 0x and eight hex digits.
#include <string>

#include "ai/ai_console.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_ground_query.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "core/text/whole_number.h"
#include "foundation/class_table.h"
#include "rules/rules_services.h"
#include "script/npc/entity_script.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

CAISoldier* ConsoleSoldierNamed(CConsole& console, int arg) {
  std::string name;
  if (!console.GetArgString(arg, name)) return nullptr;
  const uint32_t hash = ConsoleNameHash(name);
  for (CHuman* human : CWorldRegistry::Get().characters) {
    if (human->IsType(kTypeCSoldier) && human->NameHash() == hash)
      return static_cast<CSoldier*>(human)->AISoldierOfUnit();
  }
  return nullptr;
}

namespace {

constexpr int kMaxConsoleTeam = 8;

const char* TeamKind(CAITeam* team) { return team->IsBuddyTeam() ? "buddy team" : "fire team"; }

void PrintTeam(CConsole& console, CAITeam* team) {
  const uint32_t handle = CActorHandle::FromActor(team);
  console.Print("team %08X: handle 0x%08X, %s, side %u, flags 0x%08X, %d members", team->name_hash, handle,
                TeamKind(team), team->side, team->team_flags, team->members.Count());
  LOG_INFO("ai", "AI.Team: team %08X handle 0x%08X flags 0x%08X, %d members", team->name_hash, handle,
           team->team_flags, team->members.Count());
  for (const CAIBuddyTeam* buddy : team->buddy_teams) {
    if (buddy == nullptr) continue;
    console.Print("  buddy team %08X: handle 0x%08X", buddy->name_hash, CActorHandle::FromActor(buddy));
  }
  team->ForEachMemberSoldier([&](CAIActor* member) {
    const auto* soldier = static_cast<const CAISoldier*>(member);
    const uint32_t id = soldier->GetUnit() != nullptr ? CSerializable::GetId(soldier->GetUnit()) : 0;
    const bool leads = team->leader != nullptr && team->leader == soldier->GetUnit();
    const bool on_stairs = AIGroundIsStairs(soldier);
    console.Print("  unit %u: slot %d, order word %u%s%s, script id %d", id, soldier->fire_team_slot,
                  soldier->order_word, leads ? ", leader" : "", on_stairs ? ", on the stairs" : "",
                  SendScriptUnitQueryEvent(soldier));
    LOG_INFO("ai", "AI.Team: unit %u slot %d order word %u%s%s", id, soldier->fire_team_slot,
             soldier->order_word, leads ? " (leader)" : "", on_stairs ? ", on the stairs" : "");
  });
}

void BuildTeam(CConsole& console, uint32_t) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: AI.Team NAME [COUNT] [FACTION] [SCRIPT]");
    return;
  }
  int count = 4;
  if (console.GetArgCount() > 2 && (!console.GetArgInt(2, count) || count < 1 || count > kMaxConsoleTeam)) {
    console.Print("AI.Team: COUNT is 1 to %d", kMaxConsoleTeam);
    return;
  }
  CAIManager& ai = CAIManager::Get();
  uint32_t faction = 0;
  std::string faction_name;
  if (console.GetArgCount() > 3 && console.GetArgString(3, faction_name)) {
    faction = ConsoleNameHash(faction_name);
  } else if (!CFactionManager::Get().Factions().IsEmpty()) {
    faction = CFactionManager::Get().Factions().Head()->value->name;
  }
  const CAISquad* squad = ai.FindSquadByName(faction);
  if (squad == nullptr) {
    console.Print("AI.Team: no squad of faction %08X (no level running?)", faction);
    return;
  }
  std::string script_kind;
  const uint32_t script_type =
      console.GetArgCount() > 4 && console.GetArgString(4, script_kind) ? ConsoleNameHash(script_kind) : 0;
  const uint32_t team_name = ConsoleNameHash(name);
  for (int i = 0; i < count; ++i) {
    // A soldier character, a class of the class table, so that a snapshot
    // keeps it and makes it again on reading.
    CGameObject* unit = CGameObject::FromSerializable(CSoldier::Create());
    auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
    if (unit == nullptr || soldier == nullptr) {
      console.Print("AI.Team: no memory for soldier %d", i + 1);
      DestroyClassTableObject(unit);
      DestroyClassTableObject(soldier);
      return;
    }
    unit->faction_hash = faction;
    unit->SetPosition(Vector3{static_cast<float>(i) * 1.5f, 0.0f, 0.0f});
    soldier->SetUnit(unit);
    soldier->InitSoldier(squad->side, 0);
    ai.AddSoldierToTeam(soldier, team_name, true, false, true);
    // The unit's core: spawned, a soldier's control kind; once it has its AI
    // soldier it makes the unit's script. It lives in the level's memory.
    const std::string unit_name = name + "_" + std::to_string(i + 1);
    void* block = MemAlloc(sizeof(CCore));
    if (block == nullptr) continue;
    auto* core = new (block) CCore(CrcString(0, unit_name.c_str()), soldier);
    core->control_kind = 2;
    core->spawn_state = CCore::kSpawned;
    core->spawn_count = 1;
    core->script_kind = script_type;
    soldier->core = core;
    CSpawnManager::Get().AddCore(core);
    // The level enabled its start scripts already: a unit made during play
    // is enabled at once.
    if (CEntityScript* script = core->CreateScript(core->entity_id))
      script->SetEnabled(script->EnableFlag() != 0);
  }
  CAITeam* team = ai.FindTeamByName(team_name);
  if (team == nullptr) {
    console.Print("AI.Team: the team table is full");
    return;
  }
  PrintTeam(console, team);
}

void ListAI(CConsole& console, uint32_t) {
  CAIManager& ai = CAIManager::Get();
  const CTeamTable& table = ai.team_table;
  console.Print("AI team table: %d of %d entries used", table.TeamCount(), CTeamTable::kSlots);
  for (int index = 0; index < CTeamTable::kSlots; ++index) {
    CAITeam* team = table.TeamAt(index);
    if (team == nullptr) continue;
    console.Print("%3d handle 0x%08X %08X %s, side %u, %d members, checksum %08X", index,
                  table.HandleAt(index), team->name_hash, TeamKind(team), team->side, team->members.Count(),
                  team->GetSyncChecksum());
  }
  console.Print("AI squads: %d", ai.Squads().Count());
  for (const CAISquad* squad : ai.Squads()) {
    console.Print("squad %08X side %u: %d team handles, checksum %08X", squad->name_hash, squad->side,
                  squad->team_handles.Count(), squad->GetSyncChecksum());
  }
  console.Print("AI units: %d soldiers, %d vehicles, %d unassigned",
                static_cast<int>(ai.SoldierUnitArray().size()),
                static_cast<int>(ai.VehicleUnitArray().size()), ai.UnassignedUnits().Count());
  for (const CGameObject* unit : ai.UnassignedUnits()) {
    const CAIActor* actor = unit->GetAIActor();
    console.Print("unassigned unit %u: %s, checksum %08X", CSerializable::GetId(unit),
                  actor != nullptr ? actor->GetClassName() : "no actor",
                  actor != nullptr ? actor->GetSyncChecksum() : 0u);
  }
  console.Print("AI checksum %08X", ai.ComputeChecksum());
}

CAISoldier* SoldierNamed(CConsole& console, int arg) { return ConsoleSoldierNamed(console, arg); }

void SetHealth(CConsole& console, uint32_t) {
  CAISoldier* soldier = SoldierNamed(console, 1);
  std::string state_text, delayed_text;
  if (soldier == nullptr || !console.GetArgString(2, state_text)) {
    console.Print("usage: AI.Health NAME STATE [DELAYED] (a soldier's name, state 0 to 4)");
    return;
  }
  int64_t state = 0;
  if (!ParseWholeIntIn(state_text, 0, 4, state)) {
    console.Print("AI.Health: the state must be 0 to 4");
    return;
  }
  const bool delayed = console.GetArgString(3, delayed_text) && delayed_text == "1";
  soldier->SetHealthState(static_cast<int32_t>(state), nullptr, delayed, 7);
  console.Print("AI.Health: soldier %08X health %d%s", soldier->name_hash, soldier->CharacterHealthState(),
                soldier->HasPendingHealthChange() ? " (a change pending)" : "");
}

void PrintSoldier(CConsole& console, uint32_t) {
  const CAISoldier* soldier = SoldierNamed(console, 1);
  if (soldier == nullptr) {
    console.Print("usage: AI.Soldier NAME (a soldier's name)");
    return;
  }
  console.Print("soldier %08X: health %d, pending %d in %.5f, cause %u, stress %.2f", soldier->name_hash,
                soldier->CharacterHealthState(), soldier->pending_health_state,
                static_cast<double>(soldier->pending_health_timer), soldier->health_cause,
                static_cast<double>(soldier->stress));
  console.Print("  timers: idle %.2f, fidget %.2f, reload %.2f, order delay %.2f, team distance %.2f, "
                "incapacitated %.2f; fidgets %u, ammunition %d%%",
                static_cast<double>(soldier->idle_timer), static_cast<double>(soldier->fidget_timer),
                static_cast<double>(soldier->reload_timer), static_cast<double>(soldier->order_delay_timer),
                static_cast<double>(soldier->team_distance_timer),
                static_cast<double>(soldier->incapacitated_time), soldier->fidgets_played, soldier->ammo_percent);
  const AIViewCone& cone = soldier->sight;
  console.Print("  cone: eye (%.2f, %.2f, %.2f), direction (%.2f, %.2f, %.2f), cosine %.3f, fov %.3f, flags %X",
                static_cast<double>(cone.eye.x), static_cast<double>(cone.eye.y), static_cast<double>(cone.eye.z),
                static_cast<double>(cone.direction.x), static_cast<double>(cone.direction.y),
                static_cast<double>(cone.direction.z), static_cast<double>(cone.cone_cosine),
                static_cast<double>(cone.fov_cosine), cone.flags);
}

void PrintThreats(CConsole& console, uint32_t) {
  const CAISoldier* soldier = SoldierNamed(console, 1);
  if (soldier == nullptr) {
    console.Print("usage: AI.Threats NAME (a soldier's name)");
    return;
  }
  const CAIThreatList& list = soldier->threat_list;
  console.Print("threats of %08X: %d entries, checksum %08X", soldier->name_hash, list.Entries().Count(),
                list.Checksum());
  int rank = 0;
  for (const CAIThreatEntry& entry : list.Entries()) {
    console.Print("  %d: %08X value %.3f, flags %X, in sight %d, lost %.2f s, last known (%.2f, %.2f, %.2f)", ++rank,
                  entry.target_id, static_cast<double>(entry.value), entry.flags, entry.sight_result ? 1 : 0,
                  static_cast<double>(entry.lost_timer), static_cast<double>(entry.last_known.x),
                  static_cast<double>(entry.last_known.y), static_cast<double>(entry.last_known.z));
  }
  const CAILeaderRecord& record = soldier->GetLeaderRecord();
  console.Print("  leader record: state %d, strength %.3f (pending %.3f), engaged level %d, suppressed %.2f s, "
                "flags %X, checksum %08X",
                record.state, static_cast<double>(record.strength), static_cast<double>(record.pending_strength),
                record.engaged_level, static_cast<double>(record.suppressed_timer), record.flags, record.Checksum());
}

void SetStressSwitch(CConsole& console, uint32_t) {
  CAIManager& ai = CAIManager::Get();
  std::string word;
  if (console.GetArgString(1, word)) {
    if (word != "on" && word != "off") {
      console.Print("usage: AI.Stress [on|off]");
      return;
    }
    ai.stress_switch = word == "on";
  }
  console.Print("AI stress switch %s", ai.stress_switch ? "on" : "off");
}

// Reads "COMMAND TEAM on|off": the team named and whether the word is "on";
// null (and the usage or the missing team printed) when the line is wrong.
CAITeam* ConsoleTeamSwitch(CConsole& console, const char* command, bool* on) {
  std::string name;
  std::string word;
  if (!console.GetArgString(1, name) || !console.GetArgString(2, word) || (word != "on" && word != "off")) {
    console.Print("usage: %s TEAM on|off", command);
    return nullptr;
  }
  CAITeam* team = CAIManager::Get().FindTeamByName(ConsoleNameHash(name));
  if (team == nullptr) {
    console.Print("%s: no team %s", command, name.c_str());
    return nullptr;
  }
  *on = word == "on";
  return team;
}

// Lets a team's members look after themselves under fire, or keeps them
// from it (they then act only on orders).
void SetTeamSelfPreservation(CConsole& console, uint32_t) {
  bool on = false;
  CAITeam* team = ConsoleTeamSwitch(console, "AI.SelfPreservation", &on);
  if (team == nullptr) return;
  team->SetMembersNoSelfPreservation(!on);
  console.Print("AI.SelfPreservation: team %08X %s", team->name_hash, on ? "on" : "off");
}

// Lets a team answer fire from a shooter its members do not see by clearing
// the area the fire came from, or keeps it from that (its orders then run on
// under such fire).
void SetTeamFireReaction(CConsole& console, uint32_t) {
  bool on = false;
  CAITeam* team = ConsoleTeamSwitch(console, "AI.FireReaction", &on);
  if (team == nullptr) return;
  if (on) {
    team->team_flags &= ~kTeamNoFireReaction;
  } else {
    team->team_flags |= kTeamNoFireReaction;
  }
  console.Print("AI.FireReaction: team %08X %s", team->name_hash, on ? "on" : "off");
}

void PrintVoice(CConsole& console, uint32_t) {
  const CAISoldier* soldier = SoldierNamed(console, 1);
  if (soldier == nullptr) {
    console.Print("usage: AI.Voice NAME (a soldier's name)");
    return;
  }
  const CAIVoice& voice = soldier->voice;
  console.Print("voice %08X: %d queued, priority %.2f, duration %.2f, alert %d (%.2f s), spoken %u, unplayed %u, "
                "last cue %s",
                soldier->name_hash, voice.Queue().Count(), static_cast<double>(voice.current_priority),
                static_cast<double>(voice.duration), voice.alert_state, static_cast<double>(voice.alert_time),
                voice.lines_spoken, voice.lines_unplayed, voice.last_cue_name[0] != '\0' ? voice.last_cue_name : "-");
  for (const CAIVoiceLine& line : voice.Queue()) {
    console.Print("  \"%s\" priority %.2f, signal %d, flags %X", line.name, static_cast<double>(line.priority),
                  line.hand_signal, line.flags);
  }
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("AI.Team",
                            "builds a fire team of AI soldiers: AI.Team NAME [COUNT] [FACTION] [SCRIPT]",
                            console, &BuildTeam);
  CConsole::RegisterCommand("AI.List", "prints the AI's team table, squads, units and checksums", console,
                            &ListAI);
  CConsole::RegisterCommand("AI.Health", "changes a soldier's health state: AI.Health NAME STATE [DELAYED]",
                            console, &SetHealth);
  CConsole::RegisterCommand("AI.Soldier", "prints a soldier's stress, timers and view cone: AI.Soldier NAME",
                            console, &PrintSoldier);
  CConsole::RegisterCommand("AI.Threats", "prints a soldier's threat list and leader record: AI.Threats NAME",
                            console, &PrintThreats);
  CConsole::RegisterCommand("AI.Voice", "lists a soldier's voice queue: AI.Voice NAME", console, &PrintVoice);
  CConsole::RegisterCommand("AI.SelfPreservation",
                            "lets a team's members look after themselves or not: AI.SelfPreservation TEAM on|off",
                            console, &SetTeamSelfPreservation);
  CConsole::RegisterCommand("AI.FireReaction",
                            "lets a team clear the area unseen fire comes from or not: AI.FireReaction TEAM on|off",
                            console, &SetTeamFireReaction);
  CConsole::RegisterCommand("AI.Stress", "sets or prints the AI's stress switch: AI.Stress [on|off]", console,
                            &SetStressSwitch);
  return true;
}();

}  // namespace
