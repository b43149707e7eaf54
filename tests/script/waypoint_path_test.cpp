/*
 * Builds waypoint path records byte by byte and checks what the reader, the link queries and the
 * debug drawing make of them. `Record` writes a well-formed record from positions and links; a
 * test hands it to `ReadWaypointPath` as it is, or overwrites its counts first to get one that
 * must be refused. `Links` gathers the link queries into a list that compares in one step. The
 * drawing tests need the debug overlay running, so their fixture starts it before each test and
 * shuts it down after, and they read back the queued segments rather than pixels.
 */
#include "script/waypoint_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "render/debug/debug_overlay.h"
#include "script/script_manager.h"

namespace {

struct Link {
  int32_t from;
  int32_t to;
};

// Least significant byte first, so 0x1234 becomes 34 12 00 00. The vector must already reach `at +
// 4`; nothing here grows it.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutWord(bytes, at, bits);
}

// A path record: the name, the counts, 64-byte waypoints (direction at 0,
// position at 48) and the link pairs.
std::vector<uint8_t> Record(uint32_t name, const std::vector<Vector3>& positions, const std::vector<Link>& links) {
  // Sized in full up front because the writes below only overwrite. What they skip stays zero,
  // such as bytes 12 to 47 of a waypoint.
  std::vector<uint8_t> bytes(kWaypointPathHeaderBytes + positions.size() * kWaypointRecordBytes + links.size() * 8);
  PutWord(bytes, 0, name);
  PutWord(bytes, 4, static_cast<uint32_t>(positions.size()));
  PutWord(bytes, 8, static_cast<uint32_t>(links.size()));
  size_t at = kWaypointPathHeaderBytes;
  for (const Vector3& p : positions) {
    PutFloat(bytes, at, 0.0f);
    PutFloat(bytes, at + 4, 0.0f);
    PutFloat(bytes, at + 8, 1.0f);
    PutFloat(bytes, at + 48, p.x);
    PutFloat(bytes, at + 52, p.y);
    PutFloat(bytes, at + 56, p.z);
    at += kWaypointRecordBytes;
  }
  for (const Link& link : links) {
    // A negative index keeps its bit pattern through the cast: -1 is stored as FF FF FF FF.
    PutWord(bytes, at, static_cast<uint32_t>(link.from));
    PutWord(bytes, at + 4, static_cast<uint32_t>(link.to));
    at += 8;
  }
  return bytes;
}

std::vector<int> Links(const CWaypointPath& path, int index) {
  std::vector<int> out;
  for (int k = 0; k < path.GetLinkCount(index); ++k) out.push_back(path.GetLink(index, k));
  return out;
}

// The heights 2, 3 and 1 all differ from the 0.5 the drawing tests expect, so a line drawn at a
// waypoint's own height would fail them.
const std::vector<Vector3> kThree = {{0.0f, 2.0f, 0.0f}, {4.0f, 3.0f, 0.0f}, {4.0f, 1.0f, 5.0f}};

TEST(WaypointPathTest, EachWaypointKeepsTheFileOrderOfItsLinks) {
  const std::vector<uint8_t> bytes = Record(0x1234u, kThree, {{1, 2}, {0, 1}, {2, 1}, {1, 0}});
  CWaypointPath path;
  std::string why;
  ASSERT_TRUE(ReadWaypointPath(bytes.data(), static_cast<uint32_t>(bytes.size()), &path, &why)) << why;
  EXPECT_EQ(path.name_hash, 0x1234u);
  EXPECT_EQ(Links(path, 0), std::vector<int>({1}));
  // Waypoint 1 starts two of the four links, {1, 2} first and {1, 0} last, so a reader that sorted
  // by target would give 0, 2 instead.
  EXPECT_EQ(Links(path, 1), std::vector<int>({2, 0}));
  EXPECT_EQ(Links(path, 2), std::vector<int>({1}));
  EXPECT_EQ(path.GetLinkCount(1), 2);
  // Slots 0 and 1 are taken; slot 2 is the first past the end.
  EXPECT_EQ(path.GetLink(1, 2), -1);
  // Positions and directions come from their bytes.
  EXPECT_FLOAT_EQ(path.waypoints[2].position.z, 5.0f);
  EXPECT_FLOAT_EQ(path.waypoints[2].direction.z, 1.0f);
}

TEST(WaypointPathTest, WaypointsAreNamedByTheirOneBasedIndex) {
  const std::vector<uint8_t> bytes = Record(1u, kThree, {});
  CWaypointPath path;
  std::string why;
  ASSERT_TRUE(ReadWaypointPath(bytes.data(), static_cast<uint32_t>(bytes.size()), &path, &why));
  // The literal values pin the hash itself: comparing with `CrcString` alone would still pass if
  // the function changed.
  EXPECT_EQ(path.waypoints[0].name_hash, 0xDBE67E27u);
  EXPECT_EQ(path.waypoints[1].name_hash, 0xD6A558FEu);
  EXPECT_EQ(path.waypoints[2].name_hash, 0xD2644549u);
  EXPECT_EQ(path.waypoints[0].name_hash, CrcString(0, "waypoint1"));
}

TEST(WaypointPathTest, LinksOutsideThePathAreLeftOut) {
  // With three waypoints the valid indexes are 0 to 2. Each of the first four links breaks that at
  // one end, by 3 or by a negative value, and only the last two remain.
  const std::vector<uint8_t> bytes = Record(7u, kThree, {{0, 3}, {-1, 0}, {0, -2}, {3, 0}, {0, 2}, {2, 0}});
  CWaypointPath path;
  std::string why;
  ASSERT_TRUE(ReadWaypointPath(bytes.data(), static_cast<uint32_t>(bytes.size()), &path, &why)) << why;
  EXPECT_EQ(Links(path, 0), std::vector<int>({2}));
  EXPECT_EQ(Links(path, 1), std::vector<int>());
  EXPECT_EQ(Links(path, 2), std::vector<int>({0}));
}

TEST(WaypointPathTest, IndexesOutsideThePathAnswerNoLinks) {
  const std::vector<uint8_t> bytes = Record(7u, kThree, {{0, 1}});
  CWaypointPath path;
  std::string why;
  ASSERT_TRUE(ReadWaypointPath(bytes.data(), static_cast<uint32_t>(bytes.size()), &path, &why));
  for (const int index : {-1, 3, 1000}) {
    EXPECT_EQ(path.GetLinkCount(index), 0) << index;
    EXPECT_EQ(path.GetLink(index, 0), -1) << index;
  }
  EXPECT_EQ(path.GetLink(0, -1), -1);
  // `AddLink` applies the same range rule as the reader, so neither call changes the path.
  path.AddLink(5, 0);
  path.AddLink(0, 5);
  EXPECT_EQ(Links(path, 0), std::vector<int>({1}));
}

TEST(WaypointPathTest, RecordsWhoseCountsDoNotFitAreRefusedWithTheirName) {
  struct Case {
    const char* what;
    int32_t count;
    int32_t links;
    size_t cut;  // bytes taken off the end
  };
  // The record under test holds three waypoints and one link, 3 * 64 + 8 = 200 bytes after its
  // header. Four waypoints would need 256 and two links 208; the last case keeps the true counts
  // and loses a byte instead.
  const Case cases[] = {
      {"negative waypoint count", -1, 0, 0},
      {"negative link count", 3, -4, 0},
      {"waypoints beyond the chunk", 4, 0, 0},
      {"links beyond the chunk", 3, 2, 0},
      {"a record one byte short", 3, 1, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Record(0xABCDu, kThree, {{0, 1}});
    PutWord(bytes, 4, static_cast<uint32_t>(c.count));
    PutWord(bytes, 8, static_cast<uint32_t>(c.links));
    bytes.resize(bytes.size() - c.cut);
    CWaypointPath path;
    std::string why;
    EXPECT_FALSE(ReadWaypointPath(bytes.data(), static_cast<uint32_t>(bytes.size()), &path, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_TRUE(path.waypoints.empty()) << c.what;
  }
  std::string why;
  CWaypointPath path;
  EXPECT_FALSE(ReadWaypointPath(nullptr, 0, &path, &why));
  // The manager is shared by the whole process, so the count is compared with its earlier value
  // and not with zero.
  const size_t before = CScriptManager::Get().PathCount();
  std::vector<uint8_t> bad = Record(0xABCDu, kThree, {});
  PutWord(bad, 4, 9);
  EXPECT_FALSE(LoadWaypointPath(bad.data(), static_cast<uint32_t>(bad.size())));
  EXPECT_EQ(CScriptManager::Get().PathCount(), before);
}

class WaypointDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { DebugDrawInit(); }
  void TearDown() override { DebugDrawShutdown(); }
  static std::vector<DebugSegmentRecord> Segments() {
    const BoundedRecordList<DebugSegmentRecord>& queue = DebugSegmentQueue(false);
    // Copied out, so a list taken before a further `Draw` keeps its contents.
    return std::vector<DebugSegmentRecord>(queue.Records(), queue.Records() + queue.StoredCount());
  }
};

TEST_F(WaypointDrawTest, APathDrawsEachLinkAtHalfAMetreInGreenUnlessAColourIsGiven) {
  const std::vector<uint8_t> bytes = Record(1u, kThree, {{0, 1}, {1, 0}, {1, 2}});
  CWaypointPath path;
  std::string why;
  ASSERT_TRUE(ReadWaypointPath(bytes.data(), static_cast<uint32_t>(bytes.size()), &path, &why));
  EXPECT_EQ(path.Draw(nullptr), 3);
  std::vector<DebugSegmentRecord> lines = Segments();
  ASSERT_EQ(lines.size(), 3u);
  // The pair 0->1 and 1->0 draws the same segment twice.
  EXPECT_EQ(lines[0].start[0], lines[1].end[0]);
  EXPECT_EQ(lines[0].end[0], lines[1].start[0]);
  EXPECT_FLOAT_EQ(lines[2].end[2], 5.0f);
  for (const DebugSegmentRecord& line : lines) {
    EXPECT_EQ(line.colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(line.start[1], 0.5f);
    EXPECT_FLOAT_EQ(line.end[1], 0.5f);
  }
  const uint32_t red = 0xFFFF0000u;
  EXPECT_EQ(path.Draw(&red), 3);
  lines = Segments();
  // Nothing empties the queue between the two draws: the three red segments follow the three green
  // ones, and index 5 is the last red one.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].colour, red);
}

TEST_F(WaypointDrawTest, ATraceDrawsBetweenConsecutivePointsAndEmpties) {
  CWaypointTrace trace;
  EXPECT_EQ(trace.Draw(nullptr), 0);
  // Three points give two segments; the second runs from (4, 0) to (4, 5) in x and z.
  for (const Vector3& p : kThree) trace.Add(CWaypoint{p, Vector3{0.0f, 0.0f, 0.0f}, 0});
  EXPECT_EQ(trace.Draw(nullptr), 2);
  const std::vector<DebugSegmentRecord> lines = Segments();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[1].start[0], 4.0f);
  EXPECT_FLOAT_EQ(lines[1].end[2], 5.0f);
  EXPECT_FLOAT_EQ(lines[1].start[1], 0.5f);
  trace.Clear();
  EXPECT_TRUE(trace.points.empty());
  EXPECT_EQ(trace.Draw(nullptr), 0);
}

}  // namespace
