// The profile list, the settings container and selecting, creating and
// deleting profiles.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/profile/le_bytes.h"
#include "foundation/profile/profile_host.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/save_storage.h"
#include "core/text/fixed_text_ops.h"
#include "core/debug/log.h"
#include "platform/save/save_containers.h"
#include "platform/title_image/title_sections.h"

namespace {

constexpr const char* kSaveImageSection = "saveimage2";
constexpr uint32_t kSaveImageBytes = 4096;

}  // namespace

// A name past kMaxProfiles is dropped without telling the caller, so callers that need to know
// test list_count_ first.
void CProfileManager::AppendProfileName(const char16_t* name) {
  if (list_count_ >= kMaxProfiles) return;
  list_[list_count_++].Assign(name);
}

// Members are set only after the size, signature and name checks pass, so a refused file leaves
// the earlier signature, version and name in place. The version is stored but not judged here;
// EnumerateProfiles compares it. `why` gets a phrase that completes the caller's log line.
bool CProfileManager::ReadSettingsFile(const char* path, std::string* why) {
  uint8_t image[kSettingsFileSize + 1];
  uint32_t size = 0;
  if (!ReadWholeFile(path, image, sizeof image, &size, why)) return false;
  if (size != kSettingsFileSize) {
    *why = "has " + std::to_string(size) + " bytes, not " + std::to_string(kSettingsFileSize);
    return false;
  }
  if (!ContentSignatureMatches(image, image + 20, kSettingsFileSize - 20)) {
    *why = "does not verify (it is damaged)";
    return false;
  }
  char16_t name[kProfileNameCapacity];
  bool terminated = false;
  for (uint32_t i = 0; i < kProfileNameCapacity; ++i) {
    // The name is stored in 16-bit units from byte 26, so unit 3 is at 26 + 2 * 3 = 32. One unit
    // has to be zero, since Assign below gets no length.
    name[i] = le::Get16(image + 26 + 2 * i);
    terminated = terminated || name[i] == 0;
  }
  if (le::Get16(image + 24) != kProfileNameCapacity || !terminated) {
    *why = "holds a name out of range";
    return false;
  }
  std::memcpy(settings_signature_, image, sizeof settings_signature_);
  settings_version_ = le::Get32(image + 20);
  current_name_.Assign(name);
  return true;
}

// Writes the layout that ReadSettingsFile expects: signature at 0, version at 20, name capacity at
// 24, name from 26. The signature covers byte 20 onward, so it is computed after the other fields
// are in place.
bool CProfileManager::WriteSettingsFile(const std::string& folder) {
  std::string path;
  if (!ContainerFilePath(folder, kSettingsFileName, &path)) return false;
  uint8_t image[kSettingsFileSize] = {};
  settings_version_ = kSettingsVersion;
  le::Put32(image + 20, settings_version_);
  le::Put16(image + 24, kProfileNameCapacity);
  // The name and zeros after its terminator: what lies beyond it in the
  // name's storage is no part of the file.
  const size_t length = FixedTextOps<char16_t>::Length(current_name_.Text());
  // Stops one unit short of the capacity, so the last unit stays zero and the name reads back as
  // terminated.
  for (size_t i = 0; i < length && i + 1 < kProfileNameCapacity; ++i) {
    le::Put16(image + 26 + 2 * i, current_name_[static_cast<uint32_t>(i)]);
  }
  if (!ComputeContentSignature(image + 20, kSettingsFileSize - 20, image)) return false;
  std::memcpy(settings_signature_, image, sizeof settings_signature_);
  return WriteWholeFile(path.c_str(), image, kSettingsFileSize);
}

void CProfileManager::ReportUnreadableContainers() const {
  for (const platform::UnreadableSaveContainer& bad : platform::FindUnreadableSaveContainers(kSaveRoot)) {
    LOG_ERROR(logcat::kApp, "the save container '%s' cannot be read: %s; it is left as it is",
              HostPathOf(bad.directoryPath).c_str(), bad.reason.c_str());
  }
}

// Rebuilds list_ from the containers under kSaveRoot and takes current_name_ from the settings
// file. Settings that are damaged or of another version end the search at once and leave the list
// partly filled; InitProfiles acts on both flags. An index taken before this call may name another
// profile after it.
void CProfileManager::EnumerateProfiles() {
  list_count_ = 0;
  current_name_.Assign(kDefaultProfileName);
  list_full_ = 0;
  settings_corrupt_ = 0;
  bool defaultFound = false;
  const size_t settingsNameLength = FixedTextOps<char16_t>::Length(kSettingsContainerName);

  SaveGameEntry entry;
  const SaveGameFind find = FindFirstSaveGame(kSaveRoot, &entry);
  if (find != kNoSaveGameFind) {
    do {
      // Any container whose name begins with the settings name is read as settings and never
      // listed as a profile. IsReservedProfileName applies the same prefix test to new names.
      if (FixedTextOps<char16_t>::StartsWith(entry.displayName, kSettingsContainerName, false) &&
          FixedTextOps<char16_t>::Length(entry.displayName) >= settingsNameLength) {
        std::string why;
        if (!ReadSettingsFile(entry.settingsPath.c_str(), &why)) {
          LOG_ERROR(logcat::kApp, "the profile settings file '%s' %s", HostPathOf(entry.settingsPath).c_str(),
                    why.c_str());
          settings_corrupt_ = 1;
          settings_loaded_ = 0;
          current_name_.Assign(kDefaultProfileName);
          CloseSaveGameFind(find);
          return;
        }
        settings_loaded_ = 1;
        if (settings_version_ != kSettingsVersion) {
          settings_version_mismatch_ = 1;
          settings_loaded_ = 0;
          CloseSaveGameFind(find);
          return;
        }
        settings_version_mismatch_ = 0;
        // In a do-while, continue goes to the FindNextSaveGame test, so the search still moves on.
        continue;
      }
      if (list_count_ >= kMaxProfiles) {
        list_full_ = 1;
        continue;
      }
      // With kMaxProfiles - 1 names listed and no "Default" among them, another name only sets
      // list_full_, while "Default" is still added. Once it has been found, any name may take the
      // last place.
      if (FixedTextOps<char16_t>::Compare(entry.displayName, kDefaultProfileName) == 0) {
        AppendProfileName(entry.displayName);
        defaultFound = true;
      } else if (!defaultFound && list_count_ >= kMaxProfiles - 1) {
        list_full_ = 1;  // the last place stays free for "Default"
      } else {
        AppendProfileName(entry.displayName);  // cut to 16 characters
      }
    } while (FindNextSaveGame(find, &entry));
    CloseSaveGameFind(find);
  }
  if (GetCurrentIndex() >= list_count_) current_name_.Assign(kDefaultProfileName);
  MoveDefaultProfileFirst();
}

// Swaps instead of shifting: A, B, Default becomes Default, B, A. Indexes of the two swapped names
// change, so an index held across this call has to be looked up again.
void CProfileManager::MoveDefaultProfileFirst() {
  if (list_count_ <= 1 || list_[0].Equals(kDefaultProfileName)) return;
  for (uint32_t i = 1; i < list_count_; ++i) {
    if (list_[i].Equals(kDefaultProfileName)) {
      const ProfileName first = list_[0];
      list_[0] = list_[i];
      list_[i] = first;
    }
  }
}

// Reads the list, wipes and rebuilds storage whose settings have another version, then creates the
// settings or default profile if absent. False means corrupt settings or too little space. With
// the storage off it succeeds with a profile held only in memory.
bool CProfileManager::InitProfiles(bool settingsCreatedValue) {
  if (!IsSaveStorageOn()) {
    // Nothing is read or written: the run plays with the default profile in
    // memory (why was said when the storage was turned off).
    list_count_ = 0;
    AppendProfileName(kDefaultProfileName);
    current_name_.Assign(kDefaultProfileName);
    work_.Init();
    work_.SetName(kDefaultProfileName);
    current_ = work_;
    profile_loaded_ = 0;
    reported_no_profile_ = 1;
    settings_loaded_ = 0;
    settings_corrupt_ = 0;
    return true;
  }
  EnumerateProfiles();
  ReportUnreadableContainers();
  if (settings_version_mismatch_) {
    DeleteAllSaveGames(kSaveRoot);
    // The list still names the deleted containers. If it were full, CreateDefaultProfile would
    // return without making anything.
    list_count_ = 0;
    settings_loaded_ = 0;
    settings_corrupt_ = 0;
    CreateSettings();
    CreateDefaultProfile();
    current_name_.Assign(kDefaultProfileName);
    SaveSettings();
    // Handled: a later start-up in this run (the corrupt-settings recovery)
    // must not wipe the storage again.
    settings_version_mismatch_ = 0;
  }
  if (settings_corrupt_) return false;
  const bool hasDefault = HasDefaultProfile();
  if (!settings_loaded_ || !hasDefault) {
    uint32_t missing = 0;
    // Tested before the creation steps below, so a lack of space is reported before they start.
    // With 3 blocks missing, the message says 3 * 16 = 48 KB.
    if (!CheckFreeBlocks(kStartupBlocks, &missing)) {
      const uint64_t needKb = uint64_t{kStartupBlocks} * 16;
      LOG_ERROR(logcat::kApp,
                "the save storage '%s' has too little free space to set up player profiles: they need %u blocks "
                "of 16 KB (%llu KB), and %u blocks (%llu KB) are missing",
                HostPathOf(kSaveRoot).c_str(), kStartupBlocks, static_cast<unsigned long long>(needKb), missing,
                static_cast<unsigned long long>(uint64_t{missing} * 16));
      return false;
    }
  }
  if (!settings_loaded_) {
    CreateSettings();
    settings_created_ = 1;
  }
  if (!hasDefault) {
    // A container whose metadata is damaged may be the "Default" profile:
    // no new one is made in its place while it is there.
    const std::vector<platform::UnreadableSaveContainer> unreadable =
        platform::FindUnreadableSaveContainers(kSaveRoot);
    if (!unreadable.empty()) {
      LOG_ERROR(logcat::kApp,
                "no profile \"Default\" is made while the save storage holds a container that cannot be read");
    } else {
      CreateDefaultProfile();
      if (list_count_ == 1) {
        current_name_.Assign(kDefaultProfileName);
        SaveSettings();
      }
      // CreateProfile appends at the end of the list, so the new default still has to be moved to
      // the front.
      MoveDefaultProfileFirst();
    }
  } else {
    settings_created_ = settingsCreatedValue ? 1 : 0;
  }
  return true;
}

void CProfileManager::CreateSettings() {
  std::string folder;
  if (!OpenSaveGame(kSaveRoot, kSettingsContainerName, kSaveGameCreateNew, true, &folder)) return;
  WriteSettingsFile(folder);
  settings_created_ = 1;
}

// Opens an existing container only, so CreateSettings must have run before; otherwise nothing is
// written. The settings go first, so trouble with the picture does not hold them back.
void CProfileManager::SaveSettings() {
  std::string folder;
  if (!OpenSaveGame(kSaveRoot, kSettingsContainerName, kSaveGameOpenExisting, false, &folder)) return;
  WriteSettingsFile(folder);
  std::string path;
  if (!ContainerFilePath(folder, kSaveImageFileName, &path)) return;
  size_t size = 0;
  const uint8_t* image = platform::TitleSections().LoadSection(kSaveImageSection, &size);
  if (!image) {
    const std::string error = platform::TitleSections().LastLoadError();
    if (!error.empty()) {
      LOG_WARN(logcat::kApp, "the save picture '%s' cannot be read: %s; no save picture is written",
               kSaveImageSection, error.c_str());
    }
    return;
  }
  WriteWholeFile(path.c_str(), image, static_cast<uint32_t>(size < kSaveImageBytes ? size : kSaveImageBytes));
  platform::TitleSections().FreeSection(kSaveImageSection);
}

void CProfileManager::DeleteSettingsContainer() { DeleteSaveGame(kSaveRoot, kSettingsContainerName); }

// The settings container is under the same root, so settings_loaded_ is cleared along with the
// list. current_ and current_name_ keep their values in memory.
void CProfileManager::DeleteAllProfiles() {
  DeleteAllSaveGames(kSaveRoot);
  list_count_ = 0;
  settings_loaded_ = 0;
}

// Loads into a local record, so current_ is replaced only by a profile that passed its checks. A
// load_failed_ left from an earlier failure also stops the takeover, which is why SelectProfile
// clears it first.
void CProfileManager::LoadProfileAt(uint32_t index) {
  if (index >= list_count_) return;
  ProfileRecord loaded;
  bool changed = false;
  if (!Load(list_[index].Text(), &loaded, &changed) || load_failed_) return;
  current_ = loaded;
  profile_loaded_ = 1;
  IProfileHost& host = ProfileHost();
  const uint32_t lastLevel = current_.GetMatchSettings().lastLevel;
  host.SelectCampaign(current_.GetMatchSettings().lastCampaign);
  host.SetSetupLevel(lastLevel);
  LoadPriorityFile();
  LoadScoreForLevel(lastLevel);
  if (changed) Save();
}

// The current name changes only after a successful load. On failure the earlier record and name
// come back, and in both cases the host gets the options of the record that is current at the end.
void CProfileManager::SelectProfile(uint32_t index) {
  if (list_count_ == 0 || index >= list_count_) return;
  const ProfileRecord previous = current_;
  const uint32_t previousIndex = GetCurrentIndex();
  load_failed_ = 0;
  LoadProfileAt(index);
  if (!load_failed_) {
    current_name_.Assign(list_[index]);
    Save();
    SaveSettings();
  } else {
    current_ = previous;
    current_name_.Assign(list_[previousIndex]);
  }
  ProfileHost().ApplyProfileOptions(current_);
}

// True means that the name is listed, not that its profile loaded; load_failed_ tells that.
bool CProfileManager::SelectProfileByName(const char16_t* name) {
  if (!name) return false;
  for (uint32_t i = 0; i < list_count_; ++i) {
    if (list_[i].Equals(name)) {
      SelectProfile(i);
      return true;
    }
  }
  return false;
}

void CProfileManager::SelectSnapshotProfile() {
  const ProfileName name = snapshot_name_;
  SelectProfileByName(name.Text());
}

// Resets work_ and puts its starting name in the shared text buffer, from which
// SetNewProfileNameFromText takes the name later. A full list gives false and changes nothing.
bool CProfileManager::PrepareNewProfile() {
  if (list_count_ >= kMaxProfiles) return false;
  work_.Init();
  char16_t* text = GetProfileNameText();
  std::memset(text, 0, kProfileNameTextCapacity * sizeof(char16_t));
  FixedTextOps<char16_t>::Assign(text, kProfileNameTextCapacity, work_.NameText());
  return true;
}

// True means that the name cannot be used: it is empty, reserved or already listed. work_ takes
// the name in either case.
bool CProfileManager::SetNewProfileNameFromText() {
  ProfileName name;
  name.Assign(GetProfileNameText());  // the first 16 characters
  work_.SetName(name.Text());
  return name.IsEmpty() || IsReservedProfileName(name.Text()) || ContainsProfileName(name.Text());
}

// Without `force` the name comes from the text buffer and must pass all the name tests. With it,
// work_ is used as it stands, and a name that is already listed is not refused.
void CProfileManager::CreateProfile(bool force) {
  if (!force) {
    if (SetNewProfileNameFromText()) return;
  } else if (work_.GetName().IsEmpty() || IsReservedProfileName(work_.NameText())) {
    return;  // no container may take this name
  }
  if (list_count_ >= kMaxProfiles) return;
  AppendProfileName(work_.NameText());
  current_ = work_;
  // The container first: choosing the campaign below saves the profile.
  SaveCurrent(true);
  IProfileHost& host = ProfileHost();
  const MatchSettings& match = current_.GetMatchSettings();
  host.SelectCampaign(match.lastCampaign);
  host.SetSetupLevel(match.lastLevel);
  // Scores and priorities of the previous profile are cleared before the second SaveCurrent, which
  // writes the priority and score files of the new one.
  level_score_.Init();
  level_score_.campaignId = match.lastCampaign;
  level_score_.levelId = match.lastLevel;
  score_totals_.Init();
  priority_count_ = 0;
  current_name_.Assign(work_.NameText());
  profile_loaded_ = 1;
  SaveCurrent(true);  // making the profile makes its container
  SaveSettings();
}

// Uses work_ and the shared text buffer, so a new profile being prepared there is lost.
void CProfileManager::CreateDefaultProfile() {
  if (list_count_ >= kMaxProfiles) return;
  PrepareNewProfile();
  char16_t* text = GetProfileNameText();
  std::memset(text, 0, kProfileNameTextCapacity * sizeof(char16_t));
  FixedTextOps<char16_t>::Assign(text, kProfileNameCapacity, kDefaultProfileName);
  work_.SetName(kDefaultProfileName);
  CreateProfile(true);
}

// A deleted default is made anew before the list is read again, so that the fallback at the end
// can find it. That fallback runs when the list no longer holds the name of the record in memory.
void CProfileManager::DeleteProfile(const ProfileName& name) {
  if (name.IsEmpty() || IsReservedProfileName(name.Text())) return;  // never the settings container
  const ProfileName deleted = name;  // `name` may live in the list that changes below
  if (DeleteSaveGame(kSaveRoot, deleted.Text()) && current_.GetName().Equals(deleted.Text())) profile_loaded_ = 0;
  if (deleted.Equals(kDefaultProfileName)) CreateDefaultProfile();
  EnumerateProfiles();
  if (!ContainsProfileName(current_.NameText())) SelectProfileByName(kDefaultProfileName);
}

// Unlike DeleteProfile, this selects no other profile and makes no new default. current_ stays in
// memory, but once profile_loaded_ is 0 MaySave refuses to write it back.
void CProfileManager::DeleteCurrentProfileContainer() {
  if (DeleteSaveGame(kSaveRoot, current_.NameText())) profile_loaded_ = 0;
  EnumerateProfiles();
}
