#include "physics/physics_kit.h"

#include <new>

#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "platform/physics/kit_memory.h"

namespace {

constexpr const char* kLogPhysics = "physics";

struct KitStartState {
  bool running = false;
  void* workingBlock = nullptr;
  kit::MemoryManager* manager = nullptr;
  size_t outstandingAtStop = 0;
};

KitStartState& State() {
  static KitStartState state;
  return state;
}

}  // namespace

void StartPhysicsKit() {
  KitStartState& s = State();
  if (s.running) return;
  // 1. Raw kit memory from the engine allocator, until the stop.
  kit::SetMemoryHooks(&MemAlloc, &MemFree);
  // 2. The memory manager from the engine heap; the base system with no output
  //    function for its default report object.
  s.manager = new (MemAlloc(sizeof(kit::MemoryManager))) kit::MemoryManager();
  kit::BaseSystemStart(s.manager, nullptr, nullptr);
  // 3. The working block.
  s.workingBlock = kit::KitAlloc(kPhysicsKitWorkingBlockSize, kit::kMemClassWorkingArea);
  kit::SetWorkingArea(s.workingBlock, kPhysicsKitWorkingBlockSize);
  // 4. The game's silent report object in place of the default one.
  void* memory = kit::KitAlloc(sizeof(CSilentErrorReport), kit::kMemClassErrorReport);
  CSilentErrorReport* report = new (memory) CSilentErrorReport();
  report->SetMemSize(static_cast<uint16_t>(sizeof(CSilentErrorReport)));
  SetKitErrorReport(report);
  // 5.
  report->SetEnabled(kSilencedKitReport, false);
  s.running = true;
  LOG_INFO(kLogPhysics, "physics kit started (%s)", kit::LibraryVersionText());
}

void StopPhysicsKit() {
  KitStartState& s = State();
  if (!s.running) return;
  kit::SetWorkingArea(nullptr, 0);
  kit::KitFree(s.workingBlock, kit::kMemClassWorkingArea);
  s.workingBlock = nullptr;
  kit::BaseSystemQuit();
  s.manager->~MemoryManager();
  MemFree(s.manager);
  s.manager = nullptr;
  s.outstandingAtStop = kit::HookBlocksOutstanding();
  kit::SetMemoryHooks(nullptr, nullptr);
  s.running = false;
  if (s.outstandingAtStop == 0)
    LOG_INFO(kLogPhysics, "physics kit stopped, 0 kit blocks outstanding");
  else
    LOG_WARN(kLogPhysics, "physics kit stopped, %zu kit blocks outstanding (they die with the engine heap)",
             s.outstandingAtStop);
}

bool PhysicsKitRunning() { return State().running; }
void* PhysicsKitWorkingBlock() { return State().workingBlock; }
size_t PhysicsKitBlocksOutstandingAtStop() { return State().outstandingAtStop; }
