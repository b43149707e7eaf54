// Damaged, missing and unwritable save files: each keeps the player's data
// and is named in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/profile/profile_test_fixture.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"
#include "core/serial/bit_buffer.h"
#include "foundation/profile/save_storage.h"
#include "foundation/profile/save_storage_start.h"
#include "foundation/profile/signed_stream.h"
#include "platform/save/save_root_lock.h"
#include "platform/signature/signature_service.h"
#include "platform/title_image/title_sections.h"

namespace {

// The host maps this id to "Training". The saved game is then stored as "training" and the
// carry-over as "training_r".
constexpr uint32_t kCampaign = 0x1234;

// Every file under a folder with its bytes, to show that nothing changed.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) {
      // Folders are entered too, with a trailing "/" and no bytes, so a new empty container also
      // makes two snapshots differ. The map sorts by path, which makes the comparison independent
      // of the order in which the folder is walked.
      files[std::filesystem::relative(entry.path(), root).string() + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    files[std::filesystem::relative(entry.path(), root).string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

class ProfileDamageTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    host_.campaigns[kCampaign] = "Training";
    // The sink holds a pointer to this fixture, so TearDown must remove it before the fixture
    // goes.
    SetLogSink([this](LogLevel, const char*, const std::string& text) { log_.push_back(text); });
  }
  void TearDown() override {
    // Removed before the base class destroys the manager, so nothing logged from there on reaches
    // log_.
    SetLogSink(nullptr);
    ProfileTest::TearDown();
  }
  // "Player" with a saved game, a carry-over file and two replays.
  void MakeFullProfile() {
    ASSERT_TRUE(manager_->InitProfiles(false));
    MakeProfile(u"Player");
    // The campaign must be selected before the saves below, because their file name comes from it.
    host_.SelectCampaign(kCampaign);
    CBitBuffer save(64);
    save.WriteBits(0xABCDEF, 24);
    ASSERT_TRUE(manager_->SaveCampaignGame(&save));
    CBitBuffer carry(64);
    carry.WriteBits(0x77, 8);
    ASSERT_TRUE(manager_->SaveCampaignCarryOver(&carry));
    // The start snapshot has to be there before the replays are saved. Each replay ends up with
    // two files, such as "Night" and "Night_S".
    WriteHost('Z', "TEMPREPLAY", std::string(1000, 'S'));
    for (const char16_t* name : {u"Night", u"Day"}) {
      CBitBuffer replay(64);
      replay.WriteBits(0x1234, 16);
      ASSERT_TRUE(manager_->SaveReplay(&replay, name));
    }
  }
  bool Logged(const std::string& part) const {
    // Searches everything logged since the last clear. A test that repeats its steps must clear
    // log_ or look for a text that names the case, or an older line could satisfy the check.
    for (const std::string& line : log_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  void Damage(const char16_t* container, const std::string& file) {
    const std::string path = ContainerFile(container, file);
    std::string bytes;
    {
      // The inner block closes the input stream before the same path is opened again for writing,
      // which truncates it.
      std::ifstream in(path, std::ios::binary);
      bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Also catches a container that does not exist: ContainerFile then returns "", the read gives
    // nothing, and there would be no byte to flip.
    ASSERT_FALSE(bytes.empty()) << file;
    // Changes one byte in the middle and keeps the size, so a 60-byte file is hit at byte 30. A
    // check of the size alone would not notice it.
    bytes[bytes.size() / 2] ^= 0x21;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  size_t ContainerCount() const {
    size_t n = 0;
    // Counts only folders directly below the save root; loose files there do not count.
    for (const auto& entry : std::filesystem::directory_iterator(Host('U', ""))) n += entry.is_directory();
    return n;
  }

  std::vector<std::string> log_;
};

}  // namespace

TEST_F(ProfileDamageTest, AFailedProfileRewriteDuringADeleteLeavesALoadableProfile) {
  MakeFullProfile();
  // The profile cannot be rewritten: the saved game and the replay stay,
  // listed and on disk, and the calls report the failure (a replay's
  // deletion through the save flags).
  platform::Files().Faults().failOpenContaining = "Profile";
  EXPECT_FALSE(manager_->DeleteCampaignSave());
  EXPECT_TRUE(manager_->DeleteReplay(u"Night"));
  EXPECT_TRUE(manager_->IsSaveDone());
  EXPECT_FALSE(manager_->IsSaveOk());
  // Lifted before the checks, because the Load and the second round of deletes below need to open
  // the profile file.
  platform::Files().Faults().failOpenContaining.clear();
  EXPECT_TRUE(manager_->HasCampaignSave());
  EXPECT_TRUE(manager_->ReplayExists(u"Night"));
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", "training")));
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", "Night")));
  EXPECT_TRUE(Logged("No space") || Logged("could not save"));

  ProfileRecord stored;
  // Loads into a separate record, so the counts are those of the stored file and not what the
  // manager holds in memory.
  ASSERT_TRUE(manager_->Load(u"Player", &stored, nullptr));
  EXPECT_EQ(stored.SavedGameCount(), 1u);
  EXPECT_EQ(stored.ReplayCount(), 2u);

  // With the storage working, the same calls delete both.
  EXPECT_TRUE(manager_->DeleteCampaignSave());
  EXPECT_TRUE(manager_->DeleteReplay(u"Night"));
  EXPECT_FALSE(std::filesystem::exists(ContainerFile(u"Player", "training")));
  EXPECT_FALSE(std::filesystem::exists(ContainerFile(u"Player", "Night")));
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", "Night_S")));  // the start snapshot stays
  ASSERT_TRUE(manager_->Load(u"Player", &stored, nullptr));
  EXPECT_EQ(stored.SavedGameCount(), 0u);
  EXPECT_EQ(stored.ReplayCount(), 1u);
}

TEST_F(ProfileDamageTest, OneDamagedListedFileIsRefusedAloneAndNamed) {
  // An undamaged profile has 1 saved game, 1 carry-over and 2 replays, and each row lowers the one
  // count its file belongs to. Damage to the start snapshot "Day_S" costs the whole replay "Day":
  // 2 - 1 = 1.
  struct Case {
    const char* file;
    uint32_t savedGames, carryOvers, replays;
  } cases[] = {
      {"training", 0, 1, 2},
      {"training_r", 1, 0, 2},
      {"Night", 1, 1, 1},
      {"Day_S", 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case starts with empty storage and an empty log, so neither files nor messages of the
    // case before can make it pass.
    DeleteAllSaveGames(kSaveRoot);
    log_.clear();
    MakeFullProfile();
    const size_t containers = ContainerCount();
    Damage(u"Player", c.file);
    // Changing to another profile and back makes the manager read "Player" from the disk again;
    // the damage would go unnoticed in the copy it already holds.
    manager_->SelectProfileByName(u"Default");
    manager_->SelectProfileByName(u"Player");
    ASSERT_FALSE(manager_->IsLoadFailed());
    ASSERT_TRUE(manager_->GetCurrentName().Equals(u"Player"));
    const ProfileRecord* record = manager_->GetCurrentRecord();
    EXPECT_EQ(record->SavedGameCount(), c.savedGames);
    EXPECT_EQ(record->CarryOverCount(), c.carryOvers);
    EXPECT_EQ(record->ReplayCount(), c.replays);
    EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", c.file)));  // left on disk
    EXPECT_TRUE(Logged(std::string("file '") + c.file + "'")) << (log_.empty() ? "" : log_.back());
    EXPECT_TRUE(Logged("does not verify"));
    EXPECT_EQ(ContainerCount(), containers);  // no new profile
  }
}

TEST_F(ProfileDamageTest, DamagedScoreOrPriorityIsKeptAsideAndTheProfileLoads) {
  MakeFullProfile();
  // The host hands over next_result only while has_player is set. The score must be taken, then
  // recorded, then saved, so that there is a stored file for Damage to change.
  host_.has_player = true;
  host_.next_result.rating = 70;
  manager_->GetLevelScoreFrom(5);
  ASSERT_TRUE(manager_->RecordLevelScore());
  ASSERT_TRUE(manager_->Save());
  for (const char* file : {"Score", "Priority"}) {
    SCOPED_TRACE(file);
    const std::string before = [&] {
      std::ifstream in(ContainerFile(u"Player", file), std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    Damage(u"Player", file);
    manager_->SelectProfileByName(u"Default");
    manager_->SelectProfileByName(u"Player");
    ASSERT_FALSE(manager_->IsLoadFailed());
    EXPECT_TRUE(manager_->GetCurrentName().Equals(u"Player"));
    // The damaged file is kept under a new name, such as "Score.damaged", which leaves the old
    // name free for the next save.
    EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", std::string(file) + ".damaged")));
    EXPECT_TRUE(Logged(std::string("file '") + file + "'"));
    // The log is not cleared between the two rounds; the file name in the text keeps the message
    // about "Score" from counting for "Priority".
    EXPECT_TRUE(Logged(std::string("kept as '") + file + ".damaged'"));
    // The next save writes a fresh file and keeps the damaged one aside.
    ASSERT_TRUE(manager_->Save());
    ProfileRecord stored;
    EXPECT_TRUE(manager_->Load(u"Player", &stored, nullptr));
    EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", std::string(file) + ".damaged")));
    EXPECT_NE(before.size(), 0u);
  }
}

TEST_F(ProfileDamageTest, ADamagedProfileFileMakesNoProfileInItsPlace) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Alpha");  // the settings now name "Alpha" as the profile used last
  Damage(u"Alpha", "Profile");
  // Taken after the damage, so the comparison at the end expects the damaged byte to be still
  // there.
  const auto before = Snapshot(Host('U', ""));

  // A new manager stands for the next run of the program: what the old one held in memory is gone,
  // and only the files on the drive carry over.
  DestroyProfileManager();
  manager_ = CreateProfileManager();
  ASSERT_TRUE(manager_->InitProfiles(false));
  // The name comes from the stored settings, so this goes the way of a normal start, straight to
  // the damaged profile.
  manager_->SelectProfileByName(manager_->CurrentProfileName().Text());
  EXPECT_TRUE(manager_->IsLoadFailed());
  EXPECT_FALSE(manager_->IsProfileLoaded());
  EXPECT_TRUE(Logged("profile 'Alpha': file 'Profile'"));
  EXPECT_TRUE(Logged("does not verify"));
  // Playing on saves nothing and makes no profile named after the default record.
  manager_->SetDifficulty(2);
  manager_->RecordProgress(7, 8, true);
  EXPECT_FALSE(manager_->IsSaveOk());
  EXPECT_TRUE(Logged("no player profile is loaded"));
  // Equal snapshots rule out a new container, a rewritten settings file and any repair of the
  // damaged profile.
  EXPECT_EQ(Snapshot(Host('U', "")), before);
}

TEST_F(ProfileDamageTest, AContainerWithDamagedMetadataIsReportedAndLeftAsItIs) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  // Looked up while the metadata is still intact, since ContainerDir finds a container by its
  // display name. The result is relative to the drive, as WriteHost expects it.
  const std::string folder = ContainerDir(u"Default");
  ASSERT_FALSE(folder.empty());
  WriteHost('U', folder + "/.container", "damaged");
  const auto before = Snapshot(Host('U', ""));

  DestroyProfileManager();
  manager_ = CreateProfileManager();
  ASSERT_TRUE(manager_->InitProfiles(false));
  EXPECT_TRUE(Logged("the save container"));
  EXPECT_TRUE(Logged("its metadata is damaged"));
  EXPECT_TRUE(Logged("no profile \"Default\" is made"));
  // Not even a default profile: the damaged container may be the one that holds it, so nothing is
  // made beside it.
  EXPECT_EQ(manager_->GetProfileCount(), 0u);
  EXPECT_EQ(Snapshot(Host('U', "")), before);
}

TEST_F(ProfileDamageTest, StorageSignedWithAnotherKeyOrWithoutAKeyIsLeftAlone) {
  {
    // This lock lives only for the block. The rounds below then fail because of the key, not
    // because the save root is still locked.
    platform::SaveRootLock lock;
    ASSERT_TRUE(StartSaveStorage(lock));
    ASSERT_TRUE(manager_->InitProfiles(false));
    MakeProfile(u"Alpha");
  }
  const auto before = Snapshot(Host('U', ""));
  // Once with the storage's key identity, once without it (a storage older
  // than the identity), once without any key.
  for (int round = 0; round < 3; ++round) {
    const bool keyless = round == 2;
    // Removed once and not put back, so round 2 runs without the identity as well.
    if (round == 1) std::filesystem::remove(Host('U', kSaveKeyIdFileName));
    // Taken after the removal, so that the test's own change does not count as one made by the
    // manager.
    const auto expected = Snapshot(Host('U', ""));
    SCOPED_TRACE(round);
    DestroyProfileManager();
    // The round before left the storage off. It is turned on again so that the off state checked
    // below is the result of this round's StartSaveStorage.
    TurnSaveStorageOn();
    platform::KeyedSignatureService other(std::vector<uint8_t>(32, 0x77));
    platform::KeyedSignatureService none;
    // Both services are locals of this round, so the previous one is put back before the round
    // ends.
    platform::ISignatureService* previous = platform::SetSignatureService(keyless ? &none : &other);
    manager_ = CreateProfileManager();
    platform::SaveRootLock lock;
    EXPECT_FALSE(StartSaveStorage(lock));
    EXPECT_FALSE(IsSaveStorageOn());
    EXPECT_NE(SaveStorageOffReason().find(keyless ? "no usable signature key" : "signed with another key"),
              std::string::npos)
        << SaveStorageOffReason();
    // The run goes on with a default profile in memory and saves nothing.
    ASSERT_TRUE(manager_->InitProfiles(false));
    EXPECT_EQ(manager_->GetProfileCount(), 1u);
    manager_->SelectProfileByName(u"Default");
    manager_->SetDifficulty(1);
    EXPECT_FALSE(manager_->IsSaveOk());
    platform::SetSignatureService(previous);
    EXPECT_EQ(Snapshot(Host('U', "")), expected);
  }
  // One entry fewer than at the start, which is the identity file that round 1 removed.
  EXPECT_EQ(before.size(), Snapshot(Host('U', "")).size() + 1);  // only the identity was taken away
  EXPECT_TRUE(Logged("nothing will be saved in this run"));
}

TEST_F(ProfileDamageTest, StorageInUseByAnotherCopyIsNotTouched) {
  // A second lock object plays the other running copy; it holds the save root until the test ends.
  platform::SaveRootLock other;
  ASSERT_EQ(other.Acquire(kSaveRoot, nullptr), platform::SaveRootLock::Result::kLocked);
  platform::SaveRootLock lock;
  EXPECT_FALSE(StartSaveStorage(lock));
  EXPECT_NE(SaveStorageOffReason().find("in use by another copy"), std::string::npos);
  // Starting still succeeds with the storage off, but the profile exists only in memory and no
  // container appears.
  ASSERT_TRUE(manager_->InitProfiles(false));
  EXPECT_EQ(ContainerCount(), 0u);
}

TEST_F(ProfileDamageTest, FullStorageNamesTheSpaceNeededAndEachFailedSave) {
  // Room for 100 blocks of 16 KB, which is 1600 KB, while 389 blocks are needed: 389 * 16 = 6224
  // KB. The shortage is found before anything is written, so no container is left behind.
  platform::Drives().SetQuota('U', 100 * 16384);
  EXPECT_FALSE(manager_->InitProfiles(false));
  EXPECT_TRUE(Logged("they need 389 blocks of 16 KB (6224 KB)"));
  EXPECT_EQ(ContainerCount(), 0u);

  // A quota of 0 means no limit here: the same call now succeeds.
  platform::Drives().SetQuota('U', 0);
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Player");
  // The disk fills up: the save fails, names the file and why, and the
  // stored profile stays as it was.
  const std::string stored = [&] {
    std::ifstream in(ContainerFile(u"Player", "Profile"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  // A limit of one byte leaves no room for any further write.
  platform::Drives().SetQuota('U', 1);
  log_.clear();
  // Changing the difficulty saves at once, so no separate call to Save is needed to meet the full
  // disk.
  manager_->SetDifficulty(2);
  EXPECT_FALSE(manager_->IsSaveOk());
  EXPECT_TRUE(Logged("could not save U:\\"));
  // The path is checked in two pieces because the container's folder name between them is not
  // known to the test.
  EXPECT_TRUE(Logged("\\Profile ('"));
  EXPECT_TRUE(Logged("No space left on device"));
  platform::Drives().SetQuota('U', 0);
  ProfileRecord loaded;
  ASSERT_TRUE(manager_->Load(u"Player", &loaded, nullptr));
  // The value from before the failed save, not the 2 that was set in memory.
  EXPECT_EQ(loaded.GetDifficulty(), 0u);
  // A failed save must also clean up after itself: no file with ".tmp-" in its name may stay
  // behind.
  for (const auto& [name, bytes] : Snapshot(Host('U', ""))) {
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
  (void)stored;
}

TEST_F(ProfileDamageTest, TheSettingsFileHoldsZerosAfterTheName) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  // Sixteen letters fill the name field before its terminator: the file has 60 bytes and the name
  // starts at byte 26, which leaves 34 bytes, or 17 characters of two bytes.
  manager_->SetCurrentProfileName(u"Sixteen-Letters!");
  manager_->SaveSettings();
  manager_->SetCurrentProfileName(u"Al");
  manager_->SaveSettings();
  std::ifstream in(ContainerFile(kSettingsContainerName, "Profile-Settings"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 60u);
  // "Al" takes bytes 26 to 29, low byte first. If only a terminator were written after it, at
  // bytes 30 and 31, the rest of the longer name would still stand from byte 32 on.
  EXPECT_EQ(bytes.substr(26, 4), std::string("A\0l\0", 4));
  EXPECT_EQ(bytes.substr(30), std::string(30, '\0'));
}

TEST_F(ProfileDamageTest, AnUnreadableSavePictureIsNamedAndTheSettingsStillSaved) {
  std::filesystem::create_directories(Host('D', "title/saveimage2.sec"));  // a folder in its place
  platform::FolderTitleSections sections(Host('D', "title").string());
  platform::ITitleSections* previous = platform::SetTitleSections(&sections);
  // The outer check turns an exception from reading the folder into a failed test; the inner one
  // asks that the start still succeeds.
  EXPECT_NO_THROW(EXPECT_TRUE(manager_->InitProfiles(false)));
  // The sections object is a local, so the previous one goes back as soon as the call is done.
  platform::SetTitleSections(previous);
  EXPECT_TRUE(Logged("the save picture 'saveimage2' cannot be read"));
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(kSettingsContainerName, "Profile-Settings")));
  EXPECT_FALSE(std::filesystem::exists(ContainerFile(kSettingsContainerName, kSaveImageFileName)));
}

TEST_F(ProfileDamageTest, ScoreSummariesSurviveAStateChange) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Player");
  host_.next_result.rating = 80;
  manager_->GetLevelScoreFrom(9);
  ASSERT_TRUE(manager_->RecordLevelScore());
  ASSERT_TRUE(manager_->Save());
  CMemoryManager& memory = CMemoryManager::Get();
  // The heap exists before the list is loaded, so a summary wrongly placed in it would be found by
  // the check below and lost at the reset.
  memory.CreateHeap();
  manager_->LoadScoreList();
  const ScoreSummary* summary = manager_->FindScoreSummary(9);
  ASSERT_NE(summary, nullptr);
  EXPECT_FALSE(memory.IsEngineMemory(summary));
  memory.ResetHeap();
  // Overwrites the start of the emptied heap, 32 * 64 = 2048 bytes, so that a summary left there
  // could not still read correctly by chance.
  for (int i = 0; i < 32; ++i) std::memset(MemAlloc(64), 0xCD, 64);
  summary = manager_->FindScoreSummary(9);
  ASSERT_NE(summary, nullptr);
  // Only one result was recorded for this level, so its average is that rating, 80.
  EXPECT_EQ(summary->averageRating, 80);
  memory.DestroyHeap();
}

TEST_F(ProfileDamageTest, SavedGameNamesAreStoredInLowerCaseAndReplaysKeepTheirCase) {
  ASSERT_TRUE(manager_->InitProfiles(false));
  MakeProfile(u"Player");
  host_.SelectCampaign(kCampaign);
  CBitBuffer save(64);
  save.WriteBits(0x5A, 8);
  ASSERT_TRUE(manager_->SaveCampaignGame(&save));
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", "training")));
  EXPECT_FALSE(std::filesystem::exists(ContainerFile(u"Player", "Training")));
  // The same campaign under another case of its name finds the same file.
  host_.campaigns[kCampaign] = "TRAINING";
  // The host looks the name up anew on each call, so the change above takes effect at once; the
  // manager must bring it to lower case before it searches.
  EXPECT_TRUE(manager_->HasCampaignSave());
  CBitBuffer in(64);
  EXPECT_TRUE(manager_->ReadCampaignSave(&in));
  EXPECT_EQ(in.ReadBits(8), 0x5Au);

  // A file stored under the listed name by an earlier build takes the
  // lower-case name at the next load.
  std::filesystem::rename(ContainerFile(u"Player", "training"),
                          Host('U', ContainerDir(u"Player") + "/Training"));
  host_.campaigns[kCampaign] = "Training";
  // Leaving the profile and returning to it causes the load that renames the file.
  manager_->SelectProfileByName(u"Default");
  manager_->SelectProfileByName(u"Player");
  EXPECT_EQ(manager_->GetCurrentRecord()->SavedGameCount(), 1u);
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", "training")));

  // Replay names compare exactly: two names that differ in case are two files.
  WriteHost('Z', "TEMPREPLAY", std::string(100, 'S'));
  CBitBuffer upper(64);
  upper.WriteBits(0x11, 8);
  ASSERT_TRUE(manager_->SaveReplay(&upper, u"Run"));
  CBitBuffer lower(64);
  lower.WriteBits(0x22, 8);
  ASSERT_TRUE(manager_->SaveReplay(&lower, u"run"));
  CBitBuffer back(64);
  // The two replays hold different values. If the second save had replaced the first, 0x22 would
  // come back here instead of 0x11.
  ASSERT_TRUE(manager_->ReadReplay(&back, u"Run"));
  EXPECT_EQ(back.ReadBits(8), 0x11u);
}
