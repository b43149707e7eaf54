// Rooms across doorways and open walls: two indoor rooms joined by a
// doorway stay two rooms, each finding the other through it; joined by an
// open wall they fill into one, unless the portal has no twin on the far
// side; the entry place nearest a point, the places laid out at a doorway,
// and a window of no width.
#include <gtest/gtest.h>

#include <vector>

#include "ai/ai_rooms.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_test_level.h"

namespace {

// West and East (both indoor) share the edge x = 8: a doorway in the first
// level, an open wall in the second. West has a window in its west wall;
// a hall (outdoor) lies north of both, through a doorway of West.
constexpr const char* kDoorBetween = R"(
region West flags 0x2
  corner 0 0 flags 0x40 height 12
  corner 8 0 flags 0x1
  corner 8 8 flags 0x40 height 12 wall
  corner 5 8 flags 0x1
  corner 3 8 flags 0x40 height 12 wall
  corner 0 8 flags 0x20 height 1
end
region East flags 0x2
  corner 8 0 flags 0x40 height 12
  corner 16 0 flags 0x40 height 12
  corner 16 8 flags 0x40 height 12 wall
  corner 8 8 flags 0x1
end
region Hall
  corner 0 8 flags 0x40 height 12 wall
  corner 3 8 flags 0x1
  corner 5 8 flags 0x40 height 12 wall
  corner 8 8 flags 0x40 height 12 wall
  corner 16 8
  corner 16 12
  corner 0 12
end
)";

constexpr const char* kOpenBetween = R"(
region West flags 0x2
  corner 0 0 flags 0x40 height 12
  corner 8 0
  corner 8 8 flags 0x40 height 12
  corner 0 8 flags 0x40 height 12
end
region East flags 0x2
  corner 8 0 flags 0x40 height 12
  corner 16 0 flags 0x40 height 12
  corner 16 8 flags 0x40 height 12
  corner 8 8
end
)";

// A room with two doorways 1.0 wide in its south wall onto a yard: one in
// the middle (3 to 4), one at the south-east corner (7 to 8).
constexpr const char* kTwoDoorsSouth = R"(
region Room flags 0x2
  corner 0 0 flags 0x40 height 12 wall
  corner 3 0 flags 0x1
  corner 4 0 flags 0x40 height 12 wall
  corner 7 0 flags 0x1
  corner 8 0 flags 0x40 height 12
  corner 8 8 flags 0x40 height 12
  corner 0 8 flags 0x40 height 12
end
region Yard
  corner 0 -4
  corner 8 -4
  corner 8 0 flags 0x1
  corner 7 0 flags 0x40 height 12 wall
  corner 4 0 flags 0x1
  corner 3 0 flags 0x40 height 12 wall
  corner 0 0
end
)";

class RoomsTest : public NavLevelTest {
 protected:
  void TearDown() override {
    CAIRoomManager::Get().Clear();
    NavLevelTest::TearDown();
  }
  static CAIRoom* RoomAt(float x, float z) { return CAIRoomManager::Get().FindRoomAtPoint(Vector3{x, 0.0f, z}); }
  // The region's cell that runs from (ax, az).
  static CNavCell* CellFrom(const char* region, float ax, float az) {
    CNavRegion* owner = Region(region);
    for (int i = 0; i < owner->GetCellCount(); ++i) {
      CNavCell* cell = owner->GetCell(i);
      if (cell->A().x == ax && cell->A().z == az) return cell;
    }
    return nullptr;
  }
};

TEST_F(RoomsTest, RoomsJoinedByADoorwayFindEachOtherThroughIt) {
  Load(kDoorBetween);
  CAIRoomManager& rooms = CAIRoomManager::Get();
  rooms.BuildRooms();
  ASSERT_EQ(rooms.RoomCount(), 2);
  CAIRoom* west = RoomAt(4.0f, 4.0f);
  CAIRoom* east = RoomAt(12.0f, 4.0f);
  ASSERT_NE(west, nullptr);
  ASSERT_NE(east, nullptr);
  ASSERT_NE(west, east);
  EXPECT_EQ(RoomAt(8.0f, 10.0f), nullptr);
  CNavCell* between = CellFrom("West", 8.0f, 0.0f);
  CNavCell* to_hall = CellFrom("West", 5.0f, 8.0f);
  ASSERT_NE(between, nullptr);
  ASSERT_NE(to_hall, nullptr);
  EXPECT_EQ(rooms.FindRoomBeyond(between), east);
  EXPECT_EQ(rooms.FindRoomBeyond(CellFrom("East", 8.0f, 8.0f)), west);
  // The hall is in no room; a solid wall has nothing beyond.
  EXPECT_EQ(rooms.FindRoomBeyond(to_hall), nullptr);
  EXPECT_EQ(rooms.FindRoomBeyond(CellFrom("West", 0.0f, 0.0f)), nullptr);
  EXPECT_EQ(rooms.FindRoomBeyond(nullptr), nullptr);
  EXPECT_EQ(west->FindDoorwayTo(east), between);
  EXPECT_EQ(east->FindDoorwayTo(west), CellFrom("East", 8.0f, 8.0f));
  EXPECT_EQ(west->FindDoorwayTo(west), nullptr);
  EXPECT_EQ(west->FindDoorwayTo(nullptr), nullptr);
}

TEST_F(RoomsTest, TheEntryPlaceNearAPointIsFoundInTheNearestOpeningsSet) {
  Load(kDoorBetween);
  CAIRoomManager::Get().BuildRooms();
  CAIRoom* west = RoomAt(4.0f, 4.0f);
  ASSERT_NE(west, nullptr);
  ASSERT_EQ(west->windows.size(), 1u);
  // Every place of every set is found from 0.4 off it in x and z, with its
  // index; 0.6 off, or from far away, nothing is.
  int found = 0;
  for (const CAIRoomEntrySet& set : west->entry_sets) {
    for (size_t i = 0; i < set.positions.size(); ++i) {
      const Vector3 at = set.positions[i];
      int index = -1;
      const CAIRoomEntrySet* hit = west->FindEntryPosition(Vector3{at.x + 0.4f, at.y, at.z - 0.4f}, &index);
      // A place nearer another opening belongs to that opening's set.
      if (hit != &set) continue;
      EXPECT_EQ(index, static_cast<int>(i));
      ++found;
      EXPECT_EQ(west->FindEntryPosition(Vector3{at.x + 0.6f, at.y, at.z}, nullptr), nullptr);
    }
  }
  EXPECT_GT(found, 1);
  EXPECT_EQ(west->FindEntryPosition(Vector3{4.0f, 0.0f, 4.0f}, nullptr), nullptr);
  // The window's single place lies just inside its middle.
  const CAIRoomEntrySet* window = west->FindEntrySet(west->windows[0]);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->positions.size(), 1u);
  EXPECT_NEAR(window->positions[0].z, 4.0f, 1e-5f);
  EXPECT_GT(window->positions[0].x, 0.0f);
}

TEST_F(RoomsTest, AnOpenWallFillsOneRoomUnlessItsPortalHasNoTwin) {
  Load(kOpenBetween);
  CAIRoomManager& rooms = CAIRoomManager::Get();
  rooms.BuildRooms();
  EXPECT_EQ(rooms.RoomCount(), 1);
  EXPECT_EQ(RoomAt(4.0f, 4.0f), RoomAt(12.0f, 4.0f));
  CNavCell* west_side = CellFrom("West", 8.0f, 0.0f);
  CNavCell* east_side = CellFrom("East", 8.0f, 8.0f);
  ASSERT_NE(west_side, nullptr);
  ASSERT_NE(east_side, nullptr);
  const uint8_t west_twin = west_side->TwinIndex();
  const uint8_t east_twin = east_side->TwinIndex();
  // No twin (255), or a twin index past the far region's cells.
  const struct {
    uint8_t west;
    uint8_t east;
  } cases[] = {{255, 255}, {200, 255}, {static_cast<uint8_t>(Region("East")->GetCellCount()), 255}};
  for (const auto& c : cases) {
    west_side->SetTwinIndex(c.west);
    east_side->SetTwinIndex(c.east);
    rooms.BuildRooms();
    EXPECT_EQ(rooms.RoomCount(), 2) << int{c.west};
    EXPECT_NE(RoomAt(4.0f, 4.0f), RoomAt(12.0f, 4.0f)) << int{c.west};
    EXPECT_EQ(rooms.FindRoomBeyond(west_side), nullptr);
  }
  west_side->SetTwinIndex(west_twin);
  east_side->SetTwinIndex(east_twin);
}

TEST_F(RoomsTest, ADoorwaysPlacesLieHalfASpacingBeyondEachEndAndThoseOutsideTheRoomAreDropped) {
  // The line spacing 1.0 and the snap 0.5: the places lie 0.5 beyond each
  // end and 0.5 in, and the same two 1.0 further in.
  CAITuning::Get().SetFloat(kAITuningFormationLineFormationSpacing, 1.0f);
  CAITuning::Get().SetFloat(kAITuningFormationEdgeSelectionSnapDistance, 0.5f);
  Load(kTwoDoorsSouth);
  CAIRoomManager::Get().BuildRooms();
  CAIRoom* room = RoomAt(4.0f, 4.0f);
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(room->doorways.size(), 2u);
  struct Case {
    const char* what;
    float from_x;  // the doorway's first end (z 0)
    std::vector<Vector3> places;
  };
  const Case cases[] = {
      {"the middle doorway keeps all four", 3.0f,
       {{2.5f, 0.0f, 0.5f}, {4.5f, 0.0f, 0.5f}, {2.5f, 0.0f, 1.5f}, {4.5f, 0.0f, 1.5f}}},
      {"the corner doorway drops the two past the east wall", 7.0f, {{6.5f, 0.0f, 0.5f}, {6.5f, 0.0f, 1.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CNavCell* door = CellFrom("Room", c.from_x, 0.0f);
    ASSERT_NE(door, nullptr);
    const CAIRoomEntrySet* set = room->FindEntrySet(door);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->positions.size(), c.places.size());
    for (size_t i = 0; i < c.places.size(); ++i) {
      EXPECT_NEAR(set->positions[i].x, c.places[i].x, 1e-5f) << "place " << i;
      EXPECT_NEAR(set->positions[i].z, c.places[i].z, 1e-5f) << "place " << i;
    }
  }
  CAITuning::Get().SetDefaults();
  CAITuning::Get().PostProcess();
}

TEST_F(RoomsTest, AWindowOfNoWidthGetsNoEntryPlace) {
  Load(kDoorBetween);
  CNavCell* window = CellFrom("West", 0.0f, 8.0f);
  ASSERT_NE(window, nullptr);
  const Vector3 a = window->A();
  const Vector3 b = window->B();
  window->SetEnds(a, a);
  CAIRoomManager::Get().BuildRooms();
  CAIRoom* west = RoomAt(4.0f, 4.0f);
  ASSERT_NE(west, nullptr);
  const CAIRoomEntrySet* set = west->FindEntrySet(window);
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->positions.empty());
  window->SetEnds(a, b);
}

}  // namespace
