// The debug shape batches, the material descriptor, vertex positions read
// from locked data and the node routines the game objects share.
#include "render/debug_batches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "platform/graphics/device_call.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/geometry_buffer.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vertex_read.h"

namespace {

// One draw as the device saw it: its primitive type and the vertices read
// back from the stream it drew.
struct DrawnBatch {
  uint32_t type = 0;
  std::vector<DebugVertex> vertices;
};

class DebugBatchTest : public testing::Test {
 protected:
  void SetUp() override {
    // The headless device goes in before the renderer is built, so device calls made while the
    // renderer and its material are set up go to it.
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    renderer_->InitStateCache();
    SetRenderer(renderer_.get());
    material_ = renderer_->CreateMaterial(MaterialDescription{"DebugOverlayMaterial", false});
    // Recording begins after the setup, so the call list holds only what a test causes.
    device_.SetRecordCalls(true);
    device_.ClearCalls();
  }
  void TearDown() override {
    // Undone in reverse order: the material goes while its renderer exists, and the renderer while
    // the headless device is still installed.
    material_->Release();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    SetRenderer(previous_renderer_);
    renderer_.reset();
    platform::SetGraphicsDevice(previous_device_);
  }
  // The draws since the last clear, their vertices decoded from the
  // position-and-colour layout the batches lock.
  std::vector<DrawnBatch> Draws() {
    const VertexPlaces places = PlacesOf(0x10);
    std::vector<DrawnBatch> draws;
    // A draw call does not name its buffer, so the walk remembers the latest binding of stream 0
    // and applies it to the draws that follow.
    uint32_t buffer = 0, offset = 0, stride = 0;
    for (const platform::DeviceCall& call : device_.Calls()) {
      if (call.op == platform::DeviceOp::kSetStreamSource && call.args[0] == 0) {
        buffer = call.args[1];
        offset = call.args[2];
        stride = call.args[3];
      } else if (call.op == platform::DeviceOp::kDrawVertices) {
        DrawnBatch draw;
        draw.type = call.args[0];
        // The memory is read when Draws is called, not when the draw was issued, so a test has to
        // look before the same buffer range is written again.
        const uint8_t* memory = device_.ResourceMemory(platform::ResourceHandle{buffer});
        const size_t bytes = device_.ResourceBytes(platform::ResourceHandle{buffer});
        for (uint32_t i = 0; i < call.args[2]; ++i) {
          // Vertex i lies at the stream offset plus (first vertex + i) strides: with offset 0,
          // first vertex 4 and stride 16, vertex 2 starts at byte 96.
          const size_t at = offset + size_t{call.args[1] + i} * stride;
          EXPECT_LE(at + stride, bytes);
          // EXPECT_LE records a failure but does not stop, so this check is what prevents a read
          // past the buffer.
          if (memory == nullptr || at + stride > bytes) break;
          DebugVertex v;
          std::memcpy(&v.x, memory + at + places.position, 12);
          std::memcpy(&v.colour, memory + at + places.diffuse, 4);
          draw.vertices.push_back(v);
        }
        draws.push_back(std::move(draw));
      }
    }
    return draws;
  }
  std::vector<uint32_t> DrawnVertexCounts() {
    std::vector<uint32_t> counts;
    for (const DrawnBatch& d : Draws()) counts.push_back(static_cast<uint32_t>(d.vertices.size()));
    return counts;
  }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  CMaterial* material_ = nullptr;
};

TEST_F(DebugBatchTest, AnOverflowingFrameDrawsWhatFitsThenGrowsToAMultipleOf256) {
  DebugTriangleBatch batch;
  // The batch was never given a capacity, so this frame can only count its triangles; the flush
  // uses that count to choose the new size.
  for (int i = 0; i < 600; ++i) batch.Add(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, 0xFF00FF00u);
  EXPECT_EQ(batch.Count(), 600u);  // every add counts, none was stored
  batch.Flush(material_);
  EXPECT_TRUE(Draws().empty());
  // 600 rounded up to a multiple of 256 is 3 x 256 = 768.
  EXPECT_EQ(batch.Capacity(), 768u);
  EXPECT_EQ(batch.Count(), 0u);

  for (int i = 0; i < 600; ++i) batch.Add(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, 0xFF00FF00u);
  batch.Flush(material_);
  // One draw takes at most 512 triangles, so 600 become 512 and 88, with three vertices each.
  EXPECT_EQ(DrawnVertexCounts(), (std::vector<uint32_t>{512 * 3, 88 * 3}));
  const DrawnBatch first = Draws().front();
  EXPECT_EQ(first.type, DevicePrimitiveType(CRenderPrimitive::kTriangleList));
  EXPECT_EQ(first.vertices[1].x, 1.0f);
  EXPECT_EQ(first.vertices[2].y, 1.0f);
  EXPECT_EQ(first.vertices[2].colour, 0xFF00FF00u);
  EXPECT_EQ(batch.Capacity(), 768u);
  EXPECT_EQ(device_.ViolationCount(), 0u);
}

TEST_F(DebugBatchTest, LinesAreDrawnInChunksOf512) {
  DebugLineBatch batch;
  batch.Allocate(1024);
  // One line more than a chunk holds, so the second draw carries a single line of two vertices.
  for (int i = 0; i < 513; ++i) batch.Add(Vector3{float(i), 0, 0}, Vector3{float(i), 1, 0}, 0xFFFFFFFFu);
  batch.Flush(material_);
  EXPECT_EQ(DrawnVertexCounts(), (std::vector<uint32_t>{1024, 2}));
  const DrawnBatch last = Draws().back();
  EXPECT_EQ(last.type, DevicePrimitiveType(CRenderPrimitive::kLineList));
  // The x coordinate is the line's index, which shows that the second chunk goes on at record 512
  // without a gap or a repeat.
  EXPECT_EQ(last.vertices[0].x, 512.0f);
  EXPECT_EQ(last.vertices[1].y, 1.0f);
  // Emptied, not grown: the next flush draws nothing.
  EXPECT_EQ(batch.Capacity(), 1024u);
  // The recorded calls are cleared first, since Draws would otherwise return the two earlier draws
  // again.
  device_.ClearCalls();
  batch.Flush(material_);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(DebugBatchTest, CirclesAre32SegmentsInTheCamerasSecondAndThirdRowPlane) {
  VornObject camera;
  // Rows 1 and 2 of the camera's world matrix: x and z.
  Matrix44 world{};
  // Row 0 points along y, so a circle that used it as one of its axes would leave the plane y = 5.
  world.m[0 * 4 + 1] = 1.0f;
  world.m[1 * 4 + 0] = 1.0f;
  world.m[2 * 4 + 2] = 1.0f;
  world.m[15] = 1.0f;
  camera.world = world;
  DebugCircleBatch batch;
  batch.Allocate(256);
  for (int i = 0; i < 130; ++i) batch.Add(Vector3{10, 5, 0}, 2.0f, 0xFF0000FFu);
  batch.Flush(material_, &camera);
  // Each circle takes 32 segments of two vertices, and one draw holds 128 circles, so 130 circles
  // need a second draw for the last two.
  ASSERT_EQ(DrawnVertexCounts(), (std::vector<uint32_t>{128 * 64, 2 * 64}));
  const std::vector<DebugVertex> p = Draws().front().vertices;
  EXPECT_EQ(p[0].x, 12.0f);  // centre + U x radius
  EXPECT_EQ(p[0].y, 5.0f);
  EXPECT_EQ(p[0].z, 0.0f);
  // Segment k joins point k - 1 to point k; point 8 is a quarter turn.
  EXPECT_EQ(p[1].x, p[2].x);
  // Segment 8 fills vertices 14 and 15, so vertex 15 is point 8, at 8/32 of a turn: the centre
  // plus the z axis times the radius, (10, 5, 2).
  EXPECT_NEAR(p[15].x, 10.0f, 1e-5f);
  EXPECT_NEAR(p[15].z, 2.0f, 1e-5f);
  EXPECT_EQ(p[63].colour, 0xFF0000FFu);
  // Vertex 63 ends segment 32 after a full turn. It is compared with a tolerance, as sine and
  // cosine of the whole angle are rounded.
  EXPECT_NEAR(p[63].x, 12.0f, 1e-5f);  // the circle closes

  // Without a camera the records are dropped with the frame.
  device_.ClearCalls();
  batch.Add(Vector3{0, 0, 0}, 1.0f, 0);
  batch.Flush(material_, nullptr);
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(batch.Count(), 0u);
}

TEST(DebugBatchGrowthTest, RoundsTheCountUpToAMultipleOf256) {
  struct Case {
    uint32_t count, capacity;
  } cases[] = {{1, 256}, {256, 256}, {257, 512}, {600, 768}, {0xFFFFFFFFu, 0xFFFFFF00u}};
  // Rounding the largest count up would overflow 32 bits, so the result stays at 0xFFFFFF00, the
  // highest multiple of 256 that fits.
  for (const Case& c : cases) EXPECT_EQ(DebugBatchGrownCapacity(c.count), c.capacity) << c.count;
}

TEST(MaterialDescTest, FillsTheFirstNTexturesAndClampsNToEight) {
  // These pointers lead to no object; they are distinct values that may be compared but not
  // followed. Ten of them are more than the descriptor's eight slots.
  CTexture* textures[10];
  for (int i = 0; i < 10; ++i)
    textures[i] = reinterpret_cast<CTexture*>(static_cast<uintptr_t>(0x1000 + 16 * i));
  MaterialDesc d;
  // Every slot starts out non-null, so the nulls found below must have been written by the call.
  for (CTexture*& t : d.textures) t = textures[9];
  MakeDescriptor8(0, &d, CrcStringConst("LineMaterial"), 0x10521u, 0, textures);
  EXPECT_EQ(d.nameHash, CrcStringConst("LineMaterial"));
  EXPECT_EQ(d.flags, 0x10521u);
  EXPECT_EQ(d.count, 0);
  for (CTexture* t : d.textures) EXPECT_EQ(t, nullptr);

  // Slots 0 and 1 are copied and the slots after them are set to null.
  MakeDescriptor8(2, &d, 1, 2, 3, textures);
  EXPECT_EQ(d.options, 3u);
  EXPECT_EQ(d.textures[1], textures[1]);
  EXPECT_EQ(d.textures[2], nullptr);

  // A count above eight fills the eight slots and nothing past them.
  struct Guarded {
    MaterialDesc d;
    uint64_t guard = 0x5A5A5A5A5A5A5A5Au;
  } g;
  MakeDescriptor8(10, &g.d, 1, 2, 3, textures);
  EXPECT_EQ(g.d.count, 8);
  EXPECT_EQ(g.d.textures[7], textures[7]);
  EXPECT_EQ(g.guard, 0x5A5A5A5A5A5A5A5Au);
  // A negative count is clamped to zero, so the eight textures of the previous call are no longer
  // counted.
  MakeDescriptor8(-3, &g.d, 1, 2, 3, textures);
  EXPECT_EQ(g.d.count, 0);
}

TEST(VertexReadTest, PositionsArePackedWithAScaleOrStoredAsFloats) {
  // Two packed vertices of 8 bytes: (100, -200, 3) and (-1, 0, 32767).
  const uint8_t packed[] = {100, 0, 0x38, 0xFF, 3, 0, 0xEE, 0xEE, 0xFF, 0xFF, 0, 0, 0xFF, 0x7F, 0xEE, 0xEE};
  // The scale multiplies the packed integers, so (100, -200, 3) at 0.5 becomes (50, -100, 1.5).
  // The three 16-bit components leave two bytes of the 8-byte stride unused.
  const Vector3 a = ReadVertexPosition(LockedVertices{packed, 8, 0.5f, 2}, 0);
  EXPECT_EQ(a.x, 50.0f);
  EXPECT_EQ(a.y, -100.0f);
  EXPECT_EQ(a.z, 1.5f);
  // A scale of zero still means packed data; only a negative one selects floats. Here -1 x 0 gives
  // -0.0, which compares equal to 0.0.
  const Vector3 b = ReadVertexPosition(LockedVertices{packed, 8, 0.0f, 2}, 1);
  EXPECT_EQ(b.x, -0.0f);
  EXPECT_EQ(b.z, 0.0f);
  // A negative scale: three floats.
  float floats[8] = {1.5f, -2.0f, 3.25f, 99.0f, 4.0f, 5.0f, 6.0f, 99.0f};
  const auto* bytes = reinterpret_cast<const uint8_t*>(floats);
  // With a stride of 16 bytes, vertex 1 starts at the fifth float; the 99 after each position is
  // not part of it.
  const Vector3 c = ReadVertexPosition(LockedVertices{bytes, 16, -1.0f, 2}, 1);
  EXPECT_EQ(c.x, 4.0f);
  EXPECT_EQ(c.z, 6.0f);
  // Past the data, or a stride shorter than a position: the origin.
  const Vector3 past = ReadVertexPosition(LockedVertices{bytes, 16, -1.0f, 2}, 2);
  EXPECT_EQ(past.x, 0.0f);
  // Three floats need 12 bytes, so a stride of 8 cannot hold a position even though the index is
  // in range.
  const Vector3 short_stride = ReadVertexPosition(LockedVertices{bytes, 8, -1.0f, 4}, 1);
  EXPECT_EQ(short_stride.x, 0.0f);
}

TEST(NodeRoutineTest, BoundsFromCornersAndTheirWorldCentre) {
  VornObject node;
  // The corners may come in either order: x runs from -1 to 3 and y from 0 to 4, which gives
  // centre (1, 2, 2) and half extents (2, 2, 0). The radius is the length of the half extents, the
  // square root of 4 + 4 + 0.
  const Vector3 centre = node.SetLocalBounds(Vector3{3, 4, 2}, Vector3{-1, 0, 2});
  EXPECT_EQ(centre.x, 1.0f);
  EXPECT_EQ(centre.y, 2.0f);
  EXPECT_EQ(node.box.halfExtents.x, 2.0f);
  EXPECT_EQ(node.box.halfExtents.z, 0.0f);
  EXPECT_EQ(node.box.radius, std::sqrt(8.0f));
  // The world centre: the centre as a point under the world matrix.
  Matrix44 world{};
  world.m[0 * 4 + 1] = 1.0f;   // x goes to y
  world.m[1 * 4 + 0] = -1.0f;  // y goes to -x
  world.m[2 * 4 + 2] = 1.0f;
  world.m[12] = 10.0f;
  world.m[15] = 1.0f;
  node.world = world;
  // The centre (1, 2, 2) is taken as a row vector with the translation in the last row: x is -2 +
  // 10 = 8, y is the old x, 1, and z stays 2.
  const Vector4 w = node.GetWorldCenter();
  EXPECT_EQ(w.x, 8.0f);
  EXPECT_EQ(w.y, 1.0f);
  EXPECT_EQ(w.z, 2.0f);
}

TEST(NodeRoutineTest, AChildIsFoundByNameAmongTheDirectChildrenOnly) {
  auto* root = new VornObject(CrcStringConst("root"));
  auto* child = new VornObject(CrcStringConst("child"));
  auto* grandchild = new VornObject(CrcStringConst("grandchild"));
  // A second child with the same name shows which one wins: the one attached first is returned.
  auto* twin = new VornObject(CrcStringConst("child"));
  child->AttachTo(root);
  twin->AttachTo(root);
  grandchild->AttachTo(child);
  EXPECT_EQ(root->FindChildByNameHash(CrcStringConst("child")), child);  // the first in sibling order
  EXPECT_EQ(root->FindChildByNameHash(CrcStringConst("grandchild")), nullptr);
  // A name hash of zero matches none of the children.
  EXPECT_EQ(root->FindChildByNameHash(0), nullptr);
  // The references from creation are dropped on the children first, while the root they hang on
  // still exists.
  for (VornObject* n : {child, twin, grandchild}) n->Release();
  root->Release();
}

}  // namespace
