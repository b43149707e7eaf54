#pragma once
// The level's render world as the game frame drives it: the occluder depth
// pass, visibility, the per-frame update and drawing, and its unload.
#include <cstdint>
#include <vector>

class VornObject;

// A light of the level object file, colours as floats red, green, blue, alpha.
struct LevelLightRecord {
  float colour[4] = {0, 0, 0, 0};
  float second_colour[4] = {0, 0, 0, 0};
  uint32_t words[3] = {0, 0, 0};  // payload words 0x10, 0x14, 0x1C
  float last = 0.0f;
  bool two_colour = false;
  // A point light of the level package: its position and radius.
  float position[3] = {0, 0, 0};
  float radius = 0.0f;
  bool from_level_data = false;
};

// A light description of the level package's lights (its point lights and
// the header's global lights), handed over after the level's initialisation.
struct LevelLightDescription {
  int32_t type = 0;  // 1 point, 2 sun, 3 fill, 4 nothing, 5 ambient
  float range = 0;
  float ambient[4] = {0, 0, 0, 0};
  float colour[4] = {0, 0, 0, 0};
  uint32_t word = 0;
  float vector[3] = {0, 0, 0};  // position (type 1) or direction (types 2, 3)
};

// The global lights of the level that the descriptions set.
struct LevelGlobalLights {
  float sun_colour[4] = {0, 0, 0, 0};      // the description's colour x 0.7, alpha 1
  float sun_direction[3] = {0, 0, 0};      // unit vector
  float fill_colour[4] = {0, 0, 0, 0};     // alpha 0.05
  float fill_direction[3] = {0, 0, 0};     // unit vector
  float ambient_colour[4] = {0, 0, 0, 0};  // alpha 0
  bool sun = false;
  bool fill = false;
  bool ambient = false;
};

// An occluder box of the level: its matrix, half extents and radius.
struct LevelOccluder {
  float matrix[16] = {};
  float half_extents[3] = {0, 0, 0};
  float radius = 0.0f;
};

class CLevelRender {
 public:
  static CLevelRender& Get();

  // Draws the occluders into depth (colour writes locked off by the caller).
  void DrawOccluderDepth();
  void BeginFrame() { DrawOccluderDepth(); }
  void CollectVisibilityResults();
  void UpdateVisibility();
  void Cull() { CollectVisibilityResults(); }
  void Prepare() { UpdateVisibility(); }
  void FrameUpdate(float step_seconds);
  void DrawFrame(float step_seconds);
  void Update(float step_seconds) { FrameUpdate(step_seconds); }
  void Draw(float step_seconds) { DrawFrame(step_seconds); }
  void Unload();
  void Reset();

  // Level start.
  void Init();
  // The level's light table ("level.ltr") and occlusion data ("level.occ").
  void LoadLightTree(const uint8_t* data, uint32_t size);
  void LoadLightTable(const uint8_t* data, uint32_t size) { LoadLightTree(data, size); }
  void LoadOccluderMesh(const uint8_t* data, uint32_t size);
  void LoadOcclusion(const uint8_t* data, uint32_t size) { LoadOccluderMesh(data, size); }
  // Single-colour and two-colour lights of "LGHT" chunks.
  void AddStaticLight(const float colour[4], uint32_t word);
  void AddPointLight(const float colour[4], uint32_t word) { AddStaticLight(colour, word); }
  void AddLevelLight(const float colour[4], uint32_t word_a, uint32_t word_b, const float second[4], uint32_t word_c,
                     float last);
  void AddTwoColourLight(const float colour[4], uint32_t word_a, uint32_t word_b, const float second[4],
                         uint32_t word_c, float last) {
    AddLevelLight(colour, word_a, word_b, second, word_c, last);
  }
  // Applies one light description: a point light becomes a static light,
  // the sun, fill and ambient descriptions set the level's global lights.
  // Always true.
  bool ApplyLevelLightData(const LevelLightDescription& light);
  void AddLightDescription(const LevelLightDescription& light) { ApplyLevelLightData(light); }
  void AddOccluder(const LevelOccluder& occluder) { occluders.push_back(occluder); }
  // A world child drawn by the level renderer (kind 2 for the world's parts).
  void AddObject(VornObject* object, int kind);
  // Takes an object out of the drawn objects (nothing when it is not there).
  void RemoveObject(VornObject* object);
  // A portal node of the world (flag 0x2000), into the portal set.
  void AddOccluderNode(VornObject* node);
  void AddPortal(VornObject* node) { AddOccluderNode(node); }
  // Makes `world` the level's world; the caller has taken the reference that
  // Unload drops.
  void SetWorld(VornObject* world) { world_object = world; }
  void FinishSetup();
  // Appends every node of the subtree (the root included) whose flags carry
  // all bits of `flags`.
  static void CollectNodesWithFlags(VornObject* root, uint32_t flags, std::vector<VornObject*>& out);

  uint32_t light_table_bytes = 0;
  uint32_t occlusion_bytes = 0;
  uint32_t occluder_setting = 0;
  std::vector<LevelLightRecord> lights;
  LevelGlobalLights global_lights;
  std::vector<LevelOccluder> occluders;
  std::vector<VornObject*> objects;
  std::vector<VornObject*> portals;
  VornObject* world_object = nullptr;
  uint8_t level_present = 0;
  uint8_t initialised = 0;
  uint8_t finished = 0;

  // The level's clear colour (ARGB).
  uint32_t clear_colour = 0xFF000000u;
  // Two per-frame counters, cleared by each drawn frame.
  uint32_t frame_counters[2] = {0, 0};
  uint32_t loaded_objects = 0;

 private:
  CLevelRender() = default;
};
