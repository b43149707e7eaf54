#pragma once
// The front end's animated background: an animation block of the front
// end's bank (little-endian) read into native spans. Header: length in
// frames (30 a second), track count T, count R of 20-byte records, event
// count E; then T track headers of 16 bytes (image name hash, flags A and
// B, two bytes unread, key count, a 32-bit slot never written here), the
// keys of each track in turn (24 bytes: frame, left, top, right, bottom,
// opacity), the R records and E events of 12 bytes (frame, subtitle key,
// cue name hash) in ascending frame order. A block whose counts do not fit
// its size, or whose key frames or event frames do not ascend, binds the
// empty block: one track showing "image0", no keys.
#include <cstdint>
#include <string>
#include <vector>

struct AnimationKey {
  int32_t frame = 0;
  float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
  float opacity = 0.0f;
};

struct AnimationTrack {
  uint32_t image_hash = 0;
  uint8_t flag_a = 0;
  uint8_t flag_b = 0;
  // The track's keys: `key_count` keys from `first_key` of the block's keys.
  uint32_t first_key = 0;
  uint32_t key_count = 0;
  // 0 (both flags clear) to 3 (both set).
  uint32_t BlendMode() const { return (flag_a != 0 ? 1u : 0u) | (flag_b != 0 ? 2u : 0u); }
};

struct AnimationEvent {
  int32_t frame = 0;
  uint32_t subtitle_key = 0;
  uint32_t cue_hash = 0;
};

struct AnimationBlock {
  static constexpr uint32_t kHeaderBytes = 16;
  static constexpr uint32_t kTrackBytes = 16;
  static constexpr uint32_t kKeyBytes = 24;
  static constexpr uint32_t kRecordBytes = 20;
  static constexpr uint32_t kEventBytes = 12;
  static constexpr float kFramesPerSecond = 30.0f;

  uint32_t length_frames = 0;
  uint32_t record_count = 0;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationKey> keys;
  std::vector<AnimationEvent> events;

  // The built-in empty block.
  static AnimationBlock Empty();
  // The loop's length in whole milliseconds (frames x 33.333, truncated).
  uint32_t LengthMs() const;
};

// Reads `data` (`size` bytes) into `out`; false with `error` set (and `out`
// the empty block) when the block is refused.
bool ReadAnimationBlock(const uint8_t* data, uint32_t size, AnimationBlock* out, const char** error);

// The track's values at `seconds`: the first key whose frame is at least
// the time's frame; none gives (0, 0, 1, 1, 0); the first key its own
// values; else the mix of it and the key before.
AnimationKey EvaluateTrack(const AnimationBlock& block, const AnimationTrack& track, float seconds);

// The events that fire when the time moves from t0 to t1 seconds: those
// with t0 x 30 <= frame < t1 x 30, in order; their indices go to `out`.
void EventsCrossed(const AnimationBlock& block, float t0, float t1, std::vector<uint32_t>* out);

// One line of the front-end bank's subtitle table.
struct BackgroundSubtitle {
  uint32_t key = 0;
  std::u16string text;
};

// The front end's bank "Shell.mbk" (little-endian): the animation block's
// size A, the block (A bytes), then the subtitle table: a count N, N
// entries of 12 bytes (key, length in characters, offset of the UTF-16LE
// text from the table's start) in ascending key order, and the texts. A
// bank whose block is refused binds the empty block; a table that does not
// fit, is unsorted or points outside itself gives no subtitles. False with
// `error` set when either part was refused.
bool ReadBackgroundBank(const uint8_t* data, uint32_t size, AnimationBlock* block,
                        std::vector<BackgroundSubtitle>* subtitles, const char** error);
// The subtitle of `key` in a sorted table (bisection); null when missing.
const BackgroundSubtitle* FindBackgroundSubtitle(const std::vector<BackgroundSubtitle>& table, uint32_t key);
