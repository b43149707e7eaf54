/*
 * Maps a struck surface to a decal kind, and a kind to one of its texture rectangles. The
 * constructor fills both tables during static initialisation. A kind from KindForSurface can go
 * straight to NextRect, which refuses the -1 of a surface without a decal. NextRect moves a turn
 * kept per kind, which RestartTurns resets.
 */
#include "effects/impacts/decal_atlas.h"

#include <algorithm>

namespace {

float ClampCoordinate(float v) { return std::min(0.999f, std::max(0.001f, v)); }

// Built during static initialisation so that the atlas is complete before
// any level asks for a decal.
DecalAtlas TheAtlas;

}  // namespace

DecalAtlas& DecalAtlas::Get() { return TheAtlas; }

DecalAtlas::DecalAtlas() {
  // The map has no initialiser of its own, and buffers 0 to 2 get no entries below, so -1 must be
  // set first.
  for (auto& row : surfaceMap_)
    for (int8_t& entry : row) entry = -1;
  // Holes (buffer 3) and chips (buffer 4) by surface id.
  struct SurfaceKinds {
    int surface;
    int8_t hole;
    int8_t chip;
  };
  static constexpr SurfaceKinds kSurfaceKinds[] = {
      {1, 5, 9},  {2, 5, 9},  {3, 8, -1}, {4, 6, 10}, {5, 6, 10},
      {6, 6, 10}, {7, 6, 10}, {8, 7, 9},  {9, 7, 9},  {10, 4, 10},
  };
  for (const SurfaceKinds& s : kSurfaceKinds) {
    surfaceMap_[3][s.surface] = s.hole;
    surfaceMap_[4][s.surface] = s.chip;
  }
  // Holes of stone, metal, cement and wood: four rectangles of a 1/16 row.
  for (int kind = 4; kind <= 7; ++kind) {
    // Kind 6 with i = 2 gives u and v from 0.125 to 0.1875.
    const float v0 = 0.0625f * static_cast<float>(kind - 4);
    for (int i = 0; i < 4; ++i) {
      const float u0 = 0.0625f * static_cast<float>(i);
      AddRect(kind, u0, v0, u0 + 0.0625f, v0 + 0.0625f);
    }
  }
  AddRect(8, 0.25f, 0.0f, 0.375f, 0.125f);
  AddRect(8, 0.375f, 0.0f, 0.5f, 0.125f);
  AddRect(8, 0.25f, 0.125f, 0.375f, 0.25f);
  AddRect(8, 0.375f, 0.125f, 0.5f, 0.25f);
  AddRect(9, 0.0f, 0.25f, 0.125f, 0.5f);
  AddRect(10, 0.125f, 0.25f, 0.25f, 0.5f);
  AddRect(1, 0.0f, 0.5f, 0.5f, 1.0f);
  AddRect(2, 0.5f, 0.0f, 1.0f, 0.5f);
  AddRect(3, 0.25f, 0.25f, 0.375f, 0.375f);
  AddRect(3, 0.375f, 0.25f, 0.5f, 0.375f);
  AddRect(3, 0.25f, 0.375f, 0.375f, 0.5f);
  AddRect(3, 0.375f, 0.375f, 0.5f, 0.5f);
  AddRect(0, 0.5f, 0.5f, 1.0f, 1.0f);
}

void DecalAtlas::AddRect(int32_t kind, float uMin, float vMin, float uMax, float vMax) {
  if (kind < 0 || kind >= kKinds) return;
  DecalAtlasKind& k = kinds_[kind];
  if (k.count >= 4) return;
  k.rects[k.count++] =
      DecalRect{ClampCoordinate(uMin), ClampCoordinate(vMin), ClampCoordinate(uMax), ClampCoordinate(vMax)};
}

int32_t DecalAtlas::KindForSurface(int32_t buffer, int32_t surface) const {
  if (buffer < 0 || buffer >= kBuffers || surface < 0 || surface >= kSurfaces) return -1;
  return surfaceMap_[buffer][surface];
}

bool DecalAtlas::NextRect(int32_t kind, DecalRect* out) {
  if (kind < 0 || kind >= kKinds) return false;
  DecalAtlasKind& k = kinds_[kind];
  if (k.count <= 0) return false;
  // Stepping comes before the read, so from last = 0 four rectangles come out as 1, 2, 3, 0, while
  // a single one repeats as 0. The count test above also keeps the modulo from dividing by zero.
  k.last = (k.last + 1) % k.count;
  *out = k.rects[k.last];
  return true;
}

void DecalAtlas::RestartTurns() {
  for (DecalAtlasKind& k : kinds_) k.last = 0;
}
