#include "app/profile/campaign_list.h"

#include <cstring>

#include "app/game_setup.h"
#include "core/text/crc_string.h"

namespace {
bool SameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
    if (x == '\0') return true;
  }
}
}  // namespace

void CampaignEntry::SetSingleLevel(const char* name) {
  id = CrcString(0, name);
  flag = 0;
  levels.clear();
  CampaignLevel level;
  level.id = id;
  CopyCapped(level.name, sizeof level.name, name);
  levels.push_back(level);
  choices.clear();
}

CCampaignList& CCampaignList::Get() {
  static CCampaignList list;
  return list;
}

bool CCampaignList::FindLevelByName(const char* name, uint32_t* level_id, uint32_t* campaign_id) const {
  for (const CampaignEntry& campaign : campaigns_) {
    for (const CampaignLevel& level : campaign.levels) {
      if (SameNoCase(level.name, name)) {
        *level_id = level.id;
        *campaign_id = campaign.id;
        return true;
      }
    }
  }
  *level_id = 0;
  *campaign_id = 0;
  return false;
}

const CampaignEntry* CCampaignList::FindCampaign(uint32_t id) const {
  for (const CampaignEntry& campaign : campaigns_)
    if (campaign.id == id) return &campaign;
  return campaigns_.empty() ? nullptr : &campaigns_.front();
}

const CampaignLevel* CCampaignList::FindLevel(const CampaignEntry* campaign, uint32_t level_id) {
  if (campaign == nullptr || campaign->levels.empty()) return nullptr;
  for (const CampaignLevel& level : campaign->levels)
    if (level.id == level_id) return &level;
  return &campaign->levels.front();
}

bool CCampaignList::HasCampaign(uint32_t id) const {
  for (const CampaignEntry& campaign : campaigns_)
    if (campaign.id == id) return true;
  return false;
}

uint32_t CCampaignList::FindCampaignOfLevel(uint32_t level_id) const {
  for (const CampaignEntry& campaign : campaigns_)
    for (const CampaignLevel& level : campaign.levels)
      if (level.id == level_id) return campaign.id;
  return 0;
}

bool CCampaignList::IsCurrentCampaignFlagged() const {
  const CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return false;
  const CampaignEntry* campaign = FindCampaign(setup->CampaignId());
  return campaign != nullptr && campaign->flag != 0;
}

CampaignEntry* CCampaignList::Append(const CampaignEntry& entry) {
  if (campaigns_.size() >= kMaxCampaigns) return nullptr;
  campaigns_.push_back(entry);
  return &campaigns_.back();
}
