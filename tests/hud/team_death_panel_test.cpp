// The team-death panel: its fade between hidden and shown states, the state
// rules of its per-frame step, and the talking-player list, which looks at
// each of the 8 session slots once whatever player count the session holds.
#include <gtest/gtest.h>

#include "hud/gameplay_input_context.h"
#include "hud/team_death_panel.h"
#include "net/slot_table.h"

namespace {

class TeamDeathPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameplayContextPanel();
    CTeamDeathPanel::Get().Reset();
  }
  void TearDown() override {
    ResetGameplayContextPanel();
    CTeamDeathPanel::Get().Reset();
  }
};

TEST_F(TeamDeathPanelTest, StatesFadeTheMessageInAndOut) {
  CTeamDeathPanel& panel = CTeamDeathPanel::Get();
  struct Step {
    int32_t state;
    float fade_seconds;
    float target, rate, alpha;
  };
  const Step steps[] = {
      {1, 0.5f, 1.0f, 1.0f, 0.5f},    // hidden to select: one second to full
      {1, 0.25f, 1.0f, 1.0f, 0.75f},  // the same state again restarts nothing
      {3, 0.5f, 1.0f, 1.0f, 1.0f},    // between two shown states the target stays
      {0, 0.5f, 0.0f, -1.0f, 0.5f},   // to hidden: the rate is the way down
      {9, 2.0f, 1.0f, 0.5f, 1.0f},    // a state outside 0..4 is stored without a text
  };
  for (const Step& step : steps) {
    panel.SetState(step.state);
    panel.StepFade(step.fade_seconds);
    EXPECT_EQ(GameplayPanel().state, step.state);
    EXPECT_FLOAT_EQ(panel.alpha_target, step.target) << step.state;
    EXPECT_FLOAT_EQ(panel.alpha_rate, step.rate) << step.state;
    EXPECT_FLOAT_EQ(panel.alpha, step.alpha) << step.state;
  }
  EXPECT_EQ(CTeamDeathPanel::StateKey(9), 0u);
  EXPECT_EQ(CTeamDeathPanel::StateKey(0), 0u);
  EXPECT_NE(CTeamDeathPanel::StateKey(1), 0u);
}

TEST_F(TeamDeathPanelTest, ThePanelStateFollowsTheUnitsAndTheSpectatorMode) {
  const CTeamDeathPanel& panel = CTeamDeathPanel::Get();
  GameplayPanel().state = CTeamDeathPanel::kSelect;
  struct Case {
    const char* what;
    bool controlled;
    int32_t spectator;
    bool squad, own, spectated, reinforcements;
    int32_t state;
  };
  const Case cases[] = {
      {"permanent spectator", false, 2, false, true, true, true, 0},
      {"controlled", true, 0, false, false, false, true, 0},
      {"controlled while watching, reinforcements", true, 1, false, false, false, true, 4},
      {"controlled while watching, squad", true, 1, true, false, false, true, 0},
      {"nothing left but reinforcements", false, 0, false, false, false, true, 4},
      {"watching with units to watch", false, 1, true, false, true, false, 2},
      {"watching without", false, 1, true, false, false, false, 3},
      {"squad, nothing controlled: the state stays", false, 0, true, false, false, true, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(panel.NextState(c.controlled, c.spectator, c.squad, c.own, c.spectated, c.reinforcements), c.state)
        << c.what;
}

TEST_F(TeamDeathPanelTest, TalkingPlayersAreTheEightSlotsOnceWithoutTheLocalOne) {
  CNetSlotTable table;
  bool talking[CTeamDeathPanel::kTalkingSlots] = {};
  for (int32_t i = 0; i < CNetSlotTable::kSlots; ++i) {
    table.slots[i].flags = 0;  // in use
    talking[i] = true;
  }
  table.slots[2].flags = kSlotLocal;
  table.slots[5].flags = kSlotFree;
  talking[6] = false;
  int32_t out[CTeamDeathPanel::kTalkingSlots] = {};
  const int32_t n = CollectTalkingPlayers(table, talking, out);
  ASSERT_EQ(n, 5);
  const int32_t expected[] = {0, 1, 3, 4, 7};
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(out[i], expected[i]);
}

}  // namespace
