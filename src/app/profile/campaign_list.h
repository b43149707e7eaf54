#pragma once
// The campaign list as the game setup uses it: campaigns with their levels,
// look-ups by name and id, and the one-level campaigns that a request for an
// unknown level adds. The list's reading of the campaign files belongs with
// the campaign code; what is here is the in-memory table.
#include <cstddef>
#include <cstdint>
#include <vector>

struct CampaignLevel {
  uint32_t id = 0;
  char name[64] = {};
};

// One entry of a campaign's table of 56-byte choices (the kind and value
// words are what the game setup reads).
struct CampaignChoice {
  int32_t kind = 0;
  uint32_t value = 0;
};

struct CampaignEntry {
  uint32_t id = 0;
  // 1 for a campaign made of one trailing chapter of a file.
  uint8_t flag = 0;
  std::vector<CampaignLevel> levels;
  std::vector<CampaignChoice> choices;

  // Makes the entry a campaign of one level named `name`; the campaign id and
  // the level id are the name's CrcString.
  void SetSingleLevel(const char* name);
  uint32_t FirstLevelId() const { return levels.empty() ? 0 : levels.front().id; }
};

class CCampaignList {
 public:
  static constexpr size_t kMaxCampaigns = 16;

  static CCampaignList& Get();

  // Finds a level by name (without regard to case); false, with both ids 0,
  // when no campaign has it.
  bool FindLevelByName(const char* name, uint32_t* level_id, uint32_t* campaign_id) const;
  // The campaign with that id, else the first entry; null when the list is empty.
  const CampaignEntry* FindCampaign(uint32_t id) const;
  // The level with that id, else the campaign's first level; null when none.
  static const CampaignLevel* FindLevel(const CampaignEntry* campaign, uint32_t level_id);
  bool HasCampaign(uint32_t id) const;
  // The id of the first campaign holding that level id; 0 when none does.
  uint32_t FindCampaignOfLevel(uint32_t level_id) const;
  // True when the game setup's current campaign is flagged.
  bool IsCurrentCampaignFlagged() const;

  size_t Count() const { return campaigns_.size(); }
  // Appends a campaign while fewer than 16 are held; null otherwise.
  CampaignEntry* Append(const CampaignEntry& entry);
  void Clear() { campaigns_.clear(); }

 private:
  CCampaignList() = default;
  std::vector<CampaignEntry> campaigns_;
};
