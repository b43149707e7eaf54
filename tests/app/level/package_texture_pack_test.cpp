// A level package whose graphics block waits for textures: the package load
// reads the main texture pack, which fills them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/level/level_load.h"
#include "app/level/level_package.h"
#include "app/level/texture_pack.h"
#include "content/texture_pack_writer.h"
#include "foundation/level/package_format.h"
#include "level_package_fixture.h"

namespace {

// Byte i is (seed * 31 + i * 7) mod 256, so seed 1 starts 31, 38, 45 and seed 2 starts 62, 69, 76.
// The two textures differ from their first byte, and swapped contents would fail the comparison.
std::vector<uint8_t> Pixels(size_t size, uint8_t seed) {
  std::vector<uint8_t> p(size);
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(seed * 31 + i * 7);
  return p;
}

class PackageTexturePackTest : public LevelPackageTest {
 protected:
  // The load is marked failed before the release, and both run while the base fixture is still set
  // up.
  void TearDown() override {
    SetLevelPackageLoadFailed(true);
    ReleaseLevelPackage();
    LevelPackageTest::TearDown();
  }
};

TEST_F(PackageTexturePackTest, TheMainPackFillsTheTexturesThePackageWaitsFor) {
  const std::vector<uint8_t> a = Pixels(3000, 1), b = Pixels(9000, 2);
  // Graphics block: two regions waiting for textures 7 and 8, a third for a
  // texture no pack carries.
  constexpr uint32_t kA = 0, kB = 4096, kC = 16384, kSize = 20480;
  // The regions must not overlap: 0 to 3000, 4096 to 13096 and 16384 to 16484, all inside the
  // 20480 bytes.
  std::vector<uint8_t> graphics(kSize, 0);
  uint8_t headers[3][kTextureHeaderBytes] = {};
  ASSERT_TRUE(WriteTexturePlaceholder(headers[0], graphics.data(), kSize, kA, 3000, 7, 0));
  ASSERT_TRUE(WriteTexturePlaceholder(headers[1], graphics.data(), kSize, kB, 9000, 8, 0));
  ASSERT_TRUE(WriteTexturePlaceholder(headers[2], graphics.data(), kSize, kC, 100, 9, 0));

  LevelPackageWriter writer;
  const uint32_t section = writer.AddSection(package_section::kTextures, 3, kTextureHeaderBytes);
  // The three headers lie end to end, so header i is found at i * kTextureHeaderBytes within the
  // section.
  writer.PutBytes(section, headers, sizeof headers);
  writer.AddGraphics(graphics);
  writer.AddResidentFile("menu.ui", Bytes("menu layout"));
  WritePackage("level.pak", writer.Build(true));
  // The pack must be on the drive before the load, which reads it. The string is built from an
  // iterator pair because the pixels contain zero bytes.
  WriteHost('D', "main.tex", [&] {
    const std::vector<uint8_t> pack = BuildTexturePack({{7, a}, {8, b}});
    return std::string(pack.begin(), pack.end());
  }());

  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  EXPECT_EQ(DiskErrors(), 0);
  const uint8_t* block = GetGraphicsBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block + kA, a.data(), a.size()), 0);
  EXPECT_EQ(std::memcmp(block + kB, b.data(), b.size()), 0);
  const LevelPackageState& state = GetLevelPackageState();
  // The states are read from the loaded image, since the local headers still hold what was written
  // before the load.
  const uint8_t* table = state.image.At(state.header.SectionOffset(package_section::kTextures), sizeof headers);
  ASSERT_NE(table, nullptr);
  // Each byte is widened to unsigned before its shift, as a byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  auto common = [&](int i) {
    const uint8_t* p = table + i * kTextureHeaderBytes;  // little-endian in the image
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  };
  EXPECT_EQ(common(0), kTextureFilled);
  EXPECT_EQ(common(1), kTextureFilled);
  // Texture 9 is in no pack, so it keeps waiting, and the load above still succeeds without a disk
  // error.
  EXPECT_EQ(common(2), kTextureAwaitingPack);
  EXPECT_EQ(ReadMounted("menu.ui"), "menu layout");
}

}  // namespace
