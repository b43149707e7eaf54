#pragma once
// Small 3-D scenes drawn through the graphics device interface as the
// renderer draws material shaders: a vertex program the library does not
// hold, selected with the feature word of its shader, and the constants the
// renderer loads (camera, sun, ambient, object colour, staged matrices).
#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/graphics_device.h"

namespace platform::scene3d {

using Vec3 = std::array<float, 3>;

// A row-vector 4 x 4 matrix, m[row * 4 + column].
struct Matrix {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
Matrix Multiply(const Matrix& a, const Matrix& b);
Matrix Translation(float x, float y, float z);
Matrix RotationY(float radians);
Matrix RotationZ(float radians);
Matrix Scale(float x, float y, float z);

// The camera's constants: view rows (c72 to c74), view x projection (c75 to
// c78), the camera position (c82), and the constant every program reads
// (c84 the normal unpack, c59 the selector scale 1).
void SetCamera(IGraphicsDevice& d, const Vec3& eye, const Vec3& target);
// The sun (direction c49, colour c50) and the ambient colour (c85).
void SetSun(IGraphicsDevice& d, const Vec3& direction, const Vec3& colour, const Vec3& ambient);
// The object colour c86 (red, green, blue, alpha).
void SetObjectColour(IGraphicsDevice& d, float r, float g, float b, float a);
// The staged world matrix k (constants 3k to 3k + 2).
void StageMatrix(IGraphicsDevice& d, uint32_t k, const Matrix& world);
// Light i of the light set (c51 + 2i, c52 + 2i).
void SetLight(IGraphicsDevice& d, uint32_t i, const Vec3& position, float reach, const Vec3& colour);

// Depth test and writes on, no culling, no blending, 192 constants.
void Prepare3D(IGraphicsDevice& d);
// Stage s samples with linear filters, wrapping.
void WrapStage(IGraphicsDevice& d, uint32_t stage);

// Selects the material shader of `word`: a table vertex program (loaded at
// address 0), the table pixel definition 42, and the word.
void UseFeatureWord(IGraphicsDevice& d, uint32_t word, const VertexLayout& layout);

// A box of float vertices: position, normal, diffuse, two coordinate sets
// (44 bytes), drawn as an indexed triangle list from a vertex buffer.
struct BoxVertex {
  float p[3];
  float n[3];
  uint32_t colour;
  float uv0[2];
  float uv1[2];
};
VertexLayout BoxLayout();
std::vector<BoxVertex> BoxVertices(float half_x, float half_y, float half_z, uint32_t colour);
std::vector<uint16_t> BoxIndices();

// Vertex buffers made for a scene, released by the owner.
class Buffers {
 public:
  explicit Buffers(IGraphicsDevice& d) : d_(d) {}
  ~Buffers();
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  // A buffer holding `bytes` bytes copied from `data`, bound as stream 0
  // with `stride`.
  void Bind(const void* data, size_t bytes, uint32_t stride);

 private:
  IGraphicsDevice& d_;
  std::vector<ResourceHandle> handles_;
  std::vector<std::vector<uint8_t>> memory_;
};

void DrawBox(IGraphicsDevice& d, Buffers& buffers, const std::vector<BoxVertex>& box);

}  // namespace platform::scene3d
