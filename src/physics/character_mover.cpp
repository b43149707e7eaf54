/*
 * Steps a character's root after its animation. Step copies the owner's position into p, and each
 * stage corrects p in turn: gravity, ground probes, loose props, walls, vehicle contact. Only the
 * end of the step hands p back to the owner, so an early return leaves the owner where its own
 * update put it. The movers share a list, a ray counter and the movement flag, which turns the
 * stand-still short cuts off. Write and Read carry the state that one step leaves for the next.
 */
#include "physics/character_mover.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/nav/nav_world.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/time/clock.h"
#include "physics/physics_manager.h"
#include "render/scene_node.h"

namespace {

constexpr float kGravity = -10.0f;
// This caps the distance of one step, not the speed: momentum goes on growing while the cap holds.
constexpr float kMaxFall = -0.5f;
// The probe runs from 0.6 above the root to 0.5 below it, so a character is lifted onto ground up
// to 0.6 higher and set down onto ground up to 0.5 lower.
constexpr float kProbeAbove = 0.6f;
constexpr float kProbeBelow = 0.5f;
constexpr uint32_t kGroundLayer = 12;
constexpr uint32_t kStandStillMs = 5000;
constexpr float kStill = 0.001f;
constexpr int32_t kMissesBeforeFall = 3;

std::vector<CCharacterMover*>& List() {
  static std::vector<CCharacterMover*> list;
  return list;
}
bool g_movement_flag = false;
uint64_t g_rays = 0;

float Distance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// A mass of 0 gets an inverse of 0, which keeps the division out and leaves the velocity at 0.
CCharacterMover::CCharacterMover(CHuman* owner, float radius, float mass)
    : owner_(owner), mass_(mass), inverse_mass_(mass != 0.0f ? 1.0f / mass : 0.0f), radius_(radius) {
  List().push_back(this);
}

CCharacterMover::~CCharacterMover() {
  auto& list = List();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<CCharacterMover*>& CCharacterMover::Movers() { return List(); }
bool CCharacterMover::MovementFlag() { return g_movement_flag; }
void CCharacterMover::SetMovementFlag(bool on) { g_movement_flag = on; }
uint64_t CCharacterMover::RaysCast() { return g_rays; }

void CCharacterMover::Step(float dt) {
  TraceCall("CCharacterMover::Step");
  if (owner_ == nullptr) return;
  // 1. The character's own update; while its ragdoll drives the body
  // nothing more.
  owner_->Update(dt);
  if (!owner_->IsGrounded()) return;
  // 2.
  current_position_ = owner_->Position();
  Vector3 p = current_position_;
  if (enabled_ != 0) {
    // 3. Loose props moving through the level: every mover steps this frame.
    const std::vector<NavObstacleOutline>& outlines = CAIManager::Get().ObstacleOutlines();
    if (!CAIManager::Get().ObstacleProps().IsEmpty()) g_movement_flag = true;
    // 4. Gravity while off the ground.
    if (on_ground_ == 0) {
      // With mass 70 and a step of 1/30 s the first step adds -23.3 of momentum, which is a
      // velocity of -0.333 and a drop of 0.011. The cap of 0.5 is reached at a velocity of -15.
      momentum_.y += mass_ * kGravity * dt;
      velocity_ = Vector3{momentum_.x * inverse_mass_, momentum_.y * inverse_mass_, momentum_.z * inverse_mass_};
      p.y += std::max(velocity_.y * dt, kMaxFall);
    } else {
      momentum_.y = 0.0f;
    }
    // 5. The short cut for a character that stands still (game time, so
    // that replays agree).
    if (!g_movement_flag && CClock::GetGameClock().GetTotal() > kStandStillMs && in_transition_ == 0 &&
        Distance(previous_position_, current_position_) < kStill) {
      // The position compared here is the one the animation gave, before gravity touched p. The
      // step ends without a probe, so the ground state and the miss count stay as they were.
      previous_position_ = current_position_;
      return;
    }
    // 6.
    const CAnimCommand* front = owner_->QueueHead();
    // The transition mark lasts only while a transition command heads the queue; an empty queue
    // clears it too.
    if (front == nullptr || front->kind != anim_kind::kTransition) in_transition_ = 0;
    // 7. The ground probes: layer 12, then 11.
    bool grounded = false;
    const Vector4 from{p.x, p.y + kProbeAbove, p.z, 1.0f};
    const Vector4 to{p.x, p.y - kProbeBelow, p.z, 1.0f};
    CPhysicsManager& physics = CPhysicsManager::Get();
    // The first layer that answers wins: a hit on layer 12 ends the loop even where layer 11 might
    // hold higher ground.
    for (uint32_t layer : {kGroundLayer, kRayLayerSight}) {
      RayHit hit;
      hit.request = 0x01;
      ++rays_;
      ++g_rays;
      if (physics.CastRay(&from, &to, &hit, layer, 0)) {
        p.y = hit.point.y;
        grounded = true;
        if (on_ground_ == 0)
          LOG_INFO("physics", "character 0x%08X lands at (%.2f, %.2f, %.2f) on layer %u", owner_->NameHash(),
                   static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z), layer);
        on_ground_ = 1;
        break;
      }
    }
    // 8.
    if (!g_movement_flag && Distance(previous_position_, p) < kStill) return;
    // 9. Round the loose props' outlines (their front corners already reach
    // forward as the AI manager placed them).
    if (!outlines.empty()) {
      const Vector4 at{p.x, p.y, p.z, 1.0f};
      Vector4 out{};
      if (CNavWorld::AvoidObstacles(CNavWorld::Get(), &at, radius_, &out, outlines, nullptr)) {
        // Only x and z are taken, here and in the wall stages below; the height stays with gravity
        // and the probes.
        p.x = out.x;
        p.z = out.z;
      }
    }
    // 10. The navigation clamp (only for a character with an AI soldier and
    // a neck bone).
    CAISoldier* soldier = owner_->AISoldier();
    VornObject* neck = owner_->BoneNodeSlot(kBoneNodeUpperNeck);
    if (soldier != nullptr && neck != nullptr) {
      CNavWorld* nav = CNavWorld::Get();
      const Vector4 at{p.x, p.y, p.z, 1.0f};
      Vector4 out{};
      if (nav->PushOutOfWalls(&at, radius_, &out, soldier->nav_region, nullptr, false, nullptr, false)) {
        p.x = out.x;
        p.z = out.z;
      }
      const Vector4 n{neck->world.m[12], neck->world.m[13], neck->world.m[14], 1.0f};
      const float hx = n.x - p.x, hz = n.z - p.z;
      // A neck further than the radius from the root means a leaning body, which could reach
      // through a wall while the root stands clear. The neck is tested with half the radius and
      // its correction is added to the root: a neck pushed back by 0.1 moves the root back by 0.1.
      if (std::sqrt(hx * hx + hz * hz) > radius_ &&
          nav->PushOutOfWalls(&n, radius_ * 0.5f, &out, soldier->nav_region, nullptr, false, nullptr, false)) {
        p.x += out.x - n.x;
        p.z += out.z - n.z;
      }
      // The wall contact: the regions the character stands in and next to,
      // and the vehicle outlines there, which may run it over.
      if (soldier->nav_region != nullptr) {
        CList<CNavRegion*> regions;
        // Built anew from p, since the two pushes above may have moved it.
        const Vector4 body{p.x, p.y, p.z, 1.0f};
        CNavWorld::CollectContactRegions(soldier->nav_region, &body, radius_, regions);
        CList<Vector3> used;
        if (nav->ResolveWallContact(owner_, &body, radius_, &out, regions, used)) {
          p.x = out.x;
          p.z = out.z;
        }
      }
    }
    // 11. The fourth miss since the last reset drops the character.
    if (!grounded) {
      // The test uses the count before this miss: the first three misses see 0, 1 and 2, the
      // fourth sees 3 and lets gravity act from the next step.
      const int32_t before = ground_misses_++;
      if (before >= kMissesBeforeFall) {
        on_ground_ = 0;
        ground_misses_ = 0;
      }
    }
  }
  // 12.
  previous_position_ = current_position_ = p;
  // The world matrix is rebuilt only when p differs from the owner's place. A disabled mover did
  // not change p and so writes nothing back.
  const Vector3& at = owner_->Position();
  if (p.x != at.x || p.y != at.y || p.z != at.z) {
    owner_->SetPositionAndHeading(p);
    owner_->UpdateWorldMatrix(true);
  }
}

void CCharacterMover::Write(CBitStream& s) const {
  // Read takes the fields in this same order and kRecordBits counts them: 32 + 3 + 12 * 32 = 419
  // bits. A field added here must be added in all three places.
  s.WriteBits(static_cast<uint32_t>(ground_misses_), 32);
  s.WriteBool(on_ground_ != 0);
  s.WriteBool(enabled_ != 0);
  s.WriteBool(in_transition_ != 0);
  for (const Vector3* v : {&previous_position_, &velocity_, &current_position_, &momentum_}) {
    s.WriteFloat(v->x);
    s.WriteFloat(v->y);
    s.WriteFloat(v->z);
  }
}

bool CCharacterMover::Read(CBitStream& s) {
  // The first test keeps the unsigned subtraction from wrapping when the position lies past the
  // end.
  if (s.GetSize() < s.GetPosition() || uint64_t{s.GetSize()} - s.GetPosition() < kRecordBits) return false;
  ground_misses_ = static_cast<int32_t>(s.ReadBits(32));
  on_ground_ = s.ReadBool() ? 1 : 0;
  enabled_ = s.ReadBool() ? 1 : 0;
  in_transition_ = s.ReadBool() ? 1 : 0;
  for (Vector3* v : {&previous_position_, &velocity_, &current_position_, &momentum_}) {
    v->x = s.ReadFloat();
    v->y = s.ReadFloat();
    v->z = s.ReadFloat();
  }
  return true;
}
