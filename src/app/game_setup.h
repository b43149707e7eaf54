#pragma once
// The record of what the "Game" state loads next and how: campaign and
// level, a start from a saved game or a recording, the package path built
// for the loader, the start command and the autosave request of a running
// level.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/text/fixed_string.h"
#include "core/text/fixed_wstring.h"

class CBitBuffer;
class CBitStream;

// Start command stored when the program was started without one; the front
// end's boot check recognises it.
inline constexpr const char* kNoStartCommand = "PA_NOTCOMMANDLINE";

class CGameSetup {
 public:
  static constexpr size_t kTextCapacity = 64;  // counts the terminator
  static constexpr size_t kSnapshotBytes = 320000;
  static constexpr uint32_t kUIModeA = 83;
  static constexpr uint32_t kUIModeB = 84;

  // Releases any previous record, creates a new one and re-creates the
  // recent-players list.
  static CGameSetup* Create();
  // The record; null before Create.
  static CGameSetup* Get();
  // Deletes the snapshot buffer, the record and the recent-players list.
  static void Release();

  // Turns a package name ("shell.pak", a level, "profile.recording.replay",
  // "profile.level.save") into the record's settings.
  void RequestPackage(const char* name);
  // Stores the campaign id and chooses its level (see the .cpp).
  void SelectCampaign(uint32_t campaign_id);
  // Writes the id into the record and into the current level id.
  void SetLevelId(uint32_t id);
  // Package name = content root + "Chapters\Shell.pak".
  void BuildShellPackagePath();
  // Package name = (download directory + "\" or content root + "Chapters\")
  // + current level name + ".pak".
  void BuildLevelPackagePath();
  // True when (the front-end request is set or the "Shell" state is active)
  // and the UI mode is neither 83 nor 84.
  bool TestModeFlag() const;

  // Starts the next level from the recording of that name; false when it
  // cannot be opened (the record is then unchanged).
  bool StartFromRecording(const char16_t* name);
  // Loads the current profile's saved game of the record's campaign into the
  // snapshot buffer; true when it was read.
  bool PrepareRecordBuffer(bool discard);
  // Reads the campaign id and level id at the start of a snapshot.
  bool ReadSnapshotIds(CBitStream& stream);
  // Loads the start snapshot of the recording named in the record into the
  // snapshot buffer (app/recording.cpp); false when the record does not start
  // from a recording or the snapshot cannot be read (the buffer then goes).
  bool LoadRecordingSnapshot();

  const char* StartCommand() const { return start_command_.Text(); }
  // Stores at most 63 characters of `text`.
  void SetStartCommand(const char* text) { start_command_.Assign(text ? text : ""); }
  bool HasStartCommand() const;

  const char* PackageName() const { return package_name_.Text(); }
  bool StartFromRecordingFlag() const { return start_from_recording_ != 0; }
  const char16_t* RecordingName() const { return recording_name_.Text(); }
  bool SavedGameFlag() const { return saved_game_ != 0; }
  bool FrontEndRequested() const { return front_end_request_ != 0; }
  bool FrontEndRequested2() const { return front_end_request2_ != 0; }
  void SetFrontEndRequest2(bool on) { front_end_request2_ = on ? 1 : 0; }
  void ClearFrontEndRequests() { front_end_request_ = front_end_request2_ = 0; }
  bool MissionFlag() const { return mission_flag_ != 0; }
  void SetMissionFlag(bool on) { mission_flag_ = on ? 1 : 0; }
  bool ProgressionFlag() const { return progression_flag_ != 0; }
  void SetProgressionFlag(bool on) { progression_flag_ = on ? 1 : 0; }
  uint32_t CampaignId() const { return campaign_id_; }
  uint32_t LevelId() const { return level_id_; }
  // Whether the warning about more profiles than the list holds was shown.
  bool ExcessWarningShown() const { return excess_warning_shown_ != 0; }
  void SetExcessWarningShown(bool on) { excess_warning_shown_ = on ? 1 : 0; }
  // Raised when a level was opened up; the front end tells the player once.
  bool NewLevelNotice() const { return new_level_notice_ != 0; }
  void SetNewLevelNotice(bool on) { new_level_notice_ = on ? 1 : 0; }

  // Autosave state; see SaveIndicatorUpdate.
  bool AutosavePending() const { return autosave_pending_ != 0; }
  bool AutosaveQuiet() const { return autosave_quiet_ != 0; }
  int32_t& AutosaveCountdown() { return autosave_countdown_; }

 private:
  friend void SaveIndicatorUpdate(bool do_save, bool quiet, CGameSetup& record);
  CGameSetup();

  uint8_t first_flag_ = 0;
  CFixedString<kTextCapacity> package_name_;
  uint8_t start_from_recording_ = 0;
  CFixedWString<kTextCapacity> recording_name_;
  uint8_t saved_game_ = 0;
  uint8_t autosave_pending_ = 0;
  uint8_t autosave_quiet_ = 0;
  int32_t autosave_countdown_ = 0;
  uint8_t front_end_request_ = 0;
  uint8_t front_end_request2_ = 0;
  uint32_t campaign_id_ = 0;
  uint32_t level_id_ = 0;
  uint8_t mission_flag_ = 0;
  CFixedString<kTextCapacity> start_command_;
  uint8_t progression_flag_ = 0;
  uint8_t excess_warning_shown_ = 0;
  uint8_t new_level_notice_ = 0;
};

// Companions of the record.
extern CBitBuffer* GameSetupSnapshotBuffer;
// Creates the snapshot buffer when it does not exist; deletes it.
CBitBuffer* CreateGameSetupSnapshotBuffer();
void DeleteGameSetupSnapshotBuffer();
extern uint32_t CurrentLevelId;
extern char CurrentLevelName[64];
// The level name the level package path is built from.
void SetCurrentLevelName(const char* name);  // at most 63 characters
const char* GetCurrentLevelName();


// The autosave's state: the flag is set while it writes and `used` counts its
// bytes. Its snapshot goes into the animation page cache's pool; `memory`
// and `size` are a block that serves when the cache has no pool to lend
// (none is made at program start).
struct SaveBlock {
  uint8_t* memory = nullptr;
  uint32_t size = 0;
  uint32_t used = 0;
  uint8_t flag = 0;
};
extern SaveBlock AutosaveBlock;

// The autosave: with do-save clear it is the request (shown unless quiet,
// run two frames later); with do-save set it writes the snapshot.
void SaveIndicatorUpdate(bool do_save, bool quiet, CGameSetup& record);
// Writes the campaign id and level id (each four bytes, least significant
// first) and then the whole-world snapshot.
bool WriteGameSnapshot(CBitStream& stream);

// Copies at most capacity - 1 characters and always terminates.
void CopyCapped(char* dest, size_t capacity, const char* text);
