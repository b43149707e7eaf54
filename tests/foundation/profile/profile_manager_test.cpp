/*
 * Drives the profile manager through saving, loading, selecting and deleting, and compares its
 * state with the "Profile" files it writes. A change goes through a setter into the current record
 * and reaches disk when the setter saves; the tests then call Load into a separate record to see
 * what was really stored. The host object from the fixture supplies campaigns and game type, and
 * records what the manager applies. A stored image starts with a 20-byte signature over the rest,
 * so edited images must be signed again to get past that check.
 */
#include "foundation/profile/profile_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/profile/profile_test_fixture.h"
#include "core/serial/bit_buffer.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/save_storage.h"

namespace {

class ProfileManagerTest : public ProfileTest {
 protected:
  // Reads the "Profile" file of a container.
  std::string ProfileBytes(const char16_t* name) {
    // Read in binary so that sizes can be compared exactly. A missing file gives an empty string.
    std::ifstream in(ContainerFile(name, "Profile"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void WriteProfileBytes(const char16_t* name, const std::string& bytes) {
    std::ofstream out(ContainerFile(name, "Profile"), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Signs bytes 20.. of an image in place, as a writer holding the key would.
  static void Resign(std::string* bytes) {
    uint8_t signature[20];
    // The signature covers everything after the first 20 bytes, so storing it there doesn't change
    // what was signed. A failing ASSERT_ leaves only this function, not the test that called it.
    ASSERT_TRUE(ComputeContentSignature(bytes->data() + 20, bytes->size() - 20, signature));
    std::memcpy(bytes->data(), signature, 20);
  }
};

}  // namespace

TEST_F(ProfileManagerTest, CreateSaveListSelectLoadDelete) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Alice");
  EXPECT_TRUE(manager_->GetCurrentName().Equals(u"Alice"));
  manager_->SetDifficulty(2);
  manager_->SetLastLevel(1234, true);
  EXPECT_TRUE(manager_->IsSaveDone());
  EXPECT_TRUE(manager_->IsSaveOk());
  EXPECT_EQ(ProfileBytes(u"Alice").size(), kProfileRecordSize);
  // Copied by value, because selecting Default next changes the current record.
  const ProfileRecord saved = *manager_->GetCurrentRecord();

  manager_->SelectProfileByName(u"Default");
  EXPECT_TRUE(manager_->GetCurrentName().Equals(u"Default"));
  manager_->EnumerateProfiles();  // the settings file names the profile used last
  EXPECT_TRUE(manager_->CurrentProfileName().Equals(u"Default"));
  ASSERT_EQ(manager_->GetProfileCount(), 2u);
  EXPECT_TRUE(manager_->GetProfileName(0).Equals(u"Default"));
  EXPECT_TRUE(manager_->GetProfileName(1).Equals(u"Alice"));

  // Default takes index 0, so Alice is at 1. Selecting her loads the file again and must give back
  // the same record, difficulty and level.
  manager_->SelectProfile(1);
  EXPECT_FALSE(manager_->IsLoadFailed());
  EXPECT_TRUE(*manager_->GetCurrentRecord() == saved);
  EXPECT_EQ(manager_->GetDifficulty(), 2u);
  EXPECT_EQ(host_.SetupLevelId(), 1234u);
  EXPECT_GE(host_.applied, 1);

  ProfileRecord loaded;
  // Starts as true so that Load has to write false itself for the check to pass.
  bool changed = true;
  ASSERT_TRUE(manager_->Load(u"Alice", &loaded, &changed));
  EXPECT_FALSE(changed);
  EXPECT_TRUE(loaded == saved);

  manager_->DeleteProfile(ProfileName(u"Alice"));
  EXPECT_FALSE(manager_->ContainsProfileName(u"Alice"));
  // Deleting the current profile makes Default current, so there is still one to work with.
  EXPECT_TRUE(manager_->GetCurrentName().Equals(u"Default"));
  EXPECT_FALSE(manager_->Load(u"Alice", &loaded, &changed));
}

TEST_F(ProfileManagerTest, DamagedProfileFilesAreRefused) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Bob");
  const std::string good = ProfileBytes(u"Bob");
  ASSERT_EQ(good.size(), kProfileRecordSize);

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  // Changes one payload bit and keeps the old signature, so the signature check has to catch it.
  flipped[5000] ^= 0x01;
  std::string longer = good + '\0';
  std::string badCount = good;
  badCount[252] = 13;  // 13 saved games, signed by a key holder
  // With a matching signature, only the check on the count itself can refuse this image.
  Resign(&badCount);
  std::string zeroSignature = good;
  std::fill(zeroSignature.begin(), zeroSignature.begin() + 20, '\0');
  const Case cases[] = {{"one byte short", good.substr(0, good.size() - 1)},
                        {"one byte long", longer},
                        {"changed payload byte", flipped},
                        {"count over the list", badCount},
                        {"zero signature", zeroSignature},
                        {"empty", ""}};
  for (const Case& c : cases) {
    WriteProfileBytes(u"Bob", c.bytes);
    ProfileRecord record;
    // The flag stays set after a failure, so it is cleared to make each case prove its own.
    manager_->ClearLoadFailed();
    EXPECT_FALSE(manager_->Load(u"Bob", &record, nullptr)) << c.what;
    EXPECT_TRUE(manager_->IsLoadFailed()) << c.what;
  }
  // Putting the good bytes back shows that the refusals came from the file contents and left
  // nothing behind that blocks a later load.
  WriteProfileBytes(u"Bob", good);
  ProfileRecord record;
  EXPECT_TRUE(manager_->Load(u"Bob", &record, nullptr));
}

TEST_F(ProfileManagerTest, SaveWithoutASignatureKeyReportsFailureAndKeepsTheFile) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Carol");
  const std::string before = ProfileBytes(u"Carol");
  {
    platform::KeyedSignatureService keyless;  // refuses keyed signatures
    // keyless lives only in this block, so the earlier service must be put back before the block
    // ends.
    platform::ISignatureService* previous = platform::SetSignatureService(&keyless);
    manager_->SetDifficulty(1);
    // Done means the attempt has ended, not that it worked; IsSaveOk gives the result.
    // SetDifficulty returns nothing the test could check, so the flags are the way to see the
    // failure.
    EXPECT_TRUE(manager_->IsSaveDone());
    EXPECT_FALSE(manager_->IsSaveOk());
    EXPECT_FALSE(manager_->Save());
    platform::SetSignatureService(previous);
  }
  // Comparing all the bytes shows that neither of the two failed saves touched the stored profile.
  EXPECT_EQ(ProfileBytes(u"Carol"), before);
}

TEST_F(ProfileManagerTest, FailedProfileWriteIsReported) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Dan");
  // Makes opening any file whose name contains this text fail, which includes the "Profile" file
  // inside Dan's container.
  platform::Files().Faults().failOpenContaining = "Profile";
  EXPECT_FALSE(manager_->Save());
  EXPECT_TRUE(manager_->IsSaveDone());
  EXPECT_FALSE(manager_->IsSaveOk());
}

TEST_F(ProfileManagerTest, NetworkSavedGameIsDeletedAtLoadAndTheProfileSavedAgain) {
  host_.campaigns[0x100] = "CampA";
  host_.campaigns[0x200] = "CampB";
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Eve");
  CBitBuffer stream(64);
  stream.WriteBits(0xABCDEF, 24);
  host_.SelectCampaign(0x100);
  // A game saved while the type is 4 is the one removed at the next load; CampB, saved with type
  // 0, stays.
  host_.game_type = 4;
  ASSERT_TRUE(manager_->SaveCampaignGame(&stream));
  host_.game_type = 0;
  host_.SelectCampaign(0x200);
  CBitBuffer other(64);
  other.WriteBits(0x12, 8);
  ASSERT_TRUE(manager_->SaveCampaignGame(&other));
  ASSERT_EQ(manager_->GetCurrentRecord()->SavedGameCount(), 2u);
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Eve", "campa")));

  // Switching away and back forces Eve to be loaded from disk, which is when the clean-up runs.
  manager_->SelectProfileByName(u"Default");
  manager_->SelectProfileByName(u"Eve");
  ASSERT_FALSE(manager_->IsLoadFailed());
  const ProfileRecord* record = manager_->GetCurrentRecord();
  ASSERT_EQ(record->SavedGameCount(), 1u);
  // CampA was saved first, so CampB moves down to index 0 once it is gone. The file is deleted as
  // well, under its lower-case name "campa".
  EXPECT_STREQ(record->GetSavedGameName(0), "CampB");
  EXPECT_FALSE(std::filesystem::exists(ContainerFile(u"Eve", "campa")));
  ProfileRecord stored;
  ASSERT_TRUE(manager_->Load(u"Eve", &stored, nullptr));
  EXPECT_EQ(stored.SavedGameCount(), 1u);  // the profile was saved again
}

TEST_F(ProfileManagerTest, AccessorsWithoutAndWithAProfile) {
  // InitProfiles hasn't run yet, so there is no profile and the getters must answer with fixed
  // values instead of reading a record.
  EXPECT_TRUE(manager_->GetCurrentName().Equals(u"Invalid"));
  EXPECT_EQ(manager_->GetLastLevel(), 0u);
  EXPECT_EQ(manager_->GetLastCampaign(), 0u);
  EXPECT_EQ(manager_->GetDifficulty(), 0u);
  host_.SelectCampaign(MainCampaignId());
  EXPECT_FALSE(manager_->IsLevelUnlocked(1));

  ASSERT_TRUE(manager_->InitProfiles(false));
  manager_->SetCurrentProfileName(u"Nobody");  // absent: index 0 acts as current
  EXPECT_EQ(manager_->GetCurrentIndex(), 0u);
  manager_->SetDifficulty(2);
  EXPECT_EQ(manager_->GetDifficulty(), 2u);
  EXPECT_EQ(host_.SideDifficulty(), 2u);
  // While the host is flagged, the getter answers 1 whatever is stored. The 2 set above stays in
  // the profile.
  host_.flagged = true;
  EXPECT_EQ(manager_->GetDifficulty(), 1u);
  host_.flagged = false;

  manager_->UnlockAllLevels();
  EXPECT_TRUE(manager_->IsLevelUnlocked(0));
  EXPECT_TRUE(manager_->CanRestartLevel(77));
}

TEST_F(ProfileManagerTest, StaleLastCampaignIsReplacedAndSaved) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  // The host knows no campaign 0xDEAD, and false keeps both values in memory, so disk doesn't hold
  // them.
  manager_->SetLastCampaign(0xDEAD, false);
  manager_->SetLastLevel(0xBEEF, false);
  host_.campaigns[MainCampaignId()] = "main";
  // Reading has a side effect: a campaign the host doesn't know is replaced and the profile saved,
  // which is why the Load below finds the new values.
  EXPECT_EQ(manager_->GetLastCampaign(), 0xA3945D54u);
  EXPECT_EQ(manager_->GetLastLevel(), 0x0CCB04E4u);
  ProfileRecord stored;
  ASSERT_TRUE(manager_->Load(u"Default", &stored, nullptr));
  EXPECT_EQ(stored.GetMatchSettings().lastCampaign, 0xA3945D54u);
  EXPECT_EQ(stored.GetMatchSettings().lastLevel, 0x0CCB04E4u);
}

TEST_F(ProfileManagerTest, ProgressSettersWriteTheirFieldAndSaveWhenAsked) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  // Four different values, so a setter that wrote a neighbour's field would show up.
  manager_->SetLastMatchCampaign(11, false);
  manager_->SetLastMatchLevel(12, false);
  manager_->SetCustomMatchCampaign(13, false);
  manager_->SetCustomMatchLevel(14, false);
  const MatchSettings& current = manager_->GetCurrentRecord()->GetMatchSettings();
  EXPECT_EQ(current.lastMatchCampaign, 11u);
  EXPECT_EQ(current.lastMatchLevel, 12u);
  EXPECT_EQ(current.customMatchCampaign, 13u);
  EXPECT_EQ(current.customMatchLevel, 14u);
  ProfileRecord stored;
  ASSERT_TRUE(manager_->Load(u"Default", &stored, nullptr));
  EXPECT_EQ(stored.GetMatchSettings().customMatchLevel, 0u);  // not saved yet
  // Saving writes the whole record, so the 11 set earlier without saving reaches disk together
  // with the 15.
  manager_->SetCustomMatchLevel(15, true);
  ASSERT_TRUE(manager_->Load(u"Default", &stored, nullptr));
  EXPECT_EQ(stored.GetMatchSettings().lastMatchCampaign, 11u);
  EXPECT_EQ(stored.GetMatchSettings().customMatchLevel, 15u);
}

TEST_F(ProfileManagerTest, OptionSettersKeepTheOtherGroups) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  VideoOptions video;
  video.brightness = 100;
  manager_->SetVideoOptions(video);
  AudioOptions audio;
  audio.musicVolume = 0.5f;
  manager_->SetAudioOptions(audio);
  // Only bit 8 is set, which is the value 1 in the second byte: reserved1 reads 1, while
  // vibration, in another byte, reads 0.
  manager_->SetControllerOptions(0x00000100u);
  ProfileRecord stored;
  ASSERT_TRUE(manager_->Load(u"Default", &stored, nullptr));
  EXPECT_EQ(stored.GetOptions().video.brightness, 100u);
  // 0.5 has an exact binary form, so comparing the floats directly is sound after a save and load.
  EXPECT_EQ(stored.GetOptions().audio.musicVolume, 0.5f);
  EXPECT_EQ(stored.GetOptions().controller.reserved1, 1);
  EXPECT_EQ(stored.GetOptions().controller.vibration, 0);
}
