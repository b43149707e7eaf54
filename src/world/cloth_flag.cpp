/*
 * Simulates a cloth as a grid of particles joined by springs and draws it as one triangle strip.
 * The constructor lays out the grid, pins and springs; Update then gathers forces, moves the
 * particles and rebuilds normals, while Render only queues the flag and DrawItem later calls Draw.
 * Particles, springs, pins and corners refer to each other by raw pointer, so the particle and pin
 * arrays must not be reallocated once built. A flag with a master skips its own physics and
 * replays the master's stored positions.
 */
#include "world/cloth_flag.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "effects/ambient/wind_source.h"
#include "effects/float_to_int.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"
#include "physics/collision_layers.h"
#include "physics/physics_manager.h"
#include "render/level_render.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "world/cloth_flag_manager.h"
#include "world/render_services.h"

namespace {

// Distance a drawn particle is kept off a surface it hit, along the surface normal.
constexpr float kDrawnOffset = 0.05f;
constexpr float kTarpaulinLift = 4.0f;
constexpr float kLightReach = 40.0f;
// The square of kMostExternal, so the limit can be tested without a square root.
constexpr float kMostExternalSquared = 400.0f;
constexpr float kMostExternal = 20.0f;
// The cloth material's description.
constexpr uint32_t kClothMaterialName = 0x25u;
constexpr uint32_t kClothMaterialFlags = 6u;

Vector3 ClothCross(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

CRandom& ClothRandom() { return CGameRandom::Get().Generator(CGameRandom::kParticles); }

// Whether particle (row, column) of a kind is pinned.
bool PinnedForKind(int32_t kind, int32_t row, int32_t column, int32_t rows, int32_t columns) {
  // Kinds 0 and 2 are held along the first column, 1 along both outer columns, 3 and 4 along row
  // 0, and 5 at its four corners. Any other kind has no pins and moves freely.
  switch (kind) {
    case 0:
    case 2: return column == 0;
    case 1: return column == 0 || column == columns - 1;
    case 3:
    case 4: return row == 0;
    case 5: return (row == 0 || row == rows - 1) && (column == 0 || column == columns - 1);
    default: return false;
  }
}

uint8_t ColourChannel(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f); }

// Scales before clamping, so 0.25 with scale 4 becomes 255 and brighter input stays there. Alpha
// is always full; red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
uint32_t PackColour(const float* rgb, float scale) {
  return 0xFF000000u | static_cast<uint32_t>(ColourChannel(rgb[0] * scale)) << 16 |
         static_cast<uint32_t>(ColourChannel(rgb[1] * scale)) << 8 | ColourChannel(rgb[2] * scale);
}

}  // namespace

// ---- Particles ------------------------------------------------------------------

uint32_t& CClothParticle::Counter() {
  static uint32_t counter = 0;
  return counter;
}

void CClothParticle::Init(const Vector3& start, float inverseMass, float dampingFactor, uint32_t particleBits) {
  position = drawn = start;
  normal = Vector3{0, 0, 1};
  velocity = force = Vector3{0, 0, 0};
  inverse_mass = inverseMass;
  damping = dampingFactor;
  // Starting counts are 7 apart across all flags: 0, 7, 14 and so on. A mirror reads its master's
  // history with its own count, so the difference between the two counts, modulo kHistory, decides
  // how old the copied position is.
  step_counter = Counter();
  Counter() += 7;
  // Filled in full, so a mirror that reads a slot the master has not written yet gets the start
  // position.
  for (Vector3& entry : history) entry = start;
  bits = particleBits;
  pin = nullptr;
  mirrored = nullptr;
  springs.clear();
}

void CClothParticle::Link(CClothParticle* a, CClothParticle* b, float stiffness) {
  // The rest length is the distance at this moment, so both particles must already be in place.
  // Each end goes to the front of its list, which makes the last two links the ones UpdateNormal
  // uses.
  const float rest = vec3::Length(vec3::Sub(a->position, b->position));
  a->springs.insert(a->springs.begin(), CClothSpring{b, stiffness, rest, 0.0f});
  b->springs.insert(b->springs.begin(), CClothSpring{a, stiffness, rest, 0.0f});
}

void CClothParticle::AccumulateForces(const Vector3& wind, float windSpeed) {
  force = vec3::Scale(wind, inverse_mass);
  for (CClothSpring& spring : springs) {
    const Vector3 d = vec3::Sub(spring.other->position, position);
    const float length = std::fabs(vec3::Length(d));
    spring.length = length;
    // Springs only pull: rest length 1, length 1.5 and stiffness 4 give a force of 2 towards the
    // neighbour, while a slack spring gives none. Pinned and mirrored particles are left out
    // because Integrate sets their position directly. The test for zero length guards the
    // division.
    if (length >= spring.rest_length && pin == nullptr && mirrored == nullptr && length > 0.0f) {
      force = vec3::Add(force, vec3::Scale(vec3::Scale(d, 1.0f / length), (length - spring.rest_length) * spring.stiffness));
    }
  }
  CRandom& random = ClothRandom();
  if (random.NextFloat() < 0.1f) {
    const float s = random.NextFloat();
    // The gust acts along x only and reaches half the wind speed either way: s of 0.75 at wind
    // speed 4 adds 1.
    force.x += (2.0f * s - 1.0f) * windSpeed * 0.5f;
  }
}

void CClothParticle::Integrate(float dt, const Vector3& origin) {
  ++step_counter;
  const uint32_t i = step_counter % kHistory;
  if (mirrored != nullptr) {
    // The slot comes from this particle's own count, so the copy trails the master instead of
    // matching it.
    drawn = position = mirrored->history[i];
    return;
  }
  // Stored before the pin test, so pinned particles keep a history for mirrors too. The slot
  // receives the position drawn before this step.
  history[i] = drawn;
  if (pin != nullptr) {
    drawn = position = *pin;
    return;
  }
  // Velocity changes first and the move uses the new value. From rest, force 2 with inverse mass
  // 0.5 and damping 0.9 gives velocity 0.9, and a dt of 0.1 then moves the particle 0.09.
  velocity = vec3::Scale(vec3::Add(velocity, vec3::Scale(force, inverse_mass)), damping);
  position = vec3::Add(position, vec3::Scale(velocity, dt));
  if ((bits & kCollide) == 0) {
    drawn = position;
    return;
  }
  CWorldQuery& world = CWorldQuery::Get();
  Vector3 point{0, 0, 0}, hit_normal{0, 0, 0};
  float fraction = 0.0f;
  if ((bits & kSegmentTest) == 0) {
    // The ray follows the path from the last drawn point to the new position, in world space,
    // hence the origin added and taken off again. A hit corrects only drawn; position, which the
    // springs read, keeps its simulated value.
    if (world.RayCast(vec3::Add(drawn, origin), vec3::Add(position, origin), &point, &hit_normal, &fraction)) {
      drawn = vec3::Sub(vec3::Add(point, vec3::Scale(hit_normal, kDrawnOffset)), origin);
    } else {
      drawn = position;
    }
    return;
  }
  for (const CClothSpring& spring : springs) {
    // Here the lines to the spring neighbours are tested instead of the particle's own path, which
    // finds obstacles lying between two particles. The fraction places the hit: 0.25 along a
    // segment 2 long is 0.5 from its start.
    const Vector3 start = vec3::Add(drawn, origin), end = vec3::Add(spring.other->drawn, origin);
    if (world.RayCast(start, end, &point, &hit_normal, &fraction)) {
      const Vector3 at = vec3::Add(start, vec3::Scale(vec3::Sub(end, start), fraction));
      drawn = vec3::Sub(vec3::Add(at, vec3::Scale(hit_normal, kDrawnOffset)), origin);
    } else {
      drawn = position;
    }
  }
}

void CClothParticle::UpdateNormal(float brightness) {
  if (mirrored != nullptr) {
    normal = mirrored->normal;
    return;
  }
  if (springs.size() < 2) return;
  // Both edges carry the brightness, so the normal's length scales with its square: 0.75 in shade
  // gives 0.5625. The result is not normalised and also grows with the edge lengths.
  const Vector3 a = vec3::Scale(vec3::Sub(springs[0].other->drawn, drawn), brightness);
  const Vector3 b = vec3::Scale(vec3::Sub(springs[1].other->drawn, drawn), brightness);
  normal = ClothCross(a, b);
}

// ---- The flag -------------------------------------------------------------------

CClothFlag::CClothFlag(const Build& build, const CFlagManager& manager)
    : VornObject(build.name_hash), manager_(manager) {
  const CFlagKind& kind = manager.Kind(build.kind);
  columns_ = build.columns;
  rows_ = build.rows;
  kind_ = build.kind;
  origin_ = build.origin;
  master_hash_ = build.master_hash;
  flag_bits_ = (build.collide ? kFlagCollide : 0u) | (build.kind == 5 ? kFlagTarpaulin : 0u) |
               (build.master_hash != 0 ? kFlagMasterPending : 0u) | kFlagLightingPending;
  // 2. The material.
  if (CRenderer* renderer = GetRenderer()) {
    CTexture* texture = renderer->FindTexture(build.texture_hash);
    CTexture* textures[1] = {texture};
    MaterialDesc desc;
    MakeDescriptor8(texture != nullptr ? 1 : 0, &desc, kClothMaterialName, kClothMaterialFlags, 0, textures);
    material_ = renderer->CreateMaterial(desc);
    if (texture != nullptr) texture->Release();  // the material's sets hold it
  }
  // 3.-5. The particles, row by row, and the pins.
  const size_t count = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
  particles_.resize(count);
  // Reserved for the worst case of every particle pinned, because particles keep the address of
  // their entry and a growing vector would leave those pointers dangling.
  pins_.reserve(count);
  const uint32_t particle_bits = (build.collide ? CClothParticle::kCollide : 0u) |
                                 (build.kind == 5 ? CClothParticle::kTarpaulin | CClothParticle::kSegmentTest : 0u);
  const float inverse_mass = 1.0f / kind.mass;
  for (int32_t r = 0; r < rows_; ++r) {
    for (int32_t c = 0; c < columns_; ++c) {
      const float u = static_cast<float>(c) * build.spacing;
      const float v = static_cast<float>(r) * build.spacing;
      // Positions are relative to origin_. Kind 5 spreads its rows along z, the others stack them
      // up y: at spacing 0.5, row 3 starts 1.5 up.
      const Vector3 start = build.kind == 5 ? Vector3{build.direction.x * u, build.direction.z * u, v}
                                            : Vector3{build.direction.x * u, v, build.direction.z * u};
      CClothParticle& particle = Particle(r, c);
      particle.Init(start, inverse_mass, kind.damping, particle_bits);
      if (PinnedForKind(build.kind, r, c, rows_, columns_)) {
        pins_.push_back(start);
        particle.pin = &pins_.back();
      } else if (build.kind == 5) {
        // Lifted before the springs are made, so the lift enters the rest lengths: at spacing 1,
        // the spring from a pinned corner to the next row rests at about 4.12 instead of 1. The
        // cloth therefore has slack to sag between its corners.
        particle.position.y += kTarpaulinLift;
        particle.drawn = particle.position;
      }
    }
  }
  // 6. The springs.
  const float k = kind.stiffness;
  if (build.kind == 1 || build.kind == 5) {
    // Links are made from both outer columns inwards; with 6 columns the pairs are 0 and 5, 1 and
    // 4, 2 and 3. The order matters, since it decides which springs end up first in each list.
    const int32_t h = columns_ / 2;
    for (int32_t c = 0; c < h; ++c) {
      const int32_t m = columns_ - 1 - c;
      for (int32_t r = 0; r < rows_; ++r) {
        if (c + 1 < columns_) CClothParticle::Link(&Particle(r, c), &Particle(r, c + 1), k);
        if (m - 1 >= 0) CClothParticle::Link(&Particle(r, m), &Particle(r, m - 1), k);
        if (r < rows_ - 1) {
          CClothParticle::Link(&Particle(r, c), &Particle(r + 1, c), k);
          CClothParticle::Link(&Particle(r, m), &Particle(r + 1, m), k);
        }
      }
    }
  } else {
    for (int32_t r = 0; r < rows_; ++r) {
      for (int32_t c = 0; c < columns_; ++c) {
        if (c < columns_ - 1) CClothParticle::Link(&Particle(r, c), &Particle(r, c + 1), k);
        if (r < rows_ - 1) CClothParticle::Link(&Particle(r, c), &Particle(r + 1, c), k);
      }
    }
  }
  // 7. The corners.
  if (!particles_.empty()) {
    // These point into the particles, so Update sees the corners move without looking them up. An
    // empty grid leaves them unset, which Update tests for.
    corners_[0] = &Particle(0, 0).drawn;
    corners_[1] = &Particle(rows_ - 1, 0).drawn;
    corners_[2] = &Particle(rows_ - 1, columns_ - 1).drawn;
    corners_[3] = &Particle(0, columns_ - 1).drawn;
  }
  // 8. Bounds, the level render, the placement.
  box.halfExtents = Vector3{0, 0, 0};
  box.radius = 0.0f;
  box.centreOffset = Vector3{0, 0, 0};
  Matrix44& local = Local();
  local = Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, origin_.x, origin_.y, origin_.z, 1}};
  UpdateWorldMatrix(false);
  CLevelRender::Get().AddObject(this, 4);
}

CClothFlag::~CClothFlag() {
  if (material_ != nullptr) material_->Release();
  if (primitive_ != nullptr) primitive_->Release();
  // The mirrored pointers lead into the master's particles, so they go before the reference that
  // keeps the master alive is released.
  particles_.clear();
  if (master_ != nullptr) {
    if (master_->mirror_count_ > 0) --master_->mirror_count_;
    master_->Release();
  }
  master_ = nullptr;
  pins_.clear();
}

int32_t CClothFlag::SpringCount() const {
  size_t ends = 0;
  for (const CClothParticle& particle : particles_) ends += particle.springs.size();
  // Link stores every spring at both ends: a plain 2 by 2 grid has 8 ends and 4 springs.
  return static_cast<int32_t>(ends / 2);
}

Vector3 CClothFlag::ComputeWind() const {
  // The force emitters' push at the origin, every kind but the ambient wind.
  CParticle probe;
  probe.position = origin_;
  for (const CWindSource* source : CParticleEffectManager::Get().Forces()) {
    if (source->KindMask() != wind_kind::kAmbient) source->Apply(probe, 1.0f);
  }
  Vector3 external = vec3::Scale(probe.drift, manager_.ExternalScale());
  // A push of (30, 0, 40) has length 50 and is cut to (12, 0, 16), keeping its direction. The
  // level wind and the droop are added afterwards and are not limited.
  if (vec3::Dot(external, external) > kMostExternalSquared) external = vec3::Scale(vec3::Unit(external), kMostExternal);
  const Vector3& wind = manager_.Wind();
  return Vector3{wind.x + external.x, wind.y - manager_.Kind(kind_).droop + external.y, wind.z + external.z};
}

void CClothFlag::UpdateLighting() {
  CRenderer* renderer = GetRenderer();
  const Vector3 at{world.m[12], world.m[13], world.m[14]};
  const float* light = renderer != nullptr ? renderer->LightDirection() : nullptr;
  const Vector3 towards = light != nullptr ? Vector3{at.x - kLightReach * light[0], at.y - kLightReach * light[1],
                                                     at.z - kLightReach * light[2]}
                                           : Vector3{at.x, at.y + kLightReach, at.z};
  const Vector4 a{at.x, at.y, at.z, 1.0f}, b{towards.x, towards.y, towards.z, 1.0f};
  // The ray runs 40 units against the light direction, or straight up when there is none. A clear
  // line gives the sun colour, a blocked one the dimmer ambient. The pending bit is cleared below,
  // so the result stays for the flag's lifetime.
  const bool blocked = CPhysicsManager::Get().IsLineBlocked(&a, &b, collision_layer::kSightRay, 0);
  if (!blocked) {
    brightness_ = 1.0f;
    const float white[3] = {0.25f, 0.25f, 0.25f};
    colour_ = PackColour(renderer != nullptr ? renderer->SunColour() : white, 4.0f);
  } else {
    brightness_ = 0.75f;
    colour_ = PackColour(renderer != nullptr ? renderer->AmbientColour() : CRenderer::kDefaultAmbientColour, 3.0f);
  }
  flag_bits_ &= ~kFlagLightingPending;
}

void CClothFlag::Update(float dt) {
  // 1. The master, looked up once.
  if ((flag_bits_ & kFlagMasterPending) != 0) {
    // Cleared before the lookup, so there is one attempt only; a master not registered by then is
    // never picked up and the flag simulates itself.
    flag_bits_ &= ~kFlagMasterPending;
    CClothFlag* master = CFlagManager::Get().FindFlag(master_hash_);
    // Only a flag of the same size can be mirrored, and never itself.
    if (master != nullptr && master != this && master->particles_.size() == particles_.size()) {
      for (size_t i = 0; i < particles_.size(); ++i) particles_[i].mirrored = &master->particles_[i];
      ++master->mirror_count_;
      // The reference keeps the master's particles valid while this flag points into them.
      master->AddRef();
      master_ = master;
    } else if (master != nullptr) {
      LOG_WARN("world", "flag %08X: master %08X not mirrored (%s)", NameHash(), master_hash_,
               master == this ? "itself" : "another particle count");
    }
  }
  // 2. The bounds round the corners.
  if (corners_[0] != nullptr) {
    // Done before the early return, so a culled flag still gets real bounds in place of the empty
    // box set by the constructor.
    Vector3 low = *corners_[0], high = *corners_[0];
    for (const Vector3* corner : corners_) {
      low = Vector3{std::min(low.x, corner->x), std::min(low.y, corner->y), std::min(low.z, corner->z)};
      high = Vector3{std::max(high.x, corner->x), std::max(high.y, corner->y), std::max(high.z, corner->z)};
    }
    SetLocalBounds(high, low);
  }
  // 3. Only where drawn, unless a mirror asked for it.
  const bool culled = (flags & (kFlagExcluded | kFlagExcludedOther)) != 0;
  if ((flag_bits_ & kFlagSimulateWhenCulled) == 0 && (dt < 0.001f || culled)) return;
  // 4. The light, once.
  if ((flag_bits_ & kFlagLightingPending) != 0) UpdateLighting();
  // 5. The forces, or the master's step asked for.
  if (master_ == nullptr) {
    wind_force_ = ComputeWind();
    // All forces are gathered before any particle moves, so each spring sees both ends at the same
    // step.
    for (CClothParticle& particle : particles_) particle.AccumulateForces(wind_force_, manager_.WindSpeed());
    flag_bits_ &= ~kFlagSimulateWhenCulled;
  } else {
    // The master clears this bit after gathering its forces, so a mirror must set it again on
    // every step to keep a culled master moving.
    master_->flag_bits_ |= kFlagSimulateWhenCulled;
  }
  // 6. The step and the normals.
  for (CClothParticle& particle : particles_) particle.Integrate(dt, origin_);
  // A separate pass, because a normal reads the neighbours' drawn positions and those must all be
  // from this step.
  for (CClothParticle& particle : particles_) particle.UpdateNormal(brightness_);
  ++simulated_steps_;
}

void CClothFlag::Render(uint32_t /*mode*/) {
  if ((flags & (kFlagHidden | kFlagExcludedOther)) != 0) return;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || particles_.empty()) return;
  renderer->QueueSorted(this, renderer->DistanceKey(Vector4{world.m[12], world.m[13], world.m[14], 1.0f}));
}

void CClothFlag::DrawItem(const DrawEntry& /*item*/) { Draw(); }

// Expects every odd row stored backwards, as Draw writes it. For 3 columns and 3 rows the list is
// 0 5 1 4 2 3, then 3 again, then 3 8 4 7 5 6. The repeated index makes triangles without area and
// shifts the next row by one place, which keeps the facing the same although that row runs the
// other way. Indices are 16 bits, which limits the grid to 65536 particles.
void CClothFlag::StripIndices(int32_t columns, int32_t rows, std::vector<uint16_t>* out) {
  out->clear();
  for (int32_t r = 0; r + 1 < rows; ++r) {
    for (int32_t k = 0; k < columns; ++k) {
      out->push_back(static_cast<uint16_t>(r * columns + k));
      out->push_back(static_cast<uint16_t>((r + 2) * columns - 1 - k));
    }
    if (r + 2 < rows) out->push_back(out->back());
  }
}

void CClothFlag::TextureCoordinates(int32_t kind, int32_t columns, int32_t rows, int32_t row, int32_t column,
                                    int16_t* u, int16_t* v) {
  // A single column or row gives 0 instead of dividing by zero. Row 1 of 5 gives 0.25 for kinds 3
  // and 4, and 0.75 for the others.
  const float fu = columns > 1 ? static_cast<float>(column) / static_cast<float>(columns - 1) : 0.0f;
  const float down = rows > 1 ? static_cast<float>(row) / static_cast<float>(rows - 1) : 0.0f;
  *u = PackTextureCoordinate16(fu);
  *v = PackTextureCoordinate16(kind == 3 || kind == 4 ? down : 1.0f - down);
}

void CClothFlag::Draw() {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || particles_.empty() || rows_ < 2) return;
  // One buffer shared by every flag and refilled on each call, so two draws must not run at the
  // same time.
  static std::vector<uint16_t> indices;
  StripIndices(columns_, rows_, &indices);
  if (primitive_ == nullptr) primitive_ = new CRenderPrimitive;
  primitive_->formatWord = kVertexFormat;
  primitive_->packingWord = kVertexPacking;
  primitive_->type = CRenderPrimitive::kTriangleStrip;
  primitive_->SetVertexCount(static_cast<uint32_t>(particles_.size()));
  primitive_->indexCount = static_cast<uint32_t>(indices.size());
  RenderItem lock;
  if (!primitive_->Lock(CRenderPrimitive::kLockNew, &lock)) return;
  auto put = [](const VertexCursor& cursor, uint32_t vertex, const void* data, size_t size) {
    // An element without an address is skipped, and no more than its own size is copied.
    if (cursor.address != nullptr) std::memcpy(cursor.address + vertex * cursor.stride, data, std::min<size_t>(size, cursor.size));
  };
  for (int32_t r = 0; r < rows_; ++r) {
    for (int32_t k = 0; k < columns_; ++k) {
      // Odd rows are written backwards to suit StripIndices: with 3 columns, vertex 3 is row 1,
      // column 2.
      const int32_t c = (r % 2) == 0 ? k : columns_ - 1 - k;
      const CClothParticle& particle = Particle(r, c);
      const uint32_t vertex = static_cast<uint32_t>(r * columns_ + k);
      const float xyz[3] = {particle.drawn.x, particle.drawn.y, particle.drawn.z};
      const float n[3] = {particle.normal.x * 10.0f, particle.normal.y * 10.0f, particle.normal.z * 10.0f};
      int16_t uv[2];
      TextureCoordinates(kind_, columns_, rows_, r, c, &uv[0], &uv[1]);
      put(lock.cursors[RenderItem::kPosition], vertex, xyz, sizeof xyz);
      put(lock.cursors[RenderItem::kNormal], vertex, n, sizeof n);
      put(lock.cursors[RenderItem::kDiffuse], vertex, &colour_, 4);
      put(lock.cursors[RenderItem::kTexture0], vertex, uv, sizeof uv);
    }
  }
  if (lock.indexBlock != nullptr) std::memcpy(lock.indexBlock, indices.data(), indices.size() * sizeof(uint16_t));
  primitive_->Unlock();
  renderer->PushMatrixConstants(&world, 1);
  if (material_ != nullptr) renderer->DrawPrimitive(*primitive_, material_);
}
