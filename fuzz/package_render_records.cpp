// Feeds arbitrary renderer records and texel blocks to the level package's
// renderer-record parser. The input is: nine {offset, count} pairs for the
// sections 1, 4, 5, 6, 7, 9, 11, 12 and 13; the relocation table's offset and
// count; the size of the image; then the image and, after it, the graphics
// block. Every record the parser accepts is installed and released again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"
#include "render/package_render_records.h"

namespace {

uint32_t PackageRenderRecordsWord(const uint8_t* data, size_t size, size_t at) {
  return at + 4 <= size ? LoadLE32(data + at) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kSections[9] = {1, 4, 5, 6, 7, 9, 11, 12, 13};
  constexpr size_t kPrefix = 9 * 8 + 12;
  if (size < kPrefix) return 0;
  LevelPackageHeader header;
  for (int i = 0; i < 9; ++i) {
    header.SetU32(package_header::kSectionOffsets + 4 * kSections[i], PackageRenderRecordsWord(data, size, 8 * static_cast<size_t>(i)));
    // Counts stay small so that a run is quick.
    const int32_t count = static_cast<int32_t>(PackageRenderRecordsWord(data, size, 8 * static_cast<size_t>(i) + 4));
    header.SetU32(package_header::kSectionCounts + 4 * kSections[i],
                  static_cast<uint32_t>(count > 64 ? 64 : count));
  }
  const uint32_t relocationTable = PackageRenderRecordsWord(data, size, 72);
  const int32_t relocationCount = static_cast<int32_t>(PackageRenderRecordsWord(data, size, 76) & 0xFF);
  const size_t rest = size - kPrefix;
  const size_t imageSize = std::min<size_t>(PackageRenderRecordsWord(data, size, 80), rest);
  std::vector<uint8_t> image(data + kPrefix, data + kPrefix + imageSize);
  std::vector<uint8_t> graphics(data + kPrefix + imageSize, data + size);

  PackageImage packageImage;
  packageImage.Attach(image.empty() ? nullptr : image.data(), static_cast<uint32_t>(image.size()));
  std::string error;
  if (!packageImage.LoadRelocations(relocationTable, relocationCount, &error)) packageImage.LoadRelocations(0, 0, &error);

  PackageRenderSource source;
  source.name = "fuzz";
  source.image = &packageImage;
  source.header = &header;
  source.graphics = graphics.empty() ? nullptr : graphics.data();
  source.graphicsSize = static_cast<uint32_t>(graphics.size());
  if (InstallPackageSurfaces(source, &error)) InstallPackageMeshes(source, &error);
  (void)DescribePackageRenderRecords("fuzz");
  ReleasePackageRenderRecords();
  packageImage.Detach();
  return 0;
}
