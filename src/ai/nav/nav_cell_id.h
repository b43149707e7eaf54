#pragma once
// Saved games hold navigation cells by id: 0 for none.
#include <cstdint>

#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "core/serial/bit_stream.h"

inline uint32_t NavCellId(const CNavCell* cell) { return cell != nullptr ? cell->Id() : 0u; }

// A cell id read back: true with the cell (null for id 0), false for an id
// the navigation does not know.
inline bool ReadNavCell(CBitStream& stream, CNavCell*& out) {
  const uint32_t id = stream.ReadBits(32);
  CNavWorld* world = CNavWorld::Get();
  out = id != 0 && world != nullptr ? CNavWorld::FindCellById(world, id) : nullptr;
  return id == 0 || out != nullptr;
}
