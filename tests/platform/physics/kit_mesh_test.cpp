/*
 * Checks how the physics kit takes in triangle meshes and finds triangles in them. Raw vertex and
 * index arrays pass through a soundness check into a mesh shape, a tree code read from bytes or
 * built from a triangle count is paired with that mesh, and box queries then run on the resulting
 * tree. Unsound input must give null or a reason, and a refused tree code must leave the reader at
 * a known place. The triangle-box test is first checked by hand-worked cases and then serves as
 * the yardstick for the tree query, which has to agree with a plain loop over every triangle.
 */
#include "platform/physics/kit_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/physics/kit_error_report.h"

namespace {

using kit::Vec3;

// Two triangles of a unit square in the x-z plane.
struct Square {
  // Four corners of three floats each: (0,0,0), (1,0,0), (1,0,1) and (0,0,1).
  alignas(16) float vertices[12] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
  // Each triangle is three vertex indices and a fourth word that the mesh hands back untouched.
  alignas(16) uint16_t triangles[8] = {0, 2, 1, 0x1005, 0, 3, 2, 0xB123};
  // The part only points at this Square's arrays. The Square must outlive it, and later changes to
  // the arrays show through it.
  kit::MeshSubpart Part() { return {vertices, 4, triangles, 2}; }
};

void KitMeshCapture(const char* text, void* argument) {
  static_cast<std::vector<std::string>*>(argument)->push_back(text);
}

TEST(KitMeshCheck, RefusesEachKindOfUnsoundSubpart) {
  Square good;
  // Null means sound; otherwise the result is the reason. The second argument is the most
  // triangles allowed.
  EXPECT_EQ(kit::CheckMeshSubpart(good.Part(), 1u << 20), nullptr);
  struct Case {
    const char* name;
    // Spoils one thing, either in the arrays or in the part that describes them. The cases that
    // raise a count do not enlarge the arrays, so the count has to be refused before anything is
    // read through it.
    void (*damage)(Square&, kit::MeshSubpart&);
  };
  const Case cases[] = {
      {"index past the vertices", [](Square& s, kit::MeshSubpart&) { s.triangles[5] = 4; }},
      {"vertex not finite", [](Square& s, kit::MeshSubpart&) { s.vertices[4] = std::nanf(""); }},
      {"vertex infinite",
       [](Square& s, kit::MeshSubpart&) { s.vertices[0] = std::numeric_limits<float>::infinity(); }},
      {"vertex too far out", [](Square& s, kit::MeshSubpart&) { s.vertices[0] = 2.0e6f; }},
      {"too many vertices", [](Square&, kit::MeshSubpart& p) { p.vertexCount = 65536; }},
      {"too many triangles", [](Square&, kit::MeshSubpart& p) { p.triangleCount = (1u << 20) + 1; }},
      {"vertices missing", [](Square&, kit::MeshSubpart& p) { p.vertices = nullptr; }},
      {"triangles missing", [](Square&, kit::MeshSubpart& p) { p.triangles = nullptr; }},
      {"vertices misaligned",
       [](Square& s, kit::MeshSubpart& p) { p.vertices = reinterpret_cast<const uint8_t*>(s.vertices) + 2; }},
      {"triangles misaligned",
       [](Square& s, kit::MeshSubpart& p) {
         // One byte off is enough to misalign the 16-bit indices; the 4-byte floats above are
         // moved by two.
         p.triangles = reinterpret_cast<const uint8_t*>(s.triangles) + 1;
       }},
  };
  for (const Case& c : cases) {
    // A fresh Square for each case, so that one case's damage cannot hide another's.
    Square square;
    kit::MeshSubpart part = square.Part();
    c.damage(square, part);
    EXPECT_NE(kit::CheckMeshSubpart(part, 1u << 20), nullptr) << c.name;
  }
}

TEST(KitMeshShape, RefusesWithAReasonThatReachesTheReportObject) {
  std::vector<std::string> lines;
  CKitErrorReport report(&KitMeshCapture, &lines);
  // The report object is shared by the whole process. The old one is kept and put back before
  // `report` and `lines` go out of scope.
  CKitErrorReport* previous = GetKitErrorReport();
  SetKitErrorReport(&report);
  Square square;
  // Only vertices 0 to 3 exist.
  square.triangles[1] = 9;
  kit::MeshSubpart part = square.Part();
  const char* reason = nullptr;
  EXPECT_EQ(kit::MeshShape::Create(&part, 1, 0.01f, 12, &reason), nullptr);
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason, "mesh triangle names a vertex that does not exist");
  ASSERT_EQ(lines.size(), 1u);
  // Searched for, not compared whole, because the line starts with a source position that moves
  // when the code is edited.
  EXPECT_NE(lines[0].find("Warning : 'mesh triangle names a vertex that does not exist'"), std::string::npos);
  EXPECT_NE(lines[0].find("[0x4b490002]"), std::string::npos);
  SetKitErrorReport(previous);

  Square empty;
  kit::MeshSubpart none = empty.Part();
  // The arrays are still sound; a count of zero alone is refused.
  none.triangleCount = 0;
  EXPECT_EQ(kit::MeshShape::Create(&none, 1, 0.01f, 12, &reason), nullptr);
  EXPECT_STREQ(reason, "mesh without triangles");
  EXPECT_EQ(kit::MeshShape::Create(&part, 1, 0.01f, 0, &reason), nullptr);
}

TEST(KitMeshShape, KeysNameSubpartAndTriangleAndKeepTheFourthWord) {
  Square a, b;
  const kit::MeshSubpart parts[2] = {a.Part(), b.Part()};
  kit::MeshShape* mesh = kit::MeshShape::Create(parts, 2, 0.01f, 12, nullptr);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetTotalTriangleCount(), 4u);
  const uint32_t key = mesh->MakeKey(1, 1);
  // The triangle number fills the low 20 bits and the subpart sits above them: (1 << 20) | 1. This
  // is why a subpart may not have more than 2^20 triangles.
  EXPECT_EQ(key, 0x00100001u);
  EXPECT_EQ(mesh->SubpartOfKey(key), 1u);
  EXPECT_EQ(mesh->TriangleOfKey(key), 1u);
  Vec3 v[3];
  uint16_t word = 0;
  ASSERT_TRUE(mesh->GetTriangle(key, v, &word));
  EXPECT_EQ(word, 0xB123u);
  // Triangle 1 is {0, 3, 2}, so its second corner is vertex 3, at (0,0,1).
  EXPECT_EQ(v[1].x, 0.0f);
  EXPECT_EQ(v[1].z, 1.0f);
  // Both numbers count from 0, so with two subparts of two triangles a 2 in either place is one
  // past the end.
  EXPECT_FALSE(mesh->GetTriangle(mesh->MakeKey(2, 0), v, &word));
  EXPECT_FALSE(mesh->GetTriangle(mesh->MakeKey(0, 2), v, &word));
  EXPECT_FALSE(mesh->GetTriangle(kit::kInvalidShapeKey, v, &word));
  mesh->RemoveReference();
}

TEST(KitTreeCode, ReadsWhatTheWriterWritesAndStepsOverItsPayload) {
  std::vector<uint8_t> bytes;
  kit::AppendTreeCode(bytes, 7);
  // Four bytes each of tag, length and triangle count. The length covers what follows it, so it is
  // 4 when there is no payload.
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "BVT1");
  // A second code with 3 bytes of payload.
  const uint8_t second[] = {'B', 'V', 'T', '1', 7, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0xBB, 0xCC};
  bytes.insert(bytes.end(), second, second + sizeof second);
  kit::BinaryReader reader(bytes.data(), bytes.size());
  kit::TreeCode* first = kit::ReadTreeCode(reader, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetTriangleCount(), 7u);
  // Reading stops right after the first code, where the next one begins.
  EXPECT_EQ(reader.Position(), 12u);
  kit::TreeCode* next = kit::ReadTreeCode(reader, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetTriangleCount(), 2u);
  // The second length is 7: 4 for the count and 3 of payload. The reader steps over the payload
  // without using it.
  EXPECT_EQ(reader.Remaining(), 0u);
  first->RemoveReference();
  next->RemoveReference();
}

TEST(KitTreeCode, RefusesBadCodesAndSaysWhereTheNextOneStarts) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // If the tag or length is bad, the end of the code is unknown and the reader stays at 0. If
    // only the count is refused, the length still holds and the reader moves past the code, to 12.
    // That count's bytes 1, 0, 0x10, 0 make 2^20 + 1.
    size_t positionAfter;
  };
  const Case cases[] = {
      {"wrong tag", {'M', 'O', 'P', 'P', 4, 0, 0, 0, 1, 0, 0, 0}, 0},
      {"truncated tag", {'B', 'V'}, 0},
      {"length below 4", {'B', 'V', 'T', '1', 3, 0, 0, 0, 1, 0, 0}, 0},
      {"length past the end", {'B', 'V', 'T', '1', 9, 0, 0, 0, 1, 0, 0, 0}, 0},
      {"length of 4 billion", {'B', 'V', 'T', '1', 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}, 0},
      {"more than 2^20 triangles", {'B', 'V', 'T', '1', 4, 0, 0, 0, 1, 0, 0x10, 0}, 12},
  };
  for (const Case& c : cases) {
    kit::BinaryReader reader(c.bytes.data(), c.bytes.size());
    const char* reason = nullptr;
    EXPECT_EQ(kit::ReadTreeCode(reader, &reason), nullptr) << c.name;
    // Every refusal gives a reason; `reason` is reset for each case so an old one cannot pass.
    EXPECT_NE(reason, nullptr) << c.name;
    EXPECT_EQ(reader.Position(), c.positionAfter) << c.name;
  }
}

TEST(KitBvTree, RefusesACodeMadeForAnotherMesh) {
  Square square;
  const kit::MeshSubpart part = square.Part();
  kit::MeshShape* mesh = kit::MeshShape::Create(&part, 1, 0.01f, 12, nullptr);
  kit::TreeCode* wrong = new kit::TreeCode(3);
  const char* reason = nullptr;
  // The code says 3 triangles and the mesh has 2. After the refusal `wrong` is still the test's to
  // release.
  EXPECT_EQ(kit::BvTreeShape::Create(mesh, wrong, &reason), nullptr);
  EXPECT_STREQ(reason, "tree code made for another mesh (triangle count)");
  kit::TreeCode* right = new kit::TreeCode(2);
  kit::BvTreeShape* tree = kit::BvTreeShape::Create(mesh, right, nullptr);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetType(), kit::ShapeType::BvTree);
  EXPECT_EQ(tree->GetMeshShape(), mesh);
  // Creating the tree did not take over the test's references to the mesh and the code, so all are
  // released separately.
  tree->RemoveReference();
  right->RemoveReference();
  wrong->RemoveReference();
  mesh->RemoveReference();
}

TEST(KitTriangleBox, SeparatesOnFacesPlanesAndEdges) {
  // A right triangle in the plane y = 0 whose long side lies on x + z = 1. Touching counts as
  // overlap: a box centred at y = 0.5 with half height 0.5 just reaches the plane, and at 0.6 it
  // misses.
  const Vec3 t[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  kit::Transform box;
  struct Case {
    const char* name;
    Vec3 centre;
    Vec3 half;
    bool overlaps;
  };
  const Case cases[] = {
      {"around a corner", {0, 0, 0}, {0.1f, 0.1f, 0.1f}, true},
      {"touching the plane from above", {0.2f, 0.5f, 0.2f}, {0.5f, 0.5f, 0.5f}, true},
      {"above the plane", {0.2f, 0.6f, 0.2f}, {0.5f, 0.5f, 0.5f}, false},
      {"beyond the hypotenuse", {0.8f, 0.0f, 0.8f}, {0.2f, 0.2f, 0.2f}, false},
      {"across the hypotenuse", {0.6f, 0.0f, 0.6f}, {0.2f, 0.2f, 0.2f}, true},
      {"beside the x edge", {0.5f, 0.0f, -0.3f}, {0.2f, 0.2f, 0.2f}, false},
  };
  for (const Case& c : cases) {
    // Only the centre changes, so these boxes stay aligned with the axes. Beyond the hypotenuse,
    // the nearest corner is (0.6, 0.6) with a sum of 1.2; across it, (0.4, 0.4) with 0.8.
    box.translation = c.centre;
    EXPECT_EQ(kit::TriangleOverlapsBox(t, box, c.half), c.overlaps) << c.name;
  }
  // Turned 45 degrees about y, a box that misses when aligned reaches across.
  box.translation = {0.75f, 0.0f, 0.75f};
  // The corner nearest the triangle is (0.55, 0.55): its sum of 1.1 is past the long side.
  EXPECT_FALSE(kit::TriangleOverlapsBox(t, box, {0.2f, 0.2f, 0.2f}));
  box.rotation = kit::MatrixFromQuat({0.0f, -0.38268343f, 0.0f, 0.92387953f});
  // The box's long axis now points along the diagonal. Its end lies at 0.75 - 0.4 * 0.7071, about
  // 0.467 in both x and z, and the sum of 0.93 is inside.
  EXPECT_TRUE(kit::TriangleOverlapsBox(t, box, {0.4f, 0.2f, 0.05f}));
}

TEST(KitBvTree, BoxQueryFindsExactlyTheTrianglesABruteForceFinds) {
  // A 20 x 20 grid of rough ground.
  const int n = 20;
  std::vector<float> vertices;
  std::vector<uint16_t> triangles;
  // The fixed seed repeats the same ground and the same boxes on each run, so a failing query can
  // be found again by its number.
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> bump(-0.3f, 0.3f);
  for (int i = 0; i <= n; ++i)
    for (int k = 0; k <= n; ++k) vertices.insert(vertices.end(), {float(i), bump(random), float(k)});
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      // The corners of one cell, with 21 vertices in a row. For i = 1, k = 2 they are a = 23, b =
      // 24, c = 44 and d = 45; the two triangles share the edge b-c.
      const uint16_t a = uint16_t(i * (n + 1) + k), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                     d = uint16_t(c + 1);
      triangles.insert(triangles.end(), {a, b, c, 0, c, b, d, 0});
    }
  // 441 vertices and 800 triangles. The part points into the vectors, so they must not grow from
  // here on.
  const kit::MeshSubpart part{vertices.data(), uint32_t(vertices.size() / 3), triangles.data(),
                              uint32_t(triangles.size() / 4)};
  kit::MeshShape* mesh = kit::MeshShape::Create(&part, 1, 0.01f, 12, nullptr);
  kit::TreeCode* code = new kit::TreeCode(part.triangleCount);
  kit::BvTreeShape* tree = kit::BvTreeShape::Create(mesh, code, nullptr);
  ASSERT_NE(tree, nullptr);
  // Centres range 2 beyond the 20-unit grid on each side, so boxes at and past the border are
  // tried too.
  std::uniform_real_distribution<float> place(-2.0f, 22.0f), size(0.05f, 3.0f), turn(-1.0f, 1.0f);
  int nonEmpty = 0;
  for (int q = 0; q < 200; ++q) {
    kit::Quat r{turn(random), turn(random), turn(random), turn(random)};
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    // A rotation needs a quaternion of length 1.
    r = {r.x / len, r.y / len, r.z / len, r.w / len};
    const kit::Transform box = kit::MakeTransform({place(random), bump(random), place(random)}, r);
    const Vec3 half{size(random), size(random), size(random)};
    std::vector<uint32_t> keys;
    kit::QueryBvTreeAabb(tree, box, half, keys);
    std::vector<uint32_t> expected;
    for (uint32_t t = 0; t < part.triangleCount; ++t) {
      Vec3 v[3];
      // With a single subpart, number 0, a triangle's key is simply its number.
      ASSERT_TRUE(mesh->GetTriangle(t, v, nullptr));
      if (kit::TriangleOverlapsBox(v, box, half)) expected.push_back(t);
    }
    // Whole lists are compared, so the query must return its keys in ascending order and without
    // duplicates.
    EXPECT_EQ(keys, expected) << "query " << q;
    if (!expected.empty()) ++nonEmpty;
  }
  // Two empty lists also agree. More than half of the queries must find something, or the
  // comparison would prove little.
  EXPECT_GT(nonEmpty, 100);
  tree->RemoveReference();
  code->RemoveReference();
  mesh->RemoveReference();
}

}  // namespace
