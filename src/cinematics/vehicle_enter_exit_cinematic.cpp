/*
 * Sends soldiers into or out of a vehicle and pairs the move with a cinematic event where a
 * definition can be bound. Start serves one soldier: it hands the event to the manager's pending
 * list or deletes it, then queues the vehicle action and adds it to the soldier. StartForTeam
 * turns a group and a vehicle into units and seat locators and calls Start for up to four of them.
 * The event keeps just the action's handle, through which Poll learns when to end.
 */
#include "cinematics/vehicle_enter_exit_cinematic.h"

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/vehicle_event_names.h"
#include "core/containers/list.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "physics/vehicle.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/mounted_weapon.h"
#include "world/world_services.h"

// Counts the starts that got past the soldier check, with or without a definition; shared by all
// events.
uint32_t CVehicleEnterExitCinematic::starts = 0;

uint32_t VehicleEventBaseNameHash() { return CrcStringConst("EVENT_VehicleEnterExitCinematic"); }

CVehicleEnterExitCinematic::CVehicleEnterExitCinematic() {
  type = kEventVehicle;
  SetName(VehicleEventBaseNameHash());
}

// The result can hold an event, an action, both or neither. A missing soldier or unit gives
// neither; without a definition the soldier still gets the action, and without room for the action
// a bound event is still returned.
CVehicleEnterExitCinematic::Started CVehicleEnterExitCinematic::Start(CAIActor* soldier, uint32_t vehicle,
                                                                      uint32_t locator, int32_t seat_mode,
                                                                      uint32_t finished_trigger, uint32_t group,
                                                                      bool immediate) {
  Started started;
  if (soldier == nullptr || soldier->GetUnit() == nullptr) return started;
  ++starts;
  auto* event = new CVehicleEnterExitCinematic();
  uint32_t name_hash = event->name_hash;
  bool enter = false;
  // The base name and false go in as starting values, so they stand wherever the lookup leaves
  // them untouched.
  VehicleEventNameForLocator(locator, &name_hash, &enter);
  event->SetName(name_hash);
  event->enter = enter ? 1 : 0;
  CCinematicManager& manager = CCinematicManager::Get();
  const bool bound = manager.BindDefinition(event, false);
  const uint32_t unit_id = CSerializable::GetId(soldier->GetUnit());
  LOG_INFO("cinematics", "vehicle cinematic %u: unit %u %s vehicle 0x%08X at locator 0x%08X, definition 0x%08X%s, finished 0x%08X",
           event->id, unit_id, enter ? "enters" : "leaves", vehicle, locator, name_hash,
           bound ? "" : " (none: the soldier moves without it)", finished_trigger);
  // A change of seat inside the vehicle counts with the get-out definition
  // from the gun, yet is a get-in for the action: the action's seat table
  // says which way it goes wherever it knows the seat.
  const bool action_enter = CAISoldierEnterExitVehicleAction::GetSeatClip(locator, false) != nullptr
                                ? CAISoldierEnterExitVehicleAction::IsEntrySeat(locator)
                                : enter;
  // Built before the unbound event is deleted below, because it reads the event's name. A
  // definition of 0 tells the action that none was bound.
  CAISoldierEnterExitVehicleActionRequest request(soldier, vehicle, locator, bound ? event->name_hash : 0u, seat_mode,
                                                  action_enter, finished_trigger, group, immediate);
  if (bound) {
    event->finished = 0;
    manager.pending.PushBack(event);
    started.event = event;
  } else {
    // Nothing would ever run or free an event outside the manager's lists.
    event->leaves_record = false;
    delete event;
  }
  // The soldier's earlier actions are cancelled before the new one is added, so the cancel cannot
  // take the new one with them.
  soldier->CancelActions(false, nullptr, false, 0, 1);
  started.action = CAISoldierEnterExitVehicleAction::Queue(request);
  if (started.action.IsNone()) {
    LOG_WARN("cinematics", "vehicle cinematic: no room for the vehicle action of unit %u", unit_id);
    return started;
  }
  // The handle exists only after queueing, so the event already in the pending list receives it
  // here.
  if (started.event != nullptr) started.event->action = started.action;
  soldier->AddAction(started.action, kChannelKindCode, nullptr, false);
  return started;
}

// Group, vehicle and seats are all resolved before the first Start, so a failed lookup returns an
// empty list and leaves the units' actions as they were.
std::vector<CVehicleEnterExitCinematic::Started> CVehicleEnterExitCinematic::StartForTeam(
    uint32_t group, uint32_t vehicle, bool enter, int32_t seat_mode, uint32_t finished_trigger, bool gun_flag,
    bool immediate) {
  std::vector<Started> started;
  CList<CGameObject*> units;
  uint32_t member_group = group;
  // The fire team is tried first, so a name that fits both kinds means the team. Its members carry
  // the shared fire team constant as their group, while those of a script group carry the group's
  // own name.
  if (CAITeam* fire_team = CAIManager::Get().FindTeamByName(group)) {
    fire_team->CollectSoldierUnits(units, false);
    member_group = CAISoldierEnterExitVehicleAction::kFireTeamGroup;
  } else if (const CGroupManager::Group* script_group = CGroupManager::Get().FindGroup(group)) {
    // Members without a soldier are left out here and so use up no seat.
    for (const CCore* core : script_group->units)
      if (core != nullptr && core->GetAISoldier() != nullptr) units.PushBack(core->GetAISoldier()->GetUnit());
  } else {
    LOG_INFO("cinematics", "vehicle cinematic: 0x%08X is no fire team and no script group", group);
    return started;
  }
  CGameObject* object = CWorldRegistry::Get().FindVehicle(vehicle);
  if (object == nullptr || !object->IsType(kTypeCVehicle)) {
    LOG_INFO("cinematics", "vehicle cinematic: no vehicle 0x%08X for group 0x%08X", vehicle, group);
    return started;
  }
  auto* found = static_cast<CVehicle*>(object);
  // The cast gives null when mount 0 is empty or holds something else; the gunner is asked for
  // only when there is a gun.
  const auto* gun = dynamic_cast<const CMountedWeapon*>(found->MountedWeapon(0));
  const bool gun_seat = UsesGunSeat(enter, gun_flag, gun != nullptr, gun != nullptr && gun->Gunner() != nullptr);
  uint32_t seats[4] = {0, 0, 0, 0};
  if (!GunnerLocators(found->ModelHash(), enter, gun_seat, seats)) {
    LOG_INFO("cinematics", "vehicle cinematic: vehicle 0x%08X (model 0x%08X) has no team seats", vehicle,
             found->ModelHash());
    return started;
  }
  LOG_INFO("cinematics", "vehicle cinematic: group 0x%08X %s vehicle 0x%08X%s, %d units, finished 0x%08X", group,
           enter ? "enters" : "leaves", vehicle, gun_seat ? " by the gun seat" : "", units.Count(), finished_trigger);
  int index = 0;
  for (CGameObject* unit : units) {
    // The seat is taken before the actor check, so a unit without an actor leaves its seat empty:
    // if the second of three has none, the third still gets seats[2].
    const int seat = index++;
    // A vehicle has four team seats; members beyond the fourth stay.
    if (seat >= 4) break;
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor == nullptr) continue;
    const Started one = Start(actor, vehicle, seats[seat], seat_mode, finished_trigger, member_group, immediate);
    // Fruitless starts are dropped, so a position in the result is not a seat number.
    if (one.event != nullptr || !one.action.IsNone()) started.push_back(one);
  }
  return started;
}

// The step is ignored because the action, not a clock, sets how long the event lasts.
void CVehicleEnterExitCinematic::Poll(float) {
  if (finished) return;
  // A handle whose slot lies outside the table resolves to nothing.
  const CAIAction* queued = CAIActionManager::Get().Find(action);
  if (queued == nullptr || queued->IsFinished()) finished = 1;
}

bool CVehicleEnterExitCinematic::Serialize(CBitStream& stream, int pass) {
  if (!CCinematicEvent::Serialize(stream, pass)) return false;
  if (pass == 0) {
    stream.WriteBool(enter != 0);
    stream.WriteBits(static_cast<uint32_t>(action.slot), 32);
    stream.WriteBits(action.id, 32);
  } else if (pass == 1) {
    // The fields take 1 + 32 + 32 = 65 bits. The position is compared first because the unsigned
    // subtraction would wrap if it lay past the end; on failure the event's own fields stay
    // unchanged.
    if (stream.GetPosition() > stream.GetSize() || stream.GetSize() - stream.GetPosition() < 65u) return false;
    enter = stream.ReadBool() ? 1 : 0;
    const int32_t slot = static_cast<int32_t>(stream.ReadBits(32));
    const uint32_t id = stream.ReadBits(32);
    // A slot outside the table names no action: the event finds it gone.
    action = slot >= 0 && slot < CAIActionManager::kSlots ? CAIActionHandle{slot, id} : CAIActionHandle::None();
  }
  return true;
}
