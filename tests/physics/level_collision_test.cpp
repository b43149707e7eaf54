// The level collision's reader of the triangle section and "level.mopp":
// which meshes it builds for each layout and flag set, and what it refuses.
#include "physics/level_collision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/level_collision_source.h"
#include "platform/physics/kit_mesh.h"

namespace {

// Three small meshes: ground (material 12, object "ground"), netting
// (material 11), screen (material 14).
LevelCollisionSource Source() {
  LevelCollisionSource source;
  std::string error;
  const char* text =
      "mesh 1\nobject ground\nmaterial 12\ngrid -10 -10 10 10 0 2\n"
      "mesh 2\nmaterial 11\nobject netting\nquad 0 0 -1  0 0 1  0 2 1  0 2 -1\n"
      "mesh 3\nmaterial 14\nobject screen\nquad 5 0 -1  5 2 -1  5 2 1  5 0 1\n";
  EXPECT_TRUE(ParseLevelCollisionSource(text, "test.mesh", &source, &error)) << error;
  return source;
}

struct Read {
  bool ok;
  LevelCollisionMeshes meshes;
  LevelCollisionReport report;
  int Built() const {
    int n = 0;
    for (kit::BvTreeShape* s : meshes.shapes) n += s != nullptr;
    return n;
  }
  ~Read() {
    for (kit::BvTreeShape* s : meshes.shapes)
      if (s != nullptr) s->RemoveReference();
  }
};

void ReadInto(const std::vector<uint8_t>& section, const std::vector<uint8_t>& mopp, Read* out) {
  out->ok = ReadLevelCollision(section.data(), section.size(), mopp.empty() ? nullptr : mopp.data(), mopp.size(),
                               &out->meshes, &out->report);
}

std::vector<uint8_t> Mopp(const LevelCollisionSource& source, bool a, bool b, bool c) {
  const bool flags[kLevelMeshCount] = {a, b, c};
  return WriteLevelMoppFile(source.blocks, flags);
}

TEST(LevelCollision, FlagsChooseTheMeshesAndTheirCodes) {
  const LevelCollisionSource source = Source();
  const std::vector<uint8_t> section = LevelCollisionSection(source);
  struct Case {
    bool a, b, c;
    bool built[3];
  } cases[] = {{true, true, true, {true, true, true}},
               {true, false, true, {true, false, true}},
               {false, false, false, {false, false, false}}};
  for (const Case& c : cases) {
    Read read;
    ReadInto(section, Mopp(source, c.a, c.b, c.c), &read);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read.meshes.shapes[i] != nullptr, c.built[i]) << i;
    EXPECT_TRUE(read.report.refused.empty());
  }
  // Flags 1, 0, 1: the third mesh's code follows the first's directly.
  Read read;
  ReadInto(section, Mopp(source, true, false, true), &read);
  EXPECT_EQ(read.report.triangles[2], source.blocks[2].TriangleCount());
  EXPECT_EQ(read.meshes.shapes[2]->GetMeshShape()->GetTotalTriangleCount(), source.blocks[2].TriangleCount());
}

TEST(LevelCollision, TheTwoMeshMagicBuildsAtMostTheFirstTwo) {
  const LevelCollisionSource source = Source();
  std::vector<uint8_t> mopp = {0x50, 0x50, 0x4F, 0x4D, 1, 1};
  kit::AppendTreeCode(mopp, source.blocks[0].TriangleCount());
  kit::AppendTreeCode(mopp, source.blocks[1].TriangleCount());
  Read read;
  ReadInto(LevelCollisionSection(source), mopp, &read);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.Built(), 2);
  EXPECT_EQ(read.meshes.shapes[2], nullptr);
}

TEST(LevelCollision, LayoutsOfDifferentGenerationsAreRefusedAndDamageIsNamed) {
  const LevelCollisionSource source = Source();
  const std::vector<uint8_t> section = LevelCollisionSection(source);
  const std::vector<uint8_t> mopp = Mopp(source, true, true, true);
  // A tagged section with a file of the older layout (one tree code).
  std::vector<uint8_t> older;
  kit::AppendTreeCode(older, source.blocks[0].TriangleCount());
  Read mixed;
  ReadInto(section, older, &mixed);
  EXPECT_FALSE(mixed.ok);
  EXPECT_EQ(mixed.Built(), 0);
  ASSERT_EQ(mixed.report.refused.size(), 1u);
  EXPECT_NE(mixed.report.refused[0].find("older layout"), std::string::npos);
  // An untagged section with a current file.
  std::vector<uint8_t> untagged = section;
  untagged[0] = 0x01;
  Read other;
  ReadInto(untagged, mopp, &other);
  EXPECT_FALSE(other.ok);
  // No file: no static collision, nothing refused.
  Read none;
  ReadInto(section, {}, &none);
  EXPECT_FALSE(none.ok);
  EXPECT_FALSE(none.report.hasFile);
  EXPECT_TRUE(none.report.refused.empty());
  // A code whose triangle count is not its mesh's: that mesh alone is
  // refused, by number.
  std::vector<uint8_t> damaged = mopp;
  damaged[7 + 8] ^= 0x01;  // mesh 1's triangle count
  Read one;
  ReadInto(section, damaged, &one);
  EXPECT_TRUE(one.ok);
  EXPECT_EQ(one.meshes.shapes[0], nullptr);
  EXPECT_NE(one.meshes.shapes[1], nullptr);
  ASSERT_EQ(one.report.refused.size(), 1u);
  EXPECT_EQ(one.report.refused[0].rfind("level mesh 1 refused: ", 0), 0u);
  // A file cut inside its flags, and a section cut short.
  Read cut;
  ReadInto(section, std::vector<uint8_t>(mopp.begin(), mopp.begin() + 5), &cut);
  EXPECT_FALSE(cut.ok);
  Read shortSection;
  ReadInto(std::vector<uint8_t>(section.begin(), section.begin() + section.size() / 2), mopp, &shortSection);
  EXPECT_FALSE(shortSection.ok);
  EXPECT_FALSE(shortSection.report.refused.empty());
}

TEST(LevelCollision, ATriangleWordNamesItsMaterialAndObjectUnderAKeyCheck) {
  const LevelCollisionSource source = Source();
  const std::vector<uint8_t> section = LevelCollisionSection(source);
  LevelTriangleSectionView view;
  ASSERT_TRUE(ReadLevelTriangleSection(section.data(), section.size(), &view, nullptr));
  LevelMeshRecord record;
  record.triangleCount = view.blocks[0].triangleCount;
  record.triangles = view.blocks[0].triangles;
  uint16_t word = 0;
  ASSERT_TRUE(record.TriangleWord(0, &word));
  EXPECT_EQ(LevelTriangleMaterial(word), 12u);
  EXPECT_EQ(LevelTriangleObject(word), 0u);
  EXPECT_FALSE(record.TriangleWord(record.triangleCount, &word));
  EXPECT_FALSE(record.TriangleWord(kit::kInvalidShapeKey, &word));
  EXPECT_FALSE(record.TriangleWord(1u << 20, &word));  // another sub-part
}

}  // namespace
