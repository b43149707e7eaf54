/*
 * Checks how frame times are grouped by app state, from the label of a single frame up to a whole
 * program run. One test feeds pairs of states and a pending flag to the labelling function, one
 * puts known samples into the shared statistics and reads the printed lines back, and the last
 * plays a level and parses the same table out of the run's log. The statistics and the console are
 * process-wide, so the console test clears the first and reads the second right after each
 * command.
 */
#include "app/frame_times.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "core/debug/console.h"
#include "core/time/frame_time_statistics.h"
#include "shell/program_run_support.h"
#include "shell/shell_state.h"

namespace {

// One frame boundary: pending_before is loaded into the flag passed by pointer, and pending_after
// is what the call must leave there.
struct LabelCase {
  const CAppState* before;
  const CAppState* after;
  bool paused;
  bool drawn;
  bool pending_before;
  const char* label;
  bool pending_after;
};

TEST(FrameStateLabel, NamesTheStateAndTheLevelsFirstDrawnAndPausedFrames) {
  const CAppState* shell = &CShellState::Get();
  const CAppState* game = &CGameState::Get();
  // Entering the game raises the pending flag, undrawn and paused frames keep it, and the first
  // frame both drawn and unpaused takes the "first drawn" label and lowers it. Leaving for no
  // state lowers it too.
  const LabelCase cases[] = {
      {nullptr, shell, false, false, false, "Shell entered", false},
      {shell, shell, false, true, false, "Shell", false},
      {shell, shell, true, true, false, "Shell", false},
      {shell, game, false, false, false, "Game entered", true},
      {game, game, false, false, true, "Game", true},  // the intro movie: nothing drawn yet
      {game, game, true, true, true, "Game paused", true},
      {game, game, false, true, true, "Game first drawn", false},
      {game, game, false, true, false, "Game", false},
      {game, shell, false, true, false, "Shell entered", false},
      {game, nullptr, false, false, true, "none", false},
  };
  for (const LabelCase& c : cases) {
    bool pending = c.pending_before;
    EXPECT_EQ(FrameStateLabel(c.before, c.after, c.paused, c.drawn, &pending), c.label)
        << AppStateName(c.before) << " -> " << AppStateName(c.after);
    EXPECT_EQ(pending, c.pending_after) << c.label;
  }
}

// Returns the lines oldest first: a count of 2 reads age 1, then age 0, the newest. A null line
// becomes an empty string, so a missing line fails the comparison.
std::vector<std::string> ConsoleLines(size_t count) {
  std::vector<std::string> lines;
  for (size_t age = count; age-- > 0;) {
    const char* line = CConsole::Get().OutputLine(age);
    lines.emplace_back(line != nullptr ? line : "");
  }
  return lines;
}

TEST(FrameTimesConsole, PrintsClearsAndRefusesOtherWords) {
  RegisterFrameTimesConsoleCommand();
  CFrameTimeStatistics& stats = CFrameTimeStatistics::Get();
  stats.Clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Game.FrameTimes"));
  EXPECT_EQ(ConsoleLines(1), (std::vector<std::string>{"frame times: no frames yet"}));
  // Samples go in as nanoseconds and print as microseconds, so 2000 reads 2.0. The median of two
  // samples is the lower one, not their mean of 3.0.
  stats.Add("Game", 2000);
  stats.Add("Game", 4000);
  stats.Add("Game paused", 500);
  ASSERT_TRUE(ExecuteConsoleCommand("Game.FrameTimes"));
  EXPECT_EQ(ConsoleLines(2),
            (std::vector<std::string>{
                "frame times: Game: 2 frames, median 2.0 us, p90 4.0 us, p99 4.0 us, worst 4.0 us",
                "frame times: Game paused: 1 frames, median 0.5 us, p90 0.5 us, p99 0.5 us, worst 0.5 us"}));
  // A bad argument still returns true, because the command itself was found; the refusal shows in
  // the usage line and the untouched statistics.
  ASSERT_TRUE(ExecuteConsoleCommand("Game.FrameTimes everything"));
  EXPECT_EQ(ConsoleLines(1), (std::vector<std::string>{"usage: Game.FrameTimes [clear]"}));
  EXPECT_FALSE(stats.Empty());
  ASSERT_TRUE(ExecuteConsoleCommand("Game.FrameTimes clear"));
  EXPECT_EQ(ConsoleLines(1), (std::vector<std::string>{"frame times: cleared"}));
  EXPECT_TRUE(stats.Empty());
}

struct LoggedState {
  std::string state;
  unsigned long frames = 0;
  double median = 0, p90 = 0, p99 = 0, worst = 0;
};

std::vector<LoggedState> LoggedFrameTimes(const std::string& log, size_t from) {
  const std::regex line(
      R"(frame times: ([A-Za-z ]+): (\d+) frames, median ([0-9.]+) us, p90 ([0-9.]+) us, p99 ([0-9.]+) us, worst ([0-9.]+) us)");
  std::vector<LoggedState> out;
  for (std::sregex_iterator it(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(), line), end; it != end;
       ++it) {
    out.push_back(LoggedState{(*it)[1].str(), std::stoul((*it)[2].str()), std::stod((*it)[3].str()),
                              std::stod((*it)[4].str()), std::stod((*it)[5].str()), std::stod((*it)[6].str())});
  }
  return out;
}

// The result points into the vector passed in, so it is valid only while that vector lives
// unchanged.
const LoggedState* Find(const std::vector<LoggedState>& states, const std::string& name) {
  for (const LoggedState& s : states)
    if (s.state == name) return &s;
  return nullptr;
}

TEST(FrameTimesProgramRun, TheOutpostsPlayIsTimedByStateAndLoggedOnlyWhenAsked) {
  // The outpost played by its pad script; the console prints the table at
  // frame 300 and the run's end logs it again.
  ProgramRunSetup setup;
  setup.script_path = std::string(GAME_TEST_BINARY_DIR "/data/win.txt");
  setup.frames = 400;
  setup.launch_command = "outpost";
  setup.consoles = {"300:Game.FrameTimes"};
  setup.arguments = "--frame-times";
  const ProgramRun run = RunGame("frame_times_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The table from frame 300 stands earlier in the log, so the search starts at the level's end.
  // If that marker is missing, the outer search starts at npos and fails too, and the assertion
  // below catches both.
  const size_t at_end = run.log.find("frame times: ", run.log.find("level left after"));
  ASSERT_NE(at_end, std::string::npos) << run.log;
  const std::vector<LoggedState> midway = LoggedFrameTimes(run.log.substr(0, at_end), 0);
  const std::vector<LoggedState> end = LoggedFrameTimes(run.log, at_end);
  for (const char* state : {"Shell entered", "Game entered", "Game first drawn", "Game"}) {
    const LoggedState* s = Find(end, state);
    // An assertion, not an expectation: the lookups after the loop dereference their results
    // without a check.
    ASSERT_NE(s, nullptr) << state << "\n" << run.log;
    EXPECT_GT(s->frames, 0u) << state;
    EXPECT_GT(s->worst, 0.0) << state;
    EXPECT_LE(s->median, s->p90) << state;
    EXPECT_LE(s->p90, s->p99) << state;
    EXPECT_LE(s->p99, s->worst) << state;
  }
  EXPECT_EQ(Find(end, "Game entered")->frames, 1u);
  EXPECT_EQ(Find(end, "Game first drawn")->frames, 1u);
  // The level's frames to the limit, all but its entry and first drawn
  // frame counted as play (the pad script never pauses it); at frame 300
  // fewer of them had run.
  const LoggedState* game = Find(end, "Game");
  EXPECT_GT(game->frames, 300u);
  EXPECT_LT(game->frames, 400u);
  const LoggedState* game_midway = Find(midway, "Game");
  ASSERT_NE(game_midway, nullptr) << run.log;
  EXPECT_LT(game_midway->frames, game->frames);
  EXPECT_GT(game_midway->frames, 200u);

  // Without the option and the command the log holds no host times.
  setup.consoles.clear();
  // The launch command and pad script stay set, so the level is still requested and only the
  // timing requests are gone.
  setup.arguments.clear();
  setup.frames = 60;
  const ProgramRun plain = RunGame("frame_times_plain", setup);
  ASSERT_TRUE(plain.exited_cleanly) << plain.log;
  EXPECT_EQ(plain.log.find("frame times:"), std::string::npos) << plain.log;
}

}  // namespace
