/*
 * Draws the sky's planet as a textured sphere placed at a fixed distance from the camera. Build
 * looks up two textures, makes the material and wraps one sphere primitive in a mesh and a scene
 * node; without that node Draw returns at once. Each draw then computes the node's matrix from the
 * camera and the current sky settings, refills the primitive and renders the node. The sphere's
 * vertices are the same for every planet, so size, place and mirroring come from the matrix alone.
 */
#include "effects/sky/sky_planet.h"

#include <cmath>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "effects/float_to_int.h"
#include "effects/sky/sky.h"
#include "effects/sky/sky_programs.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/state_cache.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"
#include "render/vorn_mesh.h"

namespace {

constexpr float kPlanetHalfTurn = 3.14159265f;
constexpr uint32_t kRings = 17;
// One more than the 32 segments around: the last column repeats the first one's position with u at
// 1 instead of 0, so the texture closes at the seam.
constexpr uint32_t kColumns = 33;
constexpr uint32_t kPlanetInstructions = 14;
// Position, two coordinate sets packed into 16 bits.
constexpr uint32_t kPlanetFormat = 0x200u | 0x1000000u;
// Colour only, as the flat layer: the dome's alpha under the planet stays.
constexpr StatePair kPlanetRender[] = {
    {render_state::kDepthWrite, 0}, {render_state::kFog, 0}, {render_state::kColourWrite, 0x10101}, {0, 0}};

}  // namespace

// Builds a sphere of radius 1 with its poles on the y axis, ring by ring from the top, so ring i
// and column j sit at index 33i + j. The triangle code below depends on that layout.
void BuildPlanetGeometry(std::vector<PlanetVertex>* vertices, std::vector<uint16_t>* indices) {
  vertices->assign(kPlanetVertices, PlanetVertex{});
  indices->clear();
  indices->reserve(kPlanetIndices);
  for (uint32_t i = 0; i < kRings; ++i) {
    // Theta runs from the top pole to the bottom one and phi once around. Ring 8, column 8 has
    // both at a quarter turn, which gives position (1, 0, 0) and coordinates 0.25 and 0.5.
    const float theta = kPlanetHalfTurn * static_cast<float>(i) / 16.0f;
    for (uint32_t j = 0; j < kColumns; ++j) {
      const float phi = 2.0f * kPlanetHalfTurn * static_cast<float>(j) / 32.0f;
      PlanetVertex& v = (*vertices)[kColumns * i + j];
      v.position[0] = std::sin(phi) * std::sin(theta);
      v.position[1] = std::cos(theta);
      v.position[2] = std::cos(phi) * std::sin(theta);
      v.uv[0] = PackTextureCoordinate16(static_cast<float>(j) / 32.0f);
      v.uv[1] = PackTextureCoordinate16(static_cast<float>(i) / 16.0f);
    }
  }
  auto add = [indices](uint32_t a, uint32_t b, uint32_t c) {
    for (uint32_t x : {a, b, c}) indices->push_back(static_cast<uint16_t>(x));
  };
  // The top cap joins ring 1 to vertex 0. All 33 vertices of ring 0 lie on the pole, so one of
  // them serves every triangle.
  for (uint32_t c = 0; c < 32; ++c) add(33 + c, 34 + c, 0);
  // The 14 bands between rings 1 and 15 take two triangles per segment, 896 in all. With 32 in
  // each cap that makes 960 triangles, or 2,880 indices.
  for (uint32_t r = 1; r <= 14; ++r) {
    const uint32_t a = 33 * r, b = 33 * (r + 1);
    for (uint32_t c = 0; c < 32; ++c) {
      add(a + c, b + c, a + c + 1);
      add(b + c + 1, a + c + 1, b + c);
    }
  }
  // The bottom cap joins ring 15, which starts at index 495, to vertex 528, the first one on the
  // bottom pole.
  for (uint32_t c = 0; c < 32; ++c) add(496 + c, 495 + c, 528);
}

// The sphere's vertices and indices, the same for every planet: written into
// the primitive at the build and before each draw, since the renderer's
// vertex and index heaps serve one frame.
static void FillPlanetPrimitive(CRenderPrimitive& primitive) {
  static std::vector<PlanetVertex> vertices;
  static std::vector<uint16_t> indices;
  // The sphere is computed on the first call only; later calls just copy it.
  if (vertices.empty()) BuildPlanetGeometry(&vertices, &indices);
  RenderItem item;
  if (primitive.Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    for (uint32_t i = 0; i < kPlanetVertices; ++i) {
      if (position.address != nullptr)
        std::memcpy(position.address + i * position.stride, vertices[i].position, 12);
      // Both texture stages get the same coordinates, so the two textures lie over each other on
      // the sphere.
      for (int set = 0; set < 2; ++set) {
        const VertexCursor& uv = item.cursors[RenderItem::kTexture0 + set];
        if (uv.address != nullptr) std::memcpy(uv.address + i * uv.stride, vertices[i].uv, 4);
      }
    }
    if (item.indexBlock != nullptr) std::memcpy(item.indexBlock, indices.data(), indices.size() * sizeof(uint16_t));
    primitive.Unlock();
  }
}

// Scales the unit sphere to a radius of size times the far plane and sets its centre range units
// from the camera. A size of 0.05 with a far plane of 4000 gives a radius of 200. The angles are
// in radians: both at zero point along +x, and an elevation of a quarter turn points straight up.
Matrix44 PlanetMatrix(const PlanetSettings& planet, const float camera_position[3], float far_plane, float range,
                      bool mirrored) {
  const float s = planet.size * far_plane;
  const float e = planet.elevation, a = planet.azimuth;
  const float direction[3] = {std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
  Matrix44 m = *Mat4Identity();
  m.m[0] = s;
  // Mirroring turns the sphere upside down about its own centre; the position is not mirrored.
  m.m[5] = mirrored ? -s : s;
  m.m[10] = s;
  for (int i = 0; i < 3; ++i) m.m[12 + i] = camera_position[i] + range * direction[i];
  return m;
}

CPlanet& CPlanet::Get() {
  static CPlanet planet;
  return planet;
}

CPlanet::CPlanet()
    : shader_(SkyProgramShader(shader_program::kPlanetVertexProgram, kPlanetInstructions, 0x210,
                               shader_program::kPlanetPixelProgram)) {}

// The node goes before the textures, because its material still points at them. Cleared pointers
// make a repeated call harmless.
void CPlanet::ReleaseNode() {
  if (node_ != nullptr) node_->Release();
  node_ = nullptr;
  // The material keeps its textures without references: the planet holds them.
  for (CTexture*& texture : textures_) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
}

void CPlanet::Build() {
  TraceCall("CPlanet::Build");
  ReleaseNode();
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  const PlanetSettings& settings = CSky::Get().planet;
  // 2. The first two names (the third is not used); an empty name leaves
  // its stage without a texture.
  CTexture* (&textures)[2] = textures_;
  for (int i = 0; i < 2; ++i)
    if (settings.textures[i][0] != '\0')
      textures[i] = renderer->FindTextureVariant(CrcString(0, settings.textures[i]), 0);
  CMaterial* material =
      MakeSkyMaterial(*renderer, "planet", textures, 2, block_flag::kOwnStates | block_flag::kNoFog | block_flag::kNoDepthWrite,
                      kPlanetRender, nullptr, shader_);
  // Without a material node_ stays null, so Draw skips the planet. The textures already found stay
  // held until the next ReleaseNode.
  if (material == nullptr) return;
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kPlanetFormat;
  primitive->type = CRenderPrimitive::kTriangleList;
  primitive->SetVertexCount(kPlanetVertices);
  primitive->indexCount = kPlanetIndices;
  FillPlanetPrimitive(*primitive);
  auto* mesh = new VornMesh;
  mesh->SetSingle(material, primitive);
  node_ = new VornObject(CrcString(0, "planet"));
  node_->SetRenderable(mesh);
  // Drops this function's own references. From here the node holds the mesh, and the mesh holds
  // the material and primitive, so releasing the node lets go of all of them.
  mesh->Release();
  primitive->Release();
  material->Release();
}

void CPlanet::Draw(VornCamera* camera) {
  TraceCall("CPlanet::Draw");
  if (node_ == nullptr || camera == nullptr) return;
  const CSky& sky = CSky::Get();
  const float position[3] = {camera->world.m[12], camera->world.m[13], camera->world.m[14]};
  // Computed anew for every draw, so the planet keeps its distance and direction however far the
  // camera travels, and changed settings show without another Build.
  node_->Local() = PlanetMatrix(sky.planet, position, camera->far_plane, sky.settings.visibility_range,
                                (sky.flags & CSky::kReflectionFlag) != 0);
  // Must follow the change to the local matrix and come before Render, or the planet would be
  // drawn where the last draw left it.
  node_->UpdateWorldMatrix(true);
  if (VornMesh* mesh = node_->Renderable())
    if (CRenderPrimitive* primitive = mesh->GetPrimitive(0)) FillPlanetPrimitive(*primitive);
  node_->Render(4);
  ++draws;
}
