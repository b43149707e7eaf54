#include "world/light_tree.h"

#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

namespace {
uint32_t g_touched[512];
uint32_t g_touched_count = 0;
}  // namespace

bool CLightTree::Load(LightTreeHolder* holder, const uint8_t* data, uint32_t size) {
  TraceCall("CLightTree::Load");
  NoteStandIn("CLightTree::Load");
  if (holder == nullptr || data == nullptr || size < 4 || std::memcmp(data, "LGT2", 4) != 0) return false;
  holder->bytes = size;
  holder->loaded = true;
  return true;
}

void CLightTree::Release(LightTreeHolder* holder) {
  if (holder != nullptr) *holder = LightTreeHolder{};
}

void CLightTree::ClearFrameTables() {
  std::memset(g_touched, 0, sizeof g_touched);
  g_touched_count = 0;
}

uint32_t CLightTree::TouchedCount() { return g_touched_count; }

void CLightTree::ResetStaticGeometryLights() {
  NoteStandIn("CLightTree::ResetStaticGeometryLights");
  g_touched_count = 0;
}
