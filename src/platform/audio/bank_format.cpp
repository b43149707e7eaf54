/*
 * Turns a little-endian sound-bank image into a checked layout, and builds such images from cue
 * sources. Reading goes through the header, the bank name, the cue table and then the cue hashes,
 * and stops at the first part that does not fit. The debug-name lookup repeats that whole read per
 * call and keeps nothing between calls. The builder hashes cues with the same function as the
 * reader, over the bank name as shortened for the header, so stored hashes equal those computed
 * from names.
 */
#include "platform/audio/bank_format.h"

#include <cstring>
#include <string>

#include "core/text/crc_string.h"

namespace {
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// Writes in place without growing the vector, so `at` + 2 bytes must already exist.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The text at `offset` when it ends inside the image within `limit` bytes.
bool TextAt(const uint8_t* image, uint32_t size, uint32_t offset, uint32_t limit, std::string* out) {
  // Refusing this first keeps `size - offset` below from wrapping around.
  if (offset >= size) return false;
  // The terminator must lie within `limit` too, so the 16-byte bank name field holds at most 15
  // characters.
  const uint32_t room = size - offset < limit ? size - offset : limit;
  const void* end = std::memchr(image + offset, 0, room);
  if (end == nullptr) return false;
  out->assign(reinterpret_cast<const char*>(image + offset), static_cast<const uint8_t*>(end) - (image + offset));
  return true;
}

// Checks no bounds and no ranges: the caller must have shown that a whole entry lies at `p`.
SoundBankEntry EntryAt(const uint8_t* p) {
  SoundBankEntry e;
  e.category = p[sound_bank::kEntryCategory];
  e.placement = p[sound_bank::kEntryPlacement];
  e.properties = U16(p + sound_bank::kEntryProperties);
  e.name_offset = U32(p + sound_bank::kEntryName);
  e.length_ms = U32(p + sound_bank::kEntryLength);
  e.value = static_cast<int32_t>(U32(p + sound_bank::kEntryValue));
  e.wave = U32(p + sound_bank::kEntryWave);
  return e;
}
}  // namespace

uint32_t SoundCueHash(uint32_t bank_name_hash, const char* cue_name) {
  return CrcString(CrcString(bank_name_hash, "::"), cue_name);
}

// `out` is reset at the start and filled as the read goes on, so after a failure it may hold part
// of a bank.
bool ReadSoundBankLayout(const uint8_t* image, uint32_t size, bool need_mark, SoundBankLayout* out,
                         std::string* error) {
  *out = SoundBankLayout{};
  auto fail = [error](const char* why) {
    if (error != nullptr) *error = why;
    return false;
  };
  // Covers the whole fixed header, so the flags and the cue count can be read below without
  // further tests.
  if (image == nullptr || size < sound_bank::kCueTable) return fail("shorter than a bank header");
  if (need_mark && std::memcmp(image, "SDBK", 4) != 0) return fail("no SDBK mark");
  if (!TextAt(image, size, sound_bank::kName, sound_bank::kNameBytes, &out->name))
    return fail("the bank name does not end within 16 bytes");
  out->name_hash = CrcString(0, out->name.c_str());
  out->flags = U16(image + sound_bank::kFlags);
  const uint32_t count = U16(image + sound_bank::kCueCount);
  // Three cues, for example, need 56 + 3 * 20 = 116 bytes.
  if (uint64_t{sound_bank::kCueTable} + uint64_t{sound_bank::kEntrySize} * count > size)
    return fail("the cue table runs past the end");
  out->entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    out->entries.push_back(EntryAt(image + sound_bank::kCueTable + sound_bank::kEntrySize * i));
    // The mixing category and the placement index the engine's tables.
    const SoundBankEntry& e = out->entries.back();
    if (e.category > sound_bank::kLastCategory || e.placement > sound_bank::kLastPlacement) {
      if (error != nullptr)
        *error = "cue " + std::to_string(i) + ": category " + std::to_string(e.category) + " or placement " +
                 std::to_string(e.placement) + " out of range";
      return false;
    }
  }
  // A bank without an index still returns its entries; only `cue_hashes` stays empty.
  if (count == 0 || (out->flags & sound_bank::kFlagNoIndex) != 0) return true;

  // The index: stored hashes, or hashes of the names.
  const uint32_t first = out->entries[0].name_offset;
  std::string name;
  // The comparison takes in the terminator, so a first cue named "CRCs" is still read as an
  // ordinary name.
  if (first != 0 && first < size && size - first >= 4 && std::memcmp(image + first, "CRC", 4) == 0) {
    if (uint64_t{first} + 4 + uint64_t{4} * count > size) return fail("the CRC table runs past the end");
    out->crc_form = true;
    for (uint32_t i = 0; i < count; ++i) out->cue_hashes.push_back(U32(image + first + 4 + 4 * i));
    return true;
  }
  for (const SoundBankEntry& e : out->entries) {
    // A nameless cue still gets a hash, that of the bank name and "::", so that `cue_hashes` keeps
    // the same positions as `entries`.
    if (e.name_offset == 0) {
      out->cue_hashes.push_back(SoundCueHash(out->name_hash, ""));
      continue;
    }
    if (!TextAt(image, size, e.name_offset, size, &name)) return fail("a cue name lies outside the image");
    out->cue_hashes.push_back(SoundCueHash(out->name_hash, name.c_str()));
  }
  return true;
}

std::string SoundBankCueName(const uint8_t* image, uint32_t size, int index) {
  SoundBankLayout layout;
  std::string why;
  if (!ReadSoundBankLayout(image, size, false, &layout, &why) || index < 0 ||
      index >= static_cast<int>(layout.entries.size()))
    return "Invalid Cue";
  const uint32_t at = layout.entries[static_cast<size_t>(index)].name_offset;
  std::string name;
  // In a bank of hashes the first entry's offset leads to the "CRC" mark, which must not be shown
  // as a name.
  if (at == 0 || layout.crc_form || !TextAt(image, size, at, size, &name)) return "No Name";
  return name;
}

std::vector<uint8_t> BuildSoundBankImage(const std::string& name, const std::vector<SoundBankCueSource>& cues,
                                         bool crc_form, uint16_t flags) {
  const size_t table_end = sound_bank::kCueTable + sound_bank::kEntrySize * cues.size();
  // The table is laid out at full size first, so names or hashes can be appended behind it and
  // their offsets are known before the entries are filled in.
  std::vector<uint8_t> image(table_end, 0);
  std::memcpy(image.data(), "SDBK", 4);
  Put16(image, 4, 1);
  Put16(image, sound_bank::kFlags, flags);
  Put16(image, sound_bank::kCueCount, static_cast<uint16_t>(cues.size()));
  // Leaves one of the 16 bytes as the zero the image was filled with, which ends the name.
  const std::string bank_name = name.substr(0, sound_bank::kNameBytes - 1);
  std::memcpy(image.data() + sound_bank::kName, bank_name.data(), bank_name.size());
  const uint32_t bank_hash = CrcString(0, bank_name.c_str());
  std::vector<uint32_t> name_offsets;
  if (crc_form && !cues.empty()) {
    const uint32_t at = static_cast<uint32_t>(image.size());
    image.insert(image.end(), {'C', 'R', 'C', 0});
    for (const SoundBankCueSource& cue : cues) {
      image.resize(image.size() + 4);
      Put32(image, image.size() - 4, SoundCueHash(bank_hash, cue.name.c_str()));
    }
    // Only the first entry points at the hash table, as the reader looks for the mark through that
    // one alone.
    name_offsets.assign(cues.size(), 0);
    name_offsets[0] = at;
  } else {
    for (const SoundBankCueSource& cue : cues) {
      // With two cues the table ends at 56 + 40 = 96, so a first name "Hit" lies at 96 and the
      // second name at 100.
      name_offsets.push_back(static_cast<uint32_t>(image.size()));
      image.insert(image.end(), cue.name.begin(), cue.name.end());
      image.push_back(0);
    }
  }
  for (size_t i = 0; i < cues.size(); ++i) {
    const size_t at = sound_bank::kCueTable + sound_bank::kEntrySize * i;
    const SoundBankEntry& e = cues[i].entry;
    image[at + sound_bank::kEntryCategory] = e.category;
    image[at + sound_bank::kEntryPlacement] = e.placement;
    Put16(image, at + sound_bank::kEntryProperties, e.properties);
    Put32(image, at + sound_bank::kEntryName, name_offsets[i]);
    Put32(image, at + sound_bank::kEntryLength, e.length_ms);
    Put32(image, at + sound_bank::kEntryValue, static_cast<uint32_t>(e.value));
    Put32(image, at + sound_bank::kEntryWave, e.wave);
  }
  return image;
}
