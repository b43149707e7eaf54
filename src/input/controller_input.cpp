#include "input/controller_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/files/file_stream.h"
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
// The controls file as last read, until the packing takes it.
std::vector<uint8_t>& ControlsFile() {
  static std::vector<uint8_t> bytes;
  return bytes;
}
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

void CControllerInput::RemoveAllContexts() {
  TraceCall("CControllerInput::RemoveAllContexts");
  stacks_.RemoveAllContexts();
}

void UpdateControllerInput(uint32_t) {
  TraceCall("UpdateControllerInput");
  NoteStandIn("UpdateControllerInput");
}

// The controls file is found and read whole (mounted packages first); its
// maps are not parsed and packed yet, so the packed block holds its bytes.
uint32_t LoadControllerMaps() {
  TraceCall("LoadControllerMaps");
  NoteStandIn("CInputMapTable::Build");
  std::vector<uint8_t>& bytes = ControlsFile();
  bytes.clear();
  CFileStream stream(kControlsFileName, "rb");
  const uint32_t size = stream.IsOpen() ? stream.GetSize() : 0;
  bytes.resize(size);
  if (size > 0) bytes.resize(stream.Read(bytes.data(), 1, size));
  if (bytes.empty())
    LOG_WARN(logcat::kFiles, "%s is missing or empty: no controller bindings", kControlsFileName);
  return static_cast<uint32_t>(bytes.size());
}

void InitControllerInput(void* block, uint32_t bytes) {
  TraceCall("InitControllerInput");
  std::vector<uint8_t>& file = ControlsFile();
  if (block != nullptr && bytes > 0) std::memcpy(block, file.data(), std::min<size_t>(bytes, file.size()));
  file.clear();
  g_maps.block = block;
  g_maps.bytes = block != nullptr ? bytes : 0;
  g_maps.packed = true;
}

const uint8_t* ControllerMapsBlock() { return static_cast<const uint8_t*>(g_maps.block); }
uint32_t ControllerMapsBytes() { return g_maps.bytes; }

bool ControllerMapsPacked() { return g_maps.packed; }

void ReleaseControllerMaps() {
  TraceCall("ReleaseControllerMaps");
  MemFree(g_maps.block);
  g_maps = PackedMaps{};
}

void LoadRadialMenus(const char*) {
  TraceCall("LoadRadialMenus");
  NoteStandIn("LoadRadialMenus");
}
