/*
 * Gathers the simulation checksums by asking each owning singleton in turn and folding the answers
 * with XOR on request. Single values, the five-value snapshot and the combined value share the
 * same getters, so they are computed the same way. The only state kept here is a count of combined
 * values, which the console command prints next to the live checksums.
 */
#include "ui/state_sync_checksums.h"

#include <atomic>

#include "ai/ai_manager.h"
#include "core/debug/console.h"
#include "core/time/game_random.h"
#include "net/net_session.h"
#include "physics/physics_manager.h"
#include "script/script_manager.h"
#include "world/world_services.h"

namespace {
// Relaxed order is enough, because the count guards no other data.
std::atomic<uint64_t> g_combined_count{0};
}  // namespace

uint32_t GetRandomStateChecksum() { return CGameRandom::Get().GetChecksum(); }

uint32_t GetSoldierPhysicsChecksum() { return ComputeSoldierPhysicsChecksum(CPhysicsManager::Get()); }

uint32_t GetScriptChecksum() { return CScriptManager::Get().ComputeSyncChecksum(); }

uint32_t GetProjectileChecksum() { return CProjectileManager::Get().Checksum(); }

uint32_t GetAIChecksum() { return CAIManager::Get().ComputeChecksum(); }

uint32_t StoreSoldierPhysicsChecksum() {
  // Computed once, so the stored and the returned value are the same.
  const uint32_t value = ComputeSoldierPhysicsChecksum(CPhysicsManager::Get());
  CNetSession::Get().current_world_checksum = value;
  return value;
}

StateSyncValues ComputeStateSyncValues() {
  StateSyncValues values;
  values.random = GetRandomStateChecksum();
  values.physics = GetSoldierPhysicsChecksum();
  values.scripts = GetScriptChecksum();
  values.projectiles = GetProjectileChecksum();
  values.ai = GetAIChecksum();
  return values;
}

uint32_t ComputeCombinedStateChecksum() {
  g_combined_count.fetch_add(1, std::memory_order_relaxed);
  return ComputeStateSyncValues().Combined();
}

uint64_t CombinedStateChecksumCount() { return g_combined_count.load(std::memory_order_relaxed); }

namespace {

void ShowSync(CConsole& console, uint32_t) {
  // Takes the snapshot directly instead of calling ComputeCombinedStateChecksum, so showing the
  // values does not raise the count printed below.
  const StateSyncValues values = ComputeStateSyncValues();
  console.Print("Sync.Show: random %08X, physics %08X, scripts %08X, projectiles %08X, ai %08X, combined %08X",
                values.random, values.physics, values.scripts, values.projectiles, values.ai, values.Combined());
  console.Print("Sync.Show: session sync word %08X, %llu combined values computed",
                CNetSession::Get().current_world_checksum,
                static_cast<unsigned long long>(CombinedStateChecksumCount()));
}

// Initialising this constant runs the lambda, which registers the command without an explicit
// call.
const bool g_sync_show_registered = [] {
  CConsole::RegisterCommand("Sync.Show", "prints the five state sync checksums and their combined value",
                            CConsole::Get(), &ShowSync);
  return true;
}();

}  // namespace
