// The level render's set-up and teardown: Init's fixed lights, arrays,
// screen materials and screen quad; the visibility tests' boxes; the
// occluder mesh and light tree of a level; Unload and Reset; the two
// full-screen draws through the level render's materials; and the screen
// projection of the front end.
#include <cmath>
#include <cstring>
#include <new>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "characters/human.h"
#include "render/level_default_light.h"
#include "render/level_render.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/shader_manager.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/state_tables.h"
#include "world/light_tree.h"

namespace {

constexpr uint32_t kScreenShaderFlags = 0x60000000u;
// The pixel programs of the filter and back-buffer copy shaders.
using shader_program::kBackBufferCopyPixelProgram;
using shader_program::kFilterPixelProgram;
// References rather than copies, so Init follows whatever the shared default-light arrays hold.
constexpr const float (&kInitSun)[3] = kLevelDefaultSun;
constexpr const float (&kInitSunColour)[4] = kLevelDefaultSunColour;
constexpr const float (&kInitAmbient)[4] = kLevelDefaultAmbient;
// SetFixedLight stores this in the fourth component of each fixed light's position.
constexpr float kSetupFixedLightRadius = 1000000.0f;
// Negative, because the sun vector is a direction of travel: a unit direction of (0, -1, 0) puts
// the light at (0, 500, 0), upstream of the scene.
constexpr float kSetupSunDistance = -500.0f;

// The register-combiner words of the filter (S2) and back-buffer copy (S3)
// pixel shaders.
const uint32_t kFilterWords[PixelDefinition::kWords] = {
    0xD8D9DADB, 0xDCDD1010, 0xDC30D130, 0x3030D030, 0xDC31D03C, 0,          0,          0,          0xC200000,
    0x1C80,     0x991A1A1A, 0x991A1A1A, 0x66666666, 0,          0x991A1A1A, 0,          0,          0,
    0,          0,          0,          0,          0,          0,          0,          0,          0xCD,
    0xC0,       0xC00,      0x4C00,     0xC00,      0,          0,          0,          0xC8C1C9C1, 0xCAC1CBC1,
    0,          0,          0xCCDCCDDC, 0,          0,          0,          0,          0,          0,
    0xC00,      0xD00,      0,          0,          0xC00,      0,          0,          0,          0x11105,
    0x8421,     0,          0,          0xFFF6F766, 0xFFFFFFFF, 0x1FF};
const uint32_t kBackBufferCopyWords[PixelDefinition::kWords] = {
    0xD8301010, 0, 0, 0, 0, 0, 0, 0, 0x1C0C0300, 0x80, 0, 0,          0, 0, 0, 0, 0, 0, 0, 0,
    0,          0, 0, 0, 0, 0, 0xC0, 0, 0, 0,          0, 0, 0, 0, 0xC8200000, 0, 0, 0, 0, 0,
    0,          0, 0, 0, 0, 0xC0, 0, 0, 0, 0,          0, 0, 0, 0x11101, 1, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0x1FF};

// Copies the words into one of two static slots and returns that slot, so the pointer a shader
// keeps stays valid. A second call for the same program rewrites the same slot in place.
PixelDefinition* OwnDefinition(const uint32_t (&words)[PixelDefinition::kWords], uint32_t program) {
  // Shaders keep a pointer to their definition for the rest of the run.
  static PixelDefinition definitions[2];
  // Every program other than the filter lands in slot 1, so a third program would need a slot of
  // its own or it would overwrite the copy shader's definition.
  PixelDefinition* d = &definitions[program == kFilterPixelProgram ? 0 : 1];
  std::memcpy(d->words, words, sizeof d->words);
  d->program_id = program;
  return d;
}

using namespace render_state;
// Material A: stencil darkening.
const StatePair kStencilShadeStates[] = {{kDepthTest, 0},          {kDepthWrite, 0},  {kCullMode, 0},
                                         {kStencil, 1},            {kStencilFunction, 0x205},
                                         {kStencilReference, 0},   {kStencilPass, 0}, {kStencilFail, 0},
                                         {kStencilDepthFail, 0},   {kColourWrite, 0x10101},
                                         {kBackBufferMultisample, 2}, {0, 0}};
// Material B: the filter.
const StatePair kFilterStates[] = {{kAlphaBlend, 1}, {kSourceBlend, 1}, {kDestinationBlend, 0x303},
                                   {kCullMode, 0},   {kDepthWrite, 0},  {kDepthTest, 0},
                                   {0, 0}};
const StatePair kClampPointStage[] = {{13, 3}, {14, 3}, {18, 1}, {17, 1}, {19, 0}, {0, 0}};
// Material C: the back-buffer copy.
const StatePair kCopyStates[] = {{kCullMode, 0}, {kDepthWrite, 0}, {kDepthTest, 0}, {kFog, 0}, {0, 0}};
// The pairs of kClampPointStage with one more in front; only the first stage of material C gets a
// list.
const StatePair kCopyStage0[] = {{26, 4}, {13, 3}, {14, 3}, {18, 1}, {17, 1}, {19, 0}, {0, 0}};
// The visibility tests' materials.
const StatePair kTestBoxStates[] = {{kDepthWrite, 0}, {kColourWrite, 0}, {kFog, 0}, {kBackBufferMultisample, 2},
                                    {0, 0}};
// The list above plus cull mode 0. CreateVisibilityGeometry gives it to the second test material.
const StatePair kTestBoxNoCullStates[] = {{kDepthWrite, 0}, {kColourWrite, 0}, {kCullMode, 0}, {kFog, 0},
                                          {kBackBufferMultisample, 2}, {0, 0}};

// A zero vector comes out as zero instead of dividing by zero. The length is taken before the
// first write, so in and out may be the same array.
void Unit(const float in[3], float out[3]) {
  const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
  for (int i = 0; i < 3; ++i) out[i] = length > 0.0f ? in[i] / length : 0.0f;
}

// Takes the pointer by reference and clears it, so a repeated call does nothing. Unload and Reset
// both drop the occluder mesh and depend on this.
void DropPrimitive(CRenderPrimitive*& primitive) {
  if (primitive != nullptr) primitive->Release();
  primitive = nullptr;
}

// A primitive of a format, type and counts (not yet filled).
CRenderPrimitive* NewPrimitive(uint32_t format, uint32_t type, uint32_t vertices, uint32_t indices) {
  // The caller owns the result: the level render's members hold theirs until DropPrimitive, while
  // the full-screen draws release theirs before they return.
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = format;
  primitive->type = type;
  primitive->SetVertexCount(vertices);
  primitive->indexCount = indices;
  return primitive;
}

// Writes one element of one vertex into locked, interleaved memory: with a stride of 16, vertex 3
// starts 48 bytes after the cursor's address. An element with a null address is skipped. The value
// must supply at least cursor.size bytes.
void Put(const VertexCursor& cursor, uint32_t vertex, const void* value) {
  if (cursor.address != nullptr) std::memcpy(cursor.address + size_t{vertex} * cursor.stride, value, cursor.size);
}

// The order matters: the box indices and kNormalCorners in WriteVisibilityBoxes name these corners
// by position. The cube reaches from -1 to 1 on each axis.
constexpr float kCorners[8][3] = {{1, 1, 1},    {1, -1, 1},  {1, 1, -1},  {1, -1, -1},
                                  {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1},  {-1, 1, -1}};

}  // namespace

// Null for an index outside 0 to 2, and also for a material that is not created yet or already
// released, so callers must test the result.
CMaterial* CLevelRender::ScreenMaterial(int i) const { return i >= 0 && i < 3 ? screen_materials_[i] : nullptr; }

// The index wraps to 0 to 3 through the mask, so 5 would write light 1 rather than run past the
// four records.
void CLevelRender::SetFixedLight(int i, const float position[3], const float colour[4]) {
  LightRecord& light = fixed_lights_[i & 3];
  for (int k = 0; k < 3; ++k) light.position[k] = position[k];
  light.position[3] = kSetupFixedLightRadius;
  for (int k = 0; k < 4; ++k) light.colour[k] = colour[k];
}

// Can be called again: a shader or material is made only where its slot is null. Without a
// renderer it leaves the slots as they are, which is why the draws test their material for null.
void CLevelRender::CreateScreenMaterials() {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  CShaderManager& shaders = CShaderManager::Get();
  if (screen_shaders_[0] == nullptr) screen_shaders_[0] = shaders.CreateTableShader(20, 4, kScreenShaderFlags);
  if (screen_shaders_[1] == nullptr)
    screen_shaders_[1] = shaders.CreateShader(kScreenShaderFlags, 35, 133, shaders.VertexEntry(35),
                                              OwnDefinition(kFilterWords, kFilterPixelProgram));
  if (screen_shaders_[2] == nullptr)
    screen_shaders_[2] = shaders.CreateShader(kScreenShaderFlags, 32, 133, shaders.VertexEntry(32),
                                              OwnDefinition(kBackBufferCopyWords, kBackBufferCopyPixelProgram));
  if (screen_materials_[0] == nullptr) {
    screen_materials_[0] = renderer->CreateCustomMaterial(kStencilShadeStates, nullptr, nullptr, nullptr, nullptr);
    if (screen_materials_[0] != nullptr) {
      screen_materials_[0]->SetShader(screen_shaders_[0], 0);
      for (const TextureSet*& set : screen_materials_[0]->textureSets) set = renderer->EmptyTextureSet();
    }
  }
  if (screen_materials_[1] == nullptr) {
    screen_materials_[1] = renderer->CreateCustomMaterial(kFilterStates, kClampPointStage, kClampPointStage,
                                                          kClampPointStage, kClampPointStage);
    if (screen_materials_[1] != nullptr) screen_materials_[1]->SetShader(screen_shaders_[1], 0);
  }
  // Unlike the materials, the quad is replaced on each call, so the old one must be released first
  // or a second Init would leak it.
  DropPrimitive(screen_quad_);
  screen_quad_ = NewPrimitive(0x401, CRenderPrimitive::kTriangleFan, 4, 0);
  if (screen_materials_[2] == nullptr) {
    screen_materials_[2] = renderer->CreateCustomMaterial(kCopyStates, kCopyStage0, nullptr, nullptr, nullptr);
    if (screen_materials_[2] != nullptr) {
      screen_materials_[2]->SetShader(screen_shaders_[2], 0);
      // Only a console renderer offers a back-buffer set; with another renderer the cast gives
      // null and the slots get the empty set. The choice is made once, when the material is
      // created.
      auto* console = dynamic_cast<CConsoleRenderer*>(renderer);
      const TextureSet* back = console != nullptr ? console->BackBufferSet() : nullptr;
      for (const TextureSet*& set : screen_materials_[2]->textureSets)
        set = back != nullptr ? back : renderer->EmptyTextureSet();
    }
  }
}

// The shaders stay in screen_shaders_, so the next CreateScreenMaterials builds new materials
// around the same shaders.
void CLevelRender::ReleaseScreenMaterials() {
  for (DeviceCustomMaterial*& material : screen_materials_) {
    if (material != nullptr) material->Release();
    material = nullptr;
  }
  DropPrimitive(screen_quad_);
}

// Prepares the state that Unload and Reset take down. The lights are set again on each call, but
// the arrays are allocated only while entries_ is null, which Reset brings about through
// FreeArrays.
void CLevelRender::Init() {
  TraceCall("CLevelRender::Init");
  // 1.-3. The fixed lights: the sun, the shadow record, two ambient records.
  float sun[3];
  // Normalised first, so that the light sits exactly 500 units out and the renderer receives a
  // unit direction.
  Unit(kInitSun, sun);
  const float at[3] = {sun[0] * kSetupSunDistance, sun[1] * kSetupSunDistance, sun[2] * kSetupSunDistance};
  SetFixedLight(0, at, kInitSunColour);
  const float black[4] = {0, 0, 0, 1};
  SetFixedLight(1, at, black);
  // The renderer is optional here: the fixed-light records are filled with or without one.
  if (CRenderer* renderer = GetRenderer()) {
    renderer->SetAmbientColour(kInitAmbient);
    renderer->SetSunLight(kInitSunColour, sun);
  }
  const float origin[3] = {0, 0, 0};
  SetFixedLight(2, origin, black);
  SetFixedLight(3, origin, black);
  // 4. The draw's mask word.
  mask_word = 0xFFFF;
  // 5. The arrays (a second Init without Unload and Reset keeps the live ones).
  if (entries_ == nullptr) {
    // Raw storage: no entry is constructed yet. entries_made_ starts at 0 to match, because
    // FreeArrays runs destructors on exactly that many entries.
    entries_ = static_cast<LevelRenderEntry*>(MemAlloc(sizeof(LevelRenderEntry) * kEntryCapacity));
    entries_made_ = 0;
    lit_ = static_cast<LevelRenderEntry**>(MemAlloc(sizeof(LevelRenderEntry*) * kLitCapacity));
    visible_ = static_cast<LevelRenderEntry**>(MemAlloc(sizeof(LevelRenderEntry*) * kVisibleCapacity));
    entry_count_ = lit_count_ = visible_count_ = 0;
    lit_capacity_ = kLitCapacity;
  }
  // 6. Materials A and B, a new screen quad, material C.
  CreateScreenMaterials();
  initialised = 1;
}

// test_box_ doubles as the mark that the geometry exists, so a second call returns early. The
// vertex and index counts given here must match the tables that WriteVisibilityBoxes copies in.
void CLevelRender::CreateVisibilityGeometry() {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || test_box_ != nullptr) return;
  for (int i = 0; i < 2; ++i) {
    test_materials_[i] =
        renderer->CreateCustomMaterial(i == 0 ? kTestBoxStates : kTestBoxNoCullStates, nullptr, nullptr, nullptr,
                                       nullptr);
    if (test_materials_[i] != nullptr) test_materials_[i]->SetTableShader(i == 0 ? 6 : 2, 14);
  }
  // A strip of 14 indices holds 12 triangles, two for each of the six faces.
  test_box_ = NewPrimitive(0x10, CRenderPrimitive::kTriangleStrip, 8, 14);
  test_box_normals_ = NewPrimitive(0x4, CRenderPrimitive::kTriangleStrip, 24, 54);
}

// Creates the geometry on first use, then fills both boxes. The second null test covers a missing
// renderer, where creation leaves nothing to fill. A box whose Lock fails is skipped without an
// Unlock.
void CLevelRender::WriteVisibilityBoxes() {
  if (test_box_ == nullptr) CreateVisibilityGeometry();
  if (test_box_ == nullptr) return;
  // T1: the cube as a strip of 8 coloured corners.
  static constexpr uint16_t kBoxIndices[14] = {0, 1, 2, 3, 4, 1, 5, 0, 6, 2, 7, 4, 6, 5};
  RenderItem item;
  if (test_box_->Lock(CRenderPrimitive::kLockNew, &item)) {
    const uint32_t white = 0xFFFFFFFFu;
    for (uint32_t k = 0; k < 8; ++k) {
      Put(item.cursors[RenderItem::kPosition], k, kCorners[k]);
      Put(item.cursors[RenderItem::kDiffuse], k, &white);
    }
    // The first four indices, 0 to 3, cover the face at x = 1 with two triangles; each later index
    // adds one more.
    if (item.indexBlock != nullptr) std::memcpy(item.indexBlock, kBoxIndices, sizeof kBoxIndices);
    test_box_->Unlock();
  }
  // T2: the cube with face normals.
  static constexpr float kNormals[24][3] = {
      {0, 0, -1}, {0, 0, -1}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1},
      {0, 1, 0},  {0, 1, 0},  {0, 1, 0},  {0, 1, 0},  {0, 0, -1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0},
      {0, -1, 0}, {0, -1, 0}, {0, 0, 1},  {1, 0, 0},  {1, 0, 0},  {1, 0, 0},  {1, 0, 0},  {1, 0, 0}};
  // Maps each of the 24 vertices to one of the eight corners. A corner is repeated because a
  // vertex holds a single normal, and corner 0 needs different ones as vertices 0, 2 and 15.
  static constexpr uint8_t kNormalCorners[24] = {0, 1, 0, 1, 2, 3, 2, 3, 4, 3, 4, 1,
                                                 5, 5, 6, 0, 6, 2, 7, 7, 7, 4, 6, 5};
  // Repeated indices such as 17, 17, 5, 5 form triangles without area, which let one strip jump
  // between faces without drawing anything in between.
  static constexpr uint16_t kNormalIndices[54] = {
      2,  4,  15, 17, 17, 5,  5,  3,  9,  11, 11, 0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 1,  13,
      0,  14, 15, 16, 17, 18, 6,  19, 8,  20, 21, 22, 23, 14, 13, 13, 16, 16, 18, 22, 20, 20, 10, 10, 12, 21, 23};
  if (test_box_normals_->Lock(CRenderPrimitive::kLockNew, &item)) {
    for (uint32_t k = 0; k < 24; ++k) {
      Put(item.cursors[RenderItem::kPosition], k, kCorners[kNormalCorners[k]]);
      Put(item.cursors[RenderItem::kNormal], k, kNormals[k]);
    }
    if (item.indexBlock != nullptr) std::memcpy(item.indexBlock, kNormalIndices, sizeof kNormalIndices);
    test_box_normals_->Unlock();
  }
}

// Clearing test_box_ is what allows CreateVisibilityGeometry to build everything again for the
// next level.
void CLevelRender::ReleaseVisibilityGeometry() {
  for (DeviceCustomMaterial*& material : test_materials_) {
    if (material != nullptr) material->Release();
    material = nullptr;
  }
  DropPrimitive(test_box_);
  DropPrimitive(test_box_normals_);
}

// Parses the file and sizes the primitive; the vertices are copied later by WriteOccluderMesh.
// Null data returns before the present mesh is touched, whereas a refused file drops it.
// occlusion_bytes takes the given size in all three outcomes.
bool CLevelRender::LoadOccluderMesh(const uint8_t* data, uint32_t size) {
  TraceCall("CLevelRender::LoadOccluderMesh");
  occlusion_bytes = size;
  if (data == nullptr) return false;
  OccluderMeshData mesh;
  std::string why;
  // Parsing into a local keeps a half-read mesh out of occluder_data_.
  if (!ParseOccluderMesh(data, size, &mesh, &why)) {
    // A refused file leaves the level without occluders; it still plays.
    DropPrimitive(occluder_mesh_);
    occluder_data_ = OccluderMeshData{};
    LOG_ERROR(logcat::kRender, "\"level.occ\" refused: %s; the level draws without occluders", why.c_str());
    return false;
  }
  DropPrimitive(occluder_mesh_);
  // Positions are flat triples of floats: 36 floats make 12 vertices.
  const auto vertices = static_cast<uint32_t>(mesh.positions.size() / 3);
  occluder_mesh_ = NewPrimitive(0, mesh.indexed ? CRenderPrimitive::kTriangleStrip : CRenderPrimitive::kTriangleList,
                                vertices, static_cast<uint32_t>(mesh.indices.size()));
  // Moved last, since the counts above are still read from mesh. The data stays in memory because
  // WriteOccluderMesh copies from it.
  occluder_data_ = std::move(mesh);
  return true;
}

void CLevelRender::WriteOccluderMesh() {
  // Fills the primitive from the parsed data. Lock comes last in the test below, so an early
  // return never leaves the mesh locked.
  const auto vertices = static_cast<uint32_t>(occluder_data_.positions.size() / 3);
  RenderItem item;
  if (occluder_mesh_ == nullptr || vertices == 0 || !occluder_mesh_->Lock(CRenderPrimitive::kLockNew, &item)) return;
  for (uint32_t v = 0; v < vertices; ++v)
    Put(item.cursors[RenderItem::kPosition], v, &occluder_data_.positions[3 * v]);
  // The index block was sized from this same array in LoadOccluderMesh, so the copy fits: 300
  // indices take 600 bytes. A mesh without indices skips it.
  if (item.indexBlock != nullptr && !occluder_data_.indices.empty())
    std::memcpy(item.indexBlock, occluder_data_.indices.data(), occluder_data_.indices.size() * sizeof(uint16_t));
  occluder_mesh_->Unlock();
}

// The holder is created once and reused by later loads until Unload frees it. A refused file
// returns false but leaves the holder allocated, so a non-null light_tree_ does not prove that a
// tree was loaded.
bool CLevelRender::LoadLightTree(const uint8_t* data, uint32_t size, const char* level_name) {
  TraceCall("CLevelRender::LoadLightTree");
  light_table_bytes = size;
  if (light_tree_ == nullptr) {
    // Constructed in place in MemAlloc memory, so it must be taken down with an explicit
    // destructor call and MemFree, as Unload does, and not with delete.
    light_tree_ = new (MemAlloc(sizeof(LightTreeHolder))) LightTreeHolder;
    CLightTree::ClearFrameTables();
  }
  const char* level = level_name != nullptr ? level_name : "?";
  std::string why;
  if (!CLightTree::Load(light_tree_, data, size, &why)) {
    LOG_WARN(logcat::kRender, "level \"%s\": \"level.ltr\" refused (%s); the level draws without tree lights", level,
             why.c_str());
    return false;
  }
  LOG_INFO(logcat::kRender, "level \"%s\": \"level.ltr\" %d items, %d nodes", level, light_tree_->item_count,
           light_tree_->node_count);
  return true;
}

// Runs over the entries, so it has to come after the level's objects have been added. It also
// marks the level render as finished, whether or not a character was found.
void CLevelRender::PresetHumanBlend() {
  TraceCall("CLevelRender::PresetHumanBlend");
  // Characters whose description asks for it start whole, not fading in.
  int32_t described = 0;
  int32_t preset = 0;
  for (uint32_t i = 0; i < entry_count_; ++i) {
    const LevelRenderEntry& entry = entries_[i];
    // Removed entries can still lie below entry_count_ with their flag set, so they are passed
    // over before the object is used.
    if (entry.object == nullptr || (entry.flags & LevelRenderEntry::kRemoved) != 0) continue;
    if (!entry.object->IsType(kTypeCHuman)) continue;
    auto* human = static_cast<CHuman*>(entry.object);
    const CHumanDescription* description = human->Description();
    if (description == nullptr) continue;
    ++described;
    if (description->preset_fade == 0) continue;
    human->PresetFade();
    ++preset;
  }
  LOG_DEBUG(logcat::kRender, "level render: %d characters with a description, %d start whole", described, preset);
  finished = 1;
  LOG_INFO(logcat::kRender,
           "level render: %u entries, %u visibility records, occluder mesh of %u vertices, %zu occluder nodes, "
           "%zu occluder boxes, %zu lights (%zu of the package)",
           entry_count_, RecordCount(), occluder_mesh_ != nullptr ? occluder_mesh_->VertexCount() : 0u,
           occluder_nodes_.size(), occluders.size(), dynamic_lights_.size(), level_data_lights_.size());
}

// Destroys what was constructed, frees the three arrays and clears the pointers, so that a second
// call finds no entries and the next Init allocates afresh.
void CLevelRender::FreeArrays() {
  if (entries_ != nullptr) {
    for (uint32_t i = 0; i < entries_made_; ++i) {
      // The node block is a separate allocation of the entry. It has to go before the destructor
      // runs, while the pointer can still be read.
      MemFree(entries_[i].nodes);
      entries_[i].~LevelRenderEntry();
    }
    MemFree(entries_);
  }
  MemFree(lit_);
  MemFree(visible_);
  entries_ = nullptr;
  entries_made_ = 0;
  lit_ = visible_ = nullptr;
  entry_count_ = lit_count_ = visible_count_ = 0;
  lit_capacity_ = kLitCapacity;
}

// Lets go of what belongs to one level but keeps the arrays and the screen shaders. Reset frees
// the arrays afterwards.
void CLevelRender::Unload() {
  TraceCall("CLevelRender::Unload");
  // 1. Records; 2. lights; 3. entries; 4. the test boxes; 5. the light tree.
  ClearVisibilityRecords();
  // Drops the light list's holds; the loop below drops the second hold on the package's lights.
  ClearLights();
  // The package's point lights carry the level's own hold besides the
  // list's: nobody else keeps them, so they go with the level.
  for (DynamicLight* light : level_data_lights_) ReleaseDynamicLight(light);
  level_data_lights_.clear();
  // clear alone keeps the vector's storage; this asks for it to be given back too.
  level_data_lights_.shrink_to_fit();
  global_lights = LevelGlobalLights{};
  ReleaseEntries();
  ReleaseVisibilityGeometry();
  if (light_tree_ != nullptr) {
    // The tree's contents go first, then the holder's destructor, then its memory: the reverse of
    // LoadLightTree.
    CLightTree::Free(light_tree_);
    light_tree_->~LightTreeHolder();
    MemFree(light_tree_);
    light_tree_ = nullptr;
  }
  // 6. Materials A to C and the screen quad; the level's world.
  ReleaseScreenMaterials();
  if (world_object != nullptr) world_object->Release();
  world_object = nullptr;
  // Objects waiting for their release and the occluder nodes go now: the
  // engine heap that holds them does not outlive the state.
  for (const Deferred& d : deferred_) d.object->Release();
  // The list holds plain pointers, so clearing it releases nothing by itself; the loop above must
  // come first.
  deferred_.clear();
  for (VornObject* node : occluder_nodes_) node->Release();
  occluder_nodes_.clear();
  // 7.-8.
  lit_count_ = visible_count_ = entry_count_ = 0;
  occluders.clear();
  // The occluder mesh's geometry lives in the state's memory, so it goes
  // with the state as well.
  DropPrimitive(occluder_mesh_);
  occluder_data_ = OccluderMeshData{};
  // The occluder material lives in the state's memory too; the next level
  // makes it again on first use. Its visibility state starts afresh.
  if (occluder_material_ != nullptr) occluder_material_->Release();
  occluder_material_ = nullptr;
  RequestVisibilityReset();
  camera_from_history_ = false;
  level_present = 0;
  finished = 0;
  occluder_setting = 0;
  light_table_bytes = occlusion_bytes = 0;
}

// Puts the switches, arrays and camera state back to their starting values. It does not release
// entries, lights or materials, so Unload has to run before it.
void CLevelRender::Reset() {
  TraceCall("CLevelRender::Reset");
  // 1. Unload has let the world and the occluder mesh go; nothing is
  //    released twice.
  if (world_object != nullptr) world_object->Release();
  world_object = nullptr;
  DropPrimitive(occluder_mesh_);
  // 2. Counters and switches: the first two keep their values.
  next_test_index_ = 1;
  visible_threshold = kVisibleThreshold;
  switches[2] = 0;
  switches[3] = switches[4] = switches[5] = switches[6] = 1;
  // 3. The arrays.
  occluder_colour = 0xFF000000u;
  // Leaves entries_ null, which is the condition Init checks before it allocates.
  FreeArrays();
  // 4. The visibility pass's camera state.
  for (auto& m : matrices_) {
    // Zero everywhere and then 1 at elements 0, 5, 10 and 15: a 4x4 identity.
    std::memset(m, 0, sizeof m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
  }
  for (auto& v : vectors_)
    for (float& f : v) f = 1.0f;
  buffer_index_ = 0;
  initialised = 0;
}

// Stretches the whole back buffer over the screen. Positions are in screen pixels and texture
// coordinates in back-buffer pixels: with a 640-wide screen and a 1280-wide buffer, the right-hand
// corners have x = 640 and u = 1280.
void CLevelRender::DrawBackBufferQuad() {
  CRenderer* renderer = GetRenderer();
  CMaterial* material = screen_materials_[2];
  if (renderer == nullptr || material == nullptr) return;
  const auto w = static_cast<float>(renderer->ScreenWidth());
  const auto h = static_cast<float>(renderer->ScreenHeight());
  // Without a back buffer to measure, the texture extent equals the screen, one texel to a pixel.
  float tw = w, th = h;
  auto* console = dynamic_cast<CConsoleRenderer*>(renderer);
  if (CRenderSurface* back = console != nullptr ? console->GetBackBuffer() : nullptr) {
    tw = static_cast<float>(back->width);
    th = static_cast<float>(back->height);
  }
  CRenderPrimitive* quad = NewPrimitive(0x101, CRenderPrimitive::kTriangleFan, 4, 0);
  RenderItem item;
  if (quad->Lock(9, &item)) {
    // Each row is a position of four floats followed by two texture coordinates, hence the + 4
    // below. The corners run round the rectangle, as a fan requires.
    const float corners[4][6] = {
        {0, 0, 1, 1, 0, 0}, {0, h, 1, 1, 0, th}, {w, h, 1, 1, tw, th}, {w, 0, 1, 1, tw, 0}};
    for (uint32_t v = 0; v < 4; ++v) {
      Put(item.cursors[RenderItem::kPosition], v, corners[v]);
      Put(item.cursors[RenderItem::kTexture0], v, corners[v] + 4);
    }
    quad->Unlock();
    renderer->DrawPrimitive(*quad, material);
  }
  quad->Release();
}

// Covers the screen with one flat colour, the renderer's current sun colour, drawn through the
// stencil-testing material A.
void CLevelRender::DrawStencilShadeQuad() {
  CRenderer* renderer = GetRenderer();
  CMaterial* material = screen_materials_[0];
  if (renderer == nullptr || material == nullptr) return;
  const auto w = static_cast<float>(renderer->ScreenWidth());
  const auto h = static_cast<float>(renderer->ScreenHeight());
  const float* sun = renderer->SunColour();
  // Truncates instead of rounding: 0.5 gives 127 and 1.0 gives 255. Components are expected in 0
  // to 1, since the mask keeps only the low eight bits.
  auto byte = [](float c) { return static_cast<uint32_t>(static_cast<int32_t>(c * 255.0f)) & 0xFFu; };
  // Alpha goes in the top byte, then red, green and blue: a sun of (1, 0.5, 0, 1) packs to
  // 0xFFFF7F00.
  const uint32_t colour = byte(sun[3]) << 24 | byte(sun[0]) << 16 | byte(sun[1]) << 8 | byte(sun[2]);
  CRenderPrimitive* quad = NewPrimitive(0x11, CRenderPrimitive::kTriangleStrip, 4, 0);
  RenderItem item;
  if (quad->Lock(CRenderPrimitive::kLockNew, &item)) {
    // A strip needs its corners in zigzag order, left and right edge in turn, unlike the fan in
    // DrawBackBufferQuad.
    const float corners[4][4] = {{0, 0, 1, 1}, {0, h, 1, 1}, {w, 0, 1, 1}, {w, h, 1, 1}};
    for (uint32_t v = 0; v < 4; ++v) {
      Put(item.cursors[RenderItem::kPosition], v, corners[v]);
      Put(item.cursors[RenderItem::kDiffuse], v, &colour);
    }
    quad->Unlock();
    const Matrix44 identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // The corners are already screen coordinates, so the matrix pushed for the draw is the
    // identity.
    renderer->PushMatrixConstants(&identity, 1);
    renderer->DrawPrimitive(*quad, material);
    renderer->SetRenderFlags(0);
  }
  quad->Release();
}

// Sets matrices under which points at z = 0 can be given in pixels, with (0, 0) at the top left.
// At 640 x 480, (0, 0) becomes (-320, -240, 320) in view space and (-320, 320, 0, 320) in clip
// space, which divides to (-1, 1). A zero size returns early, as the height is a divisor.
void SetupScreenProjection(uint32_t width, uint32_t height) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || width == 0 || height == 0) return;
  const auto w = static_cast<float>(width);
  const auto hgt = static_cast<float>(height);
  // Half the width serves as the viewing distance, so dividing by depth turns -w/2 to w/2 into -1
  // to 1: a horizontal field of view of 90 degrees.
  const float h = w / 2.0f;
  // The negative y scale flips the axis, so pixel rows count downwards, and also corrects the
  // aspect. Depth is 0 at view distance h and 1 at h + 1, so z from 0 to 1 fills the whole depth
  // range.
  CRenderer::Matrix projection = {1, 0, 0, 0, 0, -w / hgt, 0, 0, 0, 0, h + 1.0f, 1, 0, 0, -h * (h + 1.0f), 0};
  // Moves the screen's centre onto the view axis and pushes the z = 0 plane out to distance h.
  CRenderer::Matrix view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -w / 2.0f, -hgt / 2.0f, h, 1};
  renderer->SetProjectionMatrix(projection);
  renderer->SetProjectionMatrix(projection);
  renderer->SetViewMatrix(view);
}
