#pragma once
// The campaign file readers as fuzz targets feed them: once from memory with
// every record look-up afterwards, and once as a file on a content drive
// through the campaign list's entry filling and the preview reads, whose
// block offsets and sizes come from the same bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/profile/campaign_list.h"
#include "core/files/raw_file.h"
#include "foundation/profile/campaign_file.h"
#include "fuzz_support.h"
#include "platform/fs/drives.h"
#include "platform/fs/file_system.h"

namespace campaign_fuzz {

inline void Query(const CampaignData& data) {
  for (uint32_t l = 0; l < data.LevelCount() && l < 64; ++l) {
    const LevelRecord* level = data.Level(l);
    level->FindFaction(level->defaultFaction);
    level->GetDefaultFaction();
    level->CountSlots();
    level->CountOpenSlots();
    const FactionRecord* faction = level->Faction(0);
    const SlotRecord* slot = faction ? faction->Slot(0) : nullptr;
    const uint32_t slotHash = slot ? slot->hash : 0;
    level->GetFactionOfSlot(slotHash);
    level->GetSlotValueA(slotHash);
    level->GetSlotValueB(slotHash ^ 1);
    level->IsSlotClosed(slotHash);
  }
  for (uint32_t t = 0; t < data.TextCount() && t < 64; ++t) data.FindText(data.Text(t)->key);
  for (uint32_t t = 0; t < data.TextExCount() && t < 64; ++t) {
    uint32_t size = 0;
    data.RegionBytes(data.FindTextEx(data.TextEx(t)->key), &size);
  }
}

inline const std::string& ContentRoot() { return FuzzScratchFolder("campaign"); }

}  // namespace campaign_fuzz

// Runs one input through every reader (the target's body).
inline int FeedCampaignFile(const uint8_t* bytes, size_t size) {
  {
    CampaignData* data = CampaignData::Create();
    if (data->ParseMemory(bytes, size, "T:\\fuzz\\campaign.cam")) campaign_fuzz::Query(*data);
    data->Release();
  }

  platform::Drives().SetRoot('T', campaign_fuzz::ContentRoot());
  WriteFuzzFile(campaign_fuzz::ContentRoot(), "campaign.cam", bytes, size);
  {
    CampaignEntry entries[kCampaignListCapacity];
    CRawFile file;
    if (file.Open("T:\\campaign.cam", true, false)) {
      const uint32_t filled =
          AddCampaignsFromFile(file, "T:\\campaign.cam", entries, kCampaignListCapacity, "T:\\fuzz");
      file.Close();
      for (uint32_t e = 0; e < filled; ++e) {
        CampaignEntry& entry = entries[e];
        entry.FindChapterOfLevel(0);
        if (e == 0 && entry.LoadFirstImages()) entry.GetPreviewImage(0, 0);
        if (e == 0 && entry.StartLevelPreviewRead(0) && entry.FinishLevelPreviewRead()) {
          entry.GetPreviewImage(0, 1);
          uint32_t backgroundSize = 0;
          entry.GetBackgroundData(&backgroundSize);
        }
        entry.Reset();
      }
    }
  }
  while (platform::Files().PendingRequests() > 0) platform::Files().AlertableSleep(0);
  return 0;
}
