#pragma once
// Input maps as contexts see them: named sets of bindings from controller
// buttons and axes to input tags, chained to a next map. The player input
// subsystem reads them from the controller bindings file and packs them; a
// context only walks them to clear or mark their run-time state.
#include <cstdint>

// A button binding: 28 bytes with four run-time state bytes kept by the
// event source.
struct DigitalBinding {
  uint8_t device_slot = 0;
  // The tag table the tag number belongs to (input_tag_tables.h: 0 the
  // digital, 2 the debug digital table); kept in the slot's padding byte.
  uint8_t tag_table = 0;
  uint16_t button_index = 0;
  uint32_t event_mask = 0;
  uint32_t gate_hash = 0;
  uint16_t tag_id = 0;
  uint32_t parameter_hash = 0;
  uint8_t pressed = 0;
  uint8_t down = 0;
  uint8_t was_down = 0;
  uint8_t wait_for_release = 0;
  uint32_t remap_hash = 0;
};
static_assert(sizeof(DigitalBinding) == 28);

struct AnalogBinding {
  uint8_t device_slot = 0;
  // The tag table of the tag number (1 the analog, 3 the debug analog table).
  uint8_t tag_table = 1;
  uint16_t axis_index = 0;
  uint16_t tag_id = 0;
  uint32_t kind_hash = 0;
  uint32_t gate_hash = 0;
  uint32_t parameter_hash = 0;
  uint32_t remap_hash = 0;
};

// A node of a map's singly linked list of name hashes.
struct InputMapNameNode {
  uint32_t hash = 0;
  const InputMapNameNode* next = nullptr;
};

struct InputMap {
  uint32_t name_hash = 0;
  uint32_t next_map_hash = 0;
  DigitalBinding* digital = nullptr;
  uint32_t digital_count = 0;
  AnalogBinding* analog = nullptr;
  uint32_t analog_count = 0;
  InputMap* next_map = nullptr;  // null when the next map's name matches none
  const InputMapNameNode* names[2] = {nullptr, nullptr};
};

// Map chains come from a data file and may loop (a map naming itself or an
// earlier map as its next); walks stop after this many maps.
inline constexpr int kMaxInputMapChain = 64;

// True when either of the map's name lists holds `name_hash`; false for a
// null map.
bool InputMapHasName(const InputMap* map, uint32_t name_hash);

// Calls fn(binding) for every digital binding of `map` and of the maps
// chained after it.
template <class Fn>
void ForEachDigitalBindingInChain(InputMap* map, Fn&& fn) {
  for (int n = 0; map != nullptr && n < kMaxInputMapChain; ++n, map = map->next_map) {
    if (map->digital == nullptr) continue;
    for (uint32_t i = 0; i < map->digital_count; ++i) fn(map->digital[i]);
  }
}
