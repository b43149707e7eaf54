// The game program on the sample level "range": the pad script "fire.txt"
// has X give Alpha a fire order, applied two turns later, whose automatic
// fire queues the team fire and hands its members their fire actions (the
// members without a fire slot keep their place) which shoot; the
// orders script's cancel and take cover act on the same path and the answers
// are spoken in the range's own speech tones; the console's
// AI.TeamFire on an offscreen OpenGL run has Alpha shoot at the enemy across
// the yard and ends in a screenshot; the pad's fire order, drawn offscreen,
// ends in a picture of the team facing the enemy across the yard while the
// burst strikes the hut's wall behind him: its holes, and a tracer still in
// flight.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_picture.h"
#include "shell/program_run_support.h"

namespace {

// The sample orders script on "range", some presses moved to other frames.
ProgramRunSetup RangeOrders(std::initializer_list<ScriptMove> moves, int frames) {
  ProgramRunSetup setup;
  setup.script = SampleScriptWithMoves("orders.txt", moves);
  setup.frames = frames;
  setup.launch_command = "range";
  return setup;
}

TEST(RangeProgramRun, XGivesAlphaAFireOrderThatHandsTheMembersTheirFireActions) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/fire.txt";
  setup.frames = 900;
  setup.launch_command = "range";
  setup.consoles = {"895:AI.FireGroups Alpha"};
  const ProgramRun run = RunGame("range_fire_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "order fire: kind 2 appended",
                                  "records applied (first: fire order)",
                                  "handled by CAIManager::OnFireOrder",
                                  "fire order: queued CAITeamAutoFireAction",
                                  "fire order: voice event 97F38BC7",
                                  "fire order: voice event 5D8E2787",
                                  "queued CAITeamFireAction",
                                  "gets CAISoldierFireAction",
                                  "self-preservation: unit",
                                  "team get-LOS: team",
                                  "soldier fire: unit",
                                  " shot 1 at ",
                                  "AI.FireGroups: team Alpha CanFireAt",
                              });
}

TEST(RangeProgramRun, CancelAndTakeCoverReachTheTeamsOnTheRange) {
  // The cancel goes while Alpha still walks to the cursor (a team with no
  // order running refuses it). The members' fire lanes leave them close to
  // their cover, so the face press follows the take-cover order closely.
  const ProgramRunSetup setup = RangeOrders({{"440 0 down CANCEL", "300"},
                                             {"442 0 up CANCEL", "302"},
                                             {"460 0 down XTRA0", "446"},
                                             {"462 0 up XTRA0", "448"}},
                                            600);
  ASSERT_FALSE(setup.script.empty());
  const ProgramRun run = RunGame("range_orders_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "order cancel: kind 6 appended",
                                  "AI manager received TeamCancelOrderMessage",
                                  "cancel order: queued CAITeamHaltAction",
                                  "order take cover: kind 5 appended",
                                  "AI manager received TeamTakeCoverMessage",
                                  "take-cover order: queued CAITeamTakeCoverAction",
                                  // The face press comes while the team takes
                                  // cover, which no order cancels: refused,
                                  // and said so.
                                  "InputActionFaceDirection",
                                  "order face: team 59D598FC runs an action no order cancels",
                              });
  // The answers are spoken in the range's own speech tones, the fire
  // order's among them.
  EXPECT_GT(CountInLog(run.log, "speaks cue Speech::vo_soldier_0f9700bd"), 0u);
  // The program's start-up registered the script manager's message handlers
  // and member callbacks and the radial menus' callbacks.
  EXPECT_GT(CountInLog(run.log, "member callbacks registered"), 0u);
  EXPECT_GT(CountInLog(run.log, "script manager: 12 message handlers registered"), 0u);
  EXPECT_GT(CountInLog(run.log, " radial callbacks, "), 0u);
  EXPECT_GT(CountInLog(run.log, "speaks cue Speech::vo_soldier_97f38bc7"), 0u);
}

TEST(RangeProgramRun, ATakeCoverOrderEndsAndTheTeamTakesAFaceOrderAfterIt) {
  // The same orders, the face press held back until Alpha's members have
  // reached their places: each member's take-cover action ends there, the
  // team's ends with the last, and the face order goes through.
  ProgramRunSetup setup = RangeOrders({{"440 0 down CANCEL", "300"},
                                       {"442 0 up CANCEL", "302"},
                                       {"460 0 down XTRA0", "1000"},
                                       {"462 0 up XTRA0", "1002"}},
                                      1100);
  ASSERT_FALSE(setup.script.empty());
  // The squad acts only on the orders: none of its soldiers takes cover of
  // his own accord at the sight of the enemy across the yard.
  setup.consoles = {"10:AI.SelfPreservation Alpha off", "10:AI.SelfPreservation Bravo off"};
  const ProgramRun run = RunGame("range_cover_face_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "take-cover order: queued CAITeamTakeCoverAction",
                                  "path: unit",
                                  "take cover: unit",
                                  "team take-cover: team 59D598FC done",
                                  "InputActionFaceDirection",
                                  "order face: kind 9 appended",
                                  "face order: queued CAITeamTurnAction",
                              });
  EXPECT_EQ(CountInLog(run.log, "order face: team 59D598FC runs an action no order cancels"), 0u) << run.log;
  // Every member sent to a place ends its action there, none cut short.
  const size_t sent = CountInLog(run.log, "team take-cover: unit");
  EXPECT_GT(sent, 0u);
  EXPECT_EQ(CountInLog(run.log, " from its place"), sent) << run.log;
  EXPECT_EQ(CountInLog(run.log, " ends cut short at "), 0u) << run.log;
  const std::regex ended(R"(take cover: unit \d+ ends at \([^)]*\), ([0-9.]+) from its place)");
  for (std::sregex_iterator it(run.log.begin(), run.log.end(), ended), end; it != end; ++it) {
    EXPECT_LT(std::stof((*it)[1].str()), 1.0f) << (*it)[0].str();
  }
  EXPECT_EQ(CountInLog(run.log, "stand-in: CAISoldierTakeCoverAction"), 0u);
}

TEST(RangeProgramRun, AnOffscreenTeamFireShootsAtTheEnemyAndEndsInAScreenshot) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("range_shot_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 600;
  setup.launch_command = "range";
  setup.consoles = {"200:AI.TeamFire Alpha 2 1.5 8"};
  setup.arguments = "--video offscreen --screenshot fire.png";
  setup.home = home;
  const ProgramRun run = RunGame("range_shot_run", setup);
  std::error_code ec;
  const bool written = std::filesystem::is_regular_file(home / "fire.png", ec);
  const auto bytes = written ? std::filesystem::file_size(home / "fire.png", ec) : 0;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("video: offscreen"), std::string::npos) << run.log;
  ExpectStepsInOrder(run.log, {"queued CAITeamFireAction", "soldier fire: unit", " shot 1 at "});
  EXPECT_TRUE(written);
  EXPECT_GT(bytes, 0u);
}

// The team's bodies in the range's picture: the greens of their woodland
// uniform, against the sand of the yard and the hut's stone (both redder
// than green).
bool IsBodyColour(uint32_t argb) {
  const int r = static_cast<int>((argb >> 16) & 0xFF);
  const int g = static_cast<int>((argb >> 8) & 0xFF);
  const int b = static_cast<int>(argb & 0xFF);
  return g > r && g > b + 20;
}

// The hut's south wall: its stone colour in the range's haze, flat (lit
// alike on its face).
bool IsWallColour(uint32_t argb) {
  const int r = static_cast<int>((argb >> 16) & 0xFF);
  const int g = static_cast<int>((argb >> 8) & 0xFF);
  const int b = static_cast<int>(argb & 0xFF);
  return std::abs(r - 117) <= 6 && std::abs(g - 107) <= 6 && std::abs(b - 88) <= 6;
}

// The marks a bullet leaves on a wall (the decal atlas's holes and chips):
// dark brown, nothing else of the hut's face is as dark.
bool IsBulletMark(uint32_t argb) {
  const int r = static_cast<int>((argb >> 16) & 0xFF);
  const int g = static_cast<int>((argb >> 8) & 0xFF);
  const int b = static_cast<int>(argb & 0xFF);
  return r < 70 && g < 60 && b < 50 && r >= g && g >= b;
}

// A tracer's streak: its yellow head fading to the white of its tail, drawn
// over the sand or the wall.
bool IsTracerColour(uint32_t argb) {
  const int r = static_cast<int>((argb >> 16) & 0xFF);
  const int g = static_cast<int>((argb >> 8) & 0xFF);
  const int b = static_cast<int>(argb & 0xFF);
  return r > 150 && g > 140 && b < r - 40;
}

TEST(RangeProgramRun, ThePadsFireOrderEndsInAPictureOfTheTeamFacingTheEnemyAcrossTheYard) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("range_fire_picture_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/fire.txt";
  // The last frame falls while a round of the burst is in flight (the squad
  // has answered the enemy's presence on its own before the order, so the
  // order's burst runs a little later).
  setup.frames = 901;
  setup.launch_command = "range";
  setup.arguments = "--video offscreen --screenshot fire.png";
  setup.home = home;
  const ProgramRun run = RunGame("range_fire_picture_run", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "fire.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"15 meshes (skin 10", "handled by CAIManager::OnFireOrder",
                               "fire order: queued CAITeamAutoFireAction", "queued CAITeamFireAction",
                               " shot 1 at "});
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  // The camera looks over the controlled soldier's shoulder towards the
  // enemy: two of the team stand large in the lower part of the picture,
  // their backs to the camera, their helmets and what else of the team is
  // across the yard small about the horizon.
  size_t near = 0, far = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if (!IsBodyColour(pixels[y * width + x])) continue;
      if (y >= height * 2 / 3) {
        ++near;
      } else if (y >= height * 2 / 5 && y < height * 2 / 3) {
        ++far;
      }
    }
  }
  EXPECT_GT(near, pixels.size() / 30);
  EXPECT_GT(far, 30u);
  EXPECT_LT(far, pixels.size() / 100);

  // The team is firing as the picture is taken: the burst's last rounds
  // strike the hut's wall behind the enemy, each with its muzzle flash and
  // the strike's dust, and a tracer among them.
  EXPECT_GE(CountInLog(run.log, "effects: shot from ("), 4u) << run.log;
  EXPECT_GT(CountInLog(run.log, ": tracer drawn, effect 16E2FEBD spawned"), 0u) << run.log;
  EXPECT_GT(CountInLog(run.log, "effect bullet_hit_stone, cue"), 0u) << run.log;
  // The wall stands across the picture above the horizon band's lower part;
  // the holes and chips of the strikes are dark on it, and the last tracer
  // is still in flight towards the enemy.
  uint32_t wall_top = height, wall_bottom = 0, wall_left = width, wall_right = 0;
  for (uint32_t y = 0; y < height; ++y) {
    size_t wall = 0;
    for (uint32_t x = 0; x < width; ++x) wall += IsWallColour(pixels[y * width + x]) ? 1 : 0;
    if (wall < 50) continue;
    wall_top = std::min(wall_top, y);
    wall_bottom = std::max(wall_bottom, y);
    for (uint32_t x = 0; x < width; ++x) {
      if (!IsWallColour(pixels[y * width + x])) continue;
      wall_left = std::min(wall_left, x);
      wall_right = std::max(wall_right, x);
    }
  }
  ASSERT_LT(wall_top, wall_bottom) << "the hut's wall is drawn";
  EXPECT_GT(wall_bottom - wall_top, 30u);
  size_t marks = 0, tracer = 0;
  for (uint32_t y = wall_top; y <= wall_bottom; ++y) {
    for (uint32_t x = wall_left; x <= wall_right; ++x) {
      const uint32_t pixel = pixels[y * width + x];
      marks += IsBulletMark(pixel) ? 1 : 0;
      tracer += IsTracerColour(pixel) ? 1 : 0;
    }
  }
  // Without its decals the wall's box holds 15 such dark pixels (the
  // doorway's shade); the round holes of the strikes on its face, a pixel or
  // two each at this distance, add to them.
  EXPECT_GE(marks, 18u) << "holes on the wall";
  EXPECT_GT(tracer, 3u) << "a tracer in flight";
}

// The program's own run: while Alpha's members fire their bursts at the
// enemy across the yard, the enemy's leader record counts them as its
// aimers (no stand-in left on that path).
TEST(RangeProgramRun, TheEnemyAcrossTheYardCountsAlphasFiringMembersAsItsAimers) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 500;
  setup.launch_command = "range";
  setup.consoles = {"200:AI.TeamFire Alpha 2 1.5 8"};
  const ProgramRun run = RunGame("range_aimers_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"queued CAITeamFireAction", " shot 1 at ", " is aimed at by 1"});
  EXPECT_EQ(CountInLog(run.log, "stand-in: CAISoldier::GetAimers"), 0u);
}

}  // namespace

namespace {

// A run on "range" with the pad held by "smartfire.txt" (so that the game
// runs) and the console's commands at their frames.
ProgramRunSetup HeldPadRangeRun(int frames, std::vector<std::string> consoles) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/smartfire.txt";
  setup.frames = frames;
  setup.launch_command = "range";
  setup.consoles = std::move(consoles);
  return setup;
}

// The object id of a team's soldier in a slot on "range", as the program
// gives it: a short run asks the console's AI.Combat for him, which names
// his unit. The ids follow the level's records, so a test that names a
// soldier by id asks for it rather than writing it down.
std::string RangeUnitInSlot(const char* team, int slot) {
  const std::string command = "5:AI.Combat " + std::string(team) + " " + std::to_string(slot);
  const ProgramRun run = RunGame("range_unit_lookup_run", HeldPadRangeRun(20, {command}));
  std::smatch unit;
  if (!run.exited_cleanly || !std::regex_search(run.log, unit, std::regex(R"(AI\.Combat: unit (\d+) )"))) return "";
  return unit[1].str();
}

// The console's AI.LOS on "range" (the pad held by "smartfire.txt" so the
// game runs): Alpha's slot-1 soldier is to see the enemy behind the back
// wall, out of sight from the south yard; the search round that enemy finds
// him a spot with sight, he walks there, and the decision and the candidates
// tried are printed. No line-of-sight or fire variant runs as a stand-in.
TEST(RangeProgramRun, AIDotLOSSendsASoldierToASpotThatSeesTheEnemyBehindTheWall) {
  const std::string unit = RangeUnitInSlot("Alpha", 1);
  ASSERT_FALSE(unit.empty()) << "no soldier in Alpha's slot 1";
  const ProgramRun run = RunGame("range_sight_run", HeldPadRangeRun(500, {"300:AI.LOS " + unit + " -8 1.5 16"}));
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string queued = "AI.LOS: unit " + unit + " queued CAISoldierGetLOSAction";
  const std::string planned = "path: unit " + unit + " planned";
  ExpectStepsInOrder(run.log, {
                                  queued.c_str(),
                                  "get-LOS: soldier",
                                  "to see the target, stance",
                                  "AI.LOS: moves at (",
                                  "candidates tried",
                                  planned.c_str(),
                              });
  for (const char* stand_in :
       {"stand-in: CAISoldierGetLOSAction", "stand-in: CAISoldierSmartFireAction", "stand-in: CAITeamClearAreaAction",
        "stand-in: CAISoldierClearAreaAction", "stand-in: CAITeamCoverWindowAction", "stand-in: CAITeamPreBoundAction",
        "stand-in: CAIBuddyTeamSwapAction", "stand-in: CAISoldierDropAction"})
    EXPECT_EQ(run.log.find(stand_in), std::string::npos) << stand_in;
}

// The soldier fire order on "range" as the HUD's target order sends it (a
// record of kind 19 naming the soldier by his network id, with the target
// cursor's fire cone, from Alpha's line toward the yard): the AI manager
// queues the smart fire order, the soldier acknowledges it, and the order
// decides between cover and a line of sight and hands him his fire.
TEST(RangeProgramRun, ASoldierFireOrderReachesTheSmartFireAndItsFire) {
  const ProgramRun run = RunGame(
      "range_smart_fire_run",
      HeldPadRangeRun(400, {"150:Net.Send 19 9 -5.0 1.5 -10.0 0.3625 0.0 0.932 0.0 0.0 0.0 1.0"}));
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "handled by CAIManager::OnSoldierFire",
                                  "soldier fire: answer 3 (fire queued)",
                                  "smart fire: soldier",
                                  ", variant ",
                              });
  EXPECT_EQ(run.log.find("smart fire: unit"), std::string::npos) << "the order was refused";
}

// The smart fire run of "range" with its picture (the pad held by
// "smartfire.txt", the order sent as in ASoldierFireOrderReachesTheSmartFire
// AndItsFire, the offscreen picture at the end): the order's decision (aim,
// cover, line of sight, variant, spot) is logged, its fire shoots, and the
// picture shows the team in the yard.
TEST(RangeProgramRun, TheSmartFireRunLogsItsDecisionAndEndsInAPictureOfTheTeam) {
  ProgramRunSetup setup =
      HeldPadRangeRun(600, {"150:Net.Send 19 9 -5.0 1.5 -10.0 0.3625 0.0 0.932 0.0 0.0 0.0 1.0"});
  ProgramRun run;
  RunPicture picture;
  const bool pictured = RunToPicture("range_smart_picture_run", setup, "smartfire.png", &run, &picture);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"handled by CAIManager::OnSoldierFire", "smart fire: soldier", "soldier fire: unit",
                               " shot 1 at "});
  std::smatch decision;
  ASSERT_TRUE(std::regex_search(
      run.log, decision,
      std::regex(R"(smart fire: soldier \d+ fires at \([-0-9., ]+\), cover (none|close|ordinary), line of sight )"
                 R"((yes|no), variant [ABC] from \([-0-9., ]+\))")))
      << run.log;
  if (run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  const size_t bodies =
      static_cast<size_t>(std::count_if(picture.pixels.begin(), picture.pixels.end(), IsBodyColour));
  EXPECT_GT(bodies, picture.pixels.size() / 100);
}

// Corner fire on "range" (the pad held by "smartfire.txt"): Alpha's slot-2
// soldier walks to the east side of the hut's doorway, the team fires at the
// hut's inside, and he, standing by the doorway's edge, gets the corner fire
// (its options ask for the end of fire). The halt ends the team's fire with
// the hand-over result: his fire, in position, hands over to its end of fire,
// which ducks him at the corner and settles him out of his stance.
TEST(RangeProgramRun, AHaltEndsACornerFireThroughItsEndOfFire) {
  const ProgramRun run =
      RunGame("range_corner_end_run", HeldPadRangeRun(1000, {"10:AI.SelfPreservation Alpha off",
                                                             "100:AI.Path Alpha 2 3 0 11",
                                                             "500:AI.TeamFire Alpha 8 1.5 16", "800:AI.Halt Alpha"}));
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  std::smatch walker;
  ASSERT_TRUE(std::regex_search(run.log, walker, std::regex(R"(AI\.Path: unit (\d+) queued)"))) << run.log;
  const std::string unit = "unit " + walker[1].str();
  const std::vector<std::string> steps = {
      "path: " + unit + " done",
      "AI.TeamFire: team 59D598FC queued CAITeamFireAction",
      "team fire: " + unit + " gets CAISoldierFireAction",
      "soldier fire: " + unit + " starts in mode 1",
      "AI.Halt: team 59D598FC queued CAITeamHaltAction",
      "soldier fire: " + unit + " hands over to its end of fire",
      "end fire: " + unit + " ducks at the corner",
      // He fired kneeling at the sight: the duck takes him through its
      // clip into the recover pose beside the corner.
      "queued kind 1, pose 22: sld1_knlSight_toRec_S",
      "queued kind 0, pose 22: sld1_Rec_S_Idle",
      "end fire: " + unit + " settles in pose 22",
  };
  std::vector<const char*> in_order;
  for (const std::string& step : steps) in_order.push_back(step.c_str());
  ExpectStepsInOrder(run.log, in_order);
  // Kneeling already, he does not rise again out of the recover pose.
  EXPECT_EQ(CountInLog(run.log, "end fire: " + unit + " rises from the recover pose"), 0u) << run.log;
  // The corner fire ends only through the hand-over; the members that fired
  // where they stood end as usual.
  EXPECT_EQ(CountInLog(run.log, "soldier fire: " + unit + " ends after"), 0u) << run.log;
  EXPECT_EQ(CountInLog(run.log, " hands over to its end of fire"), 1u) << run.log;
  EXPECT_GT(CountInLog(run.log, " ends after "), 0u) << run.log;
  EXPECT_EQ(CountInLog(run.log, "stand-in: CAISoldierEndFireAction"), 0u);
}

}  // namespace
