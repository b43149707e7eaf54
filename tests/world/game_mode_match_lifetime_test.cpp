// The outpost's match left for the front end with a flag carried and a
// charge on its fuse, then played again, twice: nothing of the first match
// outlives its level (no game-mode object, no soldier's inventory, no module,
// no rubble anchor or rubble; the address sanitiser checks what was freed),
// and the next game builds the same objects again from the level's data, the
// flag back at its stand and the charge not armed.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/explosives.h"
#include "world/flag.h"
#include "world/mode_object.h"
#include "world/world_services.h"

namespace {

class GameModeMatchLifetimeTest : public SampleLevelLogTest {
 protected:
  static CGameModeRegistry& Registry() { return CScriptManager::Get().GameModeRegistry(); }
  // How many objects of each type the registry holds.
  static std::map<uint32_t, int> CountsByType() {
    std::map<uint32_t, int> counts;
    for (const auto& object : Registry().Objects()) ++counts[object->type_id];
    return counts;
  }
  static int CarriedFlags() {
    int carried = 0;
    for (const auto& object : Registry().Objects())
      if (object->type_id == kModeFlag && static_cast<const CFlag&>(*object).Carrier() != nullptr) ++carried;
    return carried;
  }
  static int ArmedCharges() {
    int armed = 0;
    for (const auto& object : Registry().Objects())
      if (object->type_id == kModeExplosiveItem && static_cast<const CExplosiveItem&>(*object).fuse_running != 0)
        ++armed;
    return armed;
  }
  // The level entered and its first second played: the stands have made
  // their flags by then.
  void EnterTheMatch() {
    EnterGame("outpost_match");
    for (int frame = 0; frame < 30; ++frame) Frame(33);
  }
  // A flag taken from the Allies' stand and a charge planted on the line,
  // with a few frames for both to take.
  void CarryAFlagAndArmACharge() {
    ASSERT_TRUE(ExecuteConsoleCommand("GameMode.Use soldier_a match_allies_stand"));
    ASSERT_TRUE(ExecuteConsoleCommand("GameMode.Use soldier_e match_line_charge"));
    for (int frame = 0; frame < 10; ++frame) Frame(33);
    ASSERT_EQ(CarriedFlags(), 1) << LogText();
    ASSERT_EQ(ArmedCharges(), 1) << LogText();
    ASSERT_GE(CountsByType()[kModeUnitInventory], 1) << LogText();
  }
  static void ExpectNothingOfTheMatchLeft() {
    EXPECT_TRUE(Registry().Objects().empty());
    EXPECT_EQ(Registry().ModuleCount(), 0u);
    EXPECT_TRUE(Registry().Modules().empty());
    EXPECT_TRUE(CSpawnManager::Get().rubble_anchors.empty());
    EXPECT_TRUE(CSpawnManager::Get().rubble_objects.empty());
  }
};

TEST_F(GameModeMatchLifetimeTest, NoModeObjectInventoryOrRubbleOutlivesTheMatch) {
  StartUp();
  EnterTheMatch();
  const std::map<uint32_t, int> built = CountsByType();
  const uint32_t modules = Registry().ModuleCount();
  ASSERT_GE(built.count(kModeFlagStand), 1u) << LogText();
  ASSERT_GE(built.count(kModeFlag), 1u);
  ASSERT_GE(built.count(kModeExplosiveItem), 1u);
  ASSERT_GT(modules, 0u);
  EXPECT_EQ(CarriedFlags(), 0);
  EXPECT_EQ(ArmedCharges(), 0);
  ASSERT_NO_FATAL_FAILURE(CarryAFlagAndArmACharge());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ReturnToShell();
    ExpectNothingOfTheMatchLeft();
    EnterTheMatch();
    // Built again from the data: the same objects (the inventories the
    // level's charges start in among them), nothing carried or armed.
    EXPECT_EQ(CountsByType(), built);
    EXPECT_EQ(Registry().ModuleCount(), modules);
    EXPECT_EQ(CarriedFlags(), 0);
    EXPECT_EQ(ArmedCharges(), 0);
    ASSERT_NO_FATAL_FAILURE(CarryAFlagAndArmACharge());
  }
  ReturnToShell();
  ExpectNothingOfTheMatchLeft();
  Quit();
}

}  // namespace
