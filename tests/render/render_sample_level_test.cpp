// Textures, surfaces and meshes in the program's own path: start-up creates
// the permanent surfaces, the front end and the sample level "outpost"
// install their packages' textures and meshes, and each change of state lets
// the level's go while the permanent surfaces stay.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/level/package_contents.h"
#include "app/level/sample_level_driver.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "render/package_render_records.h"
#include "render/render_surface.h"
#include "render/render_target_pool.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"

namespace {

class RenderSampleLevelTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    kept_level_ = GetLogLevel();
    SetLogLevel(LogLevel::Debug);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      log_.push_back(std::string(category) + ": " + text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
    SampleLevelDriverTest::TearDown();
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  CConsoleRenderer* Renderer() const { return static_cast<CConsoleRenderer*>(GetRenderer()); }
  // The mesh on the outpost's node of that name.
  VornMesh* MeshOn(const char* node) const {
    for (uint32_t r = 0; r < 1u << 20; r += 4) {
      VornObject* n = PackageNodeAt(r);
      if (n && n->NameHash() == CrcString(0, node)) return n->Renderable();
    }
    return nullptr;
  }

  LogLevel kept_level_ = LogLevel::Info;
  std::vector<std::string> log_;
};

TEST_F(RenderSampleLevelTest, TheOutpostsTexturesAndMeshesAreInstalledAndReleasedAcrossStates) {
  StartUp();
  RenderTargetPool& pool = RenderTargetPool::Get();
  EXPECT_TRUE(Logged("render-target pool: 851,968 bytes used, 88,064 left"));
  EXPECT_EQ(pool.Mark(), pool.Top());
  ASSERT_NE(Renderer(), nullptr);
  CRenderSurface* cube = Renderer()->NormalizerCube();
  ASSERT_NE(cube, nullptr);
  const int32_t cubeRefs = cube->RefCount();
  // The front end's own sets (its fonts' button glyphs) are made afresh at
  // each of its loads.
  const uint32_t shellSets = Renderer()->LevelTextureSetCount();
  // The front end's package registers its textures, "default" among them.
  EXPECT_NE(Renderer()->LookupTexture(CrcStringConst("default")), nullptr);
  EXPECT_NE(Renderer()->LookupTexture(CrcStringConst("shell_backdrop")), nullptr);

  // The console writes a registered texture's top level as a picture.
  const std::string file = "render_sample_level_default.png";
  std::remove(file.c_str());
  ASSERT_TRUE(CConsole::Get().Execute(("Render.SaveTexture default " + file).c_str()));
  EXPECT_TRUE(Logged("Render.SaveTexture: default (16 x 16) written to " + file));
  {
    std::ifstream png(file, std::ios::binary);
    char signature[4] = {};
    png.read(signature, 4);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  }
  std::remove(file.c_str());
  EXPECT_TRUE(CConsole::Get().Execute("Render.SaveTexture default /tmp/x.png"));
  EXPECT_TRUE(Logged("no relative path"));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    log_.clear();
    EnterGame("outpost");
    EXPECT_TRUE(Logged("outpost: 6 textures (")) << (log_.empty() ? "" : log_.back());
    EXPECT_TRUE(Logged("5 meshes (skin 1, palette 1)"));
    auto* sand = dynamic_cast<CRenderSurface*>(Renderer()->LookupTexture(CrcStringConst("ground_sand")));
    ASSERT_NE(sand, nullptr);
    EXPECT_EQ(sand->width, 64);
    // Its texels came from the main pack: a lock reads the sand colour.
    ASSERT_NE(sand->Lock(0), nullptr);
    EXPECT_EQ(sand->GetPixel(0, 0) & 0xFF000000u, 0xFF000000u);
    sand->Unlock(0);
    EXPECT_NE(Renderer()->LookupTexture(CrcStringConst("outpost_marker")), nullptr);
    // The effect targets lie over the pack's placeholders.
    CRenderSurface* effect = Renderer()->EffectTarget();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->NameHash(), CrcStringConst("mrinc_rt"));
    ASSERT_NE(Renderer()->EffectDepthTarget(), nullptr);

    VornMesh* crate = MeshOn("crate_whole");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->NameHash(), CrcStringConst("crate"));
    auto* figure = dynamic_cast<VornSkinMesh*>(MeshOn("figure"));
    ASSERT_NE(figure, nullptr);
    ASSERT_EQ(figure->BoneCount(), 3);
    EXPECT_EQ(figure->Bone(1)->NameHash(), CrcStringConst("figure_hip"));
    EXPECT_EQ(figure->Bone(2)->NameHash(), CrcStringConst("figure_knee"));
    auto* prop = dynamic_cast<VornPaletteMesh*>(MeshOn("prop"));
    ASSERT_NE(prop, nullptr);
    ASSERT_EQ(prop->PieceCount(), 2);
    EXPECT_EQ(prop->Piece(1)->NameHash(), CrcStringConst("prop_lid"));
    ASSERT_EQ(LevelBoundsCount(), 2);
    EXPECT_FLOAT_EQ(LevelBounds(2)->centre.x, -8.0f);

    // A level's texture set lives until the state's teardown.
    const void* textures[4] = {sand, nullptr, nullptr, nullptr};
    const CRenderer::TextureSet* set = Renderer()->FindTextureSet(textures, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_GT(Renderer()->LevelTextureSetCount(), 0u);

    ReturnToShell();
    EXPECT_EQ(Renderer()->LevelTextureSetCount(), shellSets);
    EXPECT_EQ(Renderer()->LookupTexture(CrcStringConst("ground_sand")), nullptr);
    EXPECT_EQ(LevelBoundsCount(), 0);
    EXPECT_EQ(pool.Top(), pool.Mark());
    EXPECT_EQ(pool.LiveCount(), 4u);
    EXPECT_EQ(Renderer()->NormalizerCube(), cube);
    EXPECT_EQ(cube->RefCount(), cubeRefs);
  }
  Quit();
}

}  // namespace
