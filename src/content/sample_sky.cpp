/*
 * Compiles a folder's optional sky source into text and adds its bytes to the package's loading
 * files.
 */
#include "content/sample_sky.h"

#include <cstdint>
#include <vector>

#include "content/package_writer.h"
#include "content/sky_file_builder.h"
#include "foundation/level/instruction_lines.h"

bool AddSampleSky(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error) {
  bool present = false;
  std::string source;
  const std::filesystem::path file = folder / "sky.txt";
  if (!ReadOptionalSource(file, &present, &source, error)) return false;
  // A missing source counts as success and leaves the writer untouched; only a failed read or
  // build returns false.
  if (!present) return true;
  std::string text;
  if (!BuildLevelSkyFile(source, file.string(), &text, error)) return false;
  writer.AddLoadingFile("level.sky", std::vector<uint8_t>(text.begin(), text.end()));
  return true;
}
