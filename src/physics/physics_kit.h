#pragma once
// The physics kit's start and stop around each level's physics, and the
// game's own error-report object.
//
// StartPhysicsKit points the kit's raw memory at the engine allocator, starts
// the kit's base system with a memory manager from the engine heap, reserves
// the kit's working block and installs a CSilentErrorReport with report
// 0x2FF8C16F disabled: in play the kit says nothing. StopPhysicsKit gives the
// block back, quits the base system and takes the memory hooks back, so that
// no kit block can outlive the engine heap's reset; blocks still held then
// are reported.
#include <cstddef>
#include <cstdint>

#include "platform/physics/kit_error_report.h"

// Accepts every message and discards it; built with no output function.
class CSilentErrorReport final : public CKitErrorReport {
 public:
  CSilentErrorReport() : CKitErrorReport(nullptr, nullptr) {}
  void Message(int, uint32_t, const char*, const char*, int) override {}
};

inline constexpr size_t kPhysicsKitWorkingBlockSize = 0x18000;
inline constexpr uint32_t kSilencedKitReport = 0x2FF8C16Fu;

// Called by CPhysicsManager::InitLevel before the world is created; nothing
// while the kit runs.
void StartPhysicsKit();
// The inverse, ending CPhysicsManager::ShutdownLevel; nothing while stopped.
void StopPhysicsKit();
bool PhysicsKitRunning();
// The working block (null while the kit is stopped).
void* PhysicsKitWorkingBlock();
// Kit blocks still held at the last stop (0 when all were given back).
size_t PhysicsKitBlocksOutstandingAtStop();
