// The sky dome: its geometry with the dome lights baked into the vertex
// colours, its scene node and material, its draw around the camera, and the
// per-view sky draw that also places the planet and the flat cloud layer.
#include "effects/sky/sky_dome.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "effects/float_to_int.h"
#include "effects/primitive_size.h"
#include "effects/sky/sky_flat.h"
#include "effects/sky/sky_planet.h"
#include "effects/sky/sky_programs.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"
#include "render/vorn_mesh.h"

namespace {

constexpr float kInvSqrt3 = 0.57735026f;
constexpr float kInvSqrt2 = 0.70710677f;
constexpr float kTwoOverPi = 0.63661977f;
constexpr float kDomeTurn = 6.2831855f;
// The far plane and visibility range of the sky's own draw.
constexpr float kSkyFarPlane = 1500.0f;

struct Point {
  float x, y, z;
};

constexpr Point kCentre{kInvSqrt3, kInvSqrt3, kInvSqrt3};
// Per patch of the first octant: an edge midpoint, the octant's corner, the
// next edge midpoint.
constexpr Point kPatches[3][3] = {
    {{0, kInvSqrt2, kInvSqrt2}, {0, 1, 0}, {kInvSqrt2, kInvSqrt2, 0}},
    {{kInvSqrt2, kInvSqrt2, 0}, {1, 0, 0}, {kInvSqrt2, 0, kInvSqrt2}},
    {{kInvSqrt2, 0, kInvSqrt2}, {0, 0, 1}, {0, kInvSqrt2, kInvSqrt2}},
};

Point Combine(float a, const Point& p, float b, const Point& q, float c, const Point& r) {
  return {a * p.x + b * q.x + c * r.x, a * p.y + b * q.y + c * r.y, a * p.z + b * q.z + c * r.z};
}

// The first octant turned by k quarter turns about the vertical axis.
Point TurnOctant(const Point& p, int k) {
  switch (k & 3) {
    case 1: return {-p.z, p.y, p.x};
    case 2: return {-p.x, p.y, -p.z};
    case 3: return {p.z, p.y, -p.x};
    default: return p;
  }
}

// The dome's material, its program on the five columns of its first row.
constexpr StatePair kDomeRender[] = {{render_state::kCullMode, 0}, {render_state::kDepthWrite, 0},
                                     {render_state::kFog, 0}, {render_state::kAlphaBlend, 0}, {0, 0}};
constexpr uint32_t kDomeRenderFlags = 6;
constexpr uint32_t kNodeRenderMode = 4;

// The dome's texture, held while the dome's node lives (its material keeps
// the texture without a reference).
CTexture* g_dome_texture = nullptr;

DomeGeometry g_dome_geometry;
bool g_dome_textured = false;

// Writes the kept geometry into the primitive: at the build and before each
// draw, since the renderer's vertex and index heaps serve one frame.
void FillDomePrimitive(CRenderPrimitive& primitive) {
  const DomeGeometry& geometry = g_dome_geometry;
  const bool textured = g_dome_textured;
  RenderItem item;
  if (primitive.Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& colour = item.cursors[RenderItem::kDiffuse];
    const VertexCursor& uv = item.cursors[RenderItem::kTexture0];
    for (size_t i = 0; i < geometry.vertices.size(); ++i) {
      const DomeVertex& v = geometry.vertices[i];
      const auto at = static_cast<uint32_t>(i);
      if (position.address != nullptr) {
        if (position.size >= 12) {
          const float p[3] = {v.position[0] / 32767.0f, v.position[1] / 32767.0f, v.position[2] / 32767.0f};
          std::memcpy(position.address + at * position.stride, p, sizeof p);
        } else {
          std::memcpy(position.address + at * position.stride, v.position, sizeof v.position);
        }
      }
      if (colour.address != nullptr) std::memcpy(colour.address + at * colour.stride, &v.colour, 4);
      if (textured && uv.address != nullptr) std::memcpy(uv.address + at * uv.stride, v.uv, sizeof v.uv);
    }
    if (item.indexBlock != nullptr)
      std::memcpy(item.indexBlock, geometry.indices.data(), geometry.indices.size() * sizeof(uint16_t));
    primitive.Unlock();
  }
}

}  // namespace

uint32_t DomeVertexColour(const DomeSettings& dome, const SkyLight* lights, int light_count, const float d[3]) {
  float c[3] = {dome.ambient[0], dome.ambient[1], dome.ambient[2]};
  for (int i = 0; i < light_count; ++i) {
    const SkyLight& light = lights[i];
    if (!(light.range > 0.0f)) continue;
    const float dx = d[0] - light.direction[0], dy = d[1] - light.direction[1], dz = d[2] - light.direction[2];
    const float chord = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(chord < light.range)) continue;
    const float weight = std::pow(1.0f - chord / light.range, light.attenuation);
    for (int k = 0; k < 3; ++k) c[k] += light.colour[k] * weight;
  }
  for (float& v : c) v = std::clamp(v, 0.0f, 1.0f);
  float alpha = (0.29f * c[0] + 0.65f * c[1] + 0.036f * c[2]) * dome.intensity_scale;
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  return uint32_t{UnitToByte(alpha)} << 24 | uint32_t{UnitToByte(c[0])} << 16 | uint32_t{UnitToByte(c[1])} << 8 |
         uint32_t{UnitToByte(c[2])};
}

bool BuildDomeGeometry(const DomeSettings& dome, const SkyLight* lights, int light_count, DomeGeometry* out) {
  const int64_t n = dome.size;
  const uint32_t vertex_count = n >= 1 ? CheckedPrimitiveSize(12 * (n + 1) * (n + 1)) : 0;
  out->vertices.clear();
  out->indices.clear();
  if (vertex_count == 0) return false;
  out->vertices.resize(vertex_count);
  out->indices.reserve(static_cast<size_t>(72 * n * n));
  const float turn = -(dome.angle * kDomeTurn);
  const float ct = std::cos(turn), st = std::sin(turn);
  const float nf = static_cast<float>(n);
  uint32_t at = 0;
  for (int k = 0; k < 4; ++k) {
    for (const auto& patch : kPatches) {
      const uint32_t base = at;
      const Point &p0 = patch[0], &p1 = patch[1], &p2 = patch[2];
      for (int64_t i = 0; i <= n; ++i) {
        for (int64_t j = 0; j <= n; ++j) {
          const float fi = static_cast<float>(i), fj = static_cast<float>(j);
          const Point q = j <= i ? Combine(fj, p1, fi - fj, p2, nf - fi, kCentre)
                                 : Combine(fi, p1, fj - fi, p0, nf - fj, kCentre);
          DomeVertex& v = out->vertices[at++];
          const float u = std::atan2(q.z, q.x) * kTwoOverPi * 0.25f + 0.25f * static_cast<float>(k);
          const float t = 1.0f - std::atan2(q.y, std::sqrt(q.x * q.x + q.z * q.z)) * kTwoOverPi;
          v.uv[0] = PackTextureCoordinate16(u);
          v.uv[1] = PackTextureCoordinate16(t);
          const Point r = TurnOctant(q, k);
          float d[3] = {r.x * ct - r.z * st, r.y, r.x * st + r.z * ct};
          const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
          if (length > 0.0f)
            for (float& x : d) x /= length;
          for (int c = 0; c < 3; ++c) v.position[c] = SaturatingTruncate<int16_t>(d[c] * 32767.0f);
          v.colour = DomeVertexColour(dome, lights, light_count, d);
        }
      }
      const auto row = static_cast<uint32_t>(n + 1);
      for (uint32_t r = 0; r < static_cast<uint32_t>(n); ++r)
        for (uint32_t c = 0; c < static_cast<uint32_t>(n); ++c) {
          const uint32_t top = base + r * row + c, bottom = base + (r + 1) * row + c;
          for (uint32_t index : {bottom, top, bottom + 1, bottom + 1, top, top + 1})
            out->indices.push_back(static_cast<uint16_t>(index));
        }
    }
  }
  return true;
}

uint32_t CSky::GetDomeVertexCount() const {
  const uint32_t n = static_cast<uint32_t>(std::max(dome.size, 0));
  return (n + 1) * (n + 1);
}
uint32_t CSky::GetDomeIndexCount() const {
  const uint32_t n = static_cast<uint32_t>(std::max(dome.size, 0));
  return 6 * n * n;
}

void CSky::ReleaseDome() {
  if (dome_node != nullptr) dome_node->Release();
  dome_node = nullptr;
  if (g_dome_texture != nullptr) g_dome_texture->Release();
  g_dome_texture = nullptr;
  g_dome_geometry = DomeGeometry{};
}

bool CSky::BuildDome() {
  TraceCall("CSky::BuildDome");
  ReleaseDome();
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return true;
  CreateShaders();
  DomeGeometry geometry;
  if (!BuildDomeGeometry(dome, lights, kLights, &geometry)) {
    LOG_WARN(logcat::kRender, "the sky dome of size %d has too many vertices; not built", dome.size);
    return true;
  }
  // 1. The texture (an empty name is looked up as hash 0).
  const uint32_t hash = dome.texture[0] != '\0' ? CrcString(0, dome.texture) : 0u;
  CTexture* texture = renderer->FindTextureVariant(hash, 0);
  const bool textured = texture != nullptr;
  // 2. The material: the dome texture, then the attenuation texture for
  // each of the three flash lights.
  CTexture* att = CurrentMaterialTextures().att;
  CTexture* textures[4] = {texture, att, att, att};
  // Its pixel stage: the dome texture (wrapping around, clamped at the top
  // and the horizon) times the baked colour, or the baked colour alone; the
  // scattered light is added as the secondary colour while the dome draws.
  const SkyStage first = textured ? SkyModulateStage(0, true) : SkyDiffuseStage();
  const SkyStage off = SkyOffStage();
  const StatePair* stages[kStateStages] = {first.states, off.states, nullptr, nullptr};
  CMaterial* material = MakeSkyMaterial(
      *renderer, "dome", textures, 4,
      block_flag::kOwnStates | block_flag::kNoCull | block_flag::kNoFog | block_flag::kNoDepthWrite, kDomeRender,
      stages, dome_shader);
  g_dome_texture = texture;
  if (material == nullptr) return true;
  // 3. The primitive: packed positions, colours and, with a texture, packed
  // coordinates.
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = 0x40000u | 0x10u | (textured ? 0x100u | 0x1000000u : 0u);
  primitive->type = CRenderPrimitive::kTriangleList;
  primitive->SetVertexCount(static_cast<uint32_t>(geometry.vertices.size()));
  primitive->indexCount = static_cast<uint32_t>(geometry.indices.size());
  g_dome_geometry = std::move(geometry);
  g_dome_textured = textured;
  FillDomePrimitive(*primitive);
  LOG_DEBUG(logcat::kRender, "sky: dome of size %d: %zu vertices, %zu indices, %s", dome.size,
            g_dome_geometry.vertices.size(), g_dome_geometry.indices.size(), textured ? "textured" : "untextured");
  auto* mesh = new VornMesh;
  mesh->SetSingle(material, primitive);
  dome_node = new VornObject(CrcString(0, "dome"));
  dome_node->SetRenderable(mesh);
  // 10. The build's own references go.
  mesh->Release();
  primitive->Release();
  material->Release();
  return true;
}

void CSky::DrawDome(VornCamera* camera) {
  TraceCall("CSky::DrawDome");
  CRenderer* renderer = GetRenderer();
  if (dome_node == nullptr || camera == nullptr || renderer == nullptr) return;
  // 1.-2. Scaled to the visibility range around the camera, mirrored in
  // height for the water reflection.
  Matrix44& local = dome_node->Local();
  local = *Mat4Identity();
  const float range = settings.visibility_range;
  local.m[0] = range;
  local.m[5] = (flags & kReflectionFlag) != 0 ? -range : range;
  local.m[10] = range;
  local.m[12] = camera->world.m[12];
  local.m[13] = camera->world.m[13];
  local.m[14] = camera->world.m[14];
  dome_node->UpdateWorldMatrix(true);
  if (VornMesh* mesh = dome_node->Renderable())
    if (CRenderPrimitive* primitive = mesh->GetPrimitive(0)) FillDomePrimitive(*primitive);
  // 3.-5.
  UploadScatterConstants();
  if (renderer->CurrentLightSet() != light_set) renderer->SelectLightSet(light_set);
  renderer->LockState(render_state::kSpecular, 1);
  renderer->SetRenderFlags(kDomeRenderFlags);
  dome_node->Render(kNodeRenderMode);
  renderer->SetRenderFlags(0);
  renderer->UnlockState(render_state::kSpecular);
  ++domes_drawn;
}

void CSky::Render() {
  TraceCall("CSky::Render");
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  VornCamera* camera = renderer->CurrentCamera() != nullptr ? renderer->CurrentCamera() : renderer->MainCamera();
  if (camera == nullptr) return;
  const float kept_range = settings.visibility_range;
  const bool own_far = (flags & kCameraFarFlag) == 0;
  if (own_far) {
    camera->SetProjection(camera->field_of_view, camera->near_plane, kSkyFarPlane, camera->zoom);
    settings.visibility_range = kSkyFarPlane;
  }
  if ((flags & kDomeFlag) != 0) DrawDome(camera);
  if ((flags & kPlanetFlag) != 0) CPlanet::Get().Draw(camera);
  if ((flags & kFlatFlag) != 0) CSkyFlat::Get().Draw(camera);
  if (own_far) {
    camera->SetProjection(camera->field_of_view, camera->near_plane, kept_range, camera->zoom);
    settings.visibility_range = kept_range;
  }
}
