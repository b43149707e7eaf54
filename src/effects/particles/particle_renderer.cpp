/*
 * Turns an emitter's particles into geometry in one of three ways: textured quads, whole models,
 * or heat fans textured from the renderer's blur surface at their own place on the screen.
 * Renderers are shared through one cache and counted by reference; at a count of 0 they stay there
 * until SweepParticleRendererCaches deletes them. Quads need Lock, then Fill for each emitter,
 * then Unlock on the caller's primitive. Heat follows the same order with BeginHeatPass,
 * FillHeatParticles and EndHeatPass, but its material, primitive and lock live in one HeatState,
 * so a single pass can be open at a time.
 */
#include "effects/particles/particle_renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/level/package_contents.h"
#include "core/math/math_types.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "effects/particles/particle_emitter.h"
#include "effects/particles/particle_math.h"
#include "effects/particles/particle_pool.h"
#include "effects/particles/particle_template.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/material.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"
#include "render/state_tables.h"

namespace {

// Run-long caches on the runtime heap: renderers hold no engine memory of
// their own beyond the device resources they release.
std::vector<CParticleRenderer*>& Cache() {
  static std::vector<CParticleRenderer*> cache;
  return cache;
}

// Material descriptions: state flags, kind and parameter.
constexpr uint32_t kNormalFlags = 0x0534;
constexpr uint32_t kAdditiveFlags = 0x0F34;
constexpr uint32_t kHeatFlags = 0x010CC0;
// Sprite geometry: positions, colours and one set of 16-bit coordinates.
constexpr uint32_t kSpriteFormat = 0x01000110;
constexpr uint32_t kSpritePacking = 0x00050001;
// Heat geometry: positions and one set of two-float coordinates.
constexpr uint32_t kHeatFormat = 0x100;
// Indices are 16 bits wide and a fan has five vertices, so a pass holds at most 13,107 fans, with
// 65,534 as the highest index.
constexpr int32_t kMaxHeatPerPass = 65535 / 5;
constexpr uint16_t kCoordinateEnd = 2047;

// Blending of the two sprite materials and of the heat fans: no culling,
// no depth writes, blended (source alpha over, or added).
constexpr StatePair kNormalStates[] = {{render_state::kCullMode, 0},      {render_state::kDepthWrite, 0},
                                       {render_state::kAlphaBlend, 1},    {render_state::kSourceBlend, 0x302},
                                       {render_state::kDestinationBlend, 0x303}, {0, 0}};
constexpr StatePair kAdditiveStates[] = {{render_state::kCullMode, 0},   {render_state::kDepthWrite, 0},
                                         {render_state::kAlphaBlend, 1}, {render_state::kSourceBlend, 0x302},
                                         {render_state::kDestinationBlend, 1}, {0, 0}};
constexpr StatePair kHeatStates[] = {{render_state::kCullMode, 0}, {render_state::kDepthWrite, 0},
                                     {render_state::kAlphaBlend, 0}, {render_state::kFog, 0}, {0, 0}};

// The particles' shader: vertex slot 9 and pixel slot 15 of the tables, with
// the world-space program this renderer brings; made once per run.
CShader* ParticleShader(uint32_t pixelProgram) {
  CShaderManager& shaders = CShaderManager::Get();
  PixelDefinition* base = shaders.PixelDefinitionAt(15);
  if (base == nullptr) return nullptr;
  // A static copy of slot 15 with the heat program put in: the shared table entry keeps its own
  // program, and the definition passed on stays at one address for the run.
  static PixelDefinition heat;
  PixelDefinition* definition = base;
  if (pixelProgram == shader_program::kParticleHeatPixelProgram) {
    heat = *base;
    heat.program_id = pixelProgram;
    definition = &heat;
  }
  if (CShader* found = shaders.FindCustomShader(shader_program::kParticleVertexProgram, definition)) return found;
  VertexProgramEntry entry;
  entry.program_id = shader_program::kParticleVertexProgram;
  entry.instruction_count = 12;
  entry.requirement_word = 0;
  return shaders.CreateShader(CShaderManager::kOnDemandFlags, 9, 15, shaders.AllocateVertexEntry(entry), definition);
}

CMaterial* MakeMaterial(CRenderer& renderer, const char* name, uint32_t flags, CTexture* texture,
                        const StatePair* states, uint32_t pixelProgram) {
  MaterialDesc desc;
  CTexture* textures[1] = {texture};
  MakeDescriptor8(texture != nullptr ? 1 : 0, &desc, CrcString(0, name), flags, 0, textures);
  CMaterial* material = renderer.CreateMaterial(desc);
  if (material == nullptr) return nullptr;
  const StatePair* stages[kStateStages] = {material_stage::kWrap, nullptr, nullptr, nullptr};
  // The block's own cull, depth-write, blend and fog states count: without
  // the flag the cache would drop them for the renderer's defaults (culled,
  // depth-written, opaque sprites).
  const StateBlock* block = renderer.FindStateBlock(block_flag::kOwnStates, states, stages);
  // The same block goes into each slot, so the states hold whichever slot is used for drawing.
  for (const StateBlock*& b : material->stateBlocks) b = block;
  if (auto* device = dynamic_cast<DeviceMaterial*>(material)) {
    CShader* shader = ParticleShader(pixelProgram);
    for (int column = 0; column < 5; ++column) device->SetShaderAt(0, column, shader);
  }
  return material;
}

// ---- The shared heat state -------------------------------------------------

struct HeatState {
  CMaterial* material = nullptr;
  CRenderPrimitive* primitive = nullptr;
  CParticleRenderer* active = nullptr;
  // Cursors into the locked primitive, meaningful only while open is true.
  RenderItem lock;
  uint32_t vertices = 0;
  uint32_t indices = 0;
  uint32_t capacity = 0;
  // Size of the blur surface, noted when the material is made; it scales the texture coordinates
  // to that surface's pixels.
  float width = 0.0f, height = 0.0f;
  int32_t written = 0;
  int32_t passes = 0;
  bool open = false;
};
HeatState& Heat() {
  static HeatState heat;
  return heat;
}

// Filled once per run (outside the engine heap) with the particle
// generator's next 256 draws, taken from a copy of it: the level's own
// stream goes on where it was, so the first level start of a run draws the
// same particles as every later one.
float* JitterTable() {
  static float table[256];
  static bool filled = false;
  if (!filled) {
    CRandom random = CGameRandom::Get().Generator(CGameRandom::kParticles);
    for (float& v : table) v = random.NextFloat() * 16.0f - 8.0f;
    filled = true;
  }
  return table;
}

Vector3 Scaled(const float* row, float s) { return {row[0] * s, row[1] * s, row[2] * s}; }
float Dot(const float* row, const Vector3& v) { return row[0] * v.x + row[1] * v.y + row[2] * v.z; }

void Put(const VertexCursor& cursor, uint32_t index, const void* value, uint32_t bytes) {
  if (cursor.address == nullptr) return;
  // Copies no more than the cursor's own element size, so a longer value cannot run into the
  // element beside it. A size of 0 sets no limit.
  std::memcpy(cursor.address + index * cursor.stride, value, std::min(bytes, cursor.size != 0 ? cursor.size : bytes));
}

void PutPosition(const RenderItem& item, uint32_t index, const Vector3& p) {
  const float xyz[3] = {p.x, p.y, p.z};
  Put(item.cursors[RenderItem::kPosition], index, xyz, sizeof xyz);
}

}  // namespace

// Packs alpha into the top byte, then components 0, 1 and 2, each on a scale of 0 to 255 with the
// fraction cut off: {255, 128, 0, 64} gives 0x40FF8000. Only the low eight bits of a component are
// kept.
uint32_t ParticleColour(const float colour[4]) {
  auto byte = [](float v) { return static_cast<uint32_t>(TruncToInt32(v)) & 0xFFu; };
  return byte(colour[3]) << 24 | byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

// Gives the two half-edges from which Fill places the corners at position plus or minus a and b,
// so with unit axes a sprite is twice its size across. Orientation 4 tumbles about the effect's
// axes and ignores the camera; other values span the camera's rows 1 and 2 and ignore the effect.
void SpriteAxes(uint32_t orientation, uint16_t angle, float size, const Matrix44& effect, const Matrix44& camera,
                Vector3* a, Vector3* b) {
  const float* sine = ParticleSineTable();
  if (orientation != 4) {
    // The mask brings the angle into one turn, so the cosine's index reaches at most 4095 + 1024 =
    // 5119, the table's last entry.
    const uint32_t step = angle & 4095u;
    const float s = sine[step], c = sine[step + 1024];
    const float* r1 = &camera.m[4];
    const float* r2 = &camera.m[8];
    const Vector3 av{(r1[0] * s + r2[0] * c) * size, (r1[1] * s + r2[1] * c) * size, (r1[2] * s + r2[2] * c) * size};
    const Vector3 bv{(r1[0] * c - r2[0] * s) * size, (r1[1] * c - r2[1] * s) * size, (r1[2] * c - r2[2] * s) * size};
    *a = av;
    *b = bv;
    return;
  }
  // One turn of the particle becomes three, one about each effect axis in sequence: angle 2000
  // gives w = 6000, so axis 1 at step 1904. Since 3 x 65536 is a multiple of 12288, the wrap of
  // the 16-bit angle causes no jump.
  const uint32_t w = (uint32_t{angle} * 3u) % 12288u;
  const uint32_t axis = w / 4096u;
  const uint32_t i = w % 4096u;
  const float* m0 = &effect.m[0];
  const float* m1 = &effect.m[4];
  const float* m2 = &effect.m[8];
  const float si = sine[i], ci = sine[i + 1024];
  switch (axis) {
    case 0:
      *a = Scaled(m0, -size);
      *b = {(m2[0] * ci + m1[0] * si) * size, (m2[1] * ci + m1[1] * si) * size, (m2[2] * ci + m1[2] * si) * size};
      break;
    case 1: {
      // This third runs a quarter turn ahead, so b begins along m0. The mask also drops the 4096
      // that stands for the axis, which keeps both indices inside the table.
      const uint32_t j = (w + 1024u) & 4095u;
      const float sj = sine[j], cj = sine[j + 1024];
      *a = Scaled(m1, -size);
      *b = {(m0[0] * sj + m2[0] * cj) * size, (m0[1] * sj + m2[1] * cj) * size, (m0[2] * sj + m2[2] * cj) * size};
      break;
    }
    default:
      *a = Scaled(m2, -size);
      *b = {(m0[0] * ci + m1[0] * si) * size, (m0[1] * ci + m1[1] * si) * size, (m0[2] * ci + m1[2] * si) * size};
      break;
  }
}

const VornCamera* ParticleViewCamera() {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  return renderer->CurrentCamera() != nullptr ? renderer->CurrentCamera() : renderer->MainCamera();
}

// ---- Renderers -------------------------------------------------------------------

void CParticleRenderer::Release() {
  // Reaching 0 deletes nothing: the renderer keeps its resources and can be acquired again until
  // the next sweep.
  if (refs_ > 0) --refs_;
}

void CParticleRenderer::CreateResources() {
  // Called once, when AcquireParticleRenderer makes the object. A model or quad material that
  // cannot be made stays null, and DrawModels or Lock then refuses to work.
  CRenderer* renderer = GetRenderer();
  switch (kind_) {
    case kModel:
      // A node of its own, in no scene: only the model pass draws it.
      model_ = AttachNamedTemplate(nullptr, hash_, false);
      break;
    case kQuad:
      if (renderer == nullptr) break;
      // The look-up's reference is the renderer's own, given back when it goes.
      texture_ = renderer->FindTexture(hash_);
      if (blend_ == 0)
        material_ = MakeMaterial(*renderer, "ParticleNormal", kNormalFlags, texture_, kNormalStates,
                                 shader_program::PixelTableProgram(15));
      else if (blend_ == 1)
        material_ = MakeMaterial(*renderer, "ParticleAdditive", kAdditiveFlags, texture_, kAdditiveStates,
                                 shader_program::PixelTableProgram(15));
      break;
    case kHeat: {
      HeatState& heat = Heat();
      if (heat.active == nullptr) heat.active = this;
      JitterTable();
      // The heat material is shared and made only when missing. The surface's size is noted in the
      // same step, so the coordinates match the texture the material holds.
      if (heat.material == nullptr && renderer != nullptr) {
        CRenderSurface* copy = renderer->GetBlurTexture();
        heat.width = copy != nullptr ? static_cast<float>(copy->width) : 0.0f;
        heat.height = copy != nullptr ? static_cast<float>(copy->height) : 0.0f;
        heat.material = MakeMaterial(*renderer, "ParticleHeat", kHeatFlags, copy, kHeatStates,
                                     shader_program::kParticleHeatPixelProgram);
      }
      break;
    }
    default:
      break;
  }
}

CParticleRenderer::~CParticleRenderer() {
  if (material_ != nullptr) material_->Release();
  if (texture_ != nullptr) texture_->Release();
  if (model_ != nullptr) model_->Release();
  material_ = nullptr;
  texture_ = nullptr;
  model_ = nullptr;
  // The heat material and primitive do not belong to one renderer, yet they go with it; active is
  // cleared only when it points here, so another renderer's claim is left alone.
  if (kind_ == kHeat) {
    HeatState& heat = Heat();
    if (heat.active == this) heat.active = nullptr;
    ReleaseHeatResources(0);
    ReleaseHeatResources(1);
  }
}

CMaterial* CParticleRenderer::GetMaterial() const { return kind_ == kHeat ? Heat().material : material_; }

bool CParticleRenderer::Lock(CRenderPrimitive& primitive, int32_t count) {
  if (kind_ != kQuad || count <= 0 || material_ == nullptr) return false;
  capacity_ = std::min(count, kMaxSpritesPerLock);
  written_ = 0;
  primitive.formatWord = kSpriteFormat;
  primitive.packingWord = kSpritePacking;
  primitive.type = CRenderPrimitive::kQuadList;
  primitive.indexCount = 0;
  // The count is fixed now at four vertices for each sprite allowed, however many Fill writes
  // later; Unlock deals with the difference.
  primitive.SetVertexCount(static_cast<uint32_t>(capacity_) * 4u);
  lock_.Clear();
  if (!primitive.Lock(CRenderPrimitive::kLockNew, &lock_)) {
    capacity_ = 0;
    return false;
  }
  return true;
}

int32_t CParticleRenderer::Fill(const CParticleEmitter& emitter, const Matrix44& effect, const Matrix44& camera) {
  // written counts this call and written_ the whole lock, so a second emitter carries on where the
  // first stopped: after 3 sprites it starts at vertex 12.
  int32_t written = 0;
  emitter.ForEachParticle([&](const CParticle& p) {
    if (written_ >= capacity_) return;
    Vector3 a, b;
    SpriteAxes(orientation_, p.angle, p.size, effect, camera, &a, &b);
    // The corners go round the edge of the quad in step with the coordinates below; changing one
    // order without the other would twist or mirror the picture.
    const Vector3 corners[4] = {vec3::Add(vec3::Add(p.position, b), a), vec3::Sub(vec3::Add(p.position, b), a),
                                vec3::Sub(vec3::Sub(p.position, b), a), vec3::Add(vec3::Sub(p.position, b), a)};
    static constexpr uint16_t kCoordinates[4][2] = {
        {0, 0}, {kCoordinateEnd, 0}, {kCoordinateEnd, kCoordinateEnd}, {0, kCoordinateEnd}};
    const uint32_t colour = ParticleColour(p.colour);
    const uint32_t base = static_cast<uint32_t>(written_) * 4u;
    for (uint32_t v = 0; v < 4; ++v) {
      PutPosition(lock_, base + v, corners[v]);
      Put(lock_.cursors[RenderItem::kDiffuse], base + v, &colour, 4);
      Put(lock_.cursors[RenderItem::kTexture0], base + v, kCoordinates[v], 4);
    }
    ++written_;
    ++written;
  });
  return written;
}

void CParticleRenderer::Unlock(CRenderPrimitive& primitive) {
  // Quads not written collapse to a transparent point.
  const Vector3 zero{0.0f, 0.0f, 0.0f};
  // A lock for 10 sprites with 7 written clears vertices 28 to 39; otherwise the draw would use
  // whatever the block held there.
  const uint32_t none = 0;
  for (uint32_t v = static_cast<uint32_t>(written_) * 4u; v < static_cast<uint32_t>(capacity_) * 4u; ++v) {
    PutPosition(lock_, v, zero);
    Put(lock_.cursors[RenderItem::kDiffuse], v, &none, 4);
  }
  primitive.Unlock();
  lock_.Clear();
}

int32_t CParticleRenderer::DrawModels(const CParticleEmitter& emitter, const Matrix44&) {
  CRenderer* renderer = GetRenderer();
  if (kind_ != kModel || model_ == nullptr || renderer == nullptr || emitter.Count() == 0) return 0;
  // The tint belongs to the renderer and changes with each particle, so it is saved here and put
  // back after the last one; later drawing would otherwise be coloured by it.
  const uint32_t saved = renderer->TintColour();
  const float* sine = ParticleSineTable();
  int32_t drawn = 0;
  emitter.ForEachParticle([&](const CParticle& p) {
    renderer->SetTintColour(ParticleColour(p.colour));
    // The same split as orientation 4 in SpriteAxes, but about the world's axes: angle 3000 gives
    // w = 9000, so Z at step 808.
    const uint32_t w = (uint32_t{p.angle} * 3u) % 12288u;
    const uint32_t axis = w / 4096u, i = w % 4096u;
    const float s = sine[i], c = sine[i + 1024];
    Matrix44 m = *Mat4Identity();
    // Rotation about X, Y or Z by i of 4096 turns.
    const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    // u and v are the two axes the turn mixes: Y and Z, X and Z, or X and Y. The remaining row
    // keeps its identity values.
    m.m[u * 4 + u] = c;
    m.m[u * 4 + v] = s;
    m.m[v * 4 + u] = -s;
    m.m[v * 4 + v] = c;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) m.m[r * 4 + k] *= p.size;
    m.m[12] = p.position.x;
    m.m[13] = p.position.y;
    m.m[14] = p.position.z;
    model_->RenderAt(&m, 0);
    ++drawn;
  });
  renderer->SetTintColour(saved);
  return drawn;
}

// ---- Binding and the caches -------------------------------------------------------

CParticleRenderer* AcquireParticleRenderer(CParticleRenderer::Kind kind, uint32_t hash, uint32_t orientation,
                                           uint32_t blend) {
  // The heat hash outranks the kind the caller asked for. Orientation and blend are part of the
  // cache key, so setting them to 0 lets such requests share one renderer.
  if (hash == kHeatTextureHash) {
    kind = CParticleRenderer::kHeat;
    orientation = 0;
    blend = 0;
  }
  // A match may have no references left; taking it here brings it back into use before a sweep can
  // delete it.
  for (CParticleRenderer* r : Cache()) {
    if (r->kind_ == kind && r->hash_ == hash && r->orientation_ == orientation && r->blend_ == blend) {
      r->AddRef();
      return r;
    }
  }
  auto* renderer = new CParticleRenderer(kind, hash, orientation, blend);
  renderer->CreateResources();
  // This reference is the caller's, to be given back with Release.
  renderer->AddRef();
  Cache().push_back(renderer);
  return renderer;
}

CParticleRenderer* AcquireMeshRenderer(uint32_t hash, uint32_t orientation, uint32_t blend) {
  return AcquireParticleRenderer(CParticleRenderer::kModel, hash, orientation, blend);
}

CParticleRenderer* AcquireQuadRenderer(uint32_t hash, uint32_t orientation, uint32_t blend) {
  return AcquireParticleRenderer(CParticleRenderer::kQuad, hash, orientation, blend);
}

void SweepParticleRendererCaches() {
  // Compacts the cache in place, which works because kept never passes i: renderers in use move
  // down over the gaps and the others are deleted. A pointer kept after its last Release is
  // invalid from here on.
  std::vector<CParticleRenderer*>& cache = Cache();
  size_t kept = 0;
  for (size_t i = 0; i < cache.size(); ++i) {
    CParticleRenderer* r = cache[i];
    if (r->refs_ > 0) {
      cache[kept++] = r;
    } else {
      delete r;
    }
  }
  cache.resize(kept);
  ReleaseHeatResources(0);
  ReleaseHeatResources(1);
}

int32_t ParticleRendererCount() { return static_cast<int32_t>(Cache().size()); }

int32_t DrawModelParticles(const CParticleRenderer& renderer, const CParticleEmitter& emitter,
                           const Matrix44& effectMatrix) {
  return const_cast<CParticleRenderer&>(renderer).DrawModels(emitter, effectMatrix);
}

// ---- The heat pass -------------------------------------------------------------------

void ReleaseHeatResources(int which) {
  HeatState& heat = Heat();
  if (which == 0 && heat.material != nullptr) {
    heat.material->Release();
    heat.material = nullptr;
  } else if (which == 1 && heat.primitive != nullptr) {
    heat.primitive->Release();
    heat.primitive = nullptr;
    // An open pass has lost its buffer, so FillHeatParticles and EndHeatPass must find it closed.
    heat.open = false;
  } else if (which == 2) {
    heat.active = nullptr;
  }
}

const float* HeatJitterTable() { return JitterTable(); }
int32_t HeatParticlesWritten() { return Heat().written; }
int32_t HeatPassesDrawn() { return Heat().passes; }

bool BeginHeatPass(int32_t total) {
  HeatState& heat = Heat();
  if (total <= 0 || heat.active == nullptr || heat.material == nullptr) return false;
  if (heat.primitive == nullptr) {
    heat.primitive = new CRenderPrimitive;
    heat.primitive->packingWord = CRenderPrimitive::kDefaultPacking;
  }
  // A total of 20,000 is cut to 13,107, and FillHeatParticles stops writing at that number.
  const uint32_t n = static_cast<uint32_t>(std::min(total, kMaxHeatPerPass));
  heat.vertices = 0;
  heat.indices = 0;
  heat.capacity = n;
  heat.primitive->formatWord = kHeatFormat;
  heat.primitive->type = CRenderPrimitive::kTriangleList;
  // Four corners and a centre for each fan, with four triangles of three indices.
  heat.primitive->SetVertexCount(5u * n);
  heat.primitive->indexCount = 12u * n;
  heat.lock.Clear();
  heat.open = heat.primitive->Lock(CRenderPrimitive::kLockNew, &heat.lock);
  // Fans cannot be written without an index block, so the lock is undone at once and later calls
  // see a closed pass.
  if (heat.open && heat.lock.indexBlock == nullptr) {
    heat.primitive->Unlock();
    heat.open = false;
  }
  return heat.open;
}

int32_t FillHeatParticles(const CParticleEmitter& emitter, const Matrix44&, const Matrix44& camera) {
  HeatState& heat = Heat();
  if (!heat.open) return 0;
  // Row 0 serves as the direction of view, row 1 as up and row 2 as across in the projection
  // below.
  const float* r0 = &camera.m[0];
  const float* r1 = &camera.m[4];
  const float* r2 = &camera.m[8];
  const Vector3 eye{camera.m[12], camera.m[13], camera.m[14]};
  const VornCamera* view = ParticleViewCamera();
  // The projection's scales: 1 / tan(half the field of view), wider across.
  const float px = view != nullptr ? view->x_scale : 1.0f;
  const float py = view != nullptr ? view->y_scale : 1.0f;
  const float near = view != nullptr && view->near_plane > 0.0f ? view->near_plane : 0.0f;
  const float* jitter = JitterTable();
  int32_t written = 0;
  emitter.ForEachParticle([&](const CParticle& p) {
    if (heat.vertices / 5u >= heat.capacity) return;
    // A particle at or before the near plane has no place on the screen
    // (nearer, its corners' division by the depth grows without bound).
    const Vector3 d = vec3::Sub(p.position, eye);
    if (!(Dot(r0, d) > near)) return;
    const float s = p.size;
    const Vector3 q[5] = {vec3::Add(vec3::Add(p.position, Scaled(r1, s)), Scaled(r2, s)),
                          vec3::Sub(vec3::Add(p.position, Scaled(r1, s)), Scaled(r2, s)),
                          vec3::Sub(vec3::Sub(p.position, Scaled(r1, s)), Scaled(r2, s)),
                          vec3::Add(vec3::Sub(p.position, Scaled(r1, s)), Scaled(r2, s)), p.position};
    const uint32_t b = heat.vertices;
    for (uint32_t k = 0; k < 5; ++k) {
      const Vector3 dk = vec3::Sub(q[k], eye);
      float depth = Dot(r0, dk);
      // A corner can lie nearer than the near plane although the centre does not. It then borrows
      // the centre's depth, already known to be above near, so the divisor stays positive.
      if (!(depth > near)) depth = Dot(r0, d);
      // Projects the corner to the surface's pixels: an offset of 1 across at depth 2 with a scale
      // of 1 gives 0.5, and a width of 640 makes that (0.5 + 1) x 0.5 x 640 = 480. The second
      // coordinate is reversed, so it grows downwards.
      float uv[2] = {(Dot(r2, dk) / depth * px + 1.0f) * 0.5f * heat.width,
                     (1.0f - Dot(r1, dk) / depth * py) * 0.5f * heat.height};
      // Only the centre is shifted, in proportion to the particle's alpha. The corners keep their
      // true screen position, so the distortion fades towards the fan's edge and vanishes at alpha
      // 0.
      if (k == 4) {
        const float alpha = p.colour[3] * (1.0f / 255.0f);
        // The sequence number picks two neighbouring table entries, the same two for the
        // particle's whole life: 130 gives entries 4 and 5. The pairs repeat after 128 numbers,
        // which use up the 256 entries.
        uv[0] += jitter[(2u * (p.sequence & 127u)) & 255u] * alpha;
        uv[1] += jitter[(2u * p.sequence + 1u) & 255u] * alpha;
      }
      PutPosition(heat.lock, b + k, q[k]);
      Put(heat.lock.cursors[RenderItem::kTexture0], b + k, uv, sizeof uv);
    }
    static constexpr uint16_t kFan[12] = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    for (uint32_t k = 0; k < 12; ++k) heat.lock.indexBlock[heat.indices + k] = static_cast<uint16_t>(b + kFan[k]);
    heat.vertices += 5;
    heat.indices += 12;
    ++written;
  });
  heat.written += written;
  return written;
}

void EndHeatPass() {
  HeatState& heat = Heat();
  if (!heat.open) return;
  // Closed before anything else, so the early return further down cannot leave the pass open.
  heat.open = false;
  // Fans not written (particles at the eye's plane) are degenerate.
  for (uint32_t k = heat.indices; k < heat.capacity * 12u; ++k) heat.lock.indexBlock[k] = 0;
  heat.primitive->Unlock();
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || heat.indices == 0) return;
  // The vertices are already in world space, so the matrix that goes with the draw is the
  // identity.
  const Matrix44 identity = *Mat4Identity();
  renderer->PushMatrixConstants(&identity, 1);
  renderer->DrawPrimitive(*heat.primitive, heat.material);
  ++heat.passes;
}
