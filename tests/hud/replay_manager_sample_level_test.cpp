// The replay controls on the sample "outpost": stepping the viewed unit
// goes round the player's live soldiers and vehicles (from a unit that is
// none of them, the first), and the overlay's drawing leaves out what the
// moment hides: nothing while the replay radar is up, the zoom and
// next-team labels while a cinematic's screen overlay is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "cinematics/cinematic_manager.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/replay_manager.h"
#include "hud/replay_overlay.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class ReplayManagerSampleLevelTest : public SampleLevelLogTest {};

TEST_F(ReplayManagerSampleLevelTest, TheNextUnitGoesRoundThePlayersUnitsAndStartsAtTheFirstFromAnyOther) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CReplayManager& replay = CReplayManager::Get();
  CHUDController& hud = CHUDController::Get();
  CCore* squad_soldier = hud.ControlledUnit();
  ASSERT_NE(squad_soldier, nullptr);
  // From an enemy (not the player's) the first of the player's units.
  CCore* enemy = CSpawnManager::Get().FindCore(CrcStringConst("enemy_1"));
  ASSERT_NE(enemy, nullptr);
  hud.SetControlledUnit(enemy, 0, false, false, true);
  replay.ViewNextUnit();
  const uint32_t first = replay.viewed_unit;
  ASSERT_NE(first, 0u);
  EXPECT_NE(first, enemy->entity_id);
  EXPECT_EQ(hud.ControlledUnit()->entity_id, first);
  // Each step views another unit until the round comes back to the first.
  std::vector<uint32_t> round{first};
  for (int step = 0; step < 40; ++step) {
    replay.ViewNextUnit();
    EXPECT_EQ(hud.ControlledUnit()->entity_id, replay.viewed_unit);
    if (replay.viewed_unit == first) break;
    round.push_back(replay.viewed_unit);
  }
  ASSERT_EQ(replay.viewed_unit, first) << "the round never came back";
  EXPECT_GE(round.size(), 2u);
  EXPECT_EQ(std::set<uint32_t>(round.begin(), round.end()).size(), round.size()) << "a unit was viewed twice";
  EXPECT_NE(std::find(round.begin(), round.end(), squad_soldier->entity_id), round.end());
  EXPECT_EQ(std::find(round.begin(), round.end(), enemy->entity_id), round.end());
  // The round again gives the same order.
  for (size_t i = 1; i < round.size(); ++i) {
    replay.ViewNextUnit();
    EXPECT_EQ(replay.viewed_unit, round[i]) << i;
  }
  hud.SetControlledUnit(squad_soldier, 0, false, false, true);
  ReturnToShell();
  Quit();
}

TEST_F(ReplayManagerSampleLevelTest, TheRadarHidesTheOverlayAndACinematicOverlayHidesTwoLabels) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CReplayManager& replay = CReplayManager::Get();
  CGameStatus& status = CGameStatus::Get();
  CCinematicManager& cinematics = CCinematicManager::Get();
  ASSERT_NE(replay.Overlay(), nullptr);
  // Any buffer stands for a playing recording while nothing runs a frame.
  CBitBuffer* const saved = status.playback_buffer;
  status.playback_buffer = reinterpret_cast<CBitBuffer*>(&replay);
  // The cinematic's screen overlay counts while its blend is above 0 and
  // not fading out.
  struct Case {
    const char* what;
    bool radar;
    float letterbox_blend, letterbox_rate;
    bool drawn, zoom_and_next_team;
  };
  const Case cases[] = {
      {"plain", false, 0.0f, 0.0f, true, true},
      {"radar up", true, 0.0f, 0.0f, false, false},
      {"cinematic overlay fading in", false, 0.5f, 1.0f, true, false},
      {"cinematic overlay shown", false, 1.0f, 0.0f, true, false},
      {"cinematic overlay fading out", false, 0.5f, -1.0f, true, true},
  };
  for (const Case& c : cases) {
    replay.radar_open = c.radar ? 1 : 0;
    cinematics.letterbox_blend = c.letterbox_blend;
    cinematics.letterbox_rate = c.letterbox_rate;
    const uint32_t before = replay.draws;
    replay.Draw(nullptr);
    EXPECT_EQ(replay.draws - before, c.drawn ? 1u : 0u) << c.what;
    const CReplayOverlay& overlay = *replay.Overlay();
    if (c.drawn) {
      EXPECT_TRUE(overlay.title_drawn) << c.what;
      EXPECT_EQ(overlay.zoom_label_drawn, c.zoom_and_next_team) << c.what;
      EXPECT_EQ(overlay.next_team_label_drawn, c.zoom_and_next_team) << c.what;
      // Restart, jump time, pause or play, quit and full screen always;
      // "enter game" when the status allows it.
      const uint32_t always = 5u + (status.CanRestart() ? 1u : 0u);
      EXPECT_EQ(overlay.labels_drawn, always + (c.zoom_and_next_team ? 2u : 0u)) << c.what;
    }
  }
  replay.radar_open = 0;
  cinematics.letterbox_blend = cinematics.letterbox_rate = 0.0f;
  status.playback_buffer = saved;
  ReturnToShell();
  Quit();
}

}  // namespace
