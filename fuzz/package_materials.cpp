// Feeds arbitrary material records to the level package's material reader
// and converts what it accepts into native kinds. The input is: four
// {offset, count} pairs for the sections 1, 11, 12 and 13; the relocation
// table's offset and count; the size of the image; then the image and,
// after it, the graphics block. Every material made is released again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/material_records.h"
#include "render/package_render_records.h"
#include "render/renderer.h"

namespace {

uint32_t PackageMaterialsWord(const uint8_t* data, size_t size, size_t at) {
  return at + 4 <= size ? LoadLE32(data + at) : 0;
}

// One renderer with its render targets for the whole run, as start-up
// makes it.
void MakeRenderer() {
  static bool made = false;
  if (made) return;
  made = true;
  static platform::HeadlessGraphicsDevice device;
  platform::SetGraphicsDevice(&device);
  static CConsoleRenderer* renderer = new CConsoleRenderer;
  const uint32_t config[3] = {0, 1, 0};
  renderer->CreateRenderTargets(config);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kSections[4] = {1, 11, 12, 13};
  constexpr size_t kPrefix = 4 * 8 + 12;
  if (size < kPrefix) return 0;
  MakeRenderer();
  LevelPackageHeader header;
  for (int i = 0; i < 4; ++i) {
    header.SetU32(package_header::kSectionOffsets + 4 * kSections[i], PackageMaterialsWord(data, size, 8 * static_cast<size_t>(i)));
    const int32_t count = static_cast<int32_t>(PackageMaterialsWord(data, size, 8 * static_cast<size_t>(i) + 4));
    header.SetU32(package_header::kSectionCounts + 4 * kSections[i], static_cast<uint32_t>(count > 32 ? 32 : count));
  }
  const uint32_t relocationTable = PackageMaterialsWord(data, size, 32);
  const int32_t relocationCount = static_cast<int32_t>(PackageMaterialsWord(data, size, 36) & 0xFF);
  const size_t rest = size - kPrefix;
  const size_t imageSize = std::min<size_t>(PackageMaterialsWord(data, size, 40), rest);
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
  if (InstallPackageSurfaces(source, &error)) InstallPackageMaterials(source, &error);
  if (CRenderer* renderer = GetRenderer()) renderer->ReleaseLevel();
  ReleasePackageRenderRecords();
  packageImage.Detach();
  return 0;
}
