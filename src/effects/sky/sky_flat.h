#pragma once
// The flat cloud layer: a paraboloid sheet of two scrolling cloud textures
// that follows the camera, rebuilt on the CPU every draw from the camera's
// far plane in 128-unit cells. Its settings are the sky's FlatInfo block.
#include <cstdint>
#include <vector>

class CMaterial;
class CShader;
class CTexture;
struct SkyFlatSettings;
struct VornCamera;

struct FlatGridSize {
  int32_t nx = 0, nz = 0;
};
// nX = W / 128 and nZ = far / 128 with W = far / x scale, each to the
// nearest integer (halves to even) and kept within 0..127, so the grid's
// (2nX + 1)(2nZ + 1) vertices stay within 65,535.
FlatGridSize FlatGridSizes(float far_plane, float x_scale);

// What one draw's grid is built from.
struct FlatGridInput {
  float camera[3] = {0, 0, 0};  // camera world position
  float axis_x[2] = {0, 0};     // x and z of the camera's world x axis
  float far_plane = 0.0f;
  float x_scale = 1.0f;
  float h0 = 0.0f, dh = 0.0f;
};
// The grid's vertices (x, y, z each) and indices; false (nothing built) when
// nX or nZ is 0.
bool BuildFlatGrid(const FlatGridInput& input, std::vector<float>* positions, std::vector<uint16_t>* indices);

// c0: (1 / (far - near), -near / (far - near), 0, 0) of the fade range, or of
// (0, 100000) with the fade off.
void FlatFadeConstant(const SkyFlatSettings& flat, float out[4]);
// A layer's scroll: the floating-point remainder of speed x t by 1.
float FlatScroll(float speed, float t);

class CSkyFlat {
 public:
  static CSkyFlat& Get();
  // After every sky file read: both layer textures and the material.
  void Build();
  // Sky flag 0x4: the sheet around the camera.
  void Draw(VornCamera* camera);
  // Level teardown: the textures and the material go.
  void Release();
  CMaterial* Material() const { return material_; }
  uint32_t draws = 0;
  uint32_t last_vertices = 0;
  uint32_t last_indices = 0;

 private:
  CSkyFlat();
  CShader* shader_ = nullptr;
  CMaterial* material_ = nullptr;
  CTexture* textures_[2] = {nullptr, nullptr};
};
