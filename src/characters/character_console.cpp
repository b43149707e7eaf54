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
//   Char.Info [NAME]             prints each character's queue, clip,
//                                fraction and detail level, a soldier's
//                                pose, place, move mode, path node and aim, its
//                                ragdoll (limp, motor) and its mover; a
//                                soldier's health, wound stage and phase,
//                                weapon and magazine
//   Char.Pose P                  every soldier changes to pose P (0..41 or
//                                a name such as IDLE_KNL)
//   Char.Walk [NAME] X Z [KIND [END]]
//                                every soldier (or NAME alone, soldier or
//                                civilian) walks to the point X, Z away
//                                from where it stands, with movement kind
//                                KIND (0 walk; a civilian's gait 0..3),
//                                ending in pose END
//   Char.Face DEGREES            every soldier turns to face the heading
//   Char.Queue                   prints each soldier's queued commands by
//                                clip name, kind and blends
//   Char.Clip NAME CLIP [VEHICLE] the character NAME (soldier or civilian)
//                                plays CLIP (a name or 0x
//                                and eight hex digits) as an action clip,
//                                getting into or out of VEHICLE when given:
//                                the clip's events swing the vehicle's
//                                doors and start the ride (a rider lets
//                                go of its vehicle first)
//   Char.Say NAME LINE           the soldier NAME speaks LINE of his voice
//                                ("vo_<voice>_<LINE>"): its sound, subtitle
//                                and face track
//   Char.Event NAME EVENT [ARG]  the character NAME (soldier or civilian)
//                                acts on the clip event EVENT with the
//                                argument ARG (each a name or 0x and eight
//                                hex digits; no argument: 0), as when a clip
//                                passes it: the smoking props, footsteps,
//                                doors, hand props
//
// A command given before the level's first frame is held until then.
#include "characters/character_console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ai/ai_soldier.h"
#include "ai/ai_voice.h"
#include "characters/civilian.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/math/angles.h"
#include "core/math/vector_ops.h"
#include "core/text/whole_number.h"
#include "physics/character_mover.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {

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
  if (console.GetArgCount() >= 3 && console.GetArgString(2, name)) clip = ConsoleNameHash(name);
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
  for (CHuman* character : CWorldRegistry::Get().characters)
    h = CHumanRagdoll::HashBodies(character->Ragdoll(), h);
  console.Print("Char.Hash: %016llX", static_cast<unsigned long long>(h));
}

template <typename F>
int ForEachSoldier(F f) {
  int count = 0;
  for (CHuman* h : CWorldRegistry::Get().characters) {
    if (h->AsSoldierHuman() == nullptr || !h->IsType(kTypeCSoldier)) continue;
    f(static_cast<CSoldier*>(h));
    ++count;
  }
  return count;
}

int32_t PoseArgument(const std::string& text) {
  int64_t value = 0;
  if (ParseWholeInt(text, value)) return value >= 0 && value < 42 ? static_cast<int32_t>(value) : -2;
  const int32_t pose = CSoldier::FindPoseByName(CrcString(0, text.c_str()));
  return pose >= 0 ? pose : -2;
}

void Pose(CConsole& console, uint32_t) {
  std::string text;
  const int32_t pose = console.GetArgCount() == 2 && console.GetArgString(1, text) ? PoseArgument(text) : -2;
  if (pose < 0) {
    console.Print("usage: Char.Pose P (0..41 or a pose name)");
    return;
  }
  const int n = ForEachSoldier([&](CSoldier* s) { s->SetPose(pose); });
  console.Print("Char.Pose: %d soldiers to %s", n, soldier_graph::PoseName(pose));
}

void Walk(CConsole& console, uint32_t) {
  float x = 0.0f;
  float z = 0.0f;
  float kind = 0.0f;
  std::string endText;
  int32_t endPose = -1;
  // A first word that is not a number names the one soldier who walks.
  std::string name;
  bool named = false;
  if (console.GetArgString(1, name) && !name.empty()) {
    char* end = nullptr;
    static_cast<void>(std::strtof(name.c_str(), &end));
    named = end == name.c_str() || *end != '\0';
  }
  const int first = named ? 2 : 1;
  const uint32_t only = named ? ConsoleNameHash(name) : 0;
  const int args = console.GetArgCount() - (first - 1);
  bool ok = args >= 3 && args <= 5 && console.GetArgFloat(first, x) && console.GetArgFloat(first + 1, z);
  if (ok && args >= 4) ok = console.GetArgFloat(first + 2, kind) && kind >= 0.0f && kind < 16.0f;
  if (ok && args >= 5) {
    ok = console.GetArgString(first + 3, endText);
    endPose = ok ? PoseArgument(endText) : -2;
    ok = ok && endPose >= 0;
  }
  if (!ok) {
    console.Print("usage: Char.Walk [NAME] X Z [KIND [END_POSE]]");
    return;
  }
  int accepted = 0;
  const float length = std::sqrt(x * x + z * z);
  const Vector3 facing = length > 0.0f ? Vector3{x / length, 0.0f, z / length} : Vector3{0.0f, 0.0f, 1.0f};
  const int n = ForEachSoldier([&](CSoldier* s) {
    if (only != 0 && s->NameHash() != only) return;
    const Vector3& p = s->Position();
    const SoldierPathPoint point{p.x + x, p.y, p.z + z};
    if (s->SetPath(&point, 1, static_cast<int32_t>(kind), endPose, facing, false)) ++accepted;
  });
  // A named civilian walks too: KIND is its gait (0..3), END one of its
  // five poses.
  int civilians = 0;
  if (only != 0) {
    for (CHuman* h : CWorldRegistry::Get().characters) {
      if (h->NameHash() != only || !h->IsType(kTypeCCivilian)) continue;
      auto* civilian = static_cast<CCivilian*>(h);
      ++civilians;
      const Vector3& p = civilian->Position();
      const Vector3 point{p.x + x, p.y, p.z + z};
      const int32_t gait = static_cast<int32_t>(kind);
      if (gait >= kCivilianGaitCount || endPose >= kCivilianPoseCount) {
        console.Print("Char.Walk: a civilian walks in gait 0..3 and ends in pose 0..4");
        return;
      }
      if (civilian->SetPath(&point, 1, gait, endPose, facing)) ++accepted;
    }
  }
  if (civilians > 0) {
    console.Print("Char.Walk: %d of %d civilians on their way", accepted, civilians);
    return;
  }
  console.Print("Char.Walk: %d of %d soldiers on their way", accepted, n);
}

void Face(CConsole& console, uint32_t) {
  float degrees = 0.0f;
  if (console.GetArgCount() != 2 || !console.GetArgFloat(1, degrees) || !std::isfinite(degrees)) {
    console.Print("usage: Char.Face DEGREES");
    return;
  }
  const float radians = WrapAngle(degrees * 0.017453292f);
  const int n = ForEachSoldier([&](CSoldier* s) { s->SetTargetHeading(radians); });
  console.Print("Char.Face: %d soldiers to %.1f degrees", n, static_cast<double>(degrees));
}

void Queue(CConsole& console, uint32_t) {
  int index = 0;
  ForEachSoldier([&](CSoldier* s) {
    console.Print("Soldier %d: pose %s, %d commands", index++, soldier_graph::PoseName(s->Pose()),
                  s->QueueLength());
    for (const CAnimCommand* c = s->QueueHead(); c != nullptr; c = c->next) {
      const char* name = soldier_graph::ClipName(c->clip->id);
      const char* mix = c->mix_clip != nullptr ? soldier_graph::ClipName(c->mix_clip->id) : nullptr;
      console.Print("  kind %d, pose %d, %s, mix %.2f %s, blend %.2f/%.2f, time %.3f of %.3f", c->kind, c->id,
                    name != nullptr ? name : "?", static_cast<double>(c->mix), mix != nullptr ? mix : "-",
                    static_cast<double>(c->blend_in), static_cast<double>(c->blend_out),
                    static_cast<double>(c->time), static_cast<double>(c->length));
    }
  });
}

void Clip(CConsole& console, uint32_t) {
  std::string name;
  std::string clipName;
  std::string vehicle;
  const int args = console.GetArgCount();
  if (args < 3 || args > 4 || !console.GetArgString(1, name) || !console.GetArgString(2, clipName) ||
      (args == 4 && !console.GetArgString(3, vehicle))) {
    console.Print("usage: Char.Clip NAME CLIP [VEHICLE]");
    return;
  }
  const uint32_t who = ConsoleNameHash(name);
  const uint32_t clip = ConsoleNameHash(clipName);
  for (CHuman* h : CWorldRegistry::Get().characters) {
    if (h->NameHash() != who) continue;
    CHuman* s = h;
    if (!vehicle.empty()) s->SetVehicleNameHash(ConsoleNameHash(vehicle));
    // A rider is still while it rides: getting off, it lets go first.
    if (s->IsAttachedToVehicle()) s->SetAttachedToVehicle(false);
    const bool queued = s->PlayActionClip(clip, 0, -1, -1, true, true, nullptr);
    console.Print("Char.Clip: %s %s clip 0x%08X", name.c_str(), queued ? "plays" : "cannot play", clip);
    return;
  }
  console.Print("Char.Clip: no character %s", name.c_str());
}

void Event(CConsole& console, uint32_t) {
  std::string name;
  std::string event;
  std::string argument;
  const int args = console.GetArgCount();
  if (args < 3 || args > 4 || !console.GetArgString(1, name) || !console.GetArgString(2, event) ||
      (args == 4 && !console.GetArgString(3, argument))) {
    console.Print("usage: Char.Event NAME EVENT [ARG]");
    return;
  }
  const uint32_t who = ConsoleNameHash(name);
  const uint32_t hash = ConsoleNameHash(event);
  const uint32_t value = argument.empty() ? 0u : ConsoleNameHash(argument);
  for (CHuman* h : CWorldRegistry::Get().characters) {
    if (h->NameHash() != who) continue;
    h->OnAnimationEvent(hash, value);
    console.Print("Char.Event: %s acts on event 0x%08X (argument 0x%08X)", name.c_str(), hash, value);
    return;
  }
  console.Print("Char.Event: no character %s", name.c_str());
}

// A character speaks a line of its voice ("vo_<voice>_<LINE>") through its
// soldier's voice, with the line's sound, subtitle and face.
void Say(CConsole& console, uint32_t) {
  std::string name;
  std::string line;
  if (console.GetArgCount() != 3 || !console.GetArgString(1, name) || !console.GetArgString(2, line)) {
    console.Print("usage: Char.Say NAME LINE");
    return;
  }
  CCore* core = CSpawnManager::Get().FindCore(ConsoleNameHash(name));
  auto* soldier = core != nullptr ? static_cast<CAISoldier*>(core->GetAISoldier()) : nullptr;
  if (soldier == nullptr) {
    console.Print("Char.Say: no soldier %s", name.c_str());
    return;
  }
  soldier->voice.SayAt(line.c_str(), -1, 0, 10.0f, CAIVoiceLine::kSpeakerPrefix, nullptr);
  console.Print("Char.Say: %s says %s", name.c_str(), line.c_str());
}

void Info(CConsole& console, uint32_t) {
  // Only the character of that name, when one is given.
  std::string name;
  const uint32_t only = console.GetArgString(1, name) ? ConsoleNameHash(name) : 0;
  const auto& characters = CWorldRegistry::Get().characters;
  for (size_t i = 0; i < characters.size(); ++i) {
    const CHuman* h = characters[i];
    if (only != 0 && h->NameHash() != only) continue;
    const CAnimCommand* front = h->QueueHead();
    const float fraction = front != nullptr && front->length > 0.0f ? front->time / front->length : 0.0f;
    console.Print("Char %zu: queue %d, kind %d, clip 0x%08X, fraction %.3f, detail level %d", i,
                  h->QueueLength(), front != nullptr ? front->kind : -1,
                  front != nullptr ? front->clip->id : 0u, static_cast<double>(fraction), h->DetailLevel());
    const Vector3& p = h->Position();
    if (h->IsType(kTypeCSoldier)) {
      const auto* s = static_cast<const CSoldier*>(h);
      console.Print(
          "  soldier: pose %s at (%.3f, %.3f, %.3f), move mode %d, kind %d, path node %d, heading %.3f, "
          "aim %.3f/%.3f",
          soldier_graph::PoseName(s->Pose()), static_cast<double>(p.x), static_cast<double>(p.y),
          static_cast<double>(p.z), s->MoveMode(), s->MovementKind(), s->PathNodeIndex(),
          static_cast<double>(s->Heading()), static_cast<double>(s->AimYaw()),
          static_cast<double>(s->AimPitch()));
      const CWeapon* w = s->Weapon();
      console.Print("  soldier: health %d, wound stage %d (%.1f s), wounded phase %d, posture %d, weapon %d, "
                    "magazine %d",
                    s->HealthState(), s->WoundStage(), static_cast<double>(s->WoundTimer()), s->WoundedPhase(),
                    s->LyingPosture(), w != nullptr ? w->weaponId : 0, w != nullptr ? w->magazineCount : 0);
      const CSoldier* aider = s->Aider();
      const CSoldier* carried = s->CarriedSoldier();
      console.Print("  soldier: team rounds %d, weapon carry %d%s%s, carried by 0x%08X, carrying 0x%08X",
                    s->PooledRounds(), s->WeaponCarryMode(), s->WeaponIsFree() ? " (let go)" : "",
                    s->MannedGun() != nullptr ? ", manning a gun" : "", aider != nullptr ? aider->NameHash() : 0u,
                    carried != nullptr ? carried->NameHash() : 0u);
    }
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
      console.Print(
          "  ragdoll: %d awake, centre of gravity (%.2f, %.2f, %.2f)%s, %s (%.2f, %.2f, %.2f)", awake,
          static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.z),
          r->IsAtRest() ? ", at rest" : "",
          r->NavRegion() != nullptr ? "on the navigation mesh at" : "off the navigation mesh, last at",
          static_cast<double>(r->NavPosition().x), static_cast<double>(r->NavPosition().y),
          static_cast<double>(r->NavPosition().z));
      console.Print(
          "  ragdoll: %d bodies, %d constraints, %s, limp %.2f s, motor %.2f (target %.2f), blast %.2f s",
          r->BodyCount(), r->ConstraintCount(), r->IsLimp() ? "limp" : "keyframed",
          static_cast<double>(r->LimpTime()), static_cast<double>(r->MotorStrength()),
          static_cast<double>(r->StrengthTarget()), static_cast<double>(r->BlastTime()));
    } else {
      console.Print("  no ragdoll");
    }
    if (const CCharacterMover* m = h->Mover()) {
      console.Print("  mover: at (%.2f, %.2f, %.2f), %s, %s, misses %d, rays %u", static_cast<double>(p.x),
                    static_cast<double>(p.y), static_cast<double>(p.z),
                    m->OnGround() ? "grounded" : "falling", m->Enabled() ? "enabled" : "disabled",
                    m->GroundMisses(), m->Rays());
    }
  }
  console.Print("%zu characters", characters.size());
}

}  // namespace

CSoldier* SpawnSampleSoldier(float height, uint32_t idleClip) {
  CSoldier* soldier = static_cast<CSoldier*>(CGameObject::FromSerializable(CSoldier::Create()));
  if (soldier == nullptr) return nullptr;
  if (!soldier->InitSkeleton(kSampleSoldierModel, kSampleSoldierHead, idleClip) ||
      soldier->BoneCount() == 0) {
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
  CConsole::RegisterCommand("Char.Spawn",
                            "places a soldier at the camera's look-at point: Char.Spawn [HEIGHT] [CLIP]",
                            console, Spawn);
  CConsole::RegisterCommand("Char.Limp",
                            "every character goes limp after SECONDS of game time: Char.Limp [SECONDS]",
                            console, Limp);
  CConsole::RegisterCommand("Char.Blast", "a blast at each ragdoll's centre of gravity: Char.Blast X Y Z",
                            console, Blast);
  CConsole::RegisterCommand("Char.Hash", "a hash of every ragdoll body's transform and velocities", console,
                            Hash);
  CConsole::RegisterCommand("Char.Pose", "every soldier changes to a pose: Char.Pose P", console, Pose);
  CConsole::RegisterCommand(
      "Char.Walk", "every soldier (or NAME's) walks X, Z away: Char.Walk [NAME] X Z [KIND [END_POSE]]", console,
      Walk);
  CConsole::RegisterCommand("Char.Face", "every soldier turns to a heading: Char.Face DEGREES", console,
                            Face);
  CConsole::RegisterCommand("Char.Queue", "each soldier's queued commands", console, Queue);
  CConsole::RegisterCommand("Char.Say", "a soldier speaks a line of his voice, with its face: Char.Say NAME LINE",
                            console, Say);
  CConsole::RegisterCommand("Char.Clip", "a character plays an action clip: Char.Clip NAME CLIP [VEHICLE]", console,
                            Clip);
  CConsole::RegisterCommand("Char.Event", "a character acts on a clip event: Char.Event NAME EVENT [ARG]", console,
                            Event);
  CConsole::RegisterCommand("Char.Info", "queue, clip, detail level, ragdoll and mover of each character (or NAME's)",
                            console, Info);
  return true;
}();
}  // namespace
