#include "content/sky_file_builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "effects/sky/particle_storm.h"
#include "effects/sky/sky.h"

extern const char kSkyFileFixedBlocks[] = "BloomInfo()\n{\n\tEnable(0);\n\tIncludeFlat(0);\n}\n\n";

namespace {

bool ReadClean(CSky& sky, const std::string& name, const std::string& text, std::string* error) {
  sky.RestoreDefaults();
  CParticleStorm::Get().RestoreDefaults();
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

}  // namespace

bool BuildLevelSkyFile(const std::string& source, const std::string& where, std::string* out, std::string* error) {
  CSky& sky = CSky::Get();
  bool built = false;
  if (ReadClean(sky, where, source, error)) {
    const std::string written = sky.WriteSkyFile() + CParticleStorm::Get().WriteSettings() + kSkyFileFixedBlocks;
    if (ReadClean(sky, where + " (level.sky as written)", written, error)) {
      const std::string again = sky.WriteSkyFile() + CParticleStorm::Get().WriteSettings() + kSkyFileFixedBlocks;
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
  return built;
}
