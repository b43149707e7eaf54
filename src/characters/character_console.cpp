// Debug-console commands of the characters.
//
//   Char.Spawn [HEIGHT] [CLIP]   places a soldier (the sample model, set
//                                "soldier", with its head) at the camera's
//                                look-at point, on the ground, HEIGHT above
//                                it when given, playing CLIP as its idle loop
//                                (a name or 0x and eight hex digits)
//   Char.Limp [SECONDS]          every character goes limp (its ragdoll
//                                takes the body) after SECONDS of game
//                                time (at the next frame without)
//   Char.Blast X Y Z             a blast of force (X, Y, Z) at each limp
//                                character's centre of gravity
//   Char.Hash                    prints a hash of every ragdoll body's
//                                transform and velocities
//   Char.Info                    prints each character's queue, clip,
//                                fraction and detail level, its ragdoll
//                                (limp, motor) and its mover (ground, rays)
//
// A command given before the level's first frame is held until then.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "characters/character_console.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/math/vector_ops.h"
#include "physics/character_mover.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "world/world_services.h"

namespace {

uint32_t NameHashOf(const std::string& text) {
  if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str() + 2, &end, 16);
    if (end != nullptr && *end == '\0') return static_cast<uint32_t>(value);
  }
  return CrcString(0, text.c_str());
}

// Where the camera looks: the first thing its forward ray meets within 100
// units, else 5 units ahead of the eye.
Vector3 LookAtPoint() {
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (camera == nullptr) return Vector3{0.0f, 0.0f, 0.0f};
  const float* f = camera->world.Row(0);
  const float* e = camera->world.Row(3);
  const Vector4 from{e[0], e[1], e[2], 1.0f};
  const Vector4 to{e[0] + f[0] * 100.0f, e[1] + f[1] * 100.0f, e[2] + f[2] * 100.0f, 1.0f};
  RayHit hit;
  if (CPhysicsManager::Get().CastRay(&from, &to, &hit, 11, 0)) return hit.point;
  return Vector3{e[0] + f[0] * 5.0f, e[1] + f[1] * 5.0f, e[2] + f[2] * 5.0f};
}

void Spawn(CConsole& console, uint32_t) {
  float height = 0.0f;
  if (console.GetArgCount() >= 2 && !console.GetArgFloat(1, height)) {
    console.Print("usage: Char.Spawn [HEIGHT] [CLIP]");
    return;
  }
  uint32_t clip = 0;
  std::string name;
  if (console.GetArgCount() >= 3 && console.GetArgString(2, name)) clip = NameHashOf(name);
  CSoldier* soldier = SpawnSampleSoldier(height, clip);
  if (soldier == nullptr) {
    console.Print("Char.Spawn: the \"soldier\" animation set or the sample model is not loaded");
    return;
  }
  const Vector3& p = soldier->Position();
  console.Print("Char.Spawn: soldier at (%.3f, %.3f, %.3f), %d bones", static_cast<double>(p.x),
                static_cast<double>(p.y), static_cast<double>(p.z), soldier->BoneCount());
}

void Limp(CConsole& console, uint32_t) {
  float seconds = 0.0f;
  if (console.GetArgCount() >= 2 && (!console.GetArgFloat(1, seconds) || seconds < 0.0f)) {
    console.Print("usage: Char.Limp [SECONDS]");
    return;
  }
  int count = 0;
  for (CHuman* h : CWorldRegistry::Get().characters) {
    h->ScheduleRagdoll(seconds);
    ++count;
  }
  console.Print("Char.Limp: %d characters go limp in %.2f s", count, static_cast<double>(seconds));
}

void Blast(CConsole& console, uint32_t) {
  float f[3] = {0.0f, 0.0f, 0.0f};
  if (console.GetArgCount() != 4 || !console.GetArgFloat(1, f[0]) || !console.GetArgFloat(2, f[1]) ||
      !console.GetArgFloat(3, f[2])) {
    console.Print("usage: Char.Blast X Y Z");
    return;
  }
  int count = 0;
  for (CHuman* h : CWorldRegistry::Get().characters) {
    CHumanRagdoll* ragdoll = h->Ragdoll();
    const CPhysicsBody* cog = ragdoll != nullptr ? ragdoll->SlotBody(kRagdollCog) : nullptr;
    if (cog == nullptr) continue;
    const kit::Vec3 at = cog->GetPosition();
    CHumanRagdoll::SetBlast(Vector3{f[0], f[1], f[2]}, ragdoll, Vector3{at.x, at.y, at.z});
    ++count;
  }
  console.Print("Char.Blast: %d ragdolls", count);
}

void Hash(CConsole& console, uint32_t) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (CHuman* character : CWorldRegistry::Get().characters) h = CHumanRagdoll::HashBodies(character->Ragdoll(), h);
  console.Print("Char.Hash: %016llX", static_cast<unsigned long long>(h));
}

void Info(CConsole& console, uint32_t) {
  const auto& characters = CWorldRegistry::Get().characters;
  for (size_t i = 0; i < characters.size(); ++i) {
    const CHuman* h = characters[i];
    const CAnimCommand* front = h->QueueHead();
    const float fraction = front != nullptr && front->length > 0.0f ? front->time / front->length : 0.0f;
    console.Print("Char %zu: queue %d, kind %d, clip 0x%08X, fraction %.3f, detail level %d", i, h->QueueLength(),
                  front != nullptr ? front->kind : -1, front != nullptr ? front->clip->id : 0u,
                  static_cast<double>(fraction), h->DetailLevel());
    const Vector3& p = h->Position();
    if (const CHumanRagdoll* r = h->Ragdoll()) {
      int awake = 0;
      float fastest = 0.0f;
      for (int b = 0; b < r->BodyCount(); ++b) {
        if (r->Body(b) == nullptr) continue;
        if (r->Body(b)->IsActive()) ++awake;
        fastest = std::max(fastest, kit::Length(r->Body(b)->GetLinearVelocity()));
        fastest = std::max(fastest, kit::Length(r->Body(b)->GetAngularVelocity()));
      }
      console.Print("  ragdoll: fastest body %.3f", static_cast<double>(fastest));
      const CPhysicsBody* cog = r->SlotBody(kRagdollCog);
      const kit::Vec3 c = cog != nullptr ? cog->GetPosition() : kit::Vec3{};
      console.Print("  ragdoll: %d awake, centre of gravity (%.2f, %.2f, %.2f)%s, %s (%.2f, %.2f, %.2f)", awake,
                    static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.z),
                    r->IsAtRest() ? ", at rest" : "", r->NavRegion() != nullptr ? "on the navigation mesh at" : "off the navigation mesh, last at",
                    static_cast<double>(r->NavPosition().x), static_cast<double>(r->NavPosition().y),
                    static_cast<double>(r->NavPosition().z));
      console.Print("  ragdoll: %d bodies, %d constraints, %s, limp %.2f s, motor %.2f (target %.2f), blast %.2f s",
                    r->BodyCount(), r->ConstraintCount(), r->IsLimp() ? "limp" : "keyframed",
                    static_cast<double>(r->LimpTime()), static_cast<double>(r->MotorStrength()),
                    static_cast<double>(r->StrengthTarget()), static_cast<double>(r->BlastTime()));
    } else {
      console.Print("  no ragdoll");
    }
    if (const CCharacterMover* m = h->Mover()) {
      console.Print("  mover: at (%.2f, %.2f, %.2f), %s, %s, misses %d, rays %u", static_cast<double>(p.x),
                    static_cast<double>(p.y), static_cast<double>(p.z), m->OnGround() ? "grounded" : "falling",
                    m->Enabled() ? "enabled" : "disabled", m->GroundMisses(), m->Rays());
    }
  }
  console.Print("%zu characters", characters.size());
}

}  // namespace

CSoldier* SpawnSampleSoldier(float height, uint32_t idleClip) {
  CSoldier* soldier = static_cast<CSoldier*>(CGameObject::FromSerializable(CSoldier::Create()));
  if (soldier == nullptr) return nullptr;
  if (!soldier->InitSkeleton(kSampleSoldierModel, kSampleSoldierHead, idleClip) || soldier->BoneCount() == 0) {
    soldier->Release();
    return nullptr;
  }
  Vector3 at = LookAtPoint();
  soldier->SetPositionAndHeading(at);
  soldier->SnapToGround(at);
  if (height != 0.0f) {
    at = soldier->Position();
    at.y += height;
    soldier->SetPositionAndHeading(at);
  }
  soldier->UpdateBones();
  CWorldRegistry::Get().AddCharacter(soldier);
  soldier->Release();
  return soldier;
}

namespace {
const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Char.Spawn", "places a soldier at the camera's look-at point: Char.Spawn [HEIGHT] [CLIP]",
                            console, Spawn);
  CConsole::RegisterCommand("Char.Limp", "every character goes limp after SECONDS of game time: Char.Limp [SECONDS]",
                            console, Limp);
  CConsole::RegisterCommand("Char.Blast", "a blast at each ragdoll's centre of gravity: Char.Blast X Y Z", console,
                            Blast);
  CConsole::RegisterCommand("Char.Hash", "a hash of every ragdoll body's transform and velocities", console, Hash);
  CConsole::RegisterCommand("Char.Info", "queue, clip, detail level, ragdoll and mover of each character", console,
                            Info);
  return true;
}();
}  // namespace
