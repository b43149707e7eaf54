/*
 * Simulates and draws tumbleweeds that blow across a rectangle read from a level record. Create
 * decodes the record, and the emitters share one material that goes when the last of them does.
 * Update varies the drift, may spawn one weed upwind, then moves, rolls, shades and fades the
 * weeds, drops those that have faded out and adds a ground shadow for the rest. Draw changes none
 * of the weeds and turns each into a four-cornered sprite facing the camera. The list points at
 * the struct inside a TumbleweedBlock, so weeds must be allocated and freed as blocks.
 */
#include "effects/ambient/tumbleweed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/ambient/ambient_presentation.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/particles/particle_effect_manager.h"
#include "foundation/level/package_format.h"
#include "physics/physics_manager.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/simple_shadow.h"
#include "render/vorn_camera.h"

CMaterial* CTumbleweedEmitter::material_ = nullptr;
int32_t CTumbleweedEmitter::live_ = 0;

namespace tumbleweed_detail {

// The record's fields (byte offsets).
constexpr uint32_t kPlacement = 0;     // 4 x 4 floats: X axis, Y axis, Z axis, origin
constexpr uint32_t kHalfExtents = 72;  // three floats
constexpr uint32_t kCount = 344;       // the most tumbleweeds at once
constexpr uint32_t kInterval = 348;    // seconds between spawns
constexpr float kTumbleTwoPi = 6.2831853f;
constexpr float kTumblePi = 3.14159265f;
// Steps this short or shorter skip spawning and motion, which keeps the division by t in Update
// well away from 0.
constexpr float kLeastStep = 0.0001f;
constexpr uint32_t kSunRayLayer = 12;
constexpr int32_t kSunTestPeriod = 8;
// Position (3 floats), packed colour, coordinates in 16 bits.
constexpr uint32_t kSpriteFormat = 0x1000110;

// The particle generator: presentation only.
CRandom& Random() { return CGameRandom::Get().Generator(CGameRandom::kParticles); }

// Rows are 16 bytes apart and the fourth float is passed over; row 3, the origin, begins at byte
// 48.
Vector3 Row(const uint8_t* record, uint32_t row) {
  const uint8_t* at = record + kPlacement + 16 * row;
  return Vector3{LoadLEF32(at), LoadLEF32(at + 4), LoadLEF32(at + 8)};
}
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// A tumbleweed record of the engine heap.
struct TumbleweedBlock : CMemObject {
  // Must stay at the very start of the block: the deletes cast a Tumbleweed pointer straight back
  // to its block.
  CTumbleweedEmitter::Tumbleweed t;
};

// The camera the level is seen through: the renderer's main camera, else
// its current one.
const VornCamera* ViewCamera() {
  const CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  return renderer->MainCamera() != nullptr ? renderer->MainCamera() : renderer->CurrentCamera();
}

}  // namespace tumbleweed_detail

CTumbleweedEmitter* CTumbleweedEmitter::Create(const uint8_t* record, uint32_t length) {
  using namespace tumbleweed_detail;
  if (record == nullptr || length < kRecordBytes) return nullptr;
  auto* emitter = new CTumbleweedEmitter();
  emitter->axis_x_ = Row(record, 0);
  // The rectangle lies along the X and Z axes only, so row 1 is not read, nor is the middle half
  // extent at byte 4 of the three.
  emitter->axis_z_ = Row(record, 2);
  emitter->origin_ = Row(record, 3);
  // Negative extents of outside data count by their size.
  emitter->half_x_ = std::fabs(Finite(LoadLEF32(record + kHalfExtents)));
  emitter->half_z_ = std::fabs(Finite(LoadLEF32(record + kHalfExtents + 8)));
  // A count of 0 or less is kept as it is; Spawn then finds the list full and adds nothing.
  emitter->max_count_ = static_cast<int32_t>(LoadLE32(record + kCount));
  emitter->spawn_interval_ = Finite(LoadLEF32(record + kInterval));
  ++live_;
  AcquireMaterial();
  return emitter;
}

CTumbleweedEmitter::~CTumbleweedEmitter() {
  // The last emitter to go releases the shared material. Clearing the pointer lets a later Create
  // make it anew.
  if (--live_ <= 0) {
    live_ = 0;
    if (material_ != nullptr) material_->Release();
    material_ = nullptr;
  }
  while (tumbleweeds_.Head() != nullptr) {
    Tumbleweed* t = tumbleweeds_.Head()->value;
    tumbleweeds_.RemoveNode(tumbleweeds_.Head());
    // Deleted as the type it was created as, so that delete matches the new in Spawn and
    // AddForTest.
    delete reinterpret_cast<tumbleweed_detail::TumbleweedBlock*>(t);
  }
}

uint32_t CTumbleweedEmitter::FallbackMaterialHash() {
  return AmbientFallbackMaterialHash(CrcString(0, "FX_tumbleweed_01"));
}

void CTumbleweedEmitter::AcquireMaterial() {
  // Later emitters reuse the material. If creation gave null, the next Create tries again, and
  // Draw does nothing until then.
  if (material_ != nullptr) return;
  material_ = CreateAmbientSpriteMaterial(CrcString(0, "FX_tumbleweed_01"), "TumbleWeedMaterial");
}

bool CTumbleweedEmitter::CameraNear() const {
  Vector3 eye;
  if (!CameraPosition(&eye)) return false;
  // Measured to the emitter's origin, not to any weed. Both limits are strict, so a camera too
  // close holds back spawning just as one too far does.
  const float distance = vec3::Length(vec3::Sub(eye, origin_));
  return distance > kNearest && distance < kFarthest;
}

// The index must be from 0 to one less than the count, as the node found is read without a test.
const CTumbleweedEmitter::Tumbleweed& CTumbleweedEmitter::At(int32_t index) const {
  const CListNode<Tumbleweed*>* node = tumbleweeds_.Head();
  for (int32_t i = 0; i < index && node != nullptr; ++i) node = node->next;
  return *node->value;
}

void CTumbleweedEmitter::AddForTest(const Tumbleweed& t) {
  // Copies the weed into a block of its own, since the list's owner frees its entries as blocks.
  // The maximum count is not checked.
  auto* block = new tumbleweed_detail::TumbleweedBlock;
  block->t = t;
  tumbleweeds_.PushBack(&block->t);
}

void CTumbleweedEmitter::SetInitialDrift() {
  using namespace tumbleweed_detail;
  // The level's wind direction as it stands at the first update (the wind
  // of this level is made by then, whatever the order of the records).
  const float a = CAmbientWind::level_direction;
  const Vector3 d{std::cos(a), 0.0f, std::sin(a)};
  // Weeds travel along the longer side of the rectangle, and along X when the sides are equal.
  const Vector3 axis = half_z_ > half_x_ ? axis_z_ : axis_x_;
  // The sign picks the way that goes with the wind: with axis (1, 0, 0) and an angle of pi the dot
  // product is -1, so the drift runs towards -x. Gust later changes the drift's length but not its
  // line.
  drift_ = vec3::Scale(axis, vec3::Dot(axis, d) >= 0.0f ? kGustSpeed : -kGustSpeed);
  drift_set_ = true;
}

void CTumbleweedEmitter::Gust(float t) {
  using namespace tumbleweed_detail;
  float s = vec3::Length(drift_);
  // The weaker the drift, the likelier a change: at speed 0 and t = 0.1 the chance is 0.1, at 4.5
  // it is 0.05, and from 9 up there is none.
  if (Random().NextFloat() < (9.0f - s) * t / 9.0f) {
    const float u = 2.0f * Random().NextFloat() - 1.0f;
    // Squaring u but keeping its sign crowds the new speeds around half of kGustSpeed; u = 0.5
    // aims at 0.625 of it. A quarter of the old speed is kept to soften the jump.
    s = 0.25f * s + 0.75f * kGustSpeed * (u * std::fabs(u) + 1.0f) / 2.0f;
  }
  // Measured again because s may now hold the new speed. A drift of zero has no direction to scale
  // and stays zero.
  const float l = vec3::Length(drift_);
  drift_ = l > 0.0f ? vec3::Scale(drift_, s / l) : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 CTumbleweedEmitter::WindAt(const Vector3& point) const {
  using namespace tumbleweed_detail;
  // The sources' push on a probe at rest at the point.
  return vec3::Add(drift_, CParticleEffectManager::Get().GetWindAt(point));
}

bool CTumbleweedEmitter::CameraPosition(Vector3* out) const {
  if (has_test_camera_) {
    *out = test_camera_;
    return true;
  }
  const VornCamera* camera = tumbleweed_detail::ViewCamera();
  if (camera == nullptr) return false;
  *out = Vector3{camera->world.m[12], camera->world.m[13], camera->world.m[14]};
  return true;
}

bool CTumbleweedEmitter::SunBlocked(const Vector3& at) const {
  using namespace tumbleweed_detail;
  const CRenderer* renderer = GetRenderer();
  // With no renderer there is no sun direction to test, so the weed counts as lit.
  if (renderer == nullptr) return false;
  const float* sun = renderer->SunDirection();
  const Vector4 a{at.x, at.y, at.z, 1.0f};
  // Goes against the sun's direction, for 40 times that vector's length.
  const Vector4 b{at.x - 40.0f * sun[0], at.y - 40.0f * sun[1], at.z - 40.0f * sun[2], 1.0f};
  return CPhysicsManager::Get().IsLineBlocked(&a, &b, tumbleweed_detail::kSunRayLayer, 0);
}

void CTumbleweedEmitter::Spawn(const Vector3& wind, float t) {
  using namespace tumbleweed_detail;
  // An interval of 0 (or less) lets one try at every update.
  const float due = spawn_interval_ > 0.0f ? (spawn_timer_ + t) / spawn_interval_ : HUGE_VALF;
  // The threshold is drawn anew at each try, from 1 to 2 intervals. At 1.5 intervals about half
  // the tries pass; from 2 on they all do.
  if (due < 1.0f + Random().NextFloat()) return;
  // Returns without resetting the timer, so time builds up while the emitter is full and a freed
  // place is soon taken.
  if (tumbleweeds_.Count() >= max_count_) return;
  spawn_timer_ = 0.0f;
  auto* block = new TumbleweedBlock;
  if (block == nullptr) return;
  Tumbleweed& w = block->t;
  w.size = 0.3f + 0.4f * Random().NextFloat();
  // Upwind of the origin, turned by up to 0.3 pi either way.
  const Vector3 v = vec3::Scale(wind, -50.0f);
  const float b = (2.0f * Random().NextFloat() - 1.0f) * 0.3f * kTumblePi;
  // Turns the vector about the vertical axis and drops its height, as the start point is sought in
  // the plane of the rectangle.
  const Vector3 turned{v.x * std::cos(b) + v.z * std::sin(b), 0.0f, v.z * std::cos(b) - v.x * std::sin(b)};
  float lx = vec3::Dot(axis_x_, turned), lz = vec3::Dot(axis_z_, turned);
  // Moved in along its ray from the origin onto the rectangle's edge.
  if (lx > half_x_) {
    // lz must be scaled before lx is overwritten. With both half extents 10, a point at (20, 8)
    // moves to (10, 4).
    lz = lz * half_x_ / lx;
    lx = half_x_;
  } else if (lx < -half_x_) {
    // Divides by the size of lx so that lz keeps its sign.
    lz = lz * half_x_ / std::fabs(lx);
    lx = -half_x_;
  }
  // This second step can only shrink lx, so the limit set above still holds. A point already
  // inside the rectangle is left where it is.
  if (lz > half_z_) {
    lx = lx * half_z_ / lz;
    lz = half_z_;
  } else if (lz < -half_z_) {
    lx = lx * half_z_ / std::fabs(lz);
    lz = -half_z_;
  }
  w.position = vec3::Add(vec3::Add(vec3::Add(origin_, Vector3{0.0f, w.size, 0.0f}), vec3::Scale(axis_x_, lx)), vec3::Scale(axis_z_, lz));
  // Starts at the wind's own speed, so the weed does not have to gather pace from rest.
  w.velocity = wind;
  w.roll = 0.0f;
  // Starts fully transparent; Update fades it in, so it does not pop into view.
  w.fade = 0.0f;
  w.sun_counter = 0;
  w.blocked = SunBlocked(w.position);
  // Starts at its final value, so a weed born in shadow does not darken visibly from full light.
  w.shade = w.blocked ? 1.0f : 0.0f;
  tumbleweeds_.PushBack(&w);
  ++spawned_;
}

bool CTumbleweedEmitter::Update(float t) {
  using namespace tumbleweed_detail;
  TraceCall("CTumbleweedEmitter::Update");
  if (!drift_set_) SetInitialDrift();
  spawn_timer_ += t;
  Gust(t);
  // Taken after Gust, so that a weed spawned now gets this update's drift.
  const Vector3 w0 = WindAt(origin_);
  if (t > kLeastStep && CameraNear()) Spawn(w0, t);
  const VornCamera* camera = ViewCamera();
  const Vector3 camera_z = camera != nullptr ? Vector3{camera->world.m[8], camera->world.m[9], camera->world.m[10]}
                                             : Vector3{0.0f, 0.0f, 1.0f};
  for (CListNode<Tumbleweed*>* node = tumbleweeds_.Head(); node != nullptr;) {
    // Read first because the node may be removed before the loop moves on.
    CListNode<Tumbleweed*>* next = node->next;
    Tumbleweed& w = *node->value;
    if (t > kLeastStep) {
      // The counter runs from 0 to 8, so the costly line test is made on every ninth update of a
      // weed.
      if (++w.sun_counter > kSunTestPeriod) w.sun_counter = 0;
      if (w.sun_counter == 0) w.blocked = SunBlocked(w.position);
      // Moves by 2 a second, so going from full sun to full shade takes half a second and hides
      // the gaps between tests.
      w.shade = std::clamp(w.shade + (w.blocked ? 2.0f * t : -2.0f * t), 0.0f, 1.0f);
      const float s0 = vec3::Length(w.velocity);
      // Gravity, once an update.
      w.velocity.y -= 0.10665035f + 0.025f * (w.size - 0.3f);
      const Vector3 wind = WindAt(w.position);
      // Larger weeds answer the wind more slowly: in one update a size of 0.3 closes 1 / 2.7 of
      // the gap to the wind's velocity, and a size of 0.7 closes 1 / 6.3.
      const float drag = 9.0f * w.size;
      if (drag != 0.0f) w.velocity = vec3::Add(w.velocity, vec3::Scale(vec3::Sub(wind, w.velocity), 1.0f / drag));
      float floor = origin_.y + 0.63f * w.size;
      if (w.position.y - floor > 1.0f && Random().NextFloat() < s0 * t * 8.0f)
        floor += (0.09f * w.size + 0.09f) * Random().NextFloat() * s0 * 0.25f;
      const Vector3 old = w.position;
      w.position = vec3::Add(w.position, vec3::Scale(w.velocity, t));
      if (w.position.y < floor) w.position.y = floor;
      // Takes the velocity from the distance really covered, so a weed stopped by the floor loses
      // its fall speed instead of building it up update after update.
      w.velocity = vec3::Scale(vec3::Sub(w.position, old), 1.0f / t);
      const float s = vec3::Length(w.velocity);
      const Vector3 n = s > 0.0f ? vec3::Scale(w.velocity, 1.0f / s) : Vector3{0.0f, 0.0f, 0.0f};
      // Distance over size gives the angle, signed and scaled by how far the motion lines up with
      // the camera's z axis. Moving 0.2 fully along it at size 0.5 adds 0.4 radians.
      if (w.size > 0.0f) w.roll += vec3::Dot(n, camera_z) * s * t / w.size;
      // Wraps the roll into one turn from 0. Rounding down handles negative angles too: -1 becomes
      // about 5.28.
      w.roll -= kTumbleTwoPi * std::floor(w.roll / kTumbleTwoPi);
      if (!std::isfinite(w.roll)) w.roll = 0.0f;
      const Vector3 local = vec3::Sub(w.position, origin_);
      const float lx = vec3::Dot(axis_x_, local), lz = vec3::Dot(axis_z_, local);
      // A comparison with NaN is false, so a weed whose position is no longer a number counts as
      // outside and fades away.
      const bool inside = -half_x_ <= lx && lx <= half_x_ && -half_z_ <= lz && lz <= half_z_;
      if (inside) {
        w.fade = std::min(1.0f, w.fade + t);
      } else {
        // Fading out takes 2 seconds from full, twice as long as fading in, and a weed that comes
        // back inside recovers.
        w.fade -= 0.5f * t;
      }
      if (w.fade < 0.0f) {
        tumbleweeds_.RemoveNode(node);
        delete reinterpret_cast<TumbleweedBlock*>(&w);
        node = next;
        // Skips the shadow below, which would read the weed just deleted.
        continue;
      }
    }
    // The shadow weakens with height: 0.45 when the weed is its own size above the origin, 0.09
    // one unit higher, and 0 from 1.25 higher.
    const float h = std::clamp(0.45f * (1.0f - 0.8f * (w.position.y - origin_.y - w.size)), 0.0f, 1.0f);
    const float opacity = (1.0f - 0.45f * w.shade) * w.fade * h;
    // Outside the step test, so shadows are still added when t is close to 0. They lie at the
    // origin's height, as the ground is taken to be flat there.
    CSimpleShadow::Get().AddShadow(Vector3{w.position.x, origin_.y, w.position.z}, 1.8f * w.size, opacity);
    node = next;
  }
  return true;
}

// Gives the four corners their share of sunlight, from 0.38 to 1. The terms turn against the roll,
// so the light stays on top: at roll 0 they are 1, 0.69, 0.38 and 0.69, and after a quarter turn
// the 1 passes to corner 1, which is then uppermost.
void CTumbleweedEmitter::LightTerms(float roll, float out[4]) {
  const float r = -roll;
  out[0] = 0.38f + 0.31f * (1.0f + std::cos(r));
  out[1] = 0.38f + 0.31f * (1.0f - std::sin(r));
  out[2] = 0.38f + 0.31f * (1.0f - std::cos(r));
  out[3] = 0.38f + 0.31f * (1.0f + std::sin(r));
}

void CTumbleweedEmitter::Draw(const VornCamera*) {
  using namespace tumbleweed_detail;
  last_drawn_ = 0;
  CRenderer* renderer = GetRenderer();
  if (material_ == nullptr || renderer == nullptr) return;
  Vector3 eye;
  if (!CameraPosition(&eye)) return;
  TraceCall("CTumbleweedEmitter::Draw");
  renderer->PushMatrixConstants(Mat4Identity(), 1);
  const float* ambient = renderer->AmbientColour();
  const float* sun = renderer->SunColour();
  for (const Tumbleweed* tw : tumbleweeds_) {
    const Tumbleweed& w = *tw;
    const Vector3 d = vec3::Sub(eye, w.position);
    const float l = std::sqrt(d.x * d.x + d.z * d.z);
    // With the camera straight above or below there is no sideways direction, and dividing by l
    // would fail.
    if (l == 0.0f) continue;
    // A level unit vector at right angles to the line of sight, so the sprite turns about the
    // vertical axis only.
    const Vector3 h{d.z / l, 0.0f, -d.x / l};
    // The distance from the centre to a corner, not half a side: a size of 0.5 gives 0.6, and
    // sides of about 0.85.
    const float a = 1.2f * w.size;
    const float c = a * std::cos(w.roll), s = a * std::sin(w.roll);
    const Vector3 up{0.0f, 1.0f, 0.0f};
    const Vector3 corners[4] = {
        vec3::Add(vec3::Add(w.position, vec3::Scale(h, s)), vec3::Scale(up, c)),
        vec3::Add(vec3::Sub(w.position, vec3::Scale(h, c)), vec3::Scale(up, s)),
        vec3::Sub(vec3::Sub(w.position, vec3::Scale(h, s)), vec3::Scale(up, c)),
        vec3::Sub(vec3::Add(w.position, vec3::Scale(h, c)), vec3::Scale(up, s)),
    };
    float terms[4];
    LightTerms(w.roll, terms);
    static constexpr uint16_t kCoordinates[4][2] = {{0, 0}, {2047, 0}, {2047, 2047}, {0, 2047}};
    auto* primitive = new CRenderPrimitive;
    primitive->formatWord = kSpriteFormat;
    primitive->type = CRenderPrimitive::kTriangleFan;
    primitive->SetVertexCount(4);
    primitive->indexCount = 0;
    RenderItem item;
    if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
      const VertexCursor& position = item.cursors[RenderItem::kPosition];
      const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
      const VertexCursor& uv = item.cursors[RenderItem::kTexture0];
      for (uint32_t i = 0; i < 4; ++i) {
        // Blends from ambient to sun colour. Full shade gives 0 and leaves ambient light alone;
        // the top corner of an unshaded weed gets the whole sun colour.
        const float g = (1.0f - w.shade) * terms[i];
        const uint32_t colour = PackAmbientColour(w.fade, ambient[0] + (sun[0] - ambient[0]) * g,
                                           ambient[1] + (sun[1] - ambient[1]) * g,
                                           ambient[2] + (sun[2] - ambient[2]) * g);
        if (position.address != nullptr) std::memcpy(position.address + i * position.stride, &corners[i], 12);
        if (diffuse.address != nullptr) std::memcpy(diffuse.address + i * diffuse.stride, &colour, 4);
        // A pair of coordinates is 4 bytes long, so the copy is capped there even if the vertex
        // field is wider.
        if (uv.address != nullptr) std::memcpy(uv.address + i * uv.stride, kCoordinates[i], std::min<uint32_t>(uv.size, 4));
      }
      primitive->Unlock();
      renderer->DrawPrimitive(*primitive, material_);
      ++last_drawn_;
    }
    // Gives up the reference from creation even when the lock failed and nothing was drawn.
    primitive->Release();
  }
}
