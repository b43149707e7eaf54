// The GPS map's zoom and pan actions and the radar's change of faction on
// the sample level "outpost": the zoom target of the controlled team's view
// from a stick or a button while the view is open, the pan along the
// binding's axis from a stick only, and the radar stepping through the
// faction list and rebuilding its units.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/level/sample_level_pad_test.h"
#include "core/text/crc_string.h"
#include "hud/gps_map.h"
#include "hud/hud_state_machine.h"
#include "hud/unit_selection.h"
#include "input/input_action_handlers.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"

namespace {

class GPSRadarHandlersSampleLevelTest : public SampleLevelPadTest {
 protected:
  void EnterOutpost() {
    StartUp();
    pads_.Plug(0, true);
    EnterGame("outpost");
  }
  CGPSMapView* View() const { return GPSMapViewOf(GetControlledUnitTeam()); }
};

TEST_F(GPSRadarHandlersSampleLevelTest, TheZoomAndPanMoveTheOpenViewOfTheControlledTeam) {
  EnterOutpost();
  CGPSMapView* view = View();
  ASSERT_NE(view, nullptr);
  const uint32_t in = CrcStringConst("in");
  const uint32_t out = CrcStringConst("out");
  const uint32_t x_axis = CrcStringConst("X_AXIS");
  const uint32_t y_axis = CrcStringConst("Y_AXIS");
  // Closed, the view takes neither.
  EXPECT_FALSE(InputActionGPSZoom(0, 0, 0, in, false, 0.0f));
  EXPECT_FALSE(InputActionGPSPan(0, 0, 0, x_axis, true, 1.0f));
  EXPECT_EQ(view->zoom[1], 0.0f);
  EXPECT_EQ(view->pan[2], 0.0f);
  EXPECT_EQ(view->pan[3], 0.0f);

  // The GPS state has the soldier take the map out; it opens.
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  machine.SetState(&machine.gps, false);
  for (int frame = 0; frame < 60 && view->active == 0; ++frame) Frame(33);
  ASSERT_NE(view->active, 0) << LogText();

  struct ZoomCase {
    uint32_t parameter;
    bool analog;
    float value;
    float target;
  } zooms[] = {
      {in, false, 0.0f, 0.4f},    // a button: "in"
      {out, false, 1.0f, -0.4f},  // any other word, whatever the value
      {in, true, 0.5f, 0.2f},     // a stick: its value times 0.4
      {out, true, -1.0f, -0.4f},
  };
  for (const ZoomCase& c : zooms) {
    EXPECT_FALSE(InputActionGPSZoom(0, 0, 0, c.parameter, c.analog, c.value));
    EXPECT_FLOAT_EQ(view->zoom[1], c.target) << c.analog << " " << c.value;
  }

  // The pan moves the target along its axis as the map's pan step does; a
  // button, or a word naming no axis, leaves it.
  float x = view->pan[2], y = view->pan[3];
  GPSPanTarget(view->zoom[0], 1.0f, 0.0f, x, y);
  EXPECT_FALSE(InputActionGPSPan(0, 0, 0, x_axis, true, 1.0f));
  EXPECT_FLOAT_EQ(view->pan[2], x);
  EXPECT_FLOAT_EQ(view->pan[3], y);
  EXPECT_NE(view->pan[2], 0.0f);
  GPSPanTarget(view->zoom[0], 0.0f, -1.0f, x, y);
  EXPECT_FALSE(InputActionGPSPan(0, 0, 0, y_axis, true, -1.0f));
  EXPECT_FLOAT_EQ(view->pan[2], x);
  EXPECT_FLOAT_EQ(view->pan[3], y);
  EXPECT_NE(view->pan[3], 0.0f);
  EXPECT_FALSE(InputActionGPSPan(0, 0, 0, x_axis, false, 1.0f));
  EXPECT_FALSE(InputActionGPSPan(0, 0, 0, in, true, 1.0f));
  EXPECT_FLOAT_EQ(view->pan[2], x);
  EXPECT_FLOAT_EQ(view->pan[3], y);
  EXPECT_EQ(Logged("stand-in: radar, GPS"), 0u);
}

TEST_F(GPSRadarHandlersSampleLevelTest, TheRadarStepsThroughTheFactionListAndRebuildsItsUnits) {
  EnterOutpost();
  std::vector<uint32_t> order;
  for (const CFaction* faction : CFactionManager::Get().Factions()) order.push_back(faction->name);
  ASSERT_GE(order.size(), 2u);
  CPlayerManager& players = CPlayerManager::Get();
  // From a faction the list does not hold: the first.
  players.radar_faction = CrcStringConst("Nobody");
  EXPECT_FALSE(InputActionRadarChangeFaction(0, 0, 0, 0, false, 0.0f));
  EXPECT_EQ(players.radar_faction, order[0]);
  // Each press the next, and after the last the first again.
  for (size_t i = 1; i <= order.size(); ++i) {
    InputActionRadarChangeFaction(0, 0, 0, 0, false, 0.0f);
    EXPECT_EQ(players.radar_faction, order[i % order.size()]) << i;
  }
  // The radar's units are those of the faction it shows: Alpha's leader
  // while it shows the Allies, not while it shows another.
  const uint32_t soldier_a = CrcStringConst("soldier_a");
  auto shows_soldier_a = [&] {
    const std::vector<uint32_t>& units = players.GetDisplayedUnits(true);
    return std::find(units.begin(), units.end(), soldier_a) != units.end();
  };
  for (size_t i = 0; i < order.size() && players.radar_faction != CrcStringConst("Allies"); ++i)
    InputActionRadarChangeFaction(0, 0, 0, 0, false, 0.0f);
  ASSERT_EQ(players.radar_faction, CrcStringConst("Allies"));
  EXPECT_TRUE(shows_soldier_a());
  InputActionRadarChangeFaction(0, 0, 0, 0, false, 0.0f);
  EXPECT_NE(players.radar_faction, CrcStringConst("Allies"));
  EXPECT_FALSE(shows_soldier_a());
  EXPECT_GE(Logged("InputActionRadarChangeFaction: the radar shows faction"), order.size() + 1);
}

}  // namespace
