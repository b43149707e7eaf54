#pragma once
// The animation data store: animation sets (a skeleton's bones with their
// rest pose, and the set's tracks, one track a clip) and the packed key data
// of the tracks.
//
// Set image (little-endian):
//   0     u32 set name hash, i32 bone count B, i32 track count T, a spare word
//   16    B bone entries of 32 bytes: u32 name hash, rest rotation (x, y, z, w
//         f32), rest position (x, y, z f32)
//   16+32B   T track records of 44 bytes (see TrackRecordLayout)
//   then  the packed data of every track in record order, back to back
//
// The image stays read-only: its records are read field by field into
// runtime records (TrackRt) that hold the addresses. A track whose record or
// data cannot be trusted is marked missing with a warning that names the
// package, the set and the track, and the set plays the rest.
//
// Track data (unpacked): u32 spare, u32 channel count N, u32 event count E,
// N + 1 offsets from the block's start (channel i, then the event table).
// Channel: u16 R rotation keys, u16 P position keys, f32 position scale, R
// keys of four i16 (x, y, z, w), P keys of three i16. A component is the key
// times 1/32767 (positions also times the scale); key k of n lies at the
// fraction k / (n - 1). Events: E entries {f32 fraction, u32 name hash, u32}.
//
// Packed: every key component shifted right by the precision shift, the keys
// of each channel delta-coded (rotation and position keys each as their own
// run, 16-bit wrap-around), the block deflated as one zlib stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

struct AnimSet;

// Byte offsets of a 44-byte track record.
namespace track_record {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kLength = 4;
inline constexpr uint32_t kRootOffset = 8;  // 3 f32
inline constexpr uint32_t kDistance = 20;
inline constexpr uint32_t kSlot = 24;
inline constexpr uint32_t kFlags = 25;
inline constexpr uint32_t kPackedSize = 28;
inline constexpr uint32_t kPackedData = 32;
inline constexpr uint32_t kUnpackedSize = 36;
inline constexpr uint32_t kResident = 40;
inline constexpr uint32_t kBytes = 44;
}  // namespace track_record

inline constexpr uint32_t kAnimSetHeaderBytes = 16;
inline constexpr uint32_t kAnimBoneBytes = 32;
// Track flags.
inline constexpr uint8_t kTrackShiftMask = 0x0F;
inline constexpr uint8_t kTrackInterleaved = 0x10;
inline constexpr uint8_t kTrackDeflated = 0x20;
inline constexpr uint8_t kTrackNotResident = 255;
// The largest unpacked track: one slot of the page cache.
inline constexpr uint32_t kMaxTrackBytes = 0x20000;
// 1/32767, the scale of a quantised component.
inline constexpr float kKeyScale = 3.051851e-5f;

struct AnimBone {
  uint32_t name_hash = 0;
  Quaternion rest_rotation{0.0f, 0.0f, 0.0f, 1.0f};
  Vector3 rest_position{0.0f, 0.0f, 0.0f};
};

// A track as the game uses it: the fields of its record, where its packed
// bytes lie and, while it is resident, its decoded block.
struct TrackRt {
  uint32_t id = 0;
  float length = 0.0f;
  float root_offset[3] = {0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  uint8_t slot = kTrackNotResident;
  uint8_t flags = 0;
  uint32_t packed_size = 0;
  const uint8_t* packed = nullptr;
  uint32_t unpacked_size = 0;
  uint8_t* resident = nullptr;
  const AnimSet* set = nullptr;
  // Refused at the fix-up or when its data failed to decode; never played.
  bool missing = false;
};

// A clip as the command queue passes it: a track and two flag bits (bit 0
// asks for a blend-in of at least 2.0, bit 1 for a blend-out of at least
// 2.0). A null track is a null handle whatever the flags.
struct ClipHandle {
  const TrackRt* track = nullptr;
  uint8_t flags = 0;

  ClipHandle() = default;
  ClipHandle(const TrackRt* t, uint8_t f = 0) : track(t), flags(static_cast<uint8_t>(f & 3)) {}
  bool IsNull() const { return track == nullptr; }
  explicit operator bool() const { return track != nullptr; }
};

struct AnimSet {
  uint32_t name_hash = 0;
  int32_t bone_count = 0;
  AnimBone* bones = nullptr;
  int32_t track_count = 0;
  TrackRt* tracks = nullptr;
  // Packed bytes of the whole set, for the level-start log.
  uint64_t packed_bytes = 0;
  // The package the set came from (for warnings).
  const char* package = "";

  // Reads a set image of `size` bytes into `set` (arrays from MemAlloc; free
  // them with Clear). Returns the offset just past the image's packed data,
  // or -1 when the header, bones or track records do not fit (the set is
  // then empty and a warning names it). Tracks whose data does not fit, or
  // whose unpacked size is above a slot, are marked missing.
  static int64_t Fixup(const uint8_t* image, size_t size, AnimSet* set, const char* package);
  // The first usable track with that id; null when none.
  static TrackRt* FindTrack(const AnimSet* set, uint32_t id);
  // Counts and arrays to 0 (the arrays freed), the name hash kept. Resident
  // tracks leave the page cache first.
  static void Clear(AnimSet* set);
  // Warns about a track and marks it missing.
  static void RefuseTrack(TrackRt* track, const char* why);
  // Reads a 32-byte bone entry and the fields of a 44-byte track record
  // (packed data and residency are left to the caller).
  static AnimBone ReadBone(const uint8_t* entry);
  static void ReadTrackRecord(const uint8_t* record, TrackRt* track);
};

struct AnimEvent {
  float time = 0.0f;
  uint32_t name_hash = 0;
};

struct AnimTrack {
  static void ClearData(TrackRt* track) { track->resident = nullptr; }
  // Channel i of a resident track (null when out of range).
  static const uint8_t* GetChannel(const TrackRt* track, int32_t i);
  static uint32_t GetChannelCount(const TrackRt* track);
  static uint32_t GetEventCount(const TrackRt* track);
  static AnimEvent GetEvent(const TrackRt* track, uint32_t i);
  // The fraction of the first event with that hash; -1.0 when none.
  static float FindEventTime(const TrackRt* track, uint32_t event_hash);
  // The channel's rotation / position at fraction t (clamped to [0, 1], NaN
  // as 0); a channel without keys gives the rest value.
  static Quaternion SampleRotation(const uint8_t* channel, float t, const Quaternion& rest);
  static Vector3 SamplePosition(const uint8_t* channel, float t, const Vector3& rest);
  // Unpacks the track into `destination` (unpacked size bytes) and makes it
  // the resident data. False, with a warning and the track marked missing,
  // when the stream fails, comes out short, or the block's counts and
  // offsets do not fit it.
  static bool Decode(TrackRt* track, uint8_t* destination);
  // The inverse of decoding: `unpacked` is the track's block; the deflated
  // bytes go to `packed` and the track's packed fields and flags are set.
  static bool Pack(int shift, TrackRt* track, const uint8_t* unpacked, std::vector<uint8_t>* packed);
  // True when `block` is a well-formed track block of `size` bytes for a
  // skeleton of `bone_count` bones.
  static bool ValidateBlock(const uint8_t* block, uint32_t size, int32_t bone_count);
};

int16_t QuantizeComponent(float value);
void QuantizeVec3(const Vector3& v, int16_t out[3]);
void QuantizeQuat(const Quaternion& q, int16_t out[4]);
Vector3 DequantizeVec3(const int16_t in[3]);
Quaternion DequantizeQuat(const int16_t in[4]);
