/*
 * Turns the source text of a level's sky into the text of its level.sky and hands it over only
 * when that text survives a round trip. The source is parsed into the shared CSky, written, parsed
 * again and written again, and the two writings must match byte for byte. All of this runs through
 * the CSky singleton, so settings it held before the call are lost.
 */
#include "effects/sky/sky_file_builder.h"

#include <algorithm>
#include <cstdint>

#include "effects/sky/sky.h"

extern const char kSkyFileFixedBlocks[] =
    "ParticleStormInfo()\n{\n\tenable(0);\n}\n\n"
    "BloomInfo()\n{\n\tEnable(0);\n\tIncludeFlat(0);\n}\n\n";

namespace {

bool ReadClean(CSky& sky, const std::string& name, const std::string& text, std::string* error) {
  sky.RestoreDefaults();
  const bool read =
      sky.ReadSkyText(name.c_str(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  // The read can return true and still have counted errors, so both are tested.
  if (read && sky.read_errors == 0) return true;
  *error = !sky.first_read_error.empty() ? sky.first_read_error : name + ": does not parse";
  return false;
}

}  // namespace

bool BuildLevelSkyFile(const std::string& source, const std::string& where, std::string* out, std::string* error) {
  CSky& sky = CSky::Get();
  bool built = false;
  if (ReadClean(sky, where, source, error)) {
    const std::string written = sky.WriteSkyFile() + kSkyFileFixedBlocks;
    if (ReadClean(sky, where + " (level.sky as written)", written, error)) {
      const std::string again = sky.WriteSkyFile() + kSkyFileFixedBlocks;
      if (again == written) {
        *out = written;
        built = true;
      } else {
        size_t at = 0;
        while (at < written.size() && at < again.size() && written[at] == again[at]) ++at;
        const size_t line = 1 + static_cast<size_t>(std::count(written.begin(), written.begin() + at, '\n'));
        *error = where + ": level.sky does not read back as written (line " + std::to_string(line) + ")";
      }
    }
  }
  // Runs on success and on failure, so no level's settings stay behind in the shared sky.
  sky.RestoreDefaults();
  return built;
}
