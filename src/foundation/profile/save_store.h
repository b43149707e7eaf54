#pragma once
// The current profile's stored streams as the game setup reads them: the
// campaigns' saved games and the replays (each with the level and the
// difficulty it was recorded at). The profile's save containers on the
// storage drive keep these; what is here is the in-memory view the setup
// reads through.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CBitBuffer;
class CBitStream;

// Where the game keeps the current profile's replays and the campaigns'
// saved games. The program installs the store over the profile's save
// containers; without one, the in-memory CProfileSaveStore serves.
class ISaveStore {
 public:
  virtual ~ISaveStore() = default;
  // Stores `size` bytes of a recording as the replay `name` of a level.
  virtual bool SaveReplay(const char16_t* name, uint32_t level_id, uint32_t difficulty, const uint8_t* bytes,
                          size_t size) = 0;
  // Reads a replay, or its start snapshot, into `stream` from its position.
  virtual bool ReadReplay(const char16_t* name, CBitBuffer& stream) = 0;
  virtual bool ReadReplaySnapshot(const char16_t* name, CBitBuffer& stream) = 0;
  // The level a replay was recorded in; false when there is no such replay.
  virtual bool ReplayLevel(const char16_t* name, uint32_t* level_id) = 0;
  // Stores `size` bytes of a snapshot as the campaign's saved game.
  virtual bool SaveCampaignGame(uint32_t campaign_id, const uint8_t* bytes, size_t size) = 0;
  virtual bool HasCampaignSave(uint32_t campaign_id) = 0;
  virtual bool ReadCampaignSave(uint32_t campaign_id, CBitBuffer& stream) = 0;
};

// The store in use; never null.
ISaveStore& SaveStore();
// Installs `store` (not owned) and returns the previous one; null restores
// the in-memory store.
ISaveStore* SetSaveStore(ISaveStore* store);

// The in-memory store (tests fill and read it directly).
class CProfileSaveStore final : public ISaveStore {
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

  bool SaveReplay(const char16_t* name, uint32_t level_id, uint32_t difficulty, const uint8_t* bytes,
                  size_t size) override;
  bool ReadReplay(const char16_t* name, CBitBuffer& stream) override;
  bool ReadReplaySnapshot(const char16_t* name, CBitBuffer& stream) override;
  bool ReplayLevel(const char16_t* name, uint32_t* level_id) override;
  bool SaveCampaignGame(uint32_t campaign_id, const uint8_t* bytes, size_t size) override;
  bool HasCampaignSave(uint32_t campaign_id) override;
  bool ReadCampaignSave(uint32_t campaign_id, CBitBuffer& stream) override;

 private:
  CProfileSaveStore() = default;
  std::vector<Replay> replays_;
  std::vector<CampaignSave> saves_;
};
