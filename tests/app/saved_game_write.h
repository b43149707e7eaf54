#pragma once
// The player's saved game of the running level, written as the game writes
// it (campaign and level ids, then the world snapshot) into the profile
// store's campaign save.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/game_setup.h"
#include "core/serial/bit_buffer.h"
#include "foundation/profile/save_store.h"

inline void SaveTheRunningGame() {
  std::vector<uint8_t> bytes(CGameSetup::kSnapshotBytes);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(WriteGameSnapshot(stream));
  bytes.resize((stream.GetPosition() + 7) / 8);
  CProfileSaveStore::Get().PutCampaignSave({CGameSetup::Get()->CampaignId(), bytes});
}
