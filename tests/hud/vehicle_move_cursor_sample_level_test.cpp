// The vehicle move cursor on the outpost's jeep: the move state turns it on
// (the jeep stands off the navigation, so the cursor keeps its place until
// it is turned on by the squad), the stick held slides it over the ground
// (at most 50.0 a frame, within reach of the camera), and the move order
// sends the jeep to the cursor's point; the state's
// exit turns the cursor off and the level's end lets its mesh go. The yard
// gate's outline region holds a "CAnimGate": a flood started there marks
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/containers/list.h"
#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/hud_state_machine.h"
#include "hud/region_flood_fill.h"
#include "hud/vehicle_move_cursor.h"
#include "input/input_action_handlers.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class VehicleMoveCursorSampleLevelTest : public SampleLevelLogTest {};

TEST_F(VehicleMoveCursorSampleLevelTest, TheRightStickSlidesTheJeepsCursorAndActionSendsTheJeepThere) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CHUDController& hud = CHUDController::Get();
  CCore* soldier = hud.ControlledUnit();
  CCore* jeep = CSpawnManager::Get().FindCore(CrcStringConst("jeep"));
  ASSERT_NE(jeep, nullptr);
  ASSERT_NE(jeep->GetAIActor(), nullptr);
  hud.SetControlledUnit(jeep, 0, false, false, true);
  Frame(33);
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  machine.SetStateByName(CrcStringConst("HUDStateVehicleMove"), true);
  ASSERT_EQ(machine.Current(), &machine.vehicle_move);
  CVehicleMoveCursor& cursor = CVehicleMoveCursor::Get();
  ASSERT_EQ(cursor.mode, CVehicleMoveCursor::kActive);
  // The jeep stands off the level's navigation: the cursor finds no ground
  // region there (nor ahead of it) and keeps its place. Turned on again by
  // the squad, it stands on the ground there.
  EXPECT_EQ(cursor.region, nullptr);
  machine.SetStateByName(CrcStringConst("HUDStateVehicleInactive"), true);
  EXPECT_EQ(cursor.mode, CVehicleMoveCursor::kOff);
  const Vector3 squad = soldier->GetAIActor()->GetPosition();
  cursor.SetMode(CVehicleMoveCursor::kActive, squad.x, squad.y, squad.z);
  ASSERT_NE(cursor.region, nullptr);
  const Vector3 start = cursor.position;
  EXPECT_NEAR(start.x, squad.x, 0.5f);
  EXPECT_NEAR(start.z, squad.z, 0.5f);

  // The stick held to the right for a second (as the stick input gives it
  // each frame): the cursor slides sideways over the ground, never more
  // than 50.0 in a frame.
  Vector3 last = cursor.position;
  float longest = 0.0f;
  for (int frame = 0; frame < 30; ++frame) {
    cursor.raw_stick[0] = 1.0f;
    Frame(33);
    const float dx = cursor.position.x - last.x, dz = cursor.position.z - last.z;
    longest = std::max(longest, std::sqrt(dx * dx + dz * dz));
    last = cursor.position;
  }
  Frame(33);
  const float moved = std::sqrt((cursor.position.x - start.x) * (cursor.position.x - start.x) +
                                (cursor.position.z - start.z) * (cursor.position.z - start.z));
  EXPECT_GT(moved, 1.0f) << LogText();
  EXPECT_LE(longest, CVehicleMoveCursor::kLongestMove);
  EXPECT_GT(cursor.moves, 0u);
  const Vector3 eye = cursor.camera_position;
  const float reach = std::sqrt((cursor.position.x - eye.x) * (cursor.position.x - eye.x) +
                                cursor.position.y * cursor.position.y +
                                (cursor.position.z - eye.z) * (cursor.position.z - eye.z));
  EXPECT_LE(reach, HUDSettings.MaxCursorDist + 0.049f);
  EXPECT_GT(cursor.draws, 0u);

  // The move order sends the jeep to the cursor's point.
  InputActionVehicleMoveOrder(0, 0, 0, 0, false, 0.0f);
  char line[96];
  std::snprintf(line, sizeof line, "to (%.2f, %.2f, %.2f)", static_cast<double>(cursor.position.x),
                static_cast<double>(cursor.position.y), static_cast<double>(cursor.position.z));
  EXPECT_GE(Logged("order vehicle move: kind 34"), 1u) << LogText();
  EXPECT_GE(Logged(line), 1u) << line << "\n" << LogText();

  cursor.SetMode(CVehicleMoveCursor::kOff, 0.0f, 0.0f, 0.0f);
  hud.SetControlledUnit(soldier, 0, false, false, true);
  ReturnToShell();
  EXPECT_EQ(cursor.mesh, nullptr);
  EXPECT_EQ(cursor.mode, CVehicleMoveCursor::kOff);
  Quit();
}

TEST_F(VehicleMoveCursorSampleLevelTest, AFloodStartedInTheYardGatesRegionMarksNothing) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CNavWorld* world = CNavWorld::Get();
  ASSERT_NE(world, nullptr);
  // The gate's outline among the level's regions.
  CList<CNavRegion*> regions;
  CNavWorld::CollectRegions(regions, world);
  CNavRegion* region = nullptr;
  int gates = 0;
  for (CListNode<CNavRegion*>* node = regions.Head(); node != nullptr; node = node->next) {
    if (node->value == nullptr || !CRegionFloodFill::HoldsGate(node->value)) continue;
    region = node->value;
    ++gates;
  }
  regions.Clear();
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(gates, 1);
  CRegionFloodFill fill;
  fill.Start(Vector3{15.0f, 0.0f, -8.0f}, 1.0e6f, region);
  EXPECT_EQ(fill.Queued(), 0);
  EXPECT_FALSE(region->HasReachMark());
  EXPECT_EQ(fill.Run(), 0);
  ReturnToShell();
  Quit();
}

}  // namespace
