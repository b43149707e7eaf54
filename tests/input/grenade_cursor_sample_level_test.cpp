// The grenade cursor on the program's own path: on "outpost" the HUD's
// grenade state opens it for the controlled soldier, each frame previews the
// throw from his hand onto the level's ground, the throw input appends the
// grenade order with the preview's points, and leaving the state or the
// level closes it and lets go of the soldier.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_pad_test.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "foundation/class_table.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_team_records.h"
#include "input/input_action_handlers.h"
#include "input/order_cursors.h"
#include "input/squad_orders.h"
#include "net/net_object_ids.h"
#include "net/net_session.h"
#include "world/ammo_pool.h"
#include "world/core.h"

namespace {

class GrenadeCursorSampleLevelTest : public SampleLevelPadTest {};

TEST_F(GrenadeCursorSampleLevelTest, TheGrenadeStatePreviewsTheThrowAndTheThrowGoesOut) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  CCore* unit = CHUDController::Get().ControlledUnit();
  ASSERT_NE(unit, nullptr);
  auto* soldier = static_cast<CAISoldier*>(unit->GetAIActor()->AsSoldier());
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(cursor.active, 0);

  machine.SetState(&machine.grenade, false);
  ASSERT_EQ(machine.Current(), &machine.grenade) << LogText();
  EXPECT_EQ(cursor.active, 1);
  EXPECT_EQ(cursor.mode, kCursorActive);
  EXPECT_EQ(cursor.thrower_actor, soldier);
  EXPECT_NE(cursor.thrower, nullptr);
  for (int i = 0; i < 4; ++i) Frame(33);

  // The limits were never computed before the first opening, so range and
  // elevation start at 0: the preview drops the grenade at the hand.
  ASSERT_GE(cursor.path_count, 2);
  const Vector3 feet = soldier->GetPosition();
  EXPECT_GT(cursor.release_point.y, feet.y);
  // The grenade leaves from the soldier's hand: the release point lies
  // within an arm's reach of his body.
  const Vector3 body = soldier->GetBodyPosition();
  const float hand_dx = cursor.release_point.x - body.x, hand_dz = cursor.release_point.z - body.z;
  EXPECT_LT(std::sqrt(hand_dx * hand_dx + hand_dz * hand_dz), 1.5f)
      << "release (" << cursor.release_point.x << ", " << cursor.release_point.z << "), body (" << body.x << ", "
      << body.z << ")";
  EXPECT_NEAR(cursor.target[1], feet.y, 0.5f);
  // Selecting smoke and frag again places range and elevation in the frag
  // limits (the rules' 10 and 85 degrees); a full push of the range stick
  // throws further.
  InputActionSelectGrenadeType(0, 0, 0, CrcStringConst("smoke"), false, 0.0f);
  EXPECT_EQ(cursor.grenade_type, CGrenadeCursor::kTypeSmoke);
  InputActionSelectGrenadeType(0, 0, 0, CrcStringConst("frag"), false, 0.0f);
  EXPECT_EQ(cursor.grenade_type, CGrenadeCursor::kTypeFrag);
  EXPECT_EQ(cursor.range_min, 3.0f);
  EXPECT_GE(cursor.range, 3.0f);
  EXPECT_NEAR(cursor.elevation, 15.0f + (cursor.elevation_max - 15.0f) * 0.7f, 1e-3f);
  cursor.ApplyStickInput(CrcStringConst("Y_AXIS"), 0.0f, 1.0f, 1.0f);
  Frame(33);
  Frame(33);
  ASSERT_GE(cursor.path_count, 3);
  const float dx = cursor.target[0] - feet.x, dz = cursor.target[2] - feet.z;
  const float reach = std::sqrt(dx * dx + dz * dz);
  EXPECT_GT(reach, 1.5f);
  // The preview flies as the thrown grenade does (the projectile's own
  // step): it ends where it first touches the ground, or in the air where
  // its 5 s fuse runs out (25 steps of 0.2 s).
  EXPECT_TRUE(std::fabs(cursor.target[1] - feet.y) < 0.5f || cursor.path_count >= 25)
      << "rests at height " << cursor.target[1] << " after " << cursor.path_count << " points";
  // The launch follows the aim at the cursor's elevation and range.
  const float speed = std::sqrt(cursor.launch_velocity.x * cursor.launch_velocity.x +
                                cursor.launch_velocity.y * cursor.launch_velocity.y +
                                cursor.launch_velocity.z * cursor.launch_velocity.z);
  EXPECT_NEAR(speed, cursor.range, 1e-3f);
  ASSERT_GT(speed, 0.0f);
  EXPECT_NEAR(cursor.launch_velocity.y / speed, std::sin(cursor.elevation * 0.017453292f), 1e-4f);
  // The frame's grenade pass draws the preview: four vertices, two
  // triangles and four lines for each of the path's n + 4 pieces.
  const uint32_t pieces = static_cast<uint32_t>(cursor.path_count + 4);
  EXPECT_EQ(cursor.drawn_vertices, 4u * pieces);
  EXPECT_EQ(cursor.drawn_ribbon_indices, 6u * pieces);
  EXPECT_EQ(cursor.drawn_outline_indices, 8u * pieces);
  // A frag that lands within 10 of the thrower starts in the error colour.
  if (!cursor.IsTargetFarFromThrower()) {
    EXPECT_NEAR(cursor.start_colour[0], 226.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(cursor.start_colour[1], 12.0f / 255.0f, 1e-5f);
  }

  // The throw input: Alpha can throw and carries frags, so the grenade
  // order goes out with the preview's points.
  CAITeam* team = soldier->GetTeam();
  ASSERT_NE(team, nullptr);
  ASSERT_NE(team->GetAmmoPool(), nullptr);
  EXPECT_TRUE(SelectedTeamCanThrowGrenade());
  EXPECT_GT(team->GetAmmoPool()->GetCount(CAmmoPool::kFragGrenades), 0);
  CNetSession& session = CNetSession::Get();
  session.outgoing.Init(0);
  InputActionThrowGrenade(0, 0, 0, 0, false, 0.0f);
  ASSERT_GT(session.outgoing.length, 0u) << LogText();
  EXPECT_EQ(session.outgoing.payload[0], 8);
  EXPECT_GE(Logged("order grenade: kind 8 appended"), 1u);
  EXPECT_GE(Logged("cue Menu::hud_confirm"), 1u);
  session.outgoing.Init(0);
  // The throw without checks always appends for a soldier able to throw.
  InputActionGrenadeThrow(0, 0, 0, 0, false, 0.0f);
  ASSERT_GT(session.outgoing.length, 0u) << LogText();
  EXPECT_EQ(session.outgoing.payload[0], 8);
  session.outgoing.Init(0);

  // Leaving the state closes the cursor and lets go of the soldier.
  machine.SetInactive();
  EXPECT_EQ(cursor.active, 0);
  EXPECT_EQ(cursor.mode, kCursorOff);
  EXPECT_EQ(cursor.thrower, nullptr);
  // Opened again and left by the level's end: nothing of the level stays.
  machine.SetState(&machine.grenade, false);
  Frame(33);
  ReturnToShell();
  EXPECT_EQ(cursor.active, 0);
  EXPECT_EQ(cursor.thrower, nullptr);
  EXPECT_EQ(cursor.thrower_actor, nullptr);
  Quit();
}

TEST_F(GrenadeCursorSampleLevelTest, TheAimGoesOutOnceATurnAndAGoneThrowerClosesTheCursor) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  CCore* unit = CHUDController::Get().ControlledUnit();
  ASSERT_NE(unit, nullptr);
  machine.SetState(&machine.grenade, false);
  ASSERT_EQ(cursor.active, 1);
  EXPECT_NE(cursor.thrower_id, kNoNetworkId);

  // The clock stands on a turn's first frame (a session hold, a pause with
  // the state open): however many frames the cursor updates, the turn's
  // block takes the aim once.
  CClock& clock = CClock::GetGameClock();
  const uint32_t kept = clock.GetTotal();
  CNetSession& session = CNetSession::Get();
  struct Case {
    uint32_t ms;
    int sends;
  };
  for (const Case c : {Case{3300, 1}, Case{3300, 0}, Case{3333, 0}, Case{3630, 1}, Case{3630, 0}, Case{6600, 1}}) {
    SCOPED_TRACE(c.ms);
    clock.Init(c.ms);
    session.outgoing.Init(0);
    int sent = 0;
    for (int frame = 0; frame < 100; ++frame) sent += SendGrenadeAimDirection(unit, cursor.aim_direction) ? 1 : 0;
    EXPECT_EQ(sent, c.sends);
    if (c.sends > 0) {
      ASSERT_GT(session.outgoing.length, 0u);
      EXPECT_EQ(session.outgoing.payload[0], 38);
    }
  }
  // A cursor opened afresh sends on the turn it opens in.
  machine.SetInactive();
  machine.SetState(&machine.grenade, false);
  clock.Init(6600);
  EXPECT_TRUE(SendGrenadeAimDirection(unit, cursor.aim_direction));
  session.outgoing.Init(0);
  clock.Init(kept);

  // The thrower leaves the level's actors: the next update closes the
  // cursor without reading him.
  ASSERT_EQ(cursor.active, 1);
  cursor.thrower_id = cursor.thrower_id + 1000;
  cursor.Update();
  EXPECT_EQ(cursor.active, 0);
  EXPECT_EQ(cursor.thrower, nullptr);
  EXPECT_GE(Logged("the thrower is gone"), 1u);
  machine.SetInactive();
  ReturnToShell();
  Quit();
}

// A save taken while the grenade state is open (the cursor previewing and
// the aim going out each turn) loads into a fresh level with the cursor
// closed and no thrower held: the cursor is not part of the saved world. From
// the save on (the state left at once in the unsaved run, as the load leaves
// it) both runs give the same synchronisation values frame for frame.
TEST_F(GrenadeCursorSampleLevelTest,
       ASaveWithTheGrenadeStateOpenLoadsWithTheCursorClosedAndTheSameSyncValues) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  machine.SetState(&machine.grenade, false);
  ASSERT_EQ(cursor.active, 1);
  cursor.ApplyStickInput(CrcStringConst("X_AXIS"), 1.0f, 0.0f, 0.5f);
  for (int i = 0; i < 12; ++i) Frame(33);
  ASSERT_GE(cursor.path_count, 2);
  ASSERT_GE(Logged("order grenade aim: kind 38 appended"), 1u) << LogText();
  CBitBuffer saved(1 << 17);
  ASSERT_TRUE(SaveWorldSnapshot(saved, CClassTable::Get()));
  std::vector<uint8_t> bytes(saved.Data(), saved.Data() + (saved.GetPosition() + 7) / 8);
  const uint32_t at_save = ComputeRecordingSyncValue();
  machine.SetInactive();
  auto run = [&] {
    std::vector<uint32_t> syncs;
    for (int i = 0; i < 120; ++i) {
      Frame(33);
      syncs.push_back(ComputeRecordingSyncValue());
    }
    return syncs;
  };
  const std::vector<uint32_t> unsaved = run();

  ReturnToShell();
  EnterGame("outpost");
  CBitBuffer input(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(LoadWorldSnapshot(input, CClassTable::Get())) << LogText();
  EXPECT_EQ(cursor.active, 0);
  EXPECT_EQ(cursor.mode, kCursorOff);
  EXPECT_EQ(cursor.thrower, nullptr);
  EXPECT_EQ(cursor.thrower_actor, nullptr);
  EXPECT_NE(machine.Current(), &machine.grenade);
  EXPECT_EQ(ComputeRecordingSyncValue(), at_save);
  const std::vector<uint32_t> loaded = run();
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i], unsaved[i]) << "frame " << i;
  ReturnToShell();
  Quit();
}

}  // namespace
