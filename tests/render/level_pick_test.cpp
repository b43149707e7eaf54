// The triangle-exact pick against the level's meshes: the nearest triangle
// the segment meets, over the world node's subtree and nothing beyond it,
// hidden nodes left out, each primitive read as its kind makes triangles.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/geometry_buffer.h"
#include "render/headless_renderer_fixture.h"
#include "render/level_render.h"
#include "render/material.h"
#include "render/primitive_triangles.h"
#include "render/render_primitive.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"

namespace {

class LevelPickTest : public ::testing::Test, protected HeadlessRendererFixture {
 protected:
  void SetUp() override {
    InstallRenderer();
    kept_world_ = CLevelRender::Get().world_object;
  }
  void TearDown() override {
    CLevelRender::Get().world_object = kept_world_;
    for (VornObject* o : objects_) o->Release();
    objects_.clear();
    RemoveRenderer();
  }
  // A primitive of the kind over the corners, with exactly these indices.
  static CRenderPrimitive* Make(uint32_t type, const std::vector<Vector3>& corners,
                                const std::vector<uint16_t>& indices) {
    auto* p = new CRenderPrimitive;
    p->formatWord = 0x4u;  // position and normal
    p->type = type;
    p->SetVertexCount(static_cast<uint32_t>(corners.size()));
    p->indexCount = static_cast<uint32_t>(indices.size());
    RenderItem item;
    EXPECT_TRUE(p->Lock(kLockKeepVertices, &item));  // kept, as a level's meshes are
    const VertexCursor& pos = item.cursors[RenderItem::kPosition];
    for (size_t v = 0; v < corners.size(); ++v) {
      const float xyz[3] = {corners[v].x, corners[v].y, corners[v].z};
      std::memcpy(pos.address + pos.stride * v, xyz, 12);
    }
    if (item.indexBlock != nullptr) std::memcpy(item.indexBlock, indices.data(), indices.size() * 2);
    p->Unlock();
    return p;
  }
  // A triangle across the x axis in the plane x = `x`.
  static std::vector<Vector3> Across(float x) { return {{x, -2, -2}, {x, 3, -2}, {x, 0, 4}}; }
  // A node under `parent` drawing `primitive` with `material`.
  VornObject* Node(VornBaseNode* parent, uint32_t name, CRenderPrimitive* primitive, CMaterial* material) {
    auto* node = new VornObject(name);
    auto* mesh = new VornMesh;
    mesh->AddSubset(primitive, material);
    primitive->Release();
    node->SetRenderable(mesh);
    mesh->Release();
    if (parent != nullptr) {
      node->AttachTo(parent);
      node->Release();
    } else {
      objects_.push_back(node);
    }
    return node;
  }
  std::vector<VornObject*> objects_;
  VornObject* kept_world_ = nullptr;
};

TEST_F(LevelPickTest, TheNearestTriangleOfTheWorldsVisibleMeshesIsPicked) {
  // Above the world: a node whose later sibling holds the nearest triangle
  // of all, which is not the level's.
  auto* top = new VornObject(1u);
  objects_.push_back(top);
  auto* world = new VornObject(2u);
  world->AttachTo(top);
  world->Release();
  auto* material = new CMaterial;
  VornObject* beyond = Node(top, 3u, Make(CRenderPrimitive::kTriangleList, Across(1.0f), {0, 1, 2}), material);
  // In the world: a hidden triangle at x = 2, a list at x = 5 whose index
  // run ends one short of a second triangle, a strip at x = 8 (a quad whose
  // second triangle is the one on the segment's line), a line list at x = 3
  // (no triangles).
  VornObject* hidden = Node(world, 4u, Make(CRenderPrimitive::kTriangleList, Across(2.0f), {0, 1, 2}), nullptr);
  hidden->SetHidden(true);
  std::vector<Vector3> two = Across(5.0f);
  for (const Vector3& c : Across(5.5f)) two.push_back(c);
  VornObject* list =
      Node(world, 5u, Make(CRenderPrimitive::kTriangleList, two, {3, 4, 5, 0, 1, 2, 0}), material);
  VornObject* strip = Node(world, 6u,
                           Make(CRenderPrimitive::kTriangleStrip, {{8, -1, -1}, {8, 1, -1}, {8, -1, 1}, {8, 1, 1}},
                                {0, 1, 2, 3}),
                           nullptr);
  Node(world, 7u, Make(CRenderPrimitive::kLineList, Across(3.0f), {0, 1, 1, 2}), nullptr);
  CLevelRender& level = CLevelRender::Get();
  level.world_object = world;

  const Vector3 p{0, 0.5f, 0.5f}, q{10, 0.5f, 0.5f};
  VornObject* node = nullptr;
  CMaterial* picked_material = nullptr;
  CRenderPrimitive* hit = level.PickLevelGeometry(p, q, &node, &picked_material);
  EXPECT_EQ(hit, list->Renderable()->GetPrimitive(0)) << "x = 5 before x = 5.5 and the strip";
  EXPECT_EQ(node, list);
  EXPECT_EQ(picked_material, material);

  // Without the list the strip's second triangle is the nearest.
  list->SetHidden(true);
  node = nullptr;
  hit = level.PickLevelGeometry(p, q, &node, &picked_material);
  EXPECT_EQ(hit, strip->Renderable()->GetPrimitive(0));
  EXPECT_EQ(node, strip);
  EXPECT_EQ(picked_material, nullptr);

  // A segment past every mesh: nothing, and the outputs stay as they were.
  node = beyond;
  picked_material = material;
  EXPECT_EQ(level.PickLevelGeometry(Vector3{0, 5, 5}, Vector3{10, 5, 5}, &node, &picked_material), nullptr);
  EXPECT_EQ(node, beyond);
  EXPECT_EQ(picked_material, material);
  EXPECT_EQ(level.PickLevelGeometry(p, q, nullptr, nullptr), strip->Renderable()->GetPrimitive(0))
      << "outputs are optional";

  level.world_object = nullptr;
  EXPECT_EQ(level.PickLevelGeometry(p, q, nullptr, nullptr), nullptr) << "no world, no pick";
  material->Release();
}

TEST_F(LevelPickTest, EachKindMakesItsOwnTriangles) {
  const std::vector<Vector3> square = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}};
  struct Case {
    const char* what;
    uint32_t type;
    std::vector<uint16_t> indices;
    size_t triangles;
  };
  const Case cases[] = {
      {"list of two", CRenderPrimitive::kTriangleList, {0, 1, 2, 1, 3, 2}, 2},
      {"list ending short of a triple", CRenderPrimitive::kTriangleList, {0, 1, 2, 1, 3}, 1},
      {"strip", CRenderPrimitive::kTriangleStrip, {0, 1, 2, 3}, 2},
      {"strip with a repeated index", CRenderPrimitive::kTriangleStrip, {0, 1, 1, 2, 3}, 1},
      {"fan", CRenderPrimitive::kTriangleFan, {0, 1, 3, 2}, 2},
      {"lines", CRenderPrimitive::kLineList, {0, 1, 2, 3}, 0},
      {"points", CRenderPrimitive::kPointList, {0, 1, 2}, 0},
      {"an index past the vertices reads the origin", CRenderPrimitive::kTriangleList, {1, 2, 9}, 1},
  };
  for (const Case& c : cases) {
    CRenderPrimitive* primitive = Make(c.type, square, c.indices);
    std::vector<Vector3> corners;
    EXPECT_TRUE(CollectPrimitiveTriangles(primitive, &corners)) << c.what;
    EXPECT_EQ(corners.size(), 3 * c.triangles) << c.what;
    if (c.indices.back() == 9) {
      EXPECT_EQ(corners[2].x, 0.0f);
    }
    primitive->Release();
  }
}

}  // namespace
