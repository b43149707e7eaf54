/*
 * Builds small row-vector matrices and box geometry, and loads the vertex constants a material
 * shader's vertex program reads. Prepare3D comes first, since it selects the 192-constant mode
 * that the low slots of StageMatrix depend on; the camera, sun, colour and light setters can then
 * follow in any order. UseFeatureWord selects the shaders, and DrawBox uploads a box and draws it.
 * The slots passed to the device are the header's c numbers plus 96 (c75 is slot 171), except in
 * StageMatrix, which uses 3k as it stands.
 */
#include "scene_3d.h"

#include <cmath>
#include <cstring>

#include "platform/graphics/shader_program_ids.h"
#include "scene_2d.h"

namespace platform::scene3d {

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector divides by zero and gives NaN in each component, so callers pass a vector with
// some length.
Vec3 Normalise(const Vec3& a) {
  const float l = std::sqrt(Dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

void Upload(IGraphicsDevice& d, uint32_t slot, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  d.SetVertexConstants(slot, v, 1);
}

}  // namespace

// With row vectors, a is applied first and b second: Multiply(Translation(1, 0, 0), Scale(2, 2,
// 2)) takes the origin to x = 2.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
      r.m[i * 4 + j] = s;
    }
  return r;
}

Matrix Translation(float x, float y, float z) {
  Matrix r;
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

// Row 0 is where the x axis goes: a quarter turn sends it to (0, 0, -1), and z to x.
Matrix RotationY(float a) {
  Matrix r;
  r.m[0] = std::cos(a);
  r.m[2] = -std::sin(a);
  r.m[8] = std::sin(a);
  r.m[10] = std::cos(a);
  return r;
}

Matrix RotationZ(float a) {
  Matrix r;
  r.m[0] = std::cos(a);
  r.m[1] = std::sin(a);
  r.m[4] = -std::sin(a);
  r.m[5] = std::cos(a);
  return r;
}

Matrix Scale(float x, float y, float z) {
  Matrix r;
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  return r;
}

void SetCamera(IGraphicsDevice& d, const Vec3& eye, const Vec3& target) {
  const Vec3 z = Normalise(Sub(target, eye));
  // Up is fixed as +y, so looking straight up or down makes this cross product zero and the axes
  // NaN.
  const Vec3 x = Normalise(Cross({0, 1, 0}, z));
  const Vec3 y = Cross(z, x);
  Matrix view;
  for (int i = 0; i < 3; ++i) {
    view.m[i * 4 + 0] = x[i];
    view.m[i * 4 + 1] = y[i];
    view.m[i * 4 + 2] = z[i];
    view.m[i * 4 + 3] = 0;
  }
  // The eye must land on the origin, so the last row is minus the eye measured along each camera
  // axis.
  view.m[12] = -Dot(x, eye);
  view.m[13] = -Dot(y, eye);
  view.m[14] = -Dot(z, eye);
  view.m[15] = 1;
  // 60 degrees high, 4:3, depth 0 to w from 0.5 to 100.
  const float n = 0.5f, f = 100.0f, ys = 1.0f / std::tan(0.5235988f), xs = ys * 0.75f;
  Matrix projection;
  projection.m[0] = xs;
  projection.m[5] = ys;
  // With w = z, depth 0.5 gives 0 and depth 100 gives (10000 - 50) / 99.5 = 100, equal to w.
  projection.m[10] = f / (f - n);
  projection.m[11] = 1;
  projection.m[14] = -n * f / (f - n);
  projection.m[15] = 0;
  // Both go in as columns: constant i holds what component i is made of.
  const Matrix combined = Multiply(view, projection);
  float clip[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) clip[i * 4 + j] = combined.m[j * 4 + i];
  d.SetVertexConstants(171, clip, 4);
  // The fourth column of the view is always 0, 0, 0, 1, so three constants are enough.
  float columns[12];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) columns[i * 4 + j] = view.m[j * 4 + i];
  d.SetVertexConstants(168, columns, 3);
  Upload(d, 178, eye[0], eye[1], eye[2], 0.01f);
  Upload(d, 180, -1, 0, 1, 2);
  Upload(d, 155, 1, 0, 0, 0);
}

void SetSun(IGraphicsDevice& d, const Vec3& direction, const Vec3& colour, const Vec3& ambient) {
  const Vec3 n = Normalise(direction);
  Upload(d, 145, n[0], n[1], n[2], 1);
  Upload(d, 146, colour[0], colour[1], colour[2], 32);
  Upload(d, 181, ambient[0], ambient[1], ambient[2], 0);
}

void SetObjectColour(IGraphicsDevice& d, float r, float g, float b, float a) { Upload(d, 182, r, g, b, a); }

// Transposes the world matrix so that each constant holds one column, with the translation in its
// last component: Translation(5, 0, 0) puts 5 in rows[3]. The fourth column is dropped, so world
// must be affine.
void StageMatrix(IGraphicsDevice& d, uint32_t k, const Matrix& world) {
  float rows[12];
  for (int r = 0; r < 3; ++r) {
    rows[r * 4 + 0] = world.m[r];
    rows[r * 4 + 1] = world.m[4 + r];
    rows[r * 4 + 2] = world.m[8 + r];
    rows[r * 4 + 3] = world.m[12 + r];
  }
  d.SetVertexConstants(3 * k, rows, 3);
}

void SetLight(IGraphicsDevice& d, uint32_t i, const Vec3& position, float reach, const Vec3& colour) {
  // Each light takes two slots, 147 and 148 for light 0. Light 4 would start at 155, which
  // SetCamera writes, so i stays below 4.
  Upload(d, 147 + 2 * i, position[0], position[1], position[2], reach);
  Upload(d, 148 + 2 * i, colour[0], colour[1], colour[2], 1);
}

void Prepare3D(IGraphicsDevice& d) {
  d.SetConstantMode(ConstantMode::k192);
  d.SetRenderState(scene::rs::kZEnable, 1);
  d.SetRenderState(scene::rs::kZWrite, 1);
  d.SetRenderState(scene::rs::kZFunc, 0x203);
  d.SetRenderState(scene::rs::kFog, 0);
  d.SetRenderState(scene::rs::kCullMode, 0);
  d.SetRenderState(scene::rs::kBlendEnable, 0);
  for (uint32_t s = 0; s < 4; ++s) WrapStage(d, s);
}

void WrapStage(IGraphicsDevice& d, uint32_t stage) {
  d.SetTextureStageState(stage, scene::ts::kMagFilter, 2);
  d.SetTextureStageState(stage, scene::ts::kMinFilter, 2);
  d.SetTextureStageState(stage, scene::ts::kMipFilter, 0);
  d.SetTextureStageState(stage, scene::ts::kAddressU, 1);
  d.SetTextureStageState(stage, scene::ts::kAddressV, 1);
}

void UseFeatureWord(IGraphicsDevice& d, uint32_t word, const VertexLayout& layout) {
  // Static because the device is given its address, which must stay valid after this function
  // returns.
  static PixelDefinition definition;
  definition.program_id = shader_program::PixelTableProgram(42);
  d.SetShaderFeatures(word);
  // The program must be in memory before SelectVertexProgram names address 0.
  d.LoadVertexProgram({shader_program::VertexTableProgram(21), 44, 0}, 0);
  d.SelectVertexProgram(0, layout);
  d.SetPixelShader(&definition);
}

// The offsets follow BoxVertex field by field (0, 12, 24, 28, 36) and have to change with it.
VertexLayout BoxLayout() {
  VertexLayout layout;
  layout.attributes[0] = {0, AttributeType::kFloat, 3, 0};
  layout.attributes[1] = {0, AttributeType::kFloat, 3, 12};
  layout.attributes[2] = {0, AttributeType::kColour, 4, 24};
  layout.attributes[6] = {0, AttributeType::kFloat, 2, 28};
  layout.attributes[7] = {0, AttributeType::kFloat, 2, 36};
  return layout;
}

// Gives 24 vertices, four per face, since corners shared between faces need different normals.
// BoxIndices relies on this order.
std::vector<BoxVertex> BoxVertices(float hx, float hy, float hz, uint32_t colour) {
  std::vector<BoxVertex> v;
  // Per face: the normal axis, its sign, and the two axes across it.
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      const int u = (axis + 1) % 3, w = (axis + 2) % 3;
      const float half[3] = {hx, hy, hz};
      for (int corner = 0; corner < 4; ++corner) {
        BoxVertex b{};
        const float cu = (corner & 1) ? 1.0f : -1.0f, cw = (corner & 2) ? 1.0f : -1.0f;
        b.p[axis] = sign * half[axis];
        b.p[u] = cu * half[u];
        b.p[w] = cw * half[w];
        b.n[axis] = sign;
        b.colour = colour;
        b.uv0[0] = (cu + 1) * 0.5f;
        b.uv0[1] = (cw + 1) * 0.5f;
        b.uv1[0] = b.uv0[0];
        b.uv1[1] = b.uv0[1];
        v.push_back(b);
      }
    }
  return v;
}

// Corners 0, 1, 3 and 0, 3, 2 split each face along its diagonal. Opposite faces get the same
// winding, which works because Prepare3D turns culling off.
std::vector<uint16_t> BoxIndices() {
  std::vector<uint16_t> i;
  for (uint16_t face = 0; face < 6; ++face)
    for (uint16_t k : {0, 1, 3, 0, 3, 2}) i.push_back(static_cast<uint16_t>(face * 4 + k));
  return i;
}

// Streams are unbound before the buffers are released, and memory_ is freed only after this body
// has run.
Buffers::~Buffers() {
  d_.SetStreamSource(0, ResourceHandle{}, 0, 0);
  d_.SetStreamSource(1, ResourceHandle{}, 0, 0);
  for (ResourceHandle h : handles_) d_.Release(h);
}

void Buffers::Bind(const void* data, size_t bytes, uint32_t stride) {
  // The buffer is made over this copy. Growing memory_ moves the inner vectors but not their
  // bytes, so earlier buffers keep their memory.
  memory_.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
  const ResourceHandle h = d_.CreateVertexBuffer(bytes, memory_.back().data());
  handles_.push_back(h);
  d_.SetStreamSource(0, h, 0, stride);
}

void DrawBox(IGraphicsDevice& d, Buffers& buffers, const std::vector<BoxVertex>& box) {
  buffers.Bind(box.data(), box.size() * sizeof(BoxVertex), sizeof(BoxVertex));
  const std::vector<uint16_t> indices = BoxIndices();
  d.DrawIndexedVertices(Primitive::kTriangleList, static_cast<uint32_t>(indices.size()), indices.data());
}

}  // namespace platform::scene3d
