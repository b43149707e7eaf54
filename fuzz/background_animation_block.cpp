// The front end's animation block reader on untrusted bytes, the track and
// event readers over whatever it accepted, and the same bytes read as a
// whole front-end bank (block and subtitle table) with its look-ups.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/background_animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  AnimationBlock block;
  const char* error = nullptr;
  ReadAnimationBlock(data, static_cast<uint32_t>(size), &block, &error);
  std::vector<uint32_t> fired;
  for (const AnimationTrack& track : block.tracks)
    for (float t : {0.0f, 0.5f, 1.0f, 100.0f}) (void)EvaluateTrack(block, track, t);
  EventsCrossed(block, 0.0f, 1000.0f, &fired);
  AnimationBlock bank_block;
  std::vector<BackgroundSubtitle> subtitles;
  ReadBackgroundBank(data, static_cast<uint32_t>(size), &bank_block, &subtitles, &error);
  for (const AnimationEvent& event : bank_block.events) (void)FindBackgroundSubtitle(subtitles, event.subtitle_key);
  return 0;
}
