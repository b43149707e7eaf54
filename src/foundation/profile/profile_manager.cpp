/*
 * Holds the single profile manager, changes the current profile record and moves it to and from
 * signed files in a save container. Most setters write to current_ and then call Save, which
 * passes MaySave and ends in SaveCurrent; that writes the profile file first, then the priority
 * and score files. Load works the other way, into a record the caller owns, and VerifyProfileFiles
 * then drops list entries whose files fail their check. profile_loaded_ links the two directions:
 * until a profile is loaded or created, ordinary saves are refused. CreateProfileManager has to
 * run before Get returns a manager.
 */
#include "foundation/profile/profile_manager.h"

#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "foundation/profile/profile_host.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/replay_ui_state.h"
#include "foundation/profile/save_storage.h"
#include "foundation/profile/signed_stream.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_buffer.h"
#include "core/text/fixed_text_ops.h"
#include "core/debug/log.h"
#include "platform/fs/file_system.h"
#include "platform/save/save_file_write.h"

namespace {

CProfileManager* g_manager = nullptr;
// One buffer for the whole program: the profile name being edited is exchanged through it, and
// PrepareNewProfile and CreateDefaultProfile overwrite it.
char16_t g_profile_name_text[kProfileNameTextCapacity] = {};

// RecordProgress uses this to choose between the match fields and the campaign fields. Type 5 is
// not in the set, so the test cannot be turned into a range from 3 to 6.
bool IsNetworkGameType(uint32_t type) { return type == 3 || type == 4 || type == 6; }

}  // namespace

char16_t* GetProfileNameText() { return g_profile_name_text; }

// A prefix test, so longer names that begin with the settings name are reserved too.
// EnumerateProfiles would take such a container for the settings. Null gives false.
bool IsReservedProfileName(const char16_t* name) {
  return name && FixedTextOps<char16_t>::StartsWith(name, kSettingsContainerName, false);
}

// --- life -------------------------------------------------------------------

CProfileManager::CProfileManager() { current_name_.Assign(kDefaultProfileName); }

CProfileManager::~CProfileManager() { summaries_.clear(); }

CProfileManager* CProfileManager::Get() { return g_manager; }

// A repeated call returns the existing manager, but CreateReplayUiState runs on each call.
CProfileManager* CreateProfileManager() {
  if (!g_manager) g_manager = new (MemAlloc(sizeof(CProfileManager))) CProfileManager();
  CreateReplayUiState();
  return g_manager;
}

// The manager was built by placement new in MemAlloc memory, so it needs the explicit destructor
// call and MemFree; delete would not match. Clearing the pointer makes Get return null and lets a
// later create start afresh.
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
  // 0 is also the answer for a name that is not listed and for an empty list, so it does not prove
  // that the first profile is current.
  return 0;
}

ProfileName CProfileManager::GetCurrentName() const {
  if (!HasCurrentProfile()) return ProfileName(u"Invalid");
  return current_.GetName();
}

// An index past the list gives the name in work_, the profile being prepared, rather than an
// error.
ProfileName CProfileManager::GetProfileName(uint32_t index) const {
  return index < list_count_ ? list_[index] : work_.GetName();
}

bool CProfileManager::IsCurrentNameDefault() const { return current_name_.Equals(kDefaultProfileName); }

// Looks at the record in memory, while IsCurrentNameDefault looks at the selected name. The two
// can differ for a while, as in CreateProfile, which replaces current_ well before current_name_.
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
  // Only the assignment depends on a current profile. Save is called regardless and makes its own
  // decision; the other option setters follow the same pattern.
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

// Copies the settings even when there is no current profile, unlike the single-field setters
// below.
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

void CProfileManager::SetCustomMatchCampaign(uint32_t id, bool save) {
  if (HasCurrentProfile()) current_.Match().customMatchCampaign = id;
  if (save) Save();
}

void CProfileManager::SetCustomMatchLevel(uint32_t id, bool save) {
  if (HasCurrentProfile()) current_.Match().customMatchLevel = id;
  if (save) Save();
}

// Does not save; the value reaches the file with the next save that some other change causes.
void CProfileManager::SetMatchExtra(uint32_t value) {
  if (HasCurrentProfile()) current_.Match().matchExtra = value;
}

uint32_t CProfileManager::GetLastLevel() const {
  return HasCurrentProfile() ? current_.GetMatchSettings().lastLevel : 0;
}
uint32_t CProfileManager::GetLastMatchLevel() const {
  return HasCurrentProfile() ? current_.GetMatchSettings().lastMatchLevel : 0;
}
uint32_t CProfileManager::GetCustomMatchLevel() const {
  return HasCurrentProfile() ? current_.GetMatchSettings().customMatchLevel : 0;
}
uint32_t CProfileManager::GetMatchExtra() const {
  return HasCurrentProfile() ? current_.GetMatchSettings().matchExtra : 0;
}

// Not a plain getter: if the host does not know the stored campaign, the main campaign and its
// default level replace it and are saved. Hence it is not const.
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

uint32_t CProfileManager::GetCustomMatchCampaign() {
  if (!HasCurrentProfile()) return 0;
  const uint32_t id = current_.Match().customMatchCampaign;
  // 0 is returned as it is, without asking the host; only a nonzero id that the host does not know
  // is replaced.
  if (id != 0 && !ProfileHost().ContainsCampaign(id)) {
    SetCustomMatchCampaign(DefaultMatchCampaignId(), true);
    SetCustomMatchLevel(DefaultMatchCampaignId(), true);
    Save();
  }
  return current_.Match().customMatchCampaign;
}

// Network game types record into the last-match fields, others into the last-campaign fields
// unless the campaign is flagged, in which case nothing is recorded. The first setter gets false
// and the second gets `save`, so both fields go out in one write.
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
  // Set even without a current profile, so the choice is remembered although no record holds it.
  difficulty_chosen_ = 1;
  if (HasCurrentProfile()) {
    current_.SetDifficulty(difficulty);
    Save();
  }
  // The host is given 0, 1 and 2 only; a 3 would go to the record but not to the host.
  if (difficulty <= 2) ProfileHost().SetSideDifficulty(difficulty);
}

// A flagged campaign gives 1 whatever the profile holds, and this is tested before the profile.
uint32_t CProfileManager::GetDifficulty() const {
  if (ProfileHost().IsCurrentCampaignFlagged()) return 1;
  return HasCurrentProfile() ? current_.GetDifficulty() : 0;
}

// Level bits belong to the main campaign, so the call does nothing while another campaign is set
// up.
void CProfileManager::UnlockLevel(uint32_t index) {
  if (HasCurrentProfile() && ProfileHost().SetupCampaignId() == MainCampaignId()) {
    current_.SetLevelBit(index);
    Save();
  }
}

void CProfileManager::UnlockLevelById(uint32_t levelId) {
  IProfileHost& host = ProfileHost();
  if (host.SetupCampaignId() != MainCampaignId()) return;
  UnlockLevel(host.LevelIndex(MainCampaignId(), levelId));
}

void CProfileManager::UnlockAllLevels() {
  current_.SetAllLevelBits();
  Save();
}

// Other campaigns have no locks, so each of their levels counts as unlocked, even without a
// profile. In the main campaign a missing profile means locked.
bool CProfileManager::IsLevelUnlocked(uint32_t n) const {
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

// -1 is not a bit position here but the value that asks the record for all bits. It goes through
// SetUnlockBit to get the same profile test and save.
void CProfileManager::SetAllUnlockBits() { SetUnlockBit(-1); }

uint32_t CProfileManager::CountUnlockedExtras() const {
  return HasCurrentProfile() ? CountUnlockedExtrasAnyProfile() : 0;
}

// Leaves out the current-profile test that CountUnlockedExtras makes, and counts from whatever
// record is in memory. Without a manager the answer is 0.
uint32_t CountUnlockedExtrasAnyProfile() {
  CProfileManager* manager = CProfileManager::Get();
  if (!manager) return 0;
  const uint32_t n = ProfileHost().BonusItemCount();
  const uint32_t mask = manager->current_.UnlockMask();
  // Bits beyond the number of items are masked out: with n = 5 the mask is 31, so 0b1100101
  // becomes 0b00101 and counts as 2. From 32 on the shift would be undefined, so the whole mask is
  // used.
  const uint32_t bits = n >= 32 ? mask : (mask & ((1u << n) - 1));
  return static_cast<uint32_t>(std::popcount(bits));
}

// --- the profile file ----------------------------------------------------------------------

bool CProfileManager::SkipsDefaultSave() const { return save_default_ == 0 && IsCurrentNameDefault(); }

// `why` continues the sentence after the file name, as in "has 12 bytes", so callers pass a phrase
// that begins with a verb. The full path is added only if the container can be opened.
void CProfileManager::ReportProfileFile(const ProfileRecord& record, const char* fileName, const std::string& why,
                                        const char* consequence) const {
  const std::string profile = NarrowSaveName(record.NameText());
  std::string folder;
  std::string path;
  std::string where;
  if (OpenSaveGame(kSaveRoot, record.NameText(), kSaveGameOpenExisting, false, &folder) &&
      ContainerFilePath(folder, fileName, &path)) {
    where = " ('" + HostPathOf(path) + "')";
  }
  LOG_ERROR(logcat::kApp, "profile '%s': file '%s'%s %s; %s", profile.c_str(), fileName, where.c_str(),
            why.c_str(), consequence);
}

// The gate for ordinary saves. The missing-profile message is logged once, as setters may call
// this many times.
bool CProfileManager::MaySave() {
  if (!IsSaveStorageOn()) return false;  // said once when the storage was turned off
  if (profile_loaded_) return true;
  // The record is no player's profile (none was loaded or made): writing it
  // would make a profile nobody chose.
  if (!reported_no_profile_) {
    LOG_ERROR(logcat::kApp, "no player profile is loaded; progress and options are not saved");
    reported_no_profile_ = 1;
  }
  return false;
}

bool CProfileManager::Save() { return SaveCurrent(false); }

bool CProfileManager::SaveCurrent(bool makeContainer) {
  // A skipped default profile counts as success and leaves save_done_ and save_ok_ untouched. The
  // test uses the selected name, not the name in the record.
  if (SkipsDefaultSave()) return true;
  save_done_ = 1;
  // Cleared first, so that each early return below leaves the save marked as failed.
  save_ok_ = 0;
  // CreateProfile passes makeContainer before profile_loaded_ is set, so MaySave must not be asked
  // then. The storage test that it would have made follows separately.
  if (!makeContainer && !MaySave()) return false;
  if (!IsSaveStorageOn()) return false;
  std::string folder;
  std::string path;
  bool ok = OpenSaveGame(kSaveRoot, current_.NameText(), makeContainer ? kSaveGameOpenOrCreate : kSaveGameOpenExisting,
                         false, &folder) &&
            ContainerFilePath(folder, kProfileFileName, &path);
  if (!ok) {
    if (!makeContainer) {
      LOG_ERROR(logcat::kApp, "could not save the profile '%s': it has no save container",
                NarrowSaveName(current_.NameText()).c_str());
    }
    return false;
  }
  uint8_t image[kProfileRecordSize];
  current_.WriteImage(image);
  uint8_t signature[kContentSignatureBytes];
  // Without a signature the file would never load again: keep the old one.
  if (!ComputeContentSignature(image + kProfileSignatureSize, kProfileRecordSize - kProfileSignatureSize,
                               signature)) {
    LOG_ERROR(logcat::kApp, "could not save the profile '%s': it cannot be signed",
              NarrowSaveName(current_.NameText()).c_str());
    return false;
  }
  current_.SetSignature(signature);
  // The signature covers only the bytes behind it, so putting it at the front of the image does
  // not invalidate it.
  std::memcpy(image, signature, sizeof signature);
  if (!WriteWholeFile(path.c_str(), image, kProfileRecordSize)) return false;
  // Both files are tried even if the first one fails, and success needs both. A failed write of
  // the profile file returns before either is touched.
  const bool priorityOk = SavePriorityFile(*this);
  const bool scoreOk = SaveScoreFile(*this);
  save_done_ = 1;
  save_ok_ = (priorityOk && scoreOk) ? 1 : 0;
  return save_ok_ != 0;
}

// Fills the caller's record and leaves current_ alone. A failure sets load_failed_, but success
// does not clear it; the caller has to do that before a new attempt.
bool CProfileManager::Load(const char16_t* name, ProfileRecord* record, bool* changed) {
  bool ok = false;
  if (changed) *changed = false;
  std::string folder;
  std::string path;
  std::string why;
  const std::string profile = NarrowSaveName(name);
  if (!record || !IsSaveStorageOn()) {
    // Nothing to say: without storage there is nothing to load.
  } else if (!OpenSaveGame(kSaveRoot, name, kSaveGameOpenExisting, false, &folder, &why)) {
    LOG_ERROR(logcat::kApp, "profile '%s' cannot be loaded: %s", profile.c_str(), why.c_str());
  } else if (ContainerFilePath(folder, kProfileFileName, &path)) {
    // One byte more than a record: a longer file shows in the count.
    auto* image = static_cast<uint8_t*>(MemAlloc(kProfileRecordSize + 1));
    uint32_t size = 0;
    if (!ReadWholeFile(path.c_str(), image, kProfileRecordSize + 1, &size, &why)) {
      // why says it
    } else if (size != kProfileRecordSize) {
      // The read stops one byte past a record, so a larger count is a lower limit and the message
      // says "or more".
      why = "has " + std::to_string(size) + (size > kProfileRecordSize ? " or more" : "") + " bytes, not " +
            std::to_string(kProfileRecordSize);
    } else if (!ContentSignatureMatches(image, image + kProfileSignatureSize,
                                        kProfileRecordSize - kProfileSignatureSize)) {
      why = "does not verify (it is damaged)";
    } else if (!record->ReadImage(image, size)) {
      why = "holds counts or names out of range";
    } else {
      ok = true;
    }
    MemFree(image);
    if (!ok) {
      LOG_ERROR(logcat::kApp, "profile '%s': file '%s' ('%s') %s; the profile is not used and is left as it is",
                profile.c_str(), kProfileFileName, HostPathOf(path).c_str(), why.c_str());
    }
    bool removed = false;
    // The files a profile lists are checked only once its own record is accepted, because their
    // names come from that record.
    ok = ok && VerifyProfileFiles(record, &removed);
    if (changed) *changed = removed;
  }
  if (!ok) load_failed_ = 1;
  return ok;
}

// False means a null record or a container that cannot be opened. Damaged files only shorten the
// lists, and the result stays true. `changed` is set only when a flagged saved game is deleted,
// not when an entry is dropped for a failed check.
bool CProfileManager::VerifyProfileFiles(ProfileRecord* record, bool* changed) {
  if (changed) *changed = false;
  if (!record) return false;
  std::string folder;
  std::string why;
  if (!OpenSaveGame(kSaveRoot, record->NameText(), kSaveGameOpenExisting, false, &folder, &why)) {
    LOG_ERROR(logcat::kApp, "profile '%s' cannot be checked: %s", NarrowSaveName(record->NameText()).c_str(),
              why.c_str());
    return false;
  }
  CBitBuffer buffer(kVerifyBufferBytes);
  auto check = [&](const char* name, std::string* error) {
    // One buffer serves all checks, so its position goes back to the start before each file.
    buffer.SetPosition(0);
    return ReadSignedStream(*record, name, &buffer, nullptr, error);
  };

  // The score and priority files: a missing one starts empty; a damaged one
  // is kept aside under another name, so that the next save does not
  // overwrite what may still be recovered from it.
  for (const char* name : {kPriorityFileName, kScoreFileName}) {
    // The exact text "missing" separates an absent file from a damaged one. If ReadSignedStream
    // worded it differently, an absent file would be reported as damaged.
    if (check(name, &why) || why == "missing") continue;
    std::string from;
    std::string to;
    const std::string aside = std::string(name) + kDamagedFileSuffix;
    std::string moveError;
    if (ContainerFilePath(folder, name, &from) && ContainerFilePath(folder, aside.c_str(), &to) &&
        platform::MoveSaveFile(from, to, &moveError)) {
      ReportProfileFile(*record, name, why, ("it is kept as '" + aside + "' and the profile goes on without it").c_str());
    } else {
      ReportProfileFile(*record, name, why, "the profile goes on without it");
    }
  }

  // Saved games and carry-over files are stored under their names in lower
  // case; a file stored under the listed name itself takes that name.
  auto takeFoldedName = [&](const char* listed) {
    const std::string file = SavedGameFileName(listed);
    std::string from;
    std::string to;
    // Moves only if the lower-case name is still free, so an existing file is not overwritten. The
    // lower-case name is returned even if the move fails, and the check that follows then decides.
    if (file != listed && ContainerFilePath(folder, listed, &from) && ContainerFilePath(folder, file.c_str(), &to) &&
        !platform::Files().FileExists(to) && platform::Files().FileExists(from)) {
      platform::MoveSaveFile(from, to);
    }
    return file;
  };

  // Each listed file that does not verify is dropped from its list and left
  // on disk; the rest of the profile loads.
  for (uint32_t i = 0; i < record->SavedGameCount();) {
    const std::string file = takeFoldedName(record->GetSavedGameName(i));
    if (record->GetSavedGameFlag(i)) {
      // Saved games made during a network session do not outlive it.
      if (DeleteContainerFile(*record, file.c_str())) {
        // i stays where it is after a removal, because the next entry takes its place: with A, B,
        // C and i = 1, removing B leaves C at 1. The other loops rely on this too.
        record->RemoveSavedGameAt(i);
        if (changed) *changed = true;
        continue;
      }
      // The file could not be deleted, so its entry stays listed, unchecked, and the next load
      // tries again.
      ++i;
      continue;
    }
    if (!check(file.c_str(), &why)) {
      ReportProfileFile(*record, file.c_str(), why, "the saved game is dropped from the profile's list");
      record->RemoveSavedGameAt(i);
      continue;
    }
    ++i;
  }
  for (uint32_t i = 0; i < record->CarryOverCount();) {
    const std::string file = takeFoldedName(record->GetCarryOverName(i));
    if (!check(file.c_str(), &why)) {
      ReportProfileFile(*record, file.c_str(), why, "the carry-over file is dropped from the profile's list");
      record->RemoveCarryOverAt(i);
      continue;
    }
    ++i;
  }
  for (uint32_t i = 0; i < record->ReplayCount();) {
    // A copy of the name, because RemoveReplay below is given this text while it removes the entry
    // that holds the original.
    const std::u16string wide(record->GetReplay(i)->name);
    const std::string name = NarrowSaveName(wide.c_str());
    const std::string snapshot = name + "_S";
    std::string path;
    bool ok = check(name.c_str(), &why);
    const char* file = name.c_str();
    // The "_S" file is optional: it is checked only if it exists, but a damaged one drops the
    // whole replay. `file` then points to the one that failed, for the report.
    if (ok && ContainerFilePath(folder, snapshot.c_str(), &path) && platform::Files().FileExists(path) &&
        !check(snapshot.c_str(), &why)) {
      ok = false;
      file = snapshot.c_str();
    }
    if (!ok) {
      ReportProfileFile(*record, file, why, "the replay is dropped from the profile's list");
      record->RemoveReplay(wide.c_str());
      continue;
    }
    ++i;
  }
  return true;
}
