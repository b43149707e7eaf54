// Feeds arbitrary bytes to the cinematic manager's snapshot reads (pass 1,
// then pass 5): with no cinematic file loaded every event names a cinematic
// that does not exist, so a stream is refused or holds no events; whatever
// is read, the manager's frame steps run and its teardown leaves nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CCinematicManager& manager = CCinematicManager::Get();
  manager.UnloadCinematics();
  manager.Reset();
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  if (manager.Serialize(stream, 1)) {
    if (!manager.running.IsEmpty() || !manager.queued.IsEmpty() || !manager.pending.IsEmpty()) __builtin_trap();
    manager.Serialize(stream, 5);
    manager.UpdateCurrent(0.033f);
    manager.ReapLingering();
    manager.UpdateLoads();
    manager.UpdateRunning(0.033f);
    manager.UpdateGroups(0.033f);
    manager.UpdateQueued(0.033f);
    manager.UpdateFade(0.033f);
    manager.UpdateOverlayBlend(0.033f);
  }
  manager.UnloadCinematics();
  if (CCinematicLibrary::Count() != 0 || !manager.finished.IsEmpty()) __builtin_trap();
  manager.Reset();
  manager.kill_cam.Kill();
  return 0;
}
