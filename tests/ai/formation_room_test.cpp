// Rooms and the room formation (kind 9): the rooms of a level's indoor
// regions with their walls, windows, doorways and the places inside each
// doorway and window; the team takes those places by the distance of their
// doorways and windows from the point, windows first at a thousandth of
// theirs.
#include <gtest/gtest.h>

#include "ai/ai_rooms.h"
#include "ai/formation.h"
#include "ai/formation_placement.h"
#include "ai/formation_plan.h"
#include "ai/nav/nav_test_level.h"

namespace {

// A 16 x 12 room (indoor) with a window on its east side (x = 16) and a
// doorway (x 5..7) in its north wall into an outdoor hall.
constexpr const char* kRoomAndHall = R"(
region Room flags 0x2
  corner 0 0 flags 0x40 height 12
  corner 16 0 flags 0x20 height 1
  corner 16 12 flags 0x40 height 12 wall
  corner 7 12 flags 0x1
  corner 5 12 flags 0x40 height 12 wall
  corner 0 12 flags 0x40 height 12
end
region Hall
  corner 0 12 flags 0x40 height 12 wall
  corner 5 12 flags 0x1
  corner 7 12 flags 0x40 height 12 wall
  corner 16 12
  corner 16 16
  corner 0 16
end
)";

class FormationRoomTest : public NavLevelTest {
 protected:
  void SetUp() override {
    NavLevelTest::SetUp();
    AIFormationOffsetTable::Build();
    Load(kRoomAndHall);
    CAIRoomManager::Get().BuildRooms();
  }
  void TearDown() override {
    CAIRoomManager::Get().Clear();
    AIInvalidateFormationPlans();
    NavLevelTest::TearDown();
  }
  static void ExpectNear(const Vector3& got, float x, float z, const char* what) {
    EXPECT_NEAR(got.x, x, 1e-5f) << what;
    EXPECT_NEAR(got.z, z, 1e-5f) << what;
  }
};

TEST_F(FormationRoomTest, TheIndoorRegionIsARoomWithItsWindowDoorwayAndTheirPlaces) {
  CAIRoomManager& rooms = CAIRoomManager::Get();
  ASSERT_EQ(rooms.RoomCount(), 1);
  const CAIRoom* room = rooms.FindRoomAtPoint(Vector3{6.0f, 0.0f, 6.0f});
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(rooms.FindRoomAtPoint(Vector3{6.0f, 0.0f, 14.0f}), nullptr);  // the hall is outdoors
  ASSERT_EQ(room->regions.size(), 1u);
  ASSERT_EQ(room->windows.size(), 1u);
  ASSERT_EQ(room->doorways.size(), 1u);
  EXPECT_EQ(room->windows[0], Cell("Room", 1));
  EXPECT_EQ(room->doorways[0], Cell("Room", 3));
  // The doorway's set first (four places half a metre in, either side of
  // the opening, and a spacing further in), then the window's (its middle,
  // half a metre in).
  ASSERT_EQ(room->entry_sets.size(), 2u);
  const CAIRoomEntrySet& door = room->entry_sets[0];
  EXPECT_EQ(door.cell, Cell("Room", 3));
  ASSERT_EQ(door.positions.size(), 4u);
  ExpectNear(door.positions[0], 7.4f, 11.5f, "door 0");
  ExpectNear(door.positions[1], 4.6f, 11.5f, "door 1");
  ExpectNear(door.positions[2], 7.4f, 10.7f, "door 2");
  ExpectNear(door.positions[3], 4.6f, 10.7f, "door 3");
  ASSERT_EQ(room->entry_sets[1].positions.size(), 1u);
  ExpectNear(room->entry_sets[1].positions[0], 15.5f, 6.0f, "window");
  EXPECT_EQ(room->FindEntrySet(Cell("Room", 1)), &room->entry_sets[1]);
  EXPECT_EQ(room->FindEntrySet(Cell("Room", 0)), nullptr);
}

TEST_F(FormationRoomTest, AWindowTenMetresOffBeatsADoorwayOneMetreOffAndItsSoldierFacesOutThroughIt) {
  CAIFormation formation;
  formation.Setup(false, false, 0, kFormationRoom, Vector3{0.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 1.0f});
  const Vector3 point{6.0f, 0.0f, 11.0f};
  AIFormationPlaceKind9(formation, point);
  EXPECT_FLOAT_EQ(formation.anchor.x, 6.0f);
  EXPECT_FLOAT_EQ(formation.anchor.z, 11.0f);
  // Keys 0.01 (the window, 10 m) and 1.0 (the doorway): the window's place
  // goes to slot 3, facing out (east), the doorway's first place to slot 2,
  // facing into the room; each opening gives one place.
  const uint8_t want_assigned[CAIFormation::kSlots] = {0, 0, 1, 1, 0};
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot)
    EXPECT_EQ(formation.assigned[slot], want_assigned[slot]) << slot;
  ExpectNear(formation.SlotPoint(3), 15.5f, 6.0f, "slot 3");
  ExpectNear(formation.facings[3], 1.0f, 0.0f, "slot 3 facing");
  ExpectNear(formation.SlotPoint(2), 7.4f, 11.5f, "slot 2");
  ExpectNear(formation.facings[2], 0.0f, -1.0f, "slot 2 facing");
}

TEST_F(FormationRoomTest, APointInNoRoomLeavesEverySlotUnassigned) {
  for (const Vector3& point : {Vector3{6.0f, 0.0f, 14.0f}, Vector3{60.0f, 0.0f, 60.0f}}) {
    CAIFormation formation;
    formation.Setup(false, false, 0, kFormationRoom, Vector3{0.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 1.0f});
    for (uint8_t& assigned : formation.assigned) assigned = 1;
    AIFormationPlaceKind9(formation, point);
    EXPECT_FLOAT_EQ(formation.anchor.x, point.x);
    for (int slot = 0; slot < CAIFormation::kSlots; ++slot) EXPECT_EQ(formation.assigned[slot], 0) << slot;
  }
  // No rooms at all (before the level's set-up or after its teardown).
  CAIRoomManager::Get().Clear();
  EXPECT_EQ(CAIRoomManager::Get().FindRoomAtPoint(Vector3{6.0f, 0.0f, 6.0f}), nullptr);
}

}  // namespace
