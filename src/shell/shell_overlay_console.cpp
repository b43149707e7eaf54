// The debug console command "Shell.Overlay": the overlay's state, banner,
// status line, notice icons (with their places) and the background
// animation's time and block.
#include <cstdio>

#include "core/debug/console.h"
#include "shell/shell_overlay.h"
#include "shell/shell_services.h"

namespace {

// Prints a snapshot and changes nothing: the overlay is taken by const reference and the
// background player is only read.
void Overlay(CConsole& console, uint32_t) {
  const ShellOverlayState& overlay = ShellOverlay();
  char banner[ShellOverlayState::kBannerChars];
  size_t n = 0;
  // Stopping at n + 1 keeps one slot for the terminator, so at most 259 characters are copied and
  // banner[259] stays free. Units of 0x80 and above become '?', since a plain cast would keep only
  // their low byte.
  for (; overlay.banner_text[n] != 0 && n + 1 < sizeof banner; ++n)
    banner[n] = overlay.banner_text[n] < 0x80 ? static_cast<char>(overlay.banner_text[n]) : '?';
  banner[n] = 0;
  console.Print("Shell.Overlay: %s, bars %.0f/%.0f, banner state %u \"%s\", silent %u, signed in %s",
                overlay.visible != 0 ? "visible" : "hidden", static_cast<double>(overlay.bar_heights[0]),
                static_cast<double>(overlay.bar_heights[1]), overlay.banner_state, banner, overlay.silent,
                LoggedInVisible(0, nullptr) ? "yes" : "no");
  // In the order of ShellNoticeIcon, because the loop uses one index for names and states. A new
  // icon needs its name here, or a null pointer reaches %s.
  static const char* const kNames[kNoticeIconCount] = {"friend request", "game invitation", "someone talking",
                                                       "friend's message"};
  for (uint32_t i = 0; i < kNoticeIconCount; ++i)
    console.Print("Shell.Overlay: icon %s at (%.0f, %.0f) %s", kNames[i], static_cast<double>(overlay.icon_x[i]),
                  static_cast<double>(overlay.icon_y[i]), overlay.icon_shown[i] ? "shown" : "hidden");
  const CBackgroundPlayer& background = CBackgroundPlayer::Get();
  console.Print("Shell.Overlay: background %.3f s of %u ms, %zu track(s), %zu event(s), %zu subtitle(s)",
                static_cast<double>(background.PlaybackTime()), background.Block().LengthMs(),
                background.Block().tracks.size(), background.Block().events.size(), background.Subtitles().size());
}

// The value is unimportant; initialising it runs the lambda, which registers the command during
// static initialisation. CConsole::Get therefore has to work that early.
const bool g_overlay_console_registered = [] {
  CConsole::RegisterCommand("Shell.Overlay", "the overlay's banner, status line, notice icons and background time",
                            CConsole::Get(), &Overlay);
  return true;
}();

}  // namespace
