#include "content/level_object_file_source.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "content/level_object_file_writer.h"
#include "core/text/crc_string.h"
#include "foundation/level/instruction_lines.h"

namespace {

bool ParseNumber(const std::string& word, uint64_t* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(word.c_str(), &end, 0);
  if (end == nullptr || *end != '\0' || parsed > 0xFFFFFFFFull) return false;
  *value = parsed;
  return true;
}

// Reads one field from `words` at `i` into the payload at `offset` (or at its
// end when offset is negative).
bool ReadField(const std::vector<std::string>& words, size_t& i, LevelChunkPayload& payload, int64_t offset,
               std::string* why) {
  const std::string& kind = words[i];
  if (i + 1 >= words.size()) {
    *why = "field '" + kind + "' has no value";
    return false;
  }
  const std::string& value = words[i + 1];
  i += 2;
  const uint32_t at = offset >= 0 ? static_cast<uint32_t>(offset) : static_cast<uint32_t>(payload.Bytes().size());
  uint64_t number = 0;
  if (kind == "hash") {
    payload.PutU32(at, CrcString(0, value.c_str()));
  } else if (kind == "text") {
    for (size_t c = 0; c < value.size(); ++c) payload.PutU8(at + static_cast<uint32_t>(c), uint8_t(value[c]));
    payload.PutU8(at + static_cast<uint32_t>(value.size()), 0);
  } else if (kind == "i32") {
    char* end = nullptr;
    const long long parsed = std::strtoll(value.c_str(), &end, 0);
    if (value.empty() || end == nullptr || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) {
      *why = "bad signed number '" + value + "'";
      return false;
    }
    payload.PutU32(at, static_cast<uint32_t>(static_cast<int32_t>(parsed)));
  } else if (kind == "place") {
    // An upright placement matrix at a point: "place X,Y,Z".
    float xyz[3] = {0, 0, 0};
    if (std::sscanf(value.c_str(), "%f,%f,%f", &xyz[0], &xyz[1], &xyz[2]) != 3) {
      *why = "bad point '" + value + "' (X,Y,Z)";
      return false;
    }
    for (uint32_t e = 0; e < 16; ++e) {
      const float f = e < 12 ? (e % 5 == 0 ? 1.0f : 0.0f) : (e == 15 ? 1.0f : xyz[e - 12]);
      payload.PutF32(at + 4 * e, f);
    }
  } else if (kind == "f32") {
    char* end = nullptr;
    const float f = std::strtof(value.c_str(), &end);
    if (end == nullptr || *end != '\0') {
      *why = "bad float '" + value + "'";
      return false;
    }
    payload.PutF32(at, f);
  } else if (!ParseNumber(value, &number)) {
    *why = "bad number '" + value + "'";
    return false;
  } else if (kind == "u32") {
    payload.PutU32(at, static_cast<uint32_t>(number));
  } else if (kind == "u16") {
    if (number > 0xFFFF) {
      *why = "'" + value + "' does not fit 16 bits";
      return false;
    }
    payload.PutU8(at, static_cast<uint8_t>(number));
    payload.PutU8(at + 1, static_cast<uint8_t>(number >> 8));
  } else if (kind == "u8" || kind == "count8") {
    if (number > 0xFF) {
      *why = "'" + value + "' does not fit a byte";
      return false;
    }
    payload.PutU8(at, static_cast<uint8_t>(number));
    if (kind == "count8") payload.PadTo(at + 4);
  } else if (kind == "zeros" && offset < 0) {
    payload.Zeros(static_cast<uint32_t>(number));
  } else if (kind == "pad" && offset < 0) {
    payload.PadTo(static_cast<uint32_t>(number));
  } else {
    *why = "unknown field '" + kind + "'";
    return false;
  }
  return true;
}

}  // namespace

bool BuildLevelObjectFileFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
  LevelObjectFileWriter writer;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    if (words[0] == "name") {
      if (words.size() != 2) return fail("'name' takes one text");
      writer.AddName(words[1]);
      continue;
    }
    if (words[0] != "chunk") return fail("unknown instruction '" + words[0] + "'");
    if (words.size() < 2 || words[1].size() != 4) return fail("a chunk needs a four-character tag");
    const uint32_t tag = uint32_t(uint8_t(words[1][0])) << 24 | uint32_t(uint8_t(words[1][1])) << 16 |
                         uint32_t(uint8_t(words[1][2])) << 8 | uint32_t(uint8_t(words[1][3]));
    LevelChunkPayload payload;
    for (size_t i = 2; i < words.size();) {
      std::string why;
      int64_t offset = -1;
      if (words[i] == "at") {
        uint64_t at = 0;
        if (i + 2 >= words.size() || !ParseNumber(words[i + 1], &at)) return fail("'at' needs an offset and a field");
        offset = static_cast<int64_t>(at);
        i += 2;
      }
      if (!ReadField(words, i, payload, offset, &why)) return fail(why);
    }
    writer.AddChunk(tag, payload);
  }
  *out = writer.Build();
  return true;
}
