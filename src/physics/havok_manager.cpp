/*
 * Keeps the figures of the physics step: the last step and sub-step lengths, the number of steps,
 * and a body count that ShutdownLevel sets back to 0.
 */
#include "physics/havok_manager.h"

#include "core/debug/call_trace.h"
#include "core/time/clock.h"

CHavokManager& CHavokManager::Get() {
  static CHavokManager manager;
  return manager;
}

void CHavokManager::Update(float step_seconds) {
  TraceCall("CHavokManager::Update");
  // A step of 0 or less leaves the last figures standing and is not counted.
  if (step_seconds > 0.0f) {
    const bool slow_motion = CClock::GetGameClock().GetScale() <= 0.1f;
    last_world_step = step_seconds;
    // A step of 1/60 s is cut into four of 1/240 s, but at a clock scale of 0.1 or less it is
    // taken whole.
    last_substep = slow_motion ? step_seconds : step_seconds / 4.0f;
    ++world_steps;
  }
}

void CHavokManager::ShutdownLevel() {
  TraceCall("CHavokManager::ShutdownLevel");
  bodies = 0;
}

uint32_t ComputeSoldierPhysicsChecksum(const CHavokManager& manager) {
  return manager.ComputeSoldierPhysicsChecksum();
}

void CHavokManager::InitLevel() { TraceCall("CHavokManager::InitLevel"); }
void CHavokManager::SettleWorld() { TraceCall("CHavokManager::SettleWorld"); }
void CHavokManager::CreateBodiesForObject(const VornObject*, uint32_t) {
  TraceCall("CHavokManager::CreateBodiesForObject");
  ++bodies;
}

void ReadTanksIni() { TraceCall("ReadTanksIni"); }
void LoadVehicleWeaponTuning() { TraceCall("LoadVehicleWeaponTuning"); }
void CHavokManager::Serialize(CBitStream&, int) { TraceCall("CHavokManager::Serialize"); }
