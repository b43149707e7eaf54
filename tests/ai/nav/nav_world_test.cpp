/*
 * Drives the navigation world through small levels parsed from text and through byte images built
 * in memory, then reads the outcome back from the same regions and cells. Most tests load a level,
 * fetch its parts by name, act through static CNavWorld calls and compare lists, flags,
 * coordinates or physics bodies. Obstacles come from outlines: a source text becomes edge bytes,
 * and those plus a matrix become a region with live cells. Two tests feed the binary loaders
 * deliberately damaged input and expect the whole of it to be refused. Physics, the AI manager and
 * mounted packages outlive a single world, so their state is cleared explicitly.
 */
#include "ai/nav/nav_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ai/nav/nav_test_level.h"
#include "content/package_writer.h"
#include "core/files/package_chain.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_image.h"
#include "physics/physics_manager.h"

namespace {

// Adds a ready-made crate obstacle to the level fixture, and clears the physics that barrier calls
// fill.
class NavWorldTest : public NavLevelTest {
 protected:
  void TearDown() override {
    // Wall bodies belong to the physics singleton, not to the navigation world, so without this
    // they would still be there for a later test that counts them.
    CPhysicsManager::Get().ShutdownLevel();
    NavLevelTest::TearDown();
  }

  // An obstacle from a square outline of side 2 about its origin, placed at
  // the point.
  CNavCellRegion* Crate(float x, float z, uint32_t id = 0) {
    // Edge i runs from corner i to the next corner, so the flags on the second corner belong to
    // edge 1, from (1, -1) to (1, 1). That one marked edge lets a test follow both the reversal of
    // the order and the conversion of the flags.
    static const char* kCrate =
        "outline crate\ncorner -1 -1\ncorner 1 -1 flags 0x4400\ncorner 1 1\ncorner -1 1\nend\n";
    NavSource source;
    std::string error;
    EXPECT_TRUE(ParseNavSource(kCrate, "t", &source, &error)) << error;
    // The outline below holds only a bare pointer to these bytes, so they sit in a member rather
    // than in a local that dies on return. A further crate replaces them.
    crate_edges_ = NavOutlineEdgeBytes(source.outlines[0]);
    const NavOutline outline{source.outlines[0].key, 4, crate_edges_.data()};
    Matrix44 m = *Mat4Identity();
    // Row 3 of the matrix carries the translation; the height stays 0.
    m.At(3, 0) = x;
    m.At(3, 2) = z;
    return CNavWorld::CreateObstacleRegion(World(), &outline, &m, id, 0.0f);
  }
  std::vector<uint8_t> crate_edges_;
};

TEST_F(NavWorldTest, CollectRegionsListsLevelRegionsInFileOrderThenObstaclesOldestFirst) {
  Load(kTwoRooms);
  CNavCellRegion* first = Crate(5, 5, 1);
  CNavCellRegion* second = Crate(15, 5, 2);
  CList<CNavRegion*> all;
  CNavWorld::CollectAllRegions(all, World());
  std::vector<CNavRegion*> order;
  for (CNavRegion* region : all) order.push_back(region);
  EXPECT_EQ(order, (std::vector<CNavRegion*>{Region("West"), Region("East"), first, second}));

  // The level spells the name "East": the hash ignores case, so a lower-case name finds the
  // region.
  EXPECT_EQ(CNavWorld::FindRegionById(World(), CrcString(0, "east")), Region("East"));
  EXPECT_EQ(CNavWorld::FindRegionById(World(), 2), second);
  EXPECT_EQ(CNavWorld::FindRegionById(World(), 99), nullptr);
  EXPECT_EQ(CNavWorld::FindCellById(World(), CrcString(0, "west_2")), Cell("West", 2));
  // Both crates own a cell of this name, and the older crate answers. Edge 0 is the last of its
  // four cells because an outline's edges are stored in reverse.
  EXPECT_EQ(CNavWorld::FindCellById(World(), CrcString(0, "crate_0")), first->GetCell(3));
  // Id 0 names no cell, though a cell without an id carries it.
  Cell("East", 0)->SetId(0);
  EXPECT_EQ(CNavWorld::FindCellById(World(), 0), nullptr);
}

TEST_F(NavWorldTest, DuplicateNamesAnswerTheEarliestRegionOfTheFile) {
  Load(
      "region Twin\ncorner 0 0\ncorner 1 0\ncorner 0 1\nend\nregion Other\ncorner 5 5\ncorner 6 5\ncorner 5 "
      "6\nend\n");
  NavSource source;
  std::string error;
  // The two names differ only in case and so share one hash, which gives their cells matching ids
  // as well.
  ASSERT_TRUE(
      ParseNavSource("region Twin\ncorner 0 0\ncorner 1 0\ncorner 0 1\nend\n"
                     "region TWIN\ncorner 5 5\ncorner 6 5\ncorner 5 6\nend\n",
                     "t", &source, &error));
  ASSERT_EQ(LoadBytes(WriteCellFile(source.cells)), CNavWorld::kLoaded);
  // The regions are reached by index here, since a name could not tell the twins apart.
  EXPECT_EQ(CNavWorld::FindRegionById(World(), CrcString(0, "twin")), World()->LevelRegionAt(0));
  EXPECT_EQ(CNavWorld::FindCellById(World(), CrcString(0, "twin_1")), World()->LevelRegionAt(0)->GetCell(1));
}

TEST_F(NavWorldTest, BarriersReplaceTheirWallBodyAndOpenAgain) {
  Load(kTwoRooms);
  CPhysicsManager& physics = CPhysicsManager::Get();
  // Empties the body list after the load, so the counts below see only what the barrier calls add.
  physics.ShutdownLevel();
  const uint32_t portal = Cell("West", 1)->Id();
  const uint32_t group = CrcString(0, "Guards");
  EXPECT_FALSE(CNavWorld::SetCellBarrier(World(), 12345, group, false, true));

  // The last two arguments are "keep" and "blocked". A body stands when the cell is blocked or has
  // a group: group 0 with blocked gives a body and kBarrier, Guards without blocked gives a body
  // but no kBarrier, and group 0 without blocked gives neither.
  EXPECT_TRUE(CNavWorld::SetCellBarrier(World(), portal, 0, false, true));
  EXPECT_EQ(Cell("West", 1)->CellFlags() & nav_cell_flag::kBarrier, nav_cell_flag::kBarrier);
  ASSERT_EQ(physics.WallBodies().size(), 1u);
  EXPECT_EQ(physics.WallBodies()[0].id, portal);
  EXPECT_EQ(physics.WallBodies()[0].a.x, 10.0f);
  EXPECT_EQ(physics.WallBodies()[0].b.z, 10.0f);
  // Applied again (a script does on load): still one body.
  EXPECT_TRUE(CNavWorld::SetEdgeAccess(World(), portal, group, false, false));
  ASSERT_EQ(physics.WallBodies().size(), 1u);
  EXPECT_EQ(Cell("West", 1)->GroupId(), group);
  EXPECT_EQ(Cell("West", 1)->CellFlags() & nav_cell_flag::kBarrier, 0);
  // Keep: the body again, the cell unchanged.
  EXPECT_TRUE(CNavWorld::SetCellBarrier(World(), portal, 0, true, false));
  EXPECT_EQ(physics.WallBodies().size(), 1u);
  EXPECT_EQ(Cell("West", 1)->GroupId(), group);
  // Open: no group, not blocked.
  EXPECT_TRUE(CNavWorld::SetCellBarrier(World(), portal, 0, false, false));
  EXPECT_TRUE(physics.WallBodies().empty());
  EXPECT_EQ(Cell("West", 1)->GroupId(), 0u);
}

TEST_F(NavWorldTest, RegionClaimsRoundTripThroughTheSnapshotAndAReadIsBoundedByTheBitsLeft) {
  Load(kTwoRooms);
  CAITeam& alpha = *CAIManager::Get().CreateTeam(0, CrcString(0, "Alpha"), 0, 0, nullptr);
  CAITeam& bravo = *CAIManager::Get().CreateTeam(0, CrcString(0, "Bravo"), 0, 0, nullptr);
  ASSERT_TRUE(World()->SetRegionTeam(Region("East"), &bravo));
  ASSERT_TRUE(World()->SetRegionTeam(Region("West"), &alpha));

  CBitBuffer buffer(64);
  World()->Serialize(buffer, 4);
  // A 32-bit count, then 64 bits for each of the two claims: 160 bits in all.
  EXPECT_EQ(buffer.GetPosition(), 32u + 2 * 64u);
  // Dropping one claim first proves that the read restores it, rather than finding it still in
  // place.
  World()->SetRegionTeam(Region("East"), nullptr);
  EXPECT_EQ(World()->GetRegionTeam(Region("East")), nullptr);
  buffer.SetPosition(0);
  World()->Serialize(buffer, 5);
  EXPECT_EQ(World()->GetRegionTeam(Region("East")), &bravo);
  EXPECT_EQ(World()->GetHolder(Region("West")), &alpha);
  // Other passes carry nothing.
  const uint32_t at = buffer.GetPosition();
  for (int pass : {0, 1, 2, 3}) World()->Serialize(buffer, pass);
  EXPECT_EQ(buffer.GetPosition(), at);

  // A count of a million with two pairs behind it: the two are read.
  CBitBuffer damaged(20);
  damaged.WriteBits(1000000, 32);
  for (uint32_t word : {1u, 10u, 2u, 20u}) damaged.WriteBits(word, 32);
  damaged.SetPosition(0);
  World()->Serialize(damaged, 5);
  // Two in total also shows that a read replaces the earlier claims on West and East instead of
  // adding to them.
  EXPECT_EQ(World()->RegionValues().Count(), 2);
  EXPECT_EQ(World()->RegionValues().Find(2)->value, 20u);

  // The claims go with the level.
  CNavWorld::Reset(World());
  EXPECT_EQ(World()->RegionValues().Count(), 0);
  // The teams live in the AI manager and not in the world, so they need their own teardown, done
  // once no claim refers to them.
  CAIManager::Get().TeardownLevel();
}

TEST_F(NavWorldTest, TheGridIsSymmetricAboutTheOriginAndListsRegionsOnBothSidesOfAGridLine) {
  Load(
      "region A\ncorner -10 0\ncorner 30 0\ncorner 30 4\ncorner -10 4\nend\n"
      "region B\ncorner -10 4\ncorner 30 4\ncorner 30 8\ncorner -10 8\nend\n",
      false);
  // Before the grid is filled the extents are 0: look-ups scan the level list.
  const Vector4 in_a{0, 0, 2, 1};
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &in_a, nullptr, 2.0f), Region("A"));
  Vector4 min, max;
  CNavWorld::ComputeBounds(World(), &min, &max);
  // Each axis takes its largest distance from the origin and mirrors it: x runs from -10 to 30,
  // giving -30 to 30, and z from 0 to 8, giving -8 to 8.
  EXPECT_EQ(min.x, -30.0f);
  EXPECT_EQ(max.x, 30.0f);
  EXPECT_EQ(min.z, -8.0f);
  EXPECT_EQ(max.z, 8.0f);
  EXPECT_EQ(min.y, 0.0f);
  CNavWorld::BuildLevelData(World());
  EXPECT_EQ(World()->ExtentX(), 60.0f);
  EXPECT_EQ(World()->ExtentX() / 32.0f, 1.875f);
  EXPECT_EQ(World()->ExtentZ(), 16.0f);
  // z = 4 is a grid line (rows of 0.5: row 24 starts there): rows 23 and 24
  // both list both regions, in file order.
  for (int row : {23, 24}) {
    // Column 16 starts at x = 16 * 1.875 - 30 = 0, which both regions span. Row 24 starts at z =
    // 24 * 0.5 - 8 = 4, their shared edge.
    const CList<CNavRegion*>& bucket = World()->GridList(row, 16);
    ASSERT_EQ(bucket.Count(), 2) << row;
    EXPECT_EQ(bucket.Head()->value, Region("A"));
    EXPECT_EQ(bucket.Tail()->value, Region("B"));
  }
  // Row 22 covers z 3 to 3.5, inside A alone; row 0, column 0 lies at (-30, -8), where there is no
  // region.
  EXPECT_EQ(World()->GridList(22, 16).Count(), 1);
  EXPECT_EQ(World()->GridList(0, 0).Count(), 0);
  // A point on the shared edge belongs to both: the first in file order.
  const Vector4 edge{0, 0, 4, 1};
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &edge, nullptr, 2.0f), Region("A"));
  // Naming A as the region to pass over yields the other owner of the edge.
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &edge, Region("A"), 2.0f), Region("B"));
}

TEST_F(NavWorldTest, RegionOperationsAnswerFromTheirFlagsAndCells) {
  Load(kTwoRooms);
  CNavRegion* west = Region("West");
  CNavRegion* east = Region("East");
  // The changed mark stays until it is cleared, so it is reset before each step whose effect on it
  // is checked.
  west->ClearChanged();
  // 0x8 is bit 3, enough for the either-or query; writing the flags whole does not mark the region
  // changed.
  west->SetFlags(0x8);
  EXPECT_TRUE(west->IsFlag2Or3());
  EXPECT_FALSE(west->IsChanged());
  west->SetFlag6();
  EXPECT_TRUE(west->IsChanged());
  EXPECT_TRUE(west->IsFlag6());
  west->ClearChanged();
  west->ClearFlag6();
  EXPECT_TRUE(west->IsChanged());
  // The HUD's mark never marks the region changed.
  west->ClearChanged();
  west->SetReachMark(true);
  EXPECT_TRUE(west->HasReachMark());
  EXPECT_EQ(west->Flags() & 0x80u, 0x80u);
  EXPECT_FALSE(west->IsChanged());
  west->SetReachMark(false);
  EXPECT_FALSE(west->HasReachMark());

  EXPECT_TRUE(west->IsEnabled());
  EXPECT_FALSE(west->IsObstacleRegion());
  EXPECT_EQ(west->GetCellCount(), 4);
  EXPECT_EQ(west->GetCell(3), Cell("West", 3));
  EXPECT_EQ(west->GetCell(4), nullptr);
  EXPECT_EQ(west->GetCell(255), nullptr);  // the "no twin" index
  EXPECT_TRUE(west->BordersRegion(east));
  EXPECT_FALSE(west->BordersRegion(west));
  Vector4 centre, low, high;
  west->GetCentre(&centre);
  EXPECT_EQ(centre.x, 5.0f);
  EXPECT_EQ(centre.z, 5.0f);
  east->GetBounds(&low, &high);
  EXPECT_EQ(low.x, 10.0f);
  EXPECT_EQ(high.x, 20.0f);
  EXPECT_EQ(high.z, 10.0f);
  // The wall list starts with the last cell added.
  EXPECT_EQ(west->GetWalls().Head()->value, Cell("West", 3));
  uint32_t id = 0;
  EXPECT_EQ(*west->GetId(&id), CrcString(0, "West"));
  // The grid step gives the region its graph nodes only while the graph
  // pools are reserved (an earlier level in the process may leave them so):
  // count from what it has.
  const int own_before = west->GetOwnNodes().Count();
  west->AddOwnNode(7);
  west->AddNode(8);
  // Only one more than before: AddNode feeds a separate list and leaves the region's own nodes
  // alone.
  EXPECT_EQ(west->GetOwnNodes().Count(), own_before + 1);
  EXPECT_EQ(west->GetOwnNodes().Tail()->value, 7);
  EXPECT_EQ(west->GetNodes().Head()->value, 8);
  const Vector4 vertex{10, 0, 10, 1};
  // The corner (10, 10) ends side 1 and starts side 2. Passing the cell just found continues the
  // search behind it, so a caller can walk through all cells that meet at a vertex.
  EXPECT_EQ(west->FindCellAtVertex(nullptr, &vertex), Cell("West", 1));
  EXPECT_EQ(west->FindCellAtVertex(Cell("West", 1), &vertex), Cell("West", 2));
  const Vector4 off_height{10, 1, 10, 1};
  EXPECT_EQ(west->FindCellAtVertex(nullptr, &off_height), nullptr);
}

TEST_F(NavWorldTest, OutlinesBecomeObstaclesWithReversedCellsAndConvertedFlags) {
  Load(kTwoRooms);
  // The counter is a running total over the process, so only the difference means anything.
  const uint32_t before = CNavCell::ConstructedCount();
  CNavCellRegion* crate = Crate(5, 5, 77);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(CNavCell::ConstructedCount(), before + 4);
  EXPECT_EQ(World()->ObstacleRegions().Head()->value, crate);
  EXPECT_EQ(World()->ObstacleCells().Count(), 4);
  EXPECT_EQ(crate->GetId(), 77u);
  EXPECT_TRUE(crate->IsEnabled());
  EXPECT_TRUE(crate->IsChanged());
  // Edge e_i becomes cell 3 - i with its ends exchanged; edge 1 runs from
  // (1, -1) to (1, 1) and is placed at (5, 5).
  const CNavCell* from_edge1 = crate->GetCell(2);
  EXPECT_EQ(from_edge1->Id(), CrcString(0, "crate_1"));
  // A is the edge's far end, (1, 1) + (5, 5) = (6, 6), and B its near end, (1, -1) + (5, 5) = (6,
  // 4).
  EXPECT_EQ(from_edge1->A().x, 6.0f);
  EXPECT_EQ(from_edge1->A().z, 6.0f);
  EXPECT_EQ(from_edge1->B().z, 4.0f);
  EXPECT_EQ(from_edge1->CellFlags(), 0x0800);  // 0x4400: bit 10 wins, then moves to the other end
  EXPECT_TRUE(from_edge1->IsObstacleCell());
  EXPECT_EQ(from_edge1->Region(), crate);
  EXPECT_EQ(crate->GetCell(0)->Id(), CrcString(0, "crate_3"));

  // Inside the outline, edges included; a disabled one blocks only when forced.
  const Vector4 inside{5.5f, 0, 4.5f, 1}, corner{6, 0, 6, 1}, outside{7, 0, 5, 1};
  EXPECT_TRUE(crate->BlocksPoint(&inside, 1, 0, false));
  EXPECT_TRUE(crate->BlocksPoint(&corner, 1, 0, false));
  EXPECT_FALSE(crate->BlocksPoint(&outside, 1, 0, false));
  crate->ClearChanged();
  crate->SetEnabled(false);
  EXPECT_TRUE(crate->IsChanged());
  EXPECT_FALSE(crate->BlocksPoint(&inside, 1, 0, false));
  EXPECT_TRUE(crate->BlocksPoint(&inside, 1, 0, true));
  crate->ClearChanged();
  // The crate is already disabled at this point, and the call leaves the changed mark clear.
  crate->SetMode(false);
  EXPECT_FALSE(crate->IsChanged());
  crate->SetEnabled(true);
  // Bit 9 while the bypass is on.
  crate->SetFlag9();
  CNavWorld::SetObstacleBypass(World());
  EXPECT_TRUE(CNavWorld::GetObstacleBypass(World()));
  // The bypass outranks even the forced query that made a disabled crate block above.
  EXPECT_FALSE(crate->BlocksPoint(&inside, 1, 0, true));
  CNavWorld::ClearObstacleBypass(World());
  EXPECT_TRUE(crate->BlocksPoint(&inside, 1, 0, false));

  // A null outline makes nothing; the flag table.
  EXPECT_EQ(CNavWorld::CreateObstacleRegion(World(), nullptr, nullptr, 1, 0.0f), nullptr);
  // Exchanging an edge's ends swaps bit 10 with 11 and bit 14 with 15. When 10 comes with 14, or
  // 11 with 15, only the lower bit's partner survives: 0x8800 gives 0x0400. Bits 12, 13 and the
  // low byte pass unchanged, and bit 16 is cut off.
  EXPECT_EQ(ConvertOutlineEdgeFlags(0x0400), 0x0800);
  EXPECT_EQ(ConvertOutlineEdgeFlags(0x4400), 0x0800);
  EXPECT_EQ(ConvertOutlineEdgeFlags(0x3000), 0x3000);
  EXPECT_EQ(ConvertOutlineEdgeFlags(0x8800), 0x0400);
  EXPECT_EQ(ConvertOutlineEdgeFlags(0xC0FF), 0xC0FF);
  EXPECT_EQ(ConvertOutlineEdgeFlags(0x10000 | 0x4000), 0x8000);
}

TEST_F(NavWorldTest, PlacingMovesTheLiveCellsAndGivesThemTheLastCellsHeight) {
  CNavCellRegion* crate = Crate(0, 0);
  Matrix44 turned;
  Mat4FromYaw(&turned, kPi / 2.0f);
  turned.At(3, 0) = 10.0f;
  turned.At(3, 1) = 3.0f;
  crate->ClearChanged();
  crate->PlaceQuiet(turned);
  EXPECT_FALSE(crate->IsChanged());
  EXPECT_EQ(crate->GetHeight(), 3.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(crate->GetCell(i)->A().y, 3.0f);
    // A quarter turn maps the square's corners onto each other, so each x is 9 or 11; the
    // tolerance absorbs the rounding of the rotation.
    EXPECT_NEAR(std::fabs(crate->GetCell(i)->A().x - 10.0f), 1.0f, 1e-5f);
  }
  const Vector4 at{-4, 1, 2, 1};
  crate->PlaceAt(&at);
  EXPECT_TRUE(crate->IsChanged());
  EXPECT_EQ(crate->GetHeight(), 1.0f);
  // The offset from the new centre (-4, 2) is (1, 1), the outline's own corner: placing at a point
  // starts from the outline and drops the earlier quarter turn.
  EXPECT_EQ(crate->GetCell(2)->A().x, -3.0f);  // edge 1 again: (1, 1) turned into (-3, 3)
  EXPECT_EQ(crate->GetCell(2)->A().z, 3.0f);

  // An outline without edges: no cells, no height to take; it stays put.
  const NavOutline empty{1, 0, nullptr};
  CNavCellRegion* nothing = CNavWorld::CreateObstacleRegion(World(), &empty, &turned, 5, 0.0f);
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(nothing->GetCellCount(), 0);
  EXPECT_EQ(nothing->GetHeight(), 0.0f);
}

TEST_F(NavWorldTest, TheOutlineTableIsCheckedAgainstThePackageImage) {
  // An image with a table of two entries, the second's edges given twice.
  LevelPackageWriter writer;
  NavOutlineSource square;
  square.key = 11;
  square.edges.resize(4);
  AddNavOutlinesToPackage(writer, {square, square});
  std::vector<uint8_t> file = writer.Build(false);
  const LevelPackageHeader& header = writer.BuiltHeader();
  const uint32_t table = header.SectionOffset(package_section::kNavOutlines);
  // The image starts one sector into the file, after the header, and the table offset counts from
  // the image's start.
  std::vector<uint8_t> image(file.begin() + kPackageSectorSize,
                             file.begin() + kPackageSectorSize + header.ImageSize());
  // Attaches the image anew on each call, so the bytes altered between calls are what the next
  // check sees.
  auto install = [&](int32_t count) {
    PackageImage view;
    view.Attach(image.data(), static_cast<uint32_t>(image.size()));
    std::string error;
    EXPECT_TRUE(view.LoadRelocations(header.RelocationTable(), header.RelocationCount(), &error)) << error;
    return SetNavOutlines(view, table, count);
  };
  ASSERT_TRUE(install(header.SectionCount(package_section::kNavOutlines)));
  ASSERT_EQ(NavOutlineCount(), 2);
  // Both entries carry key 11; the first one answers.
  EXPECT_EQ(FindNavOutline(11), NavOutlineAt(0));
  EXPECT_EQ(NavOutlineAt(1)->count, 4);
  EXPECT_EQ(NavOutlineAt(2), nullptr);
  EXPECT_EQ(FindNavOutline(12), nullptr);

  // An edge count outside 0..255, a table past the image, edges past the
  // image: refused whole.
  StoreLE32(image.data() + table + 12 + 4, 256);
  EXPECT_FALSE(install(2));
  EXPECT_EQ(NavOutlineCount(), 0);
  StoreLE32(image.data() + table + 12 + 4, 0xFFFFFFFF);
  EXPECT_FALSE(install(2));
  // Puts the valid count back, so that the next refusals can only come from the table length and
  // the edge offset.
  StoreLE32(image.data() + table + 12 + 4, 4);
  EXPECT_FALSE(install(100000));
  // Leaves 8 bytes before the image's end, too few for four edges.
  StoreLE32(image.data() + table + 12 + 8, static_cast<uint32_t>(image.size()) - 8);
  EXPECT_FALSE(install(2));
  // The second entry is still damaged, but a table of one entry never reaches it.
  EXPECT_TRUE(install(1));
  EXPECT_TRUE(install(0));
  EXPECT_EQ(NavOutlineCount(), 0);
  // The teardown forgets the table.
  install(1);
  CNavWorld::Reset(World());
  EXPECT_EQ(NavOutlineCount(), 0);
}

// A mesh's ".bpc" file: its edges become an obstacle region; a file whose
// count or values are out of range is refused whole.
TEST_F(NavWorldTest, ObstacleFilesAreCheckedEdgeByEdge) {
  // Appends one 24-byte edge: four floats for the two ends, a 32-bit word left at 0, then the
  // height.
  auto edge = [](std::vector<uint8_t>& out, float x0, float z0, float x1, float z1, float height) {
    for (float v : {x0, z0, x1, z1}) {
      const size_t at = out.size();
      out.resize(at + 4);
      StoreLEF32(out.data() + at, v);
    }
    const size_t at = out.size();
    out.resize(at + 8);
    StoreLE32(out.data() + at, 0);
    StoreLEF32(out.data() + at + 4, height);
  };
  // Writes four edges whatever the count says, 4 + 4 * 24 = 100 bytes; a count of 5 would need
  // 124. The bad value replaces the first x of edge bad_at, and -1 matches no edge.
  auto file = [&](uint32_t count, float bad, int bad_at) {
    std::vector<uint8_t> out(4);
    StoreLE32(out.data(), count);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
      const float* a = corners[i];
      const float* b = corners[(i + 1) % 4];
      edge(out, i == bad_at ? bad : a[0], a[1], b[0], b[1], 0.0f);
    }
    return out;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool loads;
  };
  // 1.0e9 is a perfectly finite float, so its refusal shows a range limit besides the test for
  // numbers. A file without edges is refused too, although an outline without edges does make a
  // region.
  const Case cases[] = {
      {"four edges", file(4, 0.0f, -1), true},
      {"an end that is not a number", file(4, std::numeric_limits<float>::quiet_NaN(), 2), false},
      {"an end out of reach", file(4, 1.0e9f, 0), false},
      {"an infinite end", file(4, std::numeric_limits<float>::infinity(), 3), false},
      {"no edges", file(0, 0.0f, -1), false},
      {"more edges than the file", file(5, 0.0f, -1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = c.bytes;
    // The entry is filed as "crate.bpc" while the loader is handed "crate.msh": it looks for the
    // edge file under the mesh's name with the other extension.
    PackageEntry entry{CrcString(0, "crate.bpc"), static_cast<uint32_t>(bytes.size()), bytes.data()};
    PackageDirectory directory{1, &entry};
    MountPackage(&directory);
    CNavCellRegion* region = nullptr;
    EXPECT_EQ(CNavWorld::LoadMeshCells(World(), "crate.msh", "crate", Mat4Identity(), &region), c.loads);
    EXPECT_EQ(region != nullptr, c.loads);
    // The directory, its entry and the bytes are locals of this pass, so they must leave the
    // package chain before they go out of scope.
    UnmountPackage(&directory);
    CNavWorld::Reset(World());
  }
}

}  // namespace
