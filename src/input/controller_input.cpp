#include "input/controller_input.h"

#include "core/debug/call_trace.h"
#include "core/memory/mem_alloc.h"

namespace {
// The device layer's first-call state: port words and the preferred port.
struct ControllerLayer {
  uint32_t port_words[platform::kControllerPorts] = {};
  uint32_t flags = 0;
  uint32_t preferred_port = 3;
};
ControllerLayer g_layer;

struct PackedMaps {
  void* block = nullptr;
  uint32_t bytes = 0;
  bool packed = false;
};
PackedMaps g_maps;
}  // namespace

CControllerInput& CControllerInput::Get() {
  static CControllerInput input;
  return input;
}

void CControllerInput::InitSlots() {
  for (uint32_t& c : connected_) c = 0;
  suspend_count_ = 0;
  polling_ = false;
  slots_ready_ = true;
}

void ResetControllerLayer() { g_layer = ControllerLayer{}; }

void InitControllerSlots(CControllerInput& input) { input.InitSlots(); }

void InitControllerDeviceClasses() {
  platform::DeviceClassCounts counts;
  counts.gamepads = 4;
  counts.memory_units = 8;
  counts.microphones = 4;
  counts.headphones = 4;
  platform::ControllerDevices().InitDeviceClasses(counts);
}

void CControllerInput::RemoveAllContexts() { TraceCall("CControllerInput::RemoveAllContexts"); }

void UpdateControllerInput(uint32_t) { TraceCall("UpdateControllerInput"); }

// No controls file is read yet, so the maps need no bytes of their own.
uint32_t LoadControllerMaps() { return 0; }

void InitControllerInput(void* block, uint32_t bytes) {
  TraceCall("InitControllerInput");
  g_maps.block = block;
  g_maps.bytes = bytes;
  g_maps.packed = true;
}

bool ControllerMapsPacked() { return g_maps.packed; }

void ReleaseControllerMaps() {
  TraceCall("ReleaseControllerMaps");
  MemFree(g_maps.block);
  g_maps = PackedMaps{};
}

void LoadRadialMenus(const char*) { TraceCall("LoadRadialMenus"); }
