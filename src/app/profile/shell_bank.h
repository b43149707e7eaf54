#pragma once
// The front end's campaign bank: the preview images, sounds and background
// of one level of one campaign, or, with no campaign, the front end's own
// background "Shell.mbk".
#include <cstdint>

class CCampaignList;

inline constexpr uint32_t kNoBankCampaign = 0;

// Makes `levelIndex` of the campaign `campaignId` the campaign list's current
// preview level (the list's first campaign when it does not hold the id).
// With no campaign or a negative index it releases the selection and reads
// "Shell.mbk" again. `keepBackground` (1) keeps the playing background
// while the level's images change. Asking again for the current selection
// does nothing.
void ShellBankReload(CCampaignList& list, uint32_t campaignId, int32_t levelIndex, uint8_t keepBackground);

// What the last call selected: the campaign (kNoBankCampaign when released)
// and the level index (-1 when released).
uint32_t ShellBankCampaign();
int32_t ShellBankLevel();
// Forgets the selection, so that the next call reloads (the front end's
// entry, after the previous state's banks were released).
void ResetShellBank();
