#pragma once
// The profile manager: the one owner of the player profiles. It keeps the
// list of profiles found in save storage, the record of the current profile
// (the file "Profile" of its container), a work record for a profile being
// made, the settings image (the settings container's file, which names the
// profile used last), the current profile's score and priority data, and the
// flags through which the front end learns how the last save went.
//
// Every setter writes through to storage at once with Save (or leaves that to
// its save flag). Signed files are integrity checks: every count and name
// read from them is still bounded before use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/profile/profile_record.h"
#include "foundation/profile/score_records.h"
#include "foundation/profile/signed_stream.h"

class CBitBuffer;
struct ReplayUiState;

// Names with a fixed meaning.
inline constexpr const char16_t* kDefaultProfileName = u"Default";
inline constexpr const char16_t* kSettingsContainerName = u"Profile-Settings";
inline constexpr const char* kSettingsFileName = "Profile-Settings";
inline constexpr const char* kSaveImageFileName = "saveimage.img";
inline constexpr const char* kProfileFileName = "Profile";
inline constexpr const char* kScoreFileName = "Score";
inline constexpr const char* kPriorityFileName = "Priority";
// A score or priority file that does not verify is kept under its name with
// this ending, so that the next save does not overwrite it.
inline constexpr const char* kDamagedFileSuffix = ".damaged";

// The text the front end edits when the player names a new profile.
inline constexpr size_t kProfileNameTextCapacity = 64;
char16_t* GetProfileNameText();

// Whether a profile may not take this name: names that begin with the settings
// container's name would be taken for the settings container.
bool IsReservedProfileName(const char16_t* name);

class CProfileManager : public SaveFlags {
 public:
  static constexpr uint32_t kMaxProfiles = 17;
  static constexpr uint32_t kSettingsVersion = 28;
  static constexpr uint32_t kSettingsFileSize = 60;
  static constexpr uint32_t kVerifyBufferBytes = 320000;
  static constexpr uint32_t kStartupBlocks = 389;

  // The manager made by CreateProfileManager, or null.
  static CProfileManager* Get();

  CProfileManager();
  ~CProfileManager();
  CProfileManager(const CProfileManager&) = delete;
  CProfileManager& operator=(const CProfileManager&) = delete;

  // --- identity -----------------------------------------------------------
  // Position of the current profile name in the list; 0 when absent or empty.
  uint32_t GetCurrentIndex() const;
  // The current record's name, or "Invalid" when no profile is current.
  ProfileName GetCurrentName() const;
  uint32_t GetProfileCount() const { return list_count_; }
  // The listed name, or the work record's name for an index out of range.
  ProfileName GetProfileName(uint32_t index) const;
  // The manager's current profile name (kept in the settings image).
  const ProfileName& CurrentProfileName() const { return current_name_; }
  void SetCurrentProfileName(const char16_t* name) { current_name_.Assign(name); }
  bool IsCurrentNameDefault() const;
  bool IsRecordNameDefault() const;
  ProfileRecord* GetCurrentRecord() { return &current_; }
  ProfileRecord* GetWorkRecord() { return &work_; }
  MatchSettings* GetMatchSettings() { return &current_.Match(); }
  ProfileOptions* GetOptions() { return &current_.Options(); }
  AudioOptions* GetAudioOptions() { return &current_.Options().audio; }
  ControllerOptions* GetControllerOptions() { return &current_.Options().controller; }

  // --- options (stored when a profile is current, then saved) --------------
  void SetVideoOptions(const VideoOptions& video);
  void SetAudioOptions(const AudioOptions& audio);
  void SetControllerOptions(uint32_t word);
  void SetOptions(const ProfileOptions& options);
  // Stored even without a current profile; saved only when `save` is set.
  void SetMatchSettings(const MatchSettings& settings, bool save);

  // --- progress -------------------------------------------------------------
  void SetLastCampaign(uint32_t id, bool save);
  void SetLastLevel(uint32_t id, bool save);
  void SetLastMatchCampaign(uint32_t id, bool save);
  void SetLastMatchLevel(uint32_t id, bool save);
  void SetCustomMatchCampaign(uint32_t id, bool save);
  void SetCustomMatchLevel(uint32_t id, bool save);
  void SetMatchExtra(uint32_t value);
  uint32_t GetLastLevel() const;
  uint32_t GetLastMatchLevel() const;
  uint32_t GetCustomMatchLevel() const;
  uint32_t GetMatchExtra() const;
  // These replace an id that the campaign list no longer holds (and save).
  uint32_t GetLastCampaign();
  uint32_t GetLastMatchCampaign();
  uint32_t GetCustomMatchCampaign();
  void RecordProgress(uint32_t campaignId, uint32_t levelId, bool save);

  // --- difficulty -------------------------------------------------------------
  void SetDifficulty(uint32_t difficulty);
  uint32_t GetDifficulty() const;
  bool IsDifficultyChosen() const { return difficulty_chosen_ != 0; }
  void SetDifficultyChosen(bool chosen) { difficulty_chosen_ = chosen ? 1 : 0; }

  // --- progress and unlock masks ---------------------------------------------
  void UnlockLevel(uint32_t index);
  void UnlockLevelById(uint32_t levelId);
  void UnlockAllLevels();
  bool IsLevelUnlocked(uint32_t n) const;
  bool CanRestartLevel(uint32_t levelId) const;
  // The same for the game-setup record's level.
  bool CanRestartLevel() const;
  uint32_t GetCompletedLevelCount() const;
  void SetUnlockBit(int32_t bit);
  void SetAllUnlockBits();
  uint32_t CountUnlockedExtras() const;

  // --- flags ------------------------------------------------------------------
  bool IsSaveDone() const { return save_done_ != 0; }
  bool IsSaveOk() const { return save_ok_ != 0; }
  void SetSaveDone(bool done) { save_done_ = done ? 1 : 0; }
  void SetSaveOk(bool ok) { save_ok_ = ok ? 1 : 0; }
  bool GetAuxFlag() const { return aux_flag_ != 0; }
  void SetAuxFlag(bool flag) { aux_flag_ = flag ? 1 : 0; }
  bool IsLoadFailed() const { return load_failed_ != 0; }
  // Whether profile files are written for an empty profile name too (set
  // when the manager is built).
  bool WritesWithoutName() const { return save_default_ != 0; }
  void ClearLoadFailed() { load_failed_ = 0; }
  bool IsSettingsLoaded() const { return settings_loaded_ != 0; }
  bool IsSettingsCorrupt() const { return settings_corrupt_ != 0; }
  bool IsSettingsVersionMismatch() const { return settings_version_mismatch_ != 0; }
  bool IsSettingsCreated() const { return settings_created_ != 0; }
  void ClearSettingsCreated() { settings_created_ = 0; }
  bool IsListFull() const { return list_full_ != 0; }
  // Set by the front end's name entry when a new profile is to be made;
  // taken by the creation page.
  bool IsCreateRequested() const { return create_request_ != 0; }
  void SetCreateRequest(bool on) { create_request_ = on ? 1 : 0; }

  // --- the profile file ----------------------------------------------------------
  // Writes the current record as "Profile" with its signature, then the
  // priority and score files. True when all three were written; the save-done
  // and save-ok flags report the same. Only a profile that was loaded or
  // made is written, into its existing container (making a profile makes
  // the container); a failed save is logged with the file and the reason.
  bool Save();
  // Loads the profile `name` into `record`: the file must be exactly 10,796
  // bytes, its signature must match and its counts and names must be in
  // bounds; then the files it lists are checked. Failure is logged with the
  // profile, the file and the reason, and sets the load-failed flag; nothing
  // in the container is changed. `changed` is set when saved games made in a
  // network session were removed.
  bool Load(const char16_t* name, ProfileRecord* record, bool* changed);
  // Checks the files a loaded record lists. A listed file that does not
  // verify is dropped from its list (and left in the container) and logged;
  // a damaged "Score" or "Priority" file is kept aside (kDamagedFileSuffix)
  // and the profile goes on without it. False only when the container itself
  // cannot be opened.
  bool VerifyProfileFiles(ProfileRecord* record, bool* changed);
  // Whether the current record is a player's profile (loaded or made).
  bool IsProfileLoaded() const { return profile_loaded_ != 0; }

  // --- scores and priorities --------------------------------------------------------
  bool RecordLevelScore();
  void LoadScoreForLevel(uint32_t levelId);
  void LoadScoreList();
  const ScoreSummary* FindScoreSummary(uint32_t levelId) const;
  void ClearScoreList() { summaries_.clear(); }
  uint32_t ScoreSummaryCount() const { return static_cast<uint32_t>(summaries_.size()); }
  // The level score of the game-setup record's level / of `levelId`
  // (reloaded first when it holds another level).
  const ScoreRecord* GetLevelScore();
  const ScoreRecord* GetLevelScoreFrom(uint32_t levelId);
  ScoreRecord* LevelScore() { return &level_score_; }
  const ScoreRecord* GetScoreTotals() const { return &score_totals_; }
  void AccumulateScore(const ScoreRecord& record);
  bool LoadPriorityFile();
  void AddPriorityRecordForLevel();
  const PriorityEntry* GetPriorityEntry(uint32_t factionHash);
  void SetPriorityEntry(const PriorityEntry& entry);
  uint32_t PriorityCount() const { return priority_count_; }
  const PriorityRecord* GetPriorityRecord(uint32_t index) const;

  // --- saved games and replays -----------------------------------------------------
  bool SaveCampaignGame(CBitBuffer* stream);
  bool SaveCampaignCarryOver(CBitBuffer* stream);
  bool FindCampaignSave(uint32_t campaignId, bool* fromNetwork);
  bool HasCampaignSave();
  bool IsCampaignSaveFromNetwork();
  bool DeleteCampaignSave();
  bool ReadCampaignSave(CBitBuffer* stream);
  bool ReadCampaignCarryOver(CBitBuffer* stream);

  bool SaveReplay(CBitBuffer* stream, const char16_t* name);
  void SaveCurrentRecording();
  bool ReadReplay(CBitBuffer* stream, const char16_t* name);
  bool ReadReplayByIndex(CBitBuffer* stream, uint32_t index);
  bool ReadReplaySnapshot(CBitBuffer* stream, const char16_t* name);
  // Delete the replay's file and, when that succeeds, its record (and save
  // the profile). The start snapshot "_S" stays. True in every case.
  bool DeleteReplay(const char16_t* name);
  bool DeleteReplayByIndex(uint32_t index);
  uint32_t GetReplayCount() const { return current_.ReplayCount(); }
  const ReplayRecord* GetReplayRecord(uint32_t index) const { return current_.GetReplay(index); }
  bool ReplayExists(const char16_t* name) const { return current_.ReplayExists(name); }
  uint32_t GetReplayLevel(const char16_t* name) const { return current_.GetReplayLevel(name); }
  uint32_t GetReplayDifficulty(const char16_t* name) const { return current_.GetReplayDifficulty(name); }
  bool ReplayNameTextExists() const;

  // --- profile list, settings and selection --------------------------------------------
  void EnumerateProfiles();
  void MoveDefaultProfileFirst();
  bool InitProfiles(bool settingsCreatedValue);
  void CreateSettings();
  void SaveSettings();
  void DeleteSettingsContainer();
  void DeleteAllProfiles();
  void SelectProfile(uint32_t index);
  void LoadProfileAt(uint32_t index);
  // Selects the first listed profile of that name; false when none is listed.
  bool SelectProfileByName(const char16_t* name);
  void SelectSnapshotProfile();
  void SnapshotCurrentName() { snapshot_name_.Assign(current_name_); }
  bool IsSnapshotCurrent() const { return snapshot_name_.Equals(current_name_.Text()); }
  bool PrepareNewProfile();
  // Takes the work record's name from the profile-name text; true when that
  // name cannot be used: it is listed already, empty or reserved.
  bool SetNewProfileNameFromText();
  void CreateProfile(bool force);
  void CreateDefaultProfile();
  void DeleteProfile(const ProfileName& name);
  void DeleteCurrentProfileContainer();
  bool ContainsProfileName(const char16_t* name) const;
  bool HasDefaultProfile() const { return ContainsProfileName(kDefaultProfileName); }

 private:
  friend bool SaveScoreFile(CProfileManager& manager);
  friend bool SavePriorityFile(CProfileManager& manager);
  friend bool WriteScoreStream(CProfileManager& manager, const ProfileRecord& record, CBitBuffer* stream);
  friend bool WritePriorityStream(CProfileManager& manager, const ProfileRecord& record, CBitBuffer* stream);
  friend uint32_t CountUnlockedExtrasAnyProfile();

  bool HasCurrentProfile() const { return list_count_ != 0 && GetCurrentIndex() < list_count_; }
  bool SkipsDefaultSave() const;
  bool SaveCurrent(bool makeContainer);
  // Whether the current record may be written: the storage is in use and the
  // record is a player's profile (else said once).
  bool MaySave();
  void ReportProfileFile(const ProfileRecord& record, const char* fileName, const std::string& why,
                         const char* consequence) const;
  bool WriteSignedFileFlags(const ProfileRecord& record, const char* fileName, CBitBuffer* stream);
  bool SaveCampaignFile(CBitBuffer* stream, bool carryOver);
  bool ReadSettingsFile(const char* path, std::string* why);
  void ReportUnreadableContainers() const;
  bool WriteSettingsFile(const std::string& path);
  void AppendProfileName(const char16_t* name);

  ProfileRecord work_;
  ProfileName list_[kMaxProfiles];
  uint32_t list_count_ = 0;
  ProfileRecord current_;
  uint8_t load_failed_ = 0;
  uint8_t settings_loaded_ = 0;
  uint8_t settings_corrupt_ = 0;
  // Settings image: signature, version and the current profile name.
  uint8_t settings_signature_[20] = {};
  uint32_t settings_version_ = kSettingsVersion;
  ProfileName current_name_;
  uint8_t aux_flag_ = 0;
  uint8_t difficulty_chosen_ = 0;
  uint8_t settings_version_mismatch_ = 0;
  PriorityRecord priorities_[kMaxPriorityRecords];
  uint32_t priority_count_ = 0;
  ScoreRecord level_score_;
  ScoreRecord score_totals_;
  uint8_t save_default_ = 1;
  ProfileName snapshot_name_;
  uint8_t list_full_ = 0;
  uint8_t settings_created_ = 0;
  // The score summaries live in the runtime heap: the manager outlives every
  // engine-heap reset, and so must they.
  std::vector<ScoreSummary> summaries_;
  uint8_t profile_loaded_ = 0;
  uint8_t reported_no_profile_ = 0;
  uint8_t create_request_ = 0;
};

// Builds the manager and the replay state once; returns the manager.
CProfileManager* CreateProfileManager();
// Frees both (the score summaries with the manager).
void DestroyProfileManager();

// The score and priority files of the current profile.
bool SaveScoreFile(CProfileManager& manager);
bool SavePriorityFile(CProfileManager& manager);
// Signed writes of "Score" and "Priority" for a record: they clear the
// save-done and save-ok flags, skip the write for "Default" while its saves
// are off, and report the write's result in both flags.
bool WriteScoreStream(CProfileManager& manager, const ProfileRecord& record, CBitBuffer* stream);
bool WritePriorityStream(CProfileManager& manager, const ProfileRecord& record, CBitBuffer* stream);
bool ReadScoreStream(const ProfileRecord& record, CBitBuffer* stream, uint32_t* payloadBytes,
                     std::string* error = nullptr);
bool ReadPriorityStream(const ProfileRecord& record, CBitBuffer* stream, uint32_t* payloadBytes);

// Saves the recording under the replay-name text (the game status's form).
bool SaveRecordingAsReplay(ReplayUiState* state, CBitBuffer* stream);
// Set bits among the first n bits of the current record's unlock mask, n being
// the front end's bonus item count; no current-profile test.
uint32_t CountUnlockedExtrasAnyProfile();
