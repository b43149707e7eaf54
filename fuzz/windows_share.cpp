// Reads untrusted bytes as a breakable window's saved share (pass 5: the
// whole panes' count and name hashes) over a window of three panes: a share
// whose count passes its bits is refused and changes nothing; an accepted
// one can only remove panes. The window is saved again afterwards.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "render/vorn_mesh.h"
#include "world/placed_object_kinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  auto* window = new CWindows;
  for (uint32_t i = 0; i < 3; ++i) {
    auto* pane = new VornObject(0x1000u + i);
    auto* mesh = new VornMesh;
    pane->SetRenderable(mesh);
    mesh->Release();
    pane->AttachTo(window);
    pane->Release();
  }
  window->SetHitPoints(50, 100, 1);
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);
  window->Serialize(stream, 5);
  if (window->Panes().size() > 3) __builtin_trap();
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  std::vector<uint8_t> out(2 + 4 * 3, 0);
  CBitBuffer again(out.data(), out.size(), false);
  window->Serialize(again, 4);
  window->Release();
  return 0;
}
