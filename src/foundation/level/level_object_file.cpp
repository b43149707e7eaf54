/*
 * Walks a level object file held in memory and refuses it at the first piece that does not fit its
 * bytes. Open reads the names and finds the first chunk, Next hands out one checked chunk per
 * call, and CheckAll runs Next over the whole file and then rewinds. They share one position and
 * one error; once an error is set, Next and CheckAll return false until Open is called again. The
 * chunks handed out point into the caller's data, so nothing is copied but the names.
 */
#include "foundation/level/level_object_file.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kChunkHeaderBytes = 8;

// Walks the nested counts of a control-zone chunk: entries, each a word and
// a count of sub-entries, each a count of words. Counts are signed bytes in
// 4-byte slots; a negative count holds nothing.
bool ControlZonesFit(const uint8_t* payload, uint32_t length) {
  // Kept in 64 bits so that adding to it cannot wrap past a 32-bit length. One entry with one
  // sub-entry of two words needs 4 (entry count) + 4 (entry word) + 4 (sub-entry count) + 4 (word
  // count) + 8 = 24 bytes.
  uint64_t at = 0;
  auto count = [&](int32_t* out) {
    if (at + 4 > length) return false;
    // Only the slot's first byte is the count, so it lies between -128 and 127; negative values
    // become 0 and the loops below are skipped.
    const int32_t n = PayloadCount8(payload, static_cast<uint32_t>(at));
    *out = n > 0 ? n : 0;
    at += 4;
    return true;
  };
  int32_t entries = 0;
  if (!count(&entries)) return false;
  for (int32_t e = 0; e < entries; ++e) {
    if (at + 4 > length) return false;
    at += 4;
    int32_t subs = 0;
    if (!count(&subs)) return false;
    for (int32_t s = 0; s < subs; ++s) {
      int32_t words = 0;
      if (!count(&words)) return false;
      // The words are stepped over without being read, so the end has to be tested here: a last
      // sub-entry has no later count whose own test would notice the overrun.
      at += 4ull * static_cast<uint32_t>(words);
      if (at > length) return false;
    }
  }
  return true;
}
}  // namespace

float PayloadF32(const uint8_t* payload, uint32_t offset) {
  const uint32_t bits = PayloadU32(payload, offset);
  float value;
  // Copying the bits through memcpy avoids reading an integer through a float pointer, which the
  // language does not allow.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t LevelChunkMinimumLength(uint32_t tag) {
  using namespace level_chunk;
  switch (tag) {
    // Each value is the end of the last field that must be present. Here a single byte at 0x58 is
    // needed, which makes 0x59 bytes; for a soldier, 8 bytes at 0x68 make 0x70.
    case kBoxTrigger: return level_chunk_field::kBoxTriggerFlag + 1;
    case kFaction: return level_chunk_field::kFactionSubRecord;
    case kGroup: return level_chunk_field::kGroupMembers;
    case kLight: return 0x20;
    case kPath: return 4;
    case kOccluderSetting: return 4;
    case kSoldier: return level_chunk_field::kSoldierOverride + 8;
    case kSlot: return level_chunk_field::kSlotSubRecord;
    case kOccluderBox: return level_chunk_field::kOccluderType + 4;
    case kSpawnPoint: return 0x48;
    case kControlZones: return 4;
    case kEventTrigger: return 4;
    case kWorld: return 12;
    default: return 0;
  }
}

bool LevelChunkCountsFit(uint32_t tag, const uint8_t* payload, uint32_t length) {
  if (tag == level_chunk::kGroup) {
    if (length < level_chunk_field::kGroupMembers) return false;
    const uint64_t members = PayloadU32(payload, 8);
    // The 64-bit member count keeps the product from wrapping: five members need 12 + 20 = 32
    // bytes, and a count of 0x40000000 gives over 4 GB instead of 0.
    return level_chunk_field::kGroupMembers + 4 * members <= length;
  }
  if (tag == level_chunk::kControlZones) return ControlZonesFit(payload, length);
  return true;
}

std::string LevelChunkTagText(uint32_t tag) {
  std::string text(4, '?');
  for (int i = 0; i < 4; ++i) {
    // The shift runs 24, 16, 8, 0, so the most significant byte becomes the first character.
    const char c = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
    if (c >= ' ' && c <= '~') text[i] = c;
  }
  return text;
}

const char* LevelObjectFileErrorText(LevelObjectFileError error) {
  switch (error) {
    case LevelObjectFileError::kNone: return "no error";
    case LevelObjectFileError::kHeaderTruncated: return "the file ends inside its header";
    case LevelObjectFileError::kNameRunsPastEnd: return "a name runs past the end of the file";
    case LevelObjectFileError::kChunkHeaderTruncated: return "the file ends inside a chunk's tag and length";
    case LevelObjectFileError::kChunkRunsPastEnd: return "a chunk's length runs past the end of the file";
    case LevelObjectFileError::kChunkTooShort: return "a chunk is shorter than its record";
    case LevelObjectFileError::kChunkCountTooLarge: return "a count in a chunk needs more bytes than the chunk has";
  }
  return "unknown error";
}

// Always returns false, so a caller can record the error and leave in one statement.
bool LevelObjectFileReader::Fail(LevelObjectFileError error, uint32_t offset, uint32_t tag) {
  error_ = error;
  errorOffset_ = offset;
  errorTag_ = tag;
  return false;
}

std::string LevelObjectFileReader::ErrorMessage() const {
  char text[160];
  if (errorTag_ != 0) {
    std::snprintf(text, sizeof text, "%s (chunk \"%s\" at byte %u of %u)", LevelObjectFileErrorText(error_),
                  LevelChunkTagText(errorTag_).c_str(), errorOffset_, size_);
  } else {
    std::snprintf(text, sizeof text, "%s (at byte %u of %u)", LevelObjectFileErrorText(error_), errorOffset_, size_);
  }
  return text;
}

bool LevelObjectFileReader::Open(const uint8_t* data, uint32_t size) {
  data_ = data;
  // Null data is given size 0, so it fails the header test below and is never read.
  size_ = data != nullptr ? size : 0;
  position_ = 0;
  firstChunk_ = 0;
  names_.clear();
  error_ = LevelObjectFileError::kNone;
  errorOffset_ = errorTag_ = 0;
  if (size_ < 8) return Fail(LevelObjectFileError::kHeaderTruncated, 0, 0);
  const uint32_t count = PayloadU32(data_, 4);
  position_ = 8;
  // Each name takes at least its terminator, so the count alone can be
  // checked against the bytes left before any name is read.
  if (count > size_ - position_) return Fail(LevelObjectFileError::kNameRunsPastEnd, 4, 0);
  // The test above bounds this reservation by the file's size, so a damaged count cannot ask for
  // more strings than there are bytes left.
  names_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The search is limited to the bytes left, so a name without a terminator is reported and not
    // read past the end.
    const void* end = std::memchr(data_ + position_, 0, size_ - position_);
    if (end == nullptr) return Fail(LevelObjectFileError::kNameRunsPastEnd, position_, 0);
    const uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - (data_ + position_));
    names_.emplace_back(reinterpret_cast<const char*>(data_ + position_), length);
    position_ += length + 1;
  }
  if (size_ - position_ < 4) return Fail(LevelObjectFileError::kHeaderTruncated, position_, 0);
  position_ += 4;
  firstChunk_ = position_;
  return true;
}

bool LevelObjectFileReader::Next(LevelObjectChunk* chunk) {
  // A clean end also returns false but leaves the error at kNone, which is how callers tell it
  // from damage.
  if (error_ != LevelObjectFileError::kNone || data_ == nullptr || position_ >= size_) return false;
  const uint32_t left = size_ - position_;
  if (left < kChunkHeaderBytes) return Fail(LevelObjectFileError::kChunkHeaderTruncated, position_, 0);
  const uint32_t tag = PayloadU32(data_, position_);
  const uint32_t length = PayloadU32(data_, position_ + 4);
  // Compared by subtraction because 8 + length could wrap in 32 bits; left is at least 8 here.
  // With 20 bytes left, the longest payload accepted is 12.
  if (length > left - kChunkHeaderBytes) return Fail(LevelObjectFileError::kChunkRunsPastEnd, position_, tag);
  const uint8_t* payload = data_ + position_ + kChunkHeaderBytes;
  if (length < LevelChunkMinimumLength(tag)) return Fail(LevelObjectFileError::kChunkTooShort, position_, tag);
  if (!LevelChunkCountsFit(tag, payload, length))
    return Fail(LevelObjectFileError::kChunkCountTooLarge, position_, tag);
  // The caller's chunk is written only after every check has passed, so a failed call leaves its
  // previous contents in place.
  chunk->tag = tag;
  chunk->length = length;
  chunk->payload = payload;
  chunk->offset = position_;
  position_ += kChunkHeaderBytes + length;
  return true;
}

bool LevelObjectFileReader::CheckAll() {
  if (error_ != LevelObjectFileError::kNone || data_ == nullptr) return false;
  position_ = firstChunk_;
  LevelObjectChunk chunk;
  while (Next(&chunk)) {
  }
  const bool ok = error_ == LevelObjectFileError::kNone;
  // Rewound only on success, so the caller can start its own walk with Next. After a failure the
  // position stays at the damaged chunk.
  if (ok) position_ = firstChunk_;
  return ok;
}

float LevelObjectFileReader::Progress() const {
  // An empty file counts as finished, which also avoids dividing by zero. With 150 of 200 bytes
  // left the result is 0.25.
  if (size_ == 0) return 1.0f;
  return 1.0f - static_cast<float>(size_ - position_) / static_cast<float>(size_);
}
