#include "content/sample_light_map.h"

#include <cmath>

#include "content/level_collision_source.h"
#include "content/texture_encoder.h"
#include "platform/graphics/device_formats.h"
#include "render/level_default_light.h"

namespace fs = std::filesystem;

namespace {

// Whether the ray from `origin` along `direction` (unit) meets the triangle
// within `reach` (both faces count).
bool RayMeetsTriangle(const float origin[3], const float direction[3], float reach, const std::array<float, 9>& t) {
  const float e1[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
  const float e2[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
  const float p[3] = {direction[1] * e2[2] - direction[2] * e2[1], direction[2] * e2[0] - direction[0] * e2[2],
                      direction[0] * e2[1] - direction[1] * e2[0]};
  const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  if (std::fabs(det) < 1e-8f) return false;
  const float inv = 1.0f / det;
  const float s[3] = {origin[0] - t[0], origin[1] - t[1], origin[2] - t[2]};
  const float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const float q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const float v = (direction[0] * q[0] + direction[1] * q[1] + direction[2] * q[2]) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  const float distance = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
  return distance > 0.0f && distance < reach;
}

}  // namespace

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
  const float open = kLevelDefaultAmbient[0] + kLevelDefaultSunColour[1] * toSun[1];
  const auto ambientTexel = static_cast<uint32_t>(std::fmin(255.0f, kLevelDefaultAmbient[0] / open * 255.0f));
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
      if (RayMeetsTriangle(point, toSun, kReach, t)) sunlit = 0.0f;
    }
    const float light = kLevelDefaultAmbient[0] + kLevelDefaultSunColour[1] * sunlit;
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
    if (piece.kind != SampleGeometryPiece::kLitBox) continue;
    for (int f = 0; f < 6; ++f) {
      float corners[4][3], normal[3];
      SampleBoxFace(piece.low, piece.high, f, corners, normal);
      const float facing = normal[0] * toSun[0] + normal[1] * toSun[1] + normal[2] * toSun[2];
      const uint32_t tile = piece.firstTile + static_cast<uint32_t>(f);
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
