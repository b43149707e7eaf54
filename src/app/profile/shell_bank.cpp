/*
 * Turns a request for a campaign level into a preview selection on the list, remembering the
 * resolved pair so that a repeat returns early.
 */
#include "app/profile/shell_bank.h"

#include "app/profile/campaign_list.h"
#include "app/profile/level_previews.h"
#include "core/debug/log.h"

namespace {
// The released state is the start state: the front end's own background.
uint32_t g_campaign = kNoBankCampaign;
int32_t g_level = -1;
// Tells "nothing selected yet" from "released", which share the values above; without it a first
// release request would return before SelectPreview.
bool g_known = false;
}  // namespace

void ShellBankReload(CCampaignList& list, uint32_t campaignId, int32_t levelIndex, uint8_t keepBackground) {
  CampaignEntry* entry = nullptr;
  if (campaignId != kNoBankCampaign && levelIndex >= 0) entry = list.FindCampaign(campaignId);
  // The entry's own id is kept, since FindCampaign may return another campaign than the one asked
  // for.
  const uint32_t campaign = entry != nullptr ? entry->CampaignId() : kNoBankCampaign;
  const int32_t level = entry != nullptr ? levelIndex : -1;
  // A changed keepBackground alone does not get past this test.
  if (g_known && campaign == g_campaign && level == g_level) return;
  g_known = true;
  g_campaign = campaign;
  g_level = level;
  list.SelectPreview(entry, level, keepBackground != 0);
  if (entry == nullptr)
    LOG_INFO(logcat::kApp, "front-end bank released; \"%s\" read again", kShellBackgroundFile);
  else
    LOG_INFO(logcat::kApp, "front-end bank: campaign %08X, level %d", campaign, level);
}

uint32_t ShellBankCampaign() { return g_campaign; }
int32_t ShellBankLevel() { return g_level; }

void ResetShellBank() {
  g_known = false;
  g_campaign = kNoBankCampaign;
  g_level = -1;
}
