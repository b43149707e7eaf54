#include "app/profile/level_previews.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/campaign_writer.h"
#include "app/profile/campaign_test_files.h"
#include "core/files/package_chain.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "platform/fs/temp_drive_fixture.h"

using namespace campaign_test;

namespace {

constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 4;
constexpr uint32_t kImageSize = kWidth * kHeight / 2;

struct PreviewWorld {
  std::array<std::array<uint8_t, kImageSize>, kMaxPreviewImages> textures{};
  uint32_t textureSize = kImageSize;
  std::vector<std::string> soundLoads;  // "bank:<size>", "wave:<size>"
  std::vector<std::string> soundUnloads;
  std::vector<uint8_t> background;
  bool backgroundSet = false;
  float playbackTime = 0.0f;
  int imageSetClears = 0;
};
PreviewWorld g_world;

LevelPreviewHooks RecordingHooks() {
  LevelPreviewHooks hooks;
  hooks.loadSoundBank = [](const char* name, const uint8_t*, uint32_t size) {
    g_world.soundLoads.push_back(std::string(name) + ":bank:" + std::to_string(size));
  };
  hooks.loadWaveData = [](const char* name, const uint8_t*, uint32_t size) {
    g_world.soundLoads.push_back(std::string(name) + ":wave:" + std::to_string(size));
  };
  hooks.unloadSoundBank = [](const char* name) { g_world.soundUnloads.push_back(std::string(name) + ":bank"); };
  hooks.unloadWaveData = [](const char* name) { g_world.soundUnloads.push_back(std::string(name) + ":wave"); };
  hooks.setBackgroundData = [](const uint8_t* data, uint32_t size) {
    g_world.background.assign(data, data + size);
    g_world.backgroundSet = true;
  };
  hooks.getPlaybackTime = [] { return g_world.playbackTime; };
  hooks.setPlaybackTime = [](float seconds) { g_world.playbackTime = seconds; };
  hooks.clearImageSet = [] { ++g_world.imageSetClears; };
  hooks.lookupTexture = [](const char* name, PreviewTexture* out) {
    if (std::strncmp(name, "image", 5) != 0 || name[5] < '0' || name[5] > '9' || name[6] != 0) return false;
    out->pixels = g_world.textures[static_cast<size_t>(name[5] - '0')].data();
    out->size = g_world.textureSize;
    return true;
  };
  return hooks;
}

std::vector<uint8_t> Image(uint8_t value) { return std::vector<uint8_t>(kImageSize, value); }

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class LevelPreviewTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    language_ = GetLanguage();
    SetLanguage(kLanguageEnglish);
    SetCorruptNamesRequested(false);
    g_world = PreviewWorld{};
    const LevelPreviewHooks hooks = RecordingHooks();
    SetLevelPreviewHooks(&hooks);

    // Main campaign: n1 (3 images, both sound parts, background), n2 (one
    // image, no second sound part); separate campaign: s1 (3 images).
    CampaignFileSpec layout = MakeCampaign("Previews", {{"n1", "n2"}, {"s1"}}, 1);
    layout.previewWidth = kWidth;
    layout.previewHeight = kHeight;
    CampaignLevelSpec& n1 = layout.chapters[0].levels[0];
    n1.images = {Image(0x11), Image(0x12), Image(0x13)};
    n1.soundPart1 = Bytes("bank!");
    n1.soundPart2 = Bytes("wavedat");
    n1.background = Bytes("BG-n1");
    CampaignLevelSpec& n2 = layout.chapters[0].levels[1];
    n2.images = {Image(0x21)};
    n2.soundPart1 = Bytes("xx");
    n2.background = Bytes("BG-n2");
    layout.chapters[1].levels[0].images = {Image(0x31), Image(0x32), Image(0x33)};
    std::string error;
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    WriteHost('D', "Campaigns/previews.cam", std::string(bytes.begin(), bytes.end()));
    WriteHost('D', "Campaigns/Campaigns.ini", "previews.cam\n");
    BuildCampaignList(0);
    list_ = &CCampaignList::Get();
    ASSERT_EQ(list_->GetCount(), 2u);
    main_ = list_->GetEntry(0);
    separate_ = list_->GetEntry(1);
  }
  void TearDown() override {
    DestroyCampaignList();
    SetLevelPreviewHooks(nullptr);
    SetLanguage(language_);
    TempDriveTest::TearDown();
  }
  void RunUpdates() {
    for (int i = 0; i < 100 && list_->IsPreviewPending(); ++i) list_->UpdatePreview();
    ASSERT_FALSE(list_->IsPreviewPending());
  }
  uint8_t Texture(size_t n) const { return g_world.textures[n][kImageSize - 1]; }
  // Flips a byte inside the extra block of a level in the file on the disc.
  void DamageExtraBlock(const CampaignEntry* entry, uint32_t level) {
    std::string bytes = ReadHost('D', "Campaigns/previews.cam");
    bytes[entry->Level(level)->extraOffset + 1] ^= 0x5A;
    WriteHost('D', "Campaigns/previews.cam", bytes);
  }

  uint32_t language_ = 0;
  CCampaignList* list_ = nullptr;
  CampaignEntry* main_ = nullptr;
  CampaignEntry* separate_ = nullptr;
};

}  // namespace

TEST_F(LevelPreviewTest, SeparateCampaignFillsAllImagesAtOnce) {
  list_->SelectPreview(separate_, 0, false);
  EXPECT_EQ(list_->PreviewCampaign(), separate_);
  EXPECT_FALSE(list_->IsPreviewPending());
  EXPECT_EQ(Texture(0), 0x31);
  EXPECT_EQ(Texture(1), 0x32);
  EXPECT_EQ(Texture(2), 0x33);
  EXPECT_EQ(Texture(3), 0);
}

TEST_F(LevelPreviewTest, NormalCampaignFillsTheRestOnTheNextUpdate) {
  g_world.playbackTime = 12.5f;
  list_->SelectPreview(main_, 0, false);
  EXPECT_EQ(list_->SavedPlaybackTime(), 12.5f);
  EXPECT_EQ(Texture(0), 0x11);
  EXPECT_EQ(Texture(1), 0);
  EXPECT_TRUE(list_->IsPreviewPending());
  EXPECT_TRUE(g_world.backgroundSet);
  EXPECT_TRUE(g_world.background.empty());  // background player back to its start
  EXPECT_EQ(g_world.playbackTime, 0.0f);

  RunUpdates();
  EXPECT_EQ(Texture(1), 0x12);
  EXPECT_EQ(Texture(2), 0x13);
  EXPECT_EQ(g_world.background, Bytes("BG-n1"));
  EXPECT_EQ(g_world.soundLoads, (std::vector<std::string>{"campaign:bank:5", "campaign:wave:7"}));

  // The next level releases the sound; its own empty second part plays none.
  g_world.soundLoads.clear();
  list_->SelectPreview(main_, 1, false);
  EXPECT_EQ(g_world.soundUnloads, (std::vector<std::string>{"campaign:bank", "campaign:wave"}));
  EXPECT_EQ(Texture(0), 0x21);
  RunUpdates();
  EXPECT_TRUE(g_world.soundLoads.empty());
  EXPECT_EQ(g_world.background, Bytes("BG-n2"));
}

TEST_F(LevelPreviewTest, DeselectingResumesTheShellBackgroundAtItsSavedTime) {
  std::vector<uint8_t> shell = Bytes("shell background");
  PackageEntry entry{CrcString(0, kShellBackgroundFile), static_cast<uint32_t>(shell.size()), shell.data()};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);

  g_world.playbackTime = 42.0f;
  list_->SelectPreview(main_, 0, false);
  RunUpdates();
  g_world.playbackTime = 3.0f;  // the campaign's background ran meanwhile
  list_->SelectPreview(nullptr, 0, false);
  UnmountPackage(&directory);
  EXPECT_EQ(g_world.background, shell);
  EXPECT_EQ(g_world.playbackTime, 42.0f);
  EXPECT_EQ(main_->PreviewLevel(), -1);
  EXPECT_FALSE(list_->IsPreviewPending());
}

TEST_F(LevelPreviewTest, DamagedExtraBlockIsDropped) {
  DamageExtraBlock(main_, 0);
  list_->SelectPreview(main_, 0, false);
  EXPECT_EQ(Texture(0), 0x11);  // the first images were read before
  RunUpdates();
  EXPECT_EQ(Texture(1), 0);
  EXPECT_EQ(main_->PreviewLevel(), -1);
  EXPECT_FALSE(main_->HasExtraImages());
  EXPECT_TRUE(g_world.soundLoads.empty());
  EXPECT_EQ(main_->GetBackgroundData(), nullptr);
}

TEST_F(LevelPreviewTest, DamagedFirstImagesLeaveTheCampaignUnselected) {
  std::string bytes = ReadHost('D', "Campaigns/previews.cam");
  bytes[main_->Data()->Header().firstImageOffset] ^= 1;
  WriteHost('D', "Campaigns/previews.cam", bytes);
  list_->SelectPreview(main_, 0, false);
  EXPECT_EQ(list_->PreviewCampaign(), nullptr);
  EXPECT_EQ(Texture(0), 0);
}

TEST_F(LevelPreviewTest, TooSmallTexturesAndOutOfRangeImagesAreSkipped) {
  g_world.textureSize = kImageSize - 1;
  list_->SelectPreview(separate_, 0, false);
  EXPECT_EQ(Texture(0), 0);
  EXPECT_EQ(separate_->GetPreviewImage(0, 3), nullptr);   // the level has 3 images
  EXPECT_EQ(separate_->GetPreviewImage(1, 0), nullptr);   // no such level
  EXPECT_EQ(main_->GetPreviewImage(0, 0), nullptr);       // its first images are not loaded
  ASSERT_NE(separate_->GetPreviewImage(0, 2), nullptr);
  EXPECT_EQ(separate_->GetPreviewImage(0, 2)[0], 0x33);
}
