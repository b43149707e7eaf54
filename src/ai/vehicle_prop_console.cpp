// The debug console's view of the AI vehicles and props:
//   AI.Vehicle NAME        prints the AI vehicle of the vehicle of that name:
//                          its points, view cone, state and threat list
//   AI.Prop NAME [SIDE]    makes the placed object of that name an AI prop of
//                          the side (1 when none is given) that the AI
//                          manager steps with its unassigned units, or, when
//                          it already is one, prints it
#include <string>

#include "ai/ai_manager.h"
#include "ai/ai_prop.h"
#include "ai/ai_vehicle.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/whole_number.h"
#include "world/console_name_hash.h"
#include "world/game_object.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

// Find takes a non-const pointer, so the const of unit is cast away for what is a plain presence
// test. Both commands use the answer for their "on the actor list" text.
bool OnActorList(const CGameObject* unit) { return CAIManager::Get().UnassignedUnits().Find(const_cast<CGameObject*>(unit)) != nullptr; }

void PrintVehicle(CConsole& console, uint32_t) {
  std::string name;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: AI.Vehicle NAME (a vehicle's name)");
    return;
  }
  CGameObject* object = CWorldRegistry::Get().FindVehicle(ConsoleNameHash(name));
  // A name without a vehicle gives a null actor here, so the one test below covers three cases
  // with one message: no such vehicle, a vehicle without an AI actor, and an AI actor that is not
  // a vehicle.
  CAIActor* actor = object != nullptr ? object->GetAIActor() : nullptr;
  if (actor == nullptr || actor->AsVehicle() == nullptr) {
    console.Print("AI.Vehicle: no AI vehicle named %s", name.c_str());
    return;
  }
  const auto* vehicle = static_cast<const CAIVehicle*>(actor->AsVehicle());
  const Vector3 eye = vehicle->GetEyePosition();
  const Vector3 fire = vehicle->GetFirePoint();
  console.Print("AI.Vehicle: %08X side %u %s%s, view cone %.2f, eye (%.2f, %.2f, %.2f), fire point (%.2f, %.2f, %.2f)",
                vehicle->name_hash, vehicle->side, vehicle->IsDisabled() ? "disabled" : "active",
                OnActorList(object) ? ", on the actor list" : "", static_cast<double>(vehicle->view_cone),
                static_cast<double>(eye.x), static_cast<double>(eye.y), static_cast<double>(eye.z),
                static_cast<double>(fire.x), static_cast<double>(fire.y), static_cast<double>(fire.z));
  console.Print("AI.Vehicle: %08X dead %d down %d active %d, %d threats, sensing flags 0x%X", vehicle->name_hash,
                vehicle->IsDead() ? 1 : 0, vehicle->IsDown() ? 1 : 0, vehicle->IsActive() ? 1 : 0,
                vehicle->threat_list.Count(), vehicle->threat_list.sensing_flags);
}

// A newly made prop falls through to the same print as an existing one. An object that already is
// a prop keeps its side: a SIDE argument is then checked for range but not applied.
void Prop(CConsole& console, uint32_t) {
  std::string name, side_text;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: AI.Prop NAME [SIDE] (a placed object's name, side 0 to 31)");
    return;
  }
  int64_t side = 1;
  // Without a second argument the && stops early and side stays 1. With one, 0 and 31 pass, while
  // 32 or a word ends the command before an object is looked up or changed.
  if (console.GetArgString(2, side_text) && !ParseWholeIntIn(side_text, 0, 31, side)) {
    console.Print("AI.Prop: the side must be 0 to 31");
    return;
  }
  const uint32_t hash = ConsoleNameHash(name);
  CWorldRegistry& registry = CWorldRegistry::Get();
  CGameObject* object = registry.FindObject(hash);
  // The level's objects are searched only after the first lookup finds nothing, so a hash known to
  // both yields the object of the first.
  if (object == nullptr) object = registry.FindLevelObject(hash);
  if (object == nullptr) {
    console.Print("AI.Prop: no placed object named %s", name.c_str());
    return;
  }
  CAIActor* actor = object->GetAIActor();
  // An AI actor of another kind is reported and left in place, not replaced by a prop.
  if (actor != nullptr && actor->AsProp() == nullptr) {
    console.Print("AI.Prop: %s already has an AI actor (%s)", name.c_str(), actor->GetClassName());
    return;
  }
  if (actor == nullptr) {
    // The prop takes its name hash from the object found. A null result returns before the object
    // has been set up or listed.
    CAIProp* prop = CAIProp::CreateNamed(object->NameHash());
    if (prop == nullptr) {
      console.Print("AI.Prop: no memory for an AI prop");
      return;
    }
    // Setup comes before the listing, so the prop has been given its side and object by the time
    // the manager holds the unit. The cast loses nothing, as side is 0 to 31 here.
    prop->Setup(static_cast<uint16_t>(side), object);
    CAIManager::Get().AddUnassignedUnit(object);
    LOG_INFO("ai", "AI prop %08X set up: side %u, %s body, %s target node", prop->name_hash, prop->side,
             (prop->PropFlags() & CAIProp::kFlagHadBody) != 0 ? "a" : "no",
             prop->GetTargetNode() != nullptr ? "a" : "no");
    actor = prop;
  }
  // On both paths the actor is a prop by now: it either passed the AsProp test above or was just
  // created.
  const auto* prop = static_cast<const CAIProp*>(actor->AsProp());
  const Vector3 at = prop->GetPosition();
  const Vector3 aim = prop->GetAimPoint();
  console.Print("AI.Prop: %08X side %u%s at (%.2f, %.2f, %.2f), aim point (%.2f, %.2f, %.2f), hit points %d, dead %d "
                "down %d, stepped %.2f s",
                prop->name_hash, prop->side, OnActorList(object) ? " on the actor list" : "",
                static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                static_cast<double>(aim.x), static_cast<double>(aim.y), static_cast<double>(aim.z),
                object->HitPoints(), prop->IsDead() ? 1 : 0, prop->IsDown() ? 1 : 0,
                static_cast<double>(object->stats.total));
}

// The constant exists for its initializer, which registers both commands during static
// initialization. CConsole::Get() therefore has to work at that time, without relying on set-up
// done in main.
const bool g_vehicle_prop_console_registered = [] {
  CConsole::RegisterCommand("AI.Vehicle", "prints a vehicle's AI vehicle: AI.Vehicle NAME", CConsole::Get(),
                            &PrintVehicle);
  CConsole::RegisterCommand("AI.Prop", "makes a placed object an AI prop, or prints it: AI.Prop NAME [SIDE]",
                            CConsole::Get(), &Prop);
  return true;
}();

}  // namespace
