/*
 * Builds small collision meshes as data or from source text, turns them into bytes, and compares
 * the result with offsets, counts and messages worked out by hand. The section tests write three
 * blocks, read them back as views that point into the same bytes, so the buffer must outlive the
 * view, and then damage single fields to see the reader refuse. Reading and checking are separate
 * steps: the reader bounds counts and sizes, while CheckLevelMeshBlock looks at the vertex
 * indices. The later tests cover the tree-code file and the text parser that can feed it.
 */
#include "physics/level_triangle_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "content/level_collision_source.h"

namespace {

// The three vertices are there whatever the arguments, so Block(0, 0) is a mesh without triangles
// that still takes 36 vertex bytes. The offsets expected below count on that.
LevelMeshBlockData Block(uint32_t objects, uint32_t triangles) {
  LevelMeshBlockData block;
  for (uint32_t i = 0; i < objects; ++i) block.objectHashes.push_back(0x1000 + i);
  block.vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The order 0, 2, 1 makes the triangle face up: (0,0,1) cross (1,0,0) is (0,1,0). The fourth
  // value packs material 3 and object 0.
  for (uint32_t t = 0; t < triangles; ++t)
    block.triangles.insert(block.triangles.end(), {0, 2, 1, LevelTriangleWord(3, 0)});
  return block;
}

// Stores the low byte first by shifting, so the test bytes don't depend on the host's byte order.
// The caller keeps at + 1 inside the vector.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(LevelTriangleSection, TriangleWordHoldsMaterialAndObject) {
  // The material is the top 4 bits and the object index the low 12: 11 << 12 | 0x123 is 0xB123.
  EXPECT_EQ(LevelTriangleMaterial(0xB123), 11u);
  EXPECT_EQ(LevelTriangleObject(0xB123), 0x123u);
  EXPECT_EQ(LevelTriangleWord(11, 0x123), 0xB123u);
}

TEST(LevelTriangleSection, ReadsWhatItsWriterWrote) {
  const LevelMeshBlockData blocks[3] = {Block(2, 1), Block(0, 0), Block(1, 2)};
  const std::vector<uint8_t> bytes = WriteLevelTriangleSection(blocks);
  // The tag is a 32-bit word stored low byte first, here 0x54524900.
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x49);
  EXPECT_EQ(bytes[2], 0x52);
  EXPECT_EQ(bytes[3], 0x54);
  LevelTriangleSectionView view;
  const char* reason = nullptr;
  ASSERT_TRUE(ReadLevelTriangleSection(bytes.data(), bytes.size(), &view, &reason)) << reason;
  EXPECT_EQ(view.meshCount, 3);
  EXPECT_EQ(view.blocks[0].objectCount, 2u);
  EXPECT_EQ(view.blocks[0].ObjectHash(1), 0x1001u);
  EXPECT_EQ(view.blocks[0].ObjectHash(2), 0u);  // past the table: no object
  EXPECT_EQ(view.blocks[1].triangleCount, 0u);
  EXPECT_EQ(view.blocks[2].triangleCount, 2u);
  // The view points into the bytes that were read. After the 4-byte tag, block 0 takes 60 bytes,
  // block 1 takes 44, and block 2 has 48 before its triangles, so they start at 156.
  EXPECT_EQ(view.blocks[2].triangles - bytes.data(), 4 + (8 + 8 + 36 + 8) + (8 + 36) + (8 + 4 + 36));
  for (const LevelMeshBlockView& block : view.blocks) EXPECT_EQ(CheckLevelMeshBlock(block), nullptr);
}

TEST(LevelTriangleSection, RefusesSectionsThatLieAboutTheirSize) {
  const LevelMeshBlockData blocks[3] = {Block(2, 1), Block(0, 0), Block(1, 2)};
  const std::vector<uint8_t> good = WriteLevelTriangleSection(blocks);
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below can't capture anything.
    void (*damage)(std::vector<uint8_t>&);
  };
  // Offsets in the first block's header: the 16-bit object count is at 4, the 16-bit vertex count
  // at 6 and the 32-bit triangle count at 8. A cut to 8 bytes therefore leaves the tag and half a
  // header.
  const Case cases[] = {
      {"no tag", [](std::vector<uint8_t>& b) { b[1] = 0x48; }},
      {"cut in a block header", [](std::vector<uint8_t>& b) { b.resize(8); }},
      {"cut in the last triangle", [](std::vector<uint8_t>& b) { b.pop_back(); }},
      {"vertex count beyond the end", [](std::vector<uint8_t>& b) { Put16(b, 6, 0xFFFF); }},
      {"more than 4096 objects", [](std::vector<uint8_t>& b) { Put16(b, 4, 4097); }},
      {"more than 2^20 triangles", [](std::vector<uint8_t>& b) { Put32(b, 8, (1u << 20) + 1); }},
      {"4 billion triangles", [](std::vector<uint8_t>& b) { Put32(b, 8, 0xFFFFFFFFu); }},
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so a refusal has one cause only.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    LevelTriangleSectionView view;
    const char* reason = nullptr;
    EXPECT_FALSE(ReadLevelTriangleSection(bytes.data(), bytes.size(), &view, &reason)) << c.name;
    EXPECT_NE(reason, nullptr) << c.name;
  }
  // A triangle naming a vertex that does not exist reads, and fails the check.
  std::vector<uint8_t> bytes = good;
  // Byte 56 is the first index of block 0's triangle, after the tag, header, two hashes and three
  // vertices. With 3 vertices the valid indices are 0 to 2, so 3 is the first bad one.
  Put16(bytes, 4 + 8 + 8 + 36, 3);
  LevelTriangleSectionView view;
  ASSERT_TRUE(ReadLevelTriangleSection(bytes.data(), bytes.size(), &view, nullptr));
  EXPECT_STREQ(CheckLevelMeshBlock(view.blocks[0]), "mesh triangle names a vertex that does not exist");
}

TEST(LevelTriangleSection, OlderLayoutHasOneMeshWithItsObjectsLast) {
  // There is no tag here: a 12-byte header, 36 bytes of vertices from 12, one triangle from 48 and
  // the object's hash from 56, 60 bytes in all.
  std::vector<uint8_t> bytes(12 + 36 + 8 + 4, 0);
  Put16(bytes, 0, 3);
  Put32(bytes, 4, 1);
  Put16(bytes, 8, 1);
  const float v[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(bytes.data() + 12, v, sizeof v);
  Put16(bytes, 48, 0);
  Put16(bytes, 50, 2);
  Put16(bytes, 52, 1);
  Put16(bytes, 54, LevelTriangleWord(5, 0));
  Put32(bytes, 56, 0xABCD);
  LevelTriangleSectionView view;
  const char* reason = nullptr;
  ASSERT_TRUE(ReadOlderLevelTriangleSection(bytes.data(), bytes.size(), &view, &reason)) << reason;
  EXPECT_TRUE(view.older);
  EXPECT_EQ(view.meshCount, 1);
  EXPECT_EQ(view.blocks[0].ObjectHash(0), 0xABCDu);
  EXPECT_EQ(CheckLevelMeshBlock(view.blocks[0]), nullptr);
  // Cuts into the object hash, which is the last thing in this layout, so even a missing final
  // byte must be noticed.
  bytes.pop_back();
  EXPECT_FALSE(ReadOlderLevelTriangleSection(bytes.data(), bytes.size(), &view, &reason));
}

TEST(LevelMoppFile, FlagsAndTreeCodesFollowTheMagic) {
  const LevelMeshBlockData blocks[3] = {Block(0, 2), Block(0, 0), Block(0, 5)};
  const bool flags[3] = {true, false, true};
  const std::vector<uint8_t> bytes = WriteLevelMoppFile(blocks, flags);
  kit::BinaryReader reader(bytes.data(), bytes.size());
  uint32_t magic = 0;
  ASSERT_TRUE(reader.ReadU32(&magic));
  EXPECT_EQ(magic, kLevelMoppMagicThreeMeshes);
  uint8_t f[3];
  for (uint8_t& b : f) ASSERT_TRUE(reader.ReadU8(&b));
  EXPECT_EQ(f[0], 1);
  EXPECT_EQ(f[1], 0);
  EXPECT_EQ(f[2], 1);
  // Mesh 1 is not flagged and has no tree code in the file, so the second one read belongs to mesh
  // 2. The counts 2 and 5 differ to prove that.
  kit::TreeCode* first = kit::ReadTreeCode(reader, nullptr);
  kit::TreeCode* third = kit::ReadTreeCode(reader, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(first->GetTriangleCount(), 2u);
  EXPECT_EQ(third->GetTriangleCount(), 5u);
  EXPECT_EQ(reader.Remaining(), 0u);
  first->RemoveReference();
  third->RemoveReference();
}

TEST(LevelCollisionSource, BuildsBlocksWithSharedVerticesFacingOut) {
  // One line ends in a carriage return and the triangle line has double spaces. Neither may change
  // a name or a number.
  const std::string text =
      "# a test\n"
      "object floor\n"
      "material 12\n"
      "grid 0 0 2 2 0 2\n"
      "object hut\r\n"
      "material 10\n"
      "box 0 0 0 1 1 1\n"
      "object none\n"
      "triangle 0 5 0  1 5 0  0 5 1\n"
      "mesh 2\n"
      "material 11\n"
      "object net\n"
      "quad 0 0 0  0 1 0  0 1 1  0 0 1\n";
  LevelCollisionSource source;
  std::string error;
  ASSERT_TRUE(ParseLevelCollisionSource(text, "t.mesh", &source, &error)) << error;
  const LevelMeshBlockData& ground = source.blocks[0];
  EXPECT_EQ(source.objectNames[0], std::vector<std::string>({"floor", "hut"}));
  // The 2 by 2 grid gives 8 triangles, the box 6 faces of 2, and the lone triangle comes last, at
  // index 20.
  EXPECT_EQ(ground.TriangleCount(), 8u + 12u + 1u);
  // The grid's 9 corners, the box's 8 (4 shared with the grid), 3 more.
  EXPECT_EQ(ground.VertexCount(), 9u + 4u + 3u);
  // The name "none" clears the current object: it isn't in the name list, and the triangle carries
  // the no-object index instead.
  EXPECT_EQ(LevelTriangleObject(ground.triangles[4 * 20 + 3]), kLevelTriangleNoObject);
  EXPECT_EQ(LevelTriangleMaterial(ground.triangles[4 * 8 + 3]), 10u);
  // Every box triangle faces away from the box's centre, every grid one up.
  for (uint32_t t = 0; t < 20; ++t) {
    // Fetches the corners through the index list, because vertices are shared. The cross product
    // of two edges then gives the side the triangle faces.
    float v[3][3];
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c)
        v[k][c] =
            ground
                .vertices[3 * ground.triangles[4 * t + static_cast<uint32_t>(k)] + static_cast<uint32_t>(c)];
    const float e1[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
    const float e2[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
    if (t < 8) {
      EXPECT_GT(n[1], 0.0f) << t;
    } else {
      // This is the triangle's middle measured from the box's centre at 0.5. On the top face it
      // has y = 0.5 and the normal is (0, 1, 0), so the product is 0.5; an inward face would give
      // a negative one.
      const float centre[3] = {(v[0][0] + v[1][0] + v[2][0]) / 3 - 0.5f,
                               (v[0][1] + v[1][1] + v[2][1]) / 3 - 0.5f,
                               (v[0][2] + v[1][2] + v[2][2]) / 3 - 0.5f};
      EXPECT_GT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0.0f) << t;
    }
  }
  EXPECT_EQ(source.blocks[1].TriangleCount(), 2u);
  EXPECT_EQ(source.blocks[1].objectHashes.size(), 1u);
  EXPECT_EQ(source.blocks[2].TriangleCount(), 0u);
  const std::vector<uint8_t> mopp = LevelCollisionMoppFile(source);
  EXPECT_EQ(mopp.size(), 4u + 3u + 12u + 12u);  // meshes 1 and 2 flagged
}

TEST(LevelCollisionSource, RefusesBadLinesNamingThem) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"mesh 4\n", "t.mesh: line 1: mesh must be 1, 2 or 3"},
      {"material 16\n", "t.mesh: line 1: material must be 0..15"},
      {"\nmesh 2\nmaterial 12\ntriangle 0 0 0 1 0 0 0 0 1\n",
       "t.mesh: line 4: mesh 2 takes material 11 only, mesh 3 material 14 only"},
      {"triangle 0 0 0 1 0 0 0 0\n", "t.mesh: line 1: triangle needs 9 numbers"},
      {"triangle 0 0 0 1 0 0 0 0 nan\n", "t.mesh: line 1: triangle needs 9 numbers"},
      {"box 1 0 0 0 1 1\n", "t.mesh: line 1: box needs 6 numbers, its minimum below its maximum"},
      {"grid 0 0 1 1 0 0\n",
       "t.mesh: line 1: grid needs X0 Z0 X1 Z1 Y N, its minimum below its maximum, N 1..1024"},
      {"sphere 0 0 0 1\n", "t.mesh: line 1: unknown instruction 'sphere'"},
      {"object\n", "t.mesh: line 1: object needs a name"},
  };
  for (const Case& c : cases) {
    LevelCollisionSource source;
    std::string error;
    EXPECT_FALSE(ParseLevelCollisionSource(c.text, "t.mesh", &source, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  // Past 65,535 vertices in one mesh.
  LevelCollisionSource source;
  std::string error;
  // N = 256 is within the allowed range but needs 257 * 257 = 66,049 corners. The vertex limit has
  // to catch it, not the argument check.
  EXPECT_FALSE(ParseLevelCollisionSource("grid 0 0 1000 1000 0 256\n", "t.mesh", &source, &error));
  EXPECT_EQ(error, "t.mesh: line 1: more than 65535 vertices in a mesh");
}

}  // namespace
