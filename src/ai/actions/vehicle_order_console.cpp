// The debug console's vehicle orders, sent as the player's orders are, as
// game messages that every console applies:
//   AI.VehicleMove NAME X Y Z          the vehicle of that name drives to the
//                                      point (the vehicle move message)
//   AI.VehicleFire NAME X Y Z [MODE]   it fires at the point with the weapon
//                                      of the mode (0 cannon, the default;
//                                      1 machine gun; 2 smoke launcher), the
//                                      vehicle fire message from its fire
//                                      point along the way to the point
#include <string>

#include "ai/ai_vehicle.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "net/game_messages.h"
#include "rules/side_relations.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// The AI vehicle named by argument 1 and the point of arguments 2 to 4;
// null (the usage or the refusal printed) when either is wrong.
CAIVehicle* VehicleAndPoint(CConsole& console, const char* command, const char* usage, Vector3* point) {
  std::string name;
  if (console.GetArgCount() < 5 || !console.GetArgString(1, name) || !console.GetArgFloat(2, point->x) ||
      !console.GetArgFloat(3, point->y) || !console.GetArgFloat(4, point->z) || !vec3::IsFinite(*point)) {
    console.Print("usage: %s", usage);
    return nullptr;
  }
  CGameObject* object = CWorldRegistry::Get().FindVehicle(ConsoleNameHash(name));
  CAIActor* actor = object != nullptr ? object->GetAIActor() : nullptr;
  if (actor == nullptr || actor->AsVehicle() == nullptr || actor->core == nullptr) {
    console.Print("%s: no AI vehicle named %s", command, name.c_str());
    return nullptr;
  }
  return static_cast<CAIVehicle*>(actor->AsVehicle());
}

constexpr const char* kMoveUsage = "AI.VehicleMove NAME X Y Z";
constexpr const char* kFireUsage = "AI.VehicleFire NAME X Y Z [MODE: 0 cannon, 1 machine gun, 2 smoke]";

void VehicleMove(CConsole& console, uint32_t) {
  Vector3 point{};
  CAIVehicle* vehicle = VehicleAndPoint(console, "AI.VehicleMove", kMoveUsage, &point);
  if (vehicle == nullptr) return;
  SendGameMessage34(point, vehicle->core->entity_id);
  LOG_INFO(logcat::kAI, "AI.VehicleMove: vehicle %08X ordered to (%.1f, %.1f, %.1f)", vehicle->core->entity_id,
           static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z));
  console.Print("AI.VehicleMove: ordered");
}

void VehicleFire(CConsole& console, uint32_t) {
  Vector3 point{};
  CAIVehicle* vehicle = VehicleAndPoint(console, "AI.VehicleFire", kFireUsage, &point);
  if (vehicle == nullptr) return;
  int mode = 0;
  if (console.GetArgCount() > 5 && (!console.GetArgInt(5, mode) || mode < 0 || mode > 2)) {
    console.Print("usage: %s", kFireUsage);
    return;
  }
  const Vector3 origin = vehicle->GetFirePoint();
  const Vector3 direction = vec3::Unit(vec3::Sub(point, origin));
  if (vec3::Dot(direction, direction) == 0.0f) {
    console.Print("AI.VehicleFire: the point is the vehicle's fire point");
    return;
  }
  SendGameMessage35(direction, static_cast<uint32_t>(mode), origin, vehicle->core->entity_id,
                    CSideRelations::Get().rules.firing_sectordot);
  LOG_INFO(logcat::kAI, "AI.VehicleFire: vehicle %08X ordered to fire weapon %d at (%.1f, %.1f, %.1f)",
           vehicle->core->entity_id, mode, static_cast<double>(point.x), static_cast<double>(point.y),
           static_cast<double>(point.z));
  console.Print("AI.VehicleFire: ordered");
}

const bool g_vehicle_order_console_registered = [] {
  CConsole::RegisterCommand("AI.VehicleMove", "orders a vehicle to a point: AI.VehicleMove NAME X Y Z",
                            CConsole::Get(), &VehicleMove);
  CConsole::RegisterCommand("AI.VehicleFire", "orders a vehicle to fire at a point: AI.VehicleFire NAME X Y Z [MODE]",
                            CConsole::Get(), &VehicleFire);
  return true;
}();

}  // namespace
