#include "physics/physics_manager.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/time/clock.h"
#include "physics/physics_body.h"
#include "physics/physics_kit.h"
#include "platform/physics/kit_world.h"
#include "world/game_object.h"

CPhysicsManager& CPhysicsManager::Get() {
  static CPhysicsManager manager;
  return manager;
}

void CPhysicsManager::Update(float step_seconds) {
  TraceCall("CPhysicsManager::Update");
  if (step_seconds > 0.0f) {
    const bool slow_motion = CClock::GetGameClock().GetScale() <= 0.1f;
    last_world_step = step_seconds;
    last_substep = slow_motion ? step_seconds : step_seconds / 4.0f;
    ++world_steps;
  }
}

void CPhysicsManager::ShutdownLevel() {
  TraceCall("CPhysicsManager::ShutdownLevel");
  // The level collision, the contact sounds and the templates' kit objects
  // are not built yet.
  NoteStandIn("CPhysicsManager::ShutdownLevel");
  for (CPhysicsBody* body : active_) {
    body->flags_ &= static_cast<uint16_t>(~CPhysicsBody::kFlagListed);
    body->RemoveReference();
  }
  active_.clear();
  // Owners let go of their bodies now, while the kit that made them runs.
  for (CPhysicsBody* body = live_head_; body != nullptr;) {
    CPhysicsBody* next = body->nextLive_;
    if (CGameObject* owner = body->GetOwner()) {
      if (owner->GetBody() == body) {
        CGameObject::ReleaseBody(owner, false);
      } else {
        body->SetOwner(nullptr);
      }
    }
    body = next;
  }
  if (world_ != nullptr) {
    world_->RemoveReference();
    world_ = nullptr;
  }
  on_ = false;
  next_body_id_ = 1;
  bodies = 0;
  wall_bodies.clear();
  StopPhysicsKit();
}

void CPhysicsManager::AddBodyToWorld(CPhysicsBody* body, bool force) {
  if (body == nullptr || world_ == nullptr || body->IsInWorld()) return;
  if ((body->Flags() & CPhysicsBody::kFlagRemoved) != 0 && !force) return;
  if (CGameObject* owner = body->GetOwner()) {
    body->SetTransformFromMatrix(owner->world);
  }
  if (!world_->AddEntity(body, true)) return;
  body->NotifyEntityAdded();
  AddActiveBody(body);
}

void CPhysicsManager::RemoveBodyFromWorld(CPhysicsBody* body) {
  if (body == nullptr || body->GetOwner() == nullptr || body->GetWorld() == nullptr) return;
  body->GetWorld()->RemoveEntity(body);
  AddActiveBody(body);
}

void CPhysicsManager::AddActiveBody(CPhysicsBody* body) {
  if (!on_ || body == nullptr) return;
  if ((body->Flags() & (CPhysicsBody::kFlagListed | CPhysicsBody::kFlagTransient)) != 0) return;
  body->flags_ |= CPhysicsBody::kFlagListed;
  body->AddReference();
  active_.push_back(body);
}

void CPhysicsManager::EnterLiveBody(CPhysicsBody* body) {
  body->prevLive_ = nullptr;
  body->nextLive_ = live_head_;
  if (live_head_ != nullptr) live_head_->prevLive_ = body;
  live_head_ = body;
  ++live_count_;
}

void CPhysicsManager::LeaveLiveBody(CPhysicsBody* body) {
  if (body->prevLive_ != nullptr) {
    body->prevLive_->nextLive_ = body->nextLive_;
  } else if (live_head_ == body) {
    live_head_ = body->nextLive_;
  } else {
    return;
  }
  if (body->nextLive_ != nullptr) body->nextLive_->prevLive_ = body->prevLive_;
  body->prevLive_ = body->nextLive_ = nullptr;
  --live_count_;
}

void CPhysicsManager::AddWallBody(const Vector4* a, const Vector4* b, uint32_t id) {
  NoteStandIn("CPhysicsManager::AddWallBody");
  if (a == nullptr || b == nullptr) return;
  wall_bodies.push_back(WallBody{id, {a->x, a->y, a->z}, {b->x, b->y, b->z}});
}

void CPhysicsManager::RemoveWallBody(uint32_t id) {
  NoteStandIn("CPhysicsManager::RemoveWallBody");
  for (auto it = wall_bodies.begin(); it != wall_bodies.end(); ++it) {
    if (it->id == id) {
      wall_bodies.erase(it);
      return;
    }
  }
}

uint32_t ComputeSoldierPhysicsChecksum(const CPhysicsManager& manager) {
  return manager.ComputeSoldierPhysicsChecksum();
}

void CPhysicsManager::InitLevel() {
  TraceCall("CPhysicsManager::InitLevel");
  StartPhysicsKit();
  // The world with the game's settings; its collision filter, border and
  // contact listener, and the level collision, are not built yet.
  NoteStandIn("CPhysicsManager::InitLevel");
  if (world_ == nullptr) world_ = new kit::World(kit::WorldCinfo{});
  on_ = false;
}
void CPhysicsManager::SettleWorld() {
  TraceCall("CPhysicsManager::SettleWorld");
  // The settling steps wait for the level collision.
  NoteStandIn("CPhysicsManager::SettleWorld");
  on_ = true;
}
bool CPhysicsManager::CastRay(const Vector4* from, const Vector4* to, RayHit* hit, uint32_t layer,
                              uint32_t system_group) {
  (void)from;
  (void)to;
  (void)hit;
  (void)layer;
  (void)system_group;
  NoteStandIn("CPhysicsManager::CastRay");
  return false;
}
void CPhysicsManager::CreateBodiesForObject(const VornObject*, uint32_t) {
  TraceCall("CPhysicsManager::CreateBodiesForObject");
  ++bodies;
}

void ReadTanksIni() { TraceCall("ReadTanksIni"); }
void LoadVehicleWeaponTuning() { TraceCall("LoadVehicleWeaponTuning"); }
void CPhysicsManager::Serialize(CBitStream&, int) { TraceCall("CPhysicsManager::Serialize"); }
