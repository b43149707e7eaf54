#include "content/sky_file_builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/files/data_tree.h"
#include "core/text/crc_string.h"

#include "effects/sky/particle_storm.h"
#include "effects/sky/screen_bloom.h"
#include "effects/sky/sky.h"

namespace {

bool ReadClean(CSky& sky, const std::string& name, const std::string& text, std::string* error) {
  sky.RestoreDefaults();
  CParticleStorm::Get().RestoreDefaults();
  CScreenBloom::Get().RestoreDefaults();
  const bool read =
      sky.ReadSkyText(name.c_str(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  if (read && sky.read_errors == 0) return true;
  *error = !sky.first_read_error.empty() ? sky.first_read_error : name + ": does not parse";
  return false;
}

// The two texts alike but for the last printed decimals of their numbers:
// angles pass through radians and every value through six printed
// decimals, so a file read back and written again may differ there and
// nowhere else. False with the first differing line.
bool SameSettingsText(const std::string& a, const std::string& b, size_t* line) {
  const char* p = a.c_str();
  const char* q = b.c_str();
  *line = 1;
  auto number_start = [](const char* c) {
    return std::isdigit(static_cast<unsigned char>(*c)) != 0 ||
           ((*c == '-' || *c == '.') && std::isdigit(static_cast<unsigned char>(c[1])) != 0);
  };
  while (*p != '\0' && *q != '\0') {
    if (number_start(p) && number_start(q)) {
      char* pe = nullptr;
      char* qe = nullptr;
      const double x = std::strtod(p, &pe);
      const double y = std::strtod(q, &qe);
      if (!(std::fabs(x - y) <= 1e-4 * std::max(1.0, std::fabs(x)))) return false;
      p = pe;
      q = qe;
      continue;
    }
    if (*p != *q) return false;
    *line += *p == '\n';
    ++p;
    ++q;
  }
  return *p == *q;
}

// One scope of the source as the sky file's text: its name and arguments,
// then its child scopes in braces (or a semicolon without any).
void WriteScope(CPTree& tree, CPTreeScope* scope, int depth, std::string* out) {
  const std::string indent(static_cast<size_t>(depth), '\t');
  *out += indent + scope->GetName() + "(";
  scope->ResetCursors();
  bool first = true;
  char number[64];
  for (const CPTreeAtom* atom = scope->NextArgument(); atom != nullptr; atom = scope->NextArgument()) {
    if (!first) *out += ", ";
    first = false;
    switch (atom->AtomicType()) {
      case kPTreeTypeInteger: *out += std::to_string(atom->GetInteger()); break;
      case kPTreeTypeFloat:
        std::snprintf(number, sizeof number, "%f", static_cast<double>(atom->GetFloat()));
        *out += number;
        break;
      default: *out += std::string("\"") + (atom->GetString() != nullptr ? atom->GetString() : "") + "\""; break;
    }
  }
  *out += ")";
  std::string children;
  for (CPTreeScope* child = tree.NextScope(scope); child != nullptr; child = tree.NextScope(scope))
    WriteScope(tree, child, depth + 1, &children);
  *out += children.empty() ? ";\n" : "\n" + indent + "{\n" + children + indent + "}\n";
}

// The source's "VoxelInfo" blocks as they stand: their "Voxel" sub-blocks
// name materials of the level data, which only the game's tables hold.
std::string VoxelBlocks(const std::string& source, const std::string& where) {
  CPTree tree;
  std::string out;
  if (!tree.LoadFromMemory(where.c_str(), reinterpret_cast<const uint8_t*>(source.data()),
                           static_cast<uint32_t>(source.size())))
    return out;
  CPTreeScope* root = tree.Root();
  root->ResetCursors();
  for (CPTreeScope* block = tree.NextScope(root); block != nullptr; block = tree.NextScope(root)) {
    if (block->NameHash() != CrcStringConst("VoxelInfo")) continue;
    WriteScope(tree, block, 0, &out);
    out += "\n";
  }
  return out;
}

}  // namespace

bool BuildLevelSkyFile(const std::string& source, const std::string& where, std::string* out, std::string* error) {
  CSky& sky = CSky::Get();
  bool built = false;
  if (ReadClean(sky, where, source, error)) {
    const std::string written =
        sky.WriteSkyFile() + CParticleStorm::Get().WriteSettings() + VoxelBlocks(source, where) +
        CScreenBloom::Get().WriteSettings();
    if (ReadClean(sky, where + " (level.sky as written)", written, error)) {
      const std::string again = sky.WriteSkyFile() + CParticleStorm::Get().WriteSettings() +
                                VoxelBlocks(written, where) + CScreenBloom::Get().WriteSettings();
      size_t line = 0;
      if (SameSettingsText(written, again, &line)) {
        *out = written;
        built = true;
      } else {
        *error = where + ": level.sky does not read back as written (line " + std::to_string(line) + ")";
      }
    }
  }
  sky.RestoreDefaults();
  CParticleStorm::Get().RestoreDefaults();
  CScreenBloom::Get().RestoreDefaults();
  return built;
}
