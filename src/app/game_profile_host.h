#pragma once
// The profile host the game runs with: it forwards to the game-setup record,
// the campaign list, the network session and the side relations. The score
// keeper's result and the front end's hooks keep the base host's answers
// until those subsystems offer them.
#include "foundation/profile/profile_host.h"

class GameProfileHost final : public IProfileHost {
 public:
  uint32_t NetworkGameType() override;
  void SetSideDifficulty(uint32_t difficulty) override;
  uint32_t SideDifficulty() override;
  uint32_t SetupCampaignId() override;
  uint32_t SetupLevelId() override;
  void SelectCampaign(uint32_t campaignId) override;
  void SetSetupLevel(uint32_t levelId) override;
  bool ContainsCampaign(uint32_t campaignId) override;
  bool IsCurrentCampaignFlagged() override;
  uint32_t LevelIndex(uint32_t campaignId, uint32_t levelId) override;
  uint32_t CampaignOfLevel(uint32_t levelId) override;
  bool CampaignFileName(uint32_t campaignId, char* out, size_t capacity) override;
  // The campaign's own text for `key` (the list's first campaign when the
  // list does not hold the id); empty when the campaign has no such text.
  void CampaignText(uint32_t campaignId, uint32_t key, char16_t* out, size_t capacity) override;
  // Awards the feats and gives the local player's rating, per-feat counts
  // and the level's ribbons.
  bool LocalPlayerResult(LevelResult* result) override;
};
