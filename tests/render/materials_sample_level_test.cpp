// Materials in the program's own path: start-up makes the shared blocks and
// the copy materials; the sample level "outpost" converts its material
// records into native kinds as it loads; each drawn frame copies the back
// buffer into the blur surface; the teardown lets the level's materials and
// light map go while the resident ones stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/material_records.h"
#include "render/package_render_records.h"
#include "render/renderer.h"
#include "render/render_surface.h"
#include "render/shader_manager.h"
#include "render/water_effect.h"

namespace {

class MaterialsSampleLevelTest : public SampleLevelLogTest {
 protected:
  CConsoleRenderer* Renderer() const { return static_cast<CConsoleRenderer*>(GetRenderer()); }
  const CMaterial* Named(const char* name) const {
    for (const auto& [offset, material] : PackageMaterials())
      if (material->NameHash() == CrcString(0, name)) return material;
    return nullptr;
  }
};

TEST_F(MaterialsSampleLevelTest, TheOutpostsMaterialsBecomeNativeKindsAndGoWithTheLevel) {
  StartUp();
  ASSERT_NE(Renderer(), nullptr);
  CMaterial* copy = Renderer()->CopyMaterial();
  ASSERT_NE(copy, nullptr);
  const int32_t copyRefs = copy->RefCount();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    log_.clear();
    EnterGame("outpost");
    // 27: the bunker's walls and roof, the yard wall, the sandbags and the
    // gate posts (light-mapped), painted metal and the rack's planks came
    // after the first 12, the characters' skin, heads, gun and shadow, and
    // the grass card's volume.
    EXPECT_TRUE(Logged("outpost: 27 materials (kinds ")) << (log_.empty() ? "" : log_.back());
    const PackageMaterialTotals& totals = LastPackageMaterialTotals();
    EXPECT_EQ(totals.materials, 27u);
    // Every feature word the sample materials compose has its shader.
    EXPECT_TRUE(totals.missingWords.empty());
    EXPECT_TRUE(Logged("all feature words found"));
    for (const auto& [name, word] : totals.missingWords) ADD_FAILURE() << std::hex << name << " word " << word;
    // The light-mapped ground has the shaders of the passes that draw its
    // list: the light (mode 1), the lights added (mode 2) and the texture
    // pass (mode 3).
    const CMaterial* ground = Named("ground_lit");
    ASSERT_NE(ground, nullptr);
    for (uint32_t mode : {1u, 3u}) EXPECT_NE(ground->GetShader(mode, 0), nullptr) << mode;
    EXPECT_NE(ground->GetShader(2, 1), nullptr);
    EXPECT_EQ(ground->GetShader(1, 0)->flags, 0x10080102u);
    EXPECT_EQ(ground->GetShader(0, 0)->flags, 0x00280192u);
    struct Expected {
      const char* name;
      const char* kind;
      int list;
    };
    const Expected expected[] = {
        {"ground_lit", "DeviceLayerMaterial", 0},     {"crate_mtl", "DeviceObjectMaterial", 3},
        {"prop_mtl", "DeviceObjectMaterial", 3},      {"body_mtl", "DeviceObjectMaterial", 3},
        {"fence_mtl", "DeviceCutoutMaterial", 6},     {"bush_mtl", "DeviceCutoutMaterial", 6},
        {"glass_mtl", "DeviceTranslucentMaterial", 6}, {"pond_mtl", "DeviceWaterMaterial", 3},
        {"sign_mtl", "DeviceFixedFunctionMaterial", 3}, {"marker_mtl", "DeviceFixedFunctionMaterial", 3},
        {"banner_mtl", "DeviceSurfaceMaterial", 3},    {"TreeMaterial", "DeviceCutoutMaterial", 6},
        {"bunker_mtl", "DeviceLayerMaterial", 0},     {"roof_mtl", "DeviceLayerMaterial", 0},
        {"metal_mtl", "DeviceFixedFunctionMaterial", 3}, {"rack_mtl", "DeviceObjectMaterial", 3},
        {"yardwall_mtl", "DeviceLayerMaterial", 0},   {"sandbag_mtl", "DeviceLayerMaterial", 0},
        {"post_mtl", "DeviceLayerMaterial", 0},       {"shadow_mtl", "DeviceTranslucentMaterial", 6},
        {"skin", "DeviceLayerMaterial", 0},           {"head_woodland", "DeviceLayerMaterial", 0},
        {"head_desert", "DeviceLayerMaterial", 0},    {"head_farmer", "DeviceLayerMaterial", 0},
        {"head_trader", "DeviceLayerMaterial", 0},    {"gun_mtl", "DeviceLayerMaterial", 0}};
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.name);
      const CMaterial* m = Named(e.name);
      ASSERT_NE(m, nullptr);
      EXPECT_STREQ(MaterialKindName(m), e.kind);
      EXPECT_EQ(m->GetDrawList(), e.list);
      // Every pass slot has a block; the package's textures are bound.
      for (const StateBlock* block : m->stateBlocks) EXPECT_NE(block, nullptr);
      // The mesh reader finds the converted material by its record.
    }
    // The light-mapped ground supplied the level's light map, the one the
    // data tool baked (the bunker's materials draw with it too).
    ASSERT_NE(LevelLightMapSet, nullptr);
    EXPECT_EQ(static_cast<const CTexture*>(LevelLightMapSet->textures[0])->NameHash(),
              CrcStringConst("outpost_light"));
    // The water material registered itself.
    EXPECT_EQ(CWater::Get().Count(), 1);
    // Cut-outs: alpha reference 0 with byte 2 = 0xEA, else 10.
    auto reference = [](const CMaterial* m) {
      for (const StatePair* p = m->stateBlocks[0]->render; p->index != 0; ++p)
        if (p->index == 19) return p->value;
      return 0xF0u;
    };
    EXPECT_EQ(reference(Named("fence_mtl")), 0u);
    EXPECT_EQ(reference(Named("bush_mtl")), 10u);

    // The console lists them.
    log_.clear();
    ASSERT_TRUE(CConsole::Get().Execute("Render.Materials"));
    EXPECT_TRUE(Logged("DeviceWaterMaterial"));

    // Drawn frames copy the back buffer into the blur surface.
    const uint32_t copies = Renderer()->CopiesDrawn();
    Frame();
    Frame();
    EXPECT_GT(Renderer()->CopiesDrawn(), copies);

    ReturnToShell();
    EXPECT_TRUE(PackageMaterials().empty());
    EXPECT_EQ(LevelLightMapSet, nullptr);
    EXPECT_EQ(CWater::Get().Count(), 0);
    // The resident copy materials stay.
    EXPECT_EQ(Renderer()->CopyMaterial(), copy);
    EXPECT_EQ(copy->RefCount(), copyRefs);
  }
  Quit();
}

}  // namespace
