// The level sound map: the reader's checks, cells, traces, the path search
// and the occlusion and apparent position it gives point sources.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/positional_sound.h"
#include "sound_test_fixture.h"

namespace {

std::vector<uint8_t> TwoCellMap() {
  const char* hex =
      "534d5032060000000000000000000000803f000000000000803f0000803f000000000000803f000000400000000000000040"
      "0000803f020000040000000100ffff01000200010002000300ffff03000000ffff00040001000400ffff04000500ffff0500"
      "0200ffff020001000000";
  std::vector<uint8_t> bytes;
  for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  return bytes;
}

TEST(LevelSoundMapTest, TheTwoCellMap) {
  const std::vector<uint8_t> file = TwoCellMap();
  ASSERT_EQ(file.size(), 110u);
  CLevelSoundMap map;
  std::string why;
  ASSERT_TRUE(map.Load(file.data(), file.size(), &why)) << why;
  ASSERT_EQ(map.CellCount(), 2);
  struct Find {
    Vector3 at;
    int cell;
  };
  for (const Find& c : {Find{{0.5f, 0, 0.5f}, 0}, Find{{1.5f, 0, 0.5f}, 1}, Find{{1.0f, 0, 0.5f}, 0},
                        Find{{3.0f, 0, 3.0f}, -1}})
    EXPECT_EQ(map.IndexOf(map.FindCell(c.at)), c.cell) << c.at.x << ", " << c.at.z;
  const SoundMapCell* a = map.Cell(0);
  const SoundMapCell* b = map.Cell(1);
  EXPECT_FALSE(map.TraceSegment({0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, a, b, nullptr));
  SoundMapHit hit;
  EXPECT_TRUE(map.TraceSegment({0.5f, 0, 0.5f}, {0.5f, 0, 2.0f}, a, b, &hit));
  EXPECT_EQ(hit.cell, a);
  EXPECT_EQ(hit.edge, &a->edges[2]);
  EXPECT_FLOAT_EQ(hit.point.x, 0.5f);
  EXPECT_FLOAT_EQ(hit.point.z, 1.0f);
  SoundMapHit none;
  EXPECT_TRUE(map.TraceSegment({0.5f, 0, 0.5f}, {0.5f, 0, 2.0f}, a, b, nullptr));
  EXPECT_TRUE(map.TraceSegment({0.5f, 0, 0.5f}, {0.5f, 0, 2.0f}, nullptr, b, &none));
  EXPECT_EQ(none.edge, nullptr);
  std::vector<SoundMapWaypoint> path;
  ASSERT_TRUE(map.FindPath(a, {0.5f, 0, 0.5f}, b, {1.5f, 0, 0.5f}, &path));
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0].cell, a);
  EXPECT_EQ(path[0].portal, &b->edges[3]);
  EXPECT_FLOAT_EQ(path[0].point.x, 1.0f);
  EXPECT_FLOAT_EQ(path[0].point.z, 0.0f);  // the tie goes to the second end
  ASSERT_TRUE(map.FindPath(a, {0.5f, 0, 0.5f}, a, {0.2f, 0, 0.2f}, &path));
  EXPECT_TRUE(path.empty());
  map.Clear();
  EXPECT_EQ(map.FindCell({0.5f, 0, 0.5f}), nullptr);
}

TEST(LevelSoundMapTest, BadFilesAreRefusedAndTheMapKept) {
  const std::vector<uint8_t> good = TwoCellMap();
  auto with = [&good](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out = good;
    for (size_t i = 0; i < bytes.size(); ++i) out[at + i] = bytes[i];
    return out;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* reason;
  };
  const size_t cells = 6 + 8 * 6;
  const std::vector<Case> cases = {
      {"older mark", with(3, {'1'}), "SMP2"},
      {"negative vertex count", with(4, {0xFF, 0xFF}), "negative vertex"},
      {"negative cell count", with(cells, {0xFF, 0xFF}), "negative cell"},
      {"negative edge count", with(cells + 3, {0xFF, 0xFF}), "negative edge"},
      {"vertex out of range", with(cells + 5, {0x06, 0x00}), "vertex index"},
      {"neighbour out of range", with(cells + 5 + 4, {0x02, 0x00}), "neighbour index"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3), "short"},
      {"empty", {}, "SMP2"},
  };
  CLevelSoundMap map;
  std::string why;
  ASSERT_TRUE(map.Load(good.data(), good.size(), &why));
  for (const Case& c : cases) {
    EXPECT_FALSE(map.Load(c.file.data(), c.file.size(), &why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(map.CellCount(), 2) << c.what;
  }
  // A cell without edges holds every point; the first in the file wins.
  const std::vector<uint8_t> open = BuildSoundMapFile({}, {SoundMapSourceCell{3, {}}});
  ASSERT_TRUE(map.Load(open.data(), open.size(), &why)) << why;
  EXPECT_EQ(map.IndexOf(map.FindCell({100.0f, 0, -50.0f})), 0);
}

TEST(LevelSoundMapTest, LinksThatDisagreeWithTheGeometryStillEnd) {
  // Two copies of one square, each linked to the other through its right
  // edge, and a third cell nothing reaches.
  SoundMapSourceCell a{0, {0, 1, 1, 1, 2, -1, 2, 3, -1, 3, 0, -1}};
  SoundMapSourceCell b{0, {0, 1, 0, 1, 2, -1, 2, 3, -1, 3, 0, -1}};
  b.edges = {0, 1, -1, 1, 2, 0, 2, 3, -1, 3, 0, -1};
  a.edges = {0, 1, -1, 1, 2, 1, 2, 3, -1, 3, 0, -1};
  SoundMapSourceCell far{0, {4, 5, -1, 5, 6, -1, 6, 4, -1}};
  const std::vector<uint8_t> file =
      BuildSoundMapFile({0, 0, 1, 0, 1, 1, 0, 1, 5, 5, 6, 5, 5, 6}, {a, b, far});
  CLevelSoundMap map;
  std::string why;
  ASSERT_TRUE(map.Load(file.data(), file.size(), &why)) << why;
  // The trace walks between the copies until its step bound: blocked, no hit.
  EXPECT_TRUE(map.TraceSegment({0.5f, 0, 0.5f}, {3.0f, 0, 0.5f}, map.Cell(0), map.Cell(2), nullptr));
  // Equal costs never reopen a closed cell: the search ends.
  std::vector<SoundMapWaypoint> path;
  EXPECT_FALSE(map.FindPath(map.Cell(0), map.Cell(0)->centre, map.Cell(2), {5.2f, 0, 5.2f}, &path));
}

class SoundOcclusionTest : public SoundSystemTest {
 protected:
  // West and east rooms split by a wall `thickness` thick; with a doorway
  // from z = 5 to 7 when asked.
  void LoadRooms(float thickness, bool doorway) {
    const float h = thickness * 0.5f;
    const int16_t link = doorway ? 1 : -1;
    std::vector<float> v = {-10, -10, -h, -10, -h, 5, -h, 7, -h, 10, -10, 10,
                            h,   -10, 10, -10, 10, 10, h,  10, h,  7,  h,  5};
    SoundMapSourceCell west{14, {0, 1, -1, 1, 2, -1, 2, 3, link, 3, 4, -1, 4, 5, -1, 5, 0, -1}};
    SoundMapSourceCell door{14, {2, 11, -1, 11, 10, 2, 10, 3, -1, 3, 2, 0}};
    SoundMapSourceCell east{10, {6, 7, -1, 7, 8, -1, 8, 9, -1, 9, 10, -1, 10, 11, link, 11, 6, -1}};
    const std::vector<uint8_t> file = BuildSoundMapFile(v, {west, door, east});
    std::string why;
    ASSERT_TRUE(CLevelSoundMap::Get().Load(file.data(), file.size(), &why)) << why;
  }
};

TEST_F(SoundOcclusionTest, AWallWithADoorwayMuffles) {
  LoadRooms(0.6f, true);
  system_->SetListener(At(-5, 0, 0), Vector3{0, 0, 0});
  CSoundSource* source = system_->Acquire3DSource(2);
  source->Place(Vector3{5, 0, 0}, Vector3{0, 0, 0});
  system_->Update(1.0f / 30.0f);
  EXPECT_NEAR(source->TargetOcclusion(), 0.3f, 1e-5f);
  EXPECT_NEAR(source->CurrentOcclusion(), 0.3f, 1e-5f);  // the first value is taken at once
  // Heard from the doorway's side, about as far as the walk through it.
  const Vector3 heard = source->ApparentPosition();
  EXPECT_GT(heard.z, 3.0f);
  const float walk = std::hypot(4.7f, 5.0f) + 0.6f + std::hypot(4.7f, 5.0f);
  EXPECT_NEAR(std::hypot(heard.x + 5.0f, heard.z), walk, 1.0f);
  // Same cell: nothing occluded, heard where it is.
  source->Place(Vector3{-6, 0, 1}, Vector3{0, 0, 0});
  system_->Update(1.0f / 30.0f);
  EXPECT_EQ(source->TargetOcclusion(), 0.0f);
  EXPECT_FLOAT_EQ(source->ApparentPosition().x, -6.0f);
  // Occlusion switched off for the source.
  source->Place(Vector3{5, 0, 0}, Vector3{0, 0, 0});
  source->occlusion_enabled = false;
  system_->Update(1.0f / 30.0f);
  EXPECT_EQ(source->TargetOcclusion(), 0.0f);
  EXPECT_FLOAT_EQ(source->ApparentPosition().x, 5.0f);
  source->Release();
}

TEST_F(SoundOcclusionTest, AnUnreachableCellIsFullyOccludedInEightSteps) {
  LoadRooms(3.0f, false);
  system_->SetListener(At(-5, 0, 0), Vector3{0, 0, 0});
  CSoundSource* source = system_->Acquire3DSource(2);
  source->Place(Vector3{-6, 0, 0}, Vector3{0, 0, 0});
  system_->Update(1.0f / 30.0f);
  EXPECT_EQ(source->CurrentOcclusion(), 0.0f);
  source->Place(Vector3{5, 0, 0}, Vector3{0, 0, 0});
  int steps = 0;
  do {
    system_->Update(1.0f / 30.0f);
    ++steps;
  } while (source->CurrentOcclusion() < 1.0f && steps < 20);
  EXPECT_EQ(steps, 8);
  EXPECT_EQ(source->TargetOcclusion(), 1.0f);
  EXPECT_FLOAT_EQ(source->ApparentPosition().x, 5.0f);  // no path: where it is
  source->Release();
}

}  // namespace
