// The game program on the sample "outpost" with the radial menus, driven by
// the pad script "radial.txt": the left trigger held opens the fire-team
// menu in hold mode, it shows after half a second, the stick right and the
// trigger's release switch to Bravo; the move menu opened as its binding
// would (the console: the outpost's back button takes the GPS map out),
// the stick down and A give its hot move, which becomes the same order
// record the buttons give, applied two turns later; with the grenade arc up
// the back button opens the grenade menu, the stick down and A set smoke on
// the grenade cursor and the throw is a smoke grenade. A recording of the
// run replays its orders at the same turns. The picture shows the ring held
// open.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_support.h"
#include "shell/sync_values.h"

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

ProgramRunSetup RadialSetup() {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/radial.txt";
  setup.frames = 400;
  setup.launch_command = "outpost";
  setup.consoles = {"230:Input.Radial TeamPickMove"};
  return setup;
}

// The turn a log line of the form "...PREFIX%u..." names, for the first line
// holding `prefix` after `from`; -1 when none.
long TurnAfter(const std::string& log, const std::string& prefix, size_t from, size_t* at = nullptr) {
  const size_t found = log.find(prefix, from);
  if (found == std::string::npos) return -1;
  if (at != nullptr) *at = found;
  return std::strtol(log.c_str() + found + prefix.size(), nullptr, 10);
}

// "N WHAT" for each "turn N: block of ... records applied (first: WHAT)" line
// of the log, in order.
std::vector<std::string> AppliedOrders(const std::string& log) {
  std::vector<std::string> applied;
  const std::string mark = " records applied (first: ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t line = log.rfind('\n', at) + 1;
    const size_t turn = log.find("turn ", line);
    const size_t what_end = log.find(')', at);
    if (turn == std::string::npos || turn > at || what_end == std::string::npos) continue;
    const long number = std::strtol(log.c_str() + turn + 5, nullptr, 10);
    applied.push_back(std::to_string(number) + " " + log.substr(at + mark.size(), what_end - at - mark.size()));
  }
  return applied;
}

TEST(RadialProgramRun, TheFireTeamMoveAndGrenadeMenusGiveTheButtonsOrders) {
  const ProgramRun run = RunGame("radial_run", RadialSetup());
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string pick_team = Hex(CrcStringConst("PickTeam"));
  const std::string move = Hex(CrcStringConst("TeamPickMove"));
  const std::string grenade = Hex(CrcStringConst("GrenadePickTypeThrow"));
  ExpectStepsInOrder(run.log, {
                                  "console_radials.ini: 8 radial menus, 0 lines refused",
                                  ("radial menu " + pick_team + " opened (hold mode").c_str(),
                                  ("radial menu " + pick_team + " shown").c_str(),
                                  ("radial menu " + pick_team + ": direction 3 chosen").c_str(),
                                  "radial action SWITCH_TEAM",
                                  "InputActionSelectTeam arm 1",
                                  ("radial menu " + move + " opened (toggle mode").c_str(),
                                  ("radial menu " + move + ": direction 1 chosen").c_str(),
                                  ("radial action MOVE_ORDER parameter " + Hex(CrcStringConst("hot"))).c_str(),
                                  ("InputActionTeamMoveOrder " + Hex(CrcStringConst("hot"))).c_str(),
                                  "order move: kind 1 appended at turn",
                                  "records applied (first: team move)",
                                  ("radial menu " + grenade + " opened (toggle mode").c_str(),
                                  ("radial menu " + grenade + ": direction 1 chosen").c_str(),
                                  ("radial action SELECT_GRENADE parameter " + Hex(CrcStringConst("smoke"))).c_str(),
                                  ("InputActionSelectGrenadeType " + Hex(CrcStringConst("smoke")) + ": grenade type 1")
                                      .c_str(),
                                  "order grenade: type 1 from",
                                  ("radial menu " + pick_team + " opened (hold mode").c_str(),
                              });
  // One move order only: the menu's direction gives it, nothing else; the
  // hot move's record goes out in the next turn's block and is applied two
// turns after that.
  EXPECT_EQ(run.log.find("InputActionTeamMoveOrder"), run.log.rfind("InputActionTeamMoveOrder")) << run.log;
  size_t order_at = 0;
  const long appended = TurnAfter(run.log, "order move: kind 1 appended at turn ", 0, &order_at);
  ASSERT_GE(appended, 0) << run.log;
  size_t stamp_at = 0;
  const long stamped = TurnAfter(run.log, "records stamped at turn ", order_at, &stamp_at);
  const long due = TurnAfter(run.log, ", due at turn ", stamp_at);
  EXPECT_EQ(stamped, appended + 1) << run.log;
  EXPECT_EQ(due, stamped + 2) << run.log;
  const std::vector<std::string> applied = AppliedOrders(run.log.substr(order_at));
  ASSERT_FALSE(applied.empty()) << run.log;
  EXPECT_EQ(applied[0], std::to_string(due) + " team move") << run.log;
  EXPECT_EQ(run.log.find("radial-menu callbacks"), std::string::npos);
  // The menu holds the input while open: the stick that picked Bravo did
  // not move the command cursor's team.
  EXPECT_EQ(run.log.find("radial menu " + pick_team + " closed"), std::string::npos);
}

// The run recorded and stored from the console at its end; a second
// program plays the recording: the orders the menus gave are applied at the
// same turns, and every synchronisation value is met again, while no menu
// opens in the replay.
TEST(RadialProgramRun, TheRecordingReplaysTheMenusOrdersAtTheSameTurns) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("radial_replay_" + std::to_string(std::random_device{}()));
  ProgramRunSetup record = RadialSetup();
  record.home = home;
  record.consoles.push_back("395:Net.SaveRecording radials");
  const ProgramRun live = RunGame("radial_record", record);
  ASSERT_TRUE(live.exited_cleanly) << live.log;
  ASSERT_NE(live.log.find("Net.SaveRecording: the recording is stored as \"radials\""), std::string::npos)
      << live.log;
  ProgramRunSetup watch;
  watch.home = home;
  watch.frames = 420;
  watch.launch_command = "Default.radials.replay";
  const ProgramRun replay = RunGame("radial_watch", watch);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(replay.exited_cleanly) << replay.log;
  const std::string before_save = live.log.substr(0, live.log.find("Net.SaveRecording: "));
  const std::vector<std::string> recorded = AppliedOrders(before_save);
  const std::vector<std::string> replayed = AppliedOrders(replay.log);
  // The team changes, the move, the grenade's aim and throw.
  ASSERT_GE(recorded.size(), 6u) << live.log;
  auto holds = [&](const char* what) {
    for (const std::string& entry : recorded)
      if (entry.size() > std::strlen(what) && entry.compare(entry.size() - std::strlen(what), std::string::npos, what) == 0)
        return true;
    return false;
  };
  EXPECT_TRUE(holds(" team move")) << live.log;
  EXPECT_TRUE(holds(" grenade throw")) << live.log;
  ASSERT_GE(replayed.size(), recorded.size()) << replay.log;
  for (size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(replayed[i], recorded[i]) << i;
  EXPECT_EQ(replay.log.find("radial menu "), std::string::npos) << replay.log;
  EXPECT_EQ(CountInLog(replay.log, "replay out of"), 0u) << replay.log;
  ExpectRecordedSyncValuesMet(live.log, replay.log);
}

// The cover menu (no pad button of the sample controls opens it: the Y
// button takes cover at once) opened by the console: its visible callbacks
// run on opening. Take cover needs the controlled soldier, falling back a
// fall-back point the team has not set, and setting one the soldier with the
// command cursor off and his flag 0x100 clear.
TEST(RadialProgramRun, TheCoverMenusVisibleCallbacksDecideItsDirections) {
  ProgramRunSetup setup = RadialSetup();
  setup.frames = 90;
  setup.consoles = {"40:Input.Radial TeamPickCover"};
  const ProgramRun run = RunGame("radial_cover", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string cover = Hex(CrcStringConst("TeamPickCover"));
  const std::string opened =
      "radial menu " + cover + " opened (hold mode, default direction 1, enabled: up down right centre)";
  ExpectStepsInOrder(run.log, {opened.c_str(), "console: radial menu TeamPickCover open"});
}

TEST(RadialProgramRun, TheHeldMenuIsDrawnAsARingAroundTheCentre) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("radial_shot_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup = RadialSetup();
  setup.arguments = "--video offscreen --screenshot radial.png";
  setup.home = home;
  const ProgramRun run = RunGame("radial_shot", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "radial.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  // The selected (up) petal in the selected style's orange above the
  // centre; the unselected petals in the enabled grey beside it.
  auto at = [&](uint32_t x, uint32_t y) { return pixels[y * width + x] & 0xFFFFFFu; };
  auto orange = [](uint32_t p) {
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;  // ARGB
    // The petal's image shades the style colour (226, 138, 12).
    return r > 120 && g > 50 && g * 4 < r * 3 && b < 40;
  };
  int orange_up = 0;
  for (uint32_t y = 200; y < 228; ++y)
    for (uint32_t x = 306; x < 334; ++x) orange_up += orange(at(x, y));
  EXPECT_GT(orange_up, 300) << "the up petal is not drawn selected";
  int orange_elsewhere = 0;
  for (uint32_t y = 244; y < 280; ++y)
    for (uint32_t x = 306; x < 334; ++x) orange_elsewhere += orange(at(x, y));
  EXPECT_LT(orange_elsewhere, 20);
}

}  // namespace
