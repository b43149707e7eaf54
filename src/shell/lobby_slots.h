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

 private:
  CLobbySlots() = default;
};
