/*
 * Turns the lines of a folder's meshes.txt into mesh, level bounds and surface records of a level
 * package. The work has two phases: the whole text is first parsed into lists, so a malformed line
 * fails before anything is written, and then each list becomes sections. Every mesh is tied to a
 * scene node by the hash of the node's name, and the node's own record is patched to point back at
 * the mesh. The scene nodes must therefore be in the writer before the meshes are added.
 */
#include "app/level/sample_meshes.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/level/package_format.h"
#include "app/level/package_writer.h"
#include "core/text/crc_string.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/surface_record.h"

namespace fs = std::filesystem;

namespace {

struct MeshSource {
  std::string name;
  int section = package_section::kMeshes;
  std::string node;
  // Three extents, which also give the radius, then three more numbers stored after it in the
  // record.
  float box[6] = {};
  // Bone indices for a skinned mesh or piece indices for a palette mesh; stays empty for a static
  // one.
  std::vector<uint32_t> indices;
  bool disabled = false;
};

struct SurfaceSource {
  std::string name;
  uint32_t width = 0, height = 0;
  uint32_t argb = 0;
};

// The record of a plain scene node named `name`, or 0.
uint32_t FindNode(const LevelPackageWriter& writer, const std::string& name) {
  const LevelPackageHeader& header = writer.Header();
  const uint32_t first = header.SectionOffset(package_section::kSceneNodes);
  const int32_t count = header.SectionCount(package_section::kSceneNodes);
  const uint32_t hash = CrcString(0, name.c_str());
  // The first match wins, so of two nodes sharing a name only the earlier record can receive a
  // mesh.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = first + PackageSectionRecordSize(package_section::kSceneNodes) * static_cast<uint32_t>(i);
    if (writer.U32At(r + 12) == hash) return r;
  }
  return 0;
}

// Clearing the lowest set bit leaves nothing only for a power of two: 64 & 63 is 0, but 6 & 5 is
// 4. Zero would pass that test, hence the separate check.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

bool AddSampleMeshes(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  const fs::path file = folder / "meshes.txt";
  std::error_code ec;
  // The file is optional: without it the package gets nothing and the call still succeeds.
  if (!fs::is_regular_file(file, ec)) return true;
  std::ifstream in(file);
  std::vector<MeshSource> meshes;
  std::vector<std::vector<float>> bounds;
  std::vector<SurfaceSource> surfaces;
  std::string line;
  int number = 0;
  // Captures `number` by reference, so the message names the line being parsed at the time of the
  // failure.
  auto fail = [&](const std::string& why) {
    *error = file.string() + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    if (verb == "mesh") {
      MeshSource m;
      std::string kind, word;
      if (!(words >> m.name >> kind)) return fail("a mesh needs a name and a kind");
      if (kind == "static") m.section = package_section::kMeshes;
      else if (kind == "skin") m.section = package_section::kSkinMeshes;
      else if (kind == "palette") m.section = package_section::kPaletteMeshes;
      else return fail("unknown mesh kind '" + kind + "'");
      while (words >> word) {
        if (word == "node") {
          if (!(words >> m.node)) return fail("node needs a name");
        } else if (word == "box") {
          for (float& v : m.box)
            if (!(words >> v)) return fail("box needs six numbers");
        } else if (word == "indices") {
          uint32_t index;
          while (words >> index) m.indices.push_back(index);
          // The list ends when a read fails, at the next keyword or the end of the line. Unless
          // that state is cleared, the outer loop would stop too and leave the rest of the line
          // unread without an error.
          words.clear();
        } else if (word == "disabled") {
          m.disabled = true;
        } else {
          return fail("unknown word '" + word + "'");
        }
      }
      if (m.node.empty()) return fail("a mesh needs a node");
      if (m.indices.size() > 32) return fail("more than 32 bones or pieces");
      if (m.section == package_section::kMeshes && !m.indices.empty()) return fail("a static mesh has no indices");
      meshes.push_back(m);
    } else if (verb == "bounds") {
      std::vector<float> b(6);
      for (float& v : b)
        if (!(words >> v)) return fail("bounds needs six numbers");
      bounds.push_back(b);
    } else if (verb == "surface") {
      SurfaceSource s;
      uint32_t r = 0, g = 0, b = 0;
      if (!(words >> s.name >> s.width >> s.height >> r >> g >> b) || r > 255 || g > 255 || b > 255)
        return fail("surface needs a name, a size and a colour");
      if (!IsPowerOfTwo(s.width) || !IsPowerOfTwo(s.height) || s.width > 256 || s.height > 256)
        return fail("a surface's sides are powers of two up to 256");
      // Alpha is always opaque; 255 128 0 becomes 0xFFFF8000.
      s.argb = 0xFF000000u | r << 16 | g << 8 | b;
      surfaces.push_back(s);
    } else {
      return fail("unknown instruction '" + verb + "'");
    }
  }

  for (int section : {package_section::kMeshes, package_section::kSkinMeshes, package_section::kPaletteMeshes}) {
    // AddSection takes the final record count, so the meshes of one kind are gathered first; a
    // kind with no meshes gets no section.
    std::vector<const MeshSource*> of;
    for (const MeshSource& m : meshes)
      if (m.section == section) of.push_back(&m);
    if (of.empty()) continue;
    const uint32_t size = PackageSectionRecordSize(section);
    const uint32_t first = writer.AddSection(section, static_cast<int32_t>(of.size()));
    for (size_t i = 0; i < of.size(); ++i) {
      const MeshSource& m = *of[i];
      const uint32_t r = first + size * static_cast<uint32_t>(i);
      const uint32_t node = FindNode(writer, m.node);
      // This check runs while writing, so on failure the writer already holds this section and any
      // earlier ones.
      if (node == 0) {
        *error = file.string() + ": mesh '" + m.name + "' names no scene node '" + m.node + "'";
        return false;
      }
      writer.PutU32(r + 8, 1);
      writer.PutU32(r + 12, CrcString(0, m.name.c_str()));
      for (int k = 0; k < 3; ++k) writer.PutF32(r + 32 + 4 * static_cast<uint32_t>(k), m.box[k]);
      // The radius is the length of the first three box numbers: 3 4 12 gives 13.
      const float radius = std::sqrt(m.box[0] * m.box[0] + m.box[1] * m.box[1] + m.box[2] * m.box[2]);
      writer.PutF32(r + 44, radius);
      for (int k = 0; k < 3; ++k) writer.PutF32(r + 48 + 4 * static_cast<uint32_t>(k), m.box[3 + k]);
      writer.PutU32(r + 60, m.disabled ? 1u : 0u);
      if (!m.indices.empty()) {
        const uint32_t count = static_cast<uint32_t>(m.indices.size());
        const uint32_t array = writer.Allocate(4 * count);
        for (uint32_t k = 0; k < count; ++k) writer.PutU32(array + 4 * k, m.indices[k]);
        writer.PutPointer(r + 64, array);
        // The parser's limit of 32 entries keeps the count well within 16 bits. Both fields get
        // the same value.
        writer.PutU16(r + 68, static_cast<uint16_t>(count));
        writer.PutU16(r + 70, static_cast<uint16_t>(count));
        if (section == package_section::kSkinMeshes) {
          const uint32_t bind = writer.Allocate(64 * count, 16);
          // Each bone has a 64-byte matrix of 4 x 4 floats. A step of 20 bytes is one row plus one
          // column, so the ones land on the diagonal at 0, 20, 40 and 60.
          for (uint32_t k = 0; k < count; ++k)
            for (uint32_t d = 0; d < 4; ++d) writer.PutF32(bind + 64 * k + 20 * d, 1.0f);
          writer.PutPointer(r + 72, bind);
        }
      }
      // If several meshes name the same node, the last one written keeps the pointer: static, then
      // skinned, then palette, and line order within a kind.
      writer.PutPointer(node + 192, r);
    }
  }

  if (!bounds.empty()) {
    const uint32_t first = writer.AddSection(package_section::kLevelBounds, static_cast<int32_t>(bounds.size()));
    for (size_t i = 0; i < bounds.size(); ++i) {
      // A record is 28 bytes: three floats at 0, four bytes not written here, and three floats at
      // 16.
      const uint32_t r = first + 28 * static_cast<uint32_t>(i);
      for (uint32_t k = 0; k < 3; ++k) writer.PutF32(r + 4 * k, bounds[i][k]);
      for (uint32_t k = 0; k < 3; ++k) writer.PutF32(r + 16 + 4 * k, bounds[i][3 + k]);
    }
  }

  if (!surfaces.empty()) {
    const uint32_t first = writer.AddSection(package_section::kSurfaces, static_cast<int32_t>(surfaces.size()));
    for (size_t i = 0; i < surfaces.size(); ++i) {
      const SurfaceSource& s = surfaces[i];
      // One colour reads the same swizzled or not.
      std::vector<uint8_t> texels(size_t{s.width} * s.height * 4);
      for (size_t t = 0; t < texels.size(); t += 4) StoreLE32(texels.data() + t, s.argb);
      platform::SurfaceRecord record;
      record.nameHash = CrcString(0, s.name.c_str());
      record.formatCode = 0;
      record.width = s.width;
      record.height = s.height;
      // The record refers to its texels by the offset returned here, so they must be added before
      // the record is written.
      record.dataOffset = writer.AddGraphics(texels, 128);
      uint8_t bytes[platform::kSurfaceRecordSize];
      platform::WriteSurfaceRecord(record, bytes);
      writer.PutBytes(first + platform::kSurfaceRecordSize * static_cast<uint32_t>(i), bytes, sizeof bytes);
    }
  }
  return true;
}
