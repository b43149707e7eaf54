// Mesh and shape-tree queries: triangles cut to a box (containment, the
// one-out and two-out cuts on every face, removal on a face, winding,
// materials and their filter, capacity), the world matrix of a shape inside
// a body's tree.
#include "physics/physics_mesh_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_mesh.h"
#include "platform/physics/kit_shapes.h"

namespace {

struct Tri {
  kit::Vec3 a, b, c;
  uint16_t material;
};

// A tree over `tris`, each triangle with its own three vertices.
class TestMesh {
 public:
  explicit TestMesh(const std::vector<Tri>& tris) {
    for (size_t i = 0; i < tris.size(); ++i) {
      for (const kit::Vec3& v : {tris[i].a, tris[i].b, tris[i].c})
        vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
      const auto base = static_cast<uint16_t>(3 * i);
      triangles_.insert(triangles_.end(),
                        {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                         static_cast<uint16_t>(tris[i].material << 12)});
    }
    const kit::MeshSubpart part{vertices_.data(), static_cast<uint32_t>(tris.size() * 3), triangles_.data(),
                                static_cast<uint32_t>(tris.size())};
    const char* reason = nullptr;
    kit::MeshShape* mesh = kit::MeshShape::Create(&part, 1, 0.01f, kit::kDefaultSubpartBits, &reason);
    kit::TreeCode* code = new kit::TreeCode(part.triangleCount);
    tree_ = kit::BvTreeShape::Create(mesh, code, &reason);
    code->RemoveReference();
    mesh->RemoveReference();
  }
  ~TestMesh() {
    if (tree_ != nullptr) tree_->RemoveReference();
  }
  const kit::Shape* Tree() const { return tree_; }

 private:
  std::vector<float> vertices_;
  std::vector<uint16_t> triangles_;
  kit::BvTreeShape* tree_ = nullptr;
};

Matrix44 PhysicsMeshQueriesBoxAt(float x, float y, float z) {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  m.At(3, 0) = x;
  m.At(3, 1) = y;
  m.At(3, 2) = z;
  return m;
}

kit::Vec3 V(const Vector3& v) { return {v.x, v.y, v.z}; }
kit::Vec3 Normal(kit::Vec3 a, kit::Vec3 b, kit::Vec3 c) { return kit::Cross(b - a, c - a); }
float Area(kit::Vec3 a, kit::Vec3 b, kit::Vec3 c) { return 0.5f * kit::Length(Normal(a, b, c)); }

class MeshQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    physics_.ShutdownLevel();
    ASSERT_TRUE(physics_.InitLevel());  // the kit runs while shapes live
  }
  void TearDown() override { physics_.ShutdownLevel(); }
  CPhysicsManager& physics_ = CPhysicsManager::Get();
};

TEST_F(MeshQueriesTest, TrianglesAreCutToTheBoxInTheirOwnWinding) {
  // Unit box around the origin (half extents 1) unless moved.
  struct Case {
    const char* what;
    Tri tri;
    int vertices;  // returned
    float area;    // of what is returned
  } cases[] = {
      {"contained", {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, 3}, 3, 0.5f},
      {"one beyond +X", {{0, 0, -0.5f}, {0, 0, 0.5f}, {2, 0, 0}, 3}, 6, 0.75f},
      {"one beyond +X, second vertex", {{2, 0, 0}, {0, 0, -0.5f}, {0, 0, 0.5f}, 3}, 6, 0.75f},
      {"one beyond -Z", {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, -3}, 3}, 6, 1.5f - 1.5f * 4.0f / 9.0f},
      {"two beyond +X", {{0.5f, 0, 0}, {3, 0, -0.5f}, {3, 0, 0.5f}, 3}, 3, 1.25f * 0.04f},
      {"two beyond -Y", {{0, 0.5f, 0}, {-0.25f, -2.5f, 0}, {0.25f, -2.5f, 0}, 3}, 3, 0.75f * 0.25f},
      {"across +X and +Z", {{0, 0, 0}, {3, 0, 0}, {0, 0, 3}, 3}, 9, 1.0f},
      {"lying on the -X face", {{-1, -0.5f, -0.5f}, {-1, 0.5f, -0.5f}, {-1, 0, 0.5f}, 3}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMesh mesh({c.tri});
    Vector3 out[kDecalTriangleCapacity];
    int32_t material = -1;
    const int32_t n = CollectMoppTrianglesInBox(out, mesh.Tree(), PhysicsMeshQueriesBoxAt(0, 0, 0), Vector3{1, 1, 1},
                                                kDecalTriangleCapacity, &material, false);
    ASSERT_EQ(n, c.vertices);
    float area = 0.0f;
    const kit::Vec3 source = Normal(c.tri.a, c.tri.b, c.tri.c);
    for (int32_t i = 0; i < n; i += 3) {
      area += Area(V(out[i]), V(out[i + 1]), V(out[i + 2]));
      EXPECT_GT(kit::Dot(Normal(V(out[i]), V(out[i + 1]), V(out[i + 2])), source), 0.0f) << "winding " << i;
      for (int k = 0; k < 3; ++k)
        for (float coordinate : {out[i + k].x, out[i + k].y, out[i + k].z})
          EXPECT_LE(std::fabs(coordinate), 1.0f + 1e-5f);
    }
    EXPECT_NEAR(area, c.area, 1e-4f);
    if (n > 0) {
      EXPECT_EQ(material, 3);
    }
  }
  // A contained triangle comes back unchanged, in its order.
  TestMesh mesh({{{-0.5f, 0, -0.5f}, {0.5f, 0.25f, -0.5f}, {0, 0, 0.5f}, 3}});
  Vector3 out[3];
  ASSERT_EQ(CollectMoppTrianglesInBox(out, mesh.Tree(), PhysicsMeshQueriesBoxAt(0, 0, 0), Vector3{1, 1, 1}, 3, nullptr, false),
            3);
  EXPECT_EQ(out[0].x, -0.5f);
  EXPECT_EQ(out[1].y, 0.25f);
  EXPECT_EQ(out[2].z, 0.5f);
}

TEST_F(MeshQueriesTest, AMovedAndTurnedBoxCutsInItsOwnFrameAndAnswersInTheWorld) {
  // The box turned a quarter about y and centred at (10, 0, 5), half
  // extents 2 along its x (the world's -z) and 0.5 along its z (world x).
  Matrix44 box = PhysicsMeshQueriesBoxAt(10, 0, 5);
  box.At(0, 0) = 0.0f;
  box.At(0, 2) = -1.0f;
  box.At(2, 0) = 1.0f;
  box.At(2, 2) = 0.0f;
  // A flat triangle reaching 1 beyond the box in world x.
  TestMesh mesh({{{9, 0, 4}, {9, 0, 6}, {11.5f, 0, 5}, 3}});
  Vector3 out[kDecalTriangleCapacity];
  const int32_t n = CollectMoppTrianglesInBox(out, mesh.Tree(), box, Vector3{2, 1, 0.5f},
                                              kDecalTriangleCapacity, nullptr, false);
  ASSERT_GE(n, 6);
  ASSERT_EQ(n % 3, 0);
  float area = 0.0f;
  for (int i = 0; i < n; i += 3) area += Area(V(out[i]), V(out[i + 1]), V(out[i + 2]));
  // The part of the triangle between x 9.5 and 10.5: 1.6 wide there, 0.8 here.
  EXPECT_NEAR(area, 1.2f, 1e-4f);
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(out[i].x, 9.5f - 1e-4f);
    EXPECT_LE(out[i].x, 10.5f + 1e-4f);
    EXPECT_NEAR(out[i].y, 0.0f, 1e-5f);
  }
}

TEST_F(MeshQueriesTest, MaterialsSkipNettingAndScreensOrKeepOnlyTheOneAskedFor) {
  // Side by side on y = 0 inside the box, in key order.
  auto flat = [](float x, uint16_t material) {
    return Tri{{x, 0, -0.2f}, {x, 0, 0.2f}, {x + 0.2f, 0, 0}, material};
  };
  TestMesh mesh({flat(-0.9f, 11), flat(-0.6f, 3), flat(-0.3f, 14), flat(0.0f, 5), flat(0.3f, 3)});
  struct Case {
    const char* what;
    int32_t material;  // in
    bool only;
    bool nullMaterial;
    int vertices;
    int32_t materialOut;
    float firstX;  // the first returned triangle's first x
  } cases[] = {
      // Without the filter 11 and 14 never come back; the first triangle
      // taken whole fixes the material.
      {"filter off", -1, false, false, 9, 3, -0.6f},
      // The removal of the 3 at key 1 brings in the last key (also 3),
      // which is tested in its turn.
      {"only 5", 5, true, false, 3, 5, 0.0f},
      {"only 11", 11, true, false, 3, 11, -0.9f},
      {"only 7", 7, true, false, 0, 7, 0.0f},
      // No material to match: the filter is off.
      {"only, no material", 0, true, true, 9, 0, -0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vector3 out[kDecalTriangleCapacity];
    int32_t material = c.material;
    const int32_t n =
        CollectMoppTrianglesInBox(out, mesh.Tree(), PhysicsMeshQueriesBoxAt(0, 0, 0), Vector3{1, 1, 1}, kDecalTriangleCapacity,
                                  c.nullMaterial ? nullptr : &material, c.only);
    ASSERT_EQ(n, c.vertices);
    if (!c.nullMaterial) {
      EXPECT_EQ(material, c.materialOut);
    }
    if (n > 0) {
      EXPECT_FLOAT_EQ(out[0].x, c.firstX);
    }
    for (int32_t i = 0; i < n; i += 3) {
      // Netting (x -0.9) and screen (x -0.3) triangles only when asked for.
      if (c.material != 11) {
        EXPECT_NE(out[i].x, -0.9f);
      }
      EXPECT_NE(out[i].x, -0.3f);
    }
  }
}

TEST_F(MeshQueriesTest, TheBufferNeverTakesMoreThanItsCapacity) {
  const Tri contained{{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, 3};
  const Tri split{{0, 0.5f, -0.5f}, {0, 0.5f, 0.5f}, {2, 0.5f, 0}, 3};  // two triangles once cut
  TestMesh mesh({contained, split});
  struct Case {
    int32_t capacity;
    int vertices;
  } cases[] = {
      {0, 0}, {2, 0},
      {3, 3}, {5, 3},
      {8, 3},  // the cut of the second would need a ninth slot
      {9, 9}, {kSmallDecalTriangleCapacity, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    std::vector<Vector3> buffer(static_cast<size_t>(c.capacity) + 4, Vector3{99, 99, 99});
    EXPECT_EQ(CollectMoppTrianglesInBox(buffer.data(), mesh.Tree(), PhysicsMeshQueriesBoxAt(0, 0, 0), Vector3{1, 1, 1},
                                        c.capacity, nullptr, false),
              c.vertices);
    for (size_t i = static_cast<size_t>(c.capacity); i < buffer.size(); ++i) EXPECT_EQ(buffer[i].x, 99.0f);
  }
  // Not a tree: nothing.
  kit::BoxShape* box = new kit::BoxShape(kit::Vec3{1, 1, 1}, 0.01f);
  Vector3 out[3];
  EXPECT_EQ(CollectMoppTrianglesInBox(out, box, PhysicsMeshQueriesBoxAt(0, 0, 0), Vector3{1, 1, 1}, 3, nullptr, false), 0);
  box->RemoveReference();
}

TEST_F(MeshQueriesTest, ASubShapesWorldMatrixComposesTheTransformsOnItsPath) {
  kit::BoxShape* a = new kit::BoxShape(kit::Vec3{0.5f, 0.5f, 0.5f}, 0.01f);
  kit::BoxShape* b = new kit::BoxShape(kit::Vec3{0.5f, 0.5f, 0.5f}, 0.01f);
  kit::SphereShape* c = new kit::SphereShape(0.5f);
  kit::BoxShape* stranger = new kit::BoxShape(kit::Vec3{1, 1, 1}, 0.01f);
  kit::Transform quarter;  // a quarter turn about y, then up 1
  quarter.rotation.rows[0] = {0, 0, -1};
  quarter.rotation.rows[2] = {1, 0, 0};
  quarter.translation = {0, 1, 0};
  kit::TransformShape* placedA = new kit::TransformShape(a, quarter);
  kit::ConvexTranslateShape* placedB = kit::ConvexTranslateShape::Create(b, kit::Vec3{0, 0, 2});
  kit::Transform along;
  along.translation = {3, 0, 0};
  kit::ConvexTransformShape* placedC = kit::ConvexTransformShape::Create(c, along);
  kit::Shape* inner[] = {placedB, placedC};
  kit::ListShape* innerList = kit::ListShape::Create(inner, 2);
  kit::Shape* outer[] = {placedA, innerList};
  kit::ListShape* root = kit::ListShape::Create(outer, 2);
  kit::RigidBodyCinfo info;
  info.shape = root;
  info.motionType = kit::MotionType::Fixed;
  info.position = {10, 0, 0};
  kit::RigidBody* body = new kit::RigidBody(info);

  struct Case {
    const char* what;
    const kit::Shape* target;
    kit::Vec3 origin;  // where the target's local origin lands
    kit::Vec3 xAxis;   // where its local x axis points
  } cases[] = {
      {"the root", root, {10, 0, 0}, {1, 0, 0}},
      {"a list child", placedA, {10, 0, 0}, {1, 0, 0}},
      {"under a transform", a, {10, 1, 0}, {0, 0, -1}},
      {"under a translate in a nested list", b, {10, 0, 2}, {1, 0, 0}},
      {"under a convex transform", c, {13, 0, 0}, {1, 0, 0}},
      {"not in the tree", stranger, {0, 0, 0}, {1, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Matrix44 m;
    GetSubShapeWorldMatrix(&m, body, k.target);
    EXPECT_NEAR(m.At(3, 0), k.origin.x, 1e-6f);
    EXPECT_NEAR(m.At(3, 1), k.origin.y, 1e-6f);
    EXPECT_NEAR(m.At(3, 2), k.origin.z, 1e-6f);
    EXPECT_NEAR(m.At(0, 0), k.xAxis.x, 1e-6f);
    EXPECT_NEAR(m.At(0, 1), k.xAxis.y, 1e-6f);
    EXPECT_NEAR(m.At(0, 2), k.xAxis.z, 1e-6f);
    EXPECT_EQ(m.At(3, 3), 1.0f);
  }
  Matrix44 m;
  GetSubShapeWorldMatrix(&m, nullptr, a);
  EXPECT_EQ(m.At(0, 0), 1.0f);
  EXPECT_EQ(m.At(3, 0), 0.0f);

  body->RemoveReference();
  for (kit::Shape* s :
       std::initializer_list<kit::Shape*>{root, innerList, placedA, placedB, placedC, a, b, c, stranger})
    s->RemoveReference();
}

}  // namespace
