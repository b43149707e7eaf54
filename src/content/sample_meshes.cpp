/*
 * Reads mesh, bounds and surface lines and writes each sort as records of its own package section.
 * The whole file is parsed first, because adding a section needs its record count. Meshes are then
 * attached to scene nodes, so the nodes have to be in the writer already, with their names, tree
 * links and world matrices. Those links give named bones their numbers, and the matrices give
 * skinned meshes their bind matrices. A surface becomes a block of one colour in the graphics data
 * and a record that points to it.
 */
#include "content/sample_meshes.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "content/package_writer.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/surface_record.h"

namespace fs = std::filesystem;

namespace {

// One mesh line. The first three box numbers go to +32 of the record and give the radius, the last
// three go to +48. Either indices or boneNames may be filled, not both; names are turned into
// indices when the record is written.
struct MeshSource {
  std::string name;
  int section = package_section::kMeshes;
  std::string node;
  float box[6] = {};
  std::vector<uint32_t> indices;
  // Bones named instead of placed: found in the tree of the mesh's node.
  std::vector<std::string> boneNames;
  bool disabled = false;
};

// One surface line. The sides are checked to be powers of two up to 256, and the colour is packed
// with full alpha.
struct SurfaceSource {
  std::string name;
  uint32_t width = 0, height = 0;
  uint32_t argb = 0;
};

// Offsets of a scene node record.
constexpr uint32_t kNodeName = 12;
constexpr uint32_t kNodeParent = 16;
constexpr uint32_t kNodeFirstChild = 20;
constexpr uint32_t kNodeNextSibling = 24;
// Sixteen floats, so the matrix ends at +191, just before the mesh pointer that AddSampleMeshes
// writes at +192.
constexpr uint32_t kNodeWorld = 128;

// The record of a plain scene node named `name`, or 0. "ROOT/NAME" names the
// node NAME in the tree under the node ROOT (the same node names recur in
// the models of a package).
uint32_t FindNode(const LevelPackageWriter& writer, const std::string& name);

// The nodes of the tree that holds `node`, pre-order from its topmost
// ancestor, as the meshes' Bind collects them. A null link is 0.
std::vector<uint32_t> TreeOf(const LevelPackageWriter& writer, uint32_t node) {
  uint32_t top = node;
  // The step limit ends the climb even if the parent links form a loop.
  for (int steps = 0; writer.U32At(top + kNodeParent) != 0 && steps < 1 << 16; ++steps)
    top = writer.U32At(top + kNodeParent);
  std::vector<uint32_t> out;
  std::vector<uint32_t> stack{top};
  // The size limit also stops a loop in the links, and a bone beyond the first 2048 nodes is not
  // found.
  while (!stack.empty() && out.size() < 2048) {
    const uint32_t n = stack.back();
    stack.pop_back();
    out.push_back(n);
    // The sibling is pushed before the child so that the child is popped first. With children A
    // and B under the top and C under A, the order is top, A, C, B. The top's own siblings are
    // skipped, as they belong to other trees. Bone indices are places in this list, so changing
    // the order would change what they mean.
    if (n != top && writer.U32At(n + kNodeNextSibling) != 0) stack.push_back(writer.U32At(n + kNodeNextSibling));
    if (writer.U32At(n + kNodeFirstChild) != 0) stack.push_back(writer.U32At(n + kNodeFirstChild));
  }
  return out;
}

// Only the first slash splits the name; what follows is hashed whole, so "A/B/C" looks for a node
// named "B/C" under A. The root itself is not a candidate. Without a slash, the first node in
// record order with that hash wins, so a recurring name needs the ROOT/ form.
uint32_t FindNode(const LevelPackageWriter& writer, const std::string& name) {
  const size_t slash = name.find('/');
  if (slash != std::string::npos) {
    const uint32_t root = FindNode(writer, name.substr(0, slash));
    if (root == 0) return 0;
    const uint32_t hash = CrcString(0, name.substr(slash + 1).c_str());
    // The root's own subtree: its first child and the siblings after it.
    std::vector<uint32_t> stack;
    if (writer.U32At(root + kNodeFirstChild) != 0) stack.push_back(writer.U32At(root + kNodeFirstChild));
    while (!stack.empty()) {
      const uint32_t n = stack.back();
      stack.pop_back();
      if (writer.U32At(n + kNodeName) == hash) return n;
      // Same push order as in TreeOf, so among equal names the first in pre-order is returned.
      if (writer.U32At(n + kNodeNextSibling) != 0) stack.push_back(writer.U32At(n + kNodeNextSibling));
      if (writer.U32At(n + kNodeFirstChild) != 0) stack.push_back(writer.U32At(n + kNodeFirstChild));
    }
    return 0;
  }
  const LevelPackageHeader& header = writer.Header();
  const uint32_t first = header.SectionOffset(package_section::kSceneNodes);
  const int32_t count = header.SectionCount(package_section::kSceneNodes);
  const uint32_t hash = CrcString(0, name.c_str());
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = first + PackageSectionRecordSize(package_section::kSceneNodes) * static_cast<uint32_t>(i);
    if (writer.U32At(r + kNodeName) == hash) return r;
  }
  return 0;
}

Matrix44 NodeWorld(const LevelPackageWriter& writer, uint32_t node) {
  Matrix44 m;
  // The words hold the bit patterns of floats, so they are reinterpreted, not converted as
  // numbers.
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = std::bit_cast<float>(writer.U32At(node + kNodeWorld + 4 * k));
  return m;
}

// Subtracting one flips the lowest set bit and those below it, so only a single-bit value gives
// zero: 64 & 63 is 0, but 48 & 47 is 32. Zero is refused separately.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

bool AddSampleMeshes(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  const fs::path file = folder / "meshes.txt";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return true;
  std::ifstream in(file);
  std::vector<MeshSource> meshes;
  std::vector<std::vector<float>> bounds;
  std::vector<SurfaceSource> surfaces;
  std::string line;
  int number = 0;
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
          // The list ends at the first word that is not a number, which puts the stream in a
          // failed state. Clearing it lets the outer loop read the next word or meet the end of
          // the line.
          words.clear();
        } else if (word == "bones") {
          std::string bone;
          while (words >> bone) m.boneNames.push_back(bone);
          // Bone names are plain words, so the list takes everything up to the end of the line.
          // Any other setting has to stand before "bones".
          words.clear();
        } else if (word == "disabled") {
          m.disabled = true;
        } else {
          return fail("unknown word '" + word + "'");
        }
      }
      if (m.node.empty()) return fail("a mesh needs a node");
      if (!m.indices.empty() && !m.boneNames.empty()) return fail("a mesh takes indices or bones, not both");
      if (!m.boneNames.empty() && m.section != package_section::kSkinMeshes) return fail("only a skinned mesh names bones");
      // Applies to both ways of giving the list and is checked before anything is written.
      if (m.indices.size() > 32 || m.boneNames.size() > 32) return fail("more than 32 bones or pieces");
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
      // For example, 255 138 0 becomes 0xFFFF8A00.
      s.argb = 0xFF000000u | r << 16 | g << 8 | b;
      surfaces.push_back(s);
    } else {
      return fail("unknown instruction '" + verb + "'");
    }
  }

  // Meshes are grouped by section, keeping the file's order within each group, and a section
  // without meshes is not added.
  for (int section : {package_section::kMeshes, package_section::kSkinMeshes, package_section::kPaletteMeshes}) {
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
      if (node == 0) {
        *error = file.string() + ": mesh '" + m.name + "' names no scene node '" + m.node + "'";
        return false;
      }
      writer.PutU32(r + 8, 1);
      writer.PutU32(r + 12, CrcString(0, m.name.c_str()));
      for (int k = 0; k < 3; ++k) writer.PutF32(r + 32 + 4 * static_cast<uint32_t>(k), m.box[k]);
      // The length of the first three box numbers: 3, 4 and 12 give 13.
      const float radius = std::sqrt(m.box[0] * m.box[0] + m.box[1] * m.box[1] + m.box[2] * m.box[2]);
      writer.PutF32(r + 44, radius);
      for (int k = 0; k < 3; ++k) writer.PutF32(r + 48 + 4 * static_cast<uint32_t>(k), m.box[3 + k]);
      writer.PutU32(r + 60, m.disabled ? 1u : 0u);
      // A copy, since named bones are appended as numbers and both forms then share the code
      // below.
      std::vector<uint32_t> indices = m.indices;
      if (!m.boneNames.empty()) {
        // Each bone's place in the node's tree, as Bind collects it.
        const std::vector<uint32_t> tree = TreeOf(writer, node);
        for (const std::string& bone : m.boneNames) {
          const uint32_t hash = CrcString(0, bone.c_str());
          size_t place = 0;
          while (place < tree.size() && writer.U32At(tree[place] + kNodeName) != hash) ++place;
          if (place == tree.size()) {
            *error = file.string() + ": mesh '" + m.name + "' has no bone '" + bone + "' in the tree of its node";
            return false;
          }
          indices.push_back(static_cast<uint32_t>(place));
        }
      }
      if (!indices.empty()) {
        const std::vector<uint32_t> tree = TreeOf(writer, node);
        const uint32_t count = static_cast<uint32_t>(indices.size());
        const uint32_t array = writer.Allocate(4 * count);
        for (uint32_t k = 0; k < count; ++k) writer.PutU32(array + 4 * k, indices[k]);
        writer.PutPointer(r + 64, array);
        writer.PutU16(r + 68, static_cast<uint16_t>(count));
        writer.PutU16(r + 70, static_cast<uint16_t>(count));
        if (section == package_section::kSkinMeshes) {
          // Bind matrix k: the mesh node's world matrix times the inverse of
          // bone k's, both as the scene places them (the rest pose); a place
          // past the tree keeps the identity.
          const uint32_t bind = writer.Allocate(64 * count, 16);
          const Matrix44 nodeWorld = NodeWorld(writer, node);
          for (uint32_t k = 0; k < count; ++k) {
            Matrix44 matrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
            // A number from the file may lie past the end of the tree; a place found by name
            // cannot.
            if (indices[k] < tree.size()) {
              Matrix44 inverse;
              // With translations only, a mesh node at x = 5 and a bone at x = 2 give a matrix
              // that moves x by 3. A bone that is the mesh's own node gives the identity, apart
              // from rounding.
              NodeWorld(writer, tree[indices[k]]).Inverse(&inverse);
              MatrixMultiply(&matrix, &nodeWorld, &inverse);
            }
            for (uint32_t e = 0; e < 16; ++e) writer.PutF32(bind + 64 * k + 4 * e, matrix.m[e]);
          }
          writer.PutPointer(r + 72, bind);
        }
      }
      // The link runs from the node to its mesh. There is one such word in a node, so of several
      // meshes naming the same node the last written keeps it.
      writer.PutPointer(node + 192, r);
    }
  }

  if (!bounds.empty()) {
    const uint32_t first = writer.AddSection(package_section::kLevelBounds, static_cast<int32_t>(bounds.size()));
    for (size_t i = 0; i < bounds.size(); ++i) {
      // A record is 28 bytes: three floats at +0 and three at +16. The word at +12 between them is
      // not written here.
      const uint32_t r = first + 28 * static_cast<uint32_t>(i);
      for (uint32_t k = 0; k < 3; ++k) writer.PutF32(r + 4 * k, bounds[i][k]);
      for (uint32_t k = 0; k < 3; ++k) writer.PutF32(r + 16 + 4 * k, bounds[i][3 + k]);
    }
  }

  // AddSampleMaterials looks up surface names among these records, so it has to run after this.
  if (!surfaces.empty()) {
    const uint32_t first = writer.AddSection(package_section::kSurfaces, static_cast<int32_t>(surfaces.size()));
    for (size_t i = 0; i < surfaces.size(); ++i) {
      const SurfaceSource& s = surfaces[i];
      // One colour reads the same swizzled or not.
      std::vector<uint8_t> texels(size_t{s.width} * s.height * 4);
      // Four bytes a texel, low byte first, so each is stored as blue, green, red, alpha. A 64 by
      // 32 surface takes 8192 bytes.
      for (size_t t = 0; t < texels.size(); t += 4) StoreLE32(texels.data() + t, s.argb);
      platform::SurfaceRecord record;
      record.nameHash = CrcString(0, s.name.c_str());
      record.formatCode = 0;
      record.width = s.width;
      record.height = s.height;
      // The texels go in first because the record needs the offset they were given.
      record.dataOffset = writer.AddGraphics(texels, 128);
      uint8_t bytes[platform::kSurfaceRecordSize];
      platform::WriteSurfaceRecord(record, bytes);
      writer.PutBytes(first + platform::kSurfaceRecordSize * static_cast<uint32_t>(i), bytes, sizeof bytes);
    }
  }
  return true;
}
