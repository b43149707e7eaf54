// The level's shell volumes on the recording device: the sky file's "Voxel"
// sub-blocks filling a volumetric material's settings, the recorded quads
// replaced by their built volumes, the 33rd object, and the teardown
// giving each mesh its quad back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/files/data_tree.h"
#include "core/text/crc_string.h"
#include "effects/captured_warnings.h"
#include "effects/settings_slot_table.h"
#include "effects/sky/shell_volume.h"
#include "effects/sky/shell_volume_instance.h"
#include "effects/sky/sky.h"
#include "effects/sky/voxel_settings.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"
#include "render/water_effect.h"

namespace {

constexpr const char* kGrass = "grass_volume";

// Runs shell volumes on a recording device with a renderer of its own. A test makes objects whose
// meshes hold one quad, records them, and reads sky text that fills the material's entry and
// triggers the build. The slot table, the sky and the voxel entries are shared state, so they are
// reset around each test.
class ShellVolumeInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device is swapped before the renderer is made, so that the render targets are created on
    // the recording device.
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
    CSettingsSlotTable::Get().Clear();
    CSky::Get().RestoreDefaults();
    grass_ = MakeMaterial(33, kGrass);
    plain_ = MakeMaterial(8, "plain_mtl");
  }
  void TearDown() override {
    // Objects and materials are released while the renderer and its device are still in place; the
    // previous device comes back last.
    for (VornObject* o : objects_) o->Release();
    objects_.clear();
    CSettingsSlotTable::Get().Clear();
    if (grass_ != nullptr) grass_->Release();
    if (plain_ != nullptr) plain_->Release();
    CSky::Get().RestoreDefaults();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    renderer_.reset();
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }

  CMaterial* MakeMaterial(uint32_t type, const char* name) {
    MaterialDesc d;
    d.nameHash = CrcString(0, name);
    // The material's kind sits above the low 8 bits: kind 33 gives 0x2100. In these tests 33 is
    // the volumetric kind and 8 a plain one.
    d.flags = type << 8;
    d.count = 1;
    d.textures[0] = renderer_->TempTexture();
    // Volumetric materials come only from level data (converted kinds).
    return CreateMaterialOfType(d, true);
  }

  // A flat quad facing up, its normals packed in bytes and its coordinates
  // in 16-bit values, as a level's quads come.
  static CRenderPrimitive* MakeQuad(uint32_t vertices = 4) {
    // The caller owns the one reference that the new primitive starts with.
    auto* p = new CRenderPrimitive;
    p->formatWord = 0x4u | 0x80000u | 0x100u | 0x1000000u;
    p->type = CRenderPrimitive::kTriangleFan;
    p->SetVertexCount(vertices);
    RenderItem item;
    EXPECT_TRUE(p->Lock(0, &item));
    const float corners[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    // Coordinates (0.5, 0.2), (0.6, 0.3), (0.6, 0.4), (0.5, 0.5) in 16-bit units.
    const float uv[4][2] = {{0.5f, 0.2f}, {0.6f, 0.3f}, {0.6f, 0.4f}, {0.5f, 0.5f}};
    // The index wraps after four corners, so other vertex counts work as well; a count of 3 gives
    // the quad's first three corners.
    for (uint32_t v = 0; v < vertices; ++v) {
      const VertexCursor& pos = item.cursors[RenderItem::kPosition];
      std::memcpy(pos.address + pos.stride * v, corners[v % 4], 12);
      const VertexCursor& n = item.cursors[RenderItem::kNormal];
      // In packed bytes 128 is about 0 and 255 is 1, so the normal points along +y. The copy below
      // takes n.size bytes, which must not exceed the four given here.
      const uint8_t up[4] = {128, 255, 128, 0};
      std::memcpy(n.address + n.stride * v, up, n.size);
      const VertexCursor& t = item.cursors[RenderItem::kTexture0];
      // 1.0 is 2048 units, and the cast truncates: 0.2 * 2048 = 409.6 is stored as 409, or 0.1997.
      // Later checks of the coordinates therefore allow an error of 0.001.
      const int16_t s[2] = {static_cast<int16_t>(uv[v % 4][0] * 2048.0f), static_cast<int16_t>(uv[v % 4][1] * 2048.0f)};
      std::memcpy(t.address + t.stride * v, s, sizeof s);
    }
    p->Unlock();
    return p;
  }

  // Each local reference is dropped once its new owner has the pointer: the mesh keeps the quad
  // and the node keeps the mesh. The node's own reference stays in objects_ until TearDown, so
  // tests must not release the returned object.
  VornObject* MakeObject(CMaterial* material, uint32_t vertices = 4) {
    auto* node = new VornObject(CrcString(0, "tuft"));
    auto* mesh = new VornMesh;
    CRenderPrimitive* quad = MakeQuad(vertices);
    mesh->SetSingle(material, quad);
    quad->Release();
    node->SetRenderable(mesh);
    mesh->Release();
    objects_.push_back(node);
    return node;
  }

  // Goes through the sky's own reader, as a level's file does. The name given here is the one that
  // warnings quote.
  static bool Read(const std::string& text) {
    return CSky::Get().ReadSkyText("level.sky", reinterpret_cast<const uint8_t*>(text.data()),
                                   static_cast<uint32_t>(text.size()));
  }
  static std::string VoxelText(const char* material, const std::string& keys) {
    return std::string("VoxelInfo()\n{\n\tVoxel(\"") + material + "\")\n\t{\n" + keys + "\n\t}\n}\n";
  }
  // Finds the entry by the hash of the material's name; the material must have been registered
  // first.
  static VoxelEntry* Grass() { return CVoxelEffect::Get().FindByMaterialName(CrcString(0, kGrass)); }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  CMaterial* grass_ = nullptr;
  CMaterial* plain_ = nullptr;
  std::vector<VornObject*> objects_;
};

// Keys to read and the entry expected after them. Fields that the keys do not touch show the
// defaults: 10 shells, 2 fins, mode 0 and alphas 190 and 0.
struct KeyCase {
  const char* keys;
  int32_t shells, fins;
  uint32_t mode;
  float base_alpha, tip_alpha;
};

// Shell counts are held between 1 and 16384, and a string counts as 0 and so gives 1. Fins may be
// 0, but 1 is raised to 2, and 0.5 truncates to 0. Negative counts leave the earlier value.
// BlendMode 0 and 1 each set a bit of their own, and 2 changes nothing.
TEST_F(ShellVolumeInstanceTest, VoxelKeysFillTheMaterialsEntry) {
  const KeyCase cases[] = {
      {"NumShells(0);", 1, 2, 0, 190.0f, 0.0f},
      {"NumShells(\"many\");", 1, 2, 0, 190.0f, 0.0f},
      {"NumShells(6); NumShells(-3);", 6, 2, 0, 190.0f, 0.0f},  // a negative count is refused
      {"NumShells(20000);", 16384, 2, 0, 190.0f, 0.0f},
      {"NumFins(1);", 10, 2, 0, 190.0f, 0.0f},
      {"NumFins(0);", 10, 0, 0, 190.0f, 0.0f},
      {"NumFins(0.5);", 10, 0, 0, 190.0f, 0.0f},
      {"NumFins(-1);", 10, 2, 0, 190.0f, 0.0f},
      {"BlendMode(0);", 10, 2, 0x1, 190.0f, 0.0f},
      {"BlendMode(1);", 10, 2, 0x2, 190.0f, 0.0f},
      {"BlendMode(0); BlendMode(2);", 10, 2, 0x1, 190.0f, 0.0f},
      {"BaseAlpha(200); TipAlpha(51);", 10, 2, 0, 200.0f * 0.003921569f, 51.0f * 0.003921569f},
      {"Unknown(4);", 10, 2, 0, 190.0f, 0.0f},
  };
  CVoxelEffect& voxels = CVoxelEffect::Get();
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keys);
    // Reset drops what the last case left, and registering gives a fresh entry with the defaults.
    // It has to come before the read, because a block for an unregistered material is ignored.
    voxels.Reset();
    voxels.RegisterMaterial(grass_);
    ASSERT_TRUE(Read(VoxelText(kGrass, c.keys)));
    VoxelEntry* e = Grass();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->configured, 1);
    EXPECT_STREQ(e->name, kGrass);
    EXPECT_EQ(e->shellCount, c.shells);
    EXPECT_EQ(e->finCount, c.fins);
    EXPECT_EQ(e->mode, c.mode);
    EXPECT_FLOAT_EQ(e->baseAlpha, c.base_alpha);
    EXPECT_FLOAT_EQ(e->tipAlpha, c.tip_alpha);
  }
}

TEST_F(ShellVolumeInstanceTest, ARefusedOrClampedCountIsWarnedWithTheFileAndLine) {
  struct Case {
    const char* keys;
    const char* warning;
  };
  const Case cases[] = {
      {"NumShells(-3);", "level.sky: line 5: Voxel(\"grass_volume\") NumShells(-3): a negative count is refused"},
      {"NumFins(-1);", "level.sky: line 5: Voxel(\"grass_volume\") NumFins(-1): a negative count is refused"},
      {"NumShells(20000);", "level.sky: line 5: Voxel(\"grass_volume\") NumShells(20000): clamped to 16384"},
      {"NumShells(4);\n\t\tNumFins(99999);",
       "level.sky: line 6: Voxel(\"grass_volume\") NumFins(99999): clamped to 16384"},
  };
  CVoxelEffect& voxels = CVoxelEffect::Get();
  CapturedWarnings captured;
  std::vector<std::string>& warnings = captured.lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    warnings.clear();
    voxels.Reset();
    voxels.RegisterMaterial(grass_);
    ASSERT_TRUE(Read(VoxelText(kGrass, c.keys)));
    // Exactly one warning is expected, so NumShells(4) in the last case must pass without one.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], c.warning);
  }
}

TEST_F(ShellVolumeInstanceTest, ALongNameIsKeptTo31CharactersAndItsTerminator) {
  const std::string name(40, 'g');
  CMaterial* long_named = MakeMaterial(33, name.c_str());
  CVoxelEffect& voxels = CVoxelEffect::Get();
  voxels.Reset();
  voxels.RegisterMaterial(long_named);
  ASSERT_TRUE(Read(VoxelText(name.c_str(), "NumShells(3);")));
  // The settings arrive although the stored name is cut, so the material is matched by the hash of
  // its full name. The stored text must not be used for that match.
  const VoxelEntry& e = voxels.Entry(0);
  EXPECT_EQ(e.shellCount, 3);
  EXPECT_EQ(std::string(e.name), name.substr(0, 31));
  // This material is not one of the fixture's two, so TearDown would not release it.
  long_named->Release();
}

// These keys are known by hash alone and cannot be spelled in a sky text, so the tree is built by
// hand and passed straight to ReadSetting.
TEST_F(ShellVolumeInstanceTest, KeysKnownByTheirHashesSetTheHeightAndTheModeBits) {
  CVoxelEffect& voxels = CVoxelEffect::Get();
  voxels.Reset();
  voxels.RegisterMaterial(grass_);
  CPTree tree;
  CPTreeScope* voxel = CPTreeScope::Create();
  voxel->Init("Voxel", tree.Root(), 0);
  // The block's string argument names the material whose entry is filled.
  tree.AddStringArgument(voxel, kGrass);
  // Makes a nameless child of the block that carries just the hash; the caller then adds its one
  // argument.
  auto key = [&](uint32_t hash) {
    CPTreeScope* k = CPTreeScope::Create();
    k->Init(nullptr, voxel, hash);
    return k;
  };
  tree.AddFloatArgument(key(0x5f2fe601u), 0.75f);  // height
  tree.AddIntegerArgument(key(0xd3adcca0u), 1);    // the noise and the effect target
  tree.AddFloatArgument(key(0xa5b7e742u), 0.5f);   // truncates to 0: depth writes stay on
  tree.AddFloatArgument(key(0xa5b7e742u), 1.5f);   // then off
  voxels.ReadSetting(tree, voxel);
  VoxelEntry* e = Grass();
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->height, 0.75f);
  // The two mode keys account for both bits; the height has a field of its own and leaves the mode
  // alone.
  EXPECT_EQ(e->mode, 0x4u | 0x8u);
}

// Three ways to miss: a material that is not registered, a Voxel block without a name, and a block
// of another name that does give the right material.
TEST_F(ShellVolumeInstanceTest, ASubBlockOfNoKnownMaterialChangesNothing) {
  CVoxelEffect& voxels = CVoxelEffect::Get();
  voxels.Reset();
  voxels.RegisterMaterial(grass_);
  ASSERT_TRUE(Read(VoxelText("no_such_material", "NumShells(3);")));
  ASSERT_TRUE(Read("VoxelInfo()\n{\n\tVoxel()\n\t{\n\t\tNumShells(3);\n\t}\n\tFlake(\"grass_volume\") { NumShells(3); }\n}\n"));
  EXPECT_EQ(Grass()->shellCount, 10);
  EXPECT_EQ(Grass()->configured, 0);
  // An entry that no block has configured is not written, so the text is empty.
  EXPECT_EQ(WriteVoxelInfo(), "");
}

TEST_F(ShellVolumeInstanceTest, TheRecordedQuadBecomesItsVolumeOnceItsSettingsAreRead) {
  VornObject* tuft = MakeObject(grass_);
  VornMesh* mesh = tuft->Renderable();
  // The pointer is borrowed and adds no reference, so the counts checked below are those of the
  // mesh and the instance.
  CRenderPrimitive* quad = mesh->GetPrimitive(0);
  ASSERT_EQ(RecordShellVolumes(tuft), 1u);
  ASSERT_EQ(ShellVolumeCount(), 1u);
  CShellVolume* volume = ShellVolumeAt(0);
  ASSERT_NE(volume, nullptr);
  // Nothing is built before its sub-block is read.
  CSettingsSlotTable::Get().ApplyAll();
  // Applying the slots has left the mesh alone, because no block has configured the entry yet.
  EXPECT_EQ(mesh->GetPrimitive(0), quad);
  EXPECT_EQ(volume->volume, nullptr);

  ASSERT_TRUE(Read(VoxelText(kGrass, "NumShells(8); NumFins(1); BaseAlpha(200); TipAlpha(40);")));
  CRenderPrimitive* built = mesh->GetPrimitive(0);
  ASSERT_NE(built, quad);
  EXPECT_EQ(volume->volume, built);
  EXPECT_EQ(volume->source, quad);
  EXPECT_EQ(volume->material, grass_);
  EXPECT_EQ(volume->settings, Grass());
  // 4 (8 shells + 4 x 2 fins) vertices, 6 indices a quad.
  EXPECT_EQ(built->formatWord, 0x2214u);
  EXPECT_EQ(built->type, uint32_t{CRenderPrimitive::kTriangleList});
  // NumFins(1) is stored as 2, so the quad's four edges give 8 fins. With 8 shells that makes 16
  // quads: 16 * 4 = 64 vertices and 16 * 6 = 96 indices.
  EXPECT_EQ(built->VertexCount(), 64u);
  EXPECT_EQ(built->indexCount, 96u);
  // The mesh and the instance each hold the volume; the instance holds the quad.
  EXPECT_EQ(built->RefCount(), 2);
  EXPECT_EQ(quad->RefCount(), 1);
  // The frame: rows from the quad's centre, identity world.
  EXPECT_FLOAT_EQ(volume->frame.m[0], 1.0f);
  EXPECT_FLOAT_EQ(volume->frame.m[2], 1.0f);

  // The volume is built once and drawn every frame: its vertices outlive
  // the frame, whose memory the next frame hands to other primitives.
  renderer_->VertexHeap().FrameReset(*renderer_);
  for (int i = 0; i < 4; ++i) {
    CRenderPrimitive scratch;
    scratch.formatWord = 0x2214u;
    scratch.type = CRenderPrimitive::kTriangleList;
    scratch.SetVertexCount(64);
    RenderItem other;
    ASSERT_TRUE(scratch.Lock(CRenderPrimitive::kLockNew, &other));
    // Each scratch primitive overwrites 64 vertices of 48 bytes. Had the volume's memory been
    // handed on, the values read below would be 0xCD bytes.
    std::memset(other.vertexBlock, 0xCD, 64 * 48);
    scratch.Unlock();
  }
  // Shell 4 of 8 at height 1: half-way along the normals, alpha 200 - 100,
  // depth 0.1; the coordinates moved by -0.3.
  RenderItem item;
  ASSERT_TRUE(built->Lock(0, &item));
  // Gives the address of one component of a vertex from the cursors that Lock filled, so the
  // copies are made before Unlock.
  auto at = [&](int cursor, uint32_t v) { return item.cursors[cursor].address + item.cursors[cursor].stride * v; };
  float p[3], uv1[3], uv0[2];
  uint32_t colour;
  // Vertex 16 is the first corner of shell 4, as each shell takes four vertices. That corner
  // starts at y 0, so 4 / 8 of the height 1 puts it at 0.5.
  std::memcpy(p, at(RenderItem::kPosition, 16), sizeof p);
  std::memcpy(&colour, at(RenderItem::kDiffuse, 16), 4);
  std::memcpy(uv0, at(RenderItem::kTexture0, 16), sizeof uv0);
  std::memcpy(uv1, at(RenderItem::kTexture0 + 1, 16), sizeof uv1);
  EXPECT_NEAR(p[1], 0.5f, 1e-6f);
  // 100 is half of the base alpha 200, not 120, the middle between 200 and the tip's 40.
  EXPECT_EQ(colour >> 24, 100u);
  EXPECT_NEAR(uv1[2], 0.1f, 1e-6f);
  EXPECT_NEAR(uv0[0], 0.2f, 1e-3f);
  // 0.2 - 0.3 = -0.1: the coordinate may go below 0 and is not wrapped.
  EXPECT_NEAR(uv0[1], -0.1f, 1e-3f);
  built->Unlock();

  // A second sub-block changes the settings but leaves the built volume.
  ASSERT_TRUE(Read(VoxelText(kGrass, "NumShells(4);")));
  EXPECT_EQ(Grass()->shellCount, 4);
  EXPECT_EQ(mesh->GetPrimitive(0), built);
  EXPECT_EQ(built->VertexCount(), 64u);
  EXPECT_NE(WriteVoxelInfo().find("Voxel(\"grass_volume\")"), std::string::npos);

  // The teardown gives the mesh its quad back and lets go of the volume.
  built->AddRef();
  CSettingsSlotTable::Get().Clear();
  EXPECT_EQ(mesh->GetPrimitive(0), quad);
  EXPECT_EQ(quad->RefCount(), 1);   // the mesh's
  EXPECT_EQ(built->RefCount(), 1);  // this test's
  built->Release();
}

// Recording looks at the material, building at the shape. The plain object is not recorded; the
// triangle and the mesh with two subsets are recorded but keep their own primitives.
TEST_F(ShellVolumeInstanceTest, OnlySingleQuadsOfVolumetricMaterialsAreBuilt) {
  VornObject* plain = MakeObject(plain_);
  VornObject* triangle = MakeObject(grass_, 3);
  VornObject* parent = MakeObject(grass_);
  VornObject* two = MakeObject(grass_);
  // The second subset shares the first one's quad, which makes the mesh unfit for building.
  two->Renderable()->AddSubset(two->Renderable()->GetPrimitive(0), grass_);
  EXPECT_EQ(RecordShellVolumes(plain), 0u);
  EXPECT_EQ(RecordShellVolumes(triangle), 1u);
  EXPECT_EQ(RecordShellVolumes(two), 1u);
  EXPECT_EQ(RecordShellVolumes(parent), 1u);
  ASSERT_TRUE(Read(VoxelText(kGrass, "NumShells(2); NumFins(0);")));
  EXPECT_EQ(triangle->Renderable()->GetPrimitive(0)->VertexCount(), 3u);
  EXPECT_EQ(two->Renderable()->GetPrimitive(0)->VertexCount(), 4u);
  // Two shells of four vertices and no fins make 8.
  EXPECT_EQ(parent->Renderable()->GetPrimitive(0)->VertexCount(), 8u);  // shells only
}

TEST_F(ShellVolumeInstanceTest, The33rdVolumetricObjectIsNotRecorded) {
  // The objects have indices 0 to 32. The table takes the first 32, so index 31 is the last one
  // recorded, and the call for index 32 changes nothing.
  for (int i = 0; i < 33; ++i) RecordShellVolumes(MakeObject(grass_));
  EXPECT_EQ(ShellVolumeCount(), 32u);
  ASSERT_TRUE(Read(VoxelText(kGrass, "NumShells(1); NumFins(0);")));
  // One shell: 4 vertices again, built once however often the block is read.
  CRenderPrimitive* built = objects_[31]->Renderable()->GetPrimitive(0);
  EXPECT_EQ(built->VertexCount(), 4u);
  // One shell without fins has as many vertices as the quad it replaces, so the format word is
  // what tells the two apart.
  EXPECT_EQ(built->formatWord, 0x2214u);
  EXPECT_EQ(ShellVolumeAt(31)->volume, built);
  ASSERT_TRUE(Read(VoxelText(kGrass, "NumShells(1); NumFins(0);")));
  EXPECT_EQ(objects_[31]->Renderable()->GetPrimitive(0), built);
  // An index at or past the count gives null, so callers can test the pointer.
  EXPECT_EQ(ShellVolumeAt(32), nullptr);
  // The 33rd keeps its own quad.
  EXPECT_EQ(objects_[32]->Renderable()->GetPrimitive(0)->formatWord, 0x4u | 0x80000u | 0x100u | 0x1000000u);
}

}  // namespace
