/*
 * Answers the profile layer's questions out of the running game's singletons, so that layer need
 * not know them. ProfileHost() hands out the installed host or a built-in one, and each call then
 * looks up its singleton afresh, keeping no state here. The setup calls drop to the base host
 * while no game-setup record exists. Campaign look-ups must reckon with FindCampaign, which can
 * return the list's first campaign for an id it does not hold.
 */
#include "app/game_profile_host.h"

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "core/text/fixed_text_ops.h"
#include "net/net_session.h"
#include "rules/rules_services.h"
#include "rules/score_ratings.h"
#include "shell/shell_services.h"

uint32_t GameProfileHost::NetworkGameType() { return CNetSession::Get().GameType(); }

void GameProfileHost::SetSideDifficulty(uint32_t difficulty) {
  CSideRelations::Get().difficulty = difficulty;
}

uint32_t GameProfileHost::SideDifficulty() { return CSideRelations::Get().difficulty; }

uint32_t GameProfileHost::SetupCampaignId() {
  const CGameSetup* setup = CGameSetup::Get();
  return setup ? setup->CampaignId() : IProfileHost::SetupCampaignId();
}

uint32_t GameProfileHost::SetupLevelId() {
  const CGameSetup* setup = CGameSetup::Get();
  return setup ? setup->LevelId() : IProfileHost::SetupLevelId();
}

void GameProfileHost::SelectCampaign(uint32_t campaignId) {
  if (CGameSetup* setup = CGameSetup::Get()) {
    setup->SelectCampaign(campaignId);
  } else {
    IProfileHost::SelectCampaign(campaignId);
  }
}

void GameProfileHost::SetSetupLevel(uint32_t levelId) {
  if (CGameSetup* setup = CGameSetup::Get()) {
    setup->SetLevelId(levelId);  // also the front end's current level
  } else {
    IProfileHost::SetSetupLevel(levelId);
  }
}

bool GameProfileHost::ContainsCampaign(uint32_t campaignId) {
  // Without a campaign list there is nothing to check an id against.
  const CCampaignList& list = CCampaignList::Get();
  return list.Count() == 0 || list.HasCampaign(campaignId);
}

bool GameProfileHost::IsCurrentCampaignFlagged() { return CCampaignList::Get().IsCurrentCampaignFlagged(); }

// Gives the level's position in its campaign. A result of 0 means either the first level or not
// found, so a caller cannot tell the two apart.
uint32_t GameProfileHost::LevelIndex(uint32_t campaignId, uint32_t levelId) {
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(campaignId);
  if (!campaign) return 0;
  for (uint32_t i = 0; i < campaign->LevelCount(); ++i) {
    const LevelRecord* level = campaign->Level(i);
    if (level != nullptr && level->id == levelId) return i;
  }
  return 0;
}

// A level that no campaign holds stands as its own campaign. This matches
// CGameSetup::RequestPackage, which gives an unlisted package one id for both.
uint32_t GameProfileHost::CampaignOfLevel(uint32_t levelId) {
  const uint32_t campaign = CCampaignList::Get().FindCampaignOfLevel(levelId);
  return campaign != 0 ? campaign : levelId;
}

bool GameProfileHost::CampaignFileName(uint32_t campaignId, char* out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = 0;
  // Only the campaign of exactly this id names a file (the list's look-up
  // falls back to its first campaign, whose file must not be written).
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(campaignId);
  if (campaign == nullptr || campaign->CampaignId() != campaignId || campaign->Data() == nullptr) return false;
  const char* name = campaign->Data()->Header().fileName;
  size_t n = 0;
  // Stops at the field's size too, since a name that fills it may have no terminator. One place in
  // `out` is kept for the zero: with capacity 5, "Mission" comes out as "Miss".
  while (n + 1 < capacity && n < sizeof campaign->Data()->Header().fileName && name[n] != 0) {
    out[n] = name[n];
    ++n;
  }
  out[n] = 0;
  return n > 0;
}

// The profile layer asks for its host through ProfileHost(); the game's host
// answers unless a test installs another.
namespace {

IProfileHost& DefaultHost() {
  static GameProfileHost host;
  return host;
}
IProfileHost* g_host = nullptr;

}  // namespace

IProfileHost& ProfileHost() { return g_host ? *g_host : DefaultHost(); }

// Returns the host that was installed, null for the built-in one, so a caller can put it back
// later. The pointer is only borrowed and must outlive its use.
IProfileHost* SetProfileHost(IProfileHost* host) {
  IProfileHost* previous = g_host;
  g_host = host;
  return previous;
}

void GameProfileHost::CampaignText(uint32_t campaignId, uint32_t key, char16_t* out, size_t capacity) {
  if (capacity == 0) return;
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(campaignId);
  const char16_t* text = campaign != nullptr ? CCampaignList::GetLocalizedText(campaign->Data(), key) : u"";
  // The capacity is capped before it is narrowed to 16 bits; 0x10000 would otherwise become 0.
  const uint16_t fits = capacity > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(capacity);
  FixedTextOps<char16_t>::Assign(out, fits, text);
}

bool GameProfileHost::LocalPlayerResult(LevelResult* result) {
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  if (local == nullptr || result == nullptr) return false;
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // Feats are awarded before the counts are copied below, so the result includes them.
  keeper.AwardFeats();
  const CScoreTarget* target = keeper.FindOrCreatePlayer(ScoreKeyOf(*local));
  if (target == nullptr) return false;
  result->rating = ComputePlayerRating(target, keeper);
  for (int i = 0; i < kFeatTableSize; ++i) result->featCounts[i] = target->feat_counts[i];
  for (int i = 0; i < kRibbonSlots; ++i) result->awards[i] = keeper.ribbons[i];
  return true;
}
