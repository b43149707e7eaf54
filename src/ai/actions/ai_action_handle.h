#pragma once
// Handles of AI actions: a table slot and the id of the action that the slot
// held when the handle was made. A handle stops resolving as soon as its slot
// is emptied or holds another action, so handles are safe to keep across
// frames where pointers are not.
#include <cstdint>

#include "core/containers/list.h"

class CBitStream;

struct CAIActionHandle {
  int32_t slot = -1;  // 0..127, or -1 for none
  uint32_t id = 0;

  // The empty handle {-1, 0}.
  static constexpr CAIActionHandle None() { return CAIActionHandle{}; }
  bool IsNone() const { return slot == -1 && id == 0; }
  bool operator==(const CAIActionHandle&) const = default;

  // Passes 4 / 5: the slot, then the id, 32 bits each; other passes nothing.
  void Serialize(CBitStream& stream, int pass);
  // Pass 5 of a kept handle: the slot and the id into `out`; false (nothing
  // kept) when the bits run short or the slot is neither -1 nor a slot of
  // the table.
  static bool ReadChecked(CBitStream& stream, CAIActionHandle& out);
};

// The saved form of every list of action handles (CList::SerializeActionHandles):
// pass 2 writes the count in 16 bits; pass 3 empties the list, reads the
// count and appends that many placeholders {-1, 0}; pass 4 writes each
// handle's slot and id (32 bits each) in list order; pass 5 reads them into
// the placeholders. A count read above `limit`, or one that the bits left
// cannot hold, refuses the read (false, list left empty).
bool SerializeActionHandles(CList<CAIActionHandle>& list, CBitStream& stream, int pass, uint32_t limit);
