/*
 * Checks a downloaded campaign's files once and remembers the outcome per level in a table indexed
 * by content index. VerifyCampaignContent answers from the table when it can; otherwise it gathers
 * the file names of all entries sharing the campaign id, has them checked together and writes one
 * result to all their levels. GetLevelContentStatus reads the same table without starting a check.
 */
#include "app/level/campaign_content.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/level/downloaded_content.h"
#include "app/profile/campaign_list.h"

namespace {

uint8_t g_levelStatus[kLevelContentStatusCount] = {};

// Null for a missing record or an index outside the table. Such a level gets no stored result, so
// asking about it repeats the check.
uint8_t* StatusSlot(const LevelRecord* level) {
  if (!level || level->contentIndex >= kLevelContentStatusCount) return nullptr;
  return &g_levelStatus[level->contentIndex];
}

}  // namespace

bool VerifyCampaignContent(uint32_t levelId) {
  CCampaignList* list = &CCampaignList::Get();
  if (!list || !list->ContainsLevel(levelId)) return false;
  const uint32_t campaignId = list->FindCampaignOfLevel(levelId);
  CampaignEntry* entry = list->FindCampaign(campaignId);
  const LevelRecord* level = CCampaignList::FindLevel(entry, levelId);
  if (!entry || !level) return false;
  if (const uint8_t* status = StatusSlot(level)) {
    // A bad result is final until ResetLevelContentStatus; the files are not checked again.
    if (*status == kContentBad) return false;
    if (*status == kContentGood) return true;
  }
  // A campaign from the disc has no downloaded files to verify.
  const char* directory = entry->ContentName();
  if (!directory) return false;

  // Every entry with this id shares the campaign's levels. A level without
  // its record fails the campaign after the files before it.
  std::vector<std::string> names = {"campaign.tex", "campaign.xwb"};
  bool complete = true;
  for (uint32_t i = 0; complete && i < list->GetCount(); ++i) {
    const CampaignEntry* other = list->GetEntry(i);
    if (other->CampaignId() != campaignId) continue;
    for (uint32_t l = 0; l < other->LevelCount(); ++l) {
      const LevelRecord* record = other->Level(l);
      if (!record) {
        complete = false;
        break;
      }
      const std::string name = record->name;
      names.push_back(name + ".pak");
      names.push_back(name + ".cin");
    }
  }
  // The check stands first so that the names gathered before a missing record are still verified,
  // even though the result is then false.
  const bool result = VerifyContentFiles(directory, names) && complete;

  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    const CampaignEntry* other = list->GetEntry(i);
    if (other->CampaignId() != campaignId) continue;
    for (uint32_t l = 0; l < other->LevelCount(); ++l) {
      if (uint8_t* status = StatusSlot(other->Level(l))) *status = result ? kContentGood : kContentBad;
    }
  }
  return result;
}

int8_t GetLevelContentStatus(uint32_t levelId) {
  CCampaignList* list = &CCampaignList::Get();
  if (!list || !list->ContainsLevel(levelId)) return -1;
  const CampaignEntry* entry = list->FindCampaign(list->FindCampaignOfLevel(levelId));
  const uint8_t* status = StatusSlot(CCampaignList::FindLevel(entry, levelId));
  // The cast turns kContentBad (0xFF) into -1, the same value as for an unknown level.
  return status ? static_cast<int8_t>(*status) : -1;
}

void ResetLevelContentStatus() { std::fill(std::begin(g_levelStatus), std::end(g_levelStatus), uint8_t{0}); }
