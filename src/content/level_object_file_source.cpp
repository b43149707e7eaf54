/*
 * Turns the text form of a level object file into the file's bytes. Each line adds a header name
 * or builds one chunk payload, with ReadField consuming the words of one field at a time through a
 * shared index. Finished chunks go to the file writer and, with their line numbers, to a list that
 * CheckUnitRecords examines after the last line, because a record may refer to one further down.
 * The output is assigned only when both stages pass; otherwise the first failure is reported with
 * its line.
 */
#include "content/level_object_file_source.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/level_object_file_writer.h"
#include "content/sample_vehicles.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "foundation/level/instruction_lines.h"

namespace {

// Base 0 lets the prefix choose the radix, so 0x10 is 16 and 010 is 8. The whole word must be used
// up. A word like -1 wraps to a huge unsigned value and so fails the 32-bit limit.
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
  // Moves past the kind and its value, which is what carries the caller's loop on to the next
  // field.
  i += 2;
  // Without an offset the field goes at the current end, even after an 'at' field: "u32 1 at 12
  // u32 5 u8 7" puts the 7 at byte 16, since the jump grew the payload to 16 bytes.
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
    // An upright placement matrix at a point, turned by a heading in degrees
    // about the vertical (0 faces +z, 90 faces +x): "place X,Y,Z[,H]".
    float xyzh[4] = {0, 0, 0, 0};
    char rest = 0;
    // The %c matches only when something follows the heading, which makes the count 5 and refuses
    // the value; 3 means no heading, 4 means one was given.
    const int read = std::sscanf(value.c_str(), "%f,%f,%f,%f%c", &xyzh[0], &xyzh[1], &xyzh[2], &xyzh[3], &rest);
    if (read != 3 && read != 4) {
      *why = "bad point '" + value + "' (X,Y,Z or X,Y,Z,HEADING)";
      return false;
    }
    Matrix44 m = *Mat4Identity();
    if (read == 4) Mat4FromYaw(&m, xyzh[3] * (3.14159265358979f / 180.0f));
    // The position is set after the yaw call so that the call cannot overwrite it.
    m.m[12] = xyzh[0];
    m.m[13] = xyzh[1];
    m.m[14] = xyzh[2];
    for (uint32_t e = 0; e < 16; ++e) payload.PutF32(at + 4 * e, m.m[e]);
  } else if (kind == "vehicle_physics") {
    // A vehicle's 272-byte physics block, by the sample vehicle's name.
    if (value != "jeep") {
      *why = "no sample vehicle physics named '" + value + "'";
      return false;
    }
    uint8_t block[kVehiclePhysicsBlockBytes];
    WriteVehiclePhysicsBlock(SampleJeepPhysics(), block);
    for (uint32_t b = 0; b < kVehiclePhysicsBlockBytes; ++b) payload.PutU8(at + b, block[b]);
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
    // Completes the four-byte slot at the end of the payload; bytes already present are left as
    // they are, since PadTo only grows.
    if (kind == "count8") payload.PadTo(at + 4);
  } else if (kind == "zeros" && offset < 0) {
    // Works only as an appended field: after "at 8" the offset test fails and the kind is reported
    // as unknown.
    payload.Zeros(static_cast<uint32_t>(number));
  } else if (kind == "pad" && offset < 0) {
    payload.PadTo(static_cast<uint32_t>(number));
  } else {
    *why = "unknown field '" + kind + "'";
    return false;
  }
  return true;
}

// A chunk as written, with the line that wrote it.
struct WrittenChunk {
  uint32_t tag;
  std::vector<uint8_t> bytes;
  int line;
};

// Packs the first character into the highest byte, so "SLDR" becomes 0x534C4452. The array
// parameter takes exactly four characters and the terminator.
constexpr uint32_t ChunkTag(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
         uint32_t(uint8_t(text[3]));
}

// Reads little-endian, as the payload writes it. A word that does not fit whole reads as 0, so
// callers may ask for words beyond the end of a short record.
uint32_t PayloadWord(const std::vector<uint8_t>& bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

std::string HashText(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// What the game would take wrongly or drop: two units of one entity id (the
// second is never found by it), a script group naming an entity id no unit
// has, and a unit whose spawn node is a waypoint path without points. The
// first such record refuses the text, naming its line.
bool CheckUnitRecords(const std::vector<WrittenChunk>& chunks, std::string* why, int* line) {
  // Unit records: the entity id at 64 and, for soldiers and civilians, the
  // spawn node's name at 128 and 88.
  struct UnitKind {
    uint32_t tag;
    size_t node_at;
  };
  // A node_at of 0 marks a kind whose spawn node is not checked.
  const UnitKind kinds[] = {{ChunkTag("SLDR"), 128}, {ChunkTag("CIVL"), 88}, {ChunkTag("VHCL"), 0}};
  std::map<uint32_t, int> units;
  std::map<uint32_t, uint32_t> path_points;
  // Paths are gathered before the units are looked at, so a unit may precede its path in the text.
  for (const WrittenChunk& chunk : chunks)
    if (chunk.tag == ChunkTag("MPAT")) path_points[PayloadWord(chunk.bytes, 0)] = PayloadWord(chunk.bytes, 4);
  for (const WrittenChunk& chunk : chunks) {
    for (const UnitKind& kind : kinds) {
      // The id at 64 plus its four bytes makes 68; a shorter record is not entered as a unit.
      if (chunk.tag != kind.tag || chunk.bytes.size() < 68) continue;
      const uint32_t id = PayloadWord(chunk.bytes, 64);
      *line = chunk.line;
      if (!units.emplace(id, chunk.line).second) {
        *why = "entity id " + HashText(id) + " is already the unit of line " + std::to_string(units[id]);
        return false;
      }
      if (kind.node_at == 0) continue;
      const auto path = path_points.find(PayloadWord(chunk.bytes, kind.node_at));
      // A spawn node that matches no path in this text passes; only a path found here with a zero
      // count is refused.
      if (path != path_points.end() && path->second == 0) {
        *why = "unit " + HashText(id) + " spawns at waypoint path " + HashText(path->first) + ", which has no point";
        return false;
      }
    }
  }
  for (const WrittenChunk& chunk : chunks) {
    if (chunk.tag != ChunkTag("GRPD")) continue;
    const int32_t count = static_cast<int32_t>(PayloadWord(chunk.bytes, 8));
    // The count is signed, so a negative one lists nothing. The second test stops at the payload's
    // end: 20 bytes hold two members, at 12 and 16, however large the count is.
    for (int32_t i = 0; i < count && 12 + 4 * size_t(i) + 4 <= chunk.bytes.size(); ++i) {
      const uint32_t member = PayloadWord(chunk.bytes, 12 + 4 * size_t(i));
      if (units.count(member) != 0) continue;
      *line = chunk.line;
      *why = "script group " + HashText(PayloadWord(chunk.bytes, 0)) + " names entity id " + HashText(member) + ", which no unit has";
      return false;
    }
  }
  return true;
}

}  // namespace

bool BuildLevelObjectFileFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
  LevelObjectFileWriter writer;
  std::vector<WrittenChunk> chunks;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // Reads `number` at the time of the call, so the message carries the current line, or the one
  // CheckUnitRecords stored there.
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
      // -1 means append. A parsed offset is at most 0xFFFFFFFF, so it stays non-negative in 64
      // bits and cannot be mistaken for it.
      int64_t offset = -1;
      if (words[i] == "at") {
        uint64_t at = 0;
        // Three words must be there: 'at', the offset and the field kind. ReadField checks for the
        // field's value itself.
        if (i + 2 >= words.size() || !ParseNumber(words[i + 1], &at)) return fail("'at' needs an offset and a field");
        offset = static_cast<int64_t>(at);
        i += 2;
      }
      if (!ReadField(words, i, payload, offset, &why)) return fail(why);
    }
    writer.AddChunk(tag, payload);
    chunks.push_back({tag, payload.Bytes(), number});
  }
  std::string why;
  if (!CheckUnitRecords(chunks, &why, &number)) return fail(why);
  *out = writer.Build();
  return true;
}
