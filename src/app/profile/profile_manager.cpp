/*
 * Keeps the current profile record, changes it through setters and stores it as a signed file in a
 * save container. Many setters can hold back the Save, so that several fields go to disk in one
 * write. Save signs the record and then writes the priority and score files; Load goes the other
 * way, checking the signature before it fills the record and then the files that belong to it.
 * Questions about campaigns go to ProfileHost(), so the answers depend on the host that is set.
 */
#include "app/profile/profile_manager.h"

#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "app/profile/profile_host.h"
#include "app/profile/profile_signature.h"
#include "app/profile/replay_ui_state.h"
#include "app/profile/save_storage.h"
#include "app/profile/signed_stream.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_buffer.h"
#include "core/text/fixed_text_ops.h"
#include "platform/fs/file_system.h"

namespace {

CProfileManager* g_manager = nullptr;
char16_t g_profile_name_text[kProfileNameTextCapacity] = {};

bool IsNetworkGameType(uint32_t type) { return type == 3 || type == 4 || type == 6; }

}  // namespace

char16_t* GetProfileNameText() { return g_profile_name_text; }

bool IsReservedProfileName(const char16_t* name) {
  return name && FixedTextOps<char16_t>::StartsWith(name, kSettingsContainerName, false);
}

// --- life -------------------------------------------------------------------

CProfileManager::CProfileManager() { current_name_.Assign(kDefaultProfileName); }

CProfileManager::~CProfileManager() { summaries_.Clear(); }

CProfileManager* CProfileManager::Get() { return g_manager; }

CProfileManager* CreateProfileManager() {
  // Built by placement new in MemAlloc memory, which is why DestroyProfileManager calls the
  // destructor itself and frees with MemFree. A second call keeps the existing manager.
  if (!g_manager) g_manager = new (MemAlloc(sizeof(CProfileManager))) CProfileManager();
  CreateReplayUiState();
  return g_manager;
}

void DestroyProfileManager() {
  if (g_manager) {
    g_manager->ClearScoreList();
    g_manager->~CProfileManager();
    MemFree(g_manager);
    g_manager = nullptr;
  }
  DestroyReplayUiState();
}

// --- identity -----------------------------------------------------------------

uint32_t CProfileManager::GetCurrentIndex() const {
  for (uint32_t i = 0; i < list_count_; ++i) {
    if (list_[i].Equals(current_name_.Text())) return i;
  }
  // An unknown name also gives 0, the same as the first entry; ContainsProfileName tells the two
  // apart.
  return 0;
}

ProfileName CProfileManager::GetCurrentName() const {
  if (!HasCurrentProfile()) return ProfileName(u"Invalid");
  return current_.GetName();
}

ProfileName CProfileManager::GetProfileName(uint32_t index) const {
  return index < list_count_ ? list_[index] : work_.GetName();
}

bool CProfileManager::IsCurrentNameDefault() const { return current_name_.Equals(kDefaultProfileName); }

// Tests the name inside the record, whereas IsCurrentNameDefault tests current_name_, the one that
// SkipsDefaultSave goes by.
bool CProfileManager::IsRecordNameDefault() const { return current_.GetName().Equals(kDefaultProfileName); }

bool CProfileManager::ContainsProfileName(const char16_t* name) const {
  if (!name) return false;
  for (uint32_t i = 0; i < list_count_; ++i) {
    if (list_[i].Equals(name)) return true;
  }
  return false;
}

// --- options ---------------------------------------------------------------------

void CProfileManager::SetVideoOptions(const VideoOptions& video) {
  if (HasCurrentProfile()) current_.Options().video = video;
  Save();
}

void CProfileManager::SetAudioOptions(const AudioOptions& audio) {
  if (HasCurrentProfile()) current_.Options().audio = audio;
  Save();
}

void CProfileManager::SetControllerOptions(uint32_t word) {
  if (HasCurrentProfile()) current_.Options().controller.SetWord(word);
  Save();
}

void CProfileManager::SetOptions(const ProfileOptions& options) {
  if (HasCurrentProfile()) current_.SetOptions(options);
  Save();
}

void CProfileManager::SetMatchSettings(const MatchSettings& settings, bool save) {
  current_.Match().CopyFrom(settings);
  if (save) Save();
}

// --- progress -----------------------------------------------------------------------

// Each progress setter writes its field of the current profile's match
// settings (when there is a current profile) and saves when asked.
void CProfileManager::SetLastCampaign(uint32_t id, bool save) {
  if (HasCurrentProfile()) current_.Match().lastCampaign = id;
  if (save) Save();
}

void CProfileManager::SetLastLevel(uint32_t id, bool save) {
  if (HasCurrentProfile()) current_.Match().lastLevel = id;
  if (save) Save();
}

void CProfileManager::SetLastMatchCampaign(uint32_t id, bool save) {
  if (HasCurrentProfile()) current_.Match().lastMatchCampaign = id;
  if (save) Save();
}

void CProfileManager::SetLastMatchLevel(uint32_t id, bool save) {
  if (HasCurrentProfile()) current_.Match().lastMatchLevel = id;
  if (save) Save();
}

void CProfileManager::SetOptimatchCampaign(uint32_t id, bool save) {
  if (HasCurrentProfile()) current_.Match().optimatchCampaign = id;
  if (save) Save();
}

void CProfileManager::SetOptimatchLevel(uint32_t id, bool save) {
  if (HasCurrentProfile()) current_.Match().optimatchLevel = id;
  if (save) Save();
}

// Has no save of its own: the value reaches the disk with the next Save.
void CProfileManager::SetMatchExtra(uint32_t value) {
  if (HasCurrentProfile()) current_.Match().matchExtra = value;
}

uint32_t CProfileManager::GetLastLevel() const {
  return HasCurrentProfile() ? current_.GetMatchSettings().lastLevel : 0;
}
uint32_t CProfileManager::GetLastMatchLevel() const {
  return HasCurrentProfile() ? current_.GetMatchSettings().lastMatchLevel : 0;
}
uint32_t CProfileManager::GetOptimatchLevel() const {
  return HasCurrentProfile() ? current_.GetMatchSettings().optimatchLevel : 0;
}
uint32_t CProfileManager::GetMatchExtra() const {
  return HasCurrentProfile() ? current_.GetMatchSettings().matchExtra : 0;
}

// Reading can write: when the host does not know the stored campaign, the record is moved to the
// main campaign and saved. The level is replaced along with it, so that the two fields stay a
// matching pair.
uint32_t CProfileManager::GetLastCampaign() {
  if (!HasCurrentProfile()) return 0;
  if (!ProfileHost().ContainsCampaign(current_.Match().lastCampaign)) {
    SetLastCampaign(MainCampaignId(), false);
    SetLastLevel(DefaultLevelId(), true);
    Save();
  }
  return current_.Match().lastCampaign;
}

uint32_t CProfileManager::GetLastMatchCampaign() {
  if (!HasCurrentProfile()) return 0;
  if (!ProfileHost().ContainsCampaign(current_.Match().lastMatchCampaign)) {
    SetLastMatchCampaign(DefaultMatchCampaignId(), true);
    SetLastMatchLevel(DefaultMatchCampaignId(), true);
    Save();
  }
  return current_.Match().lastMatchCampaign;
}

uint32_t CProfileManager::GetOptimatchCampaign() {
  if (!HasCurrentProfile()) return 0;
  const uint32_t id = current_.Match().optimatchCampaign;
  // Id 0 counts as no choice and is returned as it is, without the repair.
  if (id != 0 && !ProfileHost().ContainsCampaign(id)) {
    SetOptimatchCampaign(DefaultMatchCampaignId(), true);
    SetOptimatchLevel(DefaultMatchCampaignId(), true);
    Save();
  }
  return current_.Match().optimatchCampaign;
}

// Network types go to the last-match fields, other play of an unflagged campaign to the
// last-campaign fields, and a flagged campaign outside network play is not recorded. The first
// setter gets false so that both fields reach the disk in the one Save of the second.
void CProfileManager::RecordProgress(uint32_t campaignId, uint32_t levelId, bool save) {
  IProfileHost& host = ProfileHost();
  if (IsNetworkGameType(host.NetworkGameType())) {
    SetLastMatchCampaign(campaignId, false);
    SetLastMatchLevel(levelId, save);
  } else if (!host.IsCurrentCampaignFlagged()) {
    SetLastCampaign(campaignId, false);
    SetLastLevel(levelId, save);
  }
}

// --- difficulty and masks -------------------------------------------------------------

void CProfileManager::SetDifficulty(uint32_t difficulty) {
  difficulty_chosen_ = 1;
  if (HasCurrentProfile()) {
    current_.SetDifficulty(difficulty);
    Save();
  }
  // The record takes the value as given, but the host receives it only in the range 0 to 2, with
  // or without a current profile.
  if (difficulty <= 2) ProfileHost().SetSideDifficulty(difficulty);
}

// A flagged campaign answers 1 whatever the profile holds; the test comes first, so it applies
// without a profile too.
uint32_t CProfileManager::GetDifficulty() const {
  if (ProfileHost().IsCurrentCampaignFlagged()) return 1;
  return HasCurrentProfile() ? current_.GetDifficulty() : 0;
}

void CProfileManager::UnlockLevel(uint32_t index) {
  if (HasCurrentProfile() && ProfileHost().SetupCampaignId() == MainCampaignId()) {
    current_.SetLevelBit(index);
    Save();
  }
}

void CProfileManager::UnlockLevelById(uint32_t levelId) {
  IProfileHost& host = ProfileHost();
  // The index is a position in the main campaign, so it would mean nothing while another campaign
  // is set up.
  if (host.SetupCampaignId() != MainCampaignId()) return;
  UnlockLevel(host.LevelIndex(MainCampaignId(), levelId));
}

void CProfileManager::UnlockAllLevels() {
  current_.SetAllLevelBits();
  Save();
}

bool CProfileManager::IsLevelUnlocked(uint32_t n) const {
  // Locks apply to the main campaign alone. This is tested before the profile, so other campaigns
  // are open even with no current profile.
  if (ProfileHost().SetupCampaignId() != MainCampaignId()) return true;
  if (!HasCurrentProfile()) return false;
  return current_.IsLevelUnlocked(n);
}

bool CProfileManager::CanRestartLevel(uint32_t levelId) const {
  IProfileHost& host = ProfileHost();
  if (host.SetupCampaignId() != MainCampaignId()) return true;
  // The unlock test is evaluated, but a restart of a main-campaign level is
  // allowed whatever it gives.
  (void)IsLevelUnlocked(host.LevelIndex(MainCampaignId(), levelId));
  return true;
}

bool CProfileManager::CanRestartLevel() const { return CanRestartLevel(ProfileHost().SetupLevelId()); }

uint32_t CProfileManager::GetCompletedLevelCount() const {
  return HasCurrentProfile() ? current_.CountCompletedLevels() : 0;
}

void CProfileManager::SetUnlockBit(int32_t bit) {
  if (!HasCurrentProfile()) return;
  current_.SetUnlockBit(bit);
  Save();
}

void CProfileManager::SetAllUnlockBits() { SetUnlockBit(-1); }

uint32_t CProfileManager::CountUnlockedExtras() const {
  return HasCurrentProfile() ? CountUnlockedExtrasAnyProfile() : 0;
}

uint32_t CountUnlockedExtrasAnyProfile() {
  CProfileManager* manager = CProfileManager::Get();
  if (!manager) return 0;
  const uint32_t n = ProfileHost().BonusItemCount();
  const uint32_t mask = manager->current_.UnlockMask();
  // Counts just the bits of existing bonus items: with n = 5 the filter is 0x1F, so an unlock mask
  // of 0x65 leaves 0x05 and the result is 2. From 32 items on the mask is taken whole, because
  // shifting a 32-bit value by 32 is undefined.
  const uint32_t bits = n >= 32 ? mask : (mask & ((1u << n) - 1));
  return static_cast<uint32_t>(std::popcount(bits));
}

// --- the profile file ----------------------------------------------------------------------

bool CProfileManager::SkipsDefaultSave() const { return save_default_ == 0 && IsCurrentNameDefault(); }

// True means that the profile, priority and score files were written, or that the save was skipped
// for the default name; a skip leaves save_done_ and save_ok_ untouched.
bool CProfileManager::Save() {
  if (SkipsDefaultSave()) return true;
  std::string folder;
  std::string path;
  bool ok = OpenSaveGame(kSaveRoot, current_.NameText(), kSaveGameOpenOrCreate, false, &folder) &&
            ContainerFilePath(folder, kProfileFileName, &path);
  if (ok) {
    uint8_t image[kProfileRecordSize];
    current_.WriteImage(image);
    uint8_t signature[kContentSignatureBytes];
    // Without a signature the file would never load again: keep the old one.
    ok = ComputeContentSignature(image + kProfileSignatureSize, kProfileRecordSize - kProfileSignatureSize,
                                 signature);
    if (ok) {
      // The image was taken before the signature was known, so the signature goes into both the
      // record and the image's leading bytes. The signed range starts after that field, since a
      // signature cannot cover itself.
      current_.SetSignature(signature);
      std::memcpy(image, signature, sizeof signature);
      ok = WriteWholeFile(path.c_str(), image, kProfileRecordSize);
    }
  }
  if (!ok) {
    save_done_ = 1;
    save_ok_ = 0;
    return false;
  }
  // Both files are attempted even if the first fails, and only after the profile file has been
  // written.
  const bool priorityOk = SavePriorityFile(*this);
  const bool scoreOk = SaveScoreFile(*this);
  save_done_ = 1;
  save_ok_ = (priorityOk && scoreOk) ? 1 : 0;
  return save_ok_ != 0;
}

// The record is filled before its companion files are checked, so its contents must not be relied
// on after a false result. A true changed means that saved games were dropped from the record in
// memory; the profile file still lists them until it is saved.
bool CProfileManager::Load(const char16_t* name, ProfileRecord* record, bool* changed) {
  bool ok = false;
  if (changed) *changed = false;
  std::string folder;
  std::string path;
  if (record && OpenSaveGame(kSaveRoot, name, kSaveGameOpenExisting, false, &folder) &&
      ContainerFilePath(folder, kProfileFileName, &path)) {
    // One byte more than a record: a longer file shows in the count.
    auto* image = static_cast<uint8_t*>(MemAlloc(kProfileRecordSize + 1));
    uint32_t size = 0;
    // The order of the tests guards ReadImage: it runs only on bytes of the exact length whose
    // signature matched.
    ok = ReadWholeFile(path.c_str(), image, kProfileRecordSize + 1, &size) && size == kProfileRecordSize &&
         ContentSignatureMatches(image, image + kProfileSignatureSize,
                                 kProfileRecordSize - kProfileSignatureSize) &&
         record->ReadImage(image, size);
    MemFree(image);
    bool removed = false;
    ok = ok && VerifyProfileFiles(record, &removed);
    if (changed) *changed = removed;
  }
  if (!ok) load_failed_ = 1;
  return ok;
}

// Goes through the priority and score files, saved games, carry-overs and replays, and the first
// failed check refuses the whole profile. Saved games removed before that point stay removed from
// the record.
bool CProfileManager::VerifyProfileFiles(ProfileRecord* record, bool* changed) {
  if (changed) *changed = false;
  if (!record) return false;
  CBitBuffer buffer(kVerifyBufferBytes);
  auto check = [&](const char* name) {
    buffer.SetPosition(0);
    return ReadSignedStream(*record, name, &buffer);
  };
  if (!check(kPriorityFileName) || !check(kScoreFileName)) return false;

  // The loop header has no step because a removal moves the next entry into the freed place: with
  // three games and the flag on index 1, the former index 2 is next found at 1.
  for (uint32_t i = 0; i < record->SavedGameCount();) {
    if (record->GetSavedGameFlag(i)) {
      // Saved games made during a network session do not outlive it.
      if (DeleteContainerFile(*record, record->GetSavedGameName(i))) {
        record->RemoveSavedGameAt(i);
        if (changed) *changed = true;
        continue;
      }
      // A flagged file that cannot be deleted stays listed and is passed over unchecked, so it
      // does not fail the profile.
      ++i;
      continue;
    }
    if (!check(record->GetSavedGameName(i))) return false;
    ++i;
  }
  for (uint32_t i = 0; i < record->CarryOverCount(); ++i) {
    if (!check(record->GetCarryOverName(i))) return false;
  }
  std::string folder;
  // The folder serves the snapshot test below, so without replays the container is not opened.
  if (record->ReplayCount() != 0 &&
      !OpenSaveGame(kSaveRoot, record->NameText(), kSaveGameOpenExisting, false, &folder)) {
    return false;
  }
  for (uint32_t i = 0; i < record->ReplayCount(); ++i) {
    const std::string name = NarrowSaveName(record->GetReplay(i)->name);
    if (!check(name.c_str())) return false;
    const std::string snapshot = name + "_S";
    std::string path;
    // A snapshot may be absent, but one that exists must pass the same check as its replay.
    if (ContainerFilePath(folder, snapshot.c_str(), &path) && platform::Files().FileExists(path) &&
        !check(snapshot.c_str())) {
      return false;
    }
  }
  return true;
}
