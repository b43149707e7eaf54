// The program's own run of the sample level uses what the sample data holds:
// the textures of the main pack fill the package's graphics block, the sky
// file is read as a data tree, and the level's texts and voice-over table
// come from its own tables and language files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/level/level_package.h"
#include "app/level/package_format.h"
#include "app/level/sample_textures.h"
#include "app/level/texture_pack.h"
#include "core/files/package_chain.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "effects/effects_services.h"
#include "sample_level_driver.h"

namespace {

class SampleDataTest : public SampleLevelDriverTest {
 protected:
  // The source texture `name` as the data tool renders it.
  std::vector<uint8_t> SourcePixels(const std::string& name) {
    std::vector<SampleTexture> textures;
    std::string error;
    EXPECT_TRUE(ReadSampleTextures(std::string(GAME_TEST_SOURCE_DIR) + "/data/textures", &textures, &error))
        << error;
    for (const SampleTexture& t : textures)
      if (t.name == name) return t.pixels;
    ADD_FAILURE() << "no texture " << name;
    return {};
  }
};

TEST_F(SampleDataTest, TheSampleLevelsTexturesComeFromTheMainPackIntoTheGraphicsBlock) {
  StartUp();
  EnterGame("outpost");
  const LevelPackageState& package = GetLevelPackageState();
  const int32_t count = package.header.SectionCount(package_section::kTextures);
  ASSERT_EQ(count, 5);
  const uint8_t* headers = package.image.At(package.header.SectionOffset(package_section::kTextures),
                                            uint64_t{kTextureHeaderBytes} * 5);
  ASSERT_NE(headers, nullptr);
  ASSERT_NE(package.graphicsBlock, nullptr);
  // The list's order: the sand, the crate, the default texture and the two
  // effect targets' placeholders.
  const char* names[] = {"ground_sand", "crate_wood", "default", "mrinc", "mrinc_depth"};
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(names[i]);
    const uint8_t* header = headers + i * kTextureHeaderBytes;
    EXPECT_EQ(LoadLE32(header), kTextureFilled);
    EXPECT_EQ(LoadLE32(header + 12), SampleTextureFormatWord());
    const std::vector<uint8_t> pixels = SourcePixels(names[i]);
    const uint32_t offset = LoadLE32(header + 4);
    ASSERT_LE(uint64_t{offset} + pixels.size(), package.graphicsSize);
    EXPECT_EQ(std::memcmp(package.graphicsBlock + offset, pixels.data(), pixels.size()), 0);
  }
  // Every texture is named for the renderer.
  EXPECT_EQ(package.header.SectionCount(package_section::kNamedTextures), 5);
  Quit();
}

TEST_F(SampleDataTest, TheSkyFileIsReadAsADataTreeAndGivesTheLevelWind) {
  StartUp();
  EnterGame("outpost");
  const CSky& sky = CSky::Get();
  EXPECT_EQ(sky.blocks_read, 3u);  // SunInfo, SkyInfo, ScatterInfo
  const float wind[6] = {1.570796f, 0.05f, 0.5f, 4.0f, 0.2f, 12.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sky.wind[i], wind[i]) << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CParticleEffectManager::Get().wind[i], wind[i]) << i;
  Quit();
}

TEST_F(SampleDataTest, TheLevelsTextsComeFromItsOwnTableAndEnglishFile) {
  StartUp();
  EnterGame("outpost");
  EXPECT_EQ(std::u16string(GetLocalizedTextByName("outpost.objective.1")),
            u"Hold the outpost until relieved.");
  EXPECT_EQ(std::u16string(GetLocalizedTextByName("code.saving")), u"Saving...");
  EXPECT_EQ(std::u16string(GetLocalizedTextByName("UI.Shell.ConsoleDownloaderMsg.CamCorrupted")), u"");

  // The voice-over table is a face bank of its own, apart from the text keys.
  const LevelPackageState& package = GetLevelPackageState();
  const uint32_t voiceOver = package.header.U32(package_header::kVoiceOverTable);
  const uint32_t textKeys = package.header.U32(package_header::kTextKeyTable);
  EXPECT_NE(voiceOver, textKeys);
  const uint8_t* bank = package.image.At(voiceOver, 16 + 2 * 12);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(LoadLE32(bank), CrcString(0, "outpost"));
  EXPECT_EQ(LoadLE32(bank + 4), 2u);
  const uint32_t cues[2] = {LoadLE32(bank + 16), LoadLE32(bank + 28)};
  EXPECT_LT(cues[0], cues[1]);
  EXPECT_TRUE((cues[0] == CrcString(0, "radio.outpost.contact") &&
               cues[1] == CrcString(0, "radio.outpost.relieved")) ||
              (cues[1] == CrcString(0, "radio.outpost.contact") &&
               cues[0] == CrcString(0, "radio.outpost.relieved")));
  // The language files went with the loading directory.
  EXPECT_FALSE(FindMountedEntry(CrcString(0, "English.ui")));
  EXPECT_FALSE(FindMountedEntry(CrcString(0, "English.vo")));
  Quit();
}

TEST_F(SampleDataTest, EveryPackageCarriesItsTextKeyTableAndEnglishTexts) {
  struct Case {
    const char* package;
    const char* key;
    const char16_t* text;
  } cases[] = {
      {"D:\\Chapters\\Shell.pak", "UI.Shell.ConsoleDownloaderMsg.CamCorrupted",
       u"These campaigns are damaged and cannot be played:"},
      {"D:\\Chapters\\outpost.pak", "outpost.objective.2", u"Keep the supply crates intact."},
      {"D:\\Chapters\\range.pak", "range.objective.1", u"Hit every target on the range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    ASSERT_TRUE(LoadLevelPackage(c.package));
    EXPECT_NE(FindMountedEntry(CrcString(0, "English.ui")), nullptr);
    const LevelPackageState& package = GetLevelPackageState();
    const uint32_t offset = package.header.U32(package_header::kTextKeyTable);
    LocalizedTextTable table;
    ASSERT_TRUE(ReadLocalizedTextTable(package.image.At(offset), package.image.Size() - offset, &table));
    LoadLocalizedText(&table);
    EXPECT_EQ(std::u16string(GetLocalizedTextByName(c.key)), c.text);
    FreeLocalizedTextTable(&table);
    SetLevelPackageLoadFailed(true);
    ReleaseLevelPackage();
  }
}

}  // namespace
