/*
 * Draws the cloud sheet as a fresh grid of world-space triangles around the camera. Build looks up
 * the two layer textures and makes the material; Draw does nothing until that has succeeded. Each
 * draw takes position, heading and far plane from the camera, has BuildFlatGrid shape the sheet,
 * sends the texture matrices and the fade as vertex constants, then fills a temporary primitive
 * and submits it. Settings and flags are read from the shared CSky at every draw, but a changed
 * texture name needs another Build.
 */
#include "effects/sky/sky_flat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "effects/float_to_int.h"
#include "effects/primitive_size.h"
#include "effects/sky/sky.h"
#include "effects/sky/sky_programs.h"
#include "platform/graphics/graphics_device.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"

namespace {

constexpr float kCell = 128.0f;
// At this cap the grid is 255 by 255, or 65,025 vertices, so the highest index, 65,024, still fits
// the 16-bit index list.
constexpr int32_t kMaxCells = 127;
constexpr uint32_t kFlatInstructions = 23;
constexpr uint32_t kFlatFormat = 0;  // position of three floats
// Alpha blending with source alpha and its inverse. The layer writes
// colour only: the destination alpha under it stays the dome's (its
// brightness times the intensity scale), which the bloom reads as the sky's
// glow. A layer blending its own alpha in would leave nearly full alpha
// wherever a cloud is, and the bloom would add the sky to itself at full
// weight.
constexpr StatePair kFlatRender[] = {{render_state::kAlphaBlend, 1},      {render_state::kSourceBlend, 5},
                                     {render_state::kDestinationBlend, 6}, {render_state::kDepthWrite, 0},
                                     {render_state::kCullMode, 0},         {render_state::kFog, 0},
                                     {render_state::kColourWrite, 0x10101}, {0, 0}};

// Takes the register number as the shader counts it (0 for c0, 10 for c10) and adds the platform's
// bias here, so callers must not add it themselves. The count is in registers of four floats.
void SetFlatConstant(uint32_t reg, const float value[4], uint32_t count = 1) {
  platform::GraphicsDevice().SetVertexConstants(reg + platform::kVertexConstantRegisterBias, value, count);
}

}  // namespace

// Both results are half counts, since the grid runs from -n to n. A far plane of 4000 with an x
// scale of 0.8 gives a width of 5000, so nx is 39 (39.06 rounded) and nz is 31 (31.25 rounded).
FlatGridSize FlatGridSizes(float far_plane, float x_scale) {
  const float width = far_plane / x_scale;
  FlatGridSize size;
  size.nx = std::clamp(SaturatingRoundHalfEven<int32_t>(width / kCell), 0, kMaxCells);
  size.nz = std::clamp(SaturatingRoundHalfEven<int32_t>(far_plane / kCell), 0, kMaxCells);
  return size;
}

// Clears both outputs before any check, so a false return leaves them empty. Vertices are stored
// row by row with 2nx + 1 to a row, and the index loop below relies on that order.
bool BuildFlatGrid(const FlatGridInput& in, std::vector<float>* positions, std::vector<uint16_t>* indices) {
  positions->clear();
  indices->clear();
  const FlatGridSize size = FlatGridSizes(in.far_plane, in.x_scale);
  const int32_t nx = size.nx, nz = size.nz;
  if (nx <= 0 || nz <= 0) return false;
  const uint32_t vertices = CheckedPrimitiveSize(int64_t{2 * nx + 1} * (2 * nz + 1));
  if (vertices == 0) return false;
  const float f = in.far_plane, w = f / in.x_scale;
  float a = in.axis_x[0], b = in.axis_x[1];
  const float length2 = a * a + b * b;
  // Only the horizontal part of the axis counts, so the sheet turns with the camera's heading but
  // does not tilt. When that part is almost zero it is not divided by its length, and every vertex
  // then shares the camera's x and z.
  if (length2 > 0.0001f) {
    const float length = std::sqrt(length2);
    a /= length;
    b /= length;
  } else {
    a = b = 0.0f;
  }
  // Cell sizes are recomputed from the rounded counts, so the sheet's edges land exactly on w and
  // f. With f at 4000 and nz at 31 a row is about 129 units, not 128.
  const float column = w / static_cast<float>(nx), row = f / static_cast<float>(nz);
  const float nz2 = static_cast<float>(nz) * static_cast<float>(nz);
  positions->reserve(size_t{vertices} * 3);
  for (int32_t j = -nz; j <= nz; ++j)
    for (int32_t i = -nx; i <= nx; ++i) {
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      positions->push_back(in.camera[0] + fi * b * column + fj * a * row);
      // The height changes with the squared distance from the centre, counted in cells and divided
      // by nz squared. With heights of 1000 and 200 the centre is at 1000, the middle of the first
      // and last row at 200, and a corner at -600 when nx equals nz.
      positions->push_back(in.h0 + in.dh * (fi * fi + fj * fj) / nz2);
      positions->push_back(in.camera[2] - fi * a * column + fj * b * row);
    }
  const auto stride = static_cast<uint32_t>(2 * nx + 1);
  // There are 2nx by 2nz cells of six indices each, hence 24 times nx times nz.
  indices->reserve(static_cast<size_t>(24) * static_cast<size_t>(nx) * static_cast<size_t>(nz));
  for (uint32_t r = 0; r < static_cast<uint32_t>(2 * nz); ++r)
    for (uint32_t c = 0; c < stride - 1; ++c) {
      const uint32_t v = r * stride + c;
      // Two triangles per cell that share the edge from v + 1 to v + stride and wind the same way.
      for (uint32_t x : {v, v + 1, v + stride, v + stride + 1, v + stride, v + 1})
        indices->push_back(static_cast<uint16_t>(x));
    }
  return true;
}

// The first two values are the slope and offset of a line that is 0 at near and 1 at far. A range
// of 500 to 1500 gives 0.001 and -0.5, so a distance of 1000 comes out as 0.5. Equal ends give
// zeros instead of a division by zero.
void FlatFadeConstant(const SkyFlatSettings& flat, float out[4]) {
  const float near = flat.fade_enable != 0 ? flat.fade_range[0] : 0.0f;
  const float far = flat.fade_enable != 0 ? flat.fade_range[1] : 100000.0f;
  const float span = far - near;
  out[0] = span != 0.0f ? 1.0f / span : 0.0f;
  out[1] = span != 0.0f ? -near / span : 0.0f;
  out[2] = 0.0f;
  out[3] = 0.0f;
}

// The result keeps the sign of the product, so -2.25 becomes -0.25. Dropping whole tiles keeps the
// offset small however long the clock has run.
float FlatScroll(float speed, float t) { return std::fmod(speed * t, 1.0f); }

CSkyFlat& CSkyFlat::Get() {
  static CSkyFlat flat;
  return flat;
}

CSkyFlat::CSkyFlat()
    : shader_(SkyProgramShader(shader_program::kFlatLayerVertexProgram, kFlatInstructions, 0,
                               shader_program::kFlatLayerPixelProgram)) {}

// Clears each pointer after its release, so a second call does nothing and Draw stays idle until
// the next Build.
void CSkyFlat::Release() {
  TraceCall("CSkyFlat::Release");
  for (CTexture*& texture : textures_) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
  if (material_ != nullptr) material_->Release();
  material_ = nullptr;
}

// Releases the earlier textures and material first, so it can be called again for every new sky.
// With no renderer it stops there and leaves the layer empty.
void CSkyFlat::Build() {
  TraceCall("CSkyFlat::Build");
  Release();
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  SkyFlatSettings& flat = CSky::Get().flat;
  // 1. An empty name is looked up too, as hash 0.
  for (int i = 0; i < 2; ++i) {
    const char* name = flat.layers[i].texture;
    textures_[i] = renderer->FindTextureVariant(name[0] != '\0' ? CrcString(0, name) : 0u, 0);
  }
  material_ = MakeSkyMaterial(*renderer, "flat", textures_, 2,
                              block_flag::kOwnStates | block_flag::kBlend | block_flag::kNoCull | block_flag::kNoFog |
                                  block_flag::kNoDepthWrite,
                              kFlatRender, nullptr, shader_);
  // 3.
  flat.layer_counter = 0;
}

void CSkyFlat::Draw(VornCamera* camera) {
  TraceCall("CSkyFlat::Draw");
  CRenderer* renderer = GetRenderer();
  const CSky& sky = CSky::Get();
  const SkyFlatSettings& flat = sky.flat;
  if (renderer == nullptr || camera == nullptr || material_ == nullptr) return;
  // A tile size of 0 or less (or not a number) has no texture scale.
  if (!(flat.tile_size > 0.0f)) return;
  const float* world = camera->world.m;
  FlatGridInput in;
  in.camera[0] = world[12];
  in.camera[1] = world[13];
  in.camera[2] = world[14];
  in.axis_x[0] = world[0];
  in.axis_x[1] = world[2];
  in.far_plane = camera->far_plane;
  in.x_scale = camera->x_scale;
  // With the flag set the heights count from the camera's own height, otherwise they are absolute
  // world heights.
  in.h0 = flat.heights[0] + ((sky.flags & CSky::kFlatRelativeFlag) != 0 ? world[13] : 0.0f);
  in.dh = flat.heights[1] - flat.heights[0];
  std::vector<float> positions;
  std::vector<uint16_t> indices;
  if (!BuildFlatGrid(in, &positions, &indices)) return;
  // 8. The layers' texture matrices, transposed into c10-c13 and c14-c17.
  const float s = 1.0f / flat.tile_size;
  // Time is scaled by the tile size too, so layer speeds are in world units per second. A speed of
  // 64 on 512-unit tiles has moved 1.25 tiles after 10 seconds, which FlatScroll reduces to 0.25.
  const float t = CClock::GetRealClock().GetTotalSeconds() * s;
  for (int layer = 0; layer < 2; ++layer) {
    const float u = FlatScroll(flat.layers[layer].speed[0], t);
    const float v = FlatScroll(flat.layers[layer].speed[1], t);
    // Takes a point in the camera's own space, as a row vector, to its world x and z in tiles plus
    // the scroll. Because the camera's position is part of it, the clouds stay put over the world
    // while the sheet moves with the viewer.
    const float m[4][4] = {{s * world[0], s * world[2], 0, 0},
                           {s * world[4], s * world[6], 0, 0},
                           {s * world[8], s * world[10], 1, 0},
                           {s * world[12] + u, s * world[14] + v, 0, 1}};
    float transposed[4][4];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) transposed[r][c] = m[c][r];
    SetFlatConstant(10 + 4 * static_cast<uint32_t>(layer), &transposed[0][0], 4);
  }
  float fade[4];
  FlatFadeConstant(flat, fade);
  SetFlatConstant(0, fade);
  // 10.-11. A primitive for this draw only.
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kFlatFormat;
  primitive->type = CRenderPrimitive::kTriangleList;
  primitive->SetVertexCount(static_cast<uint32_t>(positions.size() / 3));
  primitive->indexCount = static_cast<uint32_t>(indices.size());
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    for (uint32_t i = 0; i < primitive->VertexCount(); ++i)
      if (position.address != nullptr) std::memcpy(position.address + i * position.stride, &positions[3 * i], 12);
    if (item.indexBlock != nullptr) std::memcpy(item.indexBlock, indices.data(), indices.size() * sizeof(uint16_t));
    primitive->Unlock();
    // The vertices are already in world space, so the object matrix is the identity, or a flip of
    // y for the reflection.
    Matrix44 object = *Mat4Identity();
    if ((sky.flags & CSky::kReflectionFlag) != 0) object.m[5] = -1.0f;
    renderer->PushMatrixConstants(&object, 1);
    renderer->DrawPrimitive(*primitive, material_);
    // Logs the first draw and then only a changed index count, so a steady view does not fill the
    // log.
    if (draws == 0 || last_indices != primitive->indexCount)
      LOG_DEBUG(logcat::kRender, "sky: flat layer of %u vertices, %u indices", primitive->VertexCount(),
                primitive->indexCount);
    last_vertices = primitive->VertexCount();
    last_indices = primitive->indexCount;
    ++draws;
  }
  primitive->Release();
}
