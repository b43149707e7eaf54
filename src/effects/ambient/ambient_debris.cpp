/*
 * Simulates and draws small pieces carried by the level's wind forces: leaves falling from a crown
 * and paper sheets stirred by gusts over a flat rectangle. The common part loads models, owns the
 * piece array, and spawns, fades, removes and draws; the derived kinds set the bounds and move the
 * pieces. Live pieces fill the first count_ entries of a fixed array. Draw measures the camera
 * distance and sets near_, which the next Update reads to decide whether to simulate at all.
 */
#include "effects/ambient/ambient_debris.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/level/package_contents.h"
#include "core/debug/call_trace.h"
#include "core/math/quaternion_ops.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_presentation.h"
#include "effects/ambient/environment_emitter_record.h"
#include "effects/ambient/wind_source.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/view_frustum.h"
#include "render/vorn_camera.h"

namespace ambient_debris_detail {

constexpr float kDebrisPi = 3.14159265f;
constexpr float kDebrisTwoPi = 6.2831853f;

// Replaces NaN and infinity from level data with 0, so that they cannot spread into positions and
// timers.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The turn about the vertical axis by an angle.
Quaternion Yaw(float angle) { return Quaternion{0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)}; }

// a then b applied as one turn (the Hamilton product a b).
Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                    a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The drift the selected forces give a probe at a point, each applied with
// `scale`.
template <class Pick>
Vector3 ForcesDrift(const Vector3& at, float scale, Pick pick) {
  // The forces act on particles, so a throwaway one is put at the point and its drift read back
  // after the picked forces have been applied.
  CParticle probe;
  probe.position = at;
  for (const CWindSource* source : CParticleEffectManager::Get().Forces())
    if (pick(source->KindMask())) source->Apply(probe, scale);
  return probe.drift;
}

// The camera's position and unit view direction: the one given, else the
// viewer of the ambient effects.
bool CameraOf(const VornCamera* camera, Vector3* eye, Vector3* forward) {
  // Only this path can fail. With a camera given, elements 12 to 14 of its world matrix are the
  // position and elements 0 to 2 the view direction.
  if (camera == nullptr) return AmbientViewer(eye, forward);
  *eye = Vector3{camera->world.m[12], camera->world.m[13], camera->world.m[14]};
  *forward = vec3::Unit(Vector3{camera->world.m[0], camera->world.m[1], camera->world.m[2]});
  return true;
}

}  // namespace ambient_debris_detail

// --- The common part --------------------------------------------------------

CAmbientDebris::~CAmbientDebris() {
  // RandomModel hands out these pointers without taking a reference, so a piece's model is good
  // only as long as this object holds it.
  for (VornObject*& model : meshes_) {
    if (model != nullptr) model->Release();
    model = nullptr;
  }
  delete[] pieces_;
  pieces_ = nullptr;
}

// Takes over the settings both kinds share, allocates the pieces and loads the models named in the
// record's text. Names that are empty or find no model are skipped; the result is false when no
// model was loaded, and Init then stops before Lay.
bool CAmbientDebris::LoadMeshes(const EnvironmentEmitterRecord& record) {
  using namespace ambient_debris_detail;
  count_ = 0;
  // The count comes from level data: kept to what one array may sensibly hold.
  capacity_ = std::clamp(record.count, 0, kMaxPieces);
  spawn_interval_ = Finite(record.interval);
  piece_size_ = Finite(record.size);
  // Starts as near so that Update can run before the first Draw has measured the distance.
  near_ = true;
  delete[] pieces_;
  pieces_ = nullptr;
  if (capacity_ > 0) {
    pieces_ = new Piece[static_cast<size_t>(capacity_)];
    if (pieces_ == nullptr) return false;
  }
  for (int i = 0; i < 4; ++i) colour_[i] = Finite(record.colour[i]);
  size_t start = 0;
  // The start may equal the text's length: "a," leaves it at 2, where substr gives an empty name
  // that is skipped.
  while (start <= record.text.size() && mesh_count_ < kMaxModels) {
    const size_t end = record.text.find_first_of(",;", start);
    const std::string name =
        record.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!name.empty()) {
      if (VornObject* model = AttachNamedTemplate(nullptr, CrcString(0, name.c_str()), false))
        meshes_[mesh_count_++] = model;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return mesh_count_ > 0;
}

void CAmbientDebris::SetBounds(const Vector3& centre, const Vector3& half_extents) {
  bounds_centre_ = centre;
  bounds_half_ = half_extents;
  Matrix44 frame{};
  // Elements 0, 5, 10 and 15 are the diagonal, so the box is aligned with the world axes.
  for (int i = 0; i < 4; ++i) frame.m[i * 5] = 1.0f;
  frame.m[12] = centre.x;
  frame.m[13] = centre.y;
  frame.m[14] = centre.z;
  OrientedBoxFromMatrix(&bounds_, &frame, &half_extents);
}

// Draws before looking at the count, so a call uses one random number even with no models loaded.
VornObject* CAmbientDebris::RandomModel() {
  const uint32_t draw = AmbientRandomU32();
  return mesh_count_ > 0 ? meshes_[draw % static_cast<uint32_t>(mesh_count_)] : nullptr;
}

// Fills the gap with the last live piece, so order is not kept and the index now names a different
// piece. A loop that removes must look at the same index again.
void CAmbientDebris::RemovePiece(int32_t index) {
  if (index < 0 || index >= count_) return;
  pieces_[index] = pieces_[count_ - 1];
  --count_;
}

// An airborne piece gains full opacity within a second; one at rest loses a tenth per second, so
// it takes ten seconds to vanish from full. Returns true when the piece was removed, and the
// caller must then not advance its index.
bool CAmbientDebris::FadeOrRemove(int32_t index, float dt) {
  Piece& p = pieces_[index];
  if (p.airborne) {
    p.fade = std::min(1.0f, p.fade + dt);
    return false;
  }
  p.fade -= 0.1f * dt;
  if (p.fade >= 0.0f) return false;
  RemovePiece(index);
  return true;
}

// Starts at most one piece per call. While the array is full the timer stands still, so the rest
// of the wait runs only once a piece has gone.
void CAmbientDebris::SpawnTick(float dt) {
  if (count_ >= capacity_) return;
  spawn_timer_ -= dt;
  if (spawn_timer_ >= 0.0f) return;
  // The slot just past the live pieces is filled before the count takes it in.
  StartPiece(pieces_[count_]);
  ++count_;
  ++started_;
  // The next wait is a random share of the interval: an interval of 2 and a draw of 0.25 give 0.5
  // seconds.
  spawn_timer_ = AmbientRandom() * spawn_interval_;
}

void CAmbientDebris::Draw(const VornCamera* camera) {
  using namespace ambient_debris_detail;
  last_drawn_ = 0;
  Vector3 eye, forward;
  if (!CameraOf(camera, &eye, &forward)) return;
  if (vec3::DistanceSquared(eye, bounds_centre_) > kNearDistance * kNearDistance) {
    near_ = false;
    // With the fade at 0, airborne pieces come back gradually when the camera returns, while one
    // still at rest falls below 0 at its next fade step and is removed.
    for (int32_t i = 0; i < count_; ++i) pieces_[i].fade = 0.0f;
    return;
  }
  // Set before the renderer and frustum tests, so pieces near the camera go on moving while their
  // box is out of view.
  near_ = true;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  const VornCamera* view = camera != nullptr ? camera : renderer->CurrentCamera();
  if (view != nullptr && IsOwnBoxInViewFrustum(&bounds_, view) < 0) return;
  TraceCall("CAmbientDebris::Draw");
  // The tint is renderer state shared with other drawing, so it is put back after the loop.
  const uint32_t saved = renderer->TintColour();
  for (int32_t i = 0; i < count_; ++i) {
    const Piece& p = pieces_[i];
    if (!p.active || p.model == nullptr) continue;
    Matrix44 world;
    const Vector4 at{p.position.x, p.position.y, p.position.z, 1.0f};
    MatrixFromQuaternion(&world, &p.orientation, &at);
    // Only the three rotation rows are scaled; row 3 holds the position and would be moved by the
    // size.
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column) world.m[row * 4 + column] *= piece_size_;
    renderer->SetTintColour(PackAmbientColour(p.fade * colour_[3], colour_[0], colour_[1], colour_[2]));
    p.model->RenderAt(&world, 0);
    ++last_drawn_;
  }
  renderer->SetTintColour(saved);
}

// --- Leaves -------------------------------------------------------------------

bool CAmbientLeaves::Init(const EnvironmentEmitterRecord& record) {
  if (!LoadMeshes(record)) return false;
  Lay(record);
  return true;
}

void CAmbientLeaves::Lay(const EnvironmentEmitterRecord& record) {
  const float hx = std::fabs(ambient_debris_detail::Finite(record.half_extents.x));
  const float hy = std::fabs(ambient_debris_detail::Finite(record.half_extents.y));
  const float hz = std::fabs(ambient_debris_detail::Finite(record.half_extents.z));
  // The origin is the foot of the crown: leaves start about crown_height_ above it and come to
  // rest at its height.
  crown_centre_ = record.origin;
  // Half extents of 3 and 4 give a radius of 5.
  crown_radius_ = std::sqrt(hx * hx + hz * hz);
  crown_height_ = hy;
  // The box stands on the origin, so with a height of 6 its centre is 3 up and its half height 3.
  SetBounds(Vector3{record.origin.x, record.origin.y + hy / 2.0f, record.origin.z},
            Vector3{hx, hy / 2.0f, crown_radius_ + 3.0f});
}

void CAmbientLeaves::SpawnLeaf(Piece& piece) {
  using namespace ambient_debris_detail;
  const float r1 = AmbientRandom();
  const float r2 = AmbientRandom();
  const float r3 = AmbientRandom();
  const float R = crown_radius_;
  float x = r3 * R - R / 2.0f;
  float z = r1 * R - R / 2.0f;
  // Spreads the start half a unit either side of the crown height: a height of 6 gives 5.5 to 6.5.
  // It is kept from going below the foot.
  const float y = std::max(0.0f, r2 - 0.5f + crown_height_);
  const float l2 = x * x + z * z;
  if (l2 > R * R && l2 > 0.0f) {
    const float k = R / std::sqrt(l2);
    x *= k;
    z *= k;
  }
  piece = CAmbientDebris::Piece();
  piece.model = RandomModel();
  piece.position = vec3::Add(crown_centre_, Vector3{x, y, z});
  const float r5 = AmbientRandom();
  // The draw times pi is the half angle, so the leaf may face any way round: 0.5 gives a half
  // turn.
  piece.orientation = Quaternion{0.0f, std::sin(r5 * kDebrisPi), 0.0f, std::cos(r5 * kDebrisPi)};
  (void)AmbientRandom();
  piece.wind_response = AmbientRandom() + 0.2f;
  piece.spin = AmbientRandom() * kDebrisPi + kDebrisPi / 2.0f;
  // Between -3 and -6; it must be negative, as Update adds velocity times drag and would otherwise
  // speed the leaf up.
  piece.drag = -3.0f * (AmbientRandom() + 1.0f);
  piece.fade = 0.0f;
  piece.airborne = true;
  piece.active = true;
}

bool CAmbientLeaves::Update(float dt) {
  using namespace ambient_debris_detail;
  if (!near_) return true;
  TraceCall("CAmbientLeaves::Update");
  const float g = -8.0f * dt;
  for (int32_t i = 0; i < count_;) {
    Piece& p = pieces_[i];
    const float a = dt * p.spin * 0.5f;
    // The push moves the leaf directly and is not stored in its velocity, so the drift ends as
    // soon as the force does.
    const Vector3 push = ForcesDrift(p.position, p.wind_response, [](int32_t) { return true; });
    p.velocity.y += g;
    const float speed2 = vec3::Dot(p.velocity, p.velocity);
    // Drag grows with the square of the speed and balances the pull of 8 at about 1.6 units a
    // second for a drag of -3, and 1.15 for -6.
    if (speed2 > 0.0001f) p.velocity = vec3::Add(p.velocity, vec3::Scale(p.velocity, p.drag * std::sqrt(speed2) * dt));
    const Vector3 old = p.position;
    p.position = vec3::Add(p.position, vec3::Scale(vec3::Add(p.velocity, push), dt));
    // Decided anew at each update, so a strong enough upward push can lift a resting leaf, which
    // then fades back in.
    if (p.position.y <= crown_centre_.y) {
      p.velocity.y = 0.0f;
      p.airborne = false;
      p.position.y = crown_centre_.y;
      // A leaf on the ground stays where it came down.
      p.position.x = old.x;
      p.position.z = old.z;
    } else {
      p.airborne = true;
      p.orientation = Multiply(p.orientation, Quaternion{0.0f, std::sin(a), 0.0f, std::cos(a)});
    }
    // After a removal the last piece sits at this index and still has to be updated.
    if (!FadeOrRemove(i, dt)) ++i;
  }
  SpawnTick(dt);
  return true;
}

// --- Paper --------------------------------------------------------------------

bool CAmbientPaper::Init(const EnvironmentEmitterRecord& record) {
  if (!LoadMeshes(record)) return false;
  Lay(record);
  return true;
}

void CAmbientPaper::Lay(const EnvironmentEmitterRecord& record) {
  using namespace ambient_debris_detail;
  const float hx = std::fabs(Finite(record.half_extents.x));
  const float hz = std::fabs(Finite(record.half_extents.z));
  const Vector3& o = record.origin;
  area_min_ = Vector3{o.x - hx, o.y, o.z - hz};
  area_max_ = Vector3{o.x + hx, o.y, o.z + hz};
  size_x_ = 2.0f * hx;
  size_z_ = 2.0f * hz;
  gust_timer_ = 0.0f;
  // Paper starts with every slot in use, unlike leaves, which begin with none and appear through
  // SpawnTick.
  count_ = pieces_ != nullptr ? capacity_ : 0;
  gust_radius_ = std::sqrt(hx * hx + hz * hz);
  wind_ = Vector3{0, 0, 0};
  SetBounds(Vector3{o.x, o.y + 4.0f, o.z}, Vector3{hx, 4.0f, hz});
  // A step of 0 reads the wind but starts no gust, since the timer is not yet below -3.
  UpdateGust(0.0f);
  for (int32_t i = 0; i < count_; ++i) {
    ResetPiece(pieces_[i]);
    // ResetPiece leaves a sheet inactive; the first sheets are switched on here without the view
    // test in Update.
    pieces_[i].active = true;
    ++started_;
  }
}

// One timer runs the whole cycle. It is set to 4 to 9 seconds and the gust blows while it is
// positive; it then runs on to -3, a lull of three seconds, before the next gust gets a new
// centre.
void CAmbientPaper::UpdateGust(float dt) {
  using namespace ambient_debris_detail;
  wind_ = ForcesDrift(Vector3{0, 0, 0}, 1.0f, [](int32_t mask) { return (mask & 1) != 0; });
  gust_timer_ -= dt;
  if (gust_timer_ >= -3.0f) return;
  gust_timer_ = 4.0f + 5.0f * AmbientRandom();
  if (wind_.x * wind_.x + wind_.z * wind_.z < 0.001f) wind_ = Vector3{1.0f, 0.0f, 1.0f};
  // The centre may lie up to one unit outside the rectangle: a size of 10 gives -1 to 11.
  const float x = (size_x_ + 2.0f) * AmbientRandom() - 1.0f;
  const float z = (size_z_ + 2.0f) * AmbientRandom() - 1.0f;
  gust_centre_ = vec3::Add(area_min_, Vector3{x, 0.0f, z});
  ++gusts_;
}

void CAmbientPaper::ApplyGust(Piece& p, float dt) const {
  if (gust_timer_ <= 0.0f) return;
  const float dx = p.position.x - gust_centre_.x, dz = p.position.z - gust_centre_.z;
  const float dist = std::sqrt(dx * dx + dz * dz);
  float tx = 1.0f, tz = 0.0f, w = 1.0f;
  // Closer than this there is no usable direction and the division would fail, so the preset
  // sideways push at full weight applies.
  if (dist >= 0.001f) {
    if (dist > gust_radius_) return;
    const float ux = dx / dist, uz = dz / dist;
    // The weight falls from 1 at the centre through 0.75 halfway out to 0.5 at the radius.
    w = ((gust_radius_ - dist) / gust_radius_ + 1.0f) / 2.0f;
    // The push runs around the centre with a fifth of it pointing inward, so sheets circle and are
    // not thrown out. A sheet on the +x side gets (-0.2, -1).
    tx = uz - 0.2f * ux;
    tz = -ux - 0.2f * uz;
  }
  // The gust dies away over its last second.
  if (gust_timer_ < 1.0f) w *= gust_timer_;
  // Varies with the sheet's phase but stays above 0, so a gust lifts at every phase; at phase 0 it
  // is 0.93.
  float m = 0.53f + 0.4f * std::cos(p.spin) + 0.07f * std::sin(5.0f * p.spin);
  const float height = p.position.y - gust_centre_.y;
  // Lift weakens with height: 0.9 becomes 0.3 at 3 units up.
  if (height > 1.0f) m /= height;
  const float ww = w * dt;
  p.velocity.y += ww * 5.5f * m;
  p.velocity.x += ww * (6.0f + 0.8f * m) * tx;
  p.velocity.z += ww * (6.0f + 0.8f * 5.5f * m) * tz;
}

bool CAmbientPaper::MovePiece(Piece& p, float dt) {
  const Vector3 n = vec3::Add(p.position, vec3::Scale(p.velocity, dt));
  // Near a wall of the box a sheet moving toward it is turned back.
  const auto wall = [&](float& v, float next, float low, float high) {
    float distance = 0.0f;
    if (v > 0.0f && high - next < 1.0f)
      distance = high - next;
    else if (v < 0.0f && next - low < 1.0f)
      distance = next - low;
    else
      return;
    // At 0.25 from the wall the speed is multiplied by -0.75. Past the wall the distance is
    // negative, and -0.5 gives -1.5, which brings the sheet back faster.
    v *= distance / 1.0f - 1.0f;
    // Here only time spent turning at walls uses up life; once it is below 0, Update counts on
    // while the sheet lies on the ground.
    if (p.life >= 0.0f) p.life -= dt;
  };
  wall(p.velocity.x, n.x, area_min_.x, area_max_.x);
  wall(p.velocity.z, n.z, area_min_.z, area_max_.z);
  bool landed = false;
  if (p.position.y + p.velocity.y * dt < area_min_.y) {
    const float s = std::sqrt(p.velocity.x * p.velocity.x + p.velocity.z * p.velocity.z);
    // Each landing takes 1 off the horizontal speed: 3 becomes 2, and 1 or less stops the sheet.
    const float keep = s > 1.0f ? 1.0f - 1.0f / s : 0.0f;
    p.velocity.x *= keep;
    p.velocity.z *= keep;
    p.velocity.y = 0.0f;
    p.position.y = area_min_.y;
    landed = true;
  }
  p.position = vec3::Add(p.position, vec3::Scale(p.velocity, dt));
  return landed;
}

void CAmbientPaper::ResetPiece(Piece& p) {
  using namespace ambient_debris_detail;
  const float r1 = AmbientRandom();
  const float r2 = AmbientRandom();
  p = CAmbientDebris::Piece();
  // Keeps to the middle of the rectangle, away from the walls: a size of 10 gives 2 to 8.
  const float z = (0.2f + 0.6f * r1) * size_z_;
  const float x = (0.2f + 0.6f * r2) * size_x_;
  p.position = vec3::Add(area_min_, Vector3{x, 0.0f, z});
  p.model = RandomModel();
  p.orientation = Yaw(AmbientRandom() * kDebrisTwoPi);
  (void)AmbientRandom();
  p.wind_response = 0.4f + 0.5f * AmbientRandom();
  p.spin = AmbientRandom() * kDebrisTwoPi;
  p.spin_angle = AmbientRandom() * kDebrisTwoPi;
  p.fade = 1.0f;
  p.life = 5.0f;
  p.airborne = true;
  p.active = false;
  p.tilt = 0.0f;
  p.velocity = Vector3{0, 0, 0};
  p.tilt_axis = Vector3{1.0f, 0.0f, 0.0f};
}

bool CAmbientPaper::Update(float dt) {
  using namespace ambient_debris_detail;
  if (!near_) {
    // Far from the camera nobody can see a sheet appear, so waiting ones are switched on without a
    // test.
    for (int32_t i = 0; i < count_; ++i) pieces_[i].active = true;
    return true;
  }
  TraceCall("CAmbientPaper::Update");
  UpdateGust(dt);
  Vector3 eye{0, 0, 0}, forward{1, 0, 0};
  const bool viewer = AmbientViewer(&eye, &forward);
  for (int32_t i = 0; i < count_;) {
    Piece& p = pieces_[i];
    if (!p.active) {
      // No sheet shows up in view close by.
      const Vector3 v = vec3::Sub(p.position, eye);
      // A sheet behind the viewer appears at once; one ahead but over 20 units away (400 squared)
      // appears by fading in. Any other keeps its slot and is tested again at the next update.
      if (!viewer || vec3::Dot(v, forward) < 0.0f) {
        p.active = true;
      } else if (vec3::Dot(v, v) > 400.0f) {
        p.active = true;
        p.fade = 0.0f;
      } else {
        ++i;
        continue;
      }
    }
    // Scaled by the time step because, unlike a leaf's push, it is added to the velocity. Forces
    // with bit 0 or 1 in their mask are left out.
    Vector3 push = ForcesDrift(p.position, p.wind_response * dt, [](int32_t mask) { return (mask & 3) == 0; });
    push.y *= 0.2f;
    // Gravity and gusts act only where the forces give next to nothing, so a sheet inside a force
    // is moved by that force alone.
    if (vec3::Dot(push, push) < 0.00001f) {
      p.velocity.y -= 3.0f * dt;
      ApplyGust(p, dt);
    }
    p.velocity = vec3::Add(p.velocity, push);
    const bool landed = MovePiece(p, dt);
    if (!landed) {
      // The turning rate follows the phase, from 5 radians a second at phase 0 to -1 at pi, so the
      // sheet tumbles forward and briefly rocks back.
      const float m = 3.0f * std::cos(p.spin) + 0.6f * std::sin(p.spin) + 2.0f;
      const float h = p.position.y - area_min_.y;
      float step = m * dt;
      if (h >= 0.2f) {
        p.tilt += step;
      } else {
        // Rises from 0 on the ground to 1 at a height of 0.2 and blends the tilt toward the
        // nearest whole turn: at 0.5, a tilt of 6.0 becomes about 6.14, halfway to 6.28.
        const float k = 5.0f * h;
        step = k * m * dt;
        p.tilt += step;
        // Close to the ground the sheet eases flat unless the forces lift it.
        if (push.y <= 0.0f) p.tilt = k * p.tilt + (1.0f - k) * kDebrisTwoPi * std::floor(p.tilt / kDebrisTwoPi + 0.5f);
      }
      p.spin_angle += step;
      const float half = p.tilt * 0.5f;
      const Quaternion tilt{p.tilt_axis.x * std::sin(half), 0.0f, p.tilt_axis.z * std::sin(half), std::cos(half)};
      // Built afresh from the two angles, so rounding errors do not pile up in the orientation.
      p.orientation = Multiply(Yaw(p.spin_angle), tilt);
      p.airborne = true;
    } else {
      p.tilt = 0.0f;
      p.orientation = Yaw(p.spin_angle);
      if (p.velocity.y < 0.0f) p.velocity.y = 0.0f;
      // A sheet whose life is used up must spend about five more seconds on the ground before it
      // counts as at rest and starts to fade out.
      if (p.life < 0.0f) {
        p.life -= dt;
        if (p.life < -5.0f) p.airborne = false;
      }
    }
    // For paper this is a phase that advances one radian a second, not a turning speed as for
    // leaves.
    p.spin += dt;
    p.velocity = vec3::Scale(p.velocity, 1.0f - dt);
    if (!FadeOrRemove(i, dt)) ++i;
  }
  SpawnTick(dt);
  return true;
}
