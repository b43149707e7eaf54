// The program's own run of the sample level uses what the sample data holds:
// the textures of the main pack fill the package's graphics block, the sky
// file is read as a data tree, and the level's texts and voice-over table
// come from its own tables and language files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "characters/character_speech.h"
#include "app/level/level_package.h"
#include "foundation/level/package_format.h"
#include "content/sample_light_map.h"
#include "content/sample_textures.h"
#include "platform/graphics/device_formats.h"
#include "app/level/texture_pack.h"
#include "core/files/package_chain.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/effects_services.h"
#include "hud/hud_elements.h"
#include "sample_level_driver.h"
#include "game_test_paths.h"

namespace {

class SampleDataTest : public SampleLevelDriverTest {};

TEST_F(SampleDataTest, TheSampleLevelsTexturesComeFromTheMainPackIntoTheGraphicsBlock) {
  StartUp();
  EnterGame("outpost");
  const LevelPackageState& package = GetLevelPackageState();
  // The list's order: the sand, the yard's light map, the crate, the default texture, the two
  // effect targets' placeholders, one texture of each stored format, then
  // the text system's button glyphs.
  std::vector<std::string> names = {"ground_sand",  "ground_light", "crate_wood",    "default",     "mrinc",      "mrinc_depth",
                         "plate_r5g6b5", "tarp_a4r4g4b4", "rubble_dxt1", "glass_dxt3", "smoke_dxt5",
                         "decal_p8",     "shade_l8",      "mask_a8",
                         "CTR_A",
                         "CTR_B",
                         "CTR_X",
                         "CTR_Y",
                         "CTR_LTRG",
                         "CTR_RTRG",
                         "CTR_BLACK",
                         "CTR_WHITE",
                         "CTR_LSTICK",
                         "CTR_RSTICK",
                         "CTR_BACK",
                         "CTR_START",
                         "CTR_LEFT",
                         "CTR_RIGHT",
                         "CTR_DOWN",
                         "CTR_UP",
                         "CTR_LTRG_F",
                         "CTR_LTRG_I",
                         "CTR_RTRG_F",
                         "CTR_RTRG_I",
                         "CTR_LSTICK_F",
                         "CTR_LSTICK_I",
                         "CTR_RSTICK_F",
                         "CTR_RSTICK_I"};
  // Then the HUD palette's textures, each name once, and six HUD icons.
  for (int i = 0; i < CHUDPalette::kEntries; ++i) {
    const std::string name = CHUDPalette::EntryName(i);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  names.push_back("HUD_wpn_sniping_01");
  names.push_back("HUD_PRIORITYTARGET");
  names.push_back("HUD_CE_BUSY");
  // The decal atlas.
  names.push_back("decals_02");
  names.push_back("Compass_Objective");
  names.push_back("Compass_ObjectiveSecondary");
  names.push_back("Compass_Casevac");
  // The particles' spark and the strikes' grit.
  names.push_back("spark");
  names.push_back("grit");
  // The cloth of the characters' bodies.
  names.push_back("body_cloth");
  // The trees' leaf atlas, known to the level only by its hash.
  names.push_back("0xBDB4E790");
  // The blob shadows' disc.
  names.push_back("simpleshadow");
  // The farmhouse's wall, the yard wall, the sandbags, the roof, the rifle
  // rack's planks, and the level's light map, which the data tool bakes
  // from the level's geometry.
  names.push_back("bunker_wall");
  names.push_back("yard_wall");
  names.push_back("sandbags");
  names.push_back("bunker_roof");
  names.push_back("planks");
  names.push_back("outpost_light");
  // The soldiers' and the civilians' uniforms, and the menus' focus.
  for (const char* name : {"soldier_woodland", "soldier_desert", "civilian_farmer", "civilian_trader", "ui_focus"})
    names.push_back(name);
  // The plain white the HUD panels' flat shapes draw with, then the score
  // screens' medals, reprimand, ribbon and feat pictures.
  names.push_back("WHITE");
  for (const char* name : {"SHL_Medal_A", "SHL_Medal_B", "SHL_Medal_C", "SHL_Medal_D", "SHL_Reprimand",
                           "SHL_Ribbon_01", "SHL_Feat_Star", "SHL_Feat_Dove", "SHL_Feat_Flag"})
    names.push_back(name);
  // The replay controls' indicators on the progress bar.
  for (const char* name : {"ind_1", "ind_2", "ind_pause"}) names.push_back(name);
  // The sky's flat layer, cloud layers, planet and its glow, and dome.
  for (const char* name : {"M4_sky_flat", "clouds_high", "clouds_low", "moon", "moon_glow", "sky_dome"})
    names.push_back(name);
  // The broken window's glass and the two cloths, then the tumbleweeds'
  // sprite, the heat shimmer's pattern and the distant birds' wing and body.
  for (const char* name : {"VH_win_shatter", "outpost_flag", "outpost_banner", "FX_tumbleweed_01", "heatpattern2",
                           "outpost_bird_wing", "outpost_bird_body"})
    names.push_back(name);
  // The gnats' and the flies' point sprites.
  for (const char* name : {"Gnat", "Fly"}) names.push_back(name);
  // The GPS map's collection-point label and cross-out, the text frames'
  // images.
  for (const char* name : {"HUD_GPS_CCP", "HUD_GPS_CROSSOUT", "4_HUD_TEXTFRAME", "1_HUD_TEXTBKGRRND", "1_HUD_INFOBKGR"})
    names.push_back(name);
  const int kCount = static_cast<int>(names.size());
  const int32_t count = package.header.SectionCount(package_section::kTextures);
  ASSERT_EQ(count, kCount);
  const uint8_t* headers = package.image.At(package.header.SectionOffset(package_section::kTextures),
                                            uint64_t{kTextureHeaderBytes} * kCount);
  ASSERT_NE(headers, nullptr);
  ASSERT_NE(package.graphicsBlock, nullptr);
  std::vector<SampleTexture> textures;
  std::string error;
  ASSERT_TRUE(ReadSampleTextures(std::string(GAME_TEST_SOURCE_DIR) + "/data/textures", &textures, &error))
      << error;
  SampleTexture baked;
  bool made = false;
  ASSERT_TRUE(BakeLevelLightMap(std::string(GAME_TEST_SOURCE_DIR) + "/data/levels/outpost", &baked, &made, &error))
      << error;
  ASSERT_TRUE(made);
  textures.push_back(baked);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(names[i]);
    const uint8_t* header = headers + i * kTextureHeaderBytes;
    const auto t = std::find_if(textures.begin(), textures.end(),
                                [&](const SampleTexture& s) { return s.name == names[i]; });
    ASSERT_NE(t, textures.end());
    EXPECT_EQ(LoadLE32(header), kTextureFilled);
    EXPECT_EQ(LoadLE32(header + 12), SampleTextureHeader(t->width, t->height, t->format).format);
    if (i < 5) {
      EXPECT_EQ(LoadLE32(header + 12), SampleTextureFormatWord());
    }
    const uint32_t offset = LoadLE32(header + 4);
    ASSERT_LE(uint64_t{offset} + t->pixels.size(), package.graphicsSize);
    EXPECT_EQ(std::memcmp(package.graphicsBlock + offset, t->pixels.data(), t->pixels.size()), 0);
  }
  // Every texture is named for the renderer.
  EXPECT_EQ(package.header.SectionCount(package_section::kNamedTextures), kCount);
  Quit();
}

// The sky's textures are read with coordinates running 0 to 1 across them
// (the dome's rows from the zenith to the horizon, the planet's sphere, the
// cloud layers' tiles). A linear texture is addressed in texels: stored so,
// every pixel of the dome would read its first row, the zenith's colour.
TEST(SampleSkyTexturesTest, TheSkysTexturesAreStoredSwizzledForTheirZeroToOneCoordinates) {
  std::vector<SampleTexture> textures;
  std::string error;
  ASSERT_TRUE(ReadSampleTextures(std::string(GAME_TEST_SOURCE_DIR) + "/data/textures", &textures, &error)) << error;
  for (const char* name : {"M4_sky_flat", "clouds_high", "clouds_low", "moon", "moon_glow", "sky_dome"}) {
    const auto t = std::find_if(textures.begin(), textures.end(), [&](const SampleTexture& s) { return s.name == name; });
    ASSERT_NE(t, textures.end()) << name;
    EXPECT_TRUE(platform::IsSwizzledFormat(t->format)) << name << " is stored in format " << t->format;
  }
}

// The cloths' and the broken glass's textures are read the same way: a
// flag's vertices take 0 to 1 across its grid and a shard's corners their
// place on the pane. Stored linear, a whole flag would read one texel of
// its top row and show none of its band or emblem.
TEST(SampleClothAndGlassTexturesTest, TheyAreStoredSwizzledForTheirZeroToOneCoordinates) {
  std::vector<SampleTexture> textures;
  std::string error;
  ASSERT_TRUE(ReadSampleTextures(std::string(GAME_TEST_SOURCE_DIR) + "/data/textures", &textures, &error)) << error;
  for (const char* name : {"outpost_flag", "outpost_banner", "VH_win_shatter"}) {
    const auto t = std::find_if(textures.begin(), textures.end(), [&](const SampleTexture& s) { return s.name == name; });
    ASSERT_NE(t, textures.end()) << name;
    EXPECT_TRUE(platform::IsSwizzledFormat(t->format)) << name << " is stored in format " << t->format;
  }
}

TEST_F(SampleDataTest, TheSkyFileIsReadAsADataTreeAndGivesTheLevelWind) {
  StartUp();
  EnterGame("outpost");
  const CSky& sky = CSky::Get();
  // The six blocks the sky writes, the water's, then the particle storm's,
  // the volumetric materials' and the bloom's.
  EXPECT_EQ(sky.blocks_read, 10u);
  const float wind[6] = {1.570796f, 0.05f, 0.5f, 4.0f, 0.2f, 12.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sky.wind[i], wind[i]) << i;
  // The ambient wind takes direction, change speed, minimum and maximum
  // speed, gust frequency and the gust interval.
  const CAmbientWind* level_wind = CParticleEffectManager::Get().LevelWind();
  ASSERT_NE(level_wind, nullptr);
  const float handed[6] = {level_wind->target_direction, level_wind->change_speed, level_wind->min_speed,
                           level_wind->max_speed, level_wind->gust_frequency, level_wind->gust_interval};
  const float expected[6] = {1.570796f, 0.05f, 0.5f, 4.0f, 12.0f, 15.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(handed[i], expected[i]) << i;
  EXPECT_EQ(CAmbientWind::level_direction, 1.570796f);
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
  // The speech bank (word 0): the radio lines, one line in two takes and
  // the soldiers' answers, each with its text.
  EXPECT_EQ(LoadLE32(bank), 0u);
  EXPECT_EQ(LoadLE32(bank + 4), 10u);
  EXPECT_EQ(LoadLE32(bank + 8), 1u);
  const LipSyncEntry* contact = FindLipSyncTrack(CrcString(0, "radio.outpost.contact"));
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->subtitle, u"Contact! Enemy to the north.");
  EXPECT_EQ(contact->bank_kind, 0);
  const LipSyncEntry* relief = FindLipSyncTrack(CrcString(0, "radio.outpost.relief"));
  ASSERT_NE(relief, nullptr);
  EXPECT_TRUE(relief->variant == 1 || relief->variant == 2);
  EXPECT_NE(FindLipSyncTrack(CrcString(0, "vo_soldier_0f9700bd")), nullptr);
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
