// Textures, surfaces and meshes in the program's own path: start-up creates
// the permanent surfaces, the front end and the sample level "outpost"
// install their packages' textures and meshes, and each change of state lets
// the level's go while the permanent surfaces stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/level/package_contents.h"
#include "app/level/sample_level_log_test.h"
#include "content/sample_textures.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "hud/hud_services.h"
#include "material_scene.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/texel_decode.h"
#include "render/package_render_records.h"
#include "render/render_surface.h"
#include "render/render_target_pool.h"
#include "render/scene_node.h"
#include "content/texture_encoder.h"
#include "render/vorn_mesh.h"
#include "shell/shell_services.h"
#include "world/tree_foliage.h"
#include "game_test_paths.h"

namespace {

class RenderSampleLevelTest : public SampleLevelLogTest {
 protected:
  CConsoleRenderer* Renderer() const { return static_cast<CConsoleRenderer*>(GetRenderer()); }
  // The mesh on the outpost's node of that name.
  VornMesh* MeshOn(const char* node) const { return PackageMeshOn(node); }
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
    // The bunker's wall and roof, the rack's planks and the baked light map
    // came after the first 132 textures, the yard wall's and the sandbags'
    // stone, the characters' four atlases, the focus image, the HUD
    // panels' plain white, the score screens' nine medal pictures and the
    // replay controls' three indicators after those, and the sky's six last;
    // the rifle rack and the jeep after the first 17 meshes, the four heads,
    // the helmet, four shadows and two rifles (all skinned) after those,
    // and the grass card, then the shed window's two panes; the broken
    // glass and the two cloths' textures, the tumbleweeds' sprite and the
    // heat shimmer's pattern, then the distant birds' wing and body, then the
    // GPS map's two marks and the text frames' three images last; the
    // paper sheet and the leaf after the panes; the objective marker, then
    // the gnat's and the fly's sprites last; the buzzard's, raven's and
    // chicken's twelve meshes after the others.
    EXPECT_TRUE(Logged("outpost: 176 textures (")) << (log_.empty() ? "" : log_.back());
    EXPECT_TRUE(Logged("54 meshes (skin 18, palette 1)"));
    auto* sand = dynamic_cast<CRenderSurface*>(Renderer()->LookupTexture(CrcStringConst("ground_sand")));
    ASSERT_NE(sand, nullptr);
    EXPECT_EQ(sand->width, 64);
    // Its texels came from the main pack: a lock reads the sand colour.
    ASSERT_NE(sand->Lock(0), nullptr);
    EXPECT_EQ(sand->GetPixel(0, 0) & 0xFF000000u, 0xFF000000u);
    sand->Unlock(0);
    EXPECT_NE(Renderer()->LookupTexture(CrcStringConst("outpost_marker")), nullptr);
    // The trees' leaf atlas, under the hash the level data gives it.
    EXPECT_NE(Renderer()->LookupTexture(kDefaultLeafTexture), nullptr);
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
    // Its base and lid draw in the prop's own material.
    ASSERT_EQ(prop->PrimitiveCount(), 1);
    ASSERT_NE(prop->GetMaterial(0), nullptr);
    EXPECT_EQ(prop->GetMaterial(0)->NameHash(), CrcStringConst("prop_mtl"));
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

TEST_F(RenderSampleLevelTest, TheOutpostsTexturesOfEveryStoredFormatDecodeAsTheirSources) {
  std::vector<SampleTexture> sources;
  std::string error;
  ASSERT_TRUE(ReadSampleTextures(std::string(GAME_TEST_SOURCE_DIR) + "/data/textures", &sources, &error))
      << error;
  const auto source = [&](const std::string& name) -> const SampleTexture& {
    const auto it =
        std::find_if(sources.begin(), sources.end(), [&](const SampleTexture& t) { return t.name == name; });
    EXPECT_NE(it, sources.end()) << name;
    return it != sources.end() ? *it : sources.front();
  };
  StartUp();
  EnterGame("outpost");
  for (const char* family :
       {"R5G6B5 1", "A4R4G4B4 1", "DXT1 1", "DXT3 1", "DXT5 1", "P8 1", ", L8 1", ", A8 1"})
    EXPECT_TRUE(Logged(family)) << family;

  namespace f = platform::device_format;
  struct Case {
    const char* name;
    uint32_t format;
    int meanError;  // of the decoded picture against the source, per texel's worst channel
  };
  const Case cases[] = {
      // The rubble and the smoke carry seeded noise of 24 and 20 in every
      // channel, which a block's four colours on one line cannot follow.
      {"plate_r5g6b5", f::kR5G6B5, 4}, {"tarp_a4r4g4b4", f::kA4R4G4B4, 8},
      {"rubble_dxt1", f::kDxt1, 16},   {"glass_dxt3", f::kDxt3, 8},
      {"smoke_dxt5", f::kDxt5, 16},    {"decal_p8", f::kP8, 42},
      {"shade_l8", f::kL8, 0},         {"mask_a8", f::kA8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleTexture& t = source(c.name);
    auto* surface = dynamic_cast<CRenderSurface*>(Renderer()->LookupTexture(CrcString(0, c.name)));
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->DeviceFormat(), c.format);
    ASSERT_EQ(surface->width, static_cast<int32_t>(t.width));
    ASSERT_EQ(surface->height, static_cast<int32_t>(t.height));
    EXPECT_EQ(surface->formatCode, static_cast<int32_t>(platform::FormatCodeOfDevice(c.format)));
    // What the level load put under the surface decodes as the encoded
    // source does, texel for texel.
    platform::TextureDesc desc{platform::TextureKind::kFlat, t.width, t.height, 1, 1, c.format, 0};
    std::vector<uint32_t> loaded, encoded;
    ASSERT_TRUE(platform::DecodeTextureLevel(desc, 0, 0, surface->Memory(), surface->MemoryBytes(),
                                             StagePalette(), &loaded, &error))
        << error;
    ASSERT_TRUE(platform::DecodeTextureLevel(desc, 0, 0, t.pixels.data(), t.pixels.size(), StagePalette(),
                                             &encoded, &error))
        << error;
    EXPECT_EQ(loaded, encoded);
    // And stays near the source's picture (luminance and alpha-only
    // formats compared on what they keep).
    ASSERT_EQ(loaded.size(), t.picture.size());
    int64_t total = 0;
    for (size_t i = 0; i < loaded.size(); ++i) {
      uint32_t want = t.picture[i];
      if (c.format == f::kL8) want = platform::TexelToArgb(f::kL8, ArgbToTexel(f::kL8, want));
      if (c.format == f::kA8) want &= 0xFF000000u;
      int worst = 0;
      for (int shift = 0; shift <= 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((loaded[i] >> shift) & 0xFF) -
                                         static_cast<int>((want >> shift) & 0xFF)));
      total += worst;
    }
    EXPECT_LE(total / static_cast<int64_t>(loaded.size()), c.meanError);
  }

  // A 16-bit swizzled texture locks as a linear staging copy whose pixels
  // read as the source narrowed to 5:6:5 (each channel shifted up by its
  // loss; no alpha, which the format lacks); a written pixel is swizzled
  // back into the level at the last unlock.
  const SampleTexture& plate = source("plate_r5g6b5");
  auto* surface = dynamic_cast<CRenderSurface*>(Renderer()->LookupTexture(CrcStringConst("plate_r5g6b5")));
  ASSERT_NE(surface, nullptr);
  ASSERT_NE(surface->Lock(0), nullptr);
  EXPECT_EQ(surface->LockedPitch(), plate.width * 2);
  for (uint32_t y = 0; y < plate.height; ++y) {
    for (uint32_t x = 0; x < plate.width; ++x) {
      const uint32_t texel = ArgbToTexel(f::kR5G6B5, plate.picture[y * plate.width + x]);
      const uint32_t want = ((texel >> 11) & 31) << 19 | ((texel >> 5) & 63) << 10 | (texel & 31) << 3;
      ASSERT_EQ(surface->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y)), want) << x << ", " << y;
    }
  }
  surface->SetPixel(5, 3, 0xFFFF0000u);
  surface->Unlock(0);
  platform::TextureDesc desc{platform::TextureKind::kFlat, plate.width, plate.height, 1, 1, f::kR5G6B5, 0};
  std::vector<uint32_t> after;
  ASSERT_TRUE(platform::DecodeTextureLevel(desc, 0, 0, surface->Memory(), surface->MemoryBytes(), nullptr,
                                           &after, &error));
  EXPECT_EQ(after[3 * plate.width + 5], 0xFFFF0000u);
  EXPECT_EQ(after[3 * plate.width + 6],
            platform::TexelToArgb(f::kR5G6B5, ArgbToTexel(f::kR5G6B5, plate.picture[3 * plate.width + 6])));
  Quit();
}

// The HUD's reset lets go of its palette's texture sets one by one, leaving
// the level table's other sets; a movie stopped at the state's teardown
// has the renderer fill its generated textures again.
TEST_F(RenderSampleLevelTest, TheHudResetReleasesItsSetsAndAStoppedMovieRefillsTheGeneratedTextures) {
  StartUp();
  EnterGame("outpost");
  CTexture* sand = Renderer()->LookupTexture(CrcStringConst("ground_sand"));
  CTexture* crate = Renderer()->LookupTexture(CrcStringConst("crate_wood"));
  ASSERT_NE(sand, nullptr);
  ASSERT_NE(crate, nullptr);
  const void* first[4] = {sand, nullptr, nullptr, nullptr};
  const void* second[4] = {crate, nullptr, nullptr, nullptr};
  const TextureSet* hudSet = Renderer()->FindTextureSet(first, 1);
  const TextureSet* otherSet = Renderer()->FindTextureSet(second, 1);
  ASSERT_NE(hudSet, nullptr);
  ASSERT_NE(otherSet, nullptr);
  const int32_t sandRefs = sand->RefCount(), crateRefs = crate->RefCount();
  const uint32_t sets = Renderer()->LevelTextureSetCount();
  CHUDPalette::Get().textureSets[5] = hudSet;
  HUDTeardownLevel();
  EXPECT_EQ(CHUDPalette::Get().textureSets[5], nullptr);
  EXPECT_EQ(sand->RefCount(), sandRefs - 1);
  EXPECT_EQ(crate->RefCount(), crateRefs);
  EXPECT_EQ(Renderer()->LevelTextureSetCount(), sets);
  EXPECT_EQ(Renderer()->FindTextureSet(second, 1), otherSet);

  // A movie plays over the normaliser cube; stopping it refills the cube.
  CRenderSurface* cube = Renderer()->NormalizerCube();
  ASSERT_NE(cube, nullptr);
  ASSERT_NE(cube->Lock(0, 0), nullptr);
  const uint32_t texel = cube->GetPixel(3, 7);
  cube->SetPixel(3, 7, ~texel);
  cube->Unlock(0);
  ASSERT_NE(cube->Lock(0, 0), nullptr);
  EXPECT_NE(cube->GetPixel(3, 7), texel);
  cube->Unlock(0);
  ShellMovie() = ShellMovieState{true, false};
  ReturnToShell();
  // The front end may open its own screen movie on entry (its start-up
  // screens, in a fresh run): only a movie with a player still plays.
  EXPECT_TRUE(!ShellMovie().playing || ShellMovie().handle.player != nullptr);
  EXPECT_NE(ShellMovie().playing, ShellMovie().done);
  ASSERT_NE(cube->Lock(0, 0), nullptr);
  EXPECT_EQ(cube->GetPixel(3, 7), texel);
  cube->Unlock(0);
  Quit();
  ShellMovie() = ShellMovieState{};
}

}  // namespace
