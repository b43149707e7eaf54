/*
 * Builds and searches the list of playable campaigns. BuildCampaignList empties the single
 * CCampaignList, then reads the campaigns named in Campaigns.ini and after them the downloaded
 * ones. AddCampaignsFromFile parses a file into one reference-counted CampaignData and makes an
 * entry for its main chapters and one for each separate chapter, all of them windows onto the same
 * shared data. Several look-ups fall back to the first entry when they find nothing, so code that
 * must notice a miss should ask the Contains methods.
 */
#include "app/profile/campaign_list.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/level/downloaded_content.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/disk_error.h"
#include "core/files/file_stream.h"
#include "core/files/raw_file.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_host.h"

namespace {

bool g_built = false;
// 0 selects every campaign file; any other value is the CRC of one file's full path.
uint32_t g_chosenKey = 0;
// Starts true, so the first build gathers the names. Each build clears it, and a later one gathers
// again only after SetCorruptNamesRequested(true).
bool g_corruptNamesRequested = true;

constexpr uint32_t kCorruptMessageKey = CrcStringConst("UI.Shell.ConsoleDownloaderMsg.CamCorrupted");

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Strings of different length already differ at the shorter one's terminator, so testing a alone
// for the end is enough. Only A to Z are folded, whatever the locale.
bool EqualsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
    if (*a == 0) return true;
  }
}

// Fills "%1" with the argument and "%%" with a percent sign; "%2" to "%9" have
// no argument and give nothing. The result is cut at the text's capacity.
void FormatWithArgument(CorruptCampaignText& out, const char16_t* format, const char16_t* argument) {
  // The argument goes in as it stands, so a percent sign in a campaign's name is not taken for a
  // placeholder. The format "50%% of %1" with "A" gives "50% of A"; a lone percent sign at the end
  // is copied.
  std::u16string result;
  for (const char16_t* p = format; *p; ++p) {
    if (*p == u'%' && p[1] == u'%') {
      result.push_back(u'%');
      ++p;
    } else if (*p == u'%' && p[1] >= u'1' && p[1] <= u'9') {
      if (p[1] == u'1' && argument) result.append(argument);
      ++p;
    } else {
      result.push_back(*p);
    }
  }
  out.Assign(result.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// CampaignEntry

void CampaignEntry::Reset() {
  FreeFirstImages();
  ReleaseLevelPreview();
  if (data_) data_->Release();
  data_ = nullptr;
  campaignId_ = 0;
  levelCount_ = 0;
  chapterCount_ = 0;
  firstChapter_ = 0;
  firstLevel_ = 0;
  flag = 0;
  choices.clear();
  contentName_.clear();
  previewLevel_ = -1;
}

// The entry takes its own reference and the caller keeps its own. Reset drops the old data first,
// so the caller must hold a reference if data is the block this entry already shows.
void CampaignEntry::Fill(CampaignData* data, uint32_t campaignId, uint32_t levelCount, uint32_t chapterCount,
                         uint32_t firstChapter, uint32_t firstLevel, bool separate, const char* contentName) {
  Reset();
  if (data) data->AddRef();
  data_ = data;
  campaignId_ = campaignId;
  levelCount_ = levelCount;
  chapterCount_ = chapterCount;
  firstChapter_ = firstChapter;
  firstLevel_ = firstLevel;
  flag = separate ? 1 : 0;
  if (contentName) contentName_ = contentName;
  for (uint32_t c = 0; data && c < chapterCount; ++c) {
    const ChapterRecord* chapter = data->Chapter(firstChapter + c);
    for (uint32_t e = 0; chapter && e < chapter->extraCount; ++e) {
      const ChapterExtraRecord* extra = data->ChapterExtra(chapter->firstExtra + e);
      if (extra) choices.push_back(CampaignChoice{extra->kind, extra->value});
    }
  }
}

// The other entry must be a different one, as Reset empties this one before the other is read. The
// preview is not carried over: previewLevel_ stays at -1.
void CampaignEntry::CopyFrom(const CampaignEntry& other) {
  Reset();
  if (other.data_) other.data_->AddRef();
  data_ = other.data_;
  campaignId_ = other.campaignId_;
  levelCount_ = other.levelCount_;
  chapterCount_ = other.chapterCount_;
  firstChapter_ = other.firstChapter_;
  firstLevel_ = other.firstLevel_;
  flag = other.flag;
  choices = other.choices;
  contentName_ = other.contentName_;
}

uint32_t CampaignEntry::FirstLevelId() const {
  const LevelRecord* level = Level(0);
  return level ? level->id : 0;
}

void CampaignEntry::SetSingleLevel(const char* levelName) {
  CampaignData* data = CampaignData::BuildSingleLevel(levelName);
  Fill(data, data->Header().campaignId, 1, 1, 0, 0, false, nullptr);
  data->Release();  // the entry holds the one reference left
}

// The index counts within the entry, while data_ numbers levels over the whole file: with
// firstLevel_ at 12, index 2 is record 14.
const LevelRecord* CampaignEntry::Level(uint32_t index) const {
  if (!data_ || index >= levelCount_) return nullptr;
  return data_->Level(firstLevel_ + index);
}

LevelRecord* CampaignEntry::Level(uint32_t index) {
  if (!data_ || index >= levelCount_) return nullptr;
  return data_->Level(firstLevel_ + index);
}

const ChapterRecord* CampaignEntry::Chapter(uint32_t index) const {
  if (!data_ || index >= chapterCount_) return nullptr;
  return data_->Chapter(firstChapter_ + index);
}

// A chapter's firstLevel already counts over the whole file, so data_ is asked directly; Level
// would add firstLevel_ on top. An unknown level gives the entry's first chapter, or null without
// data.
const ChapterRecord* CampaignEntry::FindChapterOfLevel(uint32_t levelId) const {
  for (uint32_t c = 0; c < chapterCount_; ++c) {
    const ChapterRecord* chapter = Chapter(c);
    if (!chapter) continue;
    for (uint32_t l = 0; l < chapter->levelCount; ++l) {
      const LevelRecord* level = data_->Level(chapter->firstLevel + l);
      if (level && level->id == levelId) return chapter;
    }
  }
  return Chapter(0);
}

uint32_t CampaignEntry::GetLevelImageCount(uint32_t index) const {
  const LevelRecord* level = Level(index);
  return level ? level->imageCount : 0;
}

// ---------------------------------------------------------------------------
// Building the list

uint32_t AddCampaignsFromFile(CRawFile& file, const char* path, CampaignEntry* first, uint32_t room,
                              const char* contentName) {
  if (room == 0 || !first) return 0;
  // This function's own reference is released on every path below, and each Fill adds one for its
  // entry. A main campaign and two separate chapters thus leave three references.
  CampaignData* data = CampaignData::Create();
  std::string error;
  if (!data->Parse(file, path, &error)) {
    LOG_WARN(logcat::kApp, "campaign file refused: %s", error.c_str());
    data->Release();
    return 0;
  }
  const CampaignFileHeader& header = data->Header();
  const uint32_t separate = header.separateChapterCount;
  const uint32_t chapters = header.chapterCount;
  uint32_t filled = 0;
  // Main chapters come first in the file and separate ones last. With 10 chapters, 3 of them
  // separate, the first entry covers chapters 0 to 6, and 7, 8 and 9 get an entry each as long as
  // there is room.
  if (chapters > separate) {
    const uint32_t mainChapters = chapters - separate;
    first[0].Fill(data, header.campaignId, header.mainLevelCount, mainChapters, 0, 0, false, contentName);
    // In the main campaign a level whose default faction is one of its
    // factions offers only that faction.
    for (uint32_t c = 0; c < mainChapters; ++c) {
      const ChapterRecord* chapter = data->Chapter(c);
      for (uint32_t l = 0; chapter && l < chapter->levelCount; ++l) {
        LevelRecord* level = data->Level(chapter->firstLevel + l);
        if (!level || level->factionCount == 0) continue;
        const int32_t index = level->GetFactionIndex(level->defaultFaction);
        if (index < 0) continue;
        // Narrows the shared record itself, not a copy in the entry. With three factions starting
        // at 10 and the default at index 2, firstFaction becomes 12 and factionCount 1.
        level->firstFaction += static_cast<uint32_t>(index);
        level->factionCount = 1;
      }
    }
    filled = 1;
  }
  for (uint32_t k = chapters - separate; k < chapters && filled < room; ++k) {
    const ChapterRecord* chapter = data->Chapter(k);
    const LevelRecord* firstLevel = data->Level(chapter->firstLevel);
    // A separate chapter goes by the id of its first level as its campaign id, or 0 without that
    // record.
    first[filled].Fill(data, firstLevel ? firstLevel->id : 0, chapter->levelCount, 1, k, chapter->firstLevel, true,
                       contentName);
    ++filled;
  }
  data->Release();
  return filled;
}

CCampaignList::~CCampaignList() {
  ReleasePreviewCampaign();
  delete corruptText_;
  corruptText_ = nullptr;
}

CCampaignList& CCampaignList::Get() {
  static CCampaignList list;
  return list;
}

// Resets the whole array, not just the first count_ entries. It also deletes the corrupt-campaign
// text, so a pointer from GetCorruptCampaignsMessage must not be kept across a rebuild.
void CCampaignList::Clear() {
  ReleasePreviewCampaign();
  for (CampaignEntry& entry : entries_) entry.Reset();
  count_ = 0;
  flagA_ = 0;
  flagB_ = 0;
  previewPending_ = 0;
  messageFormatted_ = 0;
  delete corruptText_;
  corruptText_ = nullptr;
}

CampaignEntry* CCampaignList::Append(const CampaignEntry& entry) {
  if (count_ >= kMaxCampaigns) return nullptr;
  entries_[count_] = entry;
  return &entries_[count_++];
}

bool CCampaignList::ReadCampaignsIni(uint32_t key) {
  char iniPath[kCampaignPathCapacity];
  std::snprintf(iniPath, sizeof iniPath, "%sCampaigns\\Campaigns.ini", kContentRoot);
  CFileStream stream(iniPath, "rt");
  if (!stream.IsOpen()) return false;
  while (!stream.IsEOF()) {
    char line[128] = {};
    const bool more = stream.ReadLine(line, sizeof line) != nullptr;
    line[std::strcspn(line, "\r\n")] = 0;
    if (line[0] != 0) {
      char path[kCampaignPathCapacity];
      std::snprintf(path, sizeof path, "%sCampaigns\\%s", kContentRoot, line);
      CRawFile file;
      // A listed file missing from the disc goes to the disk-error handler.
      if (file.Open(path, true, false)) {
        // Filtered only after opening, so a listed file that is missing is reported even when the
        // key asks for another campaign or the list is full.
        const bool wanted = key == 0 || CrcString(0, path) == key;
        if (wanted && count_ < kMaxCampaigns) {
          count_ += AddCampaignsFromFile(file, path, &entries_[count_], kMaxCampaigns - count_, nullptr);
        }
      }
    }
    if (!more) break;
  }
  return stream.IsEOF();
}

bool CCampaignList::ReadDownloadedCampaigns(uint32_t key) {
  const bool gather = g_corruptNamesRequested;
  CorruptCampaignText names;
  for (const DownloadedContentItem& item : EnumerateDownloadedContent()) {
    const std::string path = item.directory + "\\campaign.cam";
    // Comes before the corruption test, so a campaign that the key leaves out is not reported as
    // corrupt.
    if (key != 0 && CrcString(0, path.c_str()) != key) continue;
    // A full list refuses nothing: the file is not corrupt for want of room.
    if (count_ >= kMaxCampaigns) continue;
    // Stays true until an entry results: a file that does not open, fails VerifyCampaignFile or
    // yields no entry counts as corrupt.
    bool corrupt = true;
    CRawFile file;
    if (file.Open(path.c_str(), true, false) && VerifyCampaignFile(item.directory.c_str())) {
      const uint32_t filled = AddCampaignsFromFile(file, path.c_str(), &entries_[count_], kMaxCampaigns - count_,
                                                   item.directory.c_str());
      count_ += filled;
      corrupt = filled == 0;
    }
    if (corrupt) {
      LOG_WARN(logcat::kApp, "downloaded campaign %s is corrupt", item.directory.c_str());
      if (gather) {
        names.Append(item.displayName.c_str());
        names.Append(u"\n");
      }
    }
  }
  // Without new names an earlier text is left alone. A new text holds bare names, so
  // messageFormatted_ returns to 0 and the template is applied on first use.
  if (gather && !names.IsEmpty()) {
    delete corruptText_;
    corruptText_ = new CorruptCampaignText(names);
    messageFormatted_ = 0;
  }
  g_corruptNamesRequested = false;
  return true;
}

bool CCampaignList::AddSingleLevelCampaign(const char* levelName) {
  if (count_ >= kMaxCampaigns) return false;
  entries_[count_].SetSingleLevel(levelName);
  ++count_;
  return true;
}

bool CCampaignList::RestoreSingleLevelCampaign(uint32_t campaignId, const char* levelName) {
  // A campaign already listed is success at once. Otherwise the name must hash to campaignId, so a
  // name that does not belong to the id adds nothing.
  if (ContainsCampaign(campaignId)) return true;
  if (!levelName || !*levelName || CrcString(0, levelName) != campaignId) return false;
  return AddSingleLevelCampaign(levelName);
}

// ---------------------------------------------------------------------------
// Look-ups

CampaignEntry* CCampaignList::GetEntry(uint32_t index) {
  // An index past the end gives the first entry, so null means that the list is empty.
  if (count_ == 0) return nullptr;
  return &entries_[index < count_ ? index : 0];
}

const CampaignEntry* CCampaignList::GetEntry(uint32_t index) const {
  if (count_ == 0) return nullptr;
  return &entries_[index < count_ ? index : 0];
}

// An unknown id gives the first entry, so a non-null result does not prove a match;
// ContainsCampaign does.
CampaignEntry* CCampaignList::FindCampaign(uint32_t campaignId) {
  for (uint32_t i = 0; i < count_; ++i) {
    if (entries_[i].CampaignId() == campaignId) return &entries_[i];
  }
  return GetEntry(0);
}

const CampaignEntry* CCampaignList::FindCampaign(uint32_t campaignId) const {
  return const_cast<CCampaignList*>(this)->FindCampaign(campaignId);
}

bool CCampaignList::ContainsCampaign(uint32_t campaignId) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (entries_[i].CampaignId() == campaignId) return true;
  }
  return false;
}

bool CCampaignList::EntryHoldsLevel(const CampaignEntry& entry, uint32_t levelId) const {
  for (uint32_t l = 0; l < entry.LevelCount(); ++l) {
    const LevelRecord* level = entry.Level(l);
    if (level && level->id == levelId) return true;
  }
  return false;
}

bool CCampaignList::ContainsLevel(uint32_t levelId) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (EntryHoldsLevel(entries_[i], levelId)) return true;
  }
  return false;
}

// A level in no entry gives back its own id. For the first level of a separate chapter that is
// also the campaign id such a chapter gets in AddCampaignsFromFile.
uint32_t CCampaignList::FindCampaignOfLevel(uint32_t levelId) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (EntryHoldsLevel(entries_[i], levelId)) return entries_[i].CampaignId();
  }
  return levelId;
}

bool CCampaignList::FindLevelByName(const char* name, uint32_t* levelId, uint32_t* campaignId) const {
  // Cleared before the search, so both outputs are 0 after a miss. The first match in list order
  // wins.
  if (levelId) *levelId = 0;
  if (campaignId) *campaignId = 0;
  if (!name) return false;
  for (uint32_t i = 0; i < count_; ++i) {
    const CampaignEntry& entry = entries_[i];
    for (uint32_t l = 0; l < entry.LevelCount(); ++l) {
      const LevelRecord* level = entry.Level(l);
      if (level && EqualsNoCase(level->name, name)) {
        if (levelId) *levelId = level->id;
        if (campaignId) *campaignId = entry.CampaignId();
        return true;
      }
    }
  }
  return false;
}

bool CCampaignList::IsCampaignFlagged(uint32_t campaignId) const {
  const CampaignEntry* entry = FindCampaign(campaignId);
  return entry && entry->IsSeparate();
}

bool CCampaignList::IsCurrentCampaignFlagged() const {
  return IsCampaignFlagged(ProfileHost().SetupCampaignId());
}

uint32_t CCampaignList::CountFlagged() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count_; ++i) n += entries_[i].IsSeparate() ? 1 : 0;
  return n;
}

uint32_t CCampaignList::CountUnflagged() const { return count_ - CountFlagged(); }

CampaignEntry* CCampaignList::GetNthFlaggedCampaign(uint32_t n) {
  for (uint32_t i = 0; i < count_; ++i) {
    // The && keeps n from counting down at entries that are not separate. With flags 0, 1, 0, 1
    // and n = 1, entry 1 lowers n to 0 and entry 3 is returned.
    if (entries_[i].IsSeparate() && n-- == 0) return &entries_[i];
  }
  return GetEntry(0);
}

CampaignEntry* CCampaignList::GetNthUnflaggedCampaign(uint32_t n) {
  for (uint32_t i = 0; i < count_; ++i) {
    if (!entries_[i].IsSeparate() && n-- == 0) return &entries_[i];
  }
  return GetEntry(0);
}

// position counts separate entries only, i counts all of them. A miss gives {0, count_}; the
// second value, one past the last entry, is what tells it from a hit.
FlaggedIndex CCampaignList::GetFlaggedIndex(uint32_t campaignId) const {
  uint32_t position = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    if (!entries_[i].IsSeparate()) continue;
    if (entries_[i].CampaignId() == campaignId) return FlaggedIndex{position, i};
    ++position;
  }
  return FlaggedIndex{0, count_};
}

uint32_t CCampaignList::GetFirstLevelContentIndex(uint32_t levelId) const {
  // The index is taken from the campaign's first level, not from levelId itself, and through
  // FindCampaign's fallback an unknown level can end at the first entry.
  const CampaignEntry* entry = FindCampaign(FindCampaignOfLevel(levelId));
  const LevelRecord* level = entry ? entry->Level(0) : nullptr;
  return level ? level->contentIndex : 0;
}

const char16_t* CCampaignList::GetCorruptCampaignsMessage() {
  if (!corruptText_) return nullptr;
  // Formatting replaces the names in place, so it may run only once; a second pass would put the
  // finished message into %1.
  if (!messageFormatted_) {
    // The localised template, with "%1" for the names; without one the names
    // alone make the message.
    const char16_t* format = ::GetLocalizedText(kCorruptMessageKey);
    if (!format || !*format) format = u"%1";
    const CorruptCampaignText names(*corruptText_);
    FormatWithArgument(*corruptText_, format, names.Text());
    messageFormatted_ = 1;
  }
  return corruptText_->Text();
}

const LevelRecord* CCampaignList::FindLevel(const CampaignEntry* entry, uint32_t levelId) {
  if (!entry) return nullptr;
  for (uint32_t l = 0; l < entry->LevelCount(); ++l) {
    const LevelRecord* level = entry->Level(l);
    if (level && level->id == levelId) return level;
  }
  // The same fallback as in GetLevelIndex, which returns 0, so the two agree on an unknown level.
  return entry->Level(0);
}

uint32_t CCampaignList::GetLevelIndex(const CampaignEntry* entry, uint32_t levelId) {
  if (!entry) return 0;
  for (uint32_t l = 0; l < entry->LevelCount(); ++l) {
    const LevelRecord* level = entry->Level(l);
    if (level && level->id == levelId) return l;
  }
  return 0;
}

const char16_t* CCampaignList::GetLocalizedText(const CampaignData* data, uint32_t keyHash) {
  const CampaignText* record = data ? data->FindText(keyHash) : nullptr;
  return record && record->text ? record->text : u"";
}

// ---------------------------------------------------------------------------
// Life of the list

void BuildCampaignList(uint32_t key) {
  TraceCall("BuildCampaignList");
  CCampaignList& list = CCampaignList::Get();
  // Must come before the reading, as both readers append at count_. Campaigns.ini goes first, so
  // the entry that failed look-ups fall back to is one of its campaigns whenever it yields any.
  list.Clear();
  list.SetSavedPlaybackTime(0.0f);
  list.ReadCampaignsIni(key);
  list.ReadDownloadedCampaigns(key);
  g_built = true;
}

void BuildCampaignList() { BuildCampaignList(g_chosenKey); }

void DestroyCampaignList() {
  TraceCall("DestroyCampaignList");
  CCampaignList::Get().Clear();
  g_built = false;
}

void SetChosenCampaignKey(uint32_t key) { g_chosenKey = key; }
uint32_t GetChosenCampaignKey() { return g_chosenKey; }

bool IsCampaignListBuilt() { return g_built; }

void SetCorruptNamesRequested(bool requested) { g_corruptNamesRequested = requested; }

uint32_t GetShellSlotHash() {
  static const uint32_t hash = CrcString(0, "SHL_SLOT_01");
  return hash;
}
