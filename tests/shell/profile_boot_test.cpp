#include "shell/profile_boot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/profile/profile_test_fixture.h"
#include "foundation/profile/profile_manager.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/signature/scoped_signature_service.h"

namespace {

class ProfileBootTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    DestroyProfileManager();
    CreateProfileManager();
    ResetProfileBootForTest();
  }
  void TearDown() override {
    DestroyProfileManager();
    CreateProfileManager();
    ResetProfileBootForTest();
    TempDriveTest::TearDown();
  }
  // Starts the program's profile step again as a new run would.
  void NewRun() {
    DestroyProfileManager();
    CreateProfileManager();
    ResetProfileBootForTest();
    ASSERT_TRUE(BootProfiles());
  }
  size_t Containers() const {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Host('U', "")))
      n += entry.is_directory();
    return n;
  }
  static std::u16string Current() { return CProfileManager::Get()->GetCurrentName().Text(); }

  ScopedSignatureService signer_;
};

TEST_F(ProfileBootTest, FirstRunMakesTheSettingsAndTheDefaultProfileLaterRunsFindThem) {
  ASSERT_TRUE(BootProfiles());
  EXPECT_EQ(CProfileManager::Get()->GetProfileCount(), 1u);
  EXPECT_EQ(Current(), u"Default");
  const size_t made = Containers();
  EXPECT_EQ(made, 2u);  // the settings container and "Default"
  NewRun();
  EXPECT_EQ(Containers(), made);
  EXPECT_EQ(CProfileManager::Get()->GetProfileCount(), 1u);
  EXPECT_EQ(Current(), u"Default");
}

TEST_F(ProfileBootTest, DamagedSettingsWaitForThePlayerThenAreMadeAgainAndTheProfilesKept) {
  ASSERT_TRUE(BootProfiles());
  // Flip one byte of the signed settings file.
  ASSERT_EQ(DamageSettingsFiles(Host('U', "")), 1);
  std::string settings_file;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Host('U', "")))
    if (entry.path().filename() == "Profile-Settings")
      settings_file = std::filesystem::relative(entry.path(), Host('U', "")).string();
  const std::string damaged_bytes = ReadHost('U', settings_file);
  ASSERT_EQ(damaged_bytes.size(), 60u);

  // The boot leaves the damaged settings alone and says so; asking again in
  // the same run gives the same answer.
  DestroyProfileManager();
  CreateProfileManager();
  ResetProfileBootForTest();
  EXPECT_FALSE(BootProfiles());
  EXPECT_TRUE(CProfileManager::Get()->IsSettingsCorrupt());
  EXPECT_FALSE(BootProfiles());
  EXPECT_EQ(ReadHost('U', settings_file), damaged_bytes);

  // The global-settings screen's step makes them again; "Default" is kept.
  ASSERT_TRUE(RemakeProfileSettings());
  EXPECT_FALSE(CProfileManager::Get()->IsSettingsCorrupt());
  EXPECT_TRUE(BootProfiles());
  EXPECT_EQ(CProfileManager::Get()->GetProfileCount(), 1u);
  EXPECT_EQ(Current(), u"Default");
  EXPECT_EQ(Containers(), 2u);
  NewRun();  // the remade settings now verify
  EXPECT_FALSE(CProfileManager::Get()->IsSettingsCorrupt());
}

TEST_F(ProfileBootTest, RunsOncePerProgram) {
  ASSERT_TRUE(BootProfiles());
  std::filesystem::remove_all(Host('U', ""));
  std::filesystem::create_directories(Host('U', ""));
  EXPECT_TRUE(BootProfiles());
  EXPECT_EQ(Containers(), 0u);
}

}  // namespace
