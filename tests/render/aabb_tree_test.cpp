/*
 * Builds, queries, dumps and loads a bounding-box tree over polygon lists. Helpers turn triangles
 * into a polygon list, collect the polygons that a query reports, and write a tree in its binary
 * file form, so the same small tree can be checked after building, after a round trip and after
 * damage to chosen bytes. Child references are even for nodes (twice the node number) and odd for
 * leaves. The refusal tests first build a good tree and then check that a failed build or load
 * left it as it was.
 */
#include "render/aabb_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file_stream.h"
#include "core/math/scratch_allocator.h"
#include "platform/fs/temp_drive_fixture.h"

namespace {

struct Tri {
  Vector3 a, b, c;
};

// A list of triangles, each with its own three vertices; polygon p's leading
// word is 100 + p.
void AddTriangles(PolygonList* list, const std::vector<Tri>& tris) {
  for (const Tri& t : tris) {
    // Taken before the three pushes, so it is the index of this triangle's first vertex.
    const uint32_t base = static_cast<uint32_t>(list->vertices.Count());
    list->vertices.Push(t.a);
    list->vertices.Push(t.b);
    list->vertices.Push(t.c);
    const uint32_t idx[3] = {base, base + 1, base + 2};
    // The count is read before the polygon is added, so the first polygon of an empty list gets
    // 100.
    list->AddPolygon(100 + static_cast<uint32_t>(list->sizes.Count()), idx, 3);
  }
}

// A triangle facing up (+y) over [x, x+1] x [z, z+1] at height y.
Tri Up(float x, float y, float z) { return Tri{{x, y, z}, {x, y, z + 1}, {x + 1, y, z}}; }

// The context passed through a query to Collect. The tree pointer must be set before the query,
// because Collect uses it to look up the leading word.
struct Reported {
  std::vector<uint32_t> words;  // leading words of the reported polygons
  // A negative value means no limit.
  int stopAfter = -1;
  const VornAABB* tree = nullptr;
};

// Query callback: notes the polygon's leading word and returns 1 to go on or 0 to end the query.
// With stopAfter = 1 the first report already returns 0. A stride of 12 is three floats per
// vertex.
uint32_t Collect(void* context, const uint32_t* indices, int32_t count, const float* /*vertices*/,
                 int32_t stride, uint32_t /*extra*/) {
  auto* r = static_cast<Reported*>(context);
  EXPECT_EQ(stride, 12);
  EXPECT_GE(count, 3);
  r->words.push_back(r->tree->GetPolygonWord(indices));
  return r->stopAfter >= 0 && static_cast<int>(r->words.size()) >= r->stopAfter ? 0 : 1;
}

std::vector<uint32_t> QueryAll(VornAABB& tree, Vector3 lo, Vector3 hi, int stopAfter = -1) {
  Reported r;
  r.stopAfter = stopAfter;
  r.tree = &tree;
  tree.QueryBox(&lo, &hi, Collect, &r);
  return r.words;
}

// Writes an "AABB" file.
class FileBytes {
 public:
  FileBytes& U32(uint32_t v) {
    // Writes the low byte first, whatever the byte order of the host: 3 becomes 03 00 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  FileBytes& F32(float f) {
    uint32_t v;
    // Copies the float's bit pattern, so a value comes back from the file exactly.
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  // One node takes 32 bytes: six floats for the bounds, then the back and front references.
  FileBytes& Node(const float lo[3], const float hi[3], uint32_t back, uint32_t front) {
    for (int a = 0; a < 3; ++a) F32(lo[a]);
    for (int a = 0; a < 3; ++a) F32(hi[a]);
    return U32(back).U32(front);
  }
  std::string bytes;
};

// The file order is magic, vertex count and vertices, index count and indices, node count and
// nodes. Several tests cut or patch the result at fixed offsets, so a change here moves those
// offsets too.
std::string FileOf(const VornAABB& tree) {
  FileBytes f;
  f.U32(kAabbFileMagic).U32(static_cast<uint32_t>(tree.VertexCount()));
  for (int i = 0; i < tree.VertexCount(); ++i)
    f.F32(tree.Vertices()[i].x).F32(tree.Vertices()[i].y).F32(tree.Vertices()[i].z);
  f.U32(static_cast<uint32_t>(tree.IndexCount()));
  for (int i = 0; i < tree.IndexCount(); ++i) f.U32(tree.Indices()[i]);
  f.U32(static_cast<uint32_t>(tree.NodeCount()));
  for (int i = 0; i < tree.NodeCount(); ++i) {
    const AABBNode& n = tree.Nodes()[i];
    f.Node(n.min, n.max, n.back, n.front);
  }
  return f.bytes;
}

// Global because the progress callback receives no context pointer; BuildTwo empties it before
// building.
std::vector<std::pair<int, int>> g_progress;
void Progress(int32_t kind, int32_t value) { g_progress.emplace_back(kind, value); }

class AabbTreeTest : public TempDriveTest {
 protected:
  // Goes through a real file on the test drive, so the loader sees the file's true end when data
  // is cut short.
  bool LoadBytes(VornAABB& tree, const std::string& bytes) {
    WriteHost('D', "tree.aabb", bytes);
    CFileStream s("D:\\tree.aabb", "rb");
    EXPECT_TRUE(s.IsOpen());
    return tree.Load(s);
  }
  // Two triangles 10 apart on x, their vertices listed with an unused vertex
  // first and the second triangle's vertices before the first's.
  void BuildTwo(VornAABB& tree) {
    PolygonList list;
    const Tri a = Up(0, 0, 0), b = Up(10, 0, 0);
    // Slot 0 is the unused vertex, slots 1 to 3 belong to the triangle at x = 10 and slots 4 to 6
    // to the one at x = 0.
    for (Vector3 v : {Vector3{7, 7, 7}, b.a, b.b, b.c, a.a, a.b, a.c}) list.vertices.Push(v);
    const uint32_t ia[3] = {4, 5, 6}, ib[3] = {1, 2, 3};
    list.AddPolygon(100, ia, 3);
    list.AddPolygon(200, ib, 3);
    g_progress.clear();
    ASSERT_TRUE(tree.Build(list, Progress));
  }
};

TEST_F(AabbTreeTest, TwoPolygonsMakeOneNodeOfTwoLeaves) {
  VornAABB tree;
  BuildTwo(tree);
  ASSERT_EQ(tree.NodeCount(), 1);
  const AABBNode& root = tree.Nodes()[0];
  EXPECT_EQ(root.back, AabbLeafReference(1, 3));
  // 5 x 256 + 3 x 2 + 1 = 1287: index word 5, three vertices, and the low bit that marks a leaf.
  // Word 5 is the first vertex index after the leading word at 4.
  EXPECT_EQ(root.front, 1287u);  // a triangle at index word 5
  // Flat polygons: the leaves' 0.25 margin sets the y range.
  EXPECT_EQ(root.min[1], -0.25f);
  EXPECT_EQ(root.max[1], 0.25f);
  EXPECT_EQ(root.min[0], -0.25f);
  // The second triangle ends at x = 11, plus the margin of 0.25.
  EXPECT_EQ(root.max[0], 11.25f);
  // Announced 3P = 6, reported 3P - 1 = 5.
  ASSERT_EQ(g_progress.size(), 6u);
  EXPECT_EQ(g_progress[0], std::make_pair(0, 6));
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(g_progress[i], std::make_pair(1, 0));
  // The scratch memory used during the build must be handed back completely.
  EXPECT_EQ(ScratchStack().Used(), 0);

  // Vertices are renumbered in the order the walk meets them; the unused one
  // gets no number and slot 6 keeps what it held.
  const uint32_t expected[] = {100, 0, 1, 2, 200, 3, 4, 5};
  ASSERT_EQ(tree.IndexCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tree.Indices()[i], expected[i]) << i;
  EXPECT_EQ(tree.VertexCount(), 7);
  EXPECT_EQ(tree.Vertices()[0].x, 0.0f);
  EXPECT_EQ(tree.Vertices()[3].x, 10.0f);
  // Slot 6 held the first triangle's third vertex before the renumbering, and still does.
  EXPECT_EQ(tree.Vertices()[6].x, Up(0, 0, 0).c.x);
}

TEST_F(AabbTreeTest, DumpFormat) {
  VornAABB tree;
  BuildTwo(tree);
  // The dump needs a writable drive. The inner block then closes the stream, so the text is
  // complete on disk before it is read back.
  platform::Drives().SetReadOnly('D', false);
  {
    CFileStream out("D:dump.txt", "wb");
    ASSERT_TRUE(out.IsOpen());
    tree.Dump(out);
  }
  const std::string text = ReadHost('D', "dump.txt");
  // Searching backwards from position 0 can match at the start alone, so this checks how the text
  // begins.
  EXPECT_EQ(text.rfind("Vertex Count 7\n0: 0.000000 0.000000 0.000000\n", 0), 0u) << text;
  EXPECT_NE(
      text.find("6: 1.000000 0.000000 0.000000\n\nIndex Count 8\n0: 100 0 1 \n3: 2 200 3 \n6: 4 5 \n\n\n"),
      std::string::npos)
      << text;
  // A leaf line gives the vertex count first and the index word second: leaf 3 5 is the reference
  // 1287.
  EXPECT_NE(text.find("Nodes Count 1\nnode: 0\nmin -0.250000 -0.250000 -0.250000\n"
                      "max 11.250000 0.250000 1.250000\nleaf 3 1\nleaf 3 5\n\n"),
            std::string::npos)
      << text;
}

TEST_F(AabbTreeTest, GroupsThatAllStraddleAreCutInListOrder) {
  // Four large triangles around the origin: every leaf straddles every middle.
  PolygonList list;
  AddTriangles(&list, {Tri{{-5, -5, -5}, {5, 5, 5}, {5, -5, 0}}, Tri{{-4, -4, -4}, {4, 4, 4}, {-4, 4, 0}},
                       Tri{{-6, -6, -6}, {6, 6, 6}, {0, 6, -6}}, Tri{{-3, -3, -3}, {3, 3, 3}, {3, 0, -3}}});
  VornAABB tree;
  ASSERT_TRUE(tree.Build(list, nullptr));
  ASSERT_EQ(tree.NodeCount(), 3);
  const AABBNode* n = tree.Nodes();
  EXPECT_EQ(n[0].back, 2u);   // node 1
  EXPECT_EQ(n[0].front, 4u);  // node 2
  // A triangle takes four index words, a leading word and three indices, so the leaves start at
  // words 1, 5, 9 and 13. Cutting the list in half puts the first two under node 1 and the last
  // two under node 2.
  EXPECT_EQ(n[1].back, AabbLeafReference(1, 3));
  EXPECT_EQ(n[1].front, AabbLeafReference(5, 3));
  EXPECT_EQ(n[2].back, AabbLeafReference(9, 3));
  EXPECT_EQ(n[2].front, AabbLeafReference(13, 3));
  EXPECT_EQ(tree.Depth(), 2);
}

TEST_F(AabbTreeTest, EqualSplitCostsPreferXThenY) {
  // P0 and P1 separate on two axes with equal cost, P2 straddles everything;
  // the back leaf is P0 only when the earlier axis is taken.
  struct Case {
    const char* name;
    std::vector<Tri> tris;
  } cases[] = {
      {"x over y",
       {Tri{{-10, 10, 0}, {-9, 10, 0}, {-10, 11, 0}}, Tri{{10, -10, 0}, {9, -10, 0}, {10, -11, 0}},
        Tri{{-12, -12, 0}, {12, -12, 0}, {0, 12, 0}}}},
      {"y over z",
       {Tri{{-1, -10, 10}, {1, -10, 10}, {0, -9, 11}}, Tri{{-1, 10, -10}, {1, 10, -10}, {0, 11, -9}},
        Tri{{-1, -12, -12}, {1, 12, -12}, {0, 0, 12}}}},
  };
  for (const Case& c : cases) {
    PolygonList list;
    AddTriangles(&list, c.tris);
    VornAABB tree;
    ASSERT_TRUE(tree.Build(list, nullptr)) << c.name;
    // In the first case P0 lies low on x but high on y. A split on x puts it in the back, while a
    // split on y would put P1 there.
    EXPECT_EQ(tree.Nodes()[0].back, AabbLeafReference(1, 3)) << c.name;
    // Reference 2 is node 1, which holds the two remaining polygons.
    EXPECT_EQ(tree.Nodes()[0].front, 2u) << c.name;
  }
}

// Each bad list is tried on a tree that already holds two polygons, and the last lines check that
// the refusals did not touch it.
TEST_F(AabbTreeTest, BuildRefusesWhatALeafCannotHold) {
  VornAABB tree;
  BuildTwo(tree);
  const int32_t nodes = tree.NodeCount();

  PolygonList one;
  AddTriangles(&one, {Up(0, 0, 0)});
  EXPECT_FALSE(tree.Build(one, nullptr));  // fewer than 2 polygons

  PolygonList bigPolygon;
  AddTriangles(&bigPolygon, {Up(0, 0, 0)});
  // All 128 indices are 0 and therefore valid, and the list has two polygons, so the size is the
  // reason for the refusal.
  std::vector<uint32_t> ring(128, 0);
  bigPolygon.AddPolygon(0, ring.data(), 128);
  EXPECT_FALSE(tree.Build(bigPolygon, nullptr));

  PolygonList badIndex;
  AddTriangles(&badIndex, {Up(0, 0, 0), Up(2, 0, 0)});
  // Word 7 is the last vertex index of the second triangle. Six vertices allow 0 to 5.
  badIndex.indices[7] = 6;  // only 6 vertices
  EXPECT_FALSE(tree.Build(badIndex, nullptr));

  PolygonList shortStream;
  AddTriangles(&shortStream, {Up(0, 0, 0), Up(2, 0, 0)});
  // The second polygon now claims nine entries, more than the stream has left for it.
  shortStream.sizes[1] = 9;
  EXPECT_FALSE(tree.Build(shortStream, nullptr));

  EXPECT_EQ(tree.NodeCount(), nodes);  // unchanged throughout
  EXPECT_EQ(tree.Indices()[1], 0u);
}

TEST_F(AabbTreeTest, LargeBuildsOutgrowTheScratchStack) {
  // 1,000 triangles: 32 KB of leaf records alone, twice the scratch stack.
  PolygonList list;
  std::vector<Tri> tris;
  for (int i = 0; i < 1000; ++i)
    tris.push_back(Up(static_cast<float>(i % 40) * 2, 0, static_cast<float>(i / 40) * 2));
  AddTriangles(&list, tris);
  VornAABB tree;
  ASSERT_TRUE(tree.Build(list, nullptr));
  // A tree with one polygon per leaf has one node fewer than it has polygons.
  EXPECT_EQ(tree.NodeCount(), 999);
  EXPECT_EQ(ScratchStack().Used(), 0);
  EXPECT_EQ(QueryAll(tree, {-1, -1, -1}, {100, 1, 100}).size(), 1000u);
  // The triangle over [10, 11] x [10, 11] (number 5 x 40 + 5) comes with at
  // most the few others that share its branch.
  const auto near = QueryAll(tree, {10.4f, -0.1f, 10.4f}, {10.6f, 0.1f, 10.6f});
  EXPECT_NE(std::find(near.begin(), near.end(), 100u + 205u), near.end());
  EXPECT_LE(near.size(), 4u);
}

// A query must overlap a node's box, not just touch it. Once inside, it reports the node's leaves
// without testing them one by one, which is why a box near x = 11.24 also returns the polygon at x
// = 0.
TEST_F(AabbTreeTest, BoxQueryDoesNotEnterABoxItOnlyTouches) {
  VornAABB tree;
  BuildTwo(tree);
  EXPECT_TRUE(QueryAll(tree, {11.25f, -1, -1}, {20, 1, 2}).empty());
  EXPECT_TRUE(QueryAll(tree, {0, 0.25f, 0}, {1, 2, 1}).empty());
  EXPECT_EQ(QueryAll(tree, {11.24f, -1, -1}, {20, 1, 2}), (std::vector<uint32_t>{100, 200}));
  EXPECT_EQ(QueryAll(tree, {0, -1, 0}, {20, 1, 1}, 1), (std::vector<uint32_t>{100}));  // 0 ends the query

  VornAABB empty;
  EXPECT_TRUE(QueryAll(empty, {-100, -100, -100}, {100, 100, 100}).empty());
  Vector3 a{0, 5, 0}, b{0, -5, 0};
  // A tree that was never built answers queries with nothing and rays with the no-hit value.
  EXPECT_EQ(empty.RayHitsAny(&a, &b, 0), kPolySoupNoHit);
}

// Unlike the box query, a segment lying exactly on a face counts as crossing. The slanted case
// that passes through enters x = 0 at a third of its length with y = 1 and leaves x = 1 at two
// thirds with y = 0.
TEST(AabbSegmentCrossesBox, SlabTests) {
  const AABBNode box{{0, 0, 0}, {1, 1, 1}, 0, 0};
  struct Case {
    Vector3 a, b;
    bool crosses;
  } cases[] = {
      {{2, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, false},     // both ends beyond max.x
      {{0.5f, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, true},   // from inside to outside, clipped
      {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},     // through both x planes
      {{-1, 0.5f, -0.5f}, {-0.5f, 0.5f, 2}, false},  // beside the box in x
      {{-1, 2, 0.5f}, {2, 3, 0.5f}, false},          // above in y
      {{-1, 2, 0.5f}, {2, -1, 0.5f}, true},          // down through the box
      {{0.5f, -1, 0.5f}, {0.5f, -2, 0.5f}, false},   // below in y
      {{0.5f, 0, 0.5f}, {0.6f, 0, 0.5f}, true},      // on the floor exactly
      {{-1, 0.5f, 3}, {2, 0.5f, 3}, false},          // beyond max.z
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AabbSegmentCrossesBox(box, c.a, c.b), c.crosses)
        << c.a.x << "," << c.a.y << "," << c.a.z << " -> " << c.b.x << "," << c.b.y << "," << c.b.z;
  }
}

TEST_F(AabbTreeTest, SegmentOperations) {
  PolygonList list;
  AddTriangles(&list, {Up(0, 0, 0), Up(0, 1, 0)});
  VornAABB tree;
  ASSERT_TRUE(tree.Build(list, nullptr));
  const Vector3 from{0.25f, 5, 0.25f}, to{0.25f, -5, 0.25f};
  Vector3 normal{9, 9, 9};
  // The segment is 10 long and starts at y = 5, so y = 1 is met at 4 / 10 = 0.4 and the lower
  // triangle, at y = 0, at 0.5.
  EXPECT_FLOAT_EQ(tree.RayCast(&from, &to, &normal, 0), 0.4f);  // the upper one, at y = 1
  EXPECT_EQ(normal.x, 0.0f);
  EXPECT_GT(normal.y, 0.0f);
  const float any = tree.FindFirstHit(&from, &to, 0);  // either triangle
  EXPECT_TRUE(std::fabs(any - 0.4f) < 1e-6f || std::fabs(any - 0.5f) < 1e-6f) << any;

  const Vector3 missFrom{5, 5, 5}, missTo{5, -5, 5};
  // Filled with 9 so that the check below proves a miss writes the normal, as straight up.
  normal = Vector3{9, 9, 9};
  // A miss gives 1.1, which lies beyond the segment's end at 1.
  EXPECT_EQ(tree.FindFirstHit(&missFrom, &missTo, 0), 1.1f);
  EXPECT_EQ(tree.FindNearestHit(&missFrom, &missTo, &normal, 0), 1.1f);
  EXPECT_EQ(normal.y, 1.0f);
  EXPECT_EQ(normal.x, 0.0f);
}

TEST_F(AabbTreeTest, FileRoundTripAndTypes) {
  VornAABB built;
  BuildTwo(built);
  VornAABB loaded;
  ASSERT_TRUE(LoadBytes(loaded, FileOf(built)));
  ASSERT_EQ(loaded.NodeCount(), 1);
  EXPECT_EQ(loaded.Nodes()[0].front, 1287u);
  EXPECT_EQ(QueryAll(loaded, {-1, -1, -1}, {20, 1, 2}), (std::vector<uint32_t>{100, 200}));

  EXPECT_EQ(loaded.GetType(), CrcString(0, "VornAABB"));
  // The type test also accepts the names of base types, compared by their CRC.
  EXPECT_TRUE(loaded.IsType(CrcString(0, "VornPolySoup")));
  EXPECT_TRUE(loaded.IsType(CrcString(0, "VornUnknown")));
  EXPECT_FALSE(loaded.IsType(CrcString(0, "VornObject")));
}

TEST_F(AabbTreeTest, LoadRefusesUnsoundFilesAndKeepsTheTree) {
  VornAABB built;
  BuildTwo(built);
  const std::string good = FileOf(built);
  const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  // A file with the built tree's vertices and indices and the given nodes.
  auto withNodes = [&](std::vector<std::pair<uint32_t, uint32_t>> nodes, int32_t count = -1) {
    FileBytes f;
    // Keeps the first 128 bytes: the magic, 7 vertices, 8 index words and their two counts. The
    // node count and the nodes follow.
    f.bytes = good.substr(0, 4 + 4 + 7 * 12 + 4 + 8 * 4);
    // A count below zero means the true number of nodes; a case can pass another number to make
    // the file claim more than it holds.
    f.U32(static_cast<uint32_t>(count < 0 ? static_cast<int32_t>(nodes.size()) : count));
    for (auto [back, front] : nodes) f.Node(lo, hi, back, front);
    return f.bytes;
  };
  const uint32_t leaf1 = AabbLeafReference(1, 3), leaf5 = AabbLeafReference(5, 3);
  // Each entry damages one part of a file that otherwise loads. With two nodes, reference 4 (node
  // 2) is out of range; with 8 index words, a leaf of three at word 6 would need word 8; a leaf at
  // word 0 has no room for a leading word before it.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"bad magic", "AABC" + good.substr(4)},
      {"empty", ""},
      {"vertex count beyond the file",
       good.substr(0, 4) + std::string("\xFF\xFF\x00\x00", 4) + good.substr(8)},
      {"negative vertex count", good.substr(0, 4) + std::string("\xFF\xFF\xFF\xFF", 4) + good.substr(8)},
      {"truncated nodes", good.substr(0, good.size() - 1)},
      {"node count beyond the file", withNodes({{leaf1, leaf5}}, 2)},
      {"child out of range", withNodes({{leaf1, 4}, {leaf1, leaf5}})},
      {"child is the root", withNodes({{leaf1, 2}, {leaf5, 0}})},
      {"two parents", withNodes({{4, 4}, {leaf1, leaf5}, {leaf1, leaf5}})},
      {"cycle below the root", withNodes({{leaf1, 2}, {leaf5, 4}, {leaf1, 2}})},
      {"leaf past the index array", withNodes({{leaf1, AabbLeafReference(6, 3)}})},
      {"leaf without a leading word", withNodes({{leaf1, AabbLeafReference(0, 3)}})},
      {"empty leaf", withNodes({{leaf1, AabbLeafReference(5, 0)}})},
  };
  VornAABB tree;
  BuildTwo(tree);
  for (const Case& c : cases) {
    EXPECT_FALSE(LoadBytes(tree, c.bytes)) << c.name;
    ASSERT_EQ(tree.NodeCount(), 1) << c.name;
    EXPECT_EQ(tree.Nodes()[0].front, 1287u) << c.name;
    EXPECT_EQ(tree.VertexCount(), 7) << c.name;
  }
  // A vertex index beyond the vertices.
  std::string badIndex = good;
  // The low byte of index word 2. Seven vertices allow 0 to 6, so 7 is the first value out of
  // range.
  badIndex[4 + 4 + 7 * 12 + 4 + 4 * 2] = 7;
  EXPECT_FALSE(LoadBytes(tree, badIndex));
  // The same helper with sound nodes loads, even with the two leaves swapped, so the refusals
  // above come from the damage.
  EXPECT_TRUE(LoadBytes(tree, withNodes({{leaf5, leaf1}})));
}

TEST_F(AabbTreeTest, DeepTreesAreWalkedWithoutOverflowAndTooDeepOnesRefused) {
  // A chain: node i holds leaf 1 and node i + 1; the last holds two leaves.
  auto chain = [](int32_t nodes) {
    FileBytes f;
    f.U32(kAabbFileMagic).U32(3);
    for (int i = 0; i < 3; ++i) f.F32(static_cast<float>(i)).F32(0).F32(0);
    f.U32(4).U32(0).U32(0).U32(1).U32(2);
    f.U32(static_cast<uint32_t>(nodes));
    const float lo[3] = {-1, -1, -1}, hi[3] = {5, 1, 1};
    for (int32_t i = 0; i < nodes; ++i) {
      // Node i + 1 is written as 2 x (i + 1); the last node gets a second leaf instead. Leaf 1 may
      // appear many times, whereas a node may have one parent.
      const uint32_t next = i + 1 < nodes ? 2u * static_cast<uint32_t>(i + 1) : AabbLeafReference(1, 3);
      f.Node(lo, hi, AabbLeafReference(1, 3), next);
    }
    return f.bytes;
  };
  VornAABB tree;
  ASSERT_TRUE(LoadBytes(tree, chain(100)));
  EXPECT_EQ(tree.Depth(), 100);
  // 100 nodes hold one leaf each and the last holds one more, which makes 101 reports of the same
  // polygon.
  EXPECT_EQ(QueryAll(tree, {-2, -2, -2}, {2, 2, 2}).size(), 101u);
  Reported crossed;
  crossed.tree = &tree;
  const Vector3 a{0.5f, 5, 0.5f}, b{0.5f, -5, 0.5f};
  tree.QuerySegment(&a, &b, Collect, &crossed, 0);
  EXPECT_EQ(crossed.words.size(), 101u);

  EXPECT_FALSE(LoadBytes(tree, chain(kAabbMaxDepth + 1)));
  // The refused chain was one level too deep and left the loaded one in place.
  EXPECT_EQ(tree.Depth(), 100);
}

}  // namespace
