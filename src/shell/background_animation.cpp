/*
 * Reads the front end's animation bank and answers what its tracks, events and subtitles give at a
 * time. ReadBackgroundBank splits the bank, has ReadAnimationBlock decode the block and then reads
 * the subtitle table itself. The readers enforce the key order that EvaluateTrack and
 * FindBackgroundSubtitle depend on, so data built by other means must keep it too.
 */
#include "shell/background_animation.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/text/crc_string.h"

namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
float F32(const uint8_t* p) {
  const uint32_t bits = U32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Common exit for a refused block: the output becomes the empty block, so a caller that ignores
// the result still has one track to work with.
bool Refuse(AnimationBlock* out, const char** error, const char* why) {
  *out = AnimationBlock::Empty();
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

AnimationBlock AnimationBlock::Empty() {
  // The track keeps a key count of 0, for which EvaluateTrack gives the default key with opacity
  // 0.
  AnimationBlock block;
  AnimationTrack track;
  track.image_hash = CrcStringConst("image0");
  block.tracks.push_back(track);
  return block;
}

uint32_t AnimationBlock::LengthMs() const {
  // The cast drops the fraction: 90 frames come to 2999.97 and give 2999 ms.
  return static_cast<uint32_t>(static_cast<float>(length_frames) * 33.333f);
}

bool ReadAnimationBlock(const uint8_t* data, uint32_t size, AnimationBlock* out, const char** error) {
  if (data == nullptr || size < AnimationBlock::kHeaderBytes) return Refuse(out, error, "shorter than its header");
  const uint32_t track_count = U32(data + 4);
  const uint32_t record_count = U32(data + 8);
  const uint32_t event_count = U32(data + 12);
  // Every count is checked against what is left before it is multiplied,
  // so that no product wraps.
  uint64_t need = AnimationBlock::kHeaderBytes;
  need += static_cast<uint64_t>(track_count) * AnimationBlock::kTrackBytes;
  // This must pass before the loop below, which reads a key count out of every track header.
  if (need > size) return Refuse(out, error, "its tracks do not fit");
  uint64_t key_total = 0;
  for (uint32_t t = 0; t < track_count; ++t)
    key_total += U32(data + AnimationBlock::kHeaderBytes + t * AnimationBlock::kTrackBytes + 8);
  need += key_total * AnimationBlock::kKeyBytes + static_cast<uint64_t>(record_count) * AnimationBlock::kRecordBytes +
          static_cast<uint64_t>(event_count) * AnimationBlock::kEventBytes;
  // The size must match exactly, so trailing bytes are refused as well. One track with 2 keys, no
  // records and 1 event needs 16 + 16 + 48 + 12 = 92 bytes.
  if (need != size) return Refuse(out, error, "its counts do not match its size");
  // Filled aside and moved to the output only after the last check, so a refusal midway never
  // leaves a half-read block there.
  AnimationBlock block;
  block.length_frames = U32(data);
  block.record_count = record_count;
  block.tracks.resize(track_count);
  block.keys.resize(static_cast<size_t>(key_total));
  const uint8_t* key_at = data + AnimationBlock::kHeaderBytes + track_count * AnimationBlock::kTrackBytes;
  uint32_t first = 0;
  for (uint32_t t = 0; t < track_count; ++t) {
    const uint8_t* header = data + AnimationBlock::kHeaderBytes + t * AnimationBlock::kTrackBytes;
    AnimationTrack& track = block.tracks[t];
    track.image_hash = U32(header);
    track.flag_a = header[4];
    track.flag_b = header[5];
    track.key_count = U32(header + 8);
    // The file does not give this index; it is the running total of the keys before. Tracks of 3
    // and 2 keys start at 0 and 3.
    track.first_key = first;
    for (uint32_t k = 0; k < track.key_count; ++k, key_at += AnimationBlock::kKeyBytes) {
      AnimationKey& key = block.keys[first + k];
      key.frame = I32(key_at);
      key.left = F32(key_at + 4);
      key.top = F32(key_at + 8);
      key.right = F32(key_at + 12);
      key.bottom = F32(key_at + 16);
      key.opacity = F32(key_at + 20);
      // Equal frames are refused too, since EvaluateTrack divides by the difference between
      // neighbouring frames. The order starts afresh with each track.
      if (k != 0 && key.frame <= block.keys[first + k - 1].frame)
        return Refuse(out, error, "its key frames do not ascend");
    }
    first += track.key_count;
  }
  // The key loop has left key_at at the end of the last track's keys. The records are stepped
  // over; only their count is kept.
  const uint8_t* event_at = key_at + static_cast<size_t>(record_count) * AnimationBlock::kRecordBytes;
  block.events.resize(event_count);
  for (uint32_t e = 0; e < event_count; ++e, event_at += AnimationBlock::kEventBytes) {
    AnimationEvent& event = block.events[e];
    event.frame = I32(event_at);
    event.subtitle_key = U32(event_at + 4);
    event.cue_hash = U32(event_at + 8);
    // Unlike keys, events may share a frame.
    if (e != 0 && event.frame < block.events[e - 1].frame) return Refuse(out, error, "its events are not sorted");
  }
  *out = std::move(block);
  return true;
}

AnimationKey EvaluateTrack(const AnimationBlock& block, const AnimationTrack& track, float seconds) {
  const float frame = seconds * AnimationBlock::kFramesPerSecond;
  AnimationKey none;
  // The sum is taken in 64 bits so that it cannot wrap; a track reaching outside the block's keys
  // gives the default key.
  if (static_cast<uint64_t>(track.first_key) + track.key_count > block.keys.size()) return none;
  for (uint32_t k = 0; k < track.key_count; ++k) {
    const AnimationKey& next = block.keys[track.first_key + k];
    if (static_cast<float>(next.frame) < frame) continue;
    // Before the first key there is nothing to mix with, so its values hold from the start.
    if (k == 0) return next;
    const AnimationKey& previous = block.keys[track.first_key + k - 1];
    // The weight runs from 0 at the previous key to 1 at the next. At 0.5 seconds the frame is 15,
    // so between keys at 10 and 20 the weight is 0.5 and opacities 0 and 1 mix to 0.5.
    const float w = (frame - static_cast<float>(previous.frame)) /
                    (static_cast<float>(next.frame) - static_cast<float>(previous.frame));
    const float v = 1.0f - w;
    AnimationKey mixed;
    mixed.frame = next.frame;
    mixed.left = previous.left * v + next.left * w;
    mixed.top = previous.top * v + next.top * w;
    mixed.right = previous.right * v + next.right * w;
    mixed.bottom = previous.bottom * v + next.bottom * w;
    mixed.opacity = previous.opacity * v + next.opacity * w;
    return mixed;
  }
  // Past the last key the track is not held at its final values: it falls back to the full
  // rectangle with opacity 0.
  return none;
}

void EventsCrossed(const AnimationBlock& block, float t0, float t1, std::vector<uint32_t>* out) {
  out->clear();
  const float from = t0 * AnimationBlock::kFramesPerSecond;
  const float to = t1 * AnimationBlock::kFramesPerSecond;
  for (uint32_t e = 0; e < block.events.size(); ++e) {
    const float frame = static_cast<float>(block.events[e].frame);
    // The end is left out so that adjoining spans fire an event once: 0 to 0.5 seconds covers
    // frames 0 to 14, and 0.5 to 1 starts at frame 15. If t1 is not after t0 nothing fires, so a
    // span over the loop's end takes two calls.
    if (frame >= from && frame < to) out->push_back(e);
  }
}

bool ReadBackgroundBank(const uint8_t* data, uint32_t size, AnimationBlock* block,
                        std::vector<BackgroundSubtitle>* subtitles, const char** error) {
  subtitles->clear();
  if (data == nullptr || size < 4) {
    *block = AnimationBlock::Empty();
    if (error != nullptr) *error = "shorter than its block size";
    return false;
  }
  const uint32_t block_size = U32(data);
  // Subtracting from the size, already known to be at least 4, avoids the wrap that adding 4 to
  // the block size could cause.
  if (block_size > size - 4) {
    *block = AnimationBlock::Empty();
    if (error != nullptr) *error = "its block does not fit";
    return false;
  }
  if (!ReadAnimationBlock(data + 4, block_size, block, error)) return false;
  const uint8_t* table = data + 4 + block_size;
  const uint32_t table_size = size - 4 - block_size;
  // A bank that ends with its block is valid and simply has no subtitles.
  if (table_size == 0) return true;
  // Drops the subtitles read so far but leaves the animation block in place, so a false result can
  // still come with a usable animation.
  auto refuse_table = [&](const char* why) {
    subtitles->clear();
    if (error != nullptr) *error = why;
    return false;
  };
  if (table_size < 4) return refuse_table("its subtitle table is shorter than its count");
  const uint32_t count = U32(table);
  // Dividing keeps the test free of overflow and bounds the reserve below: a table of 30 bytes has
  // room for (30 - 4) / 12 = 2 entries.
  if (count > (table_size - 4) / 12) return refuse_table("its subtitle entries do not fit");
  subtitles->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = table + 4 + 12 * i;
    const uint32_t key = U32(entry);
    const uint32_t length = U32(entry + 4);
    const uint32_t offset = U32(entry + 8);
    // Strict order also rules out duplicate keys, and the bisection in FindBackgroundSubtitle
    // needs it.
    if (i != 0 && key <= subtitles->back().key) return refuse_table("its subtitle keys do not ascend");
    // The offset is tested first so that the subtraction cannot wrap. Length counts 16-bit units,
    // hence the halving: in a table of 40 bytes, offset 30 allows at most 5.
    if (offset > table_size || length > (table_size - offset) / 2)
      return refuse_table("a subtitle text lies outside the table");
    BackgroundSubtitle line;
    line.key = key;
    line.text.resize(length);
    for (uint32_t c = 0; c < length; ++c)
      line.text[c] = static_cast<char16_t>(table[offset + 2 * c] | table[offset + 2 * c + 1] << 8);
    subtitles->push_back(std::move(line));
  }
  return true;
}

const BackgroundSubtitle* FindBackgroundSubtitle(const std::vector<BackgroundSubtitle>& table, uint32_t key) {
  const auto it = std::lower_bound(table.begin(), table.end(), key,
                                   [](const BackgroundSubtitle& line, uint32_t k) { return line.key < k; });
  // The search stops at the first key not below the one wanted, which may be a larger one, so
  // equality is tested. The pointer refers into the table and lasts only while the vector is
  // unchanged.
  return it != table.end() && it->key == key ? &*it : nullptr;
}
