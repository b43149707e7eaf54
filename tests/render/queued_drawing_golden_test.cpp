// Queued drawing through the renderer after the program's start-up: nodes
// whose one-subset meshes hold vertex-coloured strips, fans, lists and quads
// with a fixed-function material are queued in a draw list, sorted by their
// material's key and played back, some faded by the tint they were queued
// with. The picture on the OpenGL backend matches its golden image; the calls
// on the recording device, and those of the shadow pass over two volumes,
// match their golden logs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "render/material.h"
#include "render/material_kinds.h"
#include "render/state_tables.h"
#include "render/render_primitive.h"
#include "render_golden_fixture.h"
#include "subset_node.h"

namespace {

struct ScreenVertex {
  float x, y;
  uint32_t colour;
};

// A primitive of pre-transformed, vertex-coloured points.
CRenderPrimitive* ScreenPrimitive(CRenderPrimitive::Type type, const std::vector<ScreenVertex>& vertices) {
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = 0x11;  // screen position, diffuse
  primitive->type = type;
  primitive->SetVertexCount(static_cast<uint32_t>(vertices.size()));
  RenderItem item;
  EXPECT_TRUE(primitive->Lock(CRenderPrimitive::kLockNew, &item));
  const VertexCursor& position = item.cursors[RenderItem::kPosition];
  const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
  for (size_t i = 0; i < vertices.size(); ++i) {
    const float xyzw[4] = {vertices[i].x, vertices[i].y, 0.0f, 1.0f};
    std::memcpy(position.address + i * position.stride, xyzw, position.size < 16 ? position.size : 16);
    std::memcpy(diffuse.address + i * diffuse.stride, &vertices[i].colour, 4);
  }
  primitive->Unlock();
  return primitive;
}

// The test material: fixed function, the vertex colour and alpha as they
// are, both faces, no depth, fog or blending of its own.
CMaterial* VertexColourMaterial() {
  using namespace render_state;
  using namespace stage_state;
  static constexpr StatePair kRender[] = {
      {kCullMode, 0}, {kDepthTest, 0}, {kDepthWrite, 0}, {kAlphaBlend, 0}, {kFog, 0}, {0, 0}};
  static constexpr StatePair kStage[] = {{kColourOperation, 2}, {kColourArgument1, 1}, {kColourArgument2, 2},
                                         {kAlphaOperation, 2},  {kAlphaArgument1, 1},  {kAlphaArgument2, 2},
                                         {0, 0}};
  return StartedRenderer().CreateCustomMaterial(kRender, kStage, nullptr, nullptr, nullptr);
}

// A node with one subset of those points and the test material, queued in
// list 2 with `key`.
struct QueuedShape : SubsetNode {
  QueuedShape(CRenderPrimitive::Type type, const std::vector<ScreenVertex>& vertices, uint32_t key)
      : SubsetNode(ScreenPrimitive(type, vertices), VertexColourMaterial(), 2, key) {}
};

std::vector<ScreenVertex> Square(float x, float y, float size, uint32_t colour) {
  return {{x, y, colour}, {x + size, y, colour}, {x + size, y + size, colour}, {x, y + size, colour}};
}

// The shapes, each queued once (the faded ones under a tint of alpha 0x80).
// The tint's alpha turns blending on for an entry whose material does not
// blend; fixed-function draws take their colour and alpha from the vertices.
struct QueuedScene {
  QueuedScene() {
    using P = CRenderPrimitive;
    // A strip: a band of six vertices shading from red to yellow.
    Add(P::kTriangleStrip,
        {{40, 40, 0xFFFF0000u}, {40, 120, 0xFFFF0000u}, {140, 40, 0xFFFF8000u}, {140, 120, 0xFFFF8000u},
         {240, 40, 0xFFFFFF00u}, {240, 120, 0xFFFFFF00u}},
        0x100);
    // A fan: a hexagon round a white centre.
    std::vector<ScreenVertex> fan = {{400, 80, 0xFFFFFFFFu}};
    const uint32_t rim[6] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u, 0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu};
    const float corners[7][2] = {{460, 80}, {430, 28}, {370, 28}, {340, 80}, {370, 132}, {430, 132}, {460, 80}};
    for (int i = 0; i < 7; ++i) fan.push_back({corners[i][0], corners[i][1], rim[i % 6]});
    Add(P::kTriangleFan, fan, 0x100);
    // A list: two separate triangles.
    Add(P::kTriangleList,
        {{500, 40, 0xFF00FF00u}, {600, 40, 0xFF00FF00u}, {550, 120, 0xFF008000u}, {500, 140, 0xFF0080FFu},
         {600, 140, 0xFF0080FFu}, {550, 60, 0xFF0000FFu}},
        0x100);
    // Quads: two squares in one list of quads.
    std::vector<ScreenVertex> quads = Square(40, 180, 80, 0xFF8040C0u);
    for (const ScreenVertex& v : Square(140, 180, 80, 0xFF40C080u)) quads.push_back(v);
    Add(P::kQuadList, quads, 0x100);
    // Three overlapping squares queued red, green, blue with keys that sort
    // them green, blue, red: red ends on top, blue over green.
    Add(P::kTriangleFan, Square(300, 200, 120, 0xFFE02020u), 0x300);
    Add(P::kTriangleFan, Square(360, 240, 120, 0xFF20E020u), 0x200);
    Add(P::kTriangleFan, Square(330, 280, 120, 0xFF2020E0u), 0x280);
    // Vertices of half alpha: queued under a tint of alpha 0x80 they are
    // drawn faded (blended); queued without it, opaque.
    StartedRenderer().SetTintColour(0x80FFFFFFu);
    Add(P::kTriangleFan, Square(40, 340, 100, 0x80FFFFFFu), 0x400);
    Add(P::kTriangleStrip,
        {{180, 60, 0x8000FFFFu}, {180, 100, 0x8000FFFFu}, {280, 60, 0x8000FFFFu}, {280, 100, 0x8000FFFFu}}, 0x400);
    StartedRenderer().SetTintColour(0xFFFFFFFFu);
    Add(P::kTriangleFan, Square(190, 340, 100, 0x80FFFFFFu), 0x400);
  }
  void Add(CRenderPrimitive::Type type, const std::vector<ScreenVertex>& vertices, uint32_t key) {
    shapes.push_back(std::make_unique<QueuedShape>(type, vertices, key));
    StartedRenderer().QueueMeshSubset(&shapes.back()->node, 0);
  }
  std::vector<std::unique_ptr<QueuedShape>> shapes;
};

// Queues the scene and plays list 2 sorted.
void QueuedShapesScene(std::vector<std::unique_ptr<QueuedScene>>* keep) {
  keep->push_back(std::make_unique<QueuedScene>());
  ASSERT_EQ(StartedRenderer().GetDrawList(2).count, 10);
  StartedRenderer().DrawList(2, 0x01);
}

class GlGoldenQueuedDrawingTest : public GlGoldenRenderFixture {};

TEST_F(GlGoldenQueuedDrawingTest, StripsFansListsAndQuadsSortedByKeySomeFaded) {
  StartUp();
  std::vector<std::unique_ptr<QueuedScene>> scenes;
  const std::vector<uint32_t> frame = Picture(0xFF181818u, [&] { QueuedShapesScene(&scenes); });
  EXPECT_TRUE(platform::Near(At(frame, 45, 80), 0xFFFF0000u, 8));    // the strip's red end
  EXPECT_TRUE(platform::Near(At(frame, 400, 80), 0xFFFFFFFFu, 16));  // the fan's centre
  EXPECT_TRUE(platform::Near(At(frame, 550, 42), 0xFF00FF00u, 8));   // the list's first triangle
  EXPECT_TRUE(platform::Near(At(frame, 80, 220), 0xFF8040C0u, 1));   // the first quad
  EXPECT_TRUE(platform::Near(At(frame, 180, 220), 0xFF40C080u, 1));  // the second quad
  // Sorted by key: red over green, blue over green, red over blue.
  EXPECT_EQ(At(frame, 400, 300), 0xFFE02020u);
  EXPECT_EQ(At(frame, 440, 380), 0xFF2020E0u);
  EXPECT_EQ(At(frame, 470, 260), 0xFF20E020u);
  // Queued faded, a square of half alpha is blended over the dark clear; the
  // same square queued unfaded draws opaque (its material does not blend).
  EXPECT_TRUE(platform::Near(At(frame, 90, 390), 0xFF8C8C8Cu, 3)) << std::hex << At(frame, 90, 390);
  EXPECT_EQ(At(frame, 240, 390), 0xFFFFFFFFu);
  EXPECT_TRUE(platform::MatchesGolden("queued_shapes", frame, 640, 480));
}

class GoldenLogQueuedDrawingTest : public GoldenLogRenderFixture {};

TEST_F(GoldenLogQueuedDrawingTest, StripsFansListsAndQuadsSortedByKeySomeFaded) {
  StartUp();
  std::vector<std::unique_ptr<QueuedScene>> scenes;
  EXPECT_TRUE(platform::MatchesGoldenLog("queued_shapes", Calls(0xFF181818u, [&] { QueuedShapesScene(&scenes); })));
}

// The shadow pass over two volumes: each drawn twice into the stencil, front
// faces incrementing and back faces decrementing on depth failure.
TEST_F(GoldenLogQueuedDrawingTest, TheShadowPassOfTwoVolumes) {
  StartUp();
  std::vector<std::unique_ptr<QueuedShape>> volumes;
  const std::string calls = Calls(0xFF000000u, [&] {
    CConsoleRenderer& r = StartedRenderer();
    for (float x : {100.0f, 300.0f}) {
      volumes.push_back(std::make_unique<QueuedShape>(CRenderPrimitive::kTriangleFan, Square(x, 100, 150, 0xFF000000u),
                                                      0x100));
      volumes.back()->node.world.m[13] = 5.0f;
      r.QueueMeshSubset(&volumes.back()->node, 0);
    }
    CRenderer::ShadowModeWord() = 1;
    r.SetRenderMode(5);
    r.DrawList(2, 0);
    r.SetRenderMode(0);
    CRenderer::ShadowModeWord() = 0;
  });
  EXPECT_TRUE(platform::MatchesGoldenLog("shadow_pass", calls));
}

}  // namespace
