// The program's save store writes replays and saved games as signed files of
// the current profile and reads them back; damage is refused.
#include "foundation/profile/profile_save_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "content/campaign_writer.h"
#include "core/serial/bit_buffer.h"
#include "foundation/profile/campaign_file.h"
#include "foundation/profile/profile_manager.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/signature/scoped_signature_service.h"
#include "shell/profile_boot.h"

namespace {

constexpr uint32_t kProfileSaveStoreCampaign = 0x5151;
constexpr uint32_t kLevel = 0x2222;

// Gives each test a booted profile on a temporary drive and a campaign list with one campaign of
// one level. The store finds a campaign's save file through that list, so the tests depend on the
// entry built here.
class ProfileSaveStoreTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    // The manager is replaced and the boot state reset before BootProfiles, so a profile left by
    // an earlier test does not carry over. The drive has to exist first, because booting works on
    // its storage.
    DestroyProfileManager();
    CreateProfileManager();
    ResetProfileBootForTest();
    ASSERT_TRUE(BootProfiles());
    CGameSetup::Create();
    CampaignFileSpec layout;
    layout.campaignId = kProfileSaveStoreCampaign;
    // This name, not the campaign id or the level name, becomes the name of the saved game's file,
    // which the damage step later looks for as "harbour".
    layout.fileName = "harbour";
    CampaignChapterSpec chapter;
    CampaignLevelSpec level;
    level.id = kLevel;
    level.name = "docks";
    chapter.levels.push_back(level);
    layout.chapters.push_back(chapter);
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout);
    CampaignData* data = CampaignData::Create();
    ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "harbour.cam"));
    CampaignEntry entry;
    entry.Fill(data, kProfileSaveStoreCampaign, data->LevelCount(), 1, 0, 0, false, nullptr);
    data->Release();
    CCampaignList::Get().Clear();
    CCampaignList::Get().Append(entry);
    CGameSetup::Get()->SelectCampaign(kProfileSaveStoreCampaign);
    CGameSetup::Get()->SetLevelId(kLevel);
  }
  void TearDown() override {
    CCampaignList::Get().Clear();
    // Leaves a new, unbooted manager for whatever test runs next, and drops the old one while the
    // temporary drive still exists.
    DestroyProfileManager();
    CreateProfileManager();
    ResetProfileBootForTest();
    TempDriveTest::TearDown();
  }
  static std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    // The values run 1, 14, 27 and so on, wrapping at 256. As 13 is odd, 256 bytes pass before the
    // sequence repeats, so shifted or zeroed data fails the comparison.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    return bytes;
  }
  // Flips one byte of every profile file named `name`; true when one was found.
  bool Damage(const std::string& name) {
    bool found = false;
    // The search is recursive so that the tests need not know which directory the profile's files
    // are kept in.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Host('U', ""))) {
      if (entry.path().filename() != name) continue;
      const std::string relative = std::filesystem::relative(entry.path(), Host('U', "")).string();
      std::string bytes = ReadHost('U', relative);
      // XOR with a non-zero mask is certain to change the byte, and the file keeps its length, so
      // a refusal must come from the content and not from a short file.
      bytes[bytes.size() / 2] ^= 0x40;
      WriteHost('U', relative, bytes);
      found = true;
    }
    return found;
  }

  // As a member, the signature service exists before SetUp runs and lasts until after TearDown,
  // which covers every save and read of a test.
  ScopedSignatureService signer_;
  CProfileContainerStore store_;
};

TEST_F(ProfileSaveStoreTest, ReplaysRoundTripThroughTheProfileAndKeepTheirLevel) {
  const std::vector<uint8_t> bytes = Pattern(700);
  ASSERT_TRUE(store_.SaveReplay(u"night", kLevel, 1, bytes.data(), bytes.size()));
  uint32_t level = 0;
  ASSERT_TRUE(store_.ReplayLevel(u"night", &level));
  EXPECT_EQ(level, kLevel);
  EXPECT_FALSE(store_.ReplayLevel(u"other", &level));

  CBitBuffer read(4096);
  ASSERT_TRUE(store_.ReadReplay(u"night", read));
  EXPECT_EQ(std::vector<uint8_t>(read.Data(), read.Data() + bytes.size()), bytes);

  // A new manager (a later run) finds the replay in the save storage.
  DestroyProfileManager();
  // The same store_ object is used across this restart, so it has to work with the new manager and
  // not hold on to the old one.
  CreateProfileManager();
  ResetProfileBootForTest();
  ASSERT_TRUE(BootProfiles());
  CBitBuffer again(4096);
  EXPECT_TRUE(store_.ReadReplay(u"night", again));

  // The undamaged file was read successfully just before, so the flipped byte is what makes the
  // next read fail. The assertion also stops the test if no file was found to damage.
  ASSERT_TRUE(Damage("night"));
  CBitBuffer damaged(4096);
  EXPECT_FALSE(store_.ReadReplay(u"night", damaged));
}

TEST_F(ProfileSaveStoreTest, TheCampaignsSavedGameIsWrittenUnderItsFileNameAndReadBack) {
  // Checked before anything is written, so the later positive answer can be put down to the save
  // itself.
  EXPECT_FALSE(store_.HasCampaignSave(kProfileSaveStoreCampaign));
  const std::vector<uint8_t> bytes = Pattern(2000);
  ASSERT_TRUE(store_.SaveCampaignGame(kProfileSaveStoreCampaign, bytes.data(), bytes.size()));
  EXPECT_TRUE(store_.HasCampaignSave(kProfileSaveStoreCampaign));
  CBitBuffer read(4096);
  ASSERT_TRUE(store_.ReadCampaignSave(kProfileSaveStoreCampaign, read));
  EXPECT_EQ(std::vector<uint8_t>(read.Data(), read.Data() + bytes.size()), bytes);

  ASSERT_TRUE(Damage("harbour"));
  CBitBuffer damaged(4096);
  EXPECT_FALSE(store_.ReadCampaignSave(kProfileSaveStoreCampaign, damaged));
}

TEST_F(ProfileSaveStoreTest, ACampaignThatIsNotListedNamesNoFile) {
  // SetUp has selected this campaign, but with the list empty its id no longer leads to a file
  // name, and the save must fail even though the data is valid.
  CCampaignList::Get().Clear();
  const std::vector<uint8_t> bytes = Pattern(64);
  EXPECT_FALSE(store_.SaveCampaignGame(kProfileSaveStoreCampaign, bytes.data(), bytes.size()));
}

}  // namespace
