#pragma once
// The arithmetic the lower-left HUD block and the status callouts share:
// the screen-edge projection of a point in view space, the ammunition
// percentage, the critically damped spring of the CE meter, the team-name
// fade, the radio pulse colour and the fading of the screen-edge flash.
// Every step is float32 per operation.
#include <cstdint>

// A point in view space (right, up and forward distances from the camera)
// projected with the projection's horizontal and vertical scales and pulled
// onto the rectangle at +-0.8 of the view when it falls outside it. A point
// behind the camera (forward below 0.1) never counts as on screen: it is
// pushed out to the rectangle's edge in the direction it lies, and a point
// straight behind ends at the bottom edge's middle. Answers the side (0 up,
// 1 right, 2 down, 3 left, 4 on screen) and writes the screen point for a
// width x height screen.
int32_t ProjectViewPointToScreenEdge(float right, float up, float forward, float horizontal_scale,
                                     float vertical_scale, float width, float height, float out[2]);

// The percentage shown for `count` rounds of a pool that holds at most
// `maximum`: 100 when the count reaches the maximum, else
// (count x 100 + maximum / 2) / maximum in integers, clamped to 0..100; 0
// for a maximum of 0 or less.
int32_t AmmoPercent(int32_t count, int32_t maximum);

// One critically damped step of `value` (with its `speed`) towards
// `target` at `rate` per second over `seconds`; within `snap` of the target
// it snaps to it and its speed becomes 0.
void CriticallyDampedStep(float* value, float* speed, float target, float rate, float seconds, float snap);

// The information bar's name fade: while the displayed name differs from
// the current one the fade falls by seconds / fade_out (1 when that time is
// 0) and the old name stays; at 0 the current name takes over, and while the
// two agree the fade rises by seconds / fade_up. A displayed name of 0 takes
// the current one at once. The fade stays within 0..1.
void StepTeamNameFade(uint32_t current, uint32_t* displayed, float* fade, float seconds, float fade_out,
                      float fade_up);

// Each channel (alpha included) A + (B - A) x (cos(2 pi t) + 1) / 2,
// clamped to 0..255 and truncated.
uint32_t PulseColour(float t, uint32_t a, uint32_t b);

// The screen-edge flash's strength after `seconds`: it falls by 40 per
// second as a float, so it fades at any frame rate; it stays within 0..40.
float FadeFlashStrength(float strength, float seconds);
