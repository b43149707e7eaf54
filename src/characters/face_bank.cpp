/*
 * Parses face bank images into sorted arrays, keeps the loaded banks in one list and answers cue
 * lookups from it by binary search. LoadFaceBank reads the image, copies the text block, hands the
 * tracks their texts and only then lists the bank; ReleaseFaceBank finds it again by the image's
 * address. Tracks point into the image, so the image must stay in memory until its bank is
 * released. Pointers returned by the lookups end with their bank, and the generation counter tells
 * holders to look again.
 */
#include "characters/face_bank.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"

namespace {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kTrackEntrySize = 12;
constexpr uint32_t kVariantEntrySize = 8;
// A variant number is written into cue names with "%d".
constexpr uint32_t kMostVariants = 0x7FFFFFFFu;

// Built byte by byte, so the address needs no alignment and the host's byte order does not matter.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

std::vector<FaceBank>& BankList() {
  static std::vector<FaceBank> banks;
  return banks;
}

// Replacing a listed bank moves the counter twice, once for the release and once for the new
// listing.
uint32_t& Generation() {
  static uint32_t generation = 0;
  return generation;
}

// Relies on the ascending order ReadFaceBank enforces; of equal cues the first is found. The track
// is returned writable because FindFaceBankLine stores the drawn variant number in it.
FaceTrack* SearchTracks(FaceBank& bank, uint32_t cue) {
  const auto it = std::lower_bound(bank.tracks.begin(), bank.tracks.end(), cue,
                                   [](const FaceTrack& t, uint32_t c) { return t.cue < c; });
  return it != bank.tracks.end() && it->cue == cue ? &*it : nullptr;
}

const FaceVariant* SearchVariants(const FaceBank& bank, uint32_t cue) {
  const auto it = std::lower_bound(bank.variants.begin(), bank.variants.end(), cue,
                                   [](const FaceVariant& v, uint32_t c) { return v.cue < c; });
  return it != bank.variants.end() && it->cue == cue ? &*it : nullptr;
}

bool Refuse(std::string* error, const char* source, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Returns false in every case so that a caller can refuse in one statement. The reason is cut at
// 159 characters, and a null error pointer drops it.
bool Refuse(std::string* error, const char* source, const char* format, ...) {
  char why[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(why, sizeof why, format, args);
  va_end(args);
  if (error != nullptr) *error = std::string(source != nullptr ? source : "?") + ": face bank: " + why;
  return false;
}

}  // namespace

bool ReadFaceBank(const uint8_t* image, uint32_t size, const char* source, FaceBank* out, std::string* error) {
  if (image == nullptr || size < kHeaderSize)
    return Refuse(error, source, "%u bytes, shorter than its 16-byte header", size);
  const uint32_t n = Le32(image + 4);
  const uint32_t m = Le32(image + 8);
  // Summed in 64 bits: with n = 0x15555556 the track list takes 2^32 + 8 bytes, which 32 bits
  // would wrap to 8 and let past the size check.
  const uint64_t data_start = uint64_t{kHeaderSize} + uint64_t{kTrackEntrySize} * n + uint64_t{kVariantEntrySize} * m;
  if (data_start > size) return Refuse(error, source, "%u tracks and %u variant cues need more than %u bytes", n, m, size);
  const uint8_t* data = image + data_start;
  const uint32_t data_size = size - static_cast<uint32_t>(data_start);

  // Filled locally and moved out at the end, so a refused image leaves *out unchanged.
  FaceBank bank;
  bank.bank = image;
  bank.source = source != nullptr ? source : "";
  bank.word = Le32(image);
  bank.tracks.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* entry = image + kHeaderSize + kTrackEntrySize * i;
    FaceTrack& track = bank.tracks[i];
    track.cue = Le32(entry);
    // Equal neighbours pass; only a falling cue is refused, since it would break the binary
    // search.
    if (i > 0 && track.cue < bank.tracks[i - 1].cue)
      return Refuse(error, source, "track %u (cue %08X) is out of order", i, track.cue);
    // The data address is an offset from the end of the variant list,
    // whatever the text block: the frames are found the same way with or
    // without texts.
    const uint32_t offset = Le32(entry + 4);
    if (offset >= data_size) return Refuse(error, source, "track %08X's data at %u lies past the bank's end", track.cue, offset);
    const int32_t k = static_cast<int8_t>(data[offset]);
    if (k < 0) return Refuse(error, source, "track %08X skips %d pairs", track.cue, k);
    // With offset 100 and k = 2 the count byte is at 100, the pairs take 101 to 104 and the frames
    // start at 105.
    const uint64_t frames_at = uint64_t{offset} + 1 + 2 * static_cast<uint64_t>(k);
    if (frames_at >= data_size) return Refuse(error, source, "track %08X's skipped pairs run past the bank's end", track.cue);
    const uint8_t* frames = data + frames_at;
    // The search is bounded by the bytes left in the image. A 0 right at the start is valid and
    // gives a track of no frames.
    const void* end = std::memchr(frames, 0, data_size - frames_at);
    if (end == nullptr) return Refuse(error, source, "track %08X's frames run past the bank's end", track.cue);
    track.frames = frames;
    track.frame_count = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - frames);
    track.entry.line_hash = track.cue;
    track.entry.bank_kind = static_cast<int32_t>(bank.word);
    // The first byte of the track's data: above 0 when a clean variant of
    // the line exists.
    track.entry.subtitle_flag = static_cast<uint8_t>(k);
    // Copied after the fields above are set; FindFaceBankLine later changes the variant number in
    // this copy alone.
    track.as_variant = track.entry;
  }
  bank.variants.resize(m);
  for (uint32_t i = 0; i < m; ++i) {
    const uint8_t* entry = image + kHeaderSize + kTrackEntrySize * n + kVariantEntrySize * i;
    FaceVariant& variant = bank.variants[i];
    variant.cue = Le32(entry);
    variant.count = Le32(entry + 4);
    if (i > 0 && variant.cue < bank.variants[i - 1].cue)
      return Refuse(error, source, "variant cue %u (%08X) is out of order", i, variant.cue);
    if (variant.count > kMostVariants)
      return Refuse(error, source, "variant cue %08X has %u variants", variant.cue, variant.count);
  }
  *out = std::move(bank);
  return true;
}

void AssignFaceTexts(FaceBank& bank, const uint8_t* text, uint32_t text_size) {
  // Counted in 16-bit units, so an odd last byte is ignored: 7 bytes give 3 units.
  const uint32_t chars = text != nullptr ? text_size / 2 : 0;
  uint32_t at = 0;
  for (FaceTrack& track : bank.tracks) {
    std::u16string line;
    while (at < chars) {
      const char16_t c = static_cast<char16_t>(text[2 * at] | text[2 * at + 1] << 8);
      ++at;
      // The terminator is consumed with its line, so two zeros in a row give the following track
      // an empty text and keep the later ones in step.
      if (c == 0) break;
      line.push_back(c);
    }
    track.entry.subtitle = line;
    track.as_variant.subtitle = std::move(line);
  }
}

bool LoadFaceBank(const char* source, const uint8_t* bank, uint32_t bank_size, uint32_t text_size,
                  const uint8_t* text_block) {
  TraceCall("LoadFaceBank");
  if (bank == nullptr) return false;
  // The old listing goes before the new image is checked, so a reload that is refused leaves the
  // bank unlisted.
  ReleaseFaceBank(bank);
  FaceBank entry;
  std::string error;
  if (!ReadFaceBank(bank, bank_size, source, &entry, &error)) {
    LOG_ERROR("anim", "%s; its lines have no faces", error.c_str());
    return false;
  }
  if (text_size > 0 && text_block != nullptr) {
    // The list entry owns this copy. FaceBank has no destructor, so ReleaseFaceBank has to free it
    // before erasing the entry.
    entry.text_block = static_cast<char16_t*>(MemAlloc(text_size));
    if (entry.text_block != nullptr) {
      std::memcpy(entry.text_block, text_block, text_size);
      entry.text_size = text_size;
    }
  }
  // Without a copy (no block, or no memory for it) every line has the empty text.
  AssignFaceTexts(entry, reinterpret_cast<const uint8_t*>(entry.text_block), entry.text_size);
  LOG_DEBUG("anim", "face bank of %s: %zu track(s), %zu variant cue(s), word %08X", entry.source.c_str(),
            entry.tracks.size(), entry.variants.size(), entry.word);
  BankList().push_back(std::move(entry));
  ++Generation();
  return true;
}

void ReleaseFaceBank(const uint8_t* bank) {
  TraceCall("ReleaseFaceBank");
  std::vector<FaceBank>& banks = BankList();
  const auto it = std::find_if(banks.begin(), banks.end(), [bank](const FaceBank& b) { return b.bank == bank; });
  if (it == banks.end()) return;
  MemFree(it->text_block);
  banks.erase(it);
  ++Generation();
}

const std::vector<FaceBank>& FaceBanks() { return BankList(); }

uint32_t FaceBankListGeneration() { return Generation(); }

// Banks are tried in the order they were loaded, so an earlier bank hides the same cue in a later
// one.
const FaceTrack* FindFaceBankTrack(uint32_t cue) {
  for (FaceBank& bank : BankList()) {
    if (const FaceTrack* track = SearchTracks(bank, cue)) return track;
  }
  return nullptr;
}

// Within a bank the variant list is asked before the tracks. A drawn variant without a track ends
// the search with null; later banks are not tried.
const LipSyncEntry* FindFaceBankLine(uint32_t cue) {
  for (FaceBank& bank : BankList()) {
    if (const FaceVariant* variant = SearchVariants(bank, cue)) {
      // A presentation draw: a line one console alone speaks must not move
      // the generators the consoles compare.
      const uint32_t n = CGameRandom::Get().Generator(CGameRandom::kSound).NextBelow(variant->count) + 1;
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, ".%" PRIu32, n);
      // The hash is continued from the cue's own, so the name is not needed: a draw of 3 adds ".3"
      // and gives the hash of "name.3".
      FaceTrack* found = SearchTracks(bank, CrcString(cue, suffix));
      if (found == nullptr) {
        LOG_DEBUG("anim", "face bank of %s: line %08X variant %u has no track", bank.source.c_str(), cue, n);
        return nullptr;
      }
      found->as_variant.variant = static_cast<int32_t>(n);
      return &found->as_variant;
    }
    if (const FaceTrack* track = SearchTracks(bank, cue)) return &track->entry;
  }
  return nullptr;
}

// A listed bank may hold no tracks, so a list that is not empty does not settle the question.
bool FaceBanksHoldTracks() {
  for (const FaceBank& bank : BankList())
    if (!bank.tracks.empty()) return true;
  return false;
}
