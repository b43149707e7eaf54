// The orders of a controlled vehicle on the outpost's jeep: without a
// vehicle they are refused with the deny cue; with the jeep controlled the
// move sends kind 34 to the vehicle move cursor's point, the fire order
// kind 35 for the machine gun, the smoke launcher and (once, until the
// precision state is aimed again) the main gun, and the axis sets the move
// cursor's input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/level/sample_level_pad_test.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/precision_cursor.h"
#include "hud/vehicle_move_cursor.h"
#include "input/input_action_handlers.h"
#include "net/net_session.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class VehicleOrdersSampleLevelTest : public SampleLevelPadTest {};

TEST_F(VehicleOrdersSampleLevelTest, TheJeepTakesMoveAndFireOrdersAndASoldierIsRefused) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CNetSession& session = CNetSession::Get();
  CHUDController& hud = CHUDController::Get();
  CCore* soldier = hud.ControlledUnit();
  ASSERT_NE(soldier, nullptr);

  // A soldier has no vehicle to order.
  session.outgoing.Init(0);
  InputActionVehicleMoveOrder(0, 0, 0, 0, false, 0.0f);
  InputActionVehicleFireOrder(0, 0, 0, CrcStringConst("smoke"), false, 0.0f);
  EXPECT_EQ(session.outgoing.length, 0u);
  EXPECT_GE(Logged("cue Menu::hud_deny"), 2u);

  CCore* jeep = CSpawnManager::Get().FindCore(CrcStringConst("jeep"));
  ASSERT_NE(jeep, nullptr);
  ASSERT_NE(jeep->GetAIActor(), nullptr);
  ASSERT_NE(jeep->GetAIActor()->AsVehicle(), nullptr);
  hud.SetControlledUnit(jeep, 0, false, false, true);
  ASSERT_EQ(hud.ControlledUnit(), jeep);

  // The axis steers the move cursor's stick; a non-finite value is ignored.
  CVehicleMoveCursor& cursor = GetVehicleMoveCursor();
  InputActionVehicleMoveCursorAxis(0, 0, 0, CrcStringConst("X_AXIS"), false, 0.5f);
  InputActionVehicleMoveCursorAxis(0, 0, 0, CrcStringConst("Y_AXIS"), false, -0.25f);
  InputActionVehicleMoveCursorAxis(0, 0, 0, CrcStringConst("X_AXIS"), false,
                                   std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(cursor.raw_stick[0], 0.5f);
  EXPECT_EQ(cursor.raw_stick[1], -0.25f);

  // Move: one 17-byte record of kind 34.
  cursor.position = Vector3{2.0f, 0.0f, 3.0f};
  session.outgoing.Init(0);
  InputActionVehicleMoveOrder(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(session.outgoing.length, 17u);
  EXPECT_GE(Logged("order vehicle move: kind 34"), 1u) << LogText();

  // Fire: the machine gun, the smoke launcher, then the main gun once.
  struct FireCase {
    const char* word;
    uint32_t bytes;
    const char* line;
  };
  CPrecisionCursor::Get().mode = CPrecisionCursor::kAimed;
  const FireCase cases[] = {
      {"burst", 34u, "order vehicle fire: kind 35, fire kind 1"},
      {"smoke", 34u, "order vehicle fire: kind 35, fire kind 2"},
      {"precision", 34u, "order vehicle fire: kind 35, main gun"},
      // The shot is taken: the precision state is in its fired mode.
      {"precision", 0u, nullptr},
  };
  for (const FireCase& c : cases) {
    session.outgoing.Init(0);
    InputActionVehicleFireOrder(0, 0, 0, CrcString(0, c.word), false, 0.0f);
    EXPECT_EQ(session.outgoing.length, c.bytes) << c.word;
    if (c.line != nullptr) {
      EXPECT_GE(Logged(c.line), 1u) << c.word;
    }
  }
  EXPECT_EQ(CPrecisionCursor::Get().mode, CPrecisionCursor::kFired);

  hud.SetControlledUnit(soldier, 0, false, false, true);
  ReturnToShell();
  // The level's end clears the move cursor.
  EXPECT_EQ(GetVehicleMoveCursor().raw_stick[0], 0.0f);
  EXPECT_EQ(GetVehicleMoveCursor().position.x, 0.0f);
  EXPECT_EQ(GetVehicleMoveCursor().mesh, nullptr);
  Quit();
}

}  // namespace
