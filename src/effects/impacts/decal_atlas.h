#pragma once
// The decal atlas: the rectangles of the texture "decals_02" by decal kind,
// and the map from a buffer and a struck surface to the kind it takes.
//
// Kinds: 0 supply-drop mark, 1 explosion scorch, 2 cracked glass, 3 blood,
// 4-7 stone, metal, cement and wood holes, 8 glass holes, 9 metal and wood
// chips, 10 cement, concrete and stone chips. A kind with several
// rectangles hands them out in turn, starting with its second; the turns
// start again at each level start.
#include <cstdint>

struct DecalRect {
  float uMin = 0.0f, vMin = 0.0f, uMax = 0.0f, vMax = 0.0f;
};

struct DecalAtlasKind {
  int32_t count = 0;
  DecalRect rects[4];
  int32_t last = 0;
};

class DecalAtlas {
 public:
  static constexpr int32_t kKinds = 11;
  static constexpr int32_t kBuffers = 5;
  static constexpr int32_t kSurfaces = 16;

  // The program's atlas, filled before the program starts.
  static DecalAtlas& Get();

  DecalAtlas();
  // Appends a rectangle to a kind, its values clamped into 0.001..0.999; a
  // fifth rectangle or an unknown kind is ignored.
  void AddRect(int32_t kind, float uMin, float vMin, float uMax, float vMax);
  // The kind for a buffer and surface id; -1 for none (also for values
  // outside the map).
  int32_t KindForSurface(int32_t buffer, int32_t surface) const;
  // Steps the kind to its next rectangle and hands it out; false for a kind
  // outside 0..10 or one without rectangles.
  bool NextRect(int32_t kind, DecalRect* out);
  // Puts every kind back to the turn it had when the program started, so
  // that each level hands out its rectangles as the first level did.
  void RestartTurns();
  const DecalAtlasKind& Kind(int32_t kind) const { return kinds_[kind]; }

 private:
  DecalAtlasKind kinds_[kKinds];
  int8_t surfaceMap_[kBuffers][kSurfaces];
};
