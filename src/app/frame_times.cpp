/*
 * Times each pass of the main loop with the steady clock and files it under a label for the
 * application state. BeginFrame stores the state and the start time; EndFrame takes the difference
 * and builds the label from the states before and after, so the calls must come in pairs. The
 * figures gather in the shared CFrameTimeStatistics, which the console command and the end-of-run
 * log both read.
 */
#include "app/frame_times.h"

#include <chrono>
#include <cstdio>

#include "app/app_state.h"
#include "app/game_state.h"
#include "app/game_status.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/time/frame_time_statistics.h"

namespace {

bool g_logged_at_end = false;

uint64_t HostNanoseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

std::string AppStateName(const CAppState* state) {
  if (state == nullptr) return "none";
  if (state->NameHash() == CrcStringConst("Shell")) return "Shell";
  if (state->NameHash() == CrcStringConst("Game")) return "Game";
  // "0x", eight digits and the terminator take 11 bytes.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", state->NameHash());
  return hex;
}

// A change of state outranks a pause, and a pause outranks the first draw. A level therefore goes
// from "Game entered" through "Game" while nothing is drawn to a single "Game first drawn"; paused
// frames leave the flag pending for later.
std::string FrameStateLabel(const CAppState* before, const CAppState* after, bool paused, bool drawn,
                            bool* first_draw_pending) {
  const std::string name = AppStateName(after);
  const bool level = after != nullptr && after->NameHash() == CrcStringConst("Game");
  if (after != before) {
    *first_draw_pending = level;
    return after == nullptr ? name : name + " entered";
  }
  if (!level) return name;
  if (paused) return "Game paused";
  if (*first_draw_pending && drawn) {
    *first_draw_pending = false;
    return "Game first drawn";
  }
  return "Game";
}

CMainLoopFrameTimes::CMainLoopFrameTimes() {
  RegisterFrameTimesConsoleCommand();
  // The statistics are shared rather than owned by this object, so earlier figures would otherwise
  // mix with this run's.
  CFrameTimeStatistics::Get().Clear();
}

void CMainLoopFrameTimes::BeginFrame(const CAppState* current) {
  before_ = current;
  start_ns_ = HostNanoseconds();
}

void CMainLoopFrameTimes::EndFrame(const CAppState* current) {
  const uint64_t ns = HostNanoseconds() - start_ns_;
  // Read at the end of the frame, so a pause that begins during it already labels it as paused.
  const bool paused = CGameStatus::Get().Paused() || CGameState::Get().IsPaused();
  const bool drawn = CGameState::Get().LastFrameDrawn();
  CFrameTimeStatistics::Get().Add(FrameStateLabel(before_, current, paused, drawn, &level_first_draw_pending_), ns);
}

void SetFrameTimesLoggedAtEnd(bool logged) { g_logged_at_end = logged; }

void LogFrameTimesAtEnd() {
  if (!g_logged_at_end) return;
  for (const std::string& line : CFrameTimeStatistics::Get().Lines())
    LOG_INFO(logcat::kApp, "frame times: %s", line.c_str());
}

void RegisterFrameTimesConsoleCommand() {
  // Every CMainLoopFrameTimes constructed calls this; the static keeps it to one registration.
  static bool registered = false;
  if (registered) return;
  registered = true;
  CConsole::RegisterCommand("Game.FrameTimes",
                            "prints the frame times by state (median, p90, p99, worst); \"clear\" starts again",
                            CConsole::Get(), [](CConsole& console, uint32_t) {
                              std::string word;
                              if (console.GetArgCount() > 1) {
                                // The count includes the command's own name, so 2 means one
                                // argument. Extra words, or a word other than "clear", print the
                                // usage and leave the figures untouched.
                                if (console.GetArgCount() != 2 || !console.GetArgString(1, word) || word != "clear") {
                                  console.Print("usage: Game.FrameTimes [clear]");
                                  return;
                                }
                                CFrameTimeStatistics::Get().Clear();
                                console.Print("frame times: cleared");
                                return;
                              }
                              if (CFrameTimeStatistics::Get().Empty()) console.Print("frame times: no frames yet");
                              for (const std::string& line : CFrameTimeStatistics::Get().Lines())
                                console.Print("frame times: %s", line.c_str());
                            });
}
