// The world objects in the program's own path: the sample level "outpost"
// through the real package request applies its weapon chunks (and refuses
// its short one), the level after it starts from the built-in records, and
// the debug console reaches the records and the game objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/level/sample_level_driver.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "world/game_object.h"
#include "world/weapon_record.h"

namespace {

class WorldSampleLevelTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    kept_level_ = GetLogLevel();
    SetLogLevel(LogLevel::Debug);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      log_.push_back(std::string(category) + ": " + text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
    SampleLevelDriverTest::TearDown();
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> log_;
  LogLevel kept_level_ = LogLevel::Info;
};

TEST_F(WorldSampleLevelTest, TheOutpostsWeaponChunksApplyAndTheNextLevelStartsFromTheBuiltInRecords) {
  StartUp();
  const int m4 = FindWeaponIdByName(CrcStringConst("M4"));
  ASSERT_EQ(m4, 1);
  EnterGame("outpost");
  const CWeaponRecord* record = GetWeaponRecord(m4);
  EXPECT_EQ(record->magazineSize, 40);
  EXPECT_EQ(record->burstMax, 6);
  EXPECT_FLOAT_EQ(record->shotInterval, 0.15f);
  EXPECT_FLOAT_EQ(record->damageRating, 1.5f);
  EXPECT_TRUE(Logged("overrides weapon 1 (magazine 40"));
  // The short chunk is refused with the file and chunk named; the saw keeps
  // its built-in magazine.
  EXPECT_TRUE(Logged("weapon chunk at offset"));
  EXPECT_TRUE(Logged("refused: 12 bytes, a weapon override needs 108"));
  EXPECT_EQ(GetWeaponRecord(8)->magazineSize, 200);

  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Record M4"));
  EXPECT_TRUE(Logged("weapon 1 M4: magazine 40"));
  ReturnToShell();

  EnterGame("range");
  EXPECT_EQ(GetWeaponRecord(m4)->magazineSize, 30);
  EXPECT_FLOAT_EQ(GetWeaponRecord(m4)->damageRating, 1.0f);
  ReturnToShell();
  Quit();
}

TEST_F(WorldSampleLevelTest, TheConsoleListsAndDamagesGameObjectsByName) {
  StartUp();
  EnterGame("outpost");
  // A game object of the running level, in its memory.
  auto* crate = new CGameObject;
  crate->SetName("console_crate");
  crate->SetHitPoints(60, 100, 7);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Object.List"));
  EXPECT_TRUE(Logged("CGameObject id"));
  EXPECT_TRUE(Logged("hit points 60 of 100, vulnerability -1"));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage console_crate 25"));
  EXPECT_TRUE(Logged("damage 25 taken; hit points 35, damage level 34"));
  EXPECT_EQ(crate->HitPoints(), 35);
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage console_crate 100"));
  EXPECT_TRUE(Logged("hit points 0, damage level 0, sub-model 0x00000000, destroyed"));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage nothing_here 5"));
  EXPECT_TRUE(Logged("no game object named nothing_here"));
  crate->Release();
  ReturnToShell();
  Quit();
}

}  // namespace
