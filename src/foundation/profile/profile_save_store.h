#pragma once
// The save store over the current profile's save containers: replays and the
// campaigns' saved games become signed files of the profile (the program
// installs it at start-up).
#include "foundation/profile/save_store.h"

class CProfileContainerStore final : public ISaveStore {
 public:
  bool SaveReplay(const char16_t* name, uint32_t level_id, uint32_t difficulty, const uint8_t* bytes,
                  size_t size) override;
  bool ReadReplay(const char16_t* name, CBitBuffer& stream) override;
  bool ReadReplaySnapshot(const char16_t* name, CBitBuffer& stream) override;
  bool ReplayLevel(const char16_t* name, uint32_t* level_id) override;
  bool SaveCampaignGame(uint32_t campaign_id, const uint8_t* bytes, size_t size) override;
  bool HasCampaignSave(uint32_t campaign_id) override;
  bool ReadCampaignSave(uint32_t campaign_id, CBitBuffer& stream) override;
};
