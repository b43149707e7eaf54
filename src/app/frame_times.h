#pragma once
// The main loop's frame times (core/time/frame_time_statistics.h): each
// frame is timed on the host's own clock (real time even in an unpaced run,
// whose game clock is virtual) and counted under the state it ran in:
//   "<state> entered"   the frame that entered the state (a level's load)
//   "Game first drawn"  the level's first drawn frame after it was entered
//   "Game paused"       a level frame while the game is paused
//   "Game", "Shell"     every other frame of the state
// With `--frame-times` the table is logged when the run ends; the console's
// "Game.FrameTimes" prints it ("Game.FrameTimes clear" starts it again).
// Neither is on by itself: the times are the host's, and a run's log is
// otherwise the same from run to run.
#include <cstdint>
#include <string>

class CAppState;

class CMainLoopFrameTimes {
 public:
  // A run's table starts empty.
  CMainLoopFrameTimes();
  // Marks the start of a frame, `current` the state before it steps.
  void BeginFrame(const CAppState* current);
  // Counts the frame under its state's label; `current` the state after it.
  void EndFrame(const CAppState* current);

 private:
  uint64_t start_ns_ = 0;
  const CAppState* before_ = nullptr;
  bool level_first_draw_pending_ = false;
};

// The label of a frame as CMainLoopFrameTimes counts it, from the state
// before and after the frame and, for a level frame, whether the game was
// paused and the frame drawn; `first_draw_pending` is set when a level is
// entered and cleared by its first drawn frame.
std::string FrameStateLabel(const CAppState* before, const CAppState* after, bool paused, bool drawn,
                            bool* first_draw_pending);
// "Shell", "Game", or the hash in hex for a state of another name.
std::string AppStateName(const CAppState* state);
// Whether the run's end logs the table (`--frame-times`).
void SetFrameTimesLoggedAtEnd(bool logged);
// Logs the table, one "frame times: " line a state, when it was asked for.
void LogFrameTimesAtEnd();
void RegisterFrameTimesConsoleCommand();
