/*
 * Checks the list of profiles and the settings file behind it, using real container files on disk.
 * The tests store or create profiles, let InitProfiles or EnumerateProfiles build the list, and
 * compare the manager's answers with the bytes written. Destroying the manager and creating a new
 * one stands for a restart: what the new one knows must come from disk. The settings image is a
 * 20-byte signature followed by 40 signed bytes, so a test that edits it either signs it again or
 * expects it to be refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/profile/profile_test_fixture.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/save_storage.h"
#include "platform/title_image/title_sections.h"

namespace {

class ProfileListTest : public ProfileTest {
 protected:
  // Puts a profile on disk for the manager to find. It shows up in the list after the next
  // EnumerateProfiles or InitProfiles.
  void MakeStoredProfile(const std::u16string& name) { StoreProfile(name.c_str()); }
  // A file that can't be opened gives an empty string, which the size check in the first test
  // would catch.
  std::string SettingsBytes() {
    std::ifstream in(ContainerFile(kSettingsContainerName, "Profile-Settings"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Truncates first, so writing a shorter image, such as the 59-byte one below, leaves no old
  // bytes at the end.
  void PutSettingsBytes(const std::string& bytes) {
    std::ofstream out(ContainerFile(kSettingsContainerName, "Profile-Settings"),
                      std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace

TEST_F(ProfileListTest, FirstRunCreatesTheSettingsAndDefault) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  EXPECT_TRUE(manager_->IsSettingsCreated());
  ASSERT_EQ(manager_->GetProfileCount(), 1u);
  EXPECT_TRUE(manager_->GetProfileName(0).Equals(u"Default"));
  EXPECT_TRUE(manager_->CurrentProfileName().Equals(u"Default"));
  const std::string settings = SettingsBytes();
  ASSERT_EQ(settings.size(), 60u);
  // Byte 20 is the first one after the signature and holds the settings version; the version test
  // below sets it to 27 to force a mismatch.
  EXPECT_EQ(static_cast<uint8_t>(settings[20]), 28);
  EXPECT_EQ(static_cast<uint8_t>(settings[24]), 17);
  EXPECT_EQ(settings[26], 'D');

  // A second start finds both and keeps the flag it is given.
  DestroyProfileManager();
  manager_ = CreateProfileManager();
  ASSERT_TRUE(manager_->InitProfiles(false));
  EXPECT_TRUE(manager_->IsSettingsLoaded());
  EXPECT_FALSE(manager_->IsSettingsCreated());
  EXPECT_EQ(manager_->GetProfileCount(), 1u);
}

TEST_F(ProfileListTest, SettingsFileRemembersTheProfileUsedLastAndWritesTheSaveImage) {
  const std::filesystem::path sections = base_ / "sections";
  std::filesystem::create_directories(sections);
  // The temporary stream closes at the end of this statement, so the section file is complete
  // before it is read. Its 5000 bytes are more than the 4096 the save image takes, which shows
  // that the image has a fixed size.
  std::ofstream(sections / "saveimage2.sec", std::ios::binary) << std::string(5000, 'P');
  platform::FolderTitleSections titleSections(sections.string());
  platform::ITitleSections* previous = platform::SetTitleSections(&titleSections);

  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Zed");
  EXPECT_EQ(std::filesystem::file_size(ContainerFile(kSettingsContainerName, "saveimage.img")), 4096u);
  // A section loaded to write the image has to be given back afterwards, so none may still count
  // as loaded.
  EXPECT_EQ(titleSections.LoadedCount(), 0u);
  // titleSections is a local object, so the earlier service is put back before it goes out of
  // scope.
  platform::SetTitleSections(previous);

  DestroyProfileManager();
  manager_ = CreateProfileManager();
  ASSERT_TRUE(manager_->InitProfiles(false));
  // The name is known from the settings file before any profile is selected. GetCurrentName
  // follows the loaded record and is checked after the selection.
  EXPECT_TRUE(manager_->CurrentProfileName().Equals(u"Zed"));
  manager_->SelectProfileByName(manager_->CurrentProfileName().Text());
  EXPECT_TRUE(manager_->GetCurrentName().Equals(u"Zed"));
}

TEST_F(ProfileListTest, DefaultIsListedFirst) {
  // Alpha is stored first and also sorts first, so neither order could put Default at index 0 by
  // chance.
  MakeStoredProfile(u"Alpha");
  MakeStoredProfile(u"Default");
  manager_->EnumerateProfiles();
  ASSERT_EQ(manager_->GetProfileCount(), 2u);
  EXPECT_TRUE(manager_->GetProfileName(0).Equals(u"Default"));
  EXPECT_TRUE(manager_->GetProfileName(1).Equals(u"Alpha"));
}

TEST_F(ProfileListTest, SixteenOthersAndDefaultFitButASeventeenthOtherDoesNot) {
  for (int i = 0; i < 16; ++i) MakeStoredProfile(u"P" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
  MakeStoredProfile(u"Default");
  manager_->EnumerateProfiles();
  EXPECT_EQ(manager_->GetProfileCount(), 17u);
  // Sixteen others and Default fill all 17 places, but nothing was left out, so the list isn't
  // reported as full. PrepareNewProfile refuses all the same, because there is no place for one
  // more.
  EXPECT_FALSE(manager_->IsListFull());
  EXPECT_TRUE(manager_->GetProfileName(0).Equals(u"Default"));
  EXPECT_FALSE(manager_->PrepareNewProfile());

  DeleteAllSaveGames(kSaveRoot);
  // Stores Pa to Pq without Default. Default still has to be listed first, which leaves 16 places
  // for 17 names, so Pq is dropped and the list reports full.
  for (int i = 0; i < 17; ++i) MakeStoredProfile(u"P" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
  ASSERT_TRUE(manager_->InitProfiles(false));
  EXPECT_TRUE(manager_->IsListFull());
  ASSERT_EQ(manager_->GetProfileCount(), 17u);
  EXPECT_TRUE(manager_->GetProfileName(0).Equals(u"Default"));
  EXPECT_FALSE(manager_->ContainsProfileName(u"Pq"));
}

TEST_F(ProfileListTest, DeletingDefaultRecreatesItWithDefaultOptions) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  VideoOptions video;
  video.brightness = 5;
  manager_->SetVideoOptions(video);
  // Default can be deleted but is created again at once. The 5 set above must be gone both from
  // the record in memory and from the one on disk.
  manager_->DeleteProfile(ProfileName(u"Default"));
  ASSERT_TRUE(manager_->HasDefaultProfile());
  EXPECT_EQ(manager_->GetCurrentRecord()->GetOptions().video.brightness, 250u);
  ProfileRecord stored;
  ASSERT_TRUE(manager_->Load(u"Default", &stored, nullptr));
  EXPECT_EQ(stored.GetOptions().video.brightness, 250u);
}

TEST_F(ProfileListTest, SettingsVersionMismatchStartsOverAndCorruptSettingsFailStartUp) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Old");
  std::string settings = SettingsBytes();
  settings[20] = 27;
  uint8_t signature[20];
  // Signs the 40 bytes again after the edit. Without this the image would count as corrupt and the
  // version check would not be reached.
  ASSERT_TRUE(ComputeContentSignature(settings.data() + 20, 40, signature));
  std::memcpy(settings.data(), signature, 20);
  PutSettingsBytes(settings);
  ASSERT_TRUE(manager_->InitProfiles(false));
  EXPECT_FALSE(manager_->ContainsProfileName(u"Old"));
  EXPECT_EQ(manager_->GetProfileCount(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(SettingsBytes()[20]), 28);
  EXPECT_FALSE(manager_->IsSettingsVersionMismatch());  // handled: a later start-up wipes nothing

  settings = SettingsBytes();
  settings[30] ^= 1;  // damaged after signing
  PutSettingsBytes(settings);
  EXPECT_FALSE(manager_->InitProfiles(false));
  EXPECT_TRUE(manager_->IsSettingsCorrupt());
  // One byte short of the 60 expected, so the size alone is enough to fail the start.
  PutSettingsBytes(settings.substr(0, 59));
  EXPECT_FALSE(manager_->InitProfiles(false));

  // The front end's recovery.
  manager_->DeleteSettingsContainer();
  manager_->CreateSettings();
  // CreateSettings has already written the file, so this start merely finds it. Passing true keeps
  // the created flag set.
  EXPECT_TRUE(manager_->InitProfiles(true));
  EXPECT_TRUE(manager_->IsSettingsCreated());
}

TEST_F(ProfileListTest, CorruptProfileKeepsThePreviousOneCurrent) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Good");
  VideoOptions video;
  video.brightness = 123;
  manager_->SetVideoOptions(video);
  MakeProfile(u"Broken");
  manager_->SelectProfileByName(u"Good");
  ASSERT_TRUE(manager_->GetCurrentName().Equals(u"Good"));
  // Cut short only after Good has been selected again, so the failure can come from nothing but
  // the next selection.
  std::filesystem::resize_file(ContainerFile(u"Broken", "Profile"), 100);
  host_.applied = 0;
  manager_->SelectProfileByName(u"Broken");
  EXPECT_TRUE(manager_->IsLoadFailed());
  EXPECT_TRUE(manager_->GetCurrentName().Equals(u"Good"));
  EXPECT_TRUE(manager_->CurrentProfileName().Equals(u"Good"));
  // After the failed load the options are applied once more, and 123 shows that they are Good's.
  EXPECT_EQ(host_.applied, 1);
  EXPECT_EQ(host_.applied_brightness, 123u);
}

TEST_F(ProfileListTest, NamesAlreadyListedEmptyOrReservedAreNotCreated) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Twin");
  ASSERT_EQ(manager_->GetProfileCount(), 2u);
  MakeProfile(u"Twin");
  EXPECT_EQ(manager_->GetProfileCount(), 2u);
  MakeProfile(u"");
  MakeProfile(u"Profile-Settings");
  EXPECT_EQ(manager_->GetProfileCount(), 2u);
  // Forced creation still never takes the settings container's name.
  ASSERT_TRUE(manager_->PrepareNewProfile());
  manager_->GetWorkRecord()->SetName(u"Profile-Settings");
  // Forcing skips the check for a name already listed, not the one for the reserved name.
  manager_->CreateProfile(true);
  EXPECT_EQ(manager_->GetProfileCount(), 2u);
  manager_->DeleteProfile(ProfileName(u"Profile-Settings"));
  // Reads the containers again, which shows that the settings survived being named in
  // DeleteProfile.
  manager_->EnumerateProfiles();
  EXPECT_TRUE(manager_->IsSettingsLoaded());
  // A forced duplicate is created.
  ASSERT_TRUE(manager_->PrepareNewProfile());
  manager_->GetWorkRecord()->SetName(u"Twin");
  manager_->CreateProfile(true);
  EXPECT_EQ(manager_->GetProfileCount(), 3u);
  // The proposed name is the record's default.
  ASSERT_TRUE(manager_->PrepareNewProfile());
  EXPECT_EQ(std::u16string(GetProfileNameText()), u"KVL");
  FixedTextOps<char16_t>::Assign(GetProfileNameText(), kProfileNameTextCapacity,
                                 u"A name far longer than sixteen");
  // The text has 30 characters and a name holds 16. The result is false, yet the shortened name is
  // stored in the work record.
  EXPECT_FALSE(manager_->SetNewProfileNameFromText());
  EXPECT_EQ(manager_->GetWorkRecord()->GetName().Length(), 16u);
}
