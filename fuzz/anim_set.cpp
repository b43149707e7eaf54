// Reads untrusted bytes as an animation set image: the fix-up, then every
// track mapped into the page cache (decoded and checked), its channels
// sampled and its events looked up. Bad input marks tracks missing; nothing
// is read or written outside the image or a slot.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_set_list.h"
#include "core/debug/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CAnimPageCache& cache = CAnimPageCache::Get();
  cache.Construct();
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  int64_t end = 0;
  AnimSet* set = AddAnimSetImage(bytes.get(), size, "fuzz.pak", &end);
  if (set != nullptr) {
    if (end < 0 || static_cast<uint64_t>(end) > size) __builtin_trap();
    for (int32_t i = 0; i < set->track_count; ++i) {
      TrackRt* track = &set->tracks[i];
      cache.MapBlock(track);
      if (track->resident == nullptr) continue;
      const uint32_t channels = AnimTrack::GetChannelCount(track);
      if (channels > static_cast<uint32_t>(set->bone_count)) __builtin_trap();
      for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t* channel = AnimTrack::GetChannel(track, static_cast<int32_t>(c));
        for (float t : {0.0f, 0.37f, 1.0f}) {
          AnimTrack::SampleRotation(channel, t, set->bones[c].rest_rotation);
          AnimTrack::SamplePosition(channel, t, set->bones[c].rest_position);
        }
      }
      AnimTrack::FindEventTime(track, 0xD556A2CAu);
    }
    if (cache.CommittedTotal() != CAnimPageCache::kPoolBytes) __builtin_trap();
  }
  ReleaseAnimSets();
  cache.Shutdown();
  return 0;
}
