#pragma once
// Writes campaign files ("campaign.cam" and the files "Campaigns.ini" lists)
// in the layout that foundation/profile/campaign_file.h reads: header, body,
// language table and blocks, first-image block and one extra block per level,
// every CRC filled in. Blocks start on 2048-byte boundaries and the file is
// padded to a multiple of 2048 bytes (downloaded content must be).
//
// Records are laid out from the description: chapters in order, each
// chapter's levels after those of the chapters before, each level's factions
// and each faction's slots likewise. The trailing `separateChapters` chapters
// become separate campaigns; the header's main-campaign level count is the
// number of levels of the other chapters.
#include <cstdint>
#include <string>
#include <vector>

struct CampaignSlotSpec {
  uint32_t hash = 0;
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  bool closed = false;
};

struct CampaignFactionSpec {
  uint32_t hash = 0;
  uint32_t word1 = 0;  // the faction's name key
  uint32_t colour = 0;
  std::vector<CampaignSlotSpec> slots;
  uint32_t briefingKey = 0;
  uint32_t emblem = 0;  // the emblem's material
};

struct CampaignLevelSpec {
  uint32_t id = 0;              // 0: CrcString of the name
  uint32_t defaultFaction = 0;
  std::string name;             // the level's package name (a plain name)
  uint32_t chapterNumber = 0;
  uint32_t contentIndex = 0;
  uint32_t flags = 0;
  // The intro and ending movies' names (at most 16 characters each).
  std::string introMovie;
  std::string endingMovie;
  std::vector<CampaignFactionSpec> factions;
  // Preview images of width x height / 2 bytes each; the first goes to the
  // first-image block (zeros when there is none), the others to the level's
  // extra block, followed by the two sound parts and the background data.
  std::vector<std::vector<uint8_t>> images;
  std::vector<uint8_t> soundPart1;
  std::vector<uint8_t> soundPart2;
  std::vector<uint8_t> background;
};

struct CampaignChapterExtraSpec {
  int32_t kind = 0;
  uint32_t value = 0;
  // The 12 words of the record's carried bytes (a versus campaign's option:
  // its name key, its other five values and six text keys); missing words
  // are 0.
  std::vector<uint32_t> words = {};
};

struct CampaignChapterSpec {
  static constexpr int kReplacementLists = 8;
  static constexpr int kReplacementsPerList = 10;
  uint32_t id = 0;
  std::vector<CampaignLevelSpec> levels;
  std::vector<CampaignChapterExtraSpec> extras;
  // The single-player replacement lists (the soldiers' name hashes, 0 for
  // none): list 4 - slot for Alpha's slots 1 to 4, 8 - slot for Bravo's.
  // Written into the chapter record's carried bytes, list by list.
  uint32_t replacements[kReplacementLists][kReplacementsPerList] = {};
};

// A text in every language of the file (by position in `languages`).
struct CampaignTextSpec {
  uint32_t key = 0;
  uint32_t regionOffset = 0;  // extended texts only
  std::vector<std::u16string> perLanguage;
};

struct CampaignFileSpec {
  uint32_t campaignId = 0;     // 0: CrcString of fileName
  std::string fileName;        // at most 63 characters
  std::vector<CampaignChapterSpec> chapters;
  uint32_t separateChapters = 0;
  uint32_t previewWidth = 0;
  uint32_t previewHeight = 0;
  std::vector<std::string> languages;  // "English", "German" ...
  std::vector<CampaignTextSpec> texts;
  std::vector<CampaignTextSpec> extendedTexts;
  std::vector<uint8_t> textRegion;
};

// The bytes of the file; empty with a reason in `error` when the description
// cannot be written (names too long or not plain, image sizes that differ
// from width x height / 2, texts missing for a language, offsets past the
// text region, more separate chapters than chapters).
std::vector<uint8_t> BuildCampaignFile(const CampaignFileSpec& layout, std::string* error = nullptr);
// Builds the file and writes it at a console path ("D:\Campaigns\x.cam",
// "T:\name\campaign.cam"); false with a reason on failure.
bool WriteCampaignFile(const char* path, const CampaignFileSpec& layout, std::string* error = nullptr);
