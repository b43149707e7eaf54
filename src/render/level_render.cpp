#include "render/level_render.h"

#include "core/debug/call_trace.h"
#include "render/scene_node.h"

CLevelRender& CLevelRender::Get() {
  static CLevelRender render;
  return render;
}

void CLevelRender::DrawOccluderDepth() { TraceCall("CLevelRender::DrawOccluderDepth"); }
void CLevelRender::CollectVisibilityResults() { TraceCall("CLevelRender::CollectVisibilityResults"); }
void CLevelRender::UpdateVisibility() { TraceCall("CLevelRender::UpdateVisibility"); }
void CLevelRender::FrameUpdate(float) { TraceCall("CLevelRender::FrameUpdate"); }
void CLevelRender::DrawFrame(float) {
  TraceCall("CLevelRender::DrawFrame");
  ++frame_counters[0];
}
void CLevelRender::Unload() {
  TraceCall("CLevelRender::Unload");
  loaded_objects = 0;
  lights.clear();
  occluders.clear();
  objects.clear();
  portals.clear();
  // The world object's reference taken when it became the level's world.
  if (world_object != nullptr) world_object->Release();
  world_object = nullptr;
  level_present = 0;
  finished = 0;
  occluder_setting = 0;
  light_table_bytes = occlusion_bytes = 0;
}

void CLevelRender::Init() {
  TraceCall("CLevelRender::Init");
  initialised = 1;
}
void CLevelRender::LoadLightTree(const uint8_t*, uint32_t size) {
  TraceCall("CLevelRender::LoadLightTree");
  light_table_bytes = size;
}
void CLevelRender::LoadOccluderMesh(const uint8_t*, uint32_t size) {
  TraceCall("CLevelRender::LoadOccluderMesh");
  occlusion_bytes = size;
}
void CLevelRender::AddStaticLight(const float colour[4], uint32_t word) {
  LevelLightRecord light;
  for (int i = 0; i < 4; ++i) light.colour[i] = colour[i];
  light.words[0] = word;
  lights.push_back(light);
}
void CLevelRender::AddLevelLight(const float colour[4], uint32_t word_a, uint32_t word_b, const float second[4],
                                 uint32_t word_c, float last) {
  LevelLightRecord light;
  for (int i = 0; i < 4; ++i) {
    light.colour[i] = colour[i];
    light.second_colour[i] = second[i];
  }
  light.words[0] = word_a;
  light.words[1] = word_b;
  light.words[2] = word_c;
  light.last = last;
  light.two_colour = true;
  lights.push_back(light);
}
void CLevelRender::AddObject(VornObject* object, int) {
  objects.push_back(object);
  ++loaded_objects;
}
void CLevelRender::AddOccluderNode(VornObject* node) { portals.push_back(node); }
void CLevelRender::FinishSetup() {
  TraceCall("CLevelRender::FinishSetup");
  finished = 1;
}
void CLevelRender::CollectNodesWithFlags(VornObject* root, uint32_t flags, std::vector<VornObject*>& out) {
  if (root == nullptr) return;
  if ((root->flags & flags) == flags) out.push_back(root);
  for (VornBaseNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject)) CollectNodesWithFlags(static_cast<VornObject*>(child), flags, out);
}
void CLevelRender::Reset() { TraceCall("CLevelRender::Reset"); }
