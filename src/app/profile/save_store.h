#pragma once
// The current profile's stored streams as the game setup reads them: the
// campaigns' saved games and the replays (each with the level and the
// difficulty it was recorded at). The profile's save containers on the
// storage drive keep these; what is here is the in-memory view the setup
// reads through.
#include <cstdint>
#include <string>
#include <vector>

class CBitStream;

class CProfileSaveStore {
 public:
  static CProfileSaveStore& Get();

  struct Replay {
    std::u16string name;
    uint32_t level_id = 0;
    uint32_t difficulty = 0;
    std::vector<uint8_t> bytes;
  };
  struct CampaignSave {
    uint32_t campaign_id = 0;
    std::vector<uint8_t> bytes;
  };

  void PutReplay(const Replay& replay);
  void PutCampaignSave(const CampaignSave& save);
  void Clear();

  const Replay* FindReplay(const char16_t* name) const;
  bool HasCampaignSave(uint32_t campaign_id) const;
  // Copies the stored bytes into `stream` from its current position; false
  // when there is nothing stored or the stream has no room.
  bool ReadReplay(const char16_t* name, CBitStream& stream) const;
  bool ReadCampaignSave(uint32_t campaign_id, CBitStream& stream) const;

 private:
  CProfileSaveStore() = default;
  std::vector<Replay> replays_;
  std::vector<CampaignSave> saves_;
};
