/*
 * Carries navigation data the whole way round: source text is parsed into a NavCellFile record,
 * the record is written to bytes, and the bytes are loaded into the navigation world and read back
 * through its regions and cells. Tests that need a damaged or odd level change a field of the
 * record or a byte of the written form before loading. The world is the state they share, and a
 * successful load replaces its regions, so cells must be fetched again after it. The soundness
 * check and the source parser work on records and text, without the world.
 */
#include "ai/nav/nav_cell_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/nav/nav_dump.h"
#include "ai/nav/nav_test_level.h"
#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "foundation/level/package_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives a fresh record on each call, so a test can change its own copy. The check is an EXPECT
// because gtest's ASSERT macros need a function that returns void.
NavCellFile TwoRoomsFile() {
  NavSource source;
  std::string error;
  EXPECT_TRUE(ParseNavSource(kTwoRooms, "test", &source, &error)) << error;
  return source.cells;
}

// Captures the log lines of a scope.
class LogCapture {
 public:
  LogCapture() {
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      lines.push_back(std::string(category) + ": " + text);
    });
  }
  // Clears the sink instead of restoring an earlier one, so captures do not nest: once an inner
  // one ends, an outer one hears nothing more.
  ~LogCapture() { SetLogSink(nullptr); }
  bool Has(const std::string& part) const {
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

class NavCellFileTest : public NavLevelTest {};

TEST_F(NavCellFileTest, LoadsFromTheMountedPackagesWithTheLoadersCodes) {
  const Bytes good = WriteCellFile(TwoRoomsFile());
  Bytes bad_magic = good;
  bad_magic[2] = 'X';
  PackageEntry entry{CrcString(0, "level.cell"), 0, nullptr};
  // The directory points at the entry, so changing entry.data below swaps the file's content
  // without mounting again.
  PackageDirectory directory{1, &entry};

  EXPECT_EQ(World()->LoadCellFile("level.cell"), CNavWorld::kNotFound);  // nothing mounted
  MountPackage(&directory);
  entry.data = bad_magic.data();
  entry.size = static_cast<uint32_t>(bad_magic.size());
  EXPECT_EQ(World()->LoadCellFile("level.cell"), CNavWorld::kRefused);
  EXPECT_EQ(World()->LevelRegions(), nullptr);  // nothing else changed
  entry.data = const_cast<uint8_t*>(good.data());
  entry.size = static_cast<uint32_t>(good.size());
  EXPECT_EQ(World()->LoadCells("level.cell"), CNavWorld::kLoaded);
  // Must run before the locals that the directory points at go away; a failed ASSERT above it
  // would return with the package still mounted. The counts below are read from the world with no
  // package behind it.
  UnmountPackage(&directory);
  EXPECT_EQ(World()->LevelRegionCount(), 2);
  EXPECT_EQ(World()->LevelCellCount(), 8);
  EXPECT_EQ(World()->LevelRegions()->Count(), 2);
}

TEST_F(NavCellFileTest, SharedEdgesBecomeTwinsAndAnEdgeOffByOneBitStaysAlone) {
  NavCellFile file = TwoRoomsFile();
  Load(kTwoRooms);
  // The rooms meet in one edge: West's cell 1 runs along it one way and East's cell 3 the other,
  // and each holds the other's index as its twin. 255 stands for no twin.
  CNavCell* west_portal = Cell("West", 1);
  CNavCell* east_portal = Cell("East", 3);
  EXPECT_EQ(west_portal->Neighbour(), Region("East"));
  EXPECT_EQ(east_portal->Neighbour(), Region("West"));
  EXPECT_EQ(west_portal->TwinIndex(), 3);
  EXPECT_EQ(east_portal->TwinIndex(), 1);
  EXPECT_EQ(Cell("West", 0)->TwinIndex(), 255);

  // East's copy of the shared edge one bit off: the file still names the
  // neighbour, but no twin is found.
  uint32_t bits;
  // Adding 1 to the bit pattern of a positive float gives the next larger one, the smallest change
  // the format can hold. Twins are therefore matched on exact coordinates, with no tolerance.
  std::memcpy(&bits, &file.regions[1].cells[3].ax, 4);
  ++bits;
  std::memcpy(&file.regions[1].cells[3].ax, &bits, 4);
  ASSERT_EQ(LoadBytes(WriteCellFile(file)), CNavWorld::kLoaded);
  EXPECT_EQ(Cell("West", 1)->Neighbour(), Region("East"));
  EXPECT_EQ(Cell("West", 1)->TwinIndex(), 255);
  EXPECT_EQ(Cell("East", 3)->TwinIndex(), 255);
}

TEST_F(NavCellFileTest, RegionsAndCellsTakeTheirIdsFlagsAndHeightsFromTheFile) {
  NavCellFile file;
  NavRegionRecord room;
  room.name = "Room";
  room.flags = 0x0004;
  room.height = 2.5f;
  // A cell is neighbour, flags, height value, then the edge's ends ax, az, bx, bz. The three edges
  // run end to end round the triangle (0, 0), (4, 0), (4, 4).
  room.cells = {{-1, 0x40, 1.5f, 0, 0, 4, 0}, {-1, 0, 0, 4, 0, 4, 4}, {-1, 0, 0, 4, 4, 0, 0}};
  NavRegionRecord upper = room;
  upper.name = "UPPER";
  upper.flags = static_cast<int16_t>(0x8000);
  file.regions = {room, upper};
  ASSERT_EQ(LoadBytes(WriteCellFile(file)), CNavWorld::kLoaded);

  const CNavRegion* first = World()->LevelRegionAt(0);
  EXPECT_EQ(first->Flags(), 0x00000007u);  // bit 2 reads indoor (bit 1) and changed (bit 0)
  // The 16-bit field is sign-extended: 0x8000 becomes 0xFFFF8000, and bit 0 is set on top.
  EXPECT_EQ(World()->LevelRegionAt(1)->Flags(), 0xFFFF8001u);
  EXPECT_EQ(first->GetHeight(), 2.5f);
  EXPECT_EQ(first->GetId(), CrcString(0, "Room"));
  EXPECT_EQ(first->GetCell(0)->Id(), 0xE187FB63u);  // "room_0"
  EXPECT_EQ(first->GetCell(2)->Id(), CrcString(0, "room_2"));
  // The name's letter case does not change the ids.
  EXPECT_EQ(World()->LevelRegionAt(1)->GetCell(1)->Id(), CrcString(0, "upper_1"));
  const CNavCell* cell = first->GetCell(0);
  EXPECT_EQ(cell->CellFlags(), 0x40);
  EXPECT_EQ(cell->HeightValue(), 1.5f);
  EXPECT_EQ(cell->A().y, 2.5f);  // ends lie at the region's height
  EXPECT_EQ(cell->B().x, 4.0f);
  EXPECT_EQ(cell->Index(), 0);
  EXPECT_EQ(first->GetCell(2)->Index(), 2);
  // The level list runs in reverse file order.
  EXPECT_EQ(World()->LevelRegions()->Head()->value, World()->LevelRegionAt(1));
}

TEST_F(NavCellFileTest, DamagedFilesAreRefusedWholeAndLeaveTheLoadedLevel) {
  Load(kTwoRooms);
  const Bytes good = WriteCellFile(TwoRoomsFile());
  // With 8 header bytes and 38 for each region record, the first count byte lies at 84 and the
  // first cell at 85, where its neighbour field begins.
  const size_t first_count = kCellFileHeaderBytes + 2 * kCellFileRegionBytes;
  const size_t first_cell = first_count + 1;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* why;
  };
  // Offsets 4 and 6 hold the signed 16-bit region and cell counts, so 0xFFFF is -1 and 0x8000 is
  // -32768. A total of 7 is one short of the 8 cells used, and neighbour 2 is one past regions 0
  // and 1. Header plus 40 bytes ends 2 bytes into the second region record.
  const Case cases[] = {
      {"negative region count", [](Bytes& b) { StoreLE16(b.data() + 4, 0xFFFF); }, "negative region count"},
      {"negative cell count", [](Bytes& b) { StoreLE16(b.data() + 6, 0x8000); }, "negative cell count"},
      {"counts past the total", [](Bytes& b) { StoreLE16(b.data() + 6, 7); }, "more than the 7 cells"},
      {"neighbour past the regions", [&](Bytes& b) { StoreLE16(b.data() + first_cell, 2); },
       "names neighbour 2"},
      {"ends in the region records", [](Bytes& b) { b.resize(kCellFileHeaderBytes + 40); }, "region records"},
      {"ends in a cell record", [](Bytes& b) { b.resize(b.size() - 1); }, "cell records of region 1"},
      {"ends before a count", [&](Bytes& b) { b.resize(first_count); }, "cell count of region 0"},
      {"short header", [](Bytes& b) { b.resize(6); }, "\"CEL\""},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    c.damage(bytes);
    // Made anew for each row, so a reason logged for an earlier row cannot satisfy this one.
    LogCapture log;
    EXPECT_EQ(LoadBytes(bytes), CNavWorld::kRefused) << c.name;
    EXPECT_TRUE(log.Has(c.why)) << c.name << ": " << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_TRUE(log.Has("runs without navigation")) << c.name;
    EXPECT_EQ(World()->LevelRegionCount(), 2) << c.name;
    EXPECT_EQ(Region("West")->GetCellCount(), 4) << c.name;
  }
}

TEST_F(NavCellFileTest, ANegativeCountIsNoCellsAndANameWithoutItsZeroByteIsHashedOver32Bytes) {
  NavCellFile file = TwoRoomsFile();
  file.regions[0].name = std::string(32, 'N');  // fills the field: no 0 byte
  Bytes bytes = WriteCellFile(file);
  // The second region's count byte becomes -1 and its records are dropped.
  const size_t second_count = kCellFileHeaderBytes + 2 * kCellFileRegionBytes + 1 + 4 * kCellFileCellBytes;
  // The count byte lies at 8 + 76 + 1 + 96 = 181 and is read as signed. Unlike a negative total in
  // the header, a negative count here is accepted as an empty region, and the file may end right
  // after it.
  bytes[second_count] = 0xFF;
  bytes.resize(second_count + 1);
  // The first region's portal now names a region without cells.
  ASSERT_EQ(LoadBytes(bytes), CNavWorld::kLoaded);
  EXPECT_EQ(World()->LevelRegionAt(0)->GetId(), CrcString(0, std::string(32, 'n').c_str()));
  EXPECT_EQ(World()->LevelRegionAt(1)->GetCellCount(), 0);
  EXPECT_EQ(World()->LevelRegionAt(0)->GetCell(1)->TwinIndex(), 255);
}

TEST_F(NavCellFileTest, ASecondLoadReplacesTheFirstAndResetEmptiesTheWorld) {
  Load(kTwoRooms);
  const uint32_t cells_before = CNavCell::ConstructedCount();
  NavCellFile one;
  NavRegionRecord only;
  only.name = "Only";
  only.cells = {{-1, 0, 0, 0, 0, 1, 0}, {-1, 0, 0, 1, 0, 0, 1}};
  one.regions = {only};
  one.declaredCells = 5;  // more declared than used: allowed
  ASSERT_EQ(LoadBytes(WriteCellFile(one)), CNavWorld::kLoaded);
  // The counter rises by the 5 declared cells, not the 2 used, and does not fall when the old
  // level goes.
  EXPECT_EQ(CNavCell::ConstructedCount(), cells_before + 5);
  EXPECT_EQ(World()->LevelRegionCount(), 1);
  EXPECT_EQ(Region("West"), nullptr);
  EXPECT_NE(Region("Only"), nullptr);
  // The grid of the first level went with it.
  EXPECT_EQ(World()->ExtentX(), 0.0f);

  CNavWorld::Reset(World());
  EXPECT_EQ(World()->LevelRegions(), nullptr);
  EXPECT_EQ(World()->LevelRegionCount(), 0);
  // Lies within the corner spanned by the region just dropped, so a region left behind would show
  // up in the searches.
  const Vector4 point{0.2f, 0, 0.2f, 1};
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &point, nullptr, 2.0f), nullptr);
  EXPECT_FALSE(CNavWorld::FindNearestPoint(World(), nullptr, &point, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(CNavWorld::FindCellById(World(), CrcString(0, "only_0")), nullptr);
}

TEST_F(NavCellFileTest, TheWriterAndReaderAgreeFieldByField) {
  NavCellFile file = TwoRoomsFile();
  // This and the cell flags below have their top bit set: the region's field is signed and comes
  // back as -2, the cell's is unsigned and comes back as 0xBEEF.
  file.regions[1].flags = -2;
  file.regions[1].cells[2].flags = 0xBEEF;
  file.regions[1].cells[2].heightValue = -7.25f;
  const Bytes bytes = WriteCellFile(file);
  EXPECT_EQ(bytes.size(), 8u + 2 * 38 + 2 * (1 + 4 * 24));
  EXPECT_EQ(std::memcmp(bytes.data(), "CEL\0", 4), 0);
  NavCellFile back;
  std::string why;
  ASSERT_TRUE(ReadCellFile(bytes.data(), bytes.size(), &back, &why)) << why;
  ASSERT_EQ(back.regions.size(), 2u);
  EXPECT_EQ(back.declaredCells, 8);
  EXPECT_EQ(back.regions[1].name, "East");
  EXPECT_EQ(back.regions[1].flags, -2);
  EXPECT_EQ(back.regions[1].cells[2].flags, 0xBEEF);
  EXPECT_EQ(back.regions[1].cells[2].heightValue, -7.25f);
  EXPECT_EQ(back.regions[1].cells[3].neighbour, 0);
  EXPECT_EQ(back.regions[0].cells[0].neighbour, -1);
  EXPECT_EQ(back.regions[0].cells[1].bz, 10.0f);
  EXPECT_NE(DumpCellFile(back).find("region 1 'East' flags 0xFFFE"), std::string::npos);
}

TEST_F(NavCellFileTest, TheCheckNamesWhatASoundLevelMustKeepTo) {
  struct Case {
    const char* name;
    const char* source;
    const char* finding;  // null: sound
  };
  // The 32-character name is one too long, as the 32-byte field also holds a zero byte. In
  // "partial edge" the sides on x = 4 run from 0 to 4 and from 1 to 3. The stair flags 0x180 are
  // the mark 0x80 with bit 8; 0x181 adds the passage bit 0.
  const Case cases[] = {
      {"sound", kTwoRooms, nullptr},
      {"wound the wrong way", "region R\ncorner 0 0\ncorner 0 1\ncorner 1 0\nend\n", "wound the wrong way"},
      {"not convex", "region R\ncorner 0 0\ncorner 4 0\ncorner 1 1\ncorner 0 4\nend\n", "not convex"},
      {"too few cells", "region R\ncorner 0 0\ncorner 4 0\nend\n", "at least 3"},
      {"long name", "region ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\ncorner 0 0\ncorner 1 0\ncorner 0 1\nend\n",
       "longer than 31"},
      {"same name",
       "region R\ncorner 0 0\ncorner 1 0\ncorner 0 1\nend\nregion R\ncorner 5 5\ncorner 6 5\ncorner 5 "
       "6\nend\n",
       "both named 'R'"},
      {"overlap",
       "region A\ncorner 0 0\ncorner 2 0\ncorner 0 2\nend\nregion B\ncorner 0 0\ncorner 2 0\ncorner 1 "
       "-2\nend\n",
       "the same direction"},
      {"partial edge",
       "region A\ncorner 0 0\ncorner 4 0\ncorner 4 4\ncorner 0 4\nend\n"
       "region B\ncorner 4 1\ncorner 6 1\ncorner 6 3\ncorner 4 3\nend\n",
       "must match end for end"},
      // The stair mark: on a stair portal (bit 8, no passage bit) it is
      // sound; on a wall, on a portal without bit 8, or on a passage, which
      // no move order can land on, it is not.
      {"stair portal",
       "region A\ncorner 0 0\ncorner 4 0 flags 0x180\ncorner 4 4\ncorner 0 4\nend\n"
       "region B\ncorner 4 0\ncorner 6 0\ncorner 6 4\ncorner 4 4\nend\n",
       nullptr},
      {"stair mark on a passage",
       "region A\ncorner 0 0\ncorner 4 0 flags 0x181\ncorner 4 4\ncorner 0 4\nend\n"
       "region B\ncorner 4 0\ncorner 6 0\ncorner 6 4\ncorner 4 4\nend\n",
       "a stair mark needs a portal"},
      {"stair mark on a wall", "region A\ncorner 0 0 flags 0x180\ncorner 4 0\ncorner 4 4\ncorner 0 4\nend\n",
       "a stair mark needs a portal"},
      {"stair mark without bit 8",
       "region A\ncorner 0 0\ncorner 4 0 flags 0x80\ncorner 4 4\ncorner 0 4\nend\n"
       "region B\ncorner 4 0\ncorner 6 0\ncorner 6 4\ncorner 4 4\nend\n",
       "a stair mark needs a portal"},
  };
  for (const Case& c : cases) {
    NavSource source;
    std::string error;
    ASSERT_TRUE(ParseNavSource(c.source, "t", &source, &error)) << c.name << ": " << error;
    std::vector<std::string> findings;
    CheckNavSource(source, &findings);
    if (c.finding == nullptr) {
      // The message is built only when the expectation fails, so front() is reached only with a
      // finding in the list.
      EXPECT_TRUE(findings.empty()) << c.name << ": " << findings.front();
      continue;
    }
    bool found = false;
    // One matching finding is enough, since a source can break several rules: region B of
    // "overlap" also winds the opposite way to A.
    for (const std::string& f : findings) found = found || f.find(c.finding) != std::string::npos;
    EXPECT_TRUE(found) << c.name << ": " << (findings.empty() ? "no finding" : findings.front());
  }

  // In a file: a portal without its twin, and a shared edge only one side
  // leads through.
  NavCellFile file = TwoRoomsFile();
  // East's side of the shared edge becomes a wall while West's still leads to region 1. The ends
  // still match, so the one-sided lead is the single finding.
  file.regions[1].cells[3].neighbour = -1;
  std::vector<std::string> findings;
  CheckCellFile(file, &findings, false);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].find("only one leads into the other"), std::string::npos) << findings[0];
  // Moving one end from x = 10 to 11 leaves West's portal with no edge that runs back along it.
  file.regions[1].cells[3].ax = 11.0f;
  findings.clear();
  CheckCellFile(file, &findings, false);
  bool twinless = false;
  for (const std::string& f : findings)
    twinless = twinless || f.find("no reversed twin") != std::string::npos;
  EXPECT_TRUE(twinless);
}

TEST_F(NavCellFileTest, TheSourceLinksSharedEdgesUnlessMarkedAsWallsAndRefusesMalformedLines) {
  NavSource source;
  std::string error;
  // A corner line starts the edge to the next corner, and the words after its coordinates belong
  // to that edge. A's second edge, (1, 0) to (1, 1), is marked as a wall, which also cuts B's
  // fourth edge, its reverse. A's third edge has no mark and links to C's first.
  ASSERT_TRUE(
      ParseNavSource("region A height 1.5 flags 0x8\ncorner 0 0\ncorner 1 0 wall flags 0x40 height 12\n"
                     "corner 1 1\ncorner 0 1\nend\n"
                     "region B\ncorner 1 0\ncorner 2 0\ncorner 2 1\ncorner 1 1\nend\n"
                     "region C\ncorner 0 1\ncorner 1 1\ncorner 0 2\nend\n"
                     "outline box\ncorner 0 0 id lid\ncorner 1 0 flags 0x400\ncorner 1 1\nend\n",
                     "t", &source, &error))
      << error;
  const NavCellFile& cells = source.cells;
  ASSERT_EQ(cells.regions.size(), 3u);
  EXPECT_EQ(cells.regions[0].height, 1.5f);
  EXPECT_EQ(cells.regions[0].flags, 8);
  EXPECT_EQ(cells.regions[0].cells[1].neighbour, -1);  // marked as a wall
  EXPECT_EQ(cells.regions[1].cells[3].neighbour, -1);  // the other side too
  EXPECT_EQ(cells.regions[0].cells[1].flags, 0x40);
  EXPECT_EQ(cells.regions[0].cells[1].heightValue, 12.0f);
  EXPECT_EQ(cells.regions[0].cells[2].neighbour, 2);  // shared with C
  EXPECT_EQ(cells.regions[2].cells[0].neighbour, 0);
  ASSERT_EQ(source.outlines.size(), 1u);
  EXPECT_EQ(source.outlines[0].key, CrcString(0, "box"));
  // An edge takes the id it is given; otherwise the id is hashed from the outline's name and the
  // edge's index.
  EXPECT_EQ(source.outlines[0].edges[0].cellId, CrcString(0, "lid"));
  EXPECT_EQ(source.outlines[0].edges[1].cellId, CrcString(0, "box_1"));
  EXPECT_EQ(source.outlines[0].edges[1].flags, 0x400u);

  // In turn: a corner outside a region, a missing coordinate, flags beyond 16 bits, a region never
  // ended, a height without a number, an end with nothing open and an unknown word.
  for (const char* bad :
       {"corner 0 0\n", "region A\ncorner 0\nend\n", "region A\ncorner 0 0 flags 0x10000\nend\n",
        "region A\ncorner 0 0\n", "region A height\nend\n", "end\n", "wobble\n"}) {
    EXPECT_FALSE(ParseNavSource(bad, "t", &source, &error)) << bad;
    EXPECT_NE(error.find("t: line"), std::string::npos) << error;
  }
}

TEST_F(NavCellFileTest, TheDumpShowsTwinsAndGridBuckets) {
  Load(kTwoRooms);
  const std::string dump = DumpNavWorld(World());
  EXPECT_NE(dump.find("regions 2, cells 8, extent x 40, extent z 20"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  cell 1 id 0x"), std::string::npos);
  // The link has to be listed from both sides: region 0 cell 1 to region 1 cell 3, and back.
  EXPECT_NE(dump.find("-> region 1 cell 3"), std::string::npos);
  EXPECT_NE(dump.find("-> region 0 cell 1"), std::string::npos);
  // x = 10 is the line between columns 23 and 24: both list both rooms.
  EXPECT_NE(dump.find("grid 16 24: 0 1"), std::string::npos) << dump;
}

}  // namespace
