#pragma once
// A profile manager over temporary drives, a fixed signature key and a host
// whose campaign list, game setup and score keeper the tests set directly.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/fixed_text_ops.h"
#include "foundation/profile/profile_host.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/replay_ui_state.h"
#include "foundation/profile/save_storage.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/signature/scoped_signature_service.h"

class TestProfileHost : public IProfileHost {
 public:
  uint32_t NetworkGameType() override { return game_type; }
  bool ContainsCampaign(uint32_t id) override { return campaigns.empty() || campaigns.count(id) != 0; }
  bool IsCurrentCampaignFlagged() override { return flagged; }
  uint32_t LevelIndex(uint32_t, uint32_t levelId) override {
    auto it = level_index.find(levelId);
    return it == level_index.end() ? 0 : it->second;
  }
  uint32_t CampaignOfLevel(uint32_t levelId) override {
    auto it = level_campaign.find(levelId);
    return it == level_campaign.end() ? levelId : it->second;
  }
  bool CampaignFileName(uint32_t campaignId, char* out, size_t capacity) override {
    auto it = campaigns.find(campaignId);
    if (it == campaigns.end() || capacity == 0) return false;
    FixedTextOps<char>::Assign(out, static_cast<uint16_t>(capacity > 0xFFFF ? 0xFFFF : capacity),
                               it->second.c_str());
    return true;
  }
  std::vector<LevelFactionInfo> LevelFactions(uint32_t, uint32_t) override { return factions; }
  void ApplyProfileOptions(const ProfileRecord& record) override {
    applied_brightness = record.GetOptions().video.brightness;
    ++applied;
  }
  bool LocalPlayerResult(LevelResult* result) override {
    if (!has_player) return false;
    *result = next_result;
    return true;
  }

  uint32_t game_type = 0;
  bool flagged = false;
  bool has_player = true;
  std::map<uint32_t, std::string> campaigns;  // id -> saved-game file name
  std::map<uint32_t, uint32_t> level_index;
  std::map<uint32_t, uint32_t> level_campaign;
  std::vector<LevelFactionInfo> factions;
  LevelResult next_result;
  uint32_t applied_brightness = 0;
  int applied = 0;
};

// Flips one byte (at 40) of every settings file "Profile-Settings" below the
// save root's host folder, as damage between two runs would; how many there
// were.
inline int DamageSettingsFiles(const std::filesystem::path& save_root) {
  int damaged = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(save_root)) {
    if (!entry.is_regular_file() || entry.path().filename() != kSettingsFileName) continue;
    std::fstream io(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
    io.seekg(40);
    char byte = 0;
    if (!io.get(byte)) continue;
    io.seekp(40);
    io.put(static_cast<char>(byte ^ 0x01));
    ++damaged;
  }
  return damaged;
}

class ProfileTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    TurnSaveStorageOn();
    previous_host_ = SetProfileHost(&host_);
    // A program run earlier in the process leaves its own manager (with its
    // load state) behind: each test starts from a new one.
    DestroyProfileManager();
    manager_ = CreateProfileManager();
  }
  void TearDown() override {
    DestroyProfileManager();
    SetProfileHost(previous_host_);
    TurnSaveStorageOn();
    TempDriveTest::TearDown();
  }

  // Creates the profile `name` the way the front end does and makes it current.
  void MakeProfile(const char16_t* name) {
    ASSERT_TRUE(manager_->PrepareNewProfile());
    FixedTextOps<char16_t>::Assign(GetProfileNameText(), kProfileNameTextCapacity, name);
    manager_->CreateProfile(false);
  }
  // Saves a one-bit replay of each name in the current profile.
  void StoreReplays(std::initializer_list<std::u16string> names) {
    WriteHost('Z', "TEMPREPLAY", std::string(1000, 'S'));
    for (const std::u16string& name : names) {
      CBitBuffer replay(64);
      replay.WriteBits(1, 1);
      ASSERT_TRUE(manager_->SaveReplay(&replay, name.c_str()));
    }
  }
  // A container holding only a signed "Profile" file of `record`, as another
  // run would leave it.
  void StoreProfile(const ProfileRecord& record) {
    std::string folder;
    std::string path;
    ASSERT_TRUE(OpenSaveGame(kSaveRoot, record.NameText(), kSaveGameOpenOrCreate, false, &folder));
    ASSERT_TRUE(ContainerFilePath(folder, kProfileFileName, &path));
    uint8_t image[kProfileRecordSize];
    record.WriteImage(image);
    ASSERT_TRUE(ComputeContentSignature(image + kProfileSignatureSize, kProfileRecordSize - kProfileSignatureSize,
                                        image));
    ASSERT_TRUE(WriteWholeFile(path.c_str(), image, kProfileRecordSize));
  }
  void StoreProfile(const char16_t* name) {
    ProfileRecord record;
    record.SetName(name);
    StoreProfile(record);
  }

  // Host path of a file in the container with that display name ("" when none).
  std::string ContainerFile(const char16_t* container, const std::string& file) {
    std::string folder;
    if (!OpenSaveGame(kSaveRoot, container, kSaveGameOpenExisting, false, &folder)) return "";
    return Host('U', folder.substr(3, folder.size() - 4) + "/" + file).string();
  }
  std::string ContainerDir(const char16_t* container) {
    std::string folder;
    if (!OpenSaveGame(kSaveRoot, container, kSaveGameOpenExisting, false, &folder)) return "";
    return folder.substr(3, folder.size() - 4);
  }

  ScopedSignatureService signatures_;
  TestProfileHost host_;
  IProfileHost* previous_host_ = nullptr;
  CProfileManager* manager_ = nullptr;
};
