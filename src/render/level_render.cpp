/*
 * Holds the state of the current level for rendering: its lights, objects, portals and world
 * object, in one shared instance reached through Get. Loading code fills the lists through the Add
 * methods and ApplyLevelLightData, which also passes the sun and ambient colour on to the renderer
 * when there is one. Unload puts the level's state back to empty so that another level can be
 * loaded into the same instance.
 */
#include "render/level_render.h"

#include <cmath>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "render/renderer.h"
#include "render/scene_node.h"

// Built on the first call and shared by all callers, so state left from one level is seen by the
// next unless Unload runs between them.
CLevelRender& CLevelRender::Get() {
  static CLevelRender render;
  return render;
}

void CLevelRender::DrawOccluderDepth() {
  TraceCall("CLevelRender::DrawOccluderDepth");
  NoteStandIn("CLevelRender::DrawOccluderDepth");
}
void CLevelRender::CollectVisibilityResults() {
  TraceCall("CLevelRender::CollectVisibilityResults");
  NoteStandIn("CLevelRender::CollectVisibilityResults");
}
void CLevelRender::UpdateVisibility() {
  TraceCall("CLevelRender::UpdateVisibility");
  NoteStandIn("CLevelRender::UpdateVisibility");
}
void CLevelRender::FrameUpdate(float) {
  TraceCall("CLevelRender::FrameUpdate");
  NoteStandIn("CLevelRender::FrameUpdate");
}
void CLevelRender::DrawFrame(float) {
  TraceCall("CLevelRender::DrawFrame");
  NoteStandIn("CLevelRender::DrawFrame");
  ++frame_counters[0];
}
// Clears what belongs to one level; the initialised mark and the frame counters carry on across
// levels.
void CLevelRender::Unload() {
  TraceCall("CLevelRender::Unload");
  loaded_objects = 0;
  lights.clear();
  global_lights = LevelGlobalLights{};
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
  NoteStandIn("CLevelRender::Init");
  initialised = 1;
}
void CLevelRender::LoadLightTree(const uint8_t*, uint32_t size) {
  TraceCall("CLevelRender::LoadLightTree");
  NoteStandIn("CLevelRender::LoadLightTree");
  light_table_bytes = size;
}
void CLevelRender::LoadOccluderMesh(const uint8_t*, uint32_t size) {
  TraceCall("CLevelRender::LoadOccluderMesh");
  NoteStandIn("CLevelRender::LoadOccluderMesh");
  occlusion_bytes = size;
}
// Appends a one-colour record to the same list that AddLevelLight and the level's own point lights
// use.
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
  // Tells readers of the list that the second colour, the further words and the last value were
  // filled in for this record.
  light.two_colour = true;
  lights.push_back(light);
}
namespace {
// A zero-length vector gives (0, 0, 0) instead of a division by zero; (3, 0, 4) gives (0.6, 0,
// 0.8).
void UnitVector(const float in[3], float out[3]) {
  const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
  for (int i = 0; i < 3; ++i) out[i] = length > 0.0f ? in[i] / length : 0.0f;
}
}  // namespace

// The light list is kept; the device lights (sun, fill and ambient slots of
// the renderer) are not built yet.
bool CLevelRender::ApplyLevelLightData(const LevelLightDescription& light) {
  TraceCall("CLevelRender::ApplyLevelLightData");
  NoteStandIn("CLevelRender::ApplyLevelLightData");
  LevelGlobalLights& global = global_lights;
  switch (light.type) {
    case 1: {
      LevelLightRecord record;
      for (int i = 0; i < 4; ++i) record.colour[i] = light.colour[i];
      for (int i = 0; i < 3; ++i) record.position[i] = light.vector[i];
      record.radius = light.range;
      record.words[0] = light.word;
      // Sets this record apart from those that AddStaticLight and AddLevelLight put in the same
      // list.
      record.from_level_data = true;
      lights.push_back(record);
      break;
    }
    case 2:
      UnitVector(light.vector, global.sun_direction);
      // The sun is stored at 70% of its described colour, so a component of 1.0 becomes 0.7; the
      // fourth component is fixed at 1 whatever the description holds.
      for (int i = 0; i < 3; ++i) global.sun_colour[i] = light.colour[i] * 0.7f;
      global.sun_colour[3] = 1.0f;
      global.sun = true;
      // The values stay in global_lights even when no renderer exists yet.
      if (CRenderer* renderer = GetRenderer()) renderer->SetSunLight(global.sun_colour, global.sun_direction);
      break;
    case 3: {
      bool lit = false;
      // A component counts once it reaches a whole step of 255: 0.003 gives 0.765 and truncates to
      // 0, 0.004 gives 1.02 and counts. The fourth component is tested as well. If none counts, an
      // earlier fill light is left untouched.
      for (float c : light.colour) lit = lit || static_cast<int32_t>(c * 255.0f) != 0;
      if (!lit) break;
      for (int i = 0; i < 3; ++i) global.fill_colour[i] = light.colour[i];
      global.fill_colour[3] = 0.05f;
      UnitVector(light.vector, global.fill_direction);
      global.fill = true;
      break;
    }
    case 5:
      // Ambient light is read from its own field of the description, not from the colour the other
      // types use.
      for (int i = 0; i < 3; ++i) global.ambient_colour[i] = light.ambient[i];
      global.ambient_colour[3] = 0.0f;
      global.ambient = true;
      if (CRenderer* renderer = GetRenderer()) renderer->SetAmbientColour(global.ambient_colour);
      break;
    default:
      break;
  }
  return true;
}

// The counter records additions since the last Unload; RemoveObject doesn't lower it, so it can
// exceed the size of the list.
void CLevelRender::AddObject(VornObject* object, int) {
  objects.push_back(object);
  ++loaded_objects;
}
// Removes the first match only and keeps the order of the rest; an object that isn't listed
// changes nothing. Returning straight after the erase matters, because the iterator is no longer
// valid.
void CLevelRender::RemoveObject(VornObject* object) {
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    if (*it == object) {
      objects.erase(it);
      return;
    }
  }
}
// These nodes go into the portals list, not into occluders.
void CLevelRender::AddOccluderNode(VornObject* node) { portals.push_back(node); }
void CLevelRender::FinishSetup() {
  TraceCall("CLevelRender::FinishSetup");
  NoteStandIn("CLevelRender::FinishSetup");
  finished = 1;
}
// Depth-first walk that appends a parent before its children and doesn't clear the output first. A
// node must have all the requested bits: a mask of 6 accepts flags of 7 but not 4, and a mask of 0
// accepts every node visited.
void CLevelRender::CollectNodesWithFlags(VornObject* root, uint32_t flags, std::vector<VornObject*>& out) {
  if (root == nullptr) return;
  if ((root->flags & flags) == flags) out.push_back(root);
  for (VornBaseNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject)) CollectNodesWithFlags(static_cast<VornObject*>(child), flags, out);
}
void CLevelRender::Reset() {
  TraceCall("CLevelRender::Reset");
  NoteStandIn("CLevelRender::Reset");
}
