/*
 * Assembles a level object file in memory as little-endian bytes. A payload is filled by appending
 * or by writing at fixed offsets, then copied into the writer, which holds names and finished
 * chunks apart so that Build can put the names ahead of the chunks whatever order they were added
 * in.
 */
#include "content/level_object_file_writer.h"

#include <cstring>

namespace {
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
}  // namespace

LevelChunkPayload& LevelChunkPayload::U32(uint32_t value) {
  AppendU32(bytes_, value);
  return *this;
}
LevelChunkPayload& LevelChunkPayload::F32(float value) { return U32(FloatBits(value)); }
LevelChunkPayload& LevelChunkPayload::U8(uint8_t value) {
  bytes_.push_back(value);
  return *this;
}
LevelChunkPayload& LevelChunkPayload::Count8(int8_t value) {
  bytes_.push_back(static_cast<uint8_t>(value));
  return Zeros(3);
}
LevelChunkPayload& LevelChunkPayload::Zeros(uint32_t count) {
  bytes_.insert(bytes_.end(), count, 0);
  return *this;
}
LevelChunkPayload& LevelChunkPayload::PadTo(uint32_t size) {
  if (bytes_.size() < size) bytes_.resize(size, 0);
  return *this;
}
LevelChunkPayload& LevelChunkPayload::PutU32(uint32_t offset, uint32_t value) {
  // A gap between the old end and the offset becomes zeros: a word put at 8 in an empty payload
  // leaves it 12 bytes long.
  PadTo(offset + 4);
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  return *this;
}
LevelChunkPayload& LevelChunkPayload::PutF32(uint32_t offset, float value) { return PutU32(offset, FloatBits(value)); }
LevelChunkPayload& LevelChunkPayload::PutU8(uint32_t offset, uint8_t value) {
  PadTo(offset + 1);
  bytes_[offset] = value;
  return *this;
}

void LevelObjectFileWriter::AddChunk(uint32_t tag, const std::vector<uint8_t>& payload) {
  AddRawChunk(tag, static_cast<uint32_t>(payload.size()), payload);
}

void LevelObjectFileWriter::AddRawChunk(uint32_t tag, uint32_t storedLength, const std::vector<uint8_t>& payload) {
  // The low byte goes first, so the tag 0x534C4452 ('SLDR') is stored as the characters RDLS.
  AppendU32(chunks_, tag);
  AppendU32(chunks_, storedLength);
  chunks_.insert(chunks_.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> LevelObjectFileWriter::Build() const {
  std::vector<uint8_t> out;
  AppendU32(out, 0);
  // A name carries no length, just a 0 byte after it, so this count is what tells where the names
  // end.
  AppendU32(out, static_cast<uint32_t>(names_.size()));
  for (const std::string& name : names_) {
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
  }
  AppendU32(out, 0);
  out.insert(out.end(), chunks_.begin(), chunks_.end());
  return out;
}
