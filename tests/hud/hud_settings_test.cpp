// The "ui.ini" reader: forms, case-blind lookups from the section header to
// the end of the file, the stop at a missing required key, and the writer's
// text read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "content/sample_hud_settings.h"
#include "core/files/file_stream.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "hud/hud_settings.h"

namespace {

class HUDSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnmountAllPackages();
    ResetHUDSettings();
  }
  void TearDown() override {
    UnmountAllPackages();
    ResetHUDSettings();
  }
  void Mount(const std::string& text) {
    UnmountAllPackages();
    text_ = text;
    entry_ = PackageEntry{CrcString(0, "ui.ini"), static_cast<uint32_t>(text_.size()),
                          reinterpret_cast<uint8_t*>(text_.data())};
    directory_ = PackageDirectory{1, &entry_};
    MountPackage(&directory_);
  }
  // The required keys, so that reading goes on to the keys after them.
  static std::string Required() {
    return "[Cursor]\nShowRayhitVectors = 1\nFreeRoaming = 0\nMinHorizSpeed = 0.5\nHorizSpeedFactor = 4\n"
           "MinVertSpeed = 0.5\nVertSpeedFactor = 2\nSize = 2\n"
           "[Arrow]\nArrowWidth = 2\nArrowHeight = 2\nArrowHoverDist = 0.5\n"
           "[Icon]\nIconWidth = 0.25\nIconHeight = 0.25\nIconXOffset = 0.25\nIconYOffset = 0.25\n"
           "IconHysteresis = 0.25\nLineColor = 0, 255, 0\n"
           "[Targeting]\nTargetWidth = 0.3\nTargetHeight = 0.3\nMinTargetSize = 0.2\n"
           "TargetOutlineCol = 255, 255, 255, 128\nCrosshairHeight = 0.1\nCrosshairSpeed = 1\n"
           "CrosshairColor = 0, 255, 128, 128\n";
  }
  std::string text_;
  PackageEntry entry_{};
  PackageDirectory directory_{};
};

TEST_F(HUDSettingsTest, TheTableHoldsEveryKeyOnceWithTheRequiredOnes) {
  int required = 0;
  const auto keys = HUDSettingKeys();
  for (size_t i = 0; i < keys.size(); ++i) {
    required += keys[i].required;
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(std::strcmp(keys[i].key, keys[j].key) == 0 && std::strcmp(keys[i].section, keys[j].section) == 0)
          << keys[i].key;
  }
  EXPECT_EQ(keys.size(), 265u);
  EXPECT_EQ(required, 23);
  // Defaults: colours are read red first and held as ARGB.
  const HUDSettingsRecord defaults;
  EXPECT_EQ(defaults.FgColor, 0xFFE28A0Cu);
  EXPECT_EQ(defaults.LineColor, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(defaults.AMMOAngles.y, 0.75f);
}

TEST_F(HUDSettingsTest, ValuesAreReadInEachForm) {
  std::string text = Required();
  text.replace(text.find("[Cursor]"), 8, "[cursor]");
  text.replace(text.find("MinHorizSpeed = 0.5"), 19, "minhorizspeed=0.75");  // any case, no blanks
  Mount(text +
        "[Icon]\nMeshIconPos = 1.5, -2, 3\nMeshIconAngles = 90, 0, 180\nFadeInSpeed = -4\nDisplayActualSize = 7\n"
        "[AMMOIndicators]\nAMMOColor = 300, 226, 138, 0\n"
        "[BreachEditor]\nSpeed = 22\nBENormValidColor = 1, 2, 3, 4\n"
        "[Misc]\nCameraZoom = 6.5d\n"
        "[HUD]\nRadioSize = 128, 64\n"
        "[HUD_SubtitleTicker]\nPos = 440\nSpeed = 40\n"
        "[HUD_MessageTicker]\nSpeed = 60\nSpace = 48\n");
  ASSERT_TRUE(HudConfigReader());
  const HUDSettingsRecord& s = HUDSettings;
  EXPECT_EQ(s.MinHorizSpeed, 0.75f);
  EXPECT_TRUE(s.ShowRayhitVectors);
  EXPECT_TRUE(s.DisplayActualSize);
  EXPECT_EQ(s.MeshIconPos.x, 1.5f);
  EXPECT_EQ(s.MeshIconPos.y, -2.0f);
  EXPECT_NEAR(s.MeshIconAngles.x, 1.5707963f, 1e-6f);
  EXPECT_NEAR(s.MeshIconAngles.z, 3.1415927f, 1e-6f);
  EXPECT_EQ(s.FadeInSpeed, -4);
  EXPECT_EQ(s.AMMOColor, 0x002CE28Au);  // 300 keeps 44; alpha 0 is kept
  EXPECT_EQ(s.Speed, 22.0f);
  EXPECT_EQ(s.BENormValidColor, 0x04010203u);  // found after the [AMMOIndicators] header
  EXPECT_EQ(s.CameraZoom, 6.5f);
  EXPECT_EQ(s.RadioSize.x, 128.0f);
  EXPECT_EQ(s.RadioSize.y, 64.0f);
  // Each ticker takes the first key after its own header; a key missing
  // from the subtitle section is found in the later message section.
  EXPECT_EQ(s.SubtitleTickerSpeed, 40.0f);
  EXPECT_EQ(s.SubtitleTickerPos, 440.0f);
  EXPECT_EQ(s.SubtitleTickerSpace, 48.0f);
  EXPECT_EQ(s.MessageTickerSpeed, 60.0f);
  EXPECT_EQ(s.MessageTickerPos, 0.0f);
}

TEST_F(HUDSettingsTest, LinesThatDoNotConvertCountAsMissing) {
  struct Case {
    const char* line;   // under [Misc], after the required keys
    float zoom;         // CameraZoom afterwards (default 4)
    float bubble;       // BubbleOffset afterwards (default 0.15)
    int32_t malformed;  // keys present with a value not of their form
  };
  const Case cases[] = {
      {"CameraZoom 5\n", 4.0f, 0.15f, 1},                          // no equals sign
      {"CameraZoom = wide\nCameraZoom = 5\n", 4.0f, 0.15f, 1},     // only the first occurrence is tried
      {"CameraZoom = nan\nBubbleOffset = inf\n", 4.0f, 0.15f, 2},  // not finite: the field keeps its value
      {"BubbleOffset = 0.5\nCameraZoom", 4.0f, 0.5f, 0},           // key at the end of the file: missing
      {"CameraZoom=0.5", 0.5f, 0.15f, 0},
  };
  for (const Case& c : cases) {
    ResetHUDSettings();
    Mount(Required() + "[Misc]\n" + c.line);
    EXPECT_TRUE(HudConfigReader()) << c.line;
    EXPECT_EQ(HUDSettings.CameraZoom, c.zoom) << c.line;
    EXPECT_EQ(HUDSettings.BubbleOffset, c.bubble) << c.line;
    CFileStream stream("ui.ini", "rb");
    HUDSettingsRecord record;
    EXPECT_EQ(ReadHUDSettings(stream, record).malformed, c.malformed) << "[" << c.line << "]";
  }
}

TEST_F(HUDSettingsTest, EachKeyIsTheFirstTokenOfItsNameAfterTheFirstHeaderOfItsSection) {
  struct Case {
    const char* text;  // after the required keys
    float zoom;        // CameraZoom (default 4)
    float bubble;      // BubbleOffset (default 0.15)
    float subtitle;    // SubtitleTickerSpeed (default 0)
    float message;     // MessageTickerSpeed (default 0)
    float breach;      // Speed of [BreachEditor] (default 15)
  };
  const Case cases[] = {
      // A second header does not start the search again.
      {"[Misc]\nCameraZoom = 5\n[Misc]\nCameraZoom = 6\nBubbleOffset = 0.4\n", 5.0f, 0.4f, 0.0f, 0.0f, 15.0f},
      // A value naming a key is that key's first token, and does not convert.
      {"[Misc]\nBubbleOffset = CameraZoom\nCameraZoom = 5\n", 4.0f, 0.15f, 0.0f, 0.0f, 15.0f},
      // Sections in another order; keys shared by name each follow their header.
      {"[HUD_MessageTicker]\nSpeed = 60\n[HUD_SubtitleTicker]\nSpeed = 40\n[Misc]\nCameraZoom = 2\n", 2.0f, 0.15f,
       40.0f, 60.0f, 15.0f},
      // One line serves every key that finds it first.
      {"[BreachEditor]\n[HUD_SubtitleTicker]\n[HUD_MessageTicker]\nSPEED = 9\n", 4.0f, 0.15f, 9.0f, 9.0f, 9.0f},
  };
  for (const Case& c : cases) {
    ResetHUDSettings();
    Mount(Required() + c.text);
    EXPECT_TRUE(HudConfigReader()) << c.text;
    EXPECT_EQ(HUDSettings.CameraZoom, c.zoom) << c.text;
    EXPECT_EQ(HUDSettings.BubbleOffset, c.bubble) << c.text;
    EXPECT_EQ(HUDSettings.SubtitleTickerSpeed, c.subtitle) << c.text;
    EXPECT_EQ(HUDSettings.MessageTickerSpeed, c.message) << c.text;
    EXPECT_EQ(HUDSettings.Speed, c.breach) << c.text;
  }
}

TEST_F(HUDSettingsTest, ShortLinesKeepTheComponentsTheyLack) {
  Mount(Required() + "[HUD]\nRadioSize = 32\n[HUD_PrecisionFire]\nPrecisionLockOnColor = 10, 20\n"
                     "[Icon]\nMeshIconAngles = 45\n");
  ASSERT_TRUE(HudConfigReader());
  EXPECT_EQ(HUDSettings.RadioSize.x, 32.0f);
  EXPECT_EQ(HUDSettings.RadioSize.y, 256.0f);
  EXPECT_EQ(HUDSettings.PrecisionLockOnColor, 0xFF0A1400u);
  EXPECT_NEAR(HUDSettings.MeshIconAngles.x, 0.7853982f, 1e-6f);
  EXPECT_EQ(HUDSettings.MeshIconAngles.y, 0.0f);
}

TEST_F(HUDSettingsTest, AMissingRequiredKeyStopsTheReadingAndKeepsWhatWasRead) {
  // No [Arrow]: every [Cursor] value, then the defaults from [Arrow] on.
  Mount("[Cursor]\nShowRayhitVectors = 0\nFreeRoaming = 1\nMinHorizSpeed = 0.9\nHorizSpeedFactor = 5\n"
        "MinVertSpeed = 0.6\nVertSpeedFactor = 3\nSize = 4\nMaxCursorDist = 70\nCursorZoomForwardDist = 12\n"
        "[Icon]\nIconWidth = 9\n[Misc]\nCameraZoom = 8\n");
  EXPECT_FALSE(HudConfigReader());
  EXPECT_TRUE(HUDSettings.FreeRoaming);
  EXPECT_EQ(HUDSettings.MinHorizSpeed, 0.9f);
  EXPECT_EQ(HUDSettings.MaxCursorDist, 70.0f);
  EXPECT_EQ(HUDSettings.CursorZoomForwardDist, 12.0f);
  EXPECT_EQ(HUDSettings.IconWidth, 0.25f);
  EXPECT_EQ(HUDSettings.CameraZoom, 4.0f);
  // A key before its header is not found from the header on.
  ResetHUDSettings();
  Mount("FreeRoaming = 1\n[Cursor]\nShowRayhitVectors = 0\n");
  CFileStream stream("ui.ini", "rb");
  const HUDSettingsReadResult result = ReadHUDSettings(stream, HUDSettings);
  ASSERT_NE(result.missing, nullptr);
  EXPECT_STREQ(result.missing->key, "FreeRoaming");
  EXPECT_EQ(result.found, 1);
  // No file: false, nothing changes.
  UnmountAllPackages();
  ResetHUDSettings();
  EXPECT_FALSE(HudConfigReader());
  EXPECT_EQ(HUDSettings.MinHorizSpeed, 0.5f);
}

TEST_F(HUDSettingsTest, TheFileIsReadOncePerRun) {
  Mount(Required() + "[Misc]\nCameraZoom = 3\n");
  LoadHUDSettingsOnce();
  EXPECT_EQ(HUDSettings.CameraZoom, 3.0f);
  Mount(Required() + "[Misc]\nCameraZoom = 7\n");  // the second level's file changed
  LoadHUDSettingsOnce();
  EXPECT_EQ(HUDSettings.CameraZoom, 3.0f);
  EXPECT_TRUE(HUDSettingsLoaded());
}

TEST_F(HUDSettingsTest, TheWrittenSampleFileReadsBackEveryKey) {
  const HUDSettingsRecord sample = SampleHUDSettings();
  Mount(WriteHUDSettingsText(sample));
  CFileStream stream("ui.ini", "rb");
  HUDSettingsRecord read;
  read.SubtitleTickerSpeed = -1.0f;
  const HUDSettingsReadResult result = ReadHUDSettings(stream, read);
  EXPECT_EQ(result.missing, nullptr);
  EXPECT_EQ(result.found, static_cast<int32_t>(HUDSettingKeys().size()));
  EXPECT_EQ(result.malformed, 0);
  for (const HUDSettingKey& key : HUDSettingKeys())
    EXPECT_EQ(FormatHUDSetting(read, key), FormatHUDSetting(sample, key)) << key.key;
  EXPECT_GT(read.SubtitleTickerSpeed, 0.0f);
  EXPECT_GT(read.MessageTickerSpace, 0.0f);
}

}  // namespace
