/*
 * Reads the physics text of a sample folder and writes its bodies, shapes and constraints as
 * package records. ParseSamplePhysics fills a SamplePhysics, and AddSamplePhysicsRecords then lays
 * out one section for each kind that has entries, placing variable-length arrays apart and
 * pointing the records at them. Mesh shapes are split in two: the shape record goes in one list
 * and its geometry in another, matched only by order. Their tree code is gathered in a single
 * archive, which is added as a loading file at the end.
 */
#include "content/sample_physics.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "content/package_writer.h"
#include "core/text/crc_string.h"
#include "foundation/level/instruction_lines.h"
#include "foundation/level/package_format.h"
#include "platform/physics/kit_mesh.h"

namespace fs = std::filesystem;

namespace {

// Only a word of exactly ten characters can be a ready hash: "0x0000001F" gives 31, while "0x1F"
// is hashed as text. Ten characters that do not parse to their end as hex are hashed as text too.
uint32_t PhysicsHashOf(const std::string& word) {
  if (word.size() == 10 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(word.c_str() + 2, &end, 16);
    if (end != nullptr && *end == '\0') return static_cast<uint32_t>(value);
  }
  return CrcString(0, word.c_str());
}

bool PhysicsParseFloat(const std::string& word, float* value) {
  char* end = nullptr;
  *value = std::strtof(word.c_str(), &end);
  // The end test refuses trailing characters such as "1.5m", and the empty test is needed because
  // an empty word also ends at once. Infinities, NaN and numbers too large for a float are refused
  // as well. The value is overwritten even when the result is false.
  return !word.empty() && *end == '\0' && std::isfinite(*value);
}

bool PhysicsParseFloats(const std::vector<std::string>& words, size_t first, size_t count, float* out) {
  // The range test comes before any word is read, so callers may pass a first index just past the
  // last word.
  if (first + count > words.size()) return false;
  for (size_t i = 0; i < count; ++i)
    if (!PhysicsParseFloat(words[first + i], &out[i])) return false;
  return true;
}

bool PhysicsParseUnsigned(const std::string& word, uint32_t* value) {
  char* end = nullptr;
  // Base 0 takes the base from the prefix: "0x10" is 16, "010" is 8 and "10" is 10.
  const unsigned long parsed = std::strtoul(word.c_str(), &end, 0);
  if (word.empty() || *end != '\0' || parsed > 0xFFFFFFFFul) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// The eight corners of a box, bit 0 x, bit 1 y, bit 2 z.
void BoxCorners(const float lo[3], const float hi[3], std::vector<float>& out) {
  for (int i = 0; i < 8; ++i) {
    out.push_back((i & 1) ? hi[0] : lo[0]);
    out.push_back((i & 2) ? hi[1] : lo[1]);
    out.push_back((i & 4) ? hi[2] : lo[2]);
  }
}

// Twelve triangles facing out, over BoxCorners' order.
void BoxTriangles(uint32_t material, std::vector<uint16_t>& out) {
  static constexpr uint16_t kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                            {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  // The material fills the top four bits and the low twelve are all set, so material 3 gives
  // 0x3FFF.
  const auto word = static_cast<uint16_t>((material & 15u) << 12 | 0x0FFFu);
  for (const auto& f : kFaces) {
    out.insert(out.end(), {f[0], f[1], f[2], word});
    out.insert(out.end(), {f[0], f[2], f[3], word});
  }
}

// Fills a 3 x 3 matrix for a turn about y, whose row and column stay those of the identity. A turn
// of 90 gives about {0, 0, -1, 0, 1, 0, 1, 0, 0}.
void Turn(float degrees, float rotation[9]) {
  const float a = degrees * 3.1415927f / 180.0f;
  const float c = std::cos(a), s = std::sin(a);
  const float r[9] = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
  std::memcpy(rotation, r, sizeof(r));
}

}  // namespace

// Resets the result first, then adds to it line by line. On failure it holds whatever was read
// before the bad line, possibly a mesh without its shape, so use it only after a true result.
bool ParseSamplePhysics(const std::string& text, const std::string& where, SamplePhysics* out, std::string* error) {
  *out = SamplePhysics{};
  // The key stays in force until the next template line; records before the first one get 0.
  uint32_t key = 0;
  size_t start = 0;
  int number = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Going one past the size ends the loop after a last line without a newline. Text that ends in
    // a newline gives one more, empty line, which is skipped.
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++number;
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    const auto fail = [&](const std::string& why) {
      *error = where + ": line " + std::to_string(number) + ": " + why;
      return false;
    };
    const std::string& verb = words[0];
    if (verb == "template" && words.size() == 2) {
      key = PhysicsHashOf(words[1]);
    } else if (verb == "shape" && words.size() >= 3) {
      PhysicsShapeRecord shape;
      shape.nameHash = PhysicsHashOf(words[1]);
      shape.templateKey = key;
      const std::string& kind = words[2];
      size_t next = 3;
      if (kind == "box" || kind == "hull") {
        if (!PhysicsParseFloats(words, 3, 3, shape.halfExtents)) return fail("bad half extents");
        next = 6;
        shape.kind = kind == "box" ? 0u : 3u;
        if (kind == "hull") {
          const float lo[3] = {-shape.halfExtents[0], -shape.halfExtents[1], -shape.halfExtents[2]};
          // The hull reuses the box's eight corners, from minus to plus the half extents, which
          // makes 24 floats.
          BoxCorners(lo, shape.halfExtents, shape.hullVertices);
          for (int axis = 0; axis < 3; ++axis)
            for (float sign : {1.0f, -1.0f}) {
              // A plane is a normal and an offset that sum to zero on the face. With a half extent
              // of 2 on x, the planes are (1, 0, 0, -2) and (-1, 0, 0, -2), both negative inside
              // the hull.
              float plane[4] = {0.0f, 0.0f, 0.0f, -shape.halfExtents[axis]};
              plane[axis] = sign;
              shape.hullPlanes.insert(shape.hullPlanes.end(), plane, plane + 4);
            }
        }
      } else if (kind == "sphere") {
        if (!PhysicsParseFloats(words, 3, 1, &shape.radius)) return fail("bad radius");
        next = 4;
        shape.kind = 1;
      } else if (kind == "mesh") {
        float corners[6];
        if (!PhysicsParseFloats(words, 3, 6, corners)) return fail("bad mesh box");
        next = 9;
        shape.kind = 4;
        SamplePhysicsMesh mesh;
        BoxCorners(corners, corners + 3, mesh.vertices);
        // Only the vertices are known here; the triangles carry the material, which may still
        // follow among the options.
        out->meshes.push_back(mesh);
      } else {
        return fail("unknown shape kind '" + kind + "'");
      }
      for (size_t i = next; i < words.size();) {
        if (words[i] == "material" && i + 1 < words.size()) {
          if (!PhysicsParseUnsigned(words[i + 1], &shape.material) || shape.material > 15) return fail("bad material");
          i += 2;
        } else if (words[i] == "at" && PhysicsParseFloats(words, i + 1, 3, shape.translation)) {
          i += 4;
        } else if (words[i] == "turn" && i + 1 < words.size()) {
          float degrees = 0.0f;
          if (!PhysicsParseFloat(words[i + 1], &degrees)) return fail("bad turn");
          Turn(degrees, shape.rotation);
          i += 2;
        } else {
          return fail("unknown or malformed shape option '" + words[i] + "'");
        }
      }
      // Must follow the options, since the material is packed into every triangle. The last mesh
      // is this shape's own, as only one is added per mesh line.
      if (shape.kind == 4) BoxTriangles(shape.material, out->meshes.back().triangles);
      out->shapes.push_back(shape);
    } else if (verb == "body" && words.size() >= 4 && words[2] == "mass") {
      PhysicsBodyDescription body;
      body.nodeHash = PhysicsHashOf(words[1]);
      body.templateKey = key;
      body.friction = 0.5f;
      if (!PhysicsParseFloat(words[3], &body.mass) || body.mass < 0.0f) return fail("bad mass");
      size_t i = 4;
      // Options come in pairs up to the word "shapes"; the words after it are names, not pairs.
      for (; i < words.size() && words[i] != "shapes"; i += 2) {
        if (i + 1 >= words.size()) return fail("option '" + words[i] + "' without its value");
        if (words[i] == "restitution") {
          if (!PhysicsParseFloat(words[i + 1], &body.restitution)) return fail("bad restitution");
        } else if (words[i] == "friction") {
          if (!PhysicsParseFloat(words[i + 1], &body.friction)) return fail("bad friction");
        } else if (words[i] == "flags") {
          if (!PhysicsParseUnsigned(words[i + 1], &body.flags)) return fail("bad flags");
        } else {
          return fail("unknown body option '" + words[i] + "'");
        }
      }
      // Steps over the word "shapes". When it is absent, i is already at the end and the body gets
      // no shapes.
      for (++i; i < words.size(); ++i) body.shapeHashes.push_back(PhysicsHashOf(words[i]));
      out->bodies.push_back(body);
    } else if (verb == "constraint" && words.size() >= 4) {
      PhysicsConstraintDescription c;
      c.nodeA = PhysicsHashOf(words[1]);
      c.nodeB = PhysicsHashOf(words[2]);
      c.templateKey = key;
      const std::string& kind = words[3];
      if (kind == "hinge") c.kind = 0;
      else if (kind == "ragdoll") c.kind = 2;
      else if (kind == "powered_hinge") c.kind = 3;
      else if (kind == "powered_ragdoll") c.kind = 4;
      else if (kind == "ragdoll_value") c.kind = 5;
      else return fail("unknown constraint kind '" + kind + "'");
      for (size_t i = 4; i < words.size();) {
        const std::string& option = words[i];
        if (option == "limited") {
          c.limited = true;
          i += 1;
        } else if (option == "breakable" && PhysicsParseFloats(words, i + 1, 1, &c.threshold)) {
          c.breakable = true;
          i += 2;
        } else if (option == "hinge" && PhysicsParseFloats(words, i + 1, 1, &c.hingeLow) &&
                   PhysicsParseFloats(words, i + 2, 1, &c.hingeHigh)) {
          i += 3;
        } else if (option == "value" && PhysicsParseFloats(words, i + 1, 1, &c.value)) {
          i += 2;
        } else if (option == "ragdoll" && PhysicsParseFloats(words, i + 1, 4, c.ragdoll)) {
          i += 5;
        } else if (option.size() == 2 && option[0] == 'v' && option[1] >= '1' && option[1] <= '6' &&
                   PhysicsParseFloats(words, i + 1, 3, c.v[option[1] - '1'])) {
          i += 4;
        } else {
          return fail("unknown or malformed constraint option '" + option + "'");
        }
      }
      out->constraints.push_back(c);
    } else {
      return fail("unknown or malformed instruction '" + verb + "'");
    }
  }
  return true;
}

// Writes an empty section for none of the kinds. Within each section, record i lies at the
// section's start plus i times the record size.
void AddSamplePhysicsRecords(LevelPackageWriter& writer, const SamplePhysics& physics) {
  // One scratch buffer serves all three record kinds, so it must be at least as large as the
  // largest of them.
  uint8_t record[kPhysicsConstraintRecordSize];
  if (!physics.bodies.empty()) {
    const uint32_t first = writer.AddSection(package_section::kPhysicsA, static_cast<int32_t>(physics.bodies.size()));
    for (size_t i = 0; i < physics.bodies.size(); ++i) {
      const PhysicsBodyDescription& body = physics.bodies[i];
      const uint32_t r = first + kPhysicsBodyRecordSize * static_cast<uint32_t>(i);
      WritePhysicsBodyDescription(body, record);
      writer.PutBytes(r, record, kPhysicsBodyRecordSize);
      if (!body.shapeHashes.empty()) {
        const uint32_t list = writer.Allocate(4 * static_cast<uint32_t>(body.shapeHashes.size()));
        for (size_t k = 0; k < body.shapeHashes.size(); ++k)
          writer.PutU32(list + 4 * static_cast<uint32_t>(k), body.shapeHashes[k]);
        // Pointer fields are set after the record's bytes are copied in; the other order would
        // overwrite them.
        writer.PutPointer(r + 0x44, list);
      }
    }
  }
  std::vector<uint8_t> archive;
  if (!physics.shapes.empty()) {
    const uint32_t first = writer.AddSection(package_section::kPhysicsB, static_cast<int32_t>(physics.shapes.size()));
    // Advances on mesh shapes only, so the nth shape of kind 4 takes the nth entry of meshes,
    // whatever other shapes lie between.
    size_t mesh = 0;
    for (size_t i = 0; i < physics.shapes.size(); ++i) {
      // A copy, because the counts and the archive position are filled in here while the input
      // stays const.
      PhysicsShapeRecord shape = physics.shapes[i];
      const uint32_t r = first + kPhysicsShapeRecordSize * static_cast<uint32_t>(i);
      uint32_t vertices = 0, planes = 0, triangles = 0;
      if (shape.kind == 3) {
        vertices = writer.Allocate(4 * static_cast<uint32_t>(shape.hullVertices.size()));
        writer.PutBytes(vertices, shape.hullVertices.data(), 4 * shape.hullVertices.size());
        planes = writer.Allocate(4 * static_cast<uint32_t>(shape.hullPlanes.size()));
        writer.PutBytes(planes, shape.hullPlanes.data(), 4 * shape.hullPlanes.size());
      } else if (shape.kind == 4 && mesh < physics.meshes.size()) {
        const SamplePhysicsMesh& m = physics.meshes[mesh++];
        // Vertices are three floats each and triangles four 16-bit words, so a box's 24 floats and
        // 48 words give 8 and 12.
        shape.vertexCount = static_cast<uint32_t>(m.vertices.size() / 3);
        shape.triangleCount = static_cast<uint32_t>(m.triangles.size() / 4);
        vertices = writer.Allocate(4 * static_cast<uint32_t>(m.vertices.size()));
        writer.PutBytes(vertices, m.vertices.data(), 4 * m.vertices.size());
        triangles = writer.Allocate(2 * static_cast<uint32_t>(m.triangles.size()));
        writer.PutBytes(triangles, m.triangles.data(), 2 * m.triangles.size());
        while (archive.size() % 4 != 0) archive.push_back(0);
        // Taken after the padding, so each entry starts on a multiple of four: if the last one
        // ended at 30, this one starts at 32. The length counts from here and leaves the padding
        // out.
        shape.tempOffset = static_cast<uint32_t>(archive.size());
        static constexpr char kMarker[] = "mopparchive";
        // sizeof takes in the closing zero, so the marker adds 12 bytes, not 11.
        archive.insert(archive.end(), kMarker, kMarker + sizeof(kMarker));
        kit::AppendTreeCode(archive, shape.triangleCount);
        shape.tempLength = static_cast<uint32_t>(archive.size()) - shape.tempOffset;
      }
      WritePhysicsShapeRecord(shape, record);
      writer.PutBytes(r, record, kPhysicsShapeRecordSize);
      // An offset of 0 stands for an array this shape does not have, and its pointer field is then
      // left as the record was written.
      if (vertices != 0) writer.PutPointer(r + 0x54, vertices);
      if (planes != 0) writer.PutPointer(r + 0x58, planes);
      if (triangles != 0) writer.PutPointer(r + 0x60, triangles);
    }
  }
  if (!physics.constraints.empty()) {
    const uint32_t first =
        writer.AddSection(package_section::kPhysicsC, static_cast<int32_t>(physics.constraints.size()));
    for (size_t i = 0; i < physics.constraints.size(); ++i) {
      WritePhysicsConstraintDescription(physics.constraints[i], record);
      writer.PutBytes(first + kPhysicsConstraintRecordSize * static_cast<uint32_t>(i), record,
                      kPhysicsConstraintRecordSize);
    }
  }
  // Added once after all shapes, since the offsets in their records count from the start of this
  // one archive.
  if (!archive.empty()) writer.AddLoadingFile("physics_temp", archive);
}

bool AddSamplePhysics(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  std::error_code ec;
  const fs::path path = folder / "physics.txt";
  if (!fs::is_regular_file(path, ec)) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path.string();
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SamplePhysics physics;
  // The whole text is parsed before the first record is written, so an error leaves the writer
  // untouched.
  if (!ParseSamplePhysics(text, path.string(), &physics, error)) return false;
  AddSamplePhysicsRecords(writer, physics);
  return true;
}
