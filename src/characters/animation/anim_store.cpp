/*
 * Reads animation sets from raw little-endian bytes and turns packed key data into bone poses.
 * AnimSet::Fixup checks an image against its size and builds the bone and track records; deflated
 * tracks wait for AnimTrack::Decode, which inflates, validates and undoes the delta coding, while
 * stored tracks point straight into the image. The samplers and event readers then work from
 * TrackRt::resident, and give rest values or nothing while it is null. They do not check offsets
 * against the block size, so ValidateBlock has to pass before a block becomes resident. Pack runs
 * the same coding the other way.
 */
#include "characters/animation/anim_store.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "characters/animation/anim_page_cache.h"
#include "core/debug/log.h"
#include "core/math/quaternion_ops.h"
#include "core/memory/mem_alloc.h"

namespace {

// Assembled byte by byte, so the address needs no alignment and the result does not depend on the
// host's byte order.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
float F32(const uint8_t* p) {
  // The bits go through memcpy because reading a float through a cast integer pointer would break
  // the aliasing rules.
  const uint32_t bits = U32(p);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

float ClampFraction(float t) {
  if (!(t > 0.0f)) return 0.0f;  // NaN and negatives
  return t < 1.0f ? t : 1.0f;
}

// The channel block's key counts and scale; the block was validated.
struct ChannelView {
  uint32_t rotations;
  uint32_t positions;
  float scale;
  const uint8_t* rotation_keys;
  const uint8_t* position_keys;
};
// Positions start right after the 8-byte rotation keys: with 3 rotations they begin at 8 + 24 = 32
// bytes into the channel. Only pointers into the block are kept, so a view must not outlive it.
ChannelView View(const uint8_t* channel) {
  ChannelView v;
  v.rotations = U16(channel);
  v.positions = U16(channel + 2);
  v.scale = F32(channel + 4);
  v.rotation_keys = channel + 8;
  v.position_keys = channel + 8 + 8 * v.rotations;
  return v;
}

Quaternion RotationKey(const uint8_t* keys, uint32_t k) {
  const uint8_t* p = keys + 8 * k;
  return Quaternion{static_cast<float>(I16(p)) * kKeyScale, static_cast<float>(I16(p + 2)) * kKeyScale,
                    static_cast<float>(I16(p + 4)) * kKeyScale, static_cast<float>(I16(p + 6)) * kKeyScale};
}
Vector3 PositionKey(const uint8_t* keys, uint32_t k, float scale) {
  const uint8_t* p = keys + 6 * k;
  return Vector3{static_cast<float>(I16(p)) * kKeyScale * scale, static_cast<float>(I16(p + 2)) * kKeyScale * scale,
                 static_cast<float>(I16(p + 4)) * kKeyScale * scale};
}

// Runs the delta coding over the keys of every channel: `decode` adds the
// running sums and shifts left; otherwise shifts right and takes
// differences (from the last key down).
void DeltaKeys(uint8_t* block, int shift, bool decode) {
  const uint32_t channels = U32(block + 4);
  for (uint32_t i = 0; i < channels; ++i) {
    uint8_t* channel = block + U32(block + 12 + 4 * i);
    // Rotation keys have 4 components and position keys 3. Each run is coded on its own, with sums
    // that start again from zero.
    const uint32_t runs[2] = {U16(channel), U16(channel + 2)};
    const uint32_t widths[2] = {4, 3};
    uint8_t* keys = channel + 8;
    for (int run = 0; run < 2; ++run) {
      const uint32_t n = runs[run];
      const uint32_t w = widths[run];
      if (decode) {
        // The sums stay unshifted and only the written value is shifted. With shift 2, stored 10,
        // 5, -3 sum to 10, 15, 12 and are written as 40, 60, 48. Sums wrap at 16 bits, which
        // matches the wrapping subtraction of the encoder.
        uint16_t sums[4] = {0, 0, 0, 0};
        for (uint32_t k = 0; k < n; ++k) {
          for (uint32_t c = 0; c < w; ++c) {
            uint8_t* p = keys + 2 * (k * w + c);
            sums[c] = static_cast<uint16_t>(sums[c] + U16(p));
            PutU16(p, static_cast<uint16_t>(sums[c] << shift));
          }
        }
      } else {
        // This step loses the low bits: with shift 2 a component of 43 becomes 10 and decodes to
        // 40.
        if (shift > 0) {
          for (uint32_t k = 0; k < n * w; ++k) {
            uint8_t* p = keys + 2 * k;
            PutU16(p, static_cast<uint16_t>(static_cast<int16_t>(I16(p) >> shift)));
          }
        }
        // Going down from the last key keeps key k - 1 whole until key k has been subtracted from
        // it. Key 0 stays as it is and starts the decoder's sum.
        for (uint32_t k = n; k-- > 1;) {
          for (uint32_t c = 0; c < w; ++c) {
            uint8_t* p = keys + 2 * (k * w + c);
            const uint8_t* q = keys + 2 * ((k - 1) * w + c);
            PutU16(p, static_cast<uint16_t>(U16(p) - U16(q)));
          }
        }
      }
      keys += 2 * n * w;
    }
  }
}

const char* SetName(const TrackRt* track) {
  // One shared buffer: the text holds only until the next call, so it is to be used at once, as
  // the warning in RefuseTrack does.
  static char text[16];
  std::snprintf(text, sizeof text, "0x%08X", track->set != nullptr ? track->set->name_hash : 0u);
  return text;
}

}  // namespace

void AnimSet::RefuseTrack(TrackRt* track, const char* why) {
  LOG_WARN(logcat::kAnim, "package %s, animation set %s, track 0x%08X: %s; the track is missing",
           track->set != nullptr ? track->set->package : "", SetName(track), track->id, why);
  // The record keeps its place in the array, and FindTrack answers null for it from now on.
  track->missing = true;
}

AnimBone AnimSet::ReadBone(const uint8_t* b) {
  AnimBone bone;
  bone.name_hash = U32(b);
  bone.rest_rotation = Quaternion{F32(b + 4), F32(b + 8), F32(b + 12), F32(b + 16)};
  bone.rest_position = Vector3{F32(b + 20), F32(b + 24), F32(b + 28)};
  return bone;
}

// The slot, packed data and resident words of the record are not read; those fields keep their
// runtime values for the caller to fill.
void AnimSet::ReadTrackRecord(const uint8_t* r, TrackRt* t) {
  t->id = U32(r + track_record::kId);
  t->length = F32(r + track_record::kLength);
  for (int k = 0; k < 3; ++k) t->root_offset[k] = F32(r + track_record::kRootOffset + 4 * k);
  t->distance = F32(r + track_record::kDistance);
  t->flags = r[track_record::kFlags];
  t->packed_size = U32(r + track_record::kPackedSize);
  t->unpacked_size = U32(r + track_record::kUnpackedSize);
}

int64_t AnimSet::Fixup(const uint8_t* image, size_t size, AnimSet* set, const char* package) {
  // Clear walks and frees what the set already holds, so `set` must be initialised before it comes
  // here, even for a first load.
  Clear(set);
  // Only the pointer is kept; the package name has to live as long as the set, since later
  // warnings print it.
  set->package = package != nullptr ? package : "";
  if (image == nullptr || size < kAnimSetHeaderBytes) {
    LOG_WARN(logcat::kAnim, "package %s: an animation set image of %zu bytes has no header", set->package, size);
    return -1;
  }
  const uint32_t name = U32(image);
  const int32_t bones = static_cast<int32_t>(U32(image + 4));
  const int32_t tracks = static_cast<int32_t>(U32(image + 8));
  set->name_hash = name;
  // The sum is taken in 64 bits so that large counts cannot wrap to a small size. For 2 bones and
  // 3 tracks it is 16 + 64 + 132 = 212 bytes, which is also where the packed data begins.
  const uint64_t tables = kAnimSetHeaderBytes + uint64_t{kAnimBoneBytes} * static_cast<uint32_t>(bones) +
                          uint64_t{track_record::kBytes} * static_cast<uint32_t>(tracks);
  if (bones < 0 || tracks < 0 || tables > size) {
    LOG_WARN(logcat::kAnim, "package %s, animation set 0x%08X: %d bones and %d tracks do not fit %zu bytes", set->package,
             name, bones, tracks, size);
    return -1;
  }
  if (bones > 0) {
    set->bones = static_cast<AnimBone*>(MemAlloc(sizeof(AnimBone) * static_cast<size_t>(bones)));
    if (set->bones == nullptr) return -1;
  }
  if (tracks > 0) {
    set->tracks = static_cast<TrackRt*>(MemAlloc(sizeof(TrackRt) * static_cast<size_t>(tracks)));
    if (set->tracks == nullptr) {
      Clear(set);
      return -1;
    }
  }
  // The counts are set only after both allocations succeed. On the failure path above, Clear
  // therefore frees the bones without walking tracks that were never constructed.
  set->bone_count = bones;
  set->track_count = tracks;
  for (int32_t i = 0; i < bones; ++i) {
    new (&set->bones[i]) AnimBone(ReadBone(image + kAnimSetHeaderBytes + kAnimBoneBytes * static_cast<uint32_t>(i)));
  }
  const uint8_t* records = image + kAnimSetHeaderBytes + kAnimBoneBytes * static_cast<uint32_t>(bones);
  uint64_t running = tables;
  for (int32_t i = 0; i < tracks; ++i) {
    const uint8_t* r = records + track_record::kBytes * static_cast<uint32_t>(i);
    TrackRt& t = set->tracks[i];
    new (&t) TrackRt;
    t.set = set;
    ReadTrackRecord(r, &t);
    t.flags = static_cast<uint8_t>(t.flags & ~kTrackInterleaved);  // a self-contained image
    const uint64_t start = running;
    running += t.packed_size;
    if (running > size) {
      RefuseTrack(&t, "its packed bytes run past the image");
      // Pinned to the image's end, so each later track that has packed bytes is refused too and
      // the returned offset stays within the image.
      running = size;
      continue;
    }
    t.packed = image + start;
    set->packed_bytes += t.packed_size;
    if (t.flags & kTrackDeflated) {
      if (t.unpacked_size > kMaxTrackBytes || t.unpacked_size > CAnimPageCache::kPoolBytes) {
        RefuseTrack(&t, "its unpacked size is above 128 KB");
      }
    } else {
      // Used in place: the stored block must hold together as it is.
      t.unpacked_size = t.packed_size;
      // Stored blocks are checked here because they never pass through Decode before they are
      // sampled.
      if (!AnimTrack::ValidateBlock(t.packed, t.packed_size, bones)) {
        RefuseTrack(&t, "its stored block does not hold together");
      } else {
        // The track now reads from the image itself, so the image must stay in memory as long as
        // the set does.
        t.resident = const_cast<uint8_t*>(t.packed);  // read only: never written
      }
    }
  }
  return static_cast<int64_t>(running);
}

TrackRt* AnimSet::FindTrack(const AnimSet* set, uint32_t id) {
  if (set == nullptr) return nullptr;
  // A linear scan in record order; where ids repeat, the first record with the id decides the
  // answer.
  for (int32_t i = 0; i < set->track_count; ++i) {
    if (set->tracks[i].id == id) return set->tracks[i].missing ? nullptr : &set->tracks[i];
  }
  return nullptr;
}

void AnimSet::Clear(AnimSet* set) {
  // The tracks leave the page cache while their records still exist; after MemFree the cache would
  // be handed dangling addresses.
  for (int32_t i = 0; i < set->track_count; ++i) CAnimPageCache::Get().Unmap(&set->tracks[i]);
  MemFree(set->bones);
  MemFree(set->tracks);
  set->bones = nullptr;
  set->tracks = nullptr;
  set->bone_count = 0;
  set->track_count = 0;
  set->packed_bytes = 0;
}

// Only counts and offsets are tested, and delta coding leaves those alone, so the check works on a
// block before or after DeltaKeys. Sums are 64-bit so that a huge offset cannot wrap past the size
// test. A channel with 3 rotations and 2 positions needs 8 + 24 + 12 = 44 bytes from its offset.
bool AnimTrack::ValidateBlock(const uint8_t* block, uint32_t size, int32_t bone_count) {
  if (block == nullptr || size < 12) return false;
  const uint32_t n = U32(block + 4);
  const uint32_t e = U32(block + 8);
  if (bone_count < 0 || n > static_cast<uint32_t>(bone_count)) return false;
  if (12 + 4 * (uint64_t{n} + 1) > size) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t o = U32(block + 12 + 4 * i);
    if (o + 8 > size) return false;
    const uint64_t r = U16(block + o);
    const uint64_t p = U16(block + o + 2);
    if (o + 8 + 8 * r + 6 * p > size) return false;
  }
  const uint64_t events = U32(block + 12 + 4 * n);
  return events + 12 * uint64_t{e} <= size;
}

// A track that is not resident counts as having no channels, so GetChannel gives null and the
// samplers fall back to the rest pose.
uint32_t AnimTrack::GetChannelCount(const TrackRt* track) {
  return track != nullptr && track->resident != nullptr ? U32(track->resident + 4) : 0;
}

const uint8_t* AnimTrack::GetChannel(const TrackRt* track, int32_t i) {
  if (i < 0 || static_cast<uint32_t>(i) >= GetChannelCount(track)) return nullptr;
  return track->resident + U32(track->resident + 12 + 4 * static_cast<uint32_t>(i));
}

uint32_t AnimTrack::GetEventCount(const TrackRt* track) {
  return track != nullptr && track->resident != nullptr ? U32(track->resident + 8) : 0;
}

AnimEvent AnimTrack::GetEvent(const TrackRt* track, uint32_t i) {
  AnimEvent event;
  // An index out of range yields the default event, time 0 and hash 0.
  if (i >= GetEventCount(track)) return event;
  // The offset of the event table sits just behind the N channel offsets.
  const uint8_t* table = track->resident + U32(track->resident + 12 + 4 * GetChannelCount(track));
  event.time = F32(table + 12 * i);
  event.name_hash = U32(table + 12 * i + 4);
  return event;
}

float AnimTrack::FindEventTime(const TrackRt* track, uint32_t event_hash) {
  const uint32_t count = GetEventCount(track);
  for (uint32_t i = 0; i < count; ++i) {
    const AnimEvent event = GetEvent(track, i);
    if (event.name_hash == event_hash) return event.time;
  }
  return -1.0f;
}

Quaternion AnimTrack::SampleRotation(const uint8_t* channel, float t, const Quaternion& rest) {
  if (channel == nullptr) return rest;
  const ChannelView v = View(channel);
  if (v.rotations == 0) return rest;
  if (v.rotations == 1) return RotationKey(v.rotation_keys, 0);
  // Keys are evenly spaced over the clip. With 5 keys and t = 0.6, f is 2.4: key 2 is blended
  // toward key 3 by 0.4.
  const float f = static_cast<float>(v.rotations - 1) * ClampFraction(t);
  const uint32_t i = static_cast<uint32_t>(f);
  // At t = 1 f lands on the last key, which has no successor to blend with.
  if (i >= v.rotations - 1) return RotationKey(v.rotation_keys, v.rotations - 1);
  const float w = f - static_cast<float>(i);
  const Quaternion a = RotationKey(v.rotation_keys, i);
  const Quaternion b = RotationKey(v.rotation_keys, i + 1);
  // A plain component blend with no sign flip for the shorter arc, so the keys' stored signs
  // matter. The result is shorter than unit length and is normalised below.
  Quaternion q{a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w, a.w + (b.w - a.w) * w};
  const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Two opposite keys blend to almost nothing: key i stands instead.
  if (!(length2 > 1e-12f)) return a;
  QuatNormalize(&q);
  return q;
}

// Picks its keys as SampleRotation does, but from the channel's own position count, so the two
// runs may differ in length. With scale 2 a stored 16383 comes out as about 1.0.
Vector3 AnimTrack::SamplePosition(const uint8_t* channel, float t, const Vector3& rest) {
  if (channel == nullptr) return rest;
  const ChannelView v = View(channel);
  if (v.positions == 0) return rest;
  if (v.positions == 1) return PositionKey(v.position_keys, 0, v.scale);
  const float f = static_cast<float>(v.positions - 1) * ClampFraction(t);
  const uint32_t i = static_cast<uint32_t>(f);
  if (i >= v.positions - 1) return PositionKey(v.position_keys, v.positions - 1, v.scale);
  const float w = f - static_cast<float>(i);
  const Vector3 a = PositionKey(v.position_keys, i, v.scale);
  const Vector3 b = PositionKey(v.position_keys, i + 1, v.scale);
  return Vector3{a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w};
}

bool AnimTrack::Decode(TrackRt* track, uint8_t* destination) {
  const uint8_t flags = track->flags;
  const int32_t bones = track->set != nullptr ? track->set->bone_count : 0;
  const bool interleaved = (flags & kTrackInterleaved) != 0;
  if (!(flags & kTrackDeflated)) {
    // Stored interleaved: copied as it is.
    if (track->packed_size > track->unpacked_size) {
      AnimSet::RefuseTrack(track, "its stored bytes exceed its unpacked size");
      return false;
    }
    // The track's bytes lie in 8-byte pieces, one every 16 bytes. For 20 packed bytes the loop
    // reads 8, 8 and 4 bytes at offsets 0, 16 and 32 and writes them back to back.
    for (uint32_t j = 0; j < track->packed_size; j += 8) {
      const uint32_t piece = track->packed_size - j < 8 ? track->packed_size - j : 8;
      std::memcpy(destination + j, track->packed + (j / 8) * 16, piece);
    }
    if (!ValidateBlock(destination, track->packed_size, bones)) {
      AnimSet::RefuseTrack(track, "its stored block does not hold together");
      return false;
    }
    track->resident = destination;
    return true;
  }
  bool ok = false;
  if (!interleaved) {
    // uncompress takes the room in `out` and returns the bytes written there, so a stream that
    // ends early shows as a mismatch.
    uLongf out = track->unpacked_size;
    ok = uncompress(destination, &out, track->packed, track->packed_size) == Z_OK && out == track->unpacked_size;
  } else {
    z_stream z{};
    if (inflateInit2(&z, 15) == Z_OK) {
      z.next_out = destination;
      z.avail_out = track->unpacked_size;
      int result = Z_OK;
      for (uint32_t j = 0; j < track->packed_size && result == Z_OK; j += 8) {
        const uint32_t piece = track->packed_size - j < 8 ? track->packed_size - j : 8;
        z.next_in = const_cast<Bytef*>(track->packed + (j / 8) * 16);
        z.avail_in = piece;
        // Only the last piece is sent with Z_FINISH; the inflater keeps its state between the
        // earlier ones.
        result = inflate(&z, j + piece >= track->packed_size ? Z_FINISH : Z_NO_FLUSH);
        // With output room left, Z_BUF_ERROR only means that more input is needed, so the loop
        // goes on. If the input has run out, the missing Z_STREAM_END still fails the track.
        if (result == Z_BUF_ERROR && z.avail_out != 0) result = Z_OK;
      }
      ok = result == Z_STREAM_END && z.total_out == track->unpacked_size;
      inflateEnd(&z);
    }
  }
  if (!ok) {
    AnimSet::RefuseTrack(track, "its zlib stream failed or came out short");
    return false;
  }
  // This has to come before DeltaKeys, which writes through the block's own offsets and counts.
  if (!ValidateBlock(destination, track->unpacked_size, bones)) {
    AnimSet::RefuseTrack(track, "its channel count or offsets fall outside its block");
    return false;
  }
  DeltaKeys(destination, flags & kTrackShiftMask, true);
  track->resident = destination;
  return true;
}

bool AnimTrack::Pack(int shift, TrackRt* track, const uint8_t* unpacked, std::vector<uint8_t>* packed) {
  const uint32_t n = track->unpacked_size;
  // No skeleton is known here, so INT32_MAX lifts the bone limit and only the layout is checked.
  if (unpacked == nullptr || !ValidateBlock(unpacked, n, INT32_MAX)) return false;
  std::vector<uint8_t> copy(unpacked, unpacked + n);
  DeltaKeys(copy.data(), shift & kTrackShiftMask, false);
  packed->assign(n + n / 4096 + n / 16384 + 11, 0);
  uLongf out = static_cast<uLongf>(packed->size());
  // On failure the track's fields are still untouched, though `packed` has been overwritten.
  if (compress2(packed->data(), &out, copy.data(), n, 9) != Z_OK) return false;
  packed->resize(out);
  // The track points into the caller's vector, which must neither be resized nor destroyed while
  // the track uses it.
  track->packed = packed->data();
  track->packed_size = static_cast<uint32_t>(out);
  track->flags = static_cast<uint8_t>((track->flags & ~kTrackShiftMask) | (shift & kTrackShiftMask) | kTrackDeflated);
  return true;
}

int16_t QuantizeComponent(float value) {
  const float scaled = value * 32767.0f;
  // Written as a negated test so that NaN lands here and becomes 0, while values too low become
  // -32768.
  if (!(scaled > -32768.0f)) return scaled < 0.0f ? -32768 : 0;
  if (scaled > 32767.0f) return 32767;
  // The cast drops the fraction: 0.5 scales to 16383.5 and is stored as 16383.
  return static_cast<int16_t>(scaled);
}
void QuantizeVec3(const Vector3& v, int16_t out[3]) {
  out[0] = QuantizeComponent(v.x);
  out[1] = QuantizeComponent(v.y);
  out[2] = QuantizeComponent(v.z);
}
void QuantizeQuat(const Quaternion& q, int16_t out[4]) {
  out[0] = QuantizeComponent(q.x);
  out[1] = QuantizeComponent(q.y);
  out[2] = QuantizeComponent(q.z);
  out[3] = QuantizeComponent(q.w);
}
Vector3 DequantizeVec3(const int16_t in[3]) {
  return Vector3{static_cast<float>(in[0]) * kKeyScale, static_cast<float>(in[1]) * kKeyScale,
                 static_cast<float>(in[2]) * kKeyScale};
}
Quaternion DequantizeQuat(const int16_t in[4]) {
  return Quaternion{static_cast<float>(in[0]) * kKeyScale, static_cast<float>(in[1]) * kKeyScale,
                    static_cast<float>(in[2]) * kKeyScale, static_cast<float>(in[3]) * kKeyScale};
}
