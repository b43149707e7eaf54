#pragma once
// The level's light tree ("level.ltr"): the static-geometry pieces and the
// lights that reach them, which the level render's light pass uses to light
// the level geometry. The tree's own reader and queries are not built yet:
// Load checks the file's magic and keeps its size, the queries find nothing.
#include <cstdint>

// What the level render holds of a loaded light tree (20 bytes on the
// original console: its two arrays and their counts).
struct LightTreeHolder {
  uint32_t bytes = 0;
  uint32_t light_records = 0;
  uint32_t node_records = 0;
  bool loaded = false;
};

class CLightTree {
 public:
  // Reads a light tree whose first four bytes are "LGT2" into the holder;
  // false (the holder unchanged) for a missing file or another magic.
  static bool Load(LightTreeHolder* holder, const uint8_t* data, uint32_t size);
  // Frees what the holder holds (the caller frees the holder).
  static void Release(LightTreeHolder* holder);
  // The per-frame tables: 512 touched-piece words and their count.
  static void ClearFrameTables();
  static uint32_t TouchedCount();
  // The pieces lit last frame go back to light set 1.
  static void ResetStaticGeometryLights();
};
