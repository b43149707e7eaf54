#include "content/sample_light_map.h"

#include <cmath>

#include "core/math/ray_triangle.h"
#include "content/level_collision_source.h"
#include "content/texture_encoder.h"
#include "platform/graphics/device_formats.h"
#include "render/level_default_light.h"

namespace fs = std::filesystem;


SampleTexture BakeSampleLightMap(const SampleLightMapLayout& layout, const std::vector<SampleGeometryPiece>& pieces,
                                 const std::vector<std::array<float, 9>>& blockers) {
  SampleTexture texture;
  texture.name = layout.name;
  texture.width = texture.height = layout.size;
  // Toward the sun: the opposite of the way its light travels.
  const float* sun = kLevelDefaultSun;
  const float length = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  const float toSun[3] = {-sun[0] / length, -sun[1] / length, -sun[2] / length};
  // The light of open ground in full sun, which the texels are measured by.
  const float shade = kLevelDefaultAmbient[0] + kLevelDefaultSkyLight;
  const float open = shade + kLevelDefaultSunColour[1] * toSun[1];
  const auto ambientTexel = static_cast<uint32_t>(std::fmin(255.0f, shade / open * 255.0f));
  texture.picture.assign(size_t{layout.size} * layout.size, 0xFF000000u | ambientTexel * 0x010101u);
  constexpr float kReach = 1000.0f;
  constexpr float kLift = 0.01f;  // off the face, so that it does not shade itself
  const uint32_t row = layout.TilesPerRow();
  // The light at a point of a face of normal `normal` facing the sun by
  // `facing`: a ray toward the sun meets only triangles reaching above the
  // point (the sun is above the horizon).
  auto grey = [&](const float point[3], float facing) {
    float sunlit = facing > 0.0f ? facing : 0.0f;
    for (size_t b = 0; sunlit > 0.0f && b < blockers.size(); ++b) {
      const std::array<float, 9>& t = blockers[b];
      if (t[1] <= point[1] && t[4] <= point[1] && t[7] <= point[1]) continue;
      if (RayMeetsTriangle(point, toSun, kReach, t.data())) sunlit = 0.0f;
    }
    const float light = shade + kLevelDefaultSunColour[1] * sunlit;
    return static_cast<uint32_t>(std::fmin(255.0f, light / open * 255.0f));
  };
  for (const SampleGeometryPiece& piece : pieces) {
    if (piece.kind == SampleGeometryPiece::kLitGround) {
      // Texel centres span the ground from its low corner to its high one:
      // x along the rows, z across them.
      const uint32_t y0 = (piece.firstTile / row) * layout.tile;
      const uint32_t height = piece.tileRows * layout.tile;
      for (uint32_t ty = 0; ty < height && y0 + ty < layout.size; ++ty) {
        for (uint32_t tx = 0; tx < layout.size; ++tx) {
          const float s = static_cast<float>(tx) / static_cast<float>(layout.size - 1);
          const float t = static_cast<float>(ty) / static_cast<float>(height - 1);
          const float point[3] = {piece.low[0] + (piece.high[0] - piece.low[0]) * s, piece.low[1] + kLift,
                                  piece.low[2] + (piece.high[2] - piece.low[2]) * t};
          texture.picture[size_t{y0 + ty} * layout.size + tx] = 0xFF000000u | grey(point, toSun[1]) * 0x010101u;
        }
      }
      continue;
    }
    if (piece.kind != SampleGeometryPiece::kLitBox && piece.kind != SampleGeometryPiece::kLitSolids) continue;
    const size_t faces = piece.kind == SampleGeometryPiece::kLitBox ? 6 : 6 * piece.solids.size();
    for (size_t face = 0; face < faces; ++face) {
      const int f = static_cast<int>(face % 6);
      float corners[4][3], normal[3];
      if (piece.kind == SampleGeometryPiece::kLitBox)
        SampleBoxFace(piece.low, piece.high, f, corners, normal);
      else
        SampleSolidFace(piece.solids[face / 6], f, corners, normal);
      const float facing = normal[0] * toSun[0] + normal[1] * toSun[1] + normal[2] * toSun[2];
      const uint32_t tile = piece.firstTile + static_cast<uint32_t>(face);
      const uint32_t x0 = (tile % row) * layout.tile, y0 = (tile / row) * layout.tile;
      for (uint32_t ty = 0; ty < layout.tile; ++ty) {
        for (uint32_t tx = 0; tx < layout.tile; ++tx) {
          // The tile's texel centres span the face from corner to corner.
          const float s = static_cast<float>(tx) / static_cast<float>(layout.tile - 1);
          const float t = static_cast<float>(ty) / static_cast<float>(layout.tile - 1);
          float point[3];
          for (int k = 0; k < 3; ++k) {
            const float bottom = corners[0][k] + (corners[1][k] - corners[0][k]) * s;
            const float top = corners[3][k] + (corners[2][k] - corners[3][k]) * s;
            point[k] = bottom + (top - bottom) * t + normal[k] * kLift;
          }
          texture.picture[size_t{y0 + ty} * layout.size + x0 + tx] = 0xFF000000u | grey(point, facing) * 0x010101u;
        }
      }
    }
  }
  // Swizzled, so that its coordinates run from 0 to 1 across it (a linear
  // texture is addressed in texels).
  texture.format = platform::device_format::kA8R8G8B8;
  std::string why;
  EncodeTextureLevel(texture.format, texture.picture.data(), texture.width, texture.height, texture.width,
                     &texture.pixels, &why);
  return texture;
}

bool BakeLevelLightMap(const fs::path& folder, SampleTexture* texture, bool* made, std::string* error) {
  *made = false;
  bool present = false;
  std::vector<SampleGeometryPiece> pieces;
  SampleLightMapLayout layout;
  if (!ReadSampleGeometry(folder, &present, &pieces, &layout, error)) return false;
  if (!present || layout.name.empty()) return true;
  LevelCollisionSource collision;
  if (!ReadSampleCollision(folder, &collision, error)) return false;
  *texture = BakeSampleLightMap(layout, pieces, SampleCollisionTriangles(collision, std::string()));
  *made = true;
  return true;
}
