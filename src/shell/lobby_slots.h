#pragma once
// The lobby's table of player slots.
#include <cstdint>

class CLobbySlots {
 public:
  static constexpr int kSlots = 8;
  // Releases any previous table and creates a new empty one.
  static CLobbySlots* Create();
  static CLobbySlots* Get();

  uint32_t player_ids[kSlots] = {};
  uint8_t occupied[kSlots] = {};
  // Each slot's faction hash; 0 plays the level's own default faction, or
  // "FirstFaction" when the level names none.
  uint32_t factions[kSlots] = {};
  // The local player's record: the first one outside a network game.
  uint32_t LocalFaction() const { return factions[0]; }
  // Set when the host ended the match; cleared when the score screen reads it.
  uint8_t host_ended = 0;

 private:
  CLobbySlots() = default;
};
