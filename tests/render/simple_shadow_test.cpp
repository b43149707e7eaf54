#include "render/simple_shadow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/geometry_buffer.h"
#include "render/material.h"
#include "render/headless_renderer_fixture.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/render_camera.h"

namespace {

int g_destroyed = 0;
class TestResource : public VornUnknown {
 public:
  ~TestResource() override { ++g_destroyed; }
};

class SimpleShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shadow_.ClearRequests();
    shadow_.Reset();
    g_destroyed = 0;
  }
  void TearDown() override {
    shadow_.ClearRequests();
    shadow_.Release();
  }
  CSimpleShadow& shadow_ = CSimpleShadow::Get();
};

TEST_F(SimpleShadowTest, The129thRequestOfAFrameIsDropped) {
  for (int i = 0; i < 128; ++i) shadow_.AddRequest(Vector3{float(i), 1.0f, 2.0f}, 0.5f, 0.25f);
  shadow_.AddShadow(Vector3{999.0f, 0.0f, 0.0f}, 9.0f, 1.0f);
  ASSERT_EQ(shadow_.Count(), 128);
  const ShadowRequest& last = shadow_.Request(127);
  EXPECT_EQ(last.x, 127.0f);
  EXPECT_EQ(last.y, 1.0f);
  EXPECT_EQ(last.z, 2.0f);
  EXPECT_EQ(last.scale, 0.5f);
  EXPECT_EQ(last.opacity, 0.25f);
  shadow_.ClearRequests();
  EXPECT_EQ(shadow_.Count(), 0);
  shadow_.AddRequest(Vector3{3.0f, 0.0f, 0.0f}, 2.0f, 1.0f);
  EXPECT_EQ(shadow_.Request(0).x, 3.0f);
}

TEST_F(SimpleShadowTest, ReleaseDropsOneReferenceOfEachResourceAndResetDropsNone) {
  auto* material = new TestResource();
  auto* primitive = new TestResource();
  primitive->AddRef();  // someone else still holds the primitive
  shadow_.SetResources(material, primitive);
  shadow_.Release();
  EXPECT_EQ(shadow_.Material(), nullptr);
  EXPECT_EQ(shadow_.Primitive(), nullptr);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(primitive->RefCount(), 1);
  shadow_.Release();  // nothing left to release
  EXPECT_EQ(g_destroyed, 1);

  shadow_.SetResources(primitive, nullptr);
  shadow_.Reset();
  EXPECT_EQ(shadow_.Material(), nullptr);
  EXPECT_EQ(primitive->RefCount(), 1);
  primitive->Release();
  EXPECT_EQ(g_destroyed, 2);
}

// The quad's vertices lie in per-frame vertex memory: after the frame a
// primitive of the same vertex size takes that memory over, and the next
// frame's shadows must still be drawn from the unit quad.
class SimpleShadowRendererTest : public SimpleShadowTest, protected HeadlessRendererFixture {
 protected:
  void SetUp() override {
    SimpleShadowTest::SetUp();
    InstallRenderer();
  }
  void TearDown() override {
    SimpleShadowTest::TearDown();
    RemoveRenderer();
  }
};

TEST_F(SimpleShadowRendererTest, TheQuadIsWrittenAgainAfterItsMemoryWasTakenOver) {
  shadow_.Init();
  auto* quad = dynamic_cast<CRenderPrimitive*>(shadow_.Primitive());
  ASSERT_NE(quad, nullptr);
  renderer_->ResetFrameHeap();
  // Another primitive of the quad's vertex format fills the reused memory.
  auto* other = new CRenderPrimitive;
  other->formatWord = quad->formatWord;
  other->type = CRenderPrimitive::kTriangleStrip;
  other->SetVertexCount(4);
  RenderItem item;
  ASSERT_TRUE(other->Lock(CRenderPrimitive::kLockNew, &item));
  std::memset(item.cursors[RenderItem::kPosition].address, 0x7F, 4 * item.cursors[RenderItem::kPosition].stride);
  other->Unlock();
  CRenderCamera camera{640, 480, 1.5f, 1.0f, 100.0f, 1.0f};
  shadow_.AddRequest(Vector3{1.0f, 0.0f, 2.0f}, 0.5f, 1.0f);
  const int32_t draws = shadow_.Draws();
  shadow_.Draw(&camera);
  EXPECT_EQ(shadow_.Draws(), draws + 1);
  const CGeometryBuffer::Stream& stream = quad->geometry->streams[0];
  ASSERT_NE(stream.block, nullptr);
  const float corners[4][3] = {{-1, 0, 1}, {1, 0, 1}, {-1, 0, -1}, {1, 0, -1}};
  for (int v = 0; v < 4; ++v) {
    float position[3];
    std::memcpy(position, stream.block->Bytes() + stream.offset + v * stream.stride, sizeof position);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(position[k], corners[v][k]) << "vertex " << v;
  }
  other->Release();
}

// A material that notes, at each draw, the renderer's tint and the object
// matrix staged for it (three registers of x, y, z and translation).
class NotingMaterial : public CMaterial {
 public:
  bool FixedFunction() const override { return true; }
  void Draw(CRenderPrimitive&) override {
    tints.push_back(GetRenderer()->TintColour());
    std::vector<float> rows;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 4; ++k) rows.push_back(GetRenderer()->StagedRegister(r)[k]);
    matrices.push_back(rows);
  }
  std::vector<uint32_t> tints;
  std::vector<std::vector<float>> matrices;
};

// A disc of size 2 and opacity 0.5 draws with tint alpha 127 (the fraction
// dropped); its matrix is the identity with 2 on the x and z scales, so the
// unit quad covers 4 x 4 world units, placed at its centre moved 0.05
// toward the viewer along the camera's first row; the tint comes back.
TEST_F(SimpleShadowRendererTest, ADiscIsScaledPlacedAndFadedByItsRecord) {
  shadow_.Init();
  VornUnknown* quad = shadow_.Primitive();
  ASSERT_NE(quad, nullptr);
  quad->AddRef();
  shadow_.Release();
  auto* material = new NotingMaterial;
  shadow_.SetResources(material, quad);
  CRenderCamera camera{640, 480, 1.5f, 1.0f, 100.0f, 1.0f};
  for (int i = 0; i < 16; ++i) camera.world.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  renderer_->SetTintColour(0xFF102030u);
  struct Case {
    float opacity;
    uint32_t alpha;
  };
  const Case cases[] = {{0.5f, 127u}, {1.0f, 255u}, {0.0f, 0u}, {0.999f, 254u}};
  for (const Case& c : cases) shadow_.AddRequest(Vector3{3.0f, 0.25f, -4.0f}, 2.0f, c.opacity);
  shadow_.Draw(&camera);
  EXPECT_EQ(renderer_->TintColour(), 0xFF102030u) << "the tint is restored";
  ASSERT_EQ(material->tints.size(), 4u);
  const float expected[12] = {2, 0, 0, 3.0f - 0.05f, 0, 1, 0, 0.25f, 0, 0, 2, -4.0f};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(material->tints[i], cases[i].alpha << 24 | 0x102030u) << "opacity " << cases[i].opacity;
    const std::vector<float>& rows = material->matrices[i];
    for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(rows[k], expected[k]) << k;
    // The quad's corners at -1 and +1 land 2 units either side of the centre.
    for (const float corner : {-1.0f, 1.0f}) {
      EXPECT_FLOAT_EQ(rows[0] * corner + rows[3] + 0.05f, 3.0f + 2.0f * corner);
      EXPECT_FLOAT_EQ(rows[10] * corner + rows[11], -4.0f + 2.0f * corner);
    }
  }
}

}  // namespace
