/*
 * Keeps the record of what the program runs next (campaign, level, package, recording or saved
 * game) and writes and reads the saved game's snapshot. RequestPackage turns a file name into that
 * record: SelectCampaign picks a level from the profile's memory, then SetLevelId puts the
 * requested one over it. A snapshot is the campaign id, the level id and the world's data;
 * SaveIndicatorUpdate stores it and PrepareRecordBuffer reads the ids back. Create must run before
 * Get gives a record, and Release ends both the record and the shared snapshot buffer.
 */
#include "app/game_setup.h"

#include <algorithm>

#include "core/text/fixed_text_ops.h"

#include <new>
#include <string>

#include "app/foundation_hooks.h"
#include "app/game_status.h"
#include "app/level/downloaded_content.h"
#include "app/profile/campaign_list.h"
#include "app/program_start.h"
#include "characters/character_services.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_store.h"
#include "hud/hud_services.h"
#include "net/net_session.h"
#include "shell/match_options.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "ui/ui_manager.h"

// Null until a snapshot is first needed; owned here and freed by DeleteSnapshotBuffer.
CBitBuffer* GameSetupSnapshotBuffer = nullptr;
// SetLevelId keeps this equal to the record's own level id.
uint32_t CurrentLevelId = 0;
char CurrentLevelName[64] = {};
// `memory` and `size` are the fallback space for an autosave; `flag` is 1 while one is being
// built, and `used` is the byte count it takes.
SaveBlock AutosaveBlock;

namespace {
CGameSetup* g_setup = nullptr;
// The record outlives every change of state, so it lives in static storage
// rather than in a heap that a state change throws away.
alignas(CGameSetup) unsigned char g_setup_storage[sizeof(CGameSetup)];

// The saved game is the stream's first 319,978 bytes; the save container
// adds its 20-byte signature.
constexpr uint32_t kSaveStreamBits = static_cast<uint32_t>(CGameSetup::kSnapshotBytes) * 8;
// The 176 bits held back are 22 bytes: 320,000 - 22 = 319,978, which leaves room for the 20-byte
// signature.
constexpr uint32_t kSavedGameEndBits = kSaveStreamBits - 176;

// Folds only the letters A to Z, so the result does not depend on the locale.
bool EqualsNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Each byte becomes one character of the same value; UTF-8 sequences are not decoded.
std::u16string Widen(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out.push_back(static_cast<char16_t>(c));
  return out;
}

CBitBuffer* NewSnapshotBuffer() {
  return new (MemAlloc(sizeof(CBitBuffer))) CBitBuffer(CGameSetup::kSnapshotBytes);
}

// The buffer was built with placement new in MemAlloc memory, so it needs the explicit destructor
// call and MemFree, not delete. The pointer is cleared so that a second call does nothing.
void DeleteSnapshotBuffer() {
  if (GameSetupSnapshotBuffer == nullptr) return;
  GameSetupSnapshotBuffer->~CBitBuffer();
  MemFree(GameSetupSnapshotBuffer);
  GameSetupSnapshotBuffer = nullptr;
}

// Writes the lowest byte first whatever the machine's byte order: 0x11223344 goes out as 44 33 22
// 11. ReadU32LowFirst must mirror it.
void WriteU32LowFirst(CBitStream& stream, uint32_t value) {
  for (int i = 0; i < 4; ++i) stream.WriteBits((value >> (8 * i)) & 0xFFu, 8);
}

uint32_t ReadU32LowFirst(CBitStream& stream) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= stream.ReadBits(8) << (8 * i);
  return value;
}
}  // namespace

CBitBuffer* CreateGameSetupSnapshotBuffer() {
  if (GameSetupSnapshotBuffer == nullptr) GameSetupSnapshotBuffer = NewSnapshotBuffer();
  return GameSetupSnapshotBuffer;
}
void DeleteGameSetupSnapshotBuffer() { DeleteSnapshotBuffer(); }

// The size is capped at 0xFFFF before narrowing, so that a larger capacity does not wrap to a
// small one.
void CopyCapped(char* dest, size_t capacity, const char* text) {
  FixedTextOps<char>::AssignN(dest, static_cast<uint16_t>(std::min<size_t>(capacity, 0xFFFF)), text, capacity);
}

void SetCurrentLevelName(const char* name) { CopyCapped(CurrentLevelName, sizeof CurrentLevelName, name ? name : ""); }
const char* GetCurrentLevelName() { return CurrentLevelName; }

CGameSetup::CGameSetup() { start_command_.Assign(kNoStartCommand); }

// Any earlier record is destroyed first, because the new one is built in the same storage.
// Pointers from an earlier Get then refer to the new record.
CGameSetup* CGameSetup::Create() {
  Release();
  g_setup = new (g_setup_storage) CGameSetup;
  CRecentPlayers::Create();
  return g_setup;
}

CGameSetup* CGameSetup::Get() { return g_setup; }

void CGameSetup::Release() {
  DeleteSnapshotBuffer();
  if (g_setup != nullptr) {
    g_setup->~CGameSetup();
    g_setup = nullptr;
  }
  CRecentPlayers::Release();
}

// An empty command and the kNoStartCommand marker set by the constructor both count as none.
bool CGameSetup::HasStartCommand() const {
  return !start_command_.IsEmpty() && !start_command_.Equals(kNoStartCommand);
}

void CGameSetup::SetLevelId(uint32_t id) {
  level_id_ = id;
  CurrentLevelId = id;
}

void CGameSetup::BuildShellPackagePath() {
  package_name_.Assign(kContentRoot);
  package_name_.Append("Chapters\\");
  package_name_.Append("Shell.pak");
}

// Uses CurrentLevelName, not the level id, so the name must be set first; SetLevelId alone does
// not change the package. A downloaded campaign's folder takes the place of the content root and
// its Chapters folder.
void CGameSetup::BuildLevelPackagePath() {
  if (!DownloadedCampaignDirectory.IsEmpty()) {
    package_name_.Assign(DownloadedCampaignDirectory.Text());
    package_name_.Append("\\");
  } else {
    package_name_.Assign(kContentRoot);
    package_name_.Append("Chapters\\");
  }
  package_name_.Append(CurrentLevelName);
  package_name_.Append(".pak");
}

bool CGameSetup::TestModeFlag() const {
  const uint32_t mode = CUIManager::Get().CurrentScreen();
  return (front_end_request_ != 0 || CShellState::Get().IsActive()) && mode != kUIModeA && mode != kUIModeB;
}

// Sets the campaign and picks a level to go with it. An unflagged campaign outside a network game
// resumes the profile's last level if that was its last campaign; a flagged or networked one does
// the same with the last match. Otherwise the campaign's first level is taken, or 0 without a
// campaign. Callers that want a certain level must call SetLevelId afterwards.
void CGameSetup::SelectCampaign(uint32_t campaign_id) {
  campaign_id_ = campaign_id;
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(campaign_id);
  CProfileManager* profiles = CProfileManager::Get();
  const uint32_t first_level = campaign != nullptr ? campaign->FirstLevelId() : 0;
  const bool flagged = campaign != nullptr && campaign->flag != 0;
  uint32_t level = first_level;
  if (!flagged && !CNetSession::IsNetworkedType(CNetSession::Get().mode)) {
    if (profiles != nullptr && profiles->GetLastCampaign() == campaign_id) level = profiles->GetLastLevel();
  } else if (profiles != nullptr && profiles->GetLastMatchCampaign() == campaign_id) {
    if (CShellState::Get().IsActive() && campaign != nullptr) {
      // The campaign's options at their first states: on/off options off,
      // choices (and options never allowed) at their first value.
      CampaignOptionList& options = ShellMatchOptions().options;
      options.Clear();
      // Choices of kind 0 or below -1 get no entry in the list.
      for (const CampaignChoice& choice : campaign->choices) {
        if (choice.kind == 1)
          options.Add({choice.value, 0});
        else if (choice.kind == -1 || choice.kind >= 2)
          options.Add({choice.value, 1});
      }
    }
    level = profiles->GetLastMatchLevel();
  }
  SetLevelId(level);
}

// Works out the request from the file name alone. "D:\Chapters\Foo.pak" loses its folder and gives
// the level "Foo"; "Ann.Foo.save" gives the profile "Ann" and the level "Foo". No extension means
// a package, and an unknown extension leaves the campaign and level as they were.
void CGameSetup::RequestPackage(const char* name) {
  LOG_INFO(logcat::kApp, "%s requested", name != nullptr ? name : "");
  saved_game_ = 0;
  start_from_recording_ = 0;
  front_end_request2_ = 0;

  std::string file = name ? name : "";
  const size_t slash = file.find_last_of("\\/:");
  if (slash != std::string::npos) file = file.substr(slash + 1);
  std::string extension;
  const size_t dot = file.find_last_of('.');
  if (dot != std::string::npos) {
    extension = file.substr(dot);
    file = file.substr(0, dot);
  }

  CCampaignList& campaigns = CCampaignList::Get();
  CProfileManager* profiles = CProfileManager::Get();
  // The level the request names; its name becomes the current level name
  // even when no campaign knows it, so that the package loaded is always the
  // one asked for.
  std::string requested_level;
  bool level_known = true;

  if (extension.empty() || EqualsNoCase(extension, ".pak")) {
    // The front end is no level, so it returns before the campaign, level and level name are
    // touched.
    if (EqualsNoCase(file, "Shell")) {
      front_end_request_ = 1;
      front_end_request2_ = 1;
      return;
    }
    uint32_t level_id = 0, campaign_id = 0;
    if (!campaigns.FindLevelByName(file.c_str(), &level_id, &campaign_id)) {
      // An unlisted package gets a campaign of its own while the list has room. With a full list
      // it still gets ids from its name's checksum.
      if (campaigns.Count() < CCampaignList::kMaxCampaigns) {
        CampaignEntry entry;
        entry.SetSingleLevel(file.c_str());
        campaigns.Append(entry);
      }
      level_id = campaign_id = CrcString(0, file.c_str());
      level_known = campaigns.HasCampaign(campaign_id);
    }
    requested_level = file;
    SelectCampaign(campaign_id);
    // Must follow SelectCampaign, which has just set a level of its own choosing.
    SetLevelId(level_id);
    const CampaignEntry* campaign = campaigns.FindCampaign(campaign_id);
    if (profiles != nullptr && (campaign == nullptr || campaign->flag == 0))
      profiles->RecordProgress(campaign_id, level_id, false);
  } else if (EqualsNoCase(extension, ".replay") || EqualsNoCase(extension, ".save")) {
    const size_t split = file.find('.');
    const std::string profile_name = split == std::string::npos ? file : file.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : file.substr(split + 1);
    if (profiles != nullptr) profiles->SelectProfileByName(Widen(profile_name).c_str());
    if (EqualsNoCase(extension, ".replay")) {
      CFixedWString<kTextCapacity> recording;
      recording.Assign(Widen(second).c_str());
      StartFromRecording(recording.Text());
    } else {
      uint32_t level_id = 0, campaign_id = 0;
      level_known = campaigns.FindLevelByName(second.c_str(), &level_id, &campaign_id);
      requested_level = second;
      SelectCampaign(campaign_id);
      SetLevelId(level_id);
      if (profiles != nullptr) profiles->RecordProgress(campaign_id, level_id, false);
      // Only finds out whether a saved game for this level exists; the buffer is thrown away
      // again.
      PrepareRecordBuffer(true);
    }
  }

  const CampaignLevel* level = CCampaignList::FindLevel(campaigns.FindCampaign(campaign_id_), level_id_);
  if (!level_known && !requested_level.empty())
    CopyCapped(CurrentLevelName, sizeof CurrentLevelName, requested_level.c_str());
  else if (level != nullptr)
    CopyCapped(CurrentLevelName, sizeof CurrentLevelName, level->name);
}

// If the recording cannot be opened, the record stays as it was. Otherwise the campaign is found
// from the recorded level, and that level replaces the one SelectCampaign picked.
bool CGameSetup::StartFromRecording(const char16_t* name) {
  if (!CGameStatus::Get().OpenPlayback(name)) return false;
  recording_name_.Assign(name);
  start_from_recording_ = 1;
  saved_game_ = 0;
  uint32_t level_id = 0;
  SaveStore().ReplayLevel(name, &level_id);
  SelectCampaign(CCampaignList::Get().FindCampaignOfLevel(level_id));
  SetLevelId(level_id);
  if (!CShellState::Get().IsActive()) {
    // Started from the level initialisation: the replay is being watched.
    ReplayMode = 1;
    HUDStateMachineSetInactive();
  }
  return true;
}

// Reads the two ids in the order WriteGameSnapshot writes them and makes them current, leaving the
// stream at the world's data. The sum is done in 64 bits so that a position near the 32-bit limit
// cannot wrap past the check.
bool CGameSetup::ReadSnapshotIds(CBitStream& stream) {
  if (uint64_t{stream.GetPosition()} + 64 > stream.GetSize()) return false;
  const uint32_t campaign_id = ReadU32LowFirst(stream);
  const uint32_t level_id = ReadU32LowFirst(stream);
  SelectCampaign(campaign_id);
  SetLevelId(level_id);
  if (!start_from_recording_ && CProfileManager::Get() != nullptr)
    CProfileManager::Get()->RecordProgress(campaign_id, level_id, false);
  saved_game_ = 1;
  return true;
}

// Loads the campaign's saved game, if there is one, and keeps the current level. The result says
// the ids were read; saved_game_ says the save also fits this level. With a save of level 7 while
// level 5 is current, the result is true but saved_game_ ends at 0. Without `discard`, the buffer
// stays for reading the rest.
bool CGameSetup::PrepareRecordBuffer(bool discard) {
  if (GameSetupSnapshotBuffer == nullptr) GameSetupSnapshotBuffer = NewSnapshotBuffer();
  GameSetupSnapshotBuffer->SetPosition(0);
  saved_game_ = 0;
  start_from_recording_ = 0;
  bool result = false;
  // ReadSnapshotIds overwrites level_id_, so the level is noted here to be compared and put back.
  const uint32_t remembered_level = level_id_;
  ISaveStore& store = SaveStore();
  if (store.HasCampaignSave(campaign_id_)) {
    const bool read = store.ReadCampaignSave(campaign_id_, *GameSetupSnapshotBuffer);
    // Rewound so that the ids are read from the first bit, wherever the store left the position.
    GameSetupSnapshotBuffer->SetPosition(0);
    result = read && ReadSnapshotIds(*GameSetupSnapshotBuffer);
    saved_game_ = result ? 1 : 0;
  }
  if (level_id_ != remembered_level) {
    // The saved game belongs to another level of the campaign.
    saved_game_ = 0;
    SetLevelId(remembered_level);
  }
  if (discard) DeleteSnapshotBuffer();
  return result;
}

bool WriteGameSnapshot(CBitStream& stream) {
  const CGameSetup* setup = CGameSetup::Get();
  WriteU32LowFirst(stream, setup != nullptr ? setup->CampaignId() : 0);
  WriteU32LowFirst(stream, setup != nullptr ? setup->LevelId() : 0);
  return SaveWorldSnapshot(stream);
}

// An autosave takes two calls. The first, with do_save false, only marks it pending, shows the
// message unless quiet, and starts the countdown; the second builds the snapshot. A quiet save
// builds and checks the snapshot but does not hand it to the store.
void SaveIndicatorUpdate(bool do_save, bool quiet, CGameSetup& record) {
  record.autosave_pending_ = do_save ? 0 : 1;
  record.autosave_quiet_ = quiet ? 1 : 0;
  if (!do_save) {
    if (!quiet) CHUDTextFrame::Get().SetTextKey(CrcStringConst("code.saving"));
    record.autosave_countdown_ = 2;
    return;
  }
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles != nullptr) {
    profiles->SetSaveDone(false);
    profiles->SetSaveOk(false);
  }
  // The snapshot is built in the animation page cache's pool, lent out as
  // scratch (every resident track is released first); a block given
  // elsewhere serves when the cache has none to lend.
  CAnimPageCache& cache = CAnimPageCache::Get();
  // Memory from ScratchAlloc belongs to the lent pool, so building and storing must both happen
  // before EndScratch.
  cache.BeginScratch();
  uint8_t* memory = AutosaveBlock.memory;
  uint32_t size = AutosaveBlock.size;
  if (cache.PoolCommitted() >= CGameSetup::kSnapshotBytes) {
    memory = cache.ScratchAlloc(static_cast<uint32_t>(CGameSetup::kSnapshotBytes));
    size = static_cast<uint32_t>(CGameSetup::kSnapshotBytes);
  }
  AutosaveBlock.flag = 1;
  AutosaveBlock.used = 0;

  bool result = false;
  // With no block, or one too small, the save is skipped and reported below as failed.
  if (memory != nullptr && size >= CGameSetup::kSnapshotBytes) {
    AutosaveBlock.used = static_cast<uint32_t>(CGameSetup::kSnapshotBytes);
    // Cleared first, so that the bytes past a short snapshot are zeros.
    std::memset(memory, 0, CGameSetup::kSnapshotBytes);
    CBitBuffer stream(memory, CGameSetup::kSnapshotBytes, false);
    const bool written = WriteGameSnapshot(stream);
    // A snapshot that runs into the space of the signature does not fit.
    const bool fits = stream.GetPosition() <= kSavedGameEndBits;
    // The stored length is fixed, whatever the snapshot's own length.
    stream.SetPosition(kSavedGameEndBits);
    result = written && fits;
    if (result && !quiet) result = SaveStore().SaveCampaignGame(record.CampaignId(), memory, kSavedGameEndBits / 8);
  }
  cache.EndScratch();
  // The outcome is set before the done mark, so code that waits for done then finds the right
  // result. Done is set after a failure too.
  if (profiles != nullptr) profiles->SetSaveOk(result);
  AutosaveBlock.flag = 0;
  if (profiles != nullptr) profiles->SetSaveDone(true);
}
