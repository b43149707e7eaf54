#pragma once
// Builds level object files in the layout LevelObjectFileReader takes: the
// header (a 0 word, the names, a 0 word) and the chunks in the order added.
// Used by the data tool and by tests.
#include <cstdint>
#include <string>
#include <vector>

// A chunk payload built field by field, little-endian.
class LevelChunkPayload {
 public:
  LevelChunkPayload& U32(uint32_t value);
  LevelChunkPayload& F32(float value);
  LevelChunkPayload& U8(uint8_t value);
  // A signed 8-bit count in a 4-byte slot.
  LevelChunkPayload& Count8(int8_t value);
  LevelChunkPayload& Zeros(uint32_t count);
  // Grows the payload with zeros to at least `size` bytes.
  LevelChunkPayload& PadTo(uint32_t size);
  // Writes a word at a fixed offset, growing the payload when needed.
  LevelChunkPayload& PutU32(uint32_t offset, uint32_t value);
  LevelChunkPayload& PutF32(uint32_t offset, float value);
  LevelChunkPayload& PutU8(uint32_t offset, uint8_t value);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class LevelObjectFileWriter {
 public:
  void AddName(const std::string& name) { names_.push_back(name); }
  void AddChunk(uint32_t tag, const std::vector<uint8_t>& payload);
  void AddChunk(uint32_t tag, const LevelChunkPayload& payload) { AddChunk(tag, payload.Bytes()); }
  // A chunk whose stored length differs from its payload (tests of damaged
  // files).
  void AddRawChunk(uint32_t tag, uint32_t storedLength, const std::vector<uint8_t>& payload);
  std::vector<uint8_t> Build() const;

 private:
  std::vector<std::string> names_;
  std::vector<uint8_t> chunks_;
};
