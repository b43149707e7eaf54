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
#include <cinttypes>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_check_scene.h"
#include "platform/physics/kit_world.h"
#include "render/scene_node.h"
#include "world/game_object.h"

namespace {

void RunCheckSceneCommand(CConsole& console, uint32_t) {
  int frames = kit::kCheckSceneFrames;
  if (console.GetArgCount() > 1 && (!console.GetArgInt(1, frames) || frames < 1 || frames > 100000)) {
    console.Print("Physics.CheckScene: frames must be 1..100000");
    return;
  }
  const kit::CheckSceneResult result = kit::RunCheckScene(frames);
  LOG_INFO("physics", "physics check scene: %d frames, %u bodies, %u events, hash %016" PRIx64, frames,
           result.bodies, result.events, result.hash);
  console.SetEchoToLog(false);
  console.Print("physics check scene: %d frames, hash %016" PRIx64, frames, result.hash);
  console.SetEchoToLog(true);
}

void RunRayCommand(CConsole& console, uint32_t) {
  float v[6] = {};
  int layer = static_cast<int>(kRayLayerSight);
  bool ok = console.GetArgCount() >= 7;
  for (int i = 0; ok && i < 6; ++i) ok = console.GetArgFloat(i + 1, v[i]);
  if (ok && console.GetArgCount() > 7) ok = console.GetArgInt(7, layer) && layer >= 0 && layer < 32;
  if (!ok) {
    console.Print("usage: Physics.Ray X Y Z DX DY DZ [LAYER 0..31]");
    return;
  }
  CPhysicsManager& physics = CPhysicsManager::Get();
  if (physics.GetWorld() == nullptr) {
    console.Print("Physics.Ray: no physics world outside a level");
    return;
  }
  const Vector4 from{v[0], v[1], v[2], 1.0f};
  const Vector4 to{v[0] + v[3], v[1] + v[4], v[2] + v[5], 1.0f};
  RayHit hit;
  hit.request = 0xFF;
  if (!physics.CastRay(&from, &to, &hit, static_cast<uint32_t>(layer), 0)) {
    console.Print("ray on layer %d struck nothing", layer);
    return;
  }
  const CPhysicsBody* body = CPhysicsBody::FromEntity(hit.body);
  console.Print("ray on layer %d struck (%.3f, %.3f, %.3f), normal (%.3f, %.3f, %.3f), material %d, object 0x%08X, "
                "body %u%s",
                layer, hit.point.x, hit.point.y, hit.point.z, hit.normal.x, hit.normal.y, hit.normal.z, hit.material,
                hit.object != nullptr ? hit.object->NameHash() : 0u, body != nullptr ? body->Id() : 0u,
                hit.kind == 1 ? " (mesh)" : "");
}

void PrintBody(CConsole& console, const char* list, const CPhysicsBody* body) {
  const kit::Vec3 p = body->GetPosition();
  console.Print("%s body %u: owner 0x%08X, layer %u, group %u, %s, %s%s, at (%.2f, %.2f, %.2f)", list, body->Id(),
                body->GetOwner() != nullptr ? body->GetOwner()->NameHash() : 0u, body->GetCollisionFilterInfo() & 31u,
                body->GetCollisionFilterInfo() >> 16, body->IsFixed() ? "fixed" : "moving",
                body->IsInWorld() ? "in the world" : "out of the world",
                body->IsInWorld() && body->IsActive() ? ", awake" : "", p.x, p.y, p.z);
}

void RunBodiesCommand(CConsole& console, uint32_t) {
  CPhysicsManager& physics = CPhysicsManager::Get();
  for (const CPhysicsBody* body : physics.ActiveBodies()) PrintBody(console, "listed", body);
  for (const CPhysicsBody* body : physics.PendingRemovals()) PrintBody(console, "waiting", body);
  console.Print("physics bodies: %d listed, %zu waiting, %zu template bodies, %d live", physics.ActiveBodyCount(),
                physics.PendingRemovals().size(), physics.TemplateBodyCount(), physics.LiveBodyCount());
}

const bool g_registered = [] {
  CConsole::RegisterCommand("Physics.CheckScene", "runs the physics kit's check scene and prints its hash",
                            CConsole::Get(), &RunCheckSceneCommand);
  CConsole::RegisterCommand("Physics.Ray", "casts a ray through the level's physics world", CConsole::Get(),
                            &RunRayCommand);
  CConsole::RegisterCommand("Physics.Bodies", "lists the physics bodies listed and waiting for removal",
                            CConsole::Get(), &RunBodiesCommand);
  return true;
}();

}  // namespace
