// Debug-console orders of the vehicle seats, through the vehicle enter/exit
// cinematic as a mission's vehicle behaviour starts it (the soldier's
// actions are cleared, then the enter or exit action is queued):
//
//   AI.EnterVehicle UNIT VEHICLE SEAT   the soldier named UNIT walks to the
//                                       vehicle's seat locator SEAT (for
//                                       instance LB_enter) and gets in
//   AI.ExitVehicle UNIT [SEAT]          the soldier gets out of the vehicle
//                                       it rides by the exit locator SEAT
//                                       (LB_exit when none is given)
//
// Names may be written as 0x and eight hex digits.
#include <string>

#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "ai/ai_console.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "cinematics/vehicle_enter_exit_cinematic.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "world/console_name_hash.h"
#include "world/prop.h"

namespace {

void ReportSeatOrder(CConsole& console, const char* command, const CAISoldier* soldier, uint32_t vehicle,
                     uint32_t seat, CAIActionHandle handle) {
  console.Print("%s: unit %08X, vehicle %08X, seat %08X: {%d, %u}", command, soldier->name_hash, vehicle, seat,
                handle.slot, handle.id);
  LOG_INFO("ai", "%s: unit %08X, vehicle %08X, seat %08X: {%d, %u}", command, soldier->name_hash, vehicle, seat,
           handle.slot, handle.id);
}

void EnterVehicleCommand(CConsole& console, uint32_t) {
  CAISoldier* soldier = ConsoleSoldierNamed(console, 1);
  std::string vehicle_name;
  std::string seat_name;
  if (soldier == nullptr || !console.GetArgString(2, vehicle_name) || !console.GetArgString(3, seat_name)) {
    console.Print("usage: AI.EnterVehicle UNIT VEHICLE SEAT (a soldier, a vehicle and its seat locator)");
    return;
  }
  const uint32_t vehicle = ConsoleNameHash(vehicle_name);
  const uint32_t seat = ConsoleNameHash(seat_name);
  if (!CAISoldierEnterExitVehicleAction::IsEntrySeat(seat)) {
    console.Print("AI.EnterVehicle: %s is no seat to get in by", seat_name.c_str());
    return;
  }
  const CAIActionHandle handle = CVehicleEnterExitCinematic::Start(soldier, vehicle, seat, false, 0, 0, false);
  ReportSeatOrder(console, "AI.EnterVehicle", soldier, vehicle, seat, handle);
}

void ExitVehicleCommand(CConsole& console, uint32_t) {
  CAISoldier* soldier = ConsoleSoldierNamed(console, 1);
  if (soldier == nullptr) {
    console.Print("usage: AI.ExitVehicle UNIT [SEAT] (a soldier in a vehicle, its exit locator)");
    return;
  }
  std::string seat_name;
  if (!console.GetArgString(2, seat_name) || seat_name.empty()) seat_name = "LB_exit";
  const uint32_t seat = ConsoleNameHash(seat_name);
  const auto* riding = dynamic_cast<const CProp*>(soldier->linked_object);
  if (riding == nullptr) {
    console.Print("AI.ExitVehicle: unit %08X rides no vehicle", soldier->name_hash);
    return;
  }
  if (CAISoldierEnterExitVehicleAction::GetSeatClip(seat, false) == nullptr ||
      CAISoldierEnterExitVehicleAction::IsEntrySeat(seat)) {
    console.Print("AI.ExitVehicle: %s is no seat to get out by", seat_name.c_str());
    return;
  }
  const uint32_t vehicle = riding->NameHash();
  const CAIActionHandle handle = CVehicleEnterExitCinematic::Start(soldier, vehicle, seat, false, 0, 0, false);
  ReportSeatOrder(console, "AI.ExitVehicle", soldier, vehicle, seat, handle);
}

const bool g_vehicle_seat_commands_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("AI.EnterVehicle", "a soldier gets into a vehicle seat: AI.EnterVehicle UNIT VEHICLE SEAT",
                            console, &EnterVehicleCommand);
  CConsole::RegisterCommand("AI.ExitVehicle", "a soldier gets out of its vehicle: AI.ExitVehicle UNIT [SEAT]",
                            console, &ExitVehicleCommand);
  return true;
}();

}  // namespace
