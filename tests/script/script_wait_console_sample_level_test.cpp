// "Script.Wait" on the sample level "outpost": the level script waits on a
// trigger of a class built from the console's arguments and sets the named
// manual trigger once it is true; unknown classes, bad arguments and
// unknown manual triggers are refused with a message. The unit and combat
// triggers that no level record makes are waited on the same way.
#include <gtest/gtest.h>

#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "script/manual_trigger.h"
#include "script/recent_explosions.h"
#include "script/script_manager.h"

namespace {

using ScriptWaitConsoleTest = SampleLevelLogTest;

TEST_F(ScriptWaitConsoleTest, AnExplosionAtThePointSetsTheManualTriggerOnce) {
  StartUp();
  EnterGame("outpost");
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Script.Wait outpost_signal CExplosionTrigger -4 0 -7.5 3 0"));
  EXPECT_EQ(Logged("waits on CExplosionTrigger to set outpost_signal"), 1u) << LogText();
  for (int i = 0; i < 3; ++i) Frame(33);
  const CManualTrigger* manual = CManualTrigger::FindByName(CrcStringConst("outpost_signal"));
  ASSERT_NE(manual, nullptr);
  EXPECT_FALSE(manual->GetValue());
  // A smoke grenade's blast (kind 2) is not the frag the trigger waits for.
  CRecentExplosion smoke;
  smoke.position = Vector3{-4.0f, 0.0f, -7.0f};
  smoke.radius_squared = 1.0f;
  smoke.kind = 2;
  AddRecentExplosion(smoke);
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_FALSE(manual->GetValue());
  CRecentExplosion frag = smoke;
  frag.kind = 0;
  AddRecentExplosion(frag);
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_TRUE(manual->GetValue());
  EXPECT_EQ(Logged("the CExplosionTrigger waited on is true: manual trigger"), 1u) << LogText();
  Quit();
}

// A soldier's change of health state reaches the soldier-damage trigger of
// his side only (the soldier sends it through the script manager).
TEST_F(ScriptWaitConsoleTest, AWoundedSoldierSetsTheDamageTriggerOfHisSideOnly) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 3; ++i) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Script.Wait tAlphaBlast CSoldierDamageTrigger 0"));
  ASSERT_TRUE(ExecuteConsoleCommand("Script.Wait tDanBlast CSoldierDamageTrigger 1"));
  const CManualTrigger* player_side = CManualTrigger::FindByName(CrcStringConst("tAlphaBlast"));
  const CManualTrigger* enemy_side = CManualTrigger::FindByName(CrcStringConst("tDanBlast"));
  ASSERT_NE(player_side, nullptr);
  ASSERT_NE(enemy_side, nullptr);
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_FALSE(player_side->GetValue());
  EXPECT_FALSE(enemy_side->GetValue());
  log_.clear();
  // The guard, of the opposing side (1), is wounded.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 1 enemy_1"));
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_FALSE(player_side->GetValue()) << LogText();
  EXPECT_TRUE(enemy_side->GetValue()) << LogText();
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 2 soldier_a"));
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_TRUE(player_side->GetValue()) << LogText();
  EXPECT_EQ(Logged("the CSoldierDamageTrigger waited on is true"), 2u) << LogText();
  Quit();
}

TEST_F(ScriptWaitConsoleTest, AFragThrownSetsTheManualTriggerASmokeDoesNot) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 3; ++i) Frame(33);
  log_.clear();
  // Frag grenades (kind 1) only, wherever they are thrown.
  ASSERT_TRUE(ExecuteConsoleCommand("Script.Wait outpost_signal CAIGrenadeThrownTrigger 1"));
  EXPECT_EQ(Logged("waits on CAIGrenadeThrownTrigger to set outpost_signal"), 1u) << LogText();
  const CManualTrigger* manual = CManualTrigger::FindByName(CrcStringConst("outpost_signal"));
  ASSERT_NE(manual, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw smoke -4 1.5 -3 -4 0 -7.5"));
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_FALSE(manual->GetValue()) << LogText();
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw frag -4 1.5 -3 -4 0 -7.5"));
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_TRUE(manual->GetValue()) << LogText();
  EXPECT_EQ(Logged("the CAIGrenadeThrownTrigger waited on is true"), 1u);
}

TEST_F(ScriptWaitConsoleTest, RefusalsNameWhatIsWrong) {
  StartUp();
  EnterGame("outpost");
  log_.clear();
  struct Case {
    const char* command;
    const char* message;
  };
  const Case cases[] = {
      {"Script.Wait tAlphaBlast CNoSuchTrigger", "no trigger class CNoSuchTrigger"},
      {"Script.Wait no_such_manual CFadingTrigger", "no manual trigger named no_such_manual"},
      {"Script.Wait tAlphaBlast CExplosionTrigger 1 2", "usage: Script.Wait MANUAL CExplosionTrigger"},
      {"Script.Wait tAlphaBlast CExplosionTrigger nobody 3", "usage: Script.Wait MANUAL CExplosionTrigger"},
      {"Script.Wait tAlphaBlast CIssueCommandTrigger 40", "usage: Script.Wait MANUAL CIssueCommandTrigger"},
      {"Script.Wait tAlphaBlast CFadingTrigger extra", "usage: Script.Wait MANUAL CFadingTrigger"},
      // a cinematic event id is kept in 16 bits: a larger one, or none, is refused
      {"Script.Wait tAlphaBlast CCinematicTrigger 65536", "usage: Script.Wait MANUAL CCinematicTrigger"},
      {"Script.Wait tAlphaBlast CCinematicTrigger -1", "usage: Script.Wait MANUAL CCinematicTrigger"},
      {"Script.Wait tAlphaBlast CCinematicLoadedTrigger 74565", "usage: Script.Wait MANUAL CCinematicLoadedTrigger"},
      {"Script.Wait tAlphaBlast CCinematicLoadedTrigger 3 4", "usage: Script.Wait MANUAL CCinematicLoadedTrigger"},
      {"Script.Wait tAlphaBlast CUnsafeGrenadeTrigger 3", "usage: Script.Wait MANUAL CUnsafeGrenadeTrigger"},
      {"Script.Wait tAlphaBlast CCursorLocatorTrigger no_point", "usage: Script.Wait MANUAL CCursorLocatorTrigger"},
      {"Script.Wait tAlphaBlast CCursorLocatorTrigger yard_centre 6 -1", "usage: Script.Wait MANUAL CCursorLocatorTrigger"},
      {"Script.Wait tAlphaBlast CCameraDirectionTrigger 1 2", "usage: Script.Wait MANUAL CCameraDirectionTrigger"},
      {"Script.Wait tAlphaBlast CFireSectorTargetTrigger 1 2 3 1.5", "usage: Script.Wait MANUAL CFireSectorTargetTrigger"},
      {"Script.Wait tAlphaBlast CAIGrenadeThrownTrigger 300", "usage: Script.Wait MANUAL CAIGrenadeThrownTrigger"},
      {"Script.Wait tAlphaBlast CAIGrenadeThrownTrigger 2 5 0 1", "usage: Script.Wait MANUAL CAIGrenadeThrownTrigger"},
      {"Script.Wait", "usage: Script.Wait MANUAL CLASS [ARGUMENTS]"},
      // The unit and combat triggers: units and groups by name, switches of
      // 0 or 1, distances and times not negative, thresholds in 16 bits.
      {"Script.Wait tAlphaBlast CBusyTrigger nobody", "usage: Script.Wait MANUAL CBusyTrigger"},
      {"Script.Wait tAlphaBlast CBusyTrigger soldier_a 2", "usage: Script.Wait MANUAL CBusyTrigger"},
      {"Script.Wait tAlphaBlast CMovingTrigger soldier_a extra", "usage: Script.Wait MANUAL CMovingTrigger"},
      {"Script.Wait tAlphaBlast CThreatTrigger NoSuchGroup", "usage: Script.Wait MANUAL CThreatTrigger"},
      {"Script.Wait tAlphaBlast CVehicleDamageTrigger soldier_a 40000 -1 -1",
       "usage: Script.Wait MANUAL CVehicleDamageTrigger"},
      {"Script.Wait tAlphaBlast CNearDownedTrigger soldier_a -1 0", "usage: Script.Wait MANUAL CNearDownedTrigger"},
      {"Script.Wait tAlphaBlast CDeathImminentTrigger soldier_a -2", "usage: Script.Wait MANUAL CDeathImminentTrigger"},
      {"Script.Wait tAlphaBlast CCasualitiesTrigger 0 group NoSuchGroup",
       "usage: Script.Wait MANUAL CCasualitiesTrigger"},
      {"Script.Wait tAlphaBlast CCasualitiesTrigger 0 crowd Squad1", "usage: Script.Wait MANUAL CCasualitiesTrigger"},
      {"Script.Wait tAlphaBlast CLocatorTrigger 1 2 3 -1", "usage: Script.Wait MANUAL CLocatorTrigger"},
      {"Script.Wait tAlphaBlast CLDRTrigger Squad1 soldier_a", "usage: Script.Wait MANUAL CLDRTrigger"},
      {"Script.Wait tAlphaBlast CSoldierDamageTrigger -1", "usage: Script.Wait MANUAL CSoldierDamageTrigger"},
  };
  const size_t callbacks = CScriptManager::Get().PendingCallbacks().size();
  for (const Case& c : cases) {
    log_.clear();
    ASSERT_TRUE(ExecuteConsoleCommand(c.command)) << c.command;
    EXPECT_EQ(Logged(c.message), 1u) << c.command << "\n" << LogText();
  }
  EXPECT_EQ(CScriptManager::Get().PendingCallbacks().size(), callbacks);
  // The spawning of a placed soldier of the encounter, waited on by name.
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Script.Wait tGateGunnerSpawned CSpawningDoneTrigger enemy_2"));
  EXPECT_EQ(Logged("waits on CSpawningDoneTrigger to set tGateGunnerSpawned"), 1u) << LogText();
  // The largest cinematic event id a save keeps is taken.
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Script.Wait tAlphaBlast CCinematicTrigger 65535"));
  EXPECT_EQ(Logged("waits on CCinematicTrigger to set tAlphaBlast"), 1u) << LogText();
  Quit();
}

}  // namespace
