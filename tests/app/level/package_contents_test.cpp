#include "app/level/package_contents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/level/level_language_files.h"
#include "app/level/level_package.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "level_package_fixture.h"
#include "physics/physics_manager.h"
#include "render/font.h"
#include "render/level_render.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"

namespace {

using namespace package_section;

const std::vector<DynamicLight*>& Lights() { return CLevelRender::Get().LevelDataLights(); }

// Offsets of the records of the contents package.
struct Layout {
  uint32_t textures, paletteMesh, nodes, gameObject, anim, tracks;
  // Nodes: 0 root, 1 palette child, 2 its sibling, 3 template root, 4 template child.
  uint32_t Node(int i) const { return nodes + 208 * static_cast<uint32_t>(i); }
};

constexpr uint32_t kTemplateHash = CrcStringConst("soldier_head");

class PackageContentsTest : public LevelPackageTest {
 protected:
  void SetUp() override {
    LevelPackageTest::SetUp();
    previous_ = SetRenderer(&renderer_);
    CLevelRender::Get().Unload();
  }
  void TearDown() override {
    ShutdownLevelPackage();
    // The fix-up set the fonts up on this test's device (their palette
    // among them): they go with it, as the program's teardown takes them.
    CFontManager::Shutdown();
    CLevelRender::Get().Unload();
    SetRenderer(previous_);
    LevelPackageTest::TearDown();
  }

  static void PutNode(LevelPackageWriter& w, uint32_t r, uint32_t name, int parent, int child, int next,
                      const Layout& l) {
    w.PutU32(r + 8, 1);
    w.PutU32(r + 12, name);
    w.PutU32(r + 124, 0xDEAD);  // runtime word
    for (uint32_t i = 0; i < 4; ++i) w.PutF32(r + 32 + 20 * i, 1.0f);
    w.PutF32(r + 32 + 48, static_cast<float>(name));  // translation x
    if (parent >= 0) w.PutPointer(r + 16, l.Node(parent));
    if (child >= 0) w.PutPointer(r + 20, l.Node(child));
    if (next >= 0) w.PutPointer(r + 24, l.Node(next));
  }

  // Texture 0's format word: by default an 8 x 8 swizzled 32-bit texture,
  // which its 256 bytes hold.
  Layout Write(bool compress = false, uint32_t texture_format = 0x03310620u) {
    LevelPackageWriter w;
    Layout l{};
    std::vector<uint8_t> pixels(256, 0xAB);
    const uint32_t g0 = w.AddGraphics(pixels);
    const uint32_t g1 = w.AddGraphics(pixels);
    const uint32_t trackData = w.AddGraphics(std::vector<uint8_t>{1, 2, 3, 4});

    l.textures = w.AddSection(kTextures, 2);
    w.PutU32(l.textures, 0x00042711);
    w.PutU32(l.textures + 4, g0);
    w.PutU32(l.textures + 12, texture_format);
    w.PutU32(l.textures + 20, 0x00020001);
    w.PutU32(l.textures + 24, g1);
    const uint32_t named = w.AddSection(kNamedTextures, 1);
    w.PutU32(named, 77);
    w.PutPointer(named + 4, l.textures + 20);

    l.paletteMesh = w.AddSection(kPaletteMeshes, 1);
    w.PutPointer(l.paletteMesh + 0x54, l.paletteMesh);
    w.PutU32(l.paletteMesh + 0x68, 7);

    l.nodes = w.AddSection(kSceneNodes, 5);
    PutNode(w, l.Node(0), 1, -1, 1, -1, l);
    PutNode(w, l.Node(1), 2, 0, -1, 2, l);
    w.PutPointer(l.Node(1) + 192, l.paletteMesh);
    PutNode(w, l.Node(2), 3, 0, -1, -1, l);
    PutNode(w, l.Node(3), 4, -1, 4, -1, l);
    PutNode(w, l.Node(4), 5, 3, -1, -1, l);

    l.gameObject = w.AddSection(kGameObjects, 1);
    w.PutU32(l.gameObject + 8, 1);
    w.PutU16(l.gameObject + 0xE6, 0x0006);

    const uint32_t templates = w.AddSection(kTemplates, 1);
    w.PutU32(templates, kTemplateHash);
    w.PutPointer(templates + 4, l.Node(3));

    const uint32_t light = w.AddSection(kPointLights, 1);
    for (uint32_t i = 0; i < 7; ++i) w.PutF32(light + 4 * i, static_cast<float>(i + 1));
    w.PutF32(light + 0x1C, 12.5f);
    w.PutU32(light + 0x20, 9);
    w.SetHeaderF32(package_header::kKeyLightDirection, 0.5f);
    w.SetHeaderF32(package_header::kKeyLightDirection + 4, -1.0f);
    w.SetHeaderF32(package_header::kKeyLightDirection + 8, 0.25f);

    // A sound bank image: "SDBK", its name at 0x28.
    const uint32_t banks = w.AddSection(kSoundBanks, 2);
    const uint32_t bankData = w.Allocate(64);
    w.PutBytes(bankData, "SDBK", 4);
    w.PutBytes(bankData + 0x28, "weapons", 8);
    w.PutU32(banks, CrcStringConst("weapons"));
    w.PutPointer(banks + 4, bankData);
    w.PutU32(banks + 8, 64);
    w.PutU32(banks + 12, 502);

    // A body description of the physics template 40, named 41.
    const uint32_t bodies = w.AddSection(kPhysicsA, 1);
    w.PutU32(bodies + 0x58, 41);
    w.PutU32(bodies + 0x5C, 40);
    // Two materials, one of each form.
    w.AddSection(kMaterialsA, 1);
    w.AddSection(kMaterialsB, 1);

    l.anim = w.AddSection(kAnimSets, 1);
    l.tracks = w.Allocate(88, 4);
    w.PutU32(l.anim + 0x0C, 2);
    w.PutPointer(l.anim + 0x10, l.tracks);
    w.PutU8(l.tracks + 0x19, 0x10);
    w.PutU32(l.tracks + 0x20, trackData);
    w.PutU32(l.tracks + 44 + 0x20, trackData);

    WritePackage("level.pak", w.Build(compress));
    return l;
  }

  CConsoleRenderer renderer_;
  CRenderer* previous_ = nullptr;
};

TEST_F(PackageContentsTest, FixupBuildsNodesTexturesAndMarksPaletteTrees) {
  const Layout l = Write(true);
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LoadLevelLanguageFiles();

  const PackageTexture* t0 = PackageTextureAt(l.textures);
  const PackageTexture* t1 = PackageTextureAt(l.textures + 20);
  ASSERT_TRUE(t0 && t1);
  EXPECT_TRUE(t0->deviceAddressed);
  EXPECT_FALSE(t1->deviceAddressed);  // type bits 0x20000 keep the full address
  EXPECT_EQ(t0->data, GetGraphicsBlock());
  EXPECT_EQ(t1->data[0], 0xAB);

  VornObject* root = PackageNodeAt(l.Node(0));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->FirstChild(), PackageNodeAt(l.Node(1)));
  EXPECT_EQ(root->FirstChild()->NextSibling(), PackageNodeAt(l.Node(2)));
  EXPECT_TRUE(PackageNodeAt(l.Node(1))->Renderable()->IsType(kTypeVornPaletteMesh));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(PackageNodeAt(l.Node(i))->flags & VornObject::kFlagPaletteTree) << i;
  for (int i = 3; i < 5; ++i) EXPECT_FALSE(PackageNodeAt(l.Node(i))->flags & VornObject::kFlagPaletteTree) << i;
  EXPECT_EQ(LevelPackageImage().U32(l.Node(0) + 124), 0u);

  // The palette mesh's primitive starts over; its buffer pointer is gone.
  const PackageImage& image = LevelPackageImage();
  EXPECT_EQ(image.U32(l.paletteMesh + 0x50), 1u);
  EXPECT_EQ(image.PointerAt(l.paletteMesh + 0x54), kNullImageOffset);
  EXPECT_EQ(image.U32(l.paletteMesh + 0x68), 0x50000u);

  EXPECT_EQ(image.U16(l.gameObject + 0xE0), 0xFFFF);
  EXPECT_EQ(image.U16(l.gameObject + 0xE2), 100);
  EXPECT_EQ(image.U16(l.gameObject + 0xE6), 0x0001);

  // The sound bank with data, the named texture, the materials and the
  // physics record reached their owners.
  ASSERT_EQ(CSoundSystem::Get()->SoundBanks().size(), 1u);
  EXPECT_EQ(CSoundSystem::Get()->SoundBanks()[0].name_hash, CrcStringConst("weapons"));
  // The renderer's texture under the name lies over the record's data.
  const auto* named = static_cast<const CRenderSurface*>(renderer_.LookupTexture(77));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->NameHash(), 77u);
  EXPECT_EQ(named->Memory(), t1->data);
  EXPECT_EQ(renderer_.ConvertedMaterials(), 2u);
  CPhysicsTemplate* physics = CPhysicsManager::Get().FindTemplate(40);
  ASSERT_NE(physics, nullptr);
  EXPECT_EQ(physics->bodies.count(41), 1u);
  ASSERT_EQ(PackageAnimSets().size(), 1u);
  ASSERT_NE(PackageTrackData(l.tracks), nullptr);
  EXPECT_EQ(PackageTrackData(l.tracks)[0], 1);
  EXPECT_EQ(PackageTrackData(l.tracks + 44), nullptr);

  // The release takes back what the set-up registered.
  ReleaseLevelPackage();
  EXPECT_TRUE(CSoundSystem::Get()->SoundBanks().empty());
  EXPECT_EQ(renderer_.LookupTexture(77), nullptr);
  EXPECT_EQ(CPhysicsManager::Get().TemplateCount(), 0u);
}

// A front end whose package is missing still runs the fix-up; the next
// package's textures are fixed up all the same.
TEST_F(PackageContentsTest, AFixupWithoutAPackageLeavesTheNextPackagesTexturesToBeFixed) {
  ASSERT_FALSE(LevelPackageImage().Attached());
  FixupPackageTextures();
  RegisterPackageNamedTextures();
  const Layout l = Write();
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LoadLevelLanguageFiles();
  EXPECT_NE(PackageTextureAt(l.textures), nullptr);
  EXPECT_NE(renderer_.LookupTexture(77), nullptr);
}

// The teardown between states empties the package's lists before the later
// steps run: the objects stay until the package's release.
TEST_F(PackageContentsTest, TheTeardownEmptiesThePackagesListsBeforeTheRelease) {
  const Layout l = Write();
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LoadLevelLanguageFiles();
  ASSERT_EQ(PackageAnimSets().size(), 1u);
  EmptyPackageObjectLists();
  EmptyPackageAnimationSets();
  EXPECT_TRUE(PackageAnimSets().empty());
  EXPECT_EQ(PackageTrackData(l.tracks), nullptr);
  EXPECT_TRUE(PackageLodObjects().empty());
  EXPECT_NE(PackageNodeAt(l.Node(0)), nullptr);
}

TEST_F(PackageContentsTest, ATextureHeaderTheGraphicsBlockCannotHoldIsRefusedAndNamed) {
  std::vector<std::string> lines;
  SetLogSink([&](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  const Layout l = Write(false, 0x06610620u);  // 64 x 64 x 4 bytes
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LoadLevelLanguageFiles();
  SetLogSink(nullptr);
  const PackageTexture* t0 = PackageTextureAt(l.textures);
  ASSERT_NE(t0, nullptr);
  EXPECT_EQ(t0->data, nullptr);
  const std::string named = "level: section 1, record at " + std::to_string(l.textures) +
                            ": the texture is refused: texture of 64 x 64";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(named) != std::string::npos; }));
  EXPECT_NE(PackageTextureAt(l.textures + 20)->data, nullptr);  // not a texture header: not checked
}

TEST_F(PackageContentsTest, GameObjectsTakeIdsOnlyWhileIdsAreOn) {
  const Layout l = Write();
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  const bool previous = CSerializable::SetIdsOn(true);
  FixupPackageObjects();
  EXPECT_GE(PackageGameObjectId(l.gameObject), 2);
  DestroyPackageObjects();
  CSerializable::SetIdsOn(false);
  FixupPackageObjects();
  EXPECT_EQ(PackageGameObjectId(l.gameObject), -1);
  CSerializable::SetIdsOn(previous);
}

TEST_F(PackageContentsTest, TemplateAttachedItselfFirstThenCopied) {
  Write();
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LoadLevelLanguageFiles();
  VornObject* master = FindPackageTemplate(kTemplateHash);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(AttachNamedTemplate(nullptr, CrcStringConst("unknown"), false), nullptr);

  VornObject* first = AttachNamedTemplate(nullptr, kTemplateHash, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FirstChild(), master);
  EXPECT_EQ(master->Parent(), first);

  VornObject* second = AttachNamedTemplate(nullptr, kTemplateHash, false);
  ASSERT_NE(second, nullptr);
  VornBaseNode* copy = second->FirstChild();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, master);
  EXPECT_FALSE(copy->InImage());
  EXPECT_EQ(copy->NameHash(), master->NameHash());
  ASSERT_NE(copy->FirstChild(), nullptr);
  EXPECT_EQ(copy->FirstChild()->NameHash(), 5u);
  EXPECT_EQ(static_cast<VornObject*>(copy)->boundTwin, master);
  // World matrices follow the new parent: x translation of the copy's child
  // is its own plus its parent's.
  EXPECT_FLOAT_EQ(static_cast<VornObject*>(copy->FirstChild())->world.m[12], 9.0f);

  const int32_t live = VornObject::LiveCount();
  first->Release();  // holds the master: the master survives, in the image
  second->Release();
  // The first node, and the second with its copy of the template's two nodes.
  EXPECT_EQ(VornObject::LiveCount(), live - 4);
  EXPECT_EQ(master->Parent(), nullptr);
}

TEST_F(PackageContentsTest, KeepMasterLeavesTheTemplateUnderAHolder) {
  Write();
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LoadLevelLanguageFiles();
  VornObject* master = FindPackageTemplate(kTemplateHash);
  VornObject* node = AttachNamedTemplate(nullptr, kTemplateHash, true);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(master->Parent(), nullptr);
  EXPECT_NE(master->Parent(), node);
  EXPECT_NE(node->FirstChild(), master);
  node->Release();
}

TEST_F(PackageContentsTest, ReleaseDetachesRunTimeChildrenOfPackageNodes) {
  const Layout l = Write();
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LoadLevelLanguageFiles();
  VornObject* root = PackageNodeAt(l.Node(0));
  auto* runtime = new VornObject;
  runtime->AttachTo(root);  // the creation reference stays with the test
  ASSERT_EQ(runtime->RefCount(), 2);

  ReleaseLevelPackage();
  EXPECT_EQ(runtime->Parent(), nullptr);
  EXPECT_EQ(runtime->RefCount(), 1);
  EXPECT_EQ(PackageNodeAt(l.Node(0)), nullptr);
  runtime->Release();
}

// The point light becomes a static light of the level render; the header's
// lights set its sun and fill (the fill takes the sun's direction with x and
// z negated when its own is 0) and its ambient colour.
TEST_F(PackageContentsTest, LightsWithTheFillDirectionFallback) {
  LevelPackageWriter w;
  const uint32_t light = w.AddSection(kPointLights, 1);
  for (uint32_t i = 0; i < 7; ++i) w.PutF32(light + 4 * i, static_cast<float>(i + 1));
  w.PutF32(light + 0x1C, 12.5f);
  w.PutU32(light + 0x20, 9);
  w.SetHeaderF32(package_header::kKeyLightColour, 1.0f);
  w.SetHeaderF32(package_header::kKeyLightDirection, 0.0f);
  w.SetHeaderF32(package_header::kKeyLightDirection + 4, -2.0f);
  w.SetHeaderF32(package_header::kKeyLightDirection + 8, 0.0f);
  w.SetHeaderF32(package_header::kFillLightColour + 4, 0.5f);
  w.SetHeaderF32(package_header::kAmbientColour + 8, 0.25f);
  WritePackage("level.pak", w.Build(false));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  CreateLevelLights();
  ASSERT_EQ(Lights().size(), 1u);
  EXPECT_FLOAT_EQ(Lights()[0]->record.colour[3], 4.0f);
  EXPECT_FLOAT_EQ(Lights()[0]->record.position[2], 7.0f);
  EXPECT_FLOAT_EQ(Lights()[0]->Radius(), 12.5f);
  // Held by the light list and by the level.
  EXPECT_EQ(Lights()[0]->HoldCount(), 2);
  EXPECT_EQ(Lights()[0]->flags & ~DynamicLight::kHoldMask, DynamicLight::kLightsEntries | DynamicLight::kPersistent);
  const LevelGlobalLights& global = CLevelRender::Get().global_lights;
  ASSERT_TRUE(global.sun && global.fill && global.ambient);
  EXPECT_FLOAT_EQ(global.sun_direction[1], -1.0f);
  EXPECT_FLOAT_EQ(global.sun_colour[0], 0.7f);
  EXPECT_FLOAT_EQ(global.fill_direction[1], -1.0f);  // (-0, -2, -0) made unit
  EXPECT_FLOAT_EQ(global.fill_colour[1], 0.5f);
  EXPECT_FLOAT_EQ(global.fill_colour[3], 0.05f);
  EXPECT_FLOAT_EQ(global.ambient_colour[2], 0.25f);
}

TEST_F(PackageContentsTest, DamagedNodeLinksAreCutInsteadOfLooping) {
  LevelPackageWriter w;
  const uint32_t nodes = w.AddSection(kSceneNodes, 3);
  auto node = [&](int i) { return nodes + 208 * static_cast<uint32_t>(i); };
  w.PutPointer(node(0) + 20, node(1));  // 0 -> child 1
  w.PutPointer(node(2) + 24, node(1));  // 2 -> sibling 1: claimed twice
  w.PutPointer(node(1) + 24, node(2));  // 1 -> 2 -> 1 would be a ring
  WritePackage("bad.pak", w.Build(false));
  ASSERT_TRUE(LoadLevelPackage("D:\\bad.pak"));
  FixupPackageObjects();
  VornObject* root = PackageNodeAt(node(0));
  ASSERT_NE(root, nullptr);
  int walked = 0;
  for (VornBaseNode* n = root->FirstChild(); n && walked < 10; n = n->NextSibling()) ++walked;
  EXPECT_LT(walked, 10);
  root->SetFlagsRecursive(0, 0x20);
  root->UpdateWorldMatrix(true);
}

}  // namespace
