// Mesh queries in the program's own path: the sample level "outpost" started
// through the real request path; its level mesh cut to boxes as decals cut
// it (directly and through the console's Physics.Box), and the moving
// meshes of its physics template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/level/sample_level_driver.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "physics/physics_manager.h"
#include "physics/physics_mesh_queries.h"
#include "platform/physics/kit_mesh.h"
#include "platform/physics/kit_shapes.h"
#include "render/level_render.h"
#include "render/scene_node.h"

namespace {

class MeshQueriesSampleTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    SetLogLevel(LogLevel::Info);
    SetLogSink([this](LogLevel, const char*, const std::string& text) { log_.push_back(text); });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(LogLevel::Warning);
    SampleLevelDriverTest::TearDown();
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> log_;
};

Matrix44 BoxAt(float x, float y, float z) {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  m.At(3, 0) = x;
  m.At(3, 1) = y;
  m.At(3, 2) = z;
  return m;
}

float Area(const Vector3* v, int32_t count) {
  float area = 0.0f;
  for (int32_t i = 0; i < count; i += 3) {
    const kit::Vec3 a{v[i].x, v[i].y, v[i].z}, b{v[i + 1].x, v[i + 1].y, v[i + 1].z},
        c{v[i + 2].x, v[i + 2].y, v[i + 2].z};
    area += 0.5f * kit::Length(kit::Cross(b - a, c - a));
  }
  return area;
}

TEST_F(MeshQueriesSampleTest, DecalBoxesCutTheLevelsOwnTrianglesAndTheConsoleShowsThem) {
  StartUp();
  EnterGame("outpost");
  const LevelMeshRecord& level = CPhysicsManager::Get().LevelMesh(0);
  ASSERT_TRUE(level.Loaded());
  struct Case {
    const char* what;
    float x, y, z, hx, hy, hz;
    float area;
    int32_t material;
    float height;  // every vertex's y
  } cases[] = {
      {"the watch tower's top", 27, 3, -16, 1, 0.25f, 1, 4.0f, 10, 3.0f},
      {"open ground", -50, 0, -50, 2, 1, 2, 16.0f, 12, 0.0f},
      {"ground across a grid line", -37.5f, 0, 12.5f, 0.5f, 0.5f, 3, 6.0f, 12, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vector3 out[kDecalTriangleCapacity];
    int32_t material = -1;
    const int32_t n =
        CollectMoppTrianglesInBox(out, level.shape, BoxAt(c.x, c.y, c.z), Vector3{c.hx, c.hy, c.hz},
                                  kDecalTriangleCapacity, &material, false);
    ASSERT_GT(n, 0);
    EXPECT_EQ(n % 3, 0);
    EXPECT_NEAR(Area(out, n), c.area, 1e-3f);
    EXPECT_EQ(material, c.material);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(out[i].y, c.height, 1e-4f);
      EXPECT_LE(std::fabs(out[i].x - c.x), c.hx + 1e-4f);
      EXPECT_LE(std::fabs(out[i].z - c.z), c.hz + 1e-4f);
    }
  }
  // A tall box through the farmhouse's doorway: with the farmhouse's
  // material only its lintel (from 2.4 m up), without it the ground too.
  Vector3 out[kSmallDecalTriangleCapacity];
  int32_t bunker = 10;
  int32_t n = CollectMoppTrianglesInBox(out, level.shape, BoxAt(-4, 2, 4), Vector3{0.9f, 3, 3},
                                        kSmallDecalTriangleCapacity, &bunker, true);
  ASSERT_GT(n, 0);
  EXPECT_EQ(bunker, 10);
  for (int32_t i = 0; i < n; ++i) EXPECT_GE(out[i].y, 2.4f - 1e-4f) << i;
  n = CollectMoppTrianglesInBox(out, level.shape, BoxAt(-4, 2, 4), Vector3{0.9f, 3, 3},
                                kSmallDecalTriangleCapacity, nullptr, false);
  bool ground = false;
  for (int32_t i = 0; i < n; ++i) ground = ground || out[i].y == 0.0f;
  EXPECT_TRUE(ground);

  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Physics.Box 27 3 -16 1 0.25 1"));
  EXPECT_TRUE(Logged("box at (27.000, 3.000, -16.000) cuts "));
  EXPECT_TRUE(Logged("level triangles, material 10"));
  ASSERT_TRUE(ExecuteConsoleCommand("Physics.Box 0 300 0 1 1 1"));
  EXPECT_TRUE(Logged("box at (0.000, 300.000, 0.000) cuts 0 level triangles, material -1"));
  ReturnToShell();
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Physics.Box 27 3 -16 1 0.25 1"));
  EXPECT_TRUE(Logged("Physics.Box: no level collision outside a level"));
  Quit();
}

TEST_F(MeshQueriesSampleTest, MovingMeshesAreTheMeshShapesOfTheTemplatesMovingBodies) {
  StartUp();
  EnterGame("outpost");
  CPhysicsManager& physics = CPhysicsManager::Get();
  const uint32_t key = CrcStringConst("outpost_physics");
  ASSERT_NE(physics.FindTemplate(key), nullptr);
  // The yard's template holds the culvert's mesh on a fixed body only: no
  // moving mesh.
  VornObject* root = CLevelRender::Get().world_object;
  std::vector<MovingMeshRecord> list;
  physics.CollectMovingMeshes(key, root, &list);
  EXPECT_TRUE(list.empty());
  // Bodies of the culvert's mesh that move: one on a node of the world, one
  // whose node is nowhere (the root stands in); flagged fixed and massless
  // ones are left out.
  auto describe = [&](const char* node, float mass, uint32_t flags) {
    PhysicsBodyDescription body;
    body.nodeHash = CrcString(0, node);
    body.templateKey = key;
    body.mass = mass;
    body.flags = flags;
    body.shapeHashes = {CrcStringConst("culvert_mesh"), CrcStringConst("crate_box")};
    physics.AddBodyDescription(body);
  };
  describe("bunker", 4.0f, 0);
  describe("nowhere_culvert", 2.0f, 0);
  describe("pinned_culvert", 2.0f, 0x04);
  describe("weightless_culvert", 0.0f, 0);
  physics.CollectMovingMeshes(key, root, &list);
  ASSERT_EQ(list.size(), 2u);
  const PhysicsShapeRecord* record = physics.FindShapeRecord(CrcStringConst("culvert_mesh"), key);
  ASSERT_NE(record, nullptr);
  VornObject* bunker = FindNodeByName(root, CrcStringConst("bunker"));
  ASSERT_NE(bunker, nullptr);
  std::vector<VornObject*> nodes;
  for (const MovingMeshRecord& moving : list) {
    ASSERT_NE(moving.mesh.shape, nullptr);
    EXPECT_EQ(moving.mesh.shape->GetType(), kit::ShapeType::BvTree);
    EXPECT_EQ(moving.mesh.triangleCount, record->triangleCount);
    EXPECT_EQ(moving.mesh.triangles, record->meshTriangles);
    EXPECT_EQ(moving.mesh.vertexCount, record->vertexCount);
    EXPECT_EQ(moving.mesh.vertices, record->meshVertices);
    EXPECT_FALSE(moving.mesh.objectsResolved);
    EXPECT_TRUE(moving.mesh.objectHashes.empty());
    nodes.push_back(moving.node);
    // A decal cuts the moving mesh in its own frame.
    Vector3 out[kSmallDecalTriangleCapacity];
    EXPECT_GT(CollectMoppTrianglesInBox(out, moving.mesh.shape, BoxAt(0, 0, 0), Vector3{2, 2, 2},
                                        kSmallDecalTriangleCapacity, nullptr, false),
              0);
  }
  // Bodies are visited by their node's name hash.
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), bunker), nodes.end());
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), root), nodes.end());
  ReleaseMovingMeshes(list);
  EXPECT_TRUE(list.empty());
  ReturnToShell();
  Quit();
}

}  // namespace
