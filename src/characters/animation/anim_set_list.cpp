/*
 * Keeps the list of loaded animation sets, from adding them to freeing them all together. A set is
 * either read from one image or assembled from the separate parts of a package, and joins the list
 * only once it is built; lookups then go by name hash or by index. BeginLevelAnimationData has to
 * run before packed tracks can be mapped into the page cache. Set pointers handed out stay valid
 * until ReleaseAnimSets.
 */
#include "characters/animation/anim_set_list.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "characters/animation/anim_page_cache.h"
#include "characters/civilian.h"
#include "characters/soldier.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

namespace {

std::vector<AnimSet*>& Sets() {
  static std::vector<AnimSet*> sets;
  return sets;
}

// The set is built in place in a MemAlloc block, so it must be destroyed by an explicit destructor
// call and MemFree, not by delete.
AnimSet* NewSet() {
  void* block = MemAlloc(sizeof(AnimSet));
  return block != nullptr ? new (block) AnimSet : nullptr;
}

void LogSet(const AnimSet* set) {
  char name[24];
  int missing = 0;
  for (int32_t i = 0; i < set->track_count; ++i) missing += set->tracks[i].missing ? 1 : 0;
  LOG_INFO("anim", "animation set %s: %d bones, %d tracks (%d missing), %.1f KB packed",
           AnimSetDisplayName(set->name_hash, name, sizeof name), set->bone_count, set->track_count, missing,
           static_cast<double>(set->packed_bytes) / 1024.0);
}

}  // namespace

// A hash cannot be turned back into text, so the known names are hashed and compared. Any other
// hash is written to the buffer, 0x1F as "0x0000001F", which takes 11 bytes with the terminator;
// the result may then point into that buffer and lives no longer than it.
const char* AnimSetDisplayName(uint32_t name_hash, char* buffer, size_t size) {
  static const char* const kKnown[] = {"soldier", "animhead", "civilian"};
  for (const char* known : kKnown) {
    if (CrcString(0, known) == name_hash) return known;
  }
  std::snprintf(buffer, size, "0x%08X", name_hash);
  return buffer;
}

void BeginLevelAnimationData() { CAnimPageCache::Get().Construct(); }

AnimSet* AddAnimSetImage(const uint8_t* image, size_t size, const char* package, int64_t* consumed) {
  TraceCall("AnimSet::Fixup");
  AnimSet* set = NewSet();
  if (set == nullptr) return nullptr;
  const int64_t end = AnimSet::Fixup(image, size, set, package);
  // The caller also gets the negative result of a failed read, but nothing is written when the set
  // itself could not be allocated.
  if (consumed != nullptr) *consumed = end;
  if (end < 0) {
    AnimSet::Clear(set);
    set->~AnimSet();
    MemFree(set);
    return nullptr;
  }
  Sets().push_back(set);
  LogSet(set);
  return set;
}

// Bad counts or absent tables refuse the whole set, while a bad track is refused alone and keeps
// its place, so the indices of the others do not shift. The arrays data and available must hold
// track_count entries each.
AnimSet* AddPackageAnimSet(uint32_t name_hash, const uint8_t* bones, int32_t bone_count, const uint8_t* records,
                           int32_t track_count, const uint8_t* const* data, const size_t* available,
                           const char* package) {
  if (bone_count < 0 || track_count < 0 || (bone_count > 0 && bones == nullptr) ||
      (track_count > 0 && records == nullptr)) {
    LOG_WARN("anim", "package %s, animation set 0x%08X: its bones or tracks lie outside the package",
             package != nullptr ? package : "", name_hash);
    return nullptr;
  }
  AnimSet* set = NewSet();
  if (set == nullptr) return nullptr;
  set->name_hash = name_hash;
  set->package = package != nullptr ? package : "";
  set->bones = bone_count > 0 ? static_cast<AnimBone*>(MemAlloc(sizeof(AnimBone) * static_cast<size_t>(bone_count)))
                              : nullptr;
  set->tracks = track_count > 0
                    ? static_cast<TrackRt*>(MemAlloc(sizeof(TrackRt) * static_cast<size_t>(track_count)))
                    : nullptr;
  set->bone_count = bone_count;
  set->track_count = track_count;
  for (int32_t i = 0; i < bone_count; ++i) {
    new (&set->bones[i]) AnimBone(AnimSet::ReadBone(bones + kAnimBoneBytes * static_cast<uint32_t>(i)));
  }
  for (int32_t i = 0; i < track_count; ++i) {
    const uint8_t* r = records + track_record::kBytes * static_cast<uint32_t>(i);
    TrackRt& t = *new (&set->tracks[i]) TrackRt;
    t.set = set;
    AnimSet::ReadTrackRecord(r, &t);
    // Interleaved bytes lie in pieces of 8, placed 16 apart, so the span includes the gaps but
    // none after the last piece: 20 packed bytes reach over 2 * 16 + 4 = 36, and 16 reach over 1 *
    // 16 + 8 = 24. The 64-bit arithmetic keeps a large packed size from wrapping and passing the
    // check below.
    const uint64_t span = (t.flags & kTrackInterleaved)
                              ? (t.packed_size == 0 ? 0
                                                    : (t.packed_size % 8 != 0 ? uint64_t{t.packed_size / 8} * 16 +
                                                                                     t.packed_size % 8
                                                                               : uint64_t{t.packed_size / 8 - 1} * 16 + 8))
                              : t.packed_size;
    if (data[i] == nullptr || span > available[i]) {
      AnimSet::RefuseTrack(&t, "its packed bytes lie outside the package");
      continue;
    }
    // The packed bytes are borrowed, not copied, so the package's memory must outlive the set.
    t.packed = data[i];
    set->packed_bytes += t.packed_size;
    // Packed tracks are only checked for size here, since their decoding waits for MapBlock. A
    // plain block has no decoding step that could reject it later, so it is validated now.
    if (t.flags & (kTrackInterleaved | kTrackDeflated)) {
      if (t.unpacked_size > kMaxTrackBytes) AnimSet::RefuseTrack(&t, "its unpacked size is above 128 KB");
    } else if (!AnimTrack::ValidateBlock(t.packed, t.packed_size, bone_count)) {
      AnimSet::RefuseTrack(&t, "its stored block does not hold together");
    } else {
      // With its resident address set here, a plain track takes no slot and no pages of the cache.
      t.unpacked_size = t.packed_size;
      t.resident = const_cast<uint8_t*>(t.packed);  // read only: never written
    }
  }
  Sets().push_back(set);
  LogSet(set);
  return set;
}

// Searches in the order of adding, so of two sets with the same hash the earlier one is found;
// null when there is none.
AnimSet* FindAnimSet(uint32_t name_hash) {
  for (AnimSet* set : Sets()) {
    if (set->name_hash == name_hash) return set;
  }
  return nullptr;
}

int32_t AnimSetCount() { return static_cast<int32_t>(Sets().size()); }
AnimSet* AnimSetAt(int32_t index) {
  return index >= 0 && index < AnimSetCount() ? Sets()[static_cast<size_t>(index)] : nullptr;
}

void ReleaseAnimSets() {
  // The soldier pose graph and the civilian's tables point into the sets:
  // they go first.
  CSoldier::ReleaseAnimationTables();
  CCivilian::ReleaseAnimationTables();
  for (AnimSet* set : Sets()) {
    AnimSet::Clear(set);
    set->~AnimSet();
    MemFree(set);
  }
  // Emptying the list keeps later lookups from returning freed sets and lets new ones be added
  // from index 0.
  Sets().clear();
}
