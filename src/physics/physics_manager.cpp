#include "physics/physics_manager.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/time/clock.h"
#include "physics/physics_kit.h"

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
  // The level's bodies, collision and world are not built yet.
  NoteStandIn("CPhysicsManager::ShutdownLevel");
  bodies = 0;
  wall_bodies.clear();
  StopPhysicsKit();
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
  // The world, its filter and the level collision are not built yet.
  NoteStandIn("CPhysicsManager::InitLevel");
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

void CPhysicsManager::SettleWorld() { TraceCall("CPhysicsManager::SettleWorld"); }
void CPhysicsManager::CreateBodiesForObject(const VornObject*, uint32_t) {
  TraceCall("CPhysicsManager::CreateBodiesForObject");
  ++bodies;
}

void ReadTanksIni() { TraceCall("ReadTanksIni"); }
void LoadVehicleWeaponTuning() { TraceCall("LoadVehicleWeaponTuning"); }
void CPhysicsManager::Serialize(CBitStream&, int) { TraceCall("CPhysicsManager::Serialize"); }
