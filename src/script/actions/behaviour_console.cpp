// Debug-console commands of the mission's behaviours:
//   Script.Behaviours   every script of the level: id, class, name, enabled
//                       and, for behaviours, activated
//   Mission.Objectives  the listed objectives (name, active, texts) and the
//                       score keeper's scored objectives and par records
//   Script.RecordedOrders  the player orders the AI triggers see: kind, age
//   Script.Vehicles     every vehicle script: mode, auto-fire, the behaviour
//                       that controls it and that behaviour's state, and the
//                       gunner behaviours that man its gun
//   SavePoint.List      the registered save points, the active one, the last
//                       save request and why it writes nothing
#include "script/actions/behaviour_console.h"

#include "core/debug/console.h"
#include "rules/rules_services.h"
#include "script/actions/vehicle_gunner.h"
#include "script/actions/vehicle_script.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/default_script.h"
#include "script/npc/group_manager.h"
#include "script/recorded_orders.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "world/objectives.h"

namespace {

// AsBehavior() decides whether a row gets the activated suffix. A script that is not a behaviour
// prints nothing there, so a missing suffix means something else than "activated 0", which marks a
// behaviour that has not been activated.
void ListBehaviours(CConsole& console, uint32_t) {
  const auto& scripts = CScriptManager::Get().Scripts();
  console.Print("%zu scripts", scripts.size());
  for (CScript* script : scripts) {
    CBehavior* behaviour = script->AsBehavior();
    console.Print("%3d %s 0x%08X enabled %d%s", script->ScriptId(), script->GetClassName(), script->NameHash(),
                  script->IsEnabled() ? 1 : 0,
                  behaviour == nullptr ? "" : behaviour->IsActivated() ? " activated 1" : " activated 0");
  }
}

// Picks the vehicle scripts out of the manager's full script list and prints one block for each:
// its own state, then its controller, then its gunners. The number of vehicle scripts is known
// only after the walk, so the total is the last line and not a heading as in the other listings.
void ListVehicles(CConsole& console, uint32_t) {
  size_t count = 0;
  for (CScript* script : CScriptManager::Get().Scripts()) {
    // The cast gives null for a script without an entity, so the null test has to come before
    // AsVehicleScript(), which narrows the entity scripts further.
    auto* entity = dynamic_cast<CEntityScript*>(script);
    CVehicleScript* vehicle = entity != nullptr ? entity->AsVehicleScript() : nullptr;
    if (vehicle == nullptr) continue;
    ++count;
    CBehavior* controller = vehicle->GetController();
    const Vector3 at = vehicle->GetPosition();
    console.Print(
        "vehicle script 0x%08X mode %d enabled %d at (%.1f, %.1f, %.1f) auto-fire %s, %u fire requests, %u stops%s",
        vehicle->NameHash(), vehicle->GetControlMode(), vehicle->IsEnabled() ? 1 : 0, static_cast<double>(at.x),
        static_cast<double>(at.y), static_cast<double>(at.z), vehicle->AutoFireArmed() ? "armed" : "off",
        vehicle->fire_requests, vehicle->stop_requests, vehicle->last_stop_snapped ? " (snapped)" : "");
    // DescribeState() returns a temporary string. It lives until the end of the full expression,
    // so c_str() stays valid for the whole Print call; storing that pointer for later use would
    // leave it dangling.
    if (controller != nullptr)
      console.Print("  controller %s 0x%08X: %s", controller->GetClassName(), controller->NameHash(),
                    controller->DescribeState().c_str());
    else
      console.Print("  no controller");
    // Gunners are found from their side: each names its vehicle by hash, and the match is against
    // this script's NameHash(). The inner walk covers all scripts again for every vehicle, and two
    // vehicle scripts with the same name hash would both show the same gunner.
    for (CScript* other : CScriptManager::Get().Scripts()) {
      const auto* gunner = dynamic_cast<const CVehicleGunner*>(other);
      if (gunner != nullptr && gunner->VehicleName() == vehicle->NameHash())
        console.Print("  gunner 0x%08X: %s", gunner->NameHash(), gunner->DescribeState().c_str());
    }
  }
  console.Print("%zu vehicle scripts", count);
}

// Combines three separate sources: the objective manager's list, the score keeper's tables and the
// default script's end of mission. The listed and the scored objectives are not matched with each
// other here; compare their hashes by hand.
void ListObjectives(CConsole& console, uint32_t) {
  CObjectiveManager& manager = CObjectiveManager::Get();
  console.Print("%d objectives", manager.Count());
  for (int32_t i = 0; i < manager.Count(); ++i) {
    const CObjective* objective = manager.At(i);
    // An empty entry is skipped but still counted in the heading, so the heading can give a higher
    // number than the rows that follow.
    if (objective == nullptr) continue;
    console.Print("objective 0x%08X active %d secondary %d text 0x%08X", objective->GetName(),
                  objective->IsActive() ? 1 : 0, objective->IsSecondary() ? 1 : 0, objective->GetDescription());
  }
  const CScoreKeeper& keeper = CScoreKeeper::Get();
  // The score tables are walked by the keeper's own counts, objective_count here and faction_count
  // for the totals, so only the rows in use are printed.
  for (int i = 0; i < keeper.objective_count; ++i) {
    const CObjectiveScore& record = keeper.objectives[i];
    console.Print("scored 0x%08X points %d faction 0x%08X achieved %d", record.objective, record.points, record.owner,
                  record.achieved);
  }
  for (int row = 0; row < keeper.faction_count; ++row)
    console.Print("total faction 0x%08X %d", keeper.factions[row].faction, keeper.factions[row].total);
  for (const ScorePar& par : keeper.Pars())
    console.Print("par faction 0x%08X kill %.3f", par.faction, static_cast<double>(par.values[1]));
  // Winner and end text are printed only once MissionOver() holds. A level without a default
  // script gives null from Find() and skips the line as well.
  if (const CDefaultScript* script = CDefaultScript::Find(); script != nullptr && script->MissionOver())
    console.Print("mission over: winner 0x%08X text 0x%08X", script->Winner(), script->EndText());
}

// Records already stored are listed even when recording is off; the heading then adds "(not
// recording)", which tells an old list from a live one.
void ListRecordedOrders(CConsole& console, uint32_t) {
  const CRecordedOrders& orders = CRecordedOrders::Get();
  console.Print("%zu recorded orders%s", orders.Records().size(), orders.Enabled() ? "" : " (not recording)");
  // The kind is not a field of its own: it is read from the order's data as the byte at offset 0.
  for (const RecordedOrder& order : orders.Records())
    console.Print("kind %u age %d bytes %u", order.U8(0), order.age, order.length);
}

void ListSavePoints(CConsole& console, uint32_t) {
  CSavePointManager& manager = CSavePointManager::Get();
  console.Print("%zu save points, current 0x%08X, index %d", manager.SavePoints().size(), manager.current_save_point,
                manager.current_index);
  for (const CSavePointManager::SavePoint& point : manager.SavePoints())
    console.Print("save point 0x%08X name 0x%08X active %u state %d index %d fade %.2f", point.key, point.name,
                  point.active, point.state, point.index, static_cast<double>(point.fade));
  console.Print("%u rings drawn in the last frame", manager.rings_drawn);
  // There are three outcomes. An empty last_request means that no save was asked for; otherwise an
  // empty last_no_write reads as "written", and any text in it is printed as the reason after
  // "no-write: ". The joined string is a temporary that lasts until Print returns.
  if (manager.last_request.empty())
    console.Print("no save requested");
  else
    console.Print("last request: %s, %s", manager.last_request.c_str(),
                  manager.last_no_write.empty() ? "written" : ("no-write: " + manager.last_no_write).c_str());
}

// Unlike the listings, this command changes state: Next() moves the manager's index. The index is
// printed after that call, so both messages show the new position, and a null result means that no
// save point is there.
void NextSavePoint(CConsole& console, uint32_t) {
  CSavePointManager& manager = CSavePointManager::Get();
  const CSavePointManager::SavePoint* point = manager.Next();
  if (point == nullptr)
    console.Print("SavePoint.Next: index %d holds no save point", manager.current_index);
  else
    console.Print("SavePoint.Next: index %d is save point 0x%08X", manager.current_index, point->key);
}

}  // namespace

// The handlers are local to this source file, so the console can reach them only through this
// call. Until it has run, none of the six commands exists.
void RegisterBehaviourConsoleCommands() {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Script.Behaviours", "lists the level's scripts and behaviours", console, ListBehaviours);
  CConsole::RegisterCommand("Script.Vehicles", "lists the vehicle scripts, their modes and controlling behaviours",
                            console, ListVehicles);
  CConsole::RegisterCommand("Mission.Objectives", "lists the objectives, the scored objectives and the par records",
                            console, ListObjectives);
  CConsole::RegisterCommand("Script.RecordedOrders", "lists the recorded player orders with their kinds and ages",
                            console, ListRecordedOrders);
  CConsole::RegisterCommand("SavePoint.List", "lists the save points, the active one and the last save request",
                            console, ListSavePoints);
  CConsole::RegisterCommand("SavePoint.Next", "moves the save points' cycling index on by one", console,
                            NextSavePoint);
}
