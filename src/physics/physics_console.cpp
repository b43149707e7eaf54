// Debug-console commands of the physics layer.
//
//   Physics.CheckScene [FRAMES]   runs the physics kit's check scene (600
//                                 frames unless given) and prints its hash,
//                                 the same on every machine with this build
//   Physics.Ray X Y Z DX DY DZ [LAYER]
//                                 casts a ray from (X, Y, Z) along (DX, DY,
//                                 DZ) on the query layer (11, line of sight,
//                                 unless given) and prints what it struck
//   Physics.Bodies                lists the listed and the waiting bodies
//   Physics.Water                 prints the water height and, for each body
//                                 in the water, its owner, position and
//                                 upward speed
//   Physics.Box X Y Z HX HY HZ    cuts the level's triangles to the box
//                                 centred on (X, Y, Z) with half extents
//                                 (HX, HY, HZ), as a decal is cut, and prints
//                                 the triangles and their material
//   Vehicle.List                  lists the level's vehicles: position,
//                                 speed, gear, wheels on the ground and
//                                 passengers
//   Vehicle.Drive NAME STEER THROTTLE [full] [handbrake]
//                                 holds a drive command on the named
//                                 vehicle's rig: steering and throttle in
//                                 percent, -100..100 (steering positive to
//                                 the right, throttle positive forward,
//                                 negative brakes, then reverses); single
//                                 player only
//   Vehicle.Board VEHICLE UNIT    seats the soldier UNIT at once at the
//                                 vehicle's first free seat dummy, riding
//                                 with it (refused for a soldier out of
//                                 action or already riding); single player
//                                 only
//   Vehicle.Leave VEHICLE UNIT    the riding soldier UNIT gets off at once,
//                                 on the ground off the vehicle's left side;
//                                 single player only
//   Vehicle.Path NAME PATH|X Y Z  drives the named vehicle along the
//                                 level's waypoint path PATH (its points in
//                                 order, to its last) or straight at the
//                                 point (X, Y, Z); single player only
//   Vehicle.Aim NAME X Y Z        turns the named vehicle's turret towards
//                                 the point
//   Vehicle.Fire NAME SLOT X Y Z  fires the turret's weapon in SLOT (0 main
//                                 gun, 1 machine gun, 2 smoke launcher) at
//                                 the point; single player only
//   Vehicle.Play NAME STREAM     plays the recorded drive STREAM (a
//                                 ".stream" file of the level's package or
//                                 the data root, ".stream" added when the
//                                 name has none) on the named vehicle;
//                                 single player only
//   Tuning.Tanks [open]           registers the driving tuning ("[Tanks]")
//                                 as the tuning overlay's group "Tanks" (once
//                                 per run) and prints its lines; "open" also
//                                 opens the overlay
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "characters/human.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/debug/tuning_overlay.h"
#include "core/text/crc_string.h"
#include "net/net_session.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/physics_mesh_queries.h"
#include "platform/physics/kit_check_scene.h"
#include "platform/physics/kit_queries.h"
#include "platform/physics/kit_world.h"
#include "physics/vehicle.h"
#include "physics/vehicle_drive_tuning.h"
#include "physics/vehicle_playback.h"
#include "physics/vehicle_stream_player.h"
#include "render/scene_node.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Runs with the kit's default frame count unless an argument replaces it.
void RunCheckSceneCommand(CConsole& console, uint32_t) {
  int frames = kit::kCheckSceneFrames;
  // The argument count includes the command's own name, so a count above 1 means FRAMES was given.
  // Text that is not a number and a number out of range end in the same message.
  if (console.GetArgCount() > 1 && (!console.GetArgInt(1, frames) || frames < 1 || frames > 100000)) {
    console.Print("Physics.CheckScene: frames must be 1..100000");
    return;
  }
  const kit::CheckSceneResult result = kit::RunCheckScene(frames);
  LOG_INFO("physics", "physics check scene: %d frames, %u bodies, %u events, hash %016" PRIx64, frames,
           result.bodies, result.events, result.hash);
  // The log already has the fuller line from LOG_INFO, so the console's echo to the log is
  // switched off for this one print and must be switched on again after it.
  console.SetEchoToLog(false);
  console.Print("physics check scene: %d frames, hash %016" PRIx64, frames, result.hash);
  console.SetEchoToLog(true);
}

// Parses six numbers and an optional layer, casts once and prints the hit. Nothing is cast unless
// the whole argument list is valid.
void RunRayCommand(CConsole& console, uint32_t) {
  float v[6] = {};
  int layer = static_cast<int>(kRayLayerSight);
  bool ok = console.GetArgCount() >= 7;
  // Argument 0 is the command name, so value i comes from argument i + 1. The loop stops at the
  // first one that fails to parse.
  for (int i = 0; ok && i < 6; ++i) ok = console.GetArgFloat(i + 1, v[i]);
  // The layer is read only when present, otherwise the line-of-sight default stays. It must be 0
  // to 31.
  if (ok && console.GetArgCount() > 7) ok = console.GetArgInt(7, layer) && layer >= 0 && layer < 32;
  if (!ok) {
    console.Print("usage: Physics.Ray X Y Z DX DY DZ [LAYER 0..31]");
    return;
  }
  CPhysicsManager& physics = CPhysicsManager::Get();
  // The world exists only while a level runs, so the cast has to be guarded here.
  if (physics.GetWorld() == nullptr) {
    console.Print("Physics.Ray: no physics world outside a level");
    return;
  }
  const Vector4 from{v[0], v[1], v[2], 1.0f};
  // The direction is not normalised, so its length is the ray's reach. From (0, 10, 0) along (0,
  // -5, 0) the ray ends at (0, 5, 0) and strikes nothing below that.
  const Vector4 to{v[0] + v[3], v[1] + v[4], v[2] + v[5], 1.0f};
  RayHit hit;
  hit.request = 0xFF;
  if (!physics.CastRay(&from, &to, &hit, static_cast<uint32_t>(layer), 0)) {
    console.Print("ray on layer %d struck nothing", layer);
    return;
  }
  // Gives null for a struck entity that lacks the class tag; the line then shows body 0. A
  // transient body shows 0 as well, since it has no id.
  const CPhysicsBody* body = CPhysicsBody::FromEntity(hit.body);
  console.Print("ray on layer %d struck (%.3f, %.3f, %.3f), normal (%.3f, %.3f, %.3f), material %d, object 0x%08X, "
                "body %u%s",
                layer, hit.point.x, hit.point.y, hit.point.z, hit.normal.x, hit.normal.y, hit.normal.z, hit.material,
                hit.object != nullptr ? hit.object->NameHash() : 0u, body != nullptr ? body->Id() : 0u,
                hit.kind == 1 ? " (mesh)" : "");
}

void PrintBody(CConsole& console, const char* list, const CPhysicsBody* body) {
  const kit::Vec3 p = body->GetPosition();
  // The layer shown is the low five bits of the filter word and the group its high 16; bits 5 to
  // 15 are not shown. A word of 0x0003004B prints as layer 11, group 3. Activity is asked for only
  // when the body is in a world.
  console.Print("%s body %u: owner 0x%08X, layer %u, group %u, %s, %s%s, at (%.2f, %.2f, %.2f)", list, body->Id(),
                body->GetOwner() != nullptr ? body->GetOwner()->NameHash() : 0u, body->GetCollisionFilterInfo() & 31u,
                body->GetCollisionFilterInfo() >> 16, body->IsFixed() ? "fixed" : "moving",
                body->IsInWorld() ? "in the world" : "out of the world",
                body->IsInWorld() && body->IsActive() ? ", awake" : "", p.x, p.y, p.z);
}

// Walks the two lists separately, so a body that is in both is printed twice, once as listed and
// once as waiting.
void RunBodiesCommand(CConsole& console, uint32_t) {
  CPhysicsManager& physics = CPhysicsManager::Get();
  for (const CPhysicsBody* body : physics.ActiveBodies()) PrintBody(console, "listed", body);
  for (const CPhysicsBody* body : physics.PendingRemovals()) PrintBody(console, "waiting", body);
  // Template and live bodies appear only as totals here; they are not printed one by one.
  console.Print("physics bodies: %d listed, %zu waiting, %zu template bodies, %d live", physics.ActiveBodyCount(),
                physics.PendingRemovals().size(), physics.TemplateBodyCount(), physics.LiveBodyCount());
}

// The level's water and what floats in it.
void RunWaterCommand(CConsole& console, uint32_t) {
  CPhysicsManager& physics = CPhysicsManager::Get();
  const kit::AabbPhantom* volume = physics.WaterVolume();
  // Both tests are needed: the volume is dereferenced below, and a level may have none.
  if (!physics.HasWater() || volume == nullptr) {
    console.Print("Physics.Water: the level has no water");
    return;
  }
  console.Print("water at %.2f: %d bodies in the water", static_cast<double>(physics.WaterLevel()),
                volume->GetOverlapCount());
  for (int i = 0; i < volume->GetOverlapCount(); ++i) {
    // The volume reports kit bodies, which need not be of the game's class. One without the tag is
    // still printed with its position and speed, but with owner 0.
    const kit::RigidBody* body = volume->GetOverlap(i);
    // Tests the tag and casts by hand because FromEntity takes a non-const body and the volume
    // gives a const one.
    const CPhysicsBody* physics_body = CPhysicsBody::IsPhysicsBody(body) ? static_cast<const CPhysicsBody*>(body) : nullptr;
    const CGameObject* owner = physics_body != nullptr ? physics_body->GetOwner() : nullptr;
    const kit::Vec3 p = body->GetPosition();
    const kit::Vec3 v = body->GetLinearVelocity();
    // The rising speed is the y component of the velocity, so a sinking body shows a negative
    // number.
    console.Print("in the water: %08X at (%.3f, %.3f, %.3f), rising at %.3f", owner != nullptr ? owner->NameHash() : 0u,
                  static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                  static_cast<double>(v.y));
  }
}

// Shows what a decal-style cut would yield for a box, without making a decal.
void RunBoxCommand(CConsole& console, uint32_t) {
  float v[6] = {};
  bool ok = console.GetArgCount() >= 7;
  for (int i = 0; ok && i < 6; ++i) ok = console.GetArgFloat(i + 1, v[i]);
  // Written as a negated "above zero" so that a NaN extent is refused too; a plain "at or below
  // zero" test would let it through.
  if (!ok || !(v[3] > 0.0f && v[4] > 0.0f && v[5] > 0.0f)) {
    console.Print("usage: Physics.Box X Y Z HX HY HZ (half extents above 0)");
    return;
  }
  // Only level mesh 0 is searched.
  const LevelMeshRecord& level = CPhysicsManager::Get().LevelMesh(0);
  if (!level.Loaded()) {
    console.Print("Physics.Box: no level collision outside a level");
    return;
  }
  // The axes stay those of the identity matrix, so the box is aligned with the world; row 3
  // carries its centre.
  Matrix44 box{};
  box.m[0] = box.m[5] = box.m[10] = box.m[15] = 1.0f;
  box.At(3, 0) = v[0];
  box.At(3, 1) = v[1];
  box.At(3, 2) = v[2];
  // The buffer is sized by the same constant that is passed to the query as its limit. Raising one
  // without the other would let the query write past the end.
  std::vector<Vector3> vertices(kDecalTriangleCapacity);
  int32_t material = -1;
  const int32_t count = CollectMoppTrianglesInBox(vertices.data(), level.shape, box, Vector3{v[3], v[4], v[5]},
                                                  kDecalTriangleCapacity, &material, false);
  // The count is in vertices, three in a row to a triangle: a count of 12 prints four triangles.
  for (int32_t i = 0; i < count; i += 3)
    console.Print("  (%.3f, %.3f, %.3f) (%.3f, %.3f, %.3f) (%.3f, %.3f, %.3f)", vertices[i].x, vertices[i].y,
                  vertices[i].z, vertices[i + 1].x, vertices[i + 1].y, vertices[i + 1].z, vertices[i + 2].x,
                  vertices[i + 2].y, vertices[i + 2].z);
  // Divides the vertex count by three for the triangle count, and shows material -1 when nothing
  // was cut.
  console.Print("box at (%.3f, %.3f, %.3f) cuts %d level triangles, material %d", v[0], v[1], v[2], count / 3,
                count > 0 ? material : -1);
}

// Prints each vehicle in the registry, with drive details only for those that have a rig, and then
// the total.
void RunVehicleListCommand(CConsole& console, uint32_t) {
  int listed = 0;
  CWorldRegistry::Get().ForEachVehicle([&](CGameObject* object) {
    // The registry hands out plain game objects, so an object that is not a CVehicle is skipped
    // and not counted.
    auto* vehicle = dynamic_cast<CVehicle*>(object);
    if (vehicle == nullptr) return;
    ++listed;
    const Vector3 p = vehicle->WorldPosition();
    // A vehicle without a rig must leave here, because the lines below dereference the rig's
    // instance. It still counts in the total.
    if (!vehicle->HasRig()) {
      console.Print("vehicle %08X at (%.3f, %.3f, %.3f): no rig, passengers %d", vehicle->NameHash(), p.x, p.y, p.z,
                    vehicle->PassengerCount());
      return;
    }
    const kit::VehicleInstance& rig = *vehicle->Rig().Instance();
    int contacts = 0;
    // Adds one for each wheel in contact, giving a number from 0 to kVehicleWheels.
    for (int i = 0; i < kit::kVehicleWheels; ++i) contacts += rig.Wheel(i).inContact ? 1 : 0;
    console.Print("vehicle %08X at (%.3f, %.3f, %.3f): speed %.2f m/s, gear %d, %.0f rpm, wheels on the ground %d of %d, "
                  "steering %.3f, passengers %d",
                  vehicle->NameHash(), p.x, p.y, p.z, vehicle->Speed(), rig.CurrentGear(), rig.EngineRpm(), contacts,
                  kit::kVehicleWheels, rig.MainSteeringAngle(), vehicle->PassengerCount());
    // Goes through the registry's characters and asks the vehicle about each. A passenger may be
    // counted aboard without being attached, so "riding" is printed separately.
    for (const CHuman* character : CWorldRegistry::Get().characters)
      if (vehicle->HasPassenger(character))
        console.Print("  passenger %08X%s", character->NameHash(), character->IsAttachedToVehicle() ? ", riding" : "");
  });
  console.Print("%d vehicle(s)", listed);
}

// The named rigged vehicle, or null (printed to the console).
CVehicle* RiggedVehicle(CConsole& console, const char* command, const std::string& name) {
  // Vehicles are looked up by the CRC of their name, not by its text. The cast turns both a failed
  // lookup and an object of another class into null.
  auto* vehicle = dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(CrcString(0, name.c_str())));
  // A missing vehicle and one without a rig give the same message. Callers may use Rig() on the
  // result without testing again.
  if (vehicle == nullptr || !vehicle->HasRig()) {
    console.Print("%s: no rigged vehicle '%s'", command, name.c_str());
    return nullptr;
  }
  return vehicle;
}

// Checks the game type, then the arguments, then the vehicle, and touches the rig only when all
// three pass.
void RunVehicleDriveCommand(CConsole& console, uint32_t) {
  if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) {
    console.Print("Vehicle.Drive: refused in a network game");
    return;
  }
  std::string name;
  int steer_percent = 0;
  int throttle_percent = 0;
  // The checks run left to right and stop at the first failure, so the percentages are compared
  // only after they have been parsed.
  bool ok = console.GetArgCount() >= 4 && console.GetArgString(1, name) && console.GetArgInt(2, steer_percent) &&
            console.GetArgInt(3, throttle_percent) && steer_percent >= -100 && steer_percent <= 100 &&
            throttle_percent >= -100 && throttle_percent <= 100;
  bool full_power = false;
  bool handbrake = false;
  // The optional words start at argument 4 and may come in either order. A word that is neither of
  // the two makes the whole command fail instead of being ignored.
  for (int i = 4; ok && i < console.GetArgCount(); ++i) {
    const char* word = console.GetArg(i);
    if (word != nullptr && std::strcmp(word, "full") == 0) full_power = true;
    else if (word != nullptr && std::strcmp(word, "handbrake") == 0) handbrake = true;
    else ok = false;
  }
  if (!ok) {
    console.Print("usage: Vehicle.Drive NAME STEER -100..100 THROTTLE -100..100 [full] [handbrake]");
    return;
  }
  // Full lock is a steering of 60 (input 1), full throttle 31.
  const int steering = (steer_percent * 60 + (steer_percent < 0 ? -50 : 50)) / 100;
  // Integer division cuts towards zero, so half the divisor is added with the sign of the input to
  // round to the nearest step. 50 percent gives (1550 + 50) / 100 = 16, and -50 gives -16.
  const int throttle = (throttle_percent * 31 + (throttle_percent < 0 ? -50 : 50)) / 100;
  CVehicle* vehicle = RiggedVehicle(console, "Vehicle.Drive", name);
  if (vehicle == nullptr) return;
  const DriveCommand command = DriveCommand::Make(steering, throttle, full_power, handbrake);
  // A raw drive lets go of the rest's anchor, as a controller's would.
  vehicle->Rig().ReleaseAnchor();
  // The command stays on the rig after this function returns; it is not a single push.
  vehicle->Rig().ApplyDriveCommand(command);
  LOG_INFO(logcat::kPhysics, "vehicle %08X drives: steering %d, throttle %d%s%s (command %04X)", vehicle->NameHash(),
           steering, throttle, full_power ? ", full power" : "", handbrake ? ", handbrake" : "", command.Raw());
  console.Print("vehicle '%s' drives: steering %d, throttle %d", name.c_str(), steering, throttle);
}

// VEHICLE and UNIT of Vehicle.Board / Vehicle.Leave, or false (printed).
bool VehicleAndRider(CConsole& console, const char* command, CVehicle** vehicle, CHuman** rider) {
  // Refuses first, before looking at the arguments, so that neither riding command can change a
  // network game.
  if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) {
    console.Print("%s: refused in a network game", command);
    return false;
  }
  std::string name;
  std::string unit;
  // Takes exactly a vehicle and a unit; a further argument is an error too.
  if (console.GetArgCount() != 3 || !console.GetArgString(1, name) || !console.GetArgString(2, unit)) {
    console.Print("usage: %s VEHICLE UNIT", command);
    return false;
  }
  *vehicle = dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(CrcString(0, name.c_str())));
  // Only the class is tested, not the rig, so a vehicle without a rig is accepted here, unlike in
  // RiggedVehicle.
  if (*vehicle == nullptr) {
    console.Print("%s: no vehicle '%s'", command, name.c_str());
    return false;
  }
  const uint32_t who = CrcString(0, unit.c_str());
  *rider = nullptr;
  // Does not stop at a match, so if two characters shared a name hash the later one in the list
  // would be taken.
  for (CHuman* character : CWorldRegistry::Get().characters)
    if (character->NameHash() == who) *rider = character;
  // By now the vehicle has been stored, so on a false return the caller must use neither output.
  if (*rider == nullptr) {
    console.Print("%s: no unit '%s'", command, unit.c_str());
    return false;
  }
  return true;
}

// Vehicle.Board (`board`) or Vehicle.Leave.
void RunVehicleRideCommand(CConsole& console, bool board) {
  // The name serves as the prefix of each message, including those printed by VehicleAndRider.
  const char* command = board ? "Vehicle.Board" : "Vehicle.Leave";
  CVehicle* vehicle = nullptr;
  CHuman* rider = nullptr;
  if (!VehicleAndRider(console, command, &vehicle, &rider)) return;
  std::string why;
  // Board and Leave answer with a bool and put the reason for a refusal in `why`, which is printed
  // as it stands.
  if (!(board ? vehicle->Board(rider, &why) : vehicle->Leave(rider, &why))) {
    console.Print("%s: refused: %s", command, why.c_str());
    return;
  }
  // The passenger count is read after the change, so it already includes or leaves out this rider.
  console.Print("%s: unit %08X %s vehicle %08X (%d passenger(s))", command, rider->NameHash(),
                board ? "rides" : "is off", vehicle->NameHash(), vehicle->PassengerCount());
}
// The registered callback has a fixed signature, so these two wrappers supply the board or leave
// choice.
void RunVehicleBoardCommand(CConsole& console, uint32_t) { RunVehicleRideCommand(console, true); }
void RunVehicleLeaveCommand(CConsole& console, uint32_t) { RunVehicleRideCommand(console, false); }

// Handles both forms of the command and ends in one DriveAlongPath call.
void RunVehiclePathCommand(CConsole& console, uint32_t) {
  if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) {
    console.Print("Vehicle.Path: refused in a network game");
    return;
  }
  std::string name;
  std::string path_name;
  float xyz[3] = {};
  const int args = console.GetArgCount();
  // The argument count tells the forms apart: five with the command name means a point, three
  // means a path. Four arguments match neither and print the usage.
  const bool to_point = args == 5 && console.GetArgString(1, name) && console.GetArgFloat(2, xyz[0]) &&
                        console.GetArgFloat(3, xyz[1]) && console.GetArgFloat(4, xyz[2]);
  const bool along_path = !to_point && args == 3 && console.GetArgString(1, name) && console.GetArgString(2, path_name);
  if (!to_point && !along_path) {
    console.Print("usage: Vehicle.Path NAME PATH | Vehicle.Path NAME X Y Z");
    return;
  }
  CVehicle* vehicle = RiggedVehicle(console, "Vehicle.Path", name);
  if (vehicle == nullptr) return;
  // Stays empty when driving to a point; the target alone then says where to go.
  std::vector<Vector3> points;
  Vector3 target{xyz[0], xyz[1], xyz[2]};
  if (along_path) {
    const CWaypointPath* path = CScriptManager::Get().FindPath(CrcString(0, path_name.c_str()));
    // An empty path is refused like an unknown one, because back() on an empty vector below would
    // be undefined.
    if (path == nullptr || path->waypoints.empty()) {
      console.Print("Vehicle.Path: no waypoint path '%s'", path_name.c_str());
      return;
    }
    for (const CWaypoint& waypoint : path->waypoints) points.push_back(waypoint.position);
    // The last waypoint becomes the target and also stays in the list. For points A, B, C the call
    // gets target C and the list A, B, C.
    target = points.back();
  }
  vehicle->DriveAlongPath(target, points);
  LOG_INFO(logcat::kPhysics, "vehicle %08X drives to (%.2f, %.2f, %.2f) along %zu path points", vehicle->NameHash(),
           static_cast<double>(target.x), static_cast<double>(target.y), static_cast<double>(target.z),
           points.size());
  console.Print("vehicle '%s' drives to (%.2f, %.2f, %.2f)", name.c_str(), static_cast<double>(target.x),
                static_cast<double>(target.y), static_cast<double>(target.z));
}

// NAME and a point from the arguments after the name (X Y Z at `first`).
bool VehicleAndPoint(CConsole& console, int first, std::string* name, Vector3* point) {
  // The point must be the last three arguments, so the count is exactly first + 3: five for Aim
  // with `first` 2, six for Fire with `first` 3. On false the outputs may be partly filled.
  return console.GetArgCount() == first + 3 && console.GetArgString(1, *name) &&
         console.GetArgFloat(first, point->x) && console.GetArgFloat(first + 1, point->y) &&
         console.GetArgFloat(first + 2, point->z);
}

void RunVehicleAimCommand(CConsole& console, uint32_t) {
  std::string name;
  Vector3 point{};
  if (!VehicleAndPoint(console, 2, &name, &point)) {
    console.Print("usage: Vehicle.Aim NAME X Y Z");
    return;
  }
  CVehicle* vehicle = RiggedVehicle(console, "Vehicle.Aim", name);
  if (vehicle == nullptr) return;
  // The turret node is dereferenced just below, so a vehicle without one has to stop here.
  if (!vehicle->HasTurretNode()) {
    console.Print("Vehicle.Aim: vehicle '%s' has no turret", name.c_str());
    return;
  }
  // Row 3 of the node's world matrix is its position.
  const float* t = vehicle->turret_node->world.Row(3);
  const Vector3 from{t[0], t[1], t[2]};
  // AimTurret takes a direction, not a place, so the turret's position is subtracted from the
  // point. A turret at (10, 2, 0) aiming at (10, 2, 50) gets (0, 0, 50).
  vehicle->AimTurret({point.x - from.x, point.y - from.y, point.z - from.z});
  // Logged after AimTurret so that the yaw and elevation shown are the ones held after the call.
  LOG_INFO(logcat::kPhysics, "vehicle %08X aims at (%.1f, %.1f, %.1f): yaw %.3f, elevation %.3f", vehicle->NameHash(),
           static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z),
           static_cast<double>(vehicle->target_yaw), static_cast<double>(vehicle->target_elevation));
  console.Print("vehicle '%s' aims at (%.1f, %.1f, %.1f)", name.c_str(), static_cast<double>(point.x),
                static_cast<double>(point.y), static_cast<double>(point.z));
}

// Fires once at a point in the world; the turret is not aimed by this command itself.
void RunVehicleFireCommand(CConsole& console, uint32_t) {
  if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) {
    console.Print("Vehicle.Fire: refused in a network game");
    return;
  }
  std::string name;
  Vector3 point{};
  int slot = -1;
  // SLOT stands between the name and the point, so the point starts at argument 3 and the slot is
  // read from argument 2. The range test comes last, when the slot has been parsed.
  if (!VehicleAndPoint(console, 3, &name, &point) || !console.GetArgInt(2, slot) || slot < 0 ||
      slot >= CVehicle::kWeaponSlots) {
    console.Print("usage: Vehicle.Fire NAME SLOT 0..4 X Y Z");
    return;
  }
  CVehicle* vehicle = RiggedVehicle(console, "Vehicle.Fire", name);
  if (vehicle == nullptr) return;
  // A slot number in range may still have no weapon on this vehicle, so that is tested before
  // firing.
  if (vehicle->TurretWeapon(slot) == nullptr) {
    console.Print("Vehicle.Fire: vehicle '%s' has no weapon in slot %d", name.c_str(), slot);
    return;
  }
  vehicle->FireAt(slot, point, nullptr);
  console.Print("vehicle '%s' fires slot %d", name.c_str(), slot);
}

void RunVehiclePlayCommand(CConsole& console, uint32_t) {
  if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) {
    console.Print("Vehicle.Play: refused in a network game");
    return;
  }
  std::string name;
  std::string stream;
  if (console.GetArgCount() != 3 || !console.GetArgString(1, name) || !console.GetArgString(2, stream)) {
    console.Print("usage: Vehicle.Play NAME STREAM");
    return;
  }
  // The ending is added only when the name does not contain it: "run1" becomes "run1.stream", and
  // "run1.stream" stays.
  if (stream.find(".stream") == std::string::npos) stream += ".stream";
  CVehicle* vehicle = RiggedVehicle(console, "Vehicle.Play", name);
  if (vehicle == nullptr) return;
  // The playback is started by the vehicle's name hash, not its pointer. A stream that cannot be
  // started ends the command before the controller is looked at.
  if (!StartVehiclePlayback(vehicle->NameHash(), stream.c_str(), true)) {
    console.Print("Vehicle.Play: stream '%s' does not play on '%s'", stream.c_str(), name.c_str());
    return;
  }
  // The cast relies on a successful start having made the stream player the rig's controller, so
  // it must stay behind the test above.
  const auto* player = static_cast<const CVehicleStreamPlayer*>(vehicle->Rig().Controller());
  console.Print("vehicle '%s' plays %s (version %d, %u bits)", name.c_str(), stream.c_str(), player->Version(),
                player->BitsLeft());
}

// Accepts no argument or the single word "open", registers the group if needed and prints its
// values.
void RunTuningTanksCommand(CConsole& console, uint32_t) {
  std::string option;
  const bool open = console.GetArgCount() > 1 && console.GetArgString(1, option) && option == "open";
  // An argument other than "open" is refused before anything is registered.
  if (console.GetArgCount() > 1 && !open) {
    console.Print("usage: Tuning.Tanks [open]");
    return;
  }
  CTuningOverlay& overlay = CTuningOverlay::Get();
  // Must be asked before the registration below; afterwards the group would be found each time and
  // the message would say "already registered" even on the first run.
  const bool known = overlay.FindRoot("Tanks") != nullptr;
  CTuningGroup* group = RegisterTanksTuning(overlay);
  if (group == nullptr) {
    console.Print("Tuning.Tanks: the tuning items could not be made");
    return;
  }
  char line[CTuningItem::kTextBufferSize];
  // One buffer of the item class's own text size serves the group's line and then each child's, so
  // each line is printed before the next overwrites it.
  group->Format(line, sizeof line);
  console.Print("tuning %s (%d values, %s)", line, static_cast<int>(group->Children().size()),
                known ? "already registered" : "registered");
  for (const CTuningItem* item : group->Children()) {
    item->Format(line, sizeof line);
    // The width of an empty string prints as many blanks as the item's indent: an indent of 2 puts
    // two spaces before the line.
    console.Print("tuning %*s%s", item->GetIndent(), "", line);
  }
  // The overlay opens only after the group is registered and printed.
  if (open) {
    overlay.SetOpen(true);
    console.Print("tuning overlay open");
  }
}

// The variable exists only so that its initialiser runs and registers the commands. That happens
// during static initialisation, where the order between source files is not fixed, so
// CConsole::Get and RegisterCommand must not depend on another file's globals being ready. A new
// command needs its entry here to be found by the console.
const bool g_registered = [] {
  CConsole::RegisterCommand("Physics.CheckScene", "runs the physics kit's check scene and prints its hash",
                            CConsole::Get(), &RunCheckSceneCommand);
  CConsole::RegisterCommand("Physics.Ray", "casts a ray through the level's physics world", CConsole::Get(),
                            &RunRayCommand);
  CConsole::RegisterCommand("Physics.Bodies", "lists the physics bodies listed and waiting for removal",
                            CConsole::Get(), &RunBodiesCommand);
  CConsole::RegisterCommand("Physics.Water", "prints the level's water height and the bodies floating in it",
                            CConsole::Get(), &RunWaterCommand);
  CConsole::RegisterCommand("Physics.Box", "cuts the level's triangles to a box as a decal is cut",
                            CConsole::Get(), &RunBoxCommand);
  CConsole::RegisterCommand("Vehicle.Board", "seats a soldier in a vehicle at once: VEHICLE UNIT", CConsole::Get(),
                            &RunVehicleBoardCommand);
  CConsole::RegisterCommand("Vehicle.Leave", "a soldier gets off a vehicle at once: VEHICLE UNIT", CConsole::Get(),
                            &RunVehicleLeaveCommand);
  CConsole::RegisterCommand("Vehicle.List", "lists the level's vehicles and their rigs", CConsole::Get(),
                            &RunVehicleListCommand);
  CConsole::RegisterCommand("Vehicle.Drive", "drives a vehicle's rig: NAME STEER THROTTLE [full] [handbrake]",
                            CConsole::Get(), &RunVehicleDriveCommand);
  CConsole::RegisterCommand("Vehicle.Path", "drives a vehicle along a waypoint path or to a point: NAME PATH|X Y Z",
                            CConsole::Get(), &RunVehiclePathCommand);
  CConsole::RegisterCommand("Vehicle.Aim", "turns a vehicle's turret towards a point: NAME X Y Z", CConsole::Get(),
                            &RunVehicleAimCommand);
  CConsole::RegisterCommand("Vehicle.Fire", "fires a vehicle's turret weapon at a point: NAME SLOT X Y Z",
                            CConsole::Get(), &RunVehicleFireCommand);
  CConsole::RegisterCommand("Vehicle.Play", "plays a recorded drive on a vehicle: NAME STREAM", CConsole::Get(),
                            &RunVehiclePlayCommand);
  CConsole::RegisterCommand("Tuning.Tanks", "registers the driving tuning as the tuning overlay's group: [open]",
                            CConsole::Get(), &RunTuningTanksCommand);
  return true;
}();

}  // namespace
