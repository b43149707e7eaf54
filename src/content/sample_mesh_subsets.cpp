/*
 * Links mesh records to the primitives and materials they draw with, one text line at a time.
 * Names are looked up by hash among the records the writer already holds, and the results are
 * stored as two parallel pointer arrays. All names of a line are resolved before its arrays are
 * allocated, so a bad name leaves that line's mesh unchanged, while earlier lines are already
 * written.
 */
#include "content/sample_mesh_subsets.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "content/package_writer.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"

namespace fs = std::filesystem;

namespace {

// The record of `section` whose name hash (at +12) is that of `name`, or 0.
uint32_t FindNamedRecord(const LevelPackageWriter& writer, int section, const std::string& name) {
  const LevelPackageHeader& header = writer.Header();
  const uint32_t first = header.SectionOffset(section);
  const int32_t count = header.SectionCount(section);
  const uint32_t hash = CrcString(0, name.c_str());
  // When two records share a hash, the first in the section wins.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = first + PackageSectionRecordSize(section) * static_cast<uint32_t>(i);
    if (writer.U32At(r + 12) == hash) return r;
  }
  return 0;
}

// The order of the sections is the order of preference: a mesh name present in both kMeshes and
// kSkinMeshes resolves to the one in kMeshes.
uint32_t FindInSections(const LevelPackageWriter& writer, std::initializer_list<int> sections,
                        const std::string& name) {
  for (int section : sections)
    if (const uint32_t r = FindNamedRecord(writer, section, name)) return r;
  return 0;
}

}  // namespace

bool AddSampleMeshSubsets(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  const fs::path file = folder / "mesh_subsets.txt";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return true;
  std::ifstream in(file);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = file.string() + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  using namespace package_section;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string verb, mesh;
    if (!(words >> verb) || verb[0] == '#') continue;
    if (verb != "subsets") return fail("unknown instruction '" + verb + "'");
    if (!(words >> mesh)) return fail("subsets needs a mesh");
    const uint32_t record = FindInSections(writer, {kMeshes, kSkinMeshes, kPaletteMeshes}, mesh);
    if (record == 0) return fail("no mesh record '" + mesh + "'");
    std::vector<uint32_t> primitives, materials;
    std::string primitive, material;
    // Words are taken in pairs, so an odd word at the end is an error. Both vectors grow together,
    // which keeps entry k of each on the same subset.
    while (words >> primitive) {
      if (!(words >> material)) return fail("primitive '" + primitive + "' needs a material");
      const uint32_t p = FindNamedRecord(writer, kRenderPrimitives, primitive);
      if (p == 0) return fail("no render primitive '" + primitive + "'");
      const uint32_t m = FindInSections(writer, {kMaterialsA, kMaterialsB}, material);
      if (m == 0) return fail("no material '" + material + "'");
      primitives.push_back(p);
      materials.push_back(m);
    }
    // A line with only a mesh name stops here, so no empty arrays are allocated.
    if (primitives.empty()) return fail("mesh '" + mesh + "' is given no subset");
    const auto count = static_cast<uint32_t>(primitives.size());
    const uint32_t material_array = writer.Allocate(4 * count);
    const uint32_t primitive_array = writer.Allocate(4 * count);
    for (uint32_t k = 0; k < count; ++k) {
      writer.PutPointer(material_array + 4 * k, materials[k]);
      writer.PutPointer(primitive_array + 4 * k, primitives[k]);
    }
    // Each array takes eight bytes of the mesh record: the pointer, then the same count twice as
    // 16-bit values. Materials are at +16 and primitives at +24.
    writer.PutPointer(record + 16, material_array);
    writer.PutU16(record + 20, static_cast<uint16_t>(count));
    writer.PutU16(record + 22, static_cast<uint16_t>(count));
    writer.PutPointer(record + 24, primitive_array);
    writer.PutU16(record + 28, static_cast<uint16_t>(count));
    writer.PutU16(record + 30, static_cast<uint16_t>(count));
  }
  return true;
}
