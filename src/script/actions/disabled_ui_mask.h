#pragma once
// The disabled-UI mask: which elements of the player's controls the mission
// script has switched off (radial entries, the radar selection, the D-pad
// team selection). Each element has a tap bit and a hold bit, or one bit for
// both. The mask is the behaviours' flags word (DisabledUIMask), saved with
// the world and applied again once a snapshot is read; each level starts
// with it 0 and every element enabled. It is not the interface lock.
#include <cstdint>

struct DisabledUIElement {
  const char* name;  // null for the two elements known only by their hash
  uint32_t hash;
  uint32_t tap_bit;
  uint32_t hold_bit;  // the tap bit again for one-bit elements
};

// The table, in its fixed order.
const DisabledUIElement* DisabledUIElements(int* count);
// The element of that name hash, or null.
const DisabledUIElement* FindDisabledUIElement(uint32_t hash);
// The bits the element takes with tap and hold; 0 for an element not in
// the table.
uint32_t DisabledUIBits(uint32_t element, bool tap, bool hold);
// Switches the element's controls to `disabled` (tap and hold choosing
// which) and sets or clears its bits in the mask. An unknown element
// switches nothing.
void ApplyDisabledUIElement(uint32_t element, bool tap, bool hold, bool disabled);
// Sets every control the mask drives from the mask as it stands.
void ApplyDisabledUIMask();
