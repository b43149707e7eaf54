// Campaign saved games, carry-over files and replays of the current profile.
#include <string>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/text/fixed_wstring.h"
#include "foundation/profile/profile_host.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/replay_ui_state.h"
#include "foundation/profile/save_storage.h"
#include "foundation/profile/signed_stream.h"
#include "platform/fs/file_system.h"

namespace {

constexpr const char* kTempReplayPath = "Z:\\TEMPREPLAY";
constexpr uint32_t kSnapshotBytes = 320000;

using ReplayName = CFixedWString<64>;

// The campaign's saved-game file name, with "_R" for its carry-over file.
bool CampaignFileName(uint32_t campaignId, bool carryOver, std::string* name) {
  char text[kMaxSavePath + 1] = {};
  if (!ProfileHost().CampaignFileName(campaignId, text, sizeof text)) return false;
  text[kMaxSavePath] = 0;
  if (!text[0]) return false;
  *name = text;
  if (carryOver) *name += "_R";
  return name->size() <= kMaxSavePath;
}

// The name of a replay's start snapshot: its first 63 characters and "_S".
ReplayName SnapshotName(const char16_t* name) {
  ReplayName snapshot;
  snapshot.Assign(name);
  snapshot.Append(u"_S");
  return snapshot;
}

}  // namespace

bool CProfileManager::SaveCampaignFile(CBitBuffer* stream, bool carryOver) {
  save_done_ = 0;
  save_ok_ = 0;
  if (SkipsDefaultSave()) return true;
  if (!MaySave()) {
    save_done_ = 1;
    return false;
  }
  std::string name;
  bool ok = stream != nullptr && CampaignFileName(ProfileHost().SetupCampaignId(), carryOver, &name);
  // The file is written even when its list is full and cannot name it.
  ok = ok && WriteSignedStream(this, SavedGameFileName(name.c_str()).c_str(), current_, stream);
  if (ok) {
    LOG_INFO(logcat::kApp, "profile '%s': saved game '%s' written",
             NarrowSaveName(current_.NameText()).c_str(), SavedGameFileName(name.c_str()).c_str());
    if (carryOver) {
      current_.AddCarryOverFile(name.c_str());
    } else {
      current_.AddSavedGame(name.c_str());
    }
    ok = Save();
  }
  save_ok_ = ok ? 1 : 0;
  save_done_ = 1;
  return ok;
}

bool CProfileManager::SaveCampaignGame(CBitBuffer* stream) { return SaveCampaignFile(stream, false); }

bool CProfileManager::SaveCampaignCarryOver(CBitBuffer* stream) { return SaveCampaignFile(stream, true); }

bool CProfileManager::FindCampaignSave(uint32_t campaignId, bool* fromNetwork) {
  if (fromNetwork) *fromNetwork = false;
  std::string folder;
  std::string name;
  std::string path;
  if (!OpenSaveGame(kSaveRoot, current_.NameText(), kSaveGameOpenExisting, false, &folder)) return false;
  if (!CampaignFileName(campaignId, false, &name) ||
      !ContainerFilePath(folder, SavedGameFileName(name.c_str()).c_str(), &path))
    return false;
  // Only a saved game the profile lists counts (a file left unlisted by a
  // failed save or a refused load is not one).
  if (current_.FindSavedGameIndex(name.c_str()) < 0 || !platform::Files().FileExists(path)) return false;
  if (fromNetwork) *fromNetwork = current_.IsSavedGameFromNetwork(name.c_str());
  return true;
}

bool CProfileManager::HasCampaignSave() {
  bool network = false;
  return FindCampaignSave(ProfileHost().SetupCampaignId(), &network);
}

bool CProfileManager::IsCampaignSaveFromNetwork() {
  bool network = false;
  return FindCampaignSave(ProfileHost().SetupCampaignId(), &network) && network;
}

bool CProfileManager::DeleteCampaignSave() {
  const uint32_t campaign = ProfileHost().SetupCampaignId();
  bool network = false;
  std::string name;
  if (!FindCampaignSave(campaign, &network) || !CampaignFileName(campaign, false, &name)) return false;
  // The profile stops listing the file before the file goes: a profile that
  // listed a missing file would not load again. When the profile cannot be
  // saved, the saved game stays as it was.
  const ProfileRecord before = current_;
  current_.RemoveSavedGame(name.c_str());
  if (!Save()) {
    current_ = before;
    return false;
  }
  const std::string file = SavedGameFileName(name.c_str());
  if (!DeleteContainerFile(current_, file.c_str())) {
    LOG_WARN(logcat::kApp, "the saved game '%s' of profile '%s' could not be deleted: %s; it is no longer listed",
             file.c_str(), NarrowSaveName(current_.NameText()).c_str(),
             platform::DescribeFileError(platform::Files().LastError()).c_str());
    return false;
  }
  return true;
}

bool CProfileManager::ReadCampaignSave(CBitBuffer* stream) {
  std::string name;
  return CampaignFileName(ProfileHost().SetupCampaignId(), false, &name) &&
         ReadSignedStream(current_, SavedGameFileName(name.c_str()).c_str(), stream);
}

bool CProfileManager::ReadCampaignCarryOver(CBitBuffer* stream) {
  std::string name;
  return CampaignFileName(ProfileHost().SetupCampaignId(), true, &name) &&
         ReadSignedStream(current_, SavedGameFileName(name.c_str()).c_str(), stream);
}

// --- replays -------------------------------------------------------------------

bool CProfileManager::SaveReplay(CBitBuffer* stream, const char16_t* name) {
  save_done_ = 0;
  save_ok_ = 0;
  if (SkipsDefaultSave()) return true;
  if (!MaySave()) {
    save_done_ = 1;
    return false;
  }
  bool ok = name != nullptr && name[0] != 0 &&
            (current_.ReplayExists(name) || current_.ReplayCount() < kMaxReplays);
  ok = ok && WriteSignedStreamW(this, name, current_, stream);
  if (ok) {
    const ReplayName snapshot = SnapshotName(name);
    DeleteContainerFileW(snapshot.Text(), current_);
    CBitBuffer buffer(kSnapshotBytes);
    uint32_t size = 0;
    if (ReadWholeFile(kTempReplayPath, buffer.Data(), kSnapshotBytes, &size)) {
      buffer.SetPosition(kSnapshotBytes * 8 - static_cast<uint32_t>(kContentSignatureBytes) * 8);
      if (!WriteSignedStreamW(this, snapshot.Text(), current_, &buffer)) {
        ok = false;
        DeleteContainerFileW(name, current_);
        DeleteContainerFileW(snapshot.Text(), current_);
      }
    }
  }
  if (ok) {
    IProfileHost& host = ProfileHost();
    current_.AddReplay(name, host.SetupLevelId(), host.SideDifficulty());
    ok = Save();
  }
  save_ok_ = ok ? 1 : 0;
  save_done_ = 1;
  return ok;
}

bool SaveRecordingAsReplay(ReplayUiState* state, CBitBuffer* stream) {
  CProfileManager* manager = CProfileManager::Get();
  if (state) state->countdown = ReplayUiState::kSavingNoticeMs;
  if (!manager) return false;
  ReplayName name;
  name.Assign(GetReplayNameText());
  if (!manager->ReplayExists(name.Text()) && manager->GetReplayCount() >= kMaxReplays) {
    manager->SetSaveOk(false);
    manager->SetSaveDone(true);
    return false;
  }
  const bool ok = manager->SaveReplay(stream, name.Text());
  manager->SetSaveDone(true);
  return ok;
}

void CProfileManager::SaveCurrentRecording() {
  if (!ProfileHost().SaveCurrentRecording()) {
    save_done_ = 1;
    save_ok_ = 0;
  }
}

bool CProfileManager::ReadReplay(CBitBuffer* stream, const char16_t* name) {
  return name && ReadSignedStreamW(this, stream, name, current_);
}

bool CProfileManager::ReadReplayByIndex(CBitBuffer* stream, uint32_t index) {
  const ReplayRecord* replay = current_.GetReplay(index);
  return replay && ReadSignedStreamW(this, stream, replay->name, current_);
}

bool CProfileManager::ReadReplaySnapshot(CBitBuffer* stream, const char16_t* name) {
  if (!name) return false;
  const ReplayName snapshot = SnapshotName(name);
  return ReadSignedStreamW(this, stream, snapshot.Text(), current_);
}

bool CProfileManager::DeleteReplay(const char16_t* name) {
  // The profile stops listing the replay before its file goes: a profile
  // that listed a missing file would not load again. When the profile cannot
  // be saved the replay stays as it was, and the save flags say so. The
  // start snapshot stays in the container; the next replay saved under this
  // name replaces it.
  if (name && current_.ReplayExists(name)) {
    const ProfileRecord before = current_;
    current_.RemoveReplay(name);
    if (!Save()) {
      current_ = before;
    } else if (!DeleteContainerFileW(name, current_)) {
      LOG_WARN(logcat::kApp, "the replay '%s' of profile '%s' could not be deleted; it is no longer listed",
               NarrowSaveName(name).c_str(), NarrowSaveName(current_.NameText()).c_str());
    }
  }
  return true;
}

bool CProfileManager::DeleteReplayByIndex(uint32_t index) {
  const ReplayRecord* replay = current_.GetReplay(index);
  if (!replay) return true;
  const std::u16string name(replay->name);
  return DeleteReplay(name.c_str());
}

bool CProfileManager::ReplayNameTextExists() const {
  ReplayName name;
  name.Assign(GetReplayNameText());
  return current_.ReplayExists(name.Text());
}
