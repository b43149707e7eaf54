#pragma once
// The table of live cores: every unit core of the level while it exists (at
// most 256), so that the AI can tell whether a pointer is still a live core.
// A core enters it when it is built and leaves it when it is destroyed (the
// last entry moves into the freed slot). The level start and the teardown
// empty it.
#include <cstdint>

class CCore;

class CCoreRegistry {
 public:
  static constexpr int32_t kCapacity = 256;

  // The core's slot, or -1 (logged) when the table is full.
  static int32_t Add(CCore* core);
  // Takes the core out by its slot; the last entry moves into it.
  static void Remove(CCore* core);
  static bool Contains(const CCore* core);
  static int32_t Count();
  static CCore* At(int32_t index);
  static bool IsFull() { return Count() >= kCapacity; }
  // Empties the table; the cores still alive forget their slots.
  static void Reset();
  // Whether an active, able and hostile actor of another registered core
  // sees the core's actor.
  static bool IsSeenByEnemy(const CCore* core);
};
// The name other parts of the AI use for the same table.
using CCoreTable = CCoreRegistry;
