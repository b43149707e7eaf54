// Shell -> Game -> Shell -> Game -> Shell on "outpost": the game-mode
// registry and the save-point registry live for the whole run, so a level's
// teardown must leave both empty. Each level sees only its own save points
// and mode objects (ids from 0 again), never what the last level left.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/level/sample_level_driver.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "world/mode_object.h"

namespace {

// What a level's registries hold at one moment.
struct ModeLists {
  uint32_t modules = 0;
  uint32_t objects = 0;
  uint8_t loading = 0;
  size_t save_points = 0;
  uint8_t running = 0;
  std::vector<uint32_t> save_point_keys;
  std::vector<int32_t> object_ids;
};

ModeLists CurrentModeLists() {
  ModeLists lists;
  const CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  lists.modules = registry.ModuleCount();
  lists.objects = registry.ObjectCount();
  lists.loading = registry.loading;
  for (const auto& object : registry.Objects()) lists.object_ids.push_back(object->id);
  CSavePointManager& points = CSavePointManager::Get();
  lists.save_points = points.SavePoints().size();
  lists.running = points.active;
  for (const CSavePointManager::SavePoint& point : points.SavePoints()) lists.save_point_keys.push_back(point.key);
  return lists;
}

class ModeListsLifetimeTest : public SampleLevelDriverTest {
 protected:
  static constexpr uint32_t kGameFrames = 90;
  static constexpr uint32_t kShellFrames = 5;

  // One level: its lists while it runs, then after the change back to the
  // front end.
  void Cycle(ModeLists& in_game, ModeLists& in_shell) {
    EnterGame("outpost");
    for (uint32_t i = 1; i < kGameFrames; ++i) Frame(33);
    in_game = CurrentModeLists();
    ReturnToShell();
    for (uint32_t i = 1; i < kShellFrames; ++i) Frame(33);
    in_shell = CurrentModeLists();
  }
};

TEST_F(ModeListsLifetimeTest, ALevelsTeardownEmptiesTheModeAndSavePointLists) {
  StartUp();
  for (uint32_t i = 1; i < kShellFrames; ++i) Frame(33);
  ModeLists game[2];
  ModeLists shell[2];
  for (int i = 0; i < 2; ++i) Cycle(game[i], shell[i]);
  Quit();
  for (int i = 0; i < 2; ++i) {
    // While the level runs: loaded, bracketed by the HUD, its save point
    // registered.
    EXPECT_EQ(game[i].loading, 0) << "level " << i;
    EXPECT_EQ(game[i].running, 1) << "level " << i;
    EXPECT_GE(game[i].save_points, 1u) << "level " << i;
    // Mode objects are numbered by their place from 0 in each level.
    for (size_t id = 0; id < game[i].object_ids.size(); ++id)
      EXPECT_EQ(game[i].object_ids[id], static_cast<int32_t>(id)) << "level " << i;
    // Back in the front end nothing of the level is left.
    EXPECT_EQ(shell[i].modules, 0u) << "level " << i;
    EXPECT_EQ(shell[i].objects, 0u) << "level " << i;
    EXPECT_EQ(shell[i].loading, 1) << "level " << i;
    EXPECT_EQ(shell[i].save_points, 0u) << "level " << i;
    EXPECT_EQ(shell[i].running, 0) << "level " << i;
  }
  // The second run holds what the first held, nothing added from it.
  EXPECT_EQ(game[1].save_point_keys, game[0].save_point_keys);
  EXPECT_EQ(game[1].objects, game[0].objects);
  EXPECT_EQ(game[1].modules, game[0].modules);
}

}  // namespace
