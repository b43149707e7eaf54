// The outpost's match saved mid-match as the player saves the game, with a
// flag carried, a charge armed on its fuse and the east room's hill held by
// the Axis for a while, and started again from that saved game: the flag is
// still carried by the same soldier, the charge still counts down and the
// hill's held time goes on; every value the consoles compare goes frame for
// frame as in the run that was never saved, and the game-mode objects end
// the same (the charge blows in both).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "app/saved_game_resume.h"
#include "app/saved_game_write.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/explosives.h"
#include "world/flag.h"
#include "world/hill.h"
#include "world/mode_object.h"

namespace {

class GameModeMatchSavedGameTest : public SavedGameResumeTest<SampleLevelLogTest> {
 protected:
  static CGameModeRegistry& Registry() { return CScriptManager::Get().GameModeRegistry(); }
  template <class Kind>
  static Kind* First(uint32_t type) {
    for (const auto& object : Registry().Objects())
      if (object->type_id == type) return static_cast<Kind*>(object.get());
    return nullptr;
  }
  static const CFlag* CarriedFlag() {
    for (const auto& object : Registry().Objects())
      if (object->type_id == kModeFlag && static_cast<const CFlag&>(*object).Carrier() != nullptr)
        return static_cast<const CFlag*>(object.get());
    return nullptr;
  }
  static const CExplosiveItem* ArmedCharge() {
    for (const auto& object : Registry().Objects())
      if (object->type_id == kModeExplosiveItem && static_cast<const CExplosiveItem&>(*object).fuse_running != 0)
        return static_cast<const CExplosiveItem*>(object.get());
    return nullptr;
  }
  static float AxisHeldSeconds() {
    const CHill* hill = First<CHill>(kModeHill);
    if (hill == nullptr) return -1.0f;
    for (const HillFactionRecord& record : hill->records)
      if (record.faction == CrcString(0, "Axis")) return record.held_seconds;
    return -1.0f;
  }
  // The registry's saved share (its values, then its references): what a
  // saved game would hold of the game-mode objects now.
  static std::vector<uint8_t> RegistryShare() {
    std::vector<uint8_t> bytes(1 << 16);
    CBitBuffer stream(bytes.data(), bytes.size(), false);
    EXPECT_TRUE(Registry().Serialize(stream, 2));
    EXPECT_TRUE(Registry().Serialize(stream, 4));
    bytes.resize((stream.GetPosition() + 7) / 8);
    return bytes;
  }
};

TEST_F(GameModeMatchSavedGameTest, AFlagCarriedAChargeArmedAndAHillHalfHeldComeBackInStep) {
  StartUp();
  EnterGame("outpost_match");
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("GameMode.Use soldier_a match_allies_stand"));
  ASSERT_TRUE(ExecuteConsoleCommand("GameMode.Use soldier_e match_line_charge"));
  for (int frame = 0; frame < 20; ++frame) Frame(33);
  const CFlag* flag = CarriedFlag();
  const CExplosiveItem* charge = ArmedCharge();
  ASSERT_NE(flag, nullptr) << LogText();
  ASSERT_NE(charge, nullptr) << LogText();
  const int32_t flag_id = flag->id;
  const uint32_t carrier = flag->Carrier()->entity_id;
  const int32_t charge_id = charge->id;
  const float fuse = charge->fuse;
  const float held = AxisHeldSeconds();
  ASSERT_GT(held, 0.0f);
  ASSERT_GT(fuse, 1.0f);

  // The fuse (4 s, armed 20 frames before the save) runs out in both runs,
  // some 100 frames after the save.
  constexpr int kFrames = 105;
  ASSERT_NO_FATAL_FAILURE(SaveTheRunningGame());
  const std::vector<Values> uninterrupted = RunValues(kFrames);
  const std::vector<uint8_t> share = RegistryShare();
  ASSERT_EQ(Logged("detonates at"), 1u) << LogText();

  ASSERT_NO_FATAL_FAILURE(StartFromTheSavedGame("outpost_match"));
  std::vector<Values> resumed{Now()};
  const CFlag* read_flag = CarriedFlag();
  ASSERT_NE(read_flag, nullptr);
  EXPECT_EQ(read_flag->id, flag_id);
  EXPECT_EQ(read_flag->Carrier()->entity_id, carrier);
  const CExplosiveItem* read_charge = ArmedCharge();
  ASSERT_NE(read_charge, nullptr);
  EXPECT_EQ(read_charge->id, charge_id);
  EXPECT_LT(read_charge->fuse, fuse);
  EXPECT_GE(AxisHeldSeconds(), held);
  for (const Values& values : RunValues(kFrames - 1)) resumed.push_back(values);
  ExpectSameRun(resumed, uninterrupted);
  EXPECT_EQ(Logged("detonates at"), 1u) << LogText();
  EXPECT_EQ(RegistryShare(), share);
  ReturnToShell();
  Quit();
}

}  // namespace
