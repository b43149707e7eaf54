#pragma once
// The campaign list: the campaigns that the campaign files on the disc
// (listed by "%sCampaigns\Campaigns.ini") and in downloaded content on "T:\"
// yield, at most 16, with look-ups by campaign id, level id and level name.
//
// A file yields one main campaign from its leading chapters and one separate
// campaign for each of its trailing separate chapters (the header's count);
// a separate campaign's id is the id of its chapter's first level. A level
// package that no campaign file lists gets a one-level campaign.
//
// Look-ups by id fall back to the first entry (or the first record) when the
// id is missing; on an empty list, or an entry without levels, they answer
// null, and callers check.
//
// The list is one object in static storage: building it replaces what it
// held, destroying it empties it, so it outlives every change of state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/fixed_wstring.h"
#include "foundation/profile/campaign_file.h"

class CRawFile;
class CAsyncFile;

inline constexpr uint32_t kCampaignListCapacity = 16;
inline constexpr size_t kCorruptTextCapacity = 1024;

using CorruptCampaignText = CFixedWString<kCorruptTextCapacity>;

// The level records of a campaign as the game setup names them.
using CampaignLevel = LevelRecord;

// One chapter-extra record of a campaign as the game setup reads it (the
// campaign's choice table).
struct CampaignChoice {
  int32_t kind = 0;
  uint32_t value = 0;
};

// One campaign of the list: a range of chapters and levels of a parsed file.
// A copy shares the parsed file and takes no preview with it.
class CampaignEntry {
 public:
  CampaignEntry() = default;
  ~CampaignEntry() { Reset(); }
  CampaignEntry(const CampaignEntry& other) { CopyFrom(other); }
  CampaignEntry& operator=(const CampaignEntry& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  // Releases the data reference, the first images, the level preview and the
  // content name; the entry is then empty.
  void Reset();
  // Fills the entry (after a Reset) with a reference to `data`.
  void Fill(CampaignData* data, uint32_t campaignId, uint32_t levelCount, uint32_t chapterCount, uint32_t firstChapter,
            uint32_t firstLevel, bool separate, const char* contentName);
  // Makes the entry the one-level campaign of a level package.
  void SetSingleLevel(const char* levelName);

  CampaignData* Data() const { return data_; }
  uint32_t CampaignId() const { return campaignId_; }
  uint32_t LevelCount() const { return levelCount_; }
  uint32_t ChapterCount() const { return chapterCount_; }
  // Index of the entry's first level / chapter in its file's arrays.
  uint32_t FirstLevelIndex() const { return firstLevel_; }
  uint32_t FirstChapterIndex() const { return firstChapter_; }
  // The entry's level / chapter `index`; null outside the entry.
  const LevelRecord* Level(uint32_t index) const;
  LevelRecord* Level(uint32_t index);
  const ChapterRecord* Chapter(uint32_t index) const;
  // Id of the entry's first level, 0 when it has none.
  uint32_t FirstLevelId() const;
  bool IsSeparate() const { return flag != 0; }
  // The downloaded content directory ("T:\name") the entry came from, or null.
  const char* ContentName() const { return contentName_.empty() ? nullptr : contentName_.c_str(); }

  // The chapter whose levels hold the level; the first chapter when absent.
  const ChapterRecord* FindChapterOfLevel(uint32_t levelId) const;
  // The level's number of preview images (0 outside the entry).
  uint32_t GetLevelImageCount(uint32_t index) const;

  // Level previews (see level_previews.h).
  bool LoadFirstImages();
  void FreeFirstImages();
  bool StartLevelPreviewRead(int32_t levelIndex);
  bool FinishLevelPreviewRead();
  void ReleaseLevelPreview();
  bool IsPreviewReadIdle() const;
  // Image `imageNumber` of the level: 0 from the first-image block, n >= 1
  // image n - 1 of the extra block; null when that block is not loaded.
  const uint8_t* GetPreviewImage(int32_t levelIndex, uint32_t imageNumber) const;
  // The preview level's background data and its size; null when none.
  const uint8_t* GetBackgroundData(uint32_t* size = nullptr) const;
  int32_t PreviewLevel() const { return previewLevel_; }
  bool HasFirstImages() const { return firstImages_ != nullptr; }
  bool HasExtraImages() const { return extraView_ != nullptr; }

  // The campaign flag byte: 1 for a campaign made of one trailing chapter of
  // a file (a separate campaign), 0 otherwise.
  uint8_t flag = 0;
  // The chapter-extra records of the entry's chapters, in order.
  std::vector<CampaignChoice> choices;

 private:
  void CopyFrom(const CampaignEntry& other);
  void FreeExtraBlock();
  uint32_t ImageSize() const;

  CampaignData* data_ = nullptr;
  uint32_t campaignId_ = 0;
  uint32_t levelCount_ = 0;
  uint32_t chapterCount_ = 0;
  uint32_t firstChapter_ = 0;
  uint32_t firstLevel_ = 0;
  std::string contentName_;
  // Previews.
  int32_t previewLevel_ = -1;
  uint8_t* firstImages_ = nullptr;
  uint32_t firstImagesSize_ = 0;
  uint8_t* extraBuffer_ = nullptr;      // the sector-aligned read of the extra block
  const uint8_t* extraView_ = nullptr;  // the extra block inside it (after a good CRC)
  uint32_t extraOffsetInBuffer_ = 0;
  CAsyncFile* previewRead_ = nullptr;
  bool soundHandedOver_ = false;
};

// Position of a separate entry among the separate entries and in the list.
struct FlaggedIndex {
  uint32_t flaggedPosition = 0;
  uint32_t listPosition = 0;
};

class CCampaignList {
 public:
  static constexpr size_t kMaxCampaigns = kCampaignListCapacity;

  CCampaignList() = default;
  ~CCampaignList();
  CCampaignList(const CCampaignList&) = delete;
  CCampaignList& operator=(const CCampaignList&) = delete;

  // The program's list (empty until built).
  static CCampaignList& Get();
  // Releases the preview, every entry and the corrupt-campaign text.
  void Clear();
  // Copies the entry into the next free slot; null when 16 are used.
  CampaignEntry* Append(const CampaignEntry& entry);

  // Readers. The key is 0 for every campaign, or the CrcString of the one
  // campaign file path wanted.
  bool ReadCampaignsIni(uint32_t key);
  bool ReadDownloadedCampaigns(uint32_t key);
  // Appends the one-level campaign of `levelName` while fewer than 16 entries
  // are used; false when the list is full.
  bool AddSingleLevelCampaign(const char* levelName);
  // After a rebuild: when no entry has `campaignId` and it is the CrcString of
  // `levelName` (a one-level campaign), appends that campaign again. True when
  // the list holds the campaign afterwards.
  bool RestoreSingleLevelCampaign(uint32_t campaignId, const char* levelName);

  uint32_t GetCount() const { return count_; }
  size_t Count() const { return count_; }
  // Entry `index`; the first entry when the index is not below the count;
  // null for an empty list.
  CampaignEntry* GetEntry(uint32_t index);
  const CampaignEntry* GetEntry(uint32_t index) const;
  // The entry with the id; the first entry when absent; null for an empty list.
  CampaignEntry* FindCampaign(uint32_t campaignId);
  const CampaignEntry* FindCampaign(uint32_t campaignId) const;
  bool ContainsCampaign(uint32_t campaignId) const;
  bool HasCampaign(uint32_t campaignId) const { return ContainsCampaign(campaignId); }
  bool ContainsLevel(uint32_t levelId) const;
  // Id of the first entry holding the level; the level id itself when none.
  uint32_t FindCampaignOfLevel(uint32_t levelId) const;
  // Names compare without regard to case; both outs 0 when absent.
  bool FindLevelByName(const char* name, uint32_t* levelId, uint32_t* campaignId) const;
  // The separate flag of the campaign (of the first entry when absent).
  bool IsCampaignFlagged(uint32_t campaignId) const;
  // The same for the game-setup record's campaign.
  bool IsCurrentCampaignFlagged() const;
  uint32_t CountFlagged() const;
  uint32_t CountUnflagged() const;
  // The n-th such entry from 0; the first entry when there are fewer.
  CampaignEntry* GetNthFlaggedCampaign(uint32_t n);
  CampaignEntry* GetNthUnflaggedCampaign(uint32_t n);
  // (0, count) when no separate entry has the id.
  FlaggedIndex GetFlaggedIndex(uint32_t campaignId) const;
  // Content index of the first level of the campaign holding the level (of
  // the first entry when absent); 0 when there is no level at all.
  uint32_t GetFirstLevelContentIndex(uint32_t levelId) const;
  // The corrupt-campaign message, formatted on first use; null when none.
  const char16_t* GetCorruptCampaignsMessage();

  uint8_t GetFlagA() const { return flagA_; }
  void SetFlagA(uint8_t value) { flagA_ = value; }
  uint8_t GetFlagB() const { return flagB_; }
  void SetFlagB(uint8_t value) { flagB_ = value; }

  // The level record in the entry; the entry's first level when absent; null
  // for a null entry or one without levels.
  static const LevelRecord* FindLevel(const CampaignEntry* entry, uint32_t levelId);
  // Position of the level in the entry; 0 when absent.
  static uint32_t GetLevelIndex(const CampaignEntry* entry, uint32_t levelId);
  // The campaign's text for the key; an empty text when absent.
  static const char16_t* GetLocalizedText(const CampaignData* data, uint32_t keyHash);

  // Previews (level_previews.cpp).
  void SelectPreview(CampaignEntry* entry, int32_t levelIndex, bool keepBackground);
  void UpdatePreview();
  float SavedPlaybackTime() const { return savedPlaybackTime_; }
  void SetSavedPlaybackTime(float seconds) { savedPlaybackTime_ = seconds; }
  bool IsPreviewPending() const { return previewPending_ != 0; }
  CampaignEntry* PreviewCampaign() const { return previewCampaign_; }
  // Drops the preview campaign's images and preview (the list's teardown).
  void ReleasePreviewCampaign();

 private:
  friend uint32_t AddCampaignsFromFile(CRawFile& file, const char* path, CampaignEntry* first, uint32_t room,
                                       const char* contentName);
  bool EntryHoldsLevel(const CampaignEntry& entry, uint32_t levelId) const;
  void CopyImagesToTextures(CampaignEntry* entry, int32_t levelIndex, uint32_t firstImage, uint32_t endImage);

  float savedPlaybackTime_ = 0.0f;
  CampaignEntry entries_[kCampaignListCapacity];
  uint32_t count_ = 0;
  uint8_t flagA_ = 0;
  uint8_t flagB_ = 0;
  uint8_t previewPending_ = 0;
  uint8_t messageFormatted_ = 0;
  CampaignEntry* previewCampaign_ = nullptr;
  CorruptCampaignText* corruptText_ = nullptr;
};

// Builds the list: every campaign (key 0, the front end) or only the campaign
// whose file path hashes to the key. Replaces what the list held.
void BuildCampaignList(uint32_t key);
// The game state's build: only the campaign the front end chose (its stored
// key; every campaign while none is stored).
void BuildCampaignList();
// Releases the preview campaign, empties the list and clears the built flag.
void DestroyCampaignList();
bool IsCampaignListBuilt();
// The key the front end stores when it hands a campaign over to the game:
// the CrcString of the chosen campaign's file path (0 for none).
void SetChosenCampaignKey(uint32_t key);
uint32_t GetChosenCampaignKey();

// Parses the open campaign file and fills up to `room` entries from `first`
// (main campaign first, then one per separate trailing chapter); the number
// of entries filled.
uint32_t AddCampaignsFromFile(CRawFile& file, const char* path, CampaignEntry* first, uint32_t room,
                              const char* contentName);

// Whether the next reading of downloaded campaigns gathers corrupt names (set
// at start-up; the reading clears it).
void SetCorruptNamesRequested(bool requested);

// CrcString of "SHL_SLOT_01", computed once.
uint32_t GetShellSlotHash();
