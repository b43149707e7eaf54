// Feeds arbitrary bytes to the camera system's snapshot read (pass 5): a
// share that is too short is refused; whatever is read leaves every slot on a
// controller and the cameras able to run and publish a frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cinematics/camera_system.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CCameraSystem& system = CCameraSystem::Get();
  system.ResetControllers();
  system.Init();
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  if (system.Serialize(stream, 5)) {
    for (int32_t slot : system.slots)
      if (slot < 0 || slot >= CCameraSystem::kControllers) __builtin_trap();
    if (system.GetCamera(-1) == nullptr) __builtin_trap();
    system.Update(0.033f);
    system.Update(0.0f);
  }
  system.ResetControllers();
  system.Init();
  return 0;
}
