#pragma once
// The loading screen: one progress bar, 640 pixels wide and 12 high, across
// the screen at y = 289 to 301, that only ever grows. The main loop does not
// run while a level loads, so the loaders call LoadingScreenUpdate from their
// own read loops; it redraws at most every 50 ms and presents the frame. The
// front end embeds the bar in its own screens: then only the bar is drawn,
// without throttling and without presenting.
//
// Drawing goes straight into the frame surface (through the renderer when one
// exists, else the graphics device), so with the headless device the bar is
// visible in the captured frame.
#include <cstdint>

inline constexpr int32_t kLoadingBarTop = 289;
inline constexpr int32_t kLoadingBarBottom = 301;  // the lower line's row
inline constexpr int32_t kLoadingBarWidth = 640;
inline constexpr int32_t kLoadingBarHeight = 12;
inline constexpr uint32_t kLoadingRedrawMs = 50;
// Texels of the scan texture: a dark grey row with two black marks near its
// right end, so the bar's growing end carries the marks.
inline constexpr uint32_t kLoadingScanColour = 0xFF4D4D4Du;
inline constexpr uint32_t kLoadingScanMarkColour = 0xFF000000u;
inline constexpr int32_t kLoadingScanMarkA = 634;
inline constexpr int32_t kLoadingScanMarkB = 637;
inline constexpr uint32_t kLoadingLineColour = 0xFFFFFFFFu;

// Sets the screen up and marks it active; the bar starts at width 0. The base
// percent set earlier stays.
void OpenLoadingScreen(bool embedded);
// Three forms, decided by the signs of the arguments:
//  - both 0 or more: begins a phase from fromPercent to toPercent and shows
//    fromPercent;
//  - fromPercent below 0: shows phase start + (phase end - phase start) x
//    toPercent, toPercent being a fraction 0 to 1 of the current phase;
//  - toPercent below 0: shows fromPercent and sets the phase end to -1.
// The overall percent is base + (100 - base) x percent / 100; the bar is
// 40 + 6 x overall pixels wide and never shrinks. Does nothing while closed.
// Before each redraw the UI manager polls the platform's system state
// (system event 0), which may close the screen: then nothing is drawn.
void LoadingScreenUpdate(float toPercent, float fromPercent);
// Releases the screen, marks it inactive and resets the base percent to 0.
void CloseLoadingScreen();
// The part of the bar an earlier stage already filled (the front end sets 25
// when it hands over to a level load).
void SetLoadingScreenBase(float percent);

// The loading screen's state, for the front end's display and for tests.
struct LoadingScreenStatus {
  bool active = false;
  bool embedded = false;
  float basePercent = 0.0f;
  float phaseStart = 0.0f;
  float phaseEnd = 0.0f;
  float overallPercent = 0.0f;  // the last percent shown
  int32_t barWidth = 0;
  uint32_t lastDrawMs = 0;
  uint32_t drawCount = 0;  // redraws since the program started
};
const LoadingScreenStatus& GetLoadingScreenStatus();

// The bar width for an overall percent: 40 + 6 x overall (640 at 100).
int32_t LoadingBarWidthFor(float overallPercent);
