#pragma once
// The lobby's table of player slots.
#include <cstdint>

#include "core/text/crc_string.h"

class CLobbySlots {
 public:
  static constexpr int kSlots = 8;
  // Releases any previous table and creates a new empty one.
  static CLobbySlots* Create();
  static CLobbySlots* Get();

  uint32_t player_ids[kSlots] = {};
  uint8_t occupied[kSlots] = {};
  // Each slot's faction; a single-player game plays "FirstFaction".
  uint32_t factions[kSlots] = {kFirstFaction, kFirstFaction, kFirstFaction, kFirstFaction,
                               kFirstFaction, kFirstFaction, kFirstFaction, kFirstFaction};
  // The local player's record: the first one outside a network game.
  uint32_t LocalFaction() const { return factions[0]; }
  static constexpr uint32_t kFirstFaction = CrcStringConst("FirstFaction");

 private:
  CLobbySlots() = default;
};
