/*
 * Turns the material lines of a text file into package records in two passes. The first parses and
 * checks every line into memory, because a section is added with its record count already known.
 * The second goes through the two material sections in turn, adds each one that has materials and
 * fills its records. Texture names are resolved against what the writer already holds, so the
 * named textures and surfaces have to be written before this runs. Any failure puts a message in
 * the error string and returns false.
 */
#include "content/sample_materials.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "content/package_writer.h"
#include "content/sample_textures.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"

namespace fs = std::filesystem;

namespace {

// One parsed line. The flags word is put together while parsing: lighting mode in bits 0-1, the
// state bits in 2-7, the kind's type in 8-15, then byte2 and byte3.
struct MaterialSource {
  std::string name;
  uint32_t flags = 0;
  uint32_t options = 0;
  int section = package_section::kMaterialsA;
  uint32_t animation = 0;
  uint32_t speeds[2] = {};
  std::vector<std::string> textures;
};

// The record a texture name resolves to: a texture header through the named
// textures (section 30), else a surface record (section 11); false when
// none.
bool FindTextureRecord(const LevelPackageWriter& writer, const std::string& name, uint32_t* record) {
  const LevelPackageHeader& header = writer.Header();
  const uint32_t hash = SampleTextureId(name);
  const uint32_t named = header.SectionOffset(package_section::kNamedTextures);
  for (int32_t i = 0; i < header.SectionCount(package_section::kNamedTextures); ++i) {
    // An entry is eight bytes: the name's hash, then the pointer to its texture.
    const uint32_t r = named + 8 * static_cast<uint32_t>(i);
    if (writer.U32At(r) != hash) continue;
    const uint32_t textures = header.SectionOffset(package_section::kTextures);
    // The writer keeps a pointer's target in its word.
    const uint32_t target = writer.U32At(r + 4);
    // An entry whose target lies below the texture section is passed over, and the search goes on
    // through the later entries and then the surfaces.
    if (target >= textures) {
      *record = target;
      return true;
    }
  }
  const uint32_t surfaces = header.SectionOffset(package_section::kSurfaces);
  const uint32_t size = PackageSectionRecordSize(package_section::kSurfaces);
  for (int32_t i = 0; i < header.SectionCount(package_section::kSurfaces); ++i) {
    const uint32_t r = surfaces + size * static_cast<uint32_t>(i);
    if (writer.U32At(r + 12) == hash) {
      *record = r;
      return true;
    }
  }
  return false;
}

// Base 0 lets the prefix choose the base: "0x10" is 16, "010" is 8 and "10" is ten. Trailing
// characters are refused, as in "12z", where only two of three characters are used. An empty or
// oversized number makes stoul throw, which also ends as false.
bool ParseNumber(const std::string& text, uint32_t* out) {
  try {
    size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 0);
    if (used != text.size() || v > 0xFFFFFFFFul) return false;
    *out = static_cast<uint32_t>(v);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// The match is exact, including case. Each type has to fit in a byte, since the parser shifts it
// into bits 8-15 of the flags.
int SampleMaterialType(const std::string& kind) {
  static const struct {
    const char* name;
    int type;
  } kKinds[] = {{"fixed", 0},       {"surface", 2},   {"cutout", 5},    {"cutout6", 6},     {"cutout7", 7},
                {"additive", 15},   {"object", 8},    {"layer", 9},     {"translucent", 10}, {"preset", 11},
                {"flipbook", 13},   {"extralayer", 17}, {"projected", 20}, {"reorder", 21},  {"selfdraw", 26},
                {"water", 32},      {"volume", 33}};
  for (const auto& k : kKinds)
    if (kind == k.name) return k.type;
  return -1;
}

bool AddSampleMaterials(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  const fs::path file = folder / "materials.txt";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return true;
  std::ifstream in(file);
  std::vector<MaterialSource> materials;
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = file.string() + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    if (verb != "material") return fail("unknown instruction '" + verb + "'");
    MaterialSource m;
    std::string kind;
    if (!(words >> m.name >> kind)) return fail("a material needs a name and a kind");
    const int type = SampleMaterialType(kind);
    if (type < 0) return fail("unknown material kind '" + kind + "'");
    m.flags = static_cast<uint32_t>(type) << 8;
    std::string word;
    while (words >> word) {
      const size_t eq = word.find('=');
      // A word without '=' is a texture, and the order of these words decides the texture slots.
      if (eq == std::string::npos) {
        m.textures.push_back(word);
        continue;
      }
      const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
      uint32_t v = 0, w = 0;
      if (key == "speeds") {
        const size_t comma = value.find(',');
        if (comma == std::string::npos || !ParseNumber(value.substr(0, comma), &v) ||
            !ParseNumber(value.substr(comma + 1), &w))
          return fail("speeds needs two numbers");
        m.speeds[0] = v;
        m.speeds[1] = w;
        continue;
      }
      if (!ParseNumber(value, &v)) return fail("'" + key + "' needs a number");
      // The range is tested together with the key, so light=4 falls through to the "bad setting"
      // message. Values are merged by OR: "surface light=1 byte2=4" gives 0x200 | 0x1 | 0x40000 =
      // 0x40201. The state value loses its two low bits, which belong to the lighting mode.
      if (key == "light" && v <= 3) m.flags |= v;
      else if (key == "byte2" && v <= 255) m.flags |= v << 16;
      else if (key == "byte3" && v <= 255) m.flags |= v << 24;
      else if (key == "state" && v <= 255) m.flags |= v & 0xFCu;
      else if (key == "options") m.options = v;
      else if (key == "section" && (v == 12 || v == 13)) m.section = static_cast<int>(v);
      else if (key == "animation") m.animation = v;
      else return fail("bad setting '" + word + "'");
    }
    // Eight pointers of four bytes fill +80 to +111 of the record.
    if (m.textures.size() > 8) return fail("a material has at most eight textures");
    materials.push_back(m);
  }
  for (int section : {package_section::kMaterialsA, package_section::kMaterialsB}) {
    // The pointers stay valid because the materials vector no longer grows.
    std::vector<const MaterialSource*> of;
    for (const MaterialSource& m : materials)
      if (m.section == section) of.push_back(&m);
    if (of.empty()) continue;
    const uint32_t size = PackageSectionRecordSize(section);
    const uint32_t first = writer.AddSection(section, static_cast<int32_t>(of.size()));
    for (size_t i = 0; i < of.size(); ++i) {
      const MaterialSource& m = *of[i];
      const uint32_t r = first + size * static_cast<uint32_t>(i);
      writer.PutU32(r + 8, 1);
      writer.PutU32(r + 12, CrcString(0, m.name.c_str()));
      for (size_t t = 0; t < m.textures.size(); ++t) {
        uint32_t target = 0;
        if (!FindTextureRecord(writer, m.textures[t], &target)) {
          // The counter still holds the last line read, which has nothing to do with this
          // material, so it is cleared and the message names the material.
          number = 0;
          return fail("material '" + m.name + "' names no texture '" + m.textures[t] + "'");
        }
        writer.PutPointer(r + 80 + 4 * static_cast<uint32_t>(t), target);
      }
      writer.PutU32(r + 144, 0xFFFFFFFFu);
      writer.PutU32(r + 152, m.flags);
      writer.PutU32(r + 156, m.options);
      writer.PutU32(r + 164, static_cast<uint32_t>(m.textures.size()));
      // Only section 13 records receive the animation words; on a section 12 material they are
      // parsed and then left out.
      if (section == package_section::kMaterialsB) {
        writer.PutU32(r + 284, m.animation);
        writer.PutU32(r + 288, m.speeds[0]);
        writer.PutU32(r + 292, m.speeds[1]);
      }
    }
  }
  return true;
}
