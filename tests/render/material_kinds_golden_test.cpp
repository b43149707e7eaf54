// The passes of each material kind of the sample level in every render mode,
// on the recording device after the real start of "outpost": one material of
// each kind on a queued quad, its draw list played in modes 0 to 6 (the
// default light rig in the modes that light), and the calls compared with a
// golden log per kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text/crc_string.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/material_records.h"
#include "render/render_primitive.h"
#include "render_golden_fixture.h"
#include "subset_node.h"

namespace {

// A world-space quad: position, normal, diffuse and two coordinate sets.
constexpr uint32_t kQuadFormat = 0x214;

CRenderPrimitive* MakeQuad() {
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kQuadFormat;
  primitive->type = CRenderPrimitive::kTriangleStrip;
  primitive->SetVertexCount(4);
  RenderItem item;
  EXPECT_TRUE(primitive->Lock(CRenderPrimitive::kLockNew, &item));
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  for (uint32_t v = 0; v < 4; ++v) {
    const float position[3] = {corners[v][0], 0.0f, corners[v][1]};
    const float normal[3] = {0.0f, 1.0f, 0.0f};
    const uint32_t colour = 0xFFC0C0C0u;
    const float uv[2] = {corners[v][0] * 0.5f + 0.5f, corners[v][1] * 0.5f + 0.5f};
    auto put = [v](const VertexCursor& c, const void* value, uint32_t bytes) {
      if (c.address) std::memcpy(c.address + v * c.stride, value, c.size < bytes ? c.size : bytes);
    };
    put(item.cursors[RenderItem::kPosition], position, 12);
    put(item.cursors[RenderItem::kNormal], normal, 12);
    put(item.cursors[RenderItem::kDiffuse], &colour, 4);
    put(item.cursors[RenderItem::kTexture0], uv, 8);
    put(item.cursors[RenderItem::kTexture0 + 1], uv, 8);
  }
  primitive->Unlock();
  return primitive;
}

class GoldenLogMaterialKindsTest : public GoldenLogRenderFixture {
 protected:
  CMaterial* Named(const char* name) const {
    for (const auto& [offset, material] : PackageMaterials())
      if (material->NameHash() == CrcString(0, name)) return material;
    return nullptr;
  }
};

TEST_F(GoldenLogMaterialKindsTest, EachKindsPassesInModesZeroToSix) {
  StartUp();
  EnterGame("outpost");
  struct Case {
    const char* material;
    const char* kind;
    const char* golden;
  };
  const Case cases[] = {
      {"ground_lit", "DeviceLayerMaterial", "material_layer"},
      {"crate_mtl", "DeviceObjectMaterial", "material_object"},
      {"fence_mtl", "DeviceCutoutMaterial", "material_cutout"},
      {"glass_mtl", "DeviceTranslucentMaterial", "material_translucent"},
      {"pond_mtl", "DeviceWaterMaterial", "material_water"},
      {"sign_mtl", "DeviceFixedFunctionMaterial", "material_fixed_function"},
      {"banner_mtl", "DeviceSurfaceMaterial", "material_surface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    CMaterial* material = Named(c.material);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(MaterialKindName(material), c.kind);
    material->AddRef();  // the node's; the package keeps its own
    SubsetNode quad(MakeQuad(), material);
    VornObject& node = quad.node;
    size_t draws = 0;
    const std::string calls = Calls(0xFF000000u, [&] {
      CConsoleRenderer& r = StartedRenderer();
      r.SetForcedList(true, 2);
      r.QueueMeshSubset(&node, 0);
      r.SetForcedList(false, 0);
      ASSERT_EQ(r.GetDrawList(2).count, 1);
      for (uint32_t mode = 0; mode <= 6; ++mode) {
        Section("mode " + std::to_string(mode));
        r.SetRenderMode(mode);
        r.DrawList(2, 0);
      }
      r.SetRenderMode(0);
    });
    for (size_t at = calls.find("\nDraw"); at != std::string::npos; at = calls.find("\nDraw", at + 1)) ++draws;
    // Each kind draws in some mode.
    EXPECT_GT(draws, 0u);
    EXPECT_TRUE(platform::MatchesGoldenLog(c.golden, calls));
  }
}

}  // namespace
