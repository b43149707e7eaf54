#pragma once
// The planet (or moon) of the sky: a textured unit sphere of 17 rings of 33
// vertices, placed at the visibility range in its azimuth and elevation and
// scaled to its angular size. Its settings are the sky's PlanetInfo block.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

class CShader;
class CTexture;
class VornObject;
struct PlanetSettings;
struct VornCamera;

struct PlanetVertex {
  float position[3] = {0, 0, 0};
  int16_t uv[2] = {0, 0};  // both texture-coordinate sets
};

inline constexpr uint32_t kPlanetVertices = 561;
inline constexpr uint32_t kPlanetIndices = 2880;
void BuildPlanetGeometry(std::vector<PlanetVertex>* vertices, std::vector<uint16_t>* indices);

// The planet's world matrix: scaled by size x far plane, at the camera plus
// the visibility range along its direction; mirrored in height when asked.
Matrix44 PlanetMatrix(const PlanetSettings& planet, const float camera_position[3], float far_plane, float range,
                      bool mirrored);

class CPlanet {
 public:
  static CPlanet& Get();
  // After every sky file read: the sphere with the first two textures.
  void Build();
  // Sky flag 0x800: the sphere around the camera's view.
  void Draw(VornCamera* camera);
  void ReleaseNode();
  VornObject* Node() const { return node_; }
  uint32_t draws = 0;

 private:
  CPlanet();
  CShader* shader_ = nullptr;
  VornObject* node_ = nullptr;
  CTexture* textures_[2] = {nullptr, nullptr};
};
