// The level package's material records: read field by field into native
// kinds, and refused (naming the package, section and record) when the type
// selects no kind, the count passes the eight textures, or a texture
// pointer leaves the package or names no texture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/material_kinds.h"
#include "render/material_records.h"
#include "render/package_render_records.h"
#include "render/renderer.h"

namespace {

// Each test runs with its own recording device and renderer in the global slots; Build() lays out
// a package in memory, and the test may patch bytes_ before it calls InstallPackageMaterials().
class MaterialRecordsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kFirst = 16;
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
  }
  void TearDown() override {
    // The order runs from user to owner: the package's materials go while the renderer that made
    // them still exists, and the renderer goes before the previous device is put back.
    ReleasePackageRenderRecords();
    image_.Detach();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    renderer_.reset();
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  // An image of `count` section-12 records at 16, each of type `type`, and
  // a relocation table after them listing `pointerFields`.
  void Build(int count, uint32_t type, int32_t textureCount, const std::vector<uint32_t>& pointerFields = {},
             uint32_t pointerTarget = 0) {
    // The size is 16 bytes of lead-in, the records, then 4 bytes per listed pointer field. Every
    // byte starts at zero, so a field not stored below reads as null or 0.
    bytes_.assign(kFirst + kMaterialRecordSize * static_cast<uint32_t>(count) + 4 * pointerFields.size(), 0);
    for (int i = 0; i < count; ++i) {
      const uint32_t r = kFirst + kMaterialRecordSize * static_cast<uint32_t>(i);
      // Record i gets name hash 0x1000 + i, so a test can tell which record an object came from.
      StoreLE32(bytes_.data() + r + 12, 0x1000u + static_cast<uint32_t>(i));
      // The type is the second byte of the flags word: type 8 is stored as 0x800.
      StoreLE32(bytes_.data() + r + 152, type << 8);
      // A negative count keeps its bit pattern: -1 is stored as 0xFFFFFFFF and must be reported as
      // -1 again.
      StoreLE32(bytes_.data() + r + 164, static_cast<uint32_t>(textureCount));
    }
    const uint32_t table = kFirst + kMaterialRecordSize * static_cast<uint32_t>(count);
    for (size_t i = 0; i < pointerFields.size(); ++i) {
      StoreLE32(bytes_.data() + table + 4 * i, pointerFields[i]);
      // The table holds only where each pointer field lies; the target goes into the field itself.
      StoreLE32(bytes_.data() + pointerFields[i], pointerTarget);
    }
    // The header keeps one 32-bit word per section, so section 12's offset and count lie 48 bytes
    // into their tables.
    header_.SetU32(package_header::kSectionOffsets + 4 * 12, kFirst);
    header_.SetU32(package_header::kSectionCounts + 4 * 12, static_cast<uint32_t>(count));
    image_.Attach(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    std::string error;
    ASSERT_TRUE(image_.LoadRelocations(table, static_cast<int32_t>(pointerFields.size()), &error)) << error;
    source_.name = "pkg";
    source_.image = &image_;
    source_.header = &header_;
  }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  // The image reads this buffer in place: bytes stored after Build() are seen by the install.
  // Detach the image before Build() assigns the buffer again, as that may move it.
  std::vector<uint8_t> bytes_;
  LevelPackageHeader header_;
  PackageImage image_;
  PackageRenderSource source_;
};

TEST_F(MaterialRecordsTest, RecordsBecomeKindsInTheObjectTable) {
  Build(3, 8, 0);
  std::string error;
  ASSERT_TRUE(InstallPackageMaterials(source_, &error)) << error;
  ASSERT_EQ(PackageMaterials().size(), 3u);
  EXPECT_EQ(LastPackageMaterialTotals().materials, 3u);
  // Objects are keyed by their record's package offset; this is the second record, hence hash
  // 0x1001 below.
  auto* found = dynamic_cast<CMaterial*>(PackageRenderObjects::Get().Find(kFirst + kMaterialRecordSize));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->NameHash(), 0x1001u);
  EXPECT_STREQ(MaterialKindName(found), "DeviceObjectMaterial");
  EXPECT_EQ(renderer_->ConvertedMaterials(), 3u);
  EXPECT_EQ(PackageRenderObjects::Get().MaterialAt(kFirst + kMaterialRecordSize, 0), found);
}

TEST_F(MaterialRecordsTest, BadRecordsFailTheStepNamingTheRecord) {
  struct Case {
    const char* name;
    uint32_t type;
    int32_t count;
    bool pointer;
    const char* why;
  };
  // Type 4 is within the range of types but has no kind, while 40 lies beyond it. The last two
  // cases set the same pointer and differ only in the count: with 1 the pointer must name a
  // texture, with 0 it should not be there at all.
  const Case cases[] = {
      {"unknown type", 4, 0, false, "unknown material type 4"},
      {"type past 33", 40, 0, false, "unknown material type 40"},
      {"count past eight", 8, 9, false, "texture count 9 is outside 0..8"},
      {"negative count", 8, -1, false, "texture count -1 is outside 0..8"},
      {"texture names no texture", 8, 1, true, "texture 0 names no texture record"},
      {"texture past the count", 8, 0, true, "texture 0 lies past the count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_.Detach();
    // Record 1 is the bad one; record 0 is made and then let go.
    Build(2, 8, 0);
    const uint32_t bad = kFirst + kMaterialRecordSize;
    StoreLE32(bytes_.data() + bad + 152, c.type << 8);
    StoreLE32(bytes_.data() + bad + 164, static_cast<uint32_t>(c.count));
    if (c.pointer) {
      // A pointer field to the first record's header: inside the package,
      // but no texture.
      image_.Detach();
      // The relocation table is part of the image, so listing texture 0's field (record + 80)
      // takes a new build. That resets the patched words: the count is stored again, and the type
      // stays 8, which both pointer cases use.
      Build(2, 8, 0, {bad + 80}, kFirst);
      StoreLE32(bytes_.data() + bad + 164, static_cast<uint32_t>(c.count));
    }
    std::string error;
    EXPECT_FALSE(InstallPackageMaterials(source_, &error));
    EXPECT_NE(error.find("pkg: section 12, record at " + std::to_string(bad) + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    // A failed install leaves nothing behind, not even the valid record 0.
    EXPECT_TRUE(PackageMaterials().empty());
    EXPECT_EQ(PackageRenderObjects::Get().Find(kFirst), nullptr);
  }
  // A word that is no pointer field but not null points outside.
  image_.Detach();
  // The count of 1 brings texture 0 within the count, so its pointer is what gets refused.
  Build(1, 8, 1);
  StoreLE32(bytes_.data() + kFirst + 80, 0x12345678u);
  std::string error;
  EXPECT_FALSE(InstallPackageMaterials(source_, &error));
  EXPECT_NE(error.find("points outside the package"), std::string::npos) << error;
}

}  // namespace
