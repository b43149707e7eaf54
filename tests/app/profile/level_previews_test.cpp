/*
 * Selects level previews from a campaign file written to a temporary drive and checks what reaches
 * three places: the renderer's memory textures, the sound system's banks and the background
 * player. The fixture's one file gives two list entries. In the main campaign the first image
 * arrives with SelectPreview, and the other images, the sound and the background follow through
 * UpdatePreview; in the separate campaign the images are all in place after SelectPreview. Tests
 * therefore look once after the selection and again after RunUpdates. The sound system and the
 * background player are shared by the whole process, so SetUp and TearDown both reset them.
 */
#include "app/profile/level_previews.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/profile/campaign_test_files.h"
#include "app/profile/shell_bank.h"
#include "audio/sound_system.h"
#include "content/campaign_writer.h"
#include "core/files/package_chain.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "platform/audio/bank_format.h"
#include "platform/fs/temp_drive_fixture.h"
#include "render/renderer.h"
#include "shell/shell_services.h"

using namespace campaign_test;

namespace {

constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 4;
// Half a byte per pixel: 8 * 4 / 2 = 16 bytes for each test image and for each texture SetUp
// makes.
constexpr uint32_t kImageSize = kWidth * kHeight / 2;

// The sound system's banks named "campaign": "bank:<size>", "wave:<size>".
std::vector<std::string> CampaignSound() {
  std::vector<std::string> loaded;
  CSoundSystem* sound = CSoundSystem::Get();
  // Sound banks are matched by the CRC of the name, wave banks by the name itself. Sound banks are
  // added first, so an expected list must put "bank:" before "wave:".
  for (const CSoundSystem::SoundBank& bank : sound->SoundBanks())
    if (bank.name_hash == CrcString(0, kPreviewSoundName))
      loaded.push_back("bank:" + std::to_string(bank.size));
  for (const CSoundSystem::Bank& bank : sound->Banks())
    if (bank.name == kPreviewSoundName) loaded.push_back("wave:" + std::to_string(bank.size));
  return loaded;
}

std::vector<uint8_t> Background() {
  const CBackgroundPlayer& player = CBackgroundPlayer::Get();
  // Null data gives an empty vector, so a player without data compares equal to an empty
  // background.
  return player.Data() != nullptr ? std::vector<uint8_t>(player.Data(), player.Data() + player.Size())
                                  : std::vector<uint8_t>();
}

// One value fills the whole image, so a single byte read back from a texture tells which image was
// copied there.
std::vector<uint8_t> Image(uint8_t value) { return std::vector<uint8_t>(kImageSize, value); }

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
// The first sound part is a sound-bank image; the sound system checks it.
const std::vector<uint8_t>& PreviewBank() {
  // Built once and kept for the process: the size a test expects is then the size of the very
  // bytes that SetUp put in the file.
  static const std::vector<uint8_t> bank = BuildSoundBankImage("campaign", {{"theme", {}}}, false);
  return bank;
}

class LevelPreviewTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    // The language is global state; TearDown puts this value back for the tests that follow.
    language_ = GetLanguage();
    SetLanguage(kLanguageEnglish);
    SetCorruptNamesRequested(false);
    // The renderer with the textures the front end's layout makes for the
    // previews; the sound system; the background player at its start.
    previous_renderer_ = SetRenderer(&renderer_);
    MakeTextures(kImageSize);
    CSoundSystem::Create()->Reset();
    CBackgroundPlayer::Get().SetData(nullptr, 0);

    // Main campaign: n1 (3 images, both sound parts, background), n2 (one
    // image, no second sound part); separate campaign: s1 (3 images).
    CampaignFileSpec layout = MakeCampaign("Previews", {{"n1", "n2"}, {"s1"}}, 1);
    layout.previewWidth = kWidth;
    layout.previewHeight = kHeight;
    CampaignLevelSpec& n1 = layout.chapters[0].levels[0];
    n1.images = {Image(0x11), Image(0x12), Image(0x13)};
    n1.soundPart1 = PreviewBank();
    // Seven bytes, which CampaignSound reports as "wave:7".
    n1.soundPart2 = Bytes("WBNDdat");  // a wave bank: its signature, then data
    n1.background = Bytes("BG-n1");
    CampaignLevelSpec& n2 = layout.chapters[0].levels[1];
    n2.images = {Image(0x21)};
    // Two bytes that are no sound-bank image: the tests expect no sound at all from this level,
    // even after its updates.
    n2.soundPart1 = Bytes("xx");
    n2.background = Bytes("BG-n2");
    layout.chapters[1].levels[0].images = {Image(0x31), Image(0x32), Image(0x33)};
    std::string error;
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    WriteHost('D', "Campaigns/previews.cam", std::string(bytes.begin(), bytes.end()));
    WriteHost('D', "Campaigns/Campaigns.ini", "previews.cam\n");
    // The campaign file and the ini that names it must both be on the drive before this call. The
    // one file then yields two entries: the first chapter as entry 0 and the second as entry 1.
    BuildCampaignList(0);
    list_ = &CCampaignList::Get();
    // Stops here when the file was not accepted, before the two entries are fetched and used. The
    // entry pointers come from the list and are of no use once TearDown has destroyed it.
    ASSERT_EQ(list_->GetCount(), 2u);
    main_ = list_->GetEntry(0);
    separate_ = list_->GetEntry(1);
  }
  void TearDown() override {
    // The list goes first, while the renderer and the sound system it was working with are still
    // in place. The previous renderer must be back before the fixture ends, because renderer_ is
    // one of its members.
    DestroyCampaignList();
    CSoundSystem::Get()->Reset();
    CBackgroundPlayer::Get().SetData(nullptr, 0);
    renderer_.UnbindTextures();
    SetRenderer(previous_renderer_);
    SetLanguage(language_);
    TempDriveTest::TearDown();
  }
  void RunUpdates() {
    // The limit of 100 turns makes a preview that never finishes a failed test instead of an
    // endless loop. The assertion below leaves only this helper; the calling test goes on.
    for (int i = 0; i < 100 && list_->IsPreviewPending(); ++i) list_->UpdatePreview();
    ASSERT_FALSE(list_->IsPreviewPending());
  }
  void MakeTextures(uint32_t size) {
    // Each texture is registered under the CRC of its name, "image0", "image1" and so on. A second
    // call makes new ones under the same names and points textures_ at them. The tests read 0 as
    // "not filled", so no test image uses the value 0.
    for (uint32_t n = 0; n < kMaxPreviewImages; ++n)
      textures_[n] = renderer_.CreateMemoryTexture(CrcString(0, ("image" + std::to_string(n)).c_str()), size);
    texture_size_ = size;
  }
  uint8_t Texture(size_t n) const {
    // With full-size textures the last byte is read, index 15, so a copy that stops short shows up
    // as 0. With any other size that index could lie outside the buffer, as it does for 15 bytes,
    // so the first byte is read.
    return texture_size_ == kImageSize ? textures_[n][kImageSize - 1] : textures_[n][0];
  }
  // Flips a byte inside the extra block of a level in the file on the disc.
  void DamageExtraBlock(const CampaignEntry* entry, uint32_t level) {
    std::string bytes = ReadHost('D', "Campaigns/previews.cam");
    // The offset comes from the level record already in memory, so the list stays valid and the
    // damage shows only when the block is read. XOR with a value other than zero is sure to change
    // the byte.
    bytes[entry->Level(level)->extraOffset + 1] ^= 0x5A;
    WriteHost('D', "Campaigns/previews.cam", bytes);
  }

  uint32_t language_ = 0;
  CConsoleRenderer renderer_;
  CRenderer* previous_renderer_ = nullptr;
  std::array<uint8_t*, kMaxPreviewImages> textures_{};
  uint32_t texture_size_ = 0;
  CCampaignList* list_ = nullptr;
  CampaignEntry* main_ = nullptr;
  CampaignEntry* separate_ = nullptr;
};

}  // namespace

TEST_F(LevelPreviewTest, SeparateCampaignFillsAllImagesAtOnce) {
  list_->SelectPreview(separate_, 0, false);
  EXPECT_EQ(list_->PreviewCampaign(), separate_);
  // Nothing is left for an update, so this test never calls RunUpdates. The level has three
  // images, and the fourth texture must stay at 0.
  EXPECT_FALSE(list_->IsPreviewPending());
  EXPECT_EQ(Texture(0), 0x31);
  EXPECT_EQ(Texture(1), 0x32);
  EXPECT_EQ(Texture(2), 0x33);
  EXPECT_EQ(Texture(3), 0);
}

TEST_F(LevelPreviewTest, NormalCampaignFillsTheRestOnTheNextUpdate) {
  const uint8_t playing[] = {1, 2, 3};
  CBackgroundPlayer::Get().SetData(playing, 3);
  // The selection must save this time before it resets the player; otherwise 0 would be saved
  // instead of 12.5.
  CBackgroundPlayer::Get().SetPlaybackTime(12.5f);
  const uint32_t clears = CampaignImageSet::Get().clears;
  list_->SelectPreview(main_, 0, false);
  EXPECT_EQ(list_->SavedPlaybackTime(), 12.5f);
  EXPECT_EQ(Texture(0), 0x11);
  EXPECT_EQ(Texture(1), 0);
  EXPECT_TRUE(list_->IsPreviewPending());
  EXPECT_TRUE(Background().empty());  // background player back to its start
  EXPECT_EQ(CBackgroundPlayer::Get().PlaybackTime(), 0.0f);
  EXPECT_GT(CampaignImageSet::Get().clears, clears);

  RunUpdates();
  EXPECT_EQ(Texture(1), 0x12);
  EXPECT_EQ(Texture(2), 0x13);
  EXPECT_EQ(Background(), Bytes("BG-n1"));
  EXPECT_EQ(CampaignSound(), (std::vector<std::string>{"bank:" + std::to_string(PreviewBank().size()), "wave:7"}));

  // The next level releases the sound; its own empty second part plays none.
  list_->SelectPreview(main_, 1, false);
  // Checked before any update: the release belongs to the selection itself, not to the loading
  // that follows.
  EXPECT_TRUE(CampaignSound().empty());
  EXPECT_EQ(Texture(0), 0x21);
  RunUpdates();
  EXPECT_TRUE(CampaignSound().empty());
  EXPECT_EQ(Background(), Bytes("BG-n2"));
}

TEST_F(LevelPreviewTest, DeselectingResumesTheShellBackgroundAtItsSavedTime) {
  std::vector<uint8_t> shell = Bytes("shell background");
  // The entry points at the bytes of shell, and the directory at the entry. All three are locals,
  // so the package is unmounted before the test ends.
  PackageEntry entry{CrcString(0, kShellBackgroundFile), static_cast<uint32_t>(shell.size()), shell.data()};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);

  // 42 is the time the first selection saves. The player is later set to 3, so a final 42 can only
  // come from the saved value.
  CBackgroundPlayer::Get().SetPlaybackTime(42.0f);
  list_->SelectPreview(main_, 0, false);
  RunUpdates();
  CBackgroundPlayer::Get().SetPlaybackTime(3.0f);  // the campaign's background ran meanwhile
  list_->SelectPreview(nullptr, 0, false);
  UnmountPackage(&directory);
  EXPECT_EQ(Background(), shell);
  EXPECT_EQ(CBackgroundPlayer::Get().PlaybackTime(), 42.0f);
  EXPECT_EQ(main_->PreviewLevel(), -1);
  EXPECT_FALSE(list_->IsPreviewPending());
}

TEST_F(LevelPreviewTest, TheFrontEndBankFollowsTheCampaignAndLevelAndIsReleasedWithNone) {
  std::vector<uint8_t> shell = Bytes("shell background");
  PackageEntry entry{CrcString(0, kShellBackgroundFile), static_cast<uint32_t>(shell.size()), shell.data()};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);

  // A level of the campaign: its images, then its background.
  ShellBankReload(*list_, main_->CampaignId(), 1, 0);
  EXPECT_EQ(list_->PreviewCampaign(), main_);
  EXPECT_EQ(ShellBankCampaign(), main_->CampaignId());
  EXPECT_EQ(ShellBankLevel(), 1);
  EXPECT_EQ(Texture(0), 0x21);
  RunUpdates();
  EXPECT_EQ(Background(), Bytes("BG-n2"));
  // The same selection again reloads nothing.
  const uint32_t clears = CampaignImageSet::Get().clears;
  ShellBankReload(*list_, main_->CampaignId(), 1, 0);
  // A fresh selection raises this counter, so an unchanged count shows that the call stopped
  // early.
  EXPECT_EQ(CampaignImageSet::Get().clears, clears);
  // An id the list does not hold takes its first campaign.
  ShellBankReload(*list_, 0x12345678u, 0, 0);
  // The bank reports the id of the campaign it took, not the unknown id it was asked for.
  EXPECT_EQ(ShellBankCampaign(), main_->CampaignId());
  EXPECT_EQ(Texture(0), 0x11);
  // No campaign, or a negative level: the front end's own background again.
  for (const auto& [campaign, level] : {std::pair<uint32_t, int32_t>{kNoBankCampaign, 0}, {main_->CampaignId(), -1}}) {
    // Each round first selects a level again, so there is something to give up; the second round
    // would otherwise start with nothing selected.
    ShellBankReload(*list_, main_->CampaignId(), 0, 0);
    RunUpdates();
    ShellBankReload(*list_, campaign, level, 0);
    EXPECT_EQ(ShellBankCampaign(), kNoBankCampaign);
    EXPECT_EQ(ShellBankLevel(), -1);
    EXPECT_EQ(Background(), shell);
    EXPECT_EQ(main_->PreviewLevel(), -1);
  }
  UnmountPackage(&directory);
  // The list's release forgets the selection: the next call loads again.
  ShellBankReload(*list_, main_->CampaignId(), 0, 0);
  list_->ReleasePreviewCampaign();
  EXPECT_EQ(ShellBankLevel(), -1);
  // The same arguments as before the release. If the bank still remembered them, this would count
  // as an unchanged selection and load nothing.
  ShellBankReload(*list_, main_->CampaignId(), 0, 0);
  EXPECT_EQ(list_->PreviewCampaign(), main_);
}

TEST_F(LevelPreviewTest, DamagedExtraBlockIsDropped) {
  DamageExtraBlock(main_, 0);
  list_->SelectPreview(main_, 0, false);
  EXPECT_EQ(Texture(0), 0x11);  // the first images were read before
  RunUpdates();
  EXPECT_EQ(Texture(1), 0);
  // The whole preview is given up, not just the damaged part: no level stays selected, and no
  // images, sound or background of the block remain.
  EXPECT_EQ(main_->PreviewLevel(), -1);
  EXPECT_FALSE(main_->HasExtraImages());
  EXPECT_TRUE(CampaignSound().empty());
  EXPECT_EQ(main_->GetBackgroundData(), nullptr);
}

TEST_F(LevelPreviewTest, DamagedFirstImagesLeaveTheCampaignUnselected) {
  std::string bytes = ReadHost('D', "Campaigns/previews.cam");
  bytes[main_->Data()->Header().firstImageOffset] ^= 1;
  WriteHost('D', "Campaigns/previews.cam", bytes);
  list_->SelectPreview(main_, 0, false);
  // The first images are read during the selection, so damage there shows at once and no update is
  // needed.
  EXPECT_EQ(list_->PreviewCampaign(), nullptr);
  EXPECT_EQ(Texture(0), 0);
}

TEST_F(LevelPreviewTest, TooSmallTexturesAndOutOfRangeImagesAreSkipped) {
  // One byte less than an image, 15 against 16: a copy would run past the end, so the texture must
  // stay at 0. The images themselves are still loaded, as the last two checks show.
  MakeTextures(kImageSize - 1);
  list_->SelectPreview(separate_, 0, false);
  EXPECT_EQ(Texture(0), 0);
  EXPECT_EQ(separate_->GetPreviewImage(0, 3), nullptr);   // the level has 3 images
  EXPECT_EQ(separate_->GetPreviewImage(1, 0), nullptr);   // no such level
  EXPECT_EQ(main_->GetPreviewImage(0, 0), nullptr);       // its first images are not loaded
  ASSERT_NE(separate_->GetPreviewImage(0, 2), nullptr);
  EXPECT_EQ(separate_->GetPreviewImage(0, 2)[0], 0x33);
}
