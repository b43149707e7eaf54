#pragma once
// A debug frame that shows the title-safe area of the screen: 7.5 % in from
// each edge, drawn in green while its flag is set ("HUD.SafeArea on").
#include <cstdint>

struct VornCamera;

inline constexpr uint32_t kSafeAreaColour = 0xFF40FF40u;

struct SafeAreaRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};
// The safe area of a screen: the near edges rounded up, the far ones down.
SafeAreaRect ComputeSafeArea(float width, float height);

bool IsSafeAreaFrameShown();
void SetSafeAreaFrameShown(bool shown);
// Nothing while the flag is clear. The rectangle is taken from the screen
// on the first draw and kept. True when the frame was drawn.
bool DrawSafeAreaFrame(const VornCamera* target);
// The rectangle the frames are drawn with (zero before the first draw).
SafeAreaRect DrawnSafeArea();
