#pragma once
// The level render: the renderer's record of everything placed in the
// current level. Each placed object is an entry holding its object, the
// drawable nodes under it (the nodes whose mesh the node's own render walk
// leaves out), its lighting (colour, direction, light set) and its flags;
// GPU visibility-test records follow objects and nodes; the level's lights,
// occluder mesh and occluder nodes, light tree and a deferred-release list
// complete it.
//
// Life: Init (the front end's entry, each level's initialisation) makes the
// arrays, the fixed light records and the screen materials; objects are
// added while the level starts and plays; each drawn frame lights the
// entries and draws them through the pass schedule (level_draw.cpp); Unload
// then Reset (each change of application state) release everything, so
// nothing here points into the engine heap across its reset.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"
#include "render/draw_lists.h"
#include "render/dynamic_light.h"

class VornObject;
class CRenderer;
struct VornCamera;
class CRenderPrimitive;
class CMaterial;
class DeviceCustomMaterial;
class CShader;
struct LightTreeHolder;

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

// A GPU visibility test of a node: a group record stands for a whole object,
// a per-node record for one drawable node; a group and its first per-node
// record may be partners. Records are linked in the level render's list,
// group records at its head, per-node records at its tail.
struct VisibilityTestRecord {
  static constexpr uint32_t kLeftOut = 0x01;
  static constexpr uint32_t kRemoved = 0x02;
  static constexpr uint32_t kPending = 0x04;
  static constexpr uint32_t kViewerInside = 0x08;
  static constexpr uint32_t kPerNode = 0x10;
  static constexpr uint32_t kCreated = 0x20;
  static constexpr uint32_t kAlwaysVisible = 0x40;
  static constexpr uint32_t kVisibleRunHold = 0x80;
  // Bits 8 and up: consecutive visible results.
  static constexpr uint32_t kRunShift = 8;

  VornObject* node = nullptr;  // one reference; null once removed
  VisibilityTestRecord* partner = nullptr;
  // For a bounds node whose stored bounds are empty (a level object read
  // with none of its own): the node measured and the box measured from the
  // meshes under it, in the node's frame, made once and tested instead.
  const VornObject* measured_node = nullptr;
  Vector3 measured_centre{};
  Vector3 measured_half{};
  float measured_radius = 0.0f;
  uint32_t test_index = 0;
  uint32_t flags = 0;
  uint32_t visible_pixels = 0;
  VisibilityTestRecord* next = nullptr;
  VisibilityTestRecord* prev = nullptr;

  bool IsRemoved() const { return (flags & kRemoved) != 0; }
  bool IsPerNode() const { return (flags & kPerNode) != 0; }
};

// One placed object of the level.
struct LevelRenderEntry {
  // Flags callers pass.
  static constexpr uint32_t kGroupTest = 0x2;
  static constexpr uint32_t kSingleNode = 0x4;
  static constexpr uint32_t kCharacter = 0x8;
  static constexpr uint32_t kNoFrustumTest = 0x10;
  static constexpr uint32_t kFixedLighting = 0x20;
  static constexpr uint32_t kNoRunHold = 0x40;
  // Flags the level render sets.
  static constexpr uint32_t kDrawn = 0x100;
  static constexpr uint32_t kInShadow = 0x200;
  static constexpr uint32_t kRemoved = 0x400;
  static constexpr uint32_t kDrawnByNode = 0x800;

  VornObject* object = nullptr;  // one reference
  // The object's world position at its last sun-shadow test.
  float light_test_position[3] = {0, 0, 0};
  // The drawable nodes (no references), in engine memory.
  VornObject** nodes = nullptr;
  int32_t node_count = 0;
  int32_t node_capacity = 0;
  float light_colour[4] = {0, 0, 0, 0};
  float light_direction[3] = {0, 0, 0};
  uint32_t flags = 0;
  // 0 in shadow, 1 lit, 3 wants a set of its own; else this frame's set.
  uint16_t light_set = 0;
};

// "level.occ": the occluder mesh's corners (and, for the indexed form, its
// strip indices), checked against the file's size.
struct OccluderMeshData {
  bool indexed = false;  // "OCC2": an indexed triangle strip; "OCC1": a triangle list
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<uint16_t> indices;
};
// Reads an occluder mesh; false with the reason when the file is refused
// (another magic, a count past the file or past 131,071 vertices, an index
// past the vertex count).
bool ParseOccluderMesh(const uint8_t* data, uint32_t size, OccluderMeshData* out, std::string* why);

class CLevelRender {
 public:
  static constexpr uint32_t kEntryCapacity = 8192;
  static constexpr uint32_t kVisibleCapacity = 8192;
  static constexpr uint32_t kLitCapacity = 4096;
  static constexpr uint32_t kVisibleThreshold = 10;
  // Frames a deferred release waits.
  static constexpr int32_t kDeferFrames = 3;
  // Node flags: the occluder geometry and water surfaces.
  static constexpr uint32_t kOccluderNodeFlag = 0x2000;
  static constexpr uint32_t kWaterNodeFlag = 0x80000;

  static CLevelRender& Get();

  // ---- The game frame's calls (level_draw.cpp, entry_lighting.cpp) ----
  // Draws the occluders into depth (colour writes locked off by the caller):
  // the occluder mesh at the identity, then each occluder node's mesh at
  // its world matrix, all through the occluder material in the occluder
  // colour. False only when the level has neither.
  bool DrawOccluderDepth();
  void BeginFrame() { DrawOccluderDepth(); }
  // The occluder material: depth only, fog and culling off; made on first
  // use and kept for the rest of the run.
  CMaterial* GetOccluderMaterial();
  // Reads the results of the tests the previous frame issued and culls or
  // shows each record's node (nothing while a reset is pending).
  void CollectVisibilityResults();
  // Saves the camera into the history and flips it, runs the frustum pass
  // and issues this frame's tests; then either starts afresh (a pending
  // reset: every record pending, its node shown, the device's pending work
  // finished) or puts
  // the camera back to the history's other slot, so the level is drawn from
  // the view the results were measured from. Always true.
  bool UpdateVisibility();
  void UpdateRecordFrustum();
  void IssueVisibilityTests();
  // The frame's draws are done: the camera takes back its own view (the one
  // this frame saved into the history), so that whatever reads it before
  // the next frame's draw sees the view the camera system published.
  void RestoreLiveCamera();
  // Asks the next visibility update for a fresh start (program start and
  // each level unload).
  static void RequestVisibilityReset();
  static bool VisibilityResetPending();
  // The history slot the next update writes (0 or 1).
  uint32_t HistorySlot() const { return buffer_index_; }
  // How the visibility pass went: the last frame's tests issued, records
  // culled and shown by their results, the reads that waited too long and
  // were taken as visible (a running count), and the culled records counted
  // since the last once-a-second note.
  struct VisibilityStats {
    uint32_t tests_issued = 0;
    uint32_t culled = 0;
    uint32_t shown = 0;
    uint32_t reads_timed_out = 0;
    uint32_t culled_this_second = 0;
    uint32_t last_note_ms = 0;
  };
  VisibilityStats visibility_stats;
  // Polls of a visibility result before it is taken as visible.
  static constexpr uint32_t kResultPolls = 100000;
  void Cull() { CollectVisibilityResults(); }
  void Prepare() { UpdateVisibility(); }
  // Updated frames: the built-in light set, removed entries compacted away,
  // timed scene objects aged.
  void FrameUpdate(float step_seconds);
  // Drawn frames: level of detail, entry lighting and light sets, the drawn
  // entries queued, reflections, the pass schedule (not while a movie
  // plays), the built-in light set and the deferred releases.
  void DrawFrame(float step_seconds);
  // Gives the camera back the near distance the level passes replaced. The
  // depth buffer holds the level passes' depths, so the frame's later
  // depth-tested draws (the sorted list, the HUD's world pass, world debug
  // lines) keep the passes' projection until the game frame calls this after
  // its last one; the next DrawFrame calls it first in any case.
  void RestoreCameraProjection();
  void Update(float step_seconds) { FrameUpdate(step_seconds); }
  void Draw(float step_seconds) { DrawFrame(step_seconds); }
  // Entry lighting (entry_lighting.cpp).
  void UpdateEntryLighting(float step_seconds);
  void AssignLightSets(float step_seconds);
  // The level draw's parts (level_draw.cpp).
  void QueueReflections();
  void DrawPasses();
  void DrawVisibleEntries();

  // ---- Set-up and teardown (level_render_setup.cpp) ----
  void Init();
  void Unload();
  void Reset();
  // The level's light tree ("level.ltr", handed to the light tree's reader)
  // and occluder mesh ("level.occ"); false when refused or absent. A refused
  // light tree is logged with the level's name; the level then draws
  // without tree lights.
  bool LoadLightTree(const uint8_t* data, uint32_t size, const char* level_name = nullptr);
  bool LoadLightTable(const uint8_t* data, uint32_t size) { return LoadLightTree(data, size); }
  bool LoadOccluderMesh(const uint8_t* data, uint32_t size);
  bool LoadOcclusion(const uint8_t* data, uint32_t size) { return LoadOccluderMesh(data, size); }
  // The characters whose description asks for it start at full blend.
  void PresetHumanBlend();
  void FinishSetup() { PresetHumanBlend(); }
  // The box geometry and materials of the visibility tests, made with the
  // first record and released by Unload.
  void CreateVisibilityGeometry();
  void ReleaseVisibilityGeometry();
  // The whole screen through the back-buffer copy material; the screen
  // filled with the sun colour through the stencil darkening material.
  void DrawBackBufferQuad();
  void DrawStencilShadeQuad();

  // ---- Lights (level_lights.cpp, level_dynamic_lights.cpp) ----
  // A light at an offset from its owner node (null: the offset is its world
  // position), of a radius, living for a lifetime in seconds (0 or less:
  // none), appended to the light list. The light never moves in memory; a
  // caller that keeps it holds it (DynamicLight::Hold) and gives it back
  // with ReleaseDynamicLight.
  DynamicLight* AddLight(const float colour[4], VornObject* owner, const float offset[3], float radius,
                         float lifetime);
  DynamicLight* AddLightEx(const float colour[4], VornObject* owner, const float offset[3], float radius,
                           float lifetime);
  DynamicLight* AddLightAt(const float colour[4], const float offset[3], float radius, float lifetime);
  // A steady light that lights the placed objects and lives until Unload.
  DynamicLight* AddStaticLight(float radius, const float position[3], const float colour[4]);
  DynamicLight* AddPointLight(float radius, const float position[3], const float colour[4]) {
    return AddStaticLight(radius, position, colour);
  }
  // A persistent light of the level file of a kind (steady, pulsing,
  // flickering) between two colours; an owner key naming an animated prop
  // with a locator node makes that node its owner (world/level_light_owner.cpp).
  DynamicLight* AddLevelLight(uint32_t owner_key, uint32_t kind, const float position[3], float radius,
                              float lifetime, const float colour[4], const float alternate[4]);
  DynamicLight* AddTwoColourLight(uint32_t owner_key, uint32_t kind, const float position[3], float radius,
                                  float lifetime, const float colour[4], const float alternate[4]) {
    return AddLevelLight(owner_key, kind, position, radius, lifetime, colour, alternate);
  }
  // Applies one light description: a point light lights the entries near
  // it, the sun, fill and ambient descriptions set the level's fixed light
  // records and the renderer's lights. Always true.
  bool ApplyLevelLightData(const LevelLightDescription& light);
  void AddLightDescription(const LevelLightDescription& light) { ApplyLevelLightData(light); }
  void AddOccluder(const LevelOccluder& occluder) { occluders.push_back(occluder); }
  // The drawn frame's light step: every light updated by the frame time in
  // list order; a light no longer alive leaves the list and is released.
  void UpdateDynamicLights(float step_seconds);
  // Empties the light list, releasing each light once (Unload).
  void ClearLights();
  // The light list in order, and the package's point lights in the order
  // the light tree names them (from 1).
  const std::vector<DynamicLight*>& DynamicLights() const { return dynamic_lights_; }
  const std::vector<DynamicLight*>& LevelDataLights() const { return level_data_lights_; }
  // Lights added since the program started (a running count).
  uint32_t dynamic_lights_added = 0;

  // ---- Entries (level_render_entries.cpp) ----
  // A placed object becomes an entry (one reference); false, with a message
  // naming the object, when the entry array is full.
  bool AddObject(VornObject* object, uint32_t flags);
  // Marks the first live entry of the object removed, with its visibility
  // records; false when none.
  bool RemoveObject(VornObject* object);
  void RefreshEntryNodes(VornObject* object);
  bool RemoveSubtreeFromEntry(VornObject* object, VornObject* node);
  void MarkEntryDynamic(VornObject* node);
  VisibilityTestRecord* FindVisibilityRecord(const VornObject* node) const;
  bool RemoveVisibilityRecords(VornObject* node);
  VornObject* FindNodeByName(VornObject* root, uint32_t name_hash) const;
  static VornObject* FindNodeInSubtree(VornObject* node, uint32_t name_hash);
  static VornObject* FindNodeWithFlags(VornObject* node, uint32_t mask);
  // The nearest triangle of the level's meshes that the segment p to q
  // meets: the world node's subtree walked in post-order (the world node
  // last, nothing beyond it), hidden nodes left out, each primitive's
  // triangles as its kind makes them, positions as stored. The primitive
  // hit, with its node and material written; null (outputs untouched) when
  // nothing is met or there is no world.
  CRenderPrimitive* PickLevelGeometry(const Vector3& p, const Vector3& q, VornObject** node, CMaterial** material);
  // Keeps the object (the caller hands over one reference) for three more
  // level frames.
  void DeferRelease(VornObject* object);
  void UpdateDeferredReleases();
  // A hidden node that serves as an occluder; one reference. Always false.
  bool AddOccluderNode(VornObject* node);
  bool AddPortal(VornObject* node) { return AddOccluderNode(node); }
  static bool EntryHasVisibleNode(const LevelRenderEntry& entry);
  void SetRecordNodesCulled(bool culled);
  void BeginVisibilityFrame();
  void ReleaseEntries();
  // Makes `world` the level's world; the caller has taken the reference that
  // Unload drops.
  void SetWorld(VornObject* world) { world_object = world; }
  // Appends every node of the subtree whose flags carry all bits of `flags`,
  // not looking below a node that matches; true when `out` is not empty.
  static bool CollectNodesWithFlags(VornObject* root, uint32_t flags, std::vector<VornObject*>& out);

  // ---- What the passes and tests read ----
  uint32_t EntryCount() const { return entry_count_; }
  LevelRenderEntry* Entry(uint32_t i) { return i < entry_count_ ? &entries_[i] : nullptr; }
  const LevelRenderEntry* Entry(uint32_t i) const { return i < entry_count_ ? &entries_[i] : nullptr; }
  uint32_t LitCount() const { return lit_count_; }
  uint32_t VisibleCount() const { return visible_count_; }
  LevelRenderEntry* LitEntry(uint32_t i) const { return i < lit_count_ ? lit_[i] : nullptr; }
  LevelRenderEntry* VisibleEntry(uint32_t i) const { return i < visible_count_ ? visible_[i] : nullptr; }
  // The game frame empties both lists after its colour clear.
  void EmptyFrameLists() { lit_count_ = visible_count_ = 0; }
  const VisibilityTestRecord* FirstRecord() const { return records_head_; }
  uint32_t RecordCount() const;
  uint32_t NextTestIndex() const { return next_test_index_; }
  static uint32_t RecordsEverCreated();
  const std::vector<VornObject*>& OccluderNodes() const { return occluder_nodes_; }
  CRenderPrimitive* OccluderMesh() const { return occluder_mesh_; }
  const OccluderMeshData& OccluderMeshVertices() const { return occluder_data_; }
  LightTreeHolder* LightTree() const { return light_tree_; }
  const LightRecord& FixedLight(int i) const { return fixed_lights_[i & 3]; }
  size_t DeferredCount() const { return deferred_.size(); }
  CMaterial* ScreenMaterial(int i) const;
  CRenderPrimitive* ScreenQuad() const { return screen_quad_; }
  bool VisibilityGeometryMade() const { return test_box_ != nullptr; }
  // The visibility tests' boxes: 0 plain, 1 with normals.
  CRenderPrimitive* TestBox(int i) const { return i == 0 ? test_box_ : i == 1 ? test_box_normals_ : nullptr; }
  // Shadow rays cast since the level render was made.
  uint32_t ShadowRaysCast() const { return shadow_rays_; }
  // Switch bytes: the visibility tests switch, then six more.
  uint8_t switches[7] = {1, 0, 0, 1, 1, 1, 1};
  uint32_t visible_threshold = kVisibleThreshold;
  uint32_t occluder_colour = 0xFF000000u;
  uint16_t water_light_set = 0;
  // The level draw's mask word (Init sets 0xFFFF).
  uint32_t mask_word = 0;
  // Lights added to entries' sets by the light pass (a running count).
  uint32_t lights_offered = 0;
  // Of those, the lights the light tree's queries found.
  uint32_t tree_lights_offered = 0;
  // The water's reflection camera (none until the water sets one up).
  VornCamera* reflection_camera = nullptr;
  // Drawn frames, and the last frame's pass schedule: each step run, the
  // render mode it ended in and the render states locked after it (bit i
  // for state i).
  uint32_t frames_drawn = 0;
  // The near distance to give back to the camera the passes drew through;
  // below 0 when none is due.
  float near_to_restore = -1.0f;
  VornCamera* camera_to_restore = nullptr;
  struct StepRecord {
    uint8_t step;
    uint8_t mode;
    uint64_t locked;
  };
  std::vector<StepRecord> pass_steps;
  static uint64_t LockedStates(const CRenderer& renderer);

  uint32_t light_table_bytes = 0;
  uint32_t occlusion_bytes = 0;
  uint32_t occluder_setting = 0;
  LevelGlobalLights global_lights;
  std::vector<LevelOccluder> occluders;
  VornObject* world_object = nullptr;
  uint8_t level_present = 0;
  uint8_t initialised = 0;
  uint8_t finished = 0;

  // The level's clear colour (ARGB).
  uint32_t clear_colour = 0xFF000000u;

 private:
  CLevelRender();
  CLevelRender(const CLevelRender&) = delete;
  CLevelRender& operator=(const CLevelRender&) = delete;

  friend struct LevelRenderAccess;
  void CollectEntryNodes(LevelRenderEntry& entry, VornObject* node, VisibilityTestRecord* group);
  VisibilityTestRecord* CreateVisibilityRecord(VornObject* node, bool per_node, VisibilityTestRecord* partner);
  void UnlinkRecord(VisibilityTestRecord* record);
  void ClearVisibilityRecords();
  static void AppendNode(LevelRenderEntry& entry, VornObject* node);
  void RemoveFromVisible(const LevelRenderEntry* entry);
  void CreateScreenMaterials();
  void ReleaseScreenMaterials();
  void FreeArrays();
  void SetFixedLight(int i, const float position[3], const float colour[4]);
  // Entry lighting helpers.
  bool CastShadowRay(LevelRenderEntry& entry, const float position[3]);
  void OfferLights();
  // Adds the light to the entry's set, giving the entry a set of its own
  // first when it still shares a default one.
  void OfferLightToEntry(LevelRenderEntry& entry, const LightRecord& light);
  // The point lights of the lit entries from the light tree's queries
  // (entry_tree_lights.cpp); false when the level has no light tree.
  bool OfferTreeLights();
  // The pass schedule's parts.
  void DrawWater(bool end_level, bool hb_level);
  void DrawRenderToTextureViews();

  // Room for kEntryCapacity entries; an entry is made when the count first
  // reaches its slot, so a level touches only the slots it uses.
  LevelRenderEntry* entries_ = nullptr;
  uint32_t entry_count_ = 0;
  // Slots made so far (the highest count since the arrays were allocated).
  uint32_t entries_made_ = 0;
  LevelRenderEntry** lit_ = nullptr;
  uint32_t lit_count_ = 0;
  uint32_t lit_capacity_ = kLitCapacity;
  LevelRenderEntry** visible_ = nullptr;
  uint32_t visible_count_ = 0;
  VisibilityTestRecord* records_head_ = nullptr;
  VisibilityTestRecord* records_tail_ = nullptr;
  uint32_t next_test_index_ = 1;
  std::vector<VornObject*> occluder_nodes_;
  struct Deferred {
    VornObject* object;
    int32_t frames;
  };
  std::vector<Deferred> deferred_;
  CRenderPrimitive* occluder_mesh_ = nullptr;
  OccluderMeshData occluder_data_;
  LightTreeHolder* light_tree_ = nullptr;
  std::vector<DynamicLight*> dynamic_lights_;
  std::vector<DynamicLight*> level_data_lights_;
  LightRecord fixed_lights_[4] = {};
  // Materials A (stencil darkening), B (filter), C (back-buffer copy).
  DeviceCustomMaterial* screen_materials_[3] = {};
  CRenderPrimitive* screen_quad_ = nullptr;
  CShader* screen_shaders_[3] = {};
  // The visibility tests' boxes (plain and with normals) and materials.
  CRenderPrimitive* test_box_ = nullptr;
  CRenderPrimitive* test_box_normals_ = nullptr;
  DeviceCustomMaterial* test_materials_[2] = {};
  // The double-buffered camera state of the visibility pass: per slot the
  // renderer's projection and view and the camera's local matrix, and the
  // camera's field of view, near, far and zoom.
  float matrices_[6][16] = {};
  float vectors_[2][4] = {};
  uint32_t buffer_index_ = 0;
  // The slot this frame saved and whether the camera was put back to the
  // other one.
  uint32_t live_slot_ = 0;
  bool camera_from_history_ = false;
  void PutCameraFromSlot(uint32_t slot);
  // Writes the test boxes' corners and indices (and the occluder mesh's) into
  // this frame's geometry memory: the renderer hands that memory to other
  // primitives in later frames, so each frame that draws them writes them.
  void WriteVisibilityBoxes();
  void WriteOccluderMesh();
  DeviceCustomMaterial* occluder_material_ = nullptr;
  uint32_t shadow_rays_ = 0;
};

// The full-screen antialias filter: `source` drawn `count` times over
// `target` through the level render's filter material, weighting four
// neighbour taps by the sky's antialias factor (clamped to 0 to 0.25).
// The callback form draws with the factor 0.08.
class CTexture;
class CRenderSurface;
void DrawAntialiasFilter(CTexture* source, CRenderSurface* target, int count);
void DrawAntialiasFilterCallback(CTexture* source, CRenderSurface* target, int count);

// True when the point lies in the box centre +- half extents, placed by the
// world matrix `world`, grown by `margin` world units on each axis.
bool PointInBox(const Matrix44& world, const Vector3& centre, const Vector3& half, const float point[3], float margin);
// Sets or clears the node's culled bit (0x1).
void SetNodeCulled(bool culled, VornObject* node);

// A projection and view under which a point (x, y, 0) in pixels lands on
// pixel (x, y) of a screen `width` by `height`.
void SetupScreenProjection(uint32_t width, uint32_t height);
