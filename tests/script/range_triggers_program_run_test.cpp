// The program's own run of "range" with its combat and unit-state records
// watched from the console: the yard's enemy holds a threat, the first
// rifleman is detected and holds the rifleman's slot from the start; the
// Axis group is engaged once Alpha's fire order reaches it (Alpha's four
// aimers alone do not pin it), pinned once both fire teams fire on the yard
// together, the window's enemy is in failing cover once the hut's structure
// is damaged below half, and the Axis group is down once its three soldiers
// are. The unit and combat triggers no record of the range makes are waited
// on from the console ("Script.Wait") and each turns true on its cause: the
// armoured vehicle's recorded drive, its coming to rest at the drive's end
// and the damage it takes, the yard's enemy losing strength under Alpha's
// fire, the Axis sharpshooter brought into play facing the squad, the fire
// team leader's hand signal as the pad sends his team off with no threat
// left, the yard's enemy seeing the pad's frag fall near him, and the
// ammunition drill's soldier emptying the only magazine his team holds.
#include <cstdio>
#include <string>

#include "shell/program_run_support.h"

namespace {

std::string TurnedTrue(const char* name, const char* kind, const char* class_name) {
  char line[128];
  std::snprintf(line, sizeof line, "level trigger %s (%s, %s) turned true", name, kind, class_name);
  return line;
}

TEST(RangeTriggersProgramRunTest, TheRangesRecordsTurnTrueOnTheirCauses) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 700;
  setup.launch_command = "range";
  setup.consoles = {"100:Script.WaitTrigger yard_threat",    "100:Script.WaitTrigger axis_engaged",
                    "100:Script.WaitTrigger axis_pinned",
                    "100:Script.WaitTrigger rifleman_detected", "100:Script.WaitTrigger rifleman_role",
                    "100:Script.WaitTrigger axis_down",       "100:Script.WaitTrigger window_cover",
                    "200:AI.TeamFire Alpha 2 1.5 8",          "400:Object.Damage Hut 40",
                    "450:Object.Damage Hut 20",
                    "600:Char.Wound 4 enemy_yard",            "600:Char.Wound 4 enemy_window",
                    "600:Char.Wound 4 enemy_hidden"};
  const ProgramRun run = RunGame("range_triggers", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_EQ(run.log.find("stand-in (never true)"), std::string::npos);
  const size_t fire = run.log.find("AI.TeamFire: team ");
  const size_t last_wound = run.log.rfind("Char.Wound: 1 soldiers to health state 4");
  ASSERT_NE(fire, std::string::npos) << run.log;
  ASSERT_NE(last_wound, std::string::npos) << run.log;
  // From the start.
  for (const std::string& line : {TurnedTrue("yard_threat", "Threat", "CThreatTrigger"),
                                  TurnedTrue("rifleman_detected", "Detected", "CDetectedTrigger"),
                                  TurnedTrue("rifleman_role", "InRole", "CInRoleTrigger")})
    EXPECT_LT(run.log.find(line), fire) << line;
  // On Alpha's fire, before the Axis fall.
  const size_t engaged = run.log.find(TurnedTrue("axis_engaged", "Engaged", "CEngagedTrigger"));
  EXPECT_GT(engaged, fire);
  EXPECT_LT(engaged, last_wound);
  // Alpha's four aimers engage the group but do not pin it.
  EXPECT_EQ(run.log.find(TurnedTrue("axis_pinned", "Pinned", "CPinnedTrigger")), std::string::npos);
  // The hut's structure at 60 of 100 still covers above half; at 40 not.
  const size_t first_damage = run.log.find("damage 40 taken; hit points 60");
  const size_t second_damage = run.log.find("damage 20 taken; hit points 40");
  ASSERT_NE(first_damage, std::string::npos) << run.log;
  ASSERT_NE(second_damage, std::string::npos) << run.log;
  const size_t cover = run.log.find(TurnedTrue("window_cover", "Cover", "CCoverTrigger"));
  EXPECT_GT(cover, second_damage);
  EXPECT_LT(cover, last_wound);
  // Once the third of them is down, not before.
  const size_t down = run.log.find(TurnedTrue("axis_down", "Down", "CDownTrigger"));
  ASSERT_NE(down, std::string::npos) << run.log;
  EXPECT_GT(down, last_wound);
}

TEST(RangeTriggersProgramRunTest, TheTriggersNoRecordMakesTurnTrueOnTheirCauses) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 1500;
  setup.launch_command = "range";
  const std::string wait = "Script.Wait range_match_over ";
  setup.consoles = {"100:" + wait + "CVehicleStreamTrigger apc",
                    "100:" + wait + "CDeathImminentTrigger enemy_yard 5",
                    "100:" + wait + "CFlankedTrigger range_sniper",
                    // The script's damage only, 15 points or more.
                    "100:" + wait + "CVehicleDamageTrigger apc -1 -1 15",
                    "200:AI.TeamFire Alpha 2 1.5 8",
                    "300:Trigger.Set range_apc_replay",
                    // Once the drive is under way: idle again at its end.
                    "320:" + wait + "CIdleTrigger apc",
                    "600:Trigger.Set range_goals_go",
                    "700:Object.Damage apc 10",
                    "750:Object.Damage apc 10"};
  const ProgramRun run = RunGame("range_unit_triggers", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  for (const char* class_name :
       {"CVehicleStreamTrigger", "CDeathImminentTrigger", "CFlankedTrigger", "CIdleTrigger", "CVehicleDamageTrigger"}) {
    EXPECT_EQ(run.log.find("usage: Script.Wait MANUAL " + std::string(class_name)), std::string::npos) << class_name;
    EXPECT_EQ(CountInLog(run.log, ScriptWaitedOn(class_name)), 1u) << class_name;
  }
  const size_t fire = run.log.find("AI.TeamFire: team ");
  const size_t replay = run.log.find("manual trigger range_apc_replay ");
  const size_t idle_wait = run.log.find("waits on CIdleTrigger");
  const size_t replayed = run.log.find("level trigger range_apc_replayed (Manual, CExpression) turned true");
  const size_t goals = run.log.find("manual trigger range_goals_go ");
  for (size_t step : {fire, replay, idle_wait, replayed, goals}) ASSERT_NE(step, std::string::npos) << run.log;
  // The yard's enemy is losing strength fast enough only under fire.
  EXPECT_GT(run.log.find(ScriptWaitedOn("CDeathImminentTrigger")), fire);
  // The vehicle's script drives it along the recording once it is asked to,
  // and it comes to rest, idle, as the recording ends.
  EXPECT_GT(run.log.find(ScriptWaitedOn("CVehicleStreamTrigger")), replay);
  EXPECT_GT(run.log.find(ScriptWaitedOn("CIdleTrigger")), idle_wait);
  EXPECT_LT(run.log.find(ScriptWaitedOn("CIdleTrigger")), replayed);
  EXPECT_GT(replayed, idle_wait);
  // The sharpshooter and the squad hold each other as threats once he is in
  // play, not before.
  EXPECT_GT(run.log.find(ScriptWaitedOn("CFlankedTrigger")), goals);
  // The vehicle's tally of the script's damage reaches 15 with the second
  // hit of 10.
  const size_t first_hit = run.log.find("damage 10 taken; hit points 90");
  const size_t second_hit = run.log.find("damage 10 taken; hit points 80");
  ASSERT_NE(first_hit, std::string::npos) << run.log;
  ASSERT_NE(second_hit, std::string::npos) << run.log;
  EXPECT_GT(run.log.find(ScriptWaitedOn("CVehicleDamageTrigger")), second_hit);
}

// Both fire teams fire on the yard's enemy at once: more than four aimers
// hold him, and the Axis group is pinned.
TEST(RangeTriggersProgramRunTest, BothFireTeamsFiringTogetherPinTheAxisGroup) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 450;
  setup.launch_command = "range";
  setup.consoles = {"100:Script.WaitTrigger axis_pinned", "200:AI.TeamFire Alpha 2 1.5 8",
                    "200:AI.TeamFire Bravo 2 1.5 8"};
  const ProgramRun run = RunGame("range_pinned", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const size_t bravo_fire = run.log.find("console: AI.TeamFire Bravo ");
  const size_t fifth_aimer = run.log.find("is aimed at by 5");
  const size_t pinned = run.log.find(TurnedTrue("axis_pinned", "Pinned", "CPinnedTrigger"));
  ASSERT_NE(bravo_fire, std::string::npos) << run.log;
  ASSERT_NE(fifth_aimer, std::string::npos) << run.log;
  ASSERT_NE(pinned, std::string::npos) << run.log;
  EXPECT_GT(fifth_aimer, bravo_fire);
  EXPECT_GT(pinned, fifth_aimer);
}

// The pad sends Alpha to the marked spot (the training drill's first move)
// once the Axis soldiers are down: the team's leader, a scripted soldier
// of a team of four with no threat left, gives the hand signal towards the
// destination, and the gesticulating trigger on his script turns true.
TEST(RangeTriggersProgramRunTest, TheLeadersHandSignalOnThePadsMoveOrderIsGesticulating) {
  ProgramRunSetup setup;
  setup.script_path = std::string(GAME_TEST_BINARY_DIR "/data/training.txt");
  setup.frames = 330;
  setup.launch_command = "range";
  setup.consoles = {"60:Char.Wound 4 enemy_yard", "60:Char.Wound 4 enemy_window", "60:Char.Wound 4 enemy_hidden",
                    "100:Script.Wait range_match_over CGesticulatingTrigger soldier_d"};
  const ProgramRun run = RunGame("range_gesticulating", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_EQ(run.log.find("usage: Script.Wait MANUAL CGesticulatingTrigger"), std::string::npos);
  const size_t waiting = run.log.find("waits on CGesticulatingTrigger");
  const size_t signal = run.log.find("hand signal: unit ");
  const size_t gesticulating = run.log.find(ScriptWaitedOn("CGesticulatingTrigger"));
  ASSERT_NE(waiting, std::string::npos) << run.log;
  ASSERT_NE(signal, std::string::npos) << run.log;
  ASSERT_NE(gesticulating, std::string::npos) << run.log;
  EXPECT_GT(signal, waiting);
  EXPECT_GT(gesticulating, signal);
  EXPECT_EQ(CountInLog(run.log, ScriptWaitedOn("CGesticulatingTrigger")), 1u);
}

// The pad has Alpha throw a frag along the yard (the right trigger held, the
// aim turned from north towards the yard's enemy with the left stick, and the
// trigger let go): the yard's enemy detects it as it falls within 10 m of
// him, before it goes off; a soldier of Alpha's own never takes his squad's
// grenade for a threat. The squad's own fire is switched off so that the
// yard's enemy is still standing when the frag comes down on him.
TEST(RangeTriggersProgramRunTest, TheYardsEnemyDetectsThePadsFragFallingNearHim) {
  ProgramRunSetup setup;
  setup.script =
      "1 0 insert\n150 0 down RIGHT\n152 0 up RIGHT\n160 0 down UP\n162 0 up UP\n"
      "300 0 down RTRIG\n310 0 axis LSTICK_X -32767\n320 0 axis LSTICK_X 0\n340 0 up RTRIG\n";
  setup.frames = 800;
  setup.launch_command = "range";
  setup.consoles = {"10:AI.SelfPreservation Alpha off", "10:AI.SelfPreservation Bravo off",
                    "100:Script.Wait range_match_over CGrenadeDetectTrigger enemy_yard 10",
                    "100:Script.Wait range_allies_scored CGrenadeDetectTrigger soldier_a 10"};
  const ProgramRun run = RunGame("range_grenade_detect", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const size_t thrown = run.log.find("of kind 1 thrown at");
  const size_t detonates = run.log.find("(frag grenade) detonates at");
  const std::string detected = ScriptWaitedOn("CGrenadeDetectTrigger") + ": manual trigger " +
                               NameHashInLog("range_match_over");
  const size_t detection = run.log.find(detected);
  ASSERT_NE(thrown, std::string::npos) << run.log;
  ASSERT_NE(detonates, std::string::npos) << run.log;
  ASSERT_NE(detection, std::string::npos) << run.log;
  EXPECT_GT(detection, thrown);
  EXPECT_LT(detection, detonates);
  EXPECT_EQ(CountInLog(run.log, ScriptWaitedOn("CGrenadeDetectTrigger")), 1u);
  // He is still alive when he sees it come down: the frag itself kills him.
  EXPECT_LT(detection, run.log.find("killed Soldier by "));
  EXPECT_NE(run.log.find("killed Soldier by grenade at (2.0, 8.0)"), std::string::npos) << run.log;
}

// The ammunition drill's soldier, alone in his team and with no rounds
// besides his rifle's magazine, is made to fire shot after shot: the
// out-of-ammunition trigger turns true once the magazine is empty, and he
// cannot fire again. He fires at the yard's soldier, who stays where he
// stands (the squad ducks behind the low wall once fired on, and a shot
// refused for want of a line of fire would end the drill before the
// magazine is empty).
TEST(RangeTriggersProgramRunTest, TheDrillsSoldierIsOutOfAmmunitionOnceHisOnlyMagazineIsEmpty) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 850;
  setup.launch_command = "range";
  setup.consoles = {"100:Script.Wait range_match_over COutOfAmmoTrigger range_scarce",
                    "120:Trigger.Set range_scarce_go"};
  for (int frame = 200; frame <= 800; frame += 15)
    setup.consoles.push_back(std::to_string(frame) + ":Char.Fire enemy_yard range_scarce");
  const ProgramRun run = RunGame("range_out_of_ammo", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string shooter = "Char.Fire: " + NameHashInLog("range_scarce");
  const size_t out = run.log.find(ScriptWaitedOn("COutOfAmmoTrigger"));
  const size_t last_shot = run.log.rfind(shooter + " fires at");
  const size_t refused = run.log.find(shooter + " cannot fire");
  ASSERT_NE(out, std::string::npos) << run.log;
  ASSERT_NE(last_shot, std::string::npos) << run.log;
  ASSERT_NE(refused, std::string::npos) << run.log;
  EXPECT_GT(out, last_shot);
  EXPECT_LT(out, refused);
  EXPECT_EQ(CountInLog(run.log, ScriptWaitedOn("COutOfAmmoTrigger")), 1u);
}

}  // namespace
