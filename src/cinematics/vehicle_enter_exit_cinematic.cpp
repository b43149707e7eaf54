#include "cinematics/vehicle_enter_exit_cinematic.h"

#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "core/containers/list.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "physics/vehicle.h"
#include "world/mounted_weapon.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

uint32_t CVehicleEnterExitCinematic::starts = 0;

CAIActionHandle CVehicleEnterExitCinematic::Start(CAIActor* soldier, uint32_t vehicle, uint32_t locator,
                                                  bool seat_mode, uint32_t finished_trigger, uint32_t group,
                                                  bool instant) {
  NoteStandIn("CVehicleEnterExitCinematic event");
  ++starts;
  const bool enter = CAISoldierEnterExitVehicleAction::IsEntrySeat(locator);
  LOG_INFO("cinematics", "vehicle cinematic: unit %u %s vehicle 0x%08X at locator 0x%08X%s%s, finished 0x%08X",
           soldier != nullptr && soldier->GetUnit() != nullptr ? CSerializable::GetId(soldier->GetUnit()) : 0u,
           enter ? "enters" : "leaves", vehicle, locator, seat_mode ? ", no walk" : "", instant ? ", instant" : "",
           finished_trigger);
  if (soldier == nullptr || soldier->GetUnit() == nullptr) return CAIActionHandle::None();
  CAISoldierEnterExitVehicleActionRequest request(soldier, vehicle, locator, 0, seat_mode ? 1 : 0, enter,
                                                  finished_trigger, group, instant);
  soldier->CancelActions(false, nullptr, false, 0, 1);
  const CAIActionHandle handle = CAISoldierEnterExitVehicleAction::Queue(request);
  if (handle.IsNone()) {
    LOG_WARN("cinematics", "vehicle cinematic: no room for the vehicle action of unit %u",
             CSerializable::GetId(soldier->GetUnit()));
    return handle;
  }
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  return handle;
}

std::vector<CAIActionHandle> CVehicleEnterExitCinematic::StartForTeam(uint32_t team, uint32_t vehicle, bool enter,
                                                                      bool seat_mode, uint32_t finished_trigger,
                                                                      bool whole_team_gunner, bool instant) {
  std::vector<CAIActionHandle> started;
  CList<CGameObject*> units;
  uint32_t group = team;
  if (CAITeam* fire_team = CAIManager::Get().FindTeamByName(team)) {
    fire_team->CollectSoldierUnits(units, false);
    group = CAISoldierEnterExitVehicleAction::kFireTeamGroup;
  } else if (const CGroupManager::Group* script_group = CGroupManager::Get().FindGroup(team)) {
    for (const CCore* core : script_group->units)
      if (core != nullptr && core->GetAISoldier() != nullptr) units.PushBack(core->GetAISoldier()->GetUnit());
  } else {
    LOG_INFO("cinematics", "vehicle cinematic: 0x%08X is no fire team and no script group", team);
    return started;
  }
  // The gun seat: getting in to an unmanned gun, getting out from a manned one.
  bool gun_seat = false;
  CGameObject* object = CWorldRegistry::Get().FindVehicle(vehicle);
  if (whole_team_gunner && object != nullptr && object->IsType(kTypeCVehicle)) {
    const auto* gun = dynamic_cast<const CMountedWeapon*>(static_cast<CVehicle*>(object)->MountedWeapon(0));
    const bool manned = gun != nullptr && gun->Gunner() != nullptr;
    gun_seat = enter ? (gun != nullptr && !manned) : manned;
  }
  uint32_t seats[4];
  CAISoldierEnterExitVehicleAction::TeamSeats(enter, gun_seat, seats);
  LOG_INFO("cinematics", "vehicle cinematic: team 0x%08X %s vehicle 0x%08X%s, %d units, finished 0x%08X", team,
           enter ? "enters" : "leaves", vehicle, gun_seat ? " by the gun seat" : "", units.Count(), finished_trigger);
  int index = 0;
  for (CGameObject* unit : units) {
    const int seat = index++;
    // Members beyond the fourth have no seat.
    if (seat >= 4) break;
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor == nullptr) continue;
    const CAIActionHandle handle = Start(actor, vehicle, seats[seat], seat_mode, finished_trigger, group, instant);
    if (!handle.IsNone()) started.push_back(handle);
  }
  return started;
}
