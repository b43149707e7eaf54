/*
 * Simulates and draws a far-off flock over an oriented box. The constructor copies the record,
 * picks a first flight path and creates the two materials; Update then adds birds on the current
 * path, moves them and deletes those that have faded out beyond the box. Birds born before the
 * path changes share its direction, which makes them look like a group. Draw rebuilds the
 * triangles of the birds in view through BirdGeometry and submits wings and bodies as two
 * primitives. The flock owns its birds and releases its materials when destroyed.
 */
#include "effects/ambient/distant_bird_flock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/debug/call_trace.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_presentation.h"
#include "effects/ambient/environment_emitter_record.h"
#include "effects/impacts/effect_math.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"

namespace distant_bird_detail {

constexpr float kFlockTwoPi = 6.2831853f;
constexpr float kLeastStep = 0.0001f;
constexpr float kMargin = 3.0f;
// Position (3 floats), packed colour, coordinates in 16 bits.
constexpr uint32_t kVertexFormat = 0x1000110;

// A bird record of the engine heap.
struct BirdBlock : CMemObject {
  // The list stores the address of b and deletion casts it back to the block, so b has to stay at
  // the very start: a member before it or a virtual function would shift it.
  CDistantBirdFlock::Bird b;
};

// NaN and infinity become 0, so they do not spread from the record into sizes and positions.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The first and second names of a record's text, split at "," and ";".
void TextureNames(const std::string& text, std::string* first, std::string* second) {
  // The text "a,b" gives a and b, while "a" leaves the second name as the caller set it. Spaces
  // stay part of a name, and text after a second separator is ignored.
  size_t start = 0;
  std::string* out[2] = {first, second};
  for (std::string* name : out) {
    if (start > text.size()) return;
    const size_t end = text.find_first_of(",;", start);
    *name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

uint32_t NameHash(const std::string& name) { return name.empty() ? 0u : CrcString(0, name.c_str()); }

// A unit vector turned about the unit axis by an angle (the vector lies
// across the axis).
Vector3 TurnAcross(const Vector3& v, const Vector3& axis, float angle) {
  // The general rotation has a third term along the axis, which vanishes because v is at right
  // angles to it.
  return vec3::Add(vec3::Scale(v, std::cos(angle)), vec3::Scale(effect_math::Cross(axis, v), std::sin(angle)));
}

// Texture coordinates of the three wing triangles and the body's two.
constexpr uint16_t kWingCoordinates[CDistantBirdFlock::kWingVertices / 2][2] = {
    {63, 1919}, {63, 1055}, {1151, 1439}, {63, 1055}, {1885, 286}, {1151, 1439}, {1151, 1439}, {1885, 286}, {1885, 1213}};
constexpr uint16_t kBodyCoordinates[CDistantBirdFlock::kBodyVertices][2] = {{0, 0},       {2047, 0}, {2047, 2047},
                                                                           {0, 0},       {2047, 2047}, {0, 2047}};

// Writes `count` vertices of one colour into a locked item from `first`.
void WriteVertices(const RenderItem& item, uint32_t first, const Vector3* points, const uint16_t (*uv)[2],
                   uint32_t count, uint32_t colour) {
  const VertexCursor& position = item.cursors[RenderItem::kPosition];
  const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
  const VertexCursor& coordinates = item.cursors[RenderItem::kTexture0];
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = first + i;
    // Each attribute has its own address and stride, and one with a null address is skipped. The
    // 12 bytes are the three floats of a position.
    if (position.address != nullptr) std::memcpy(position.address + v * position.stride, &points[i], 12);
    if (diffuse.address != nullptr) std::memcpy(diffuse.address + v * diffuse.stride, &colour, 4);
    if (coordinates.address != nullptr)
      std::memcpy(coordinates.address + v * coordinates.stride, uv[i], std::min<uint32_t>(coordinates.size, 4));
  }
}

// The caller must release the primitive. It has no indices, so three vertices in a row make a
// triangle.
CRenderPrimitive* NewTriangles(uint32_t vertices) {
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kVertexFormat;
  primitive->type = CRenderPrimitive::kTriangleList;
  primitive->SetVertexCount(vertices);
  primitive->indexCount = 0;
  return primitive;
}

}  // namespace distant_bird_detail

CDistantBirdFlock::CDistantBirdFlock(const EnvironmentEmitterRecord& record) {
  using namespace distant_bird_detail;
  half_extents_ = Vector3{std::fabs(Finite(record.half_extents.x)), std::fabs(Finite(record.half_extents.y)),
                          std::fabs(Finite(record.half_extents.z))};
  axis_x_ = record.axis_x;
  axis_y_ = record.axis_y;
  axis_z_ = record.axis_z;
  origin_ = record.origin;
  mean_interval_ = Finite(record.interval);
  // Clamped so that 18 vertices a bird always fit one primitive.
  maximum_ = std::clamp(record.count, 0, kMaxBirds);
  size_ = Finite(record.size);
  // A bird covers 4.5 times the flock's size each second: size 2 flies at 9 units a second.
  speed_ = kSpeedPerSize * size_;
  // Reads the extents, axes and origin, so it has to come after them.
  ChooseFlightPath();
  std::string wing, body;
  TextureNames(record.text, &wing, &body);
  wing_material_ = CreateMaterial(NameHash(wing));
  body_material_ = CreateMaterial(NameHash(body));
}

CDistantBirdFlock::~CDistantBirdFlock() {
  while (birds_.Head() != nullptr) {
    Bird* b = birds_.Head()->value;
    birds_.RemoveNode(birds_.Head());
    // Birds are allocated as BirdBlock and have to be deleted as one.
    delete reinterpret_cast<distant_bird_detail::BirdBlock*>(b);
  }
  if (wing_material_ != nullptr) wing_material_->Release();
  if (body_material_ != nullptr) body_material_->Release();
  wing_material_ = body_material_ = nullptr;
}

CMaterial* CDistantBirdFlock::CreateMaterial(uint32_t texture_hash) {
  return CreateAmbientSpriteMaterial(texture_hash, "DistantBirdMaterial");
}

uint32_t CDistantBirdFlock::ShadeColour(const float sun[3], float alpha) {
  return PackAmbientColour(alpha, 2.0f * sun[0], 2.0f * sun[1], 2.0f * sun[2]);
}

// Walks the list from its head, so the cost grows with the index. The index must lie between 0 and
// Count() - 1, as the node reached is dereferenced.
const CDistantBirdFlock::Bird& CDistantBirdFlock::At(int32_t index) const {
  const CListNode<Bird*>* node = birds_.Head();
  for (int32_t i = 0; i < index && node != nullptr; ++i) node = node->next;
  return *node->value;
}

void CDistantBirdFlock::AddForTest(const Bird& bird) {
  // Copied into a block of its own so that Update and the destructor can delete it like a born
  // bird. The maximum is not checked and born_ does not count it.
  auto* block = new distant_bird_detail::BirdBlock;
  block->b = bird;
  birds_.PushBack(&block->b);
}

void CDistantBirdFlock::ChooseFlightPath() {
  using namespace distant_bird_detail;
  const float ex = half_extents_.x, ey = half_extents_.y, ez = half_extents_.z;
  // The top two bits of the draw choose the side: 0x80000000 times 4, shifted down by 32, is 2.
  // Sides 0 and 1 cross the box along its X axis, 2 and 3 along its Z axis.
  const auto side = static_cast<uint32_t>((uint64_t{AmbientRandomU32()} * 4u) >> 32);
  float start_x = 0.0f, start_z = 0.0f, end_x = 0.0f, end_z = 0.0f;
  if (side < 2) {
    // In a box narrower than the margin m shrinks to the half extent, so ez - m stays at 0 or
    // above.
    const float m = std::min(kMargin, ez);
    start_x = side == 0 ? ex : -ex;
    end_x = -start_x;
    // Half of m is taken off because a birth adds 0 to m of spread on top. With ez = 10 and m = 3
    // the start lies in -8.5 to 5.5, and births in -8.5 to 8.5, evenly about the middle.
    start_z = 2.0f * (ez - m) * (AmbientRandom() - 0.5f) - m / 2.0f;
    end_z = 2.0f * (ez - m) * (AmbientRandom() - 0.5f) - m / 2.0f;
    spread_ = vec3::Scale(axis_z_, m);
  } else {
    const float m = std::min(kMargin, ex);
    start_z = side == 2 ? ez : -ez;
    end_z = -start_z;
    start_x = 2.0f * (ex - m) * (AmbientRandom() - 0.5f) - m / 2.0f;
    end_x = 2.0f * (ex - m) * (AmbientRandom() - 0.5f) - m / 2.0f;
    spread_ = vec3::Scale(axis_x_, m);
  }
  // The height is measured up from the box's centre: with ey = 10 it is between 0 and 7. A birth
  // then takes a random part of it, so a group is spread from the centre's height up to this one.
  height_offset_ = vec3::Scale(axis_y_, (ey - std::min(kMargin, ey)) * AmbientRandom());
  path_start_ = vec3::Add(origin_, vec3::Add(vec3::Scale(axis_x_, start_x), vec3::Scale(axis_z_, start_z)));
  const Vector3 end = vec3::Add(origin_, vec3::Add(vec3::Scale(axis_x_, end_x), vec3::Scale(axis_z_, end_z)));
  const Vector3 d = vec3::Sub(end, path_start_);
  const float l = vec3::Length(d);
  // A box without extent gives no path to follow: the birds fly along X.
  direction_ = l > 0.0f ? vec3::Scale(d, 1.0f / l) : axis_x_;
}

bool CDistantBirdFlock::Update(float dt) {
  using namespace distant_bird_detail;
  TraceCall("CDistantBirdFlock::Update");
  // One bird a mean interval on average (an interval of 0 or less: one at
  // every update that has time in it).
  const float chance = mean_interval_ > 0.0f ? dt / mean_interval_ : (dt > 0.0f ? 1.0f : 0.0f);
  // The draw stands first, so an update takes a number from the generator even when the flock is
  // full.
  if (AmbientRandom() <= chance && birds_.Count() < maximum_) {
    // About one birth in three picks a new path; the others follow the bird before them.
    if (AmbientRandom() < 0.3f) ChooseFlightPath();
    const float r1 = AmbientRandom();
    const float r2 = AmbientRandom();
    auto* block = new BirdBlock;
    Bird& b = block->b;
    b.position = vec3::Add(path_start_, vec3::Add(vec3::Scale(height_offset_, r1), vec3::Scale(spread_, r2)));
    b.direction = direction_;
    b.speed = speed_;
    // The size varies from 0.9 to 1.1 of the flock's, but the speed does not, so birds on one path
    // keep their distance.
    b.size = size_ * (0.9f + 0.2f * AmbientRandom());
    birds_.PushBack(&b);
    ++born_;
  }
  // A step this short moves nothing, though a bird may have been born above.
  if (dt <= kLeastStep) return true;
  for (CListNode<Bird*>* node = birds_.Head(); node != nullptr;) {
    // Taken now because the node may be removed below.
    CListNode<Bird*>* next = node->next;
    Bird& b = *node->value;
    if (!b.gliding) {
      // One beat lasts 0.4 seconds. A glide can begin only as a beat wraps, so the phase is then
      // near 0.
      b.phase += 2.5f * dt;
      if (b.phase > 1.0f) {
        b.phase = std::fmod(b.phase, 1.0f);
        if (AmbientRandom() < 0.15f) b.gliding = true;
      }
    } else {
      // The wings come up quickly and are then held.
      b.phase += (b.phase < 0.25f ? 2.5f : 0.1f) * dt;
      // A glide takes 0.1 seconds to reach phase 0.25, then about 2 seconds to creep to 0.45,
      // where flapping resumes without a jump in the wings. The wrap matters only after a very
      // long step.
      if (b.phase > 0.45f) {
        if (b.phase > 1.0f) b.phase = std::fmod(b.phase, 1.0f);
        b.gliding = false;
      }
    }
    // A new bird has alpha 0 and stands on the edge of the box. Moving it before the box test
    // brings it inside; counted as outside, its alpha would fall below 0 and it would be deleted
    // at once.
    b.position = vec3::Add(b.position, vec3::Scale(b.direction, b.speed * dt));
    // Flapping bobs the bird with each beat and lifts it by 0.3 sizes a second on average. Gliding
    // lets it sink, by 0.875 sizes a second at phase 0.25. Both use the flock's size and the
    // world's Y.
    if (!b.gliding)
      b.position.y += (0.3f - 0.75f * std::cos(kFlockTwoPi * b.phase - 0.25f)) * size_ * dt;
    else
      b.position.y -= (2.0f - b.phase) * size_ * dt * 0.5f;
    // Random pushes tilt a gliding bird, and weaken as the bank nears 1.
    if (b.gliding) b.bank_rate += (1.0f - b.bank) * (AmbientRandom() - 0.5f) * dt;
    // A spring pulls the bank back to level without damping, so a bird goes on rocking after its
    // glide, one swing in about 6.3 seconds. The rate is updated before the bank, which keeps the
    // swing from growing by itself.
    if (b.bank != 0.0f) b.bank_rate -= dt * b.bank;
    b.bank += b.bank_rate * dt;
    const Vector3 local = vec3::Sub(b.position, origin_);
    const float lx = vec3::Dot(axis_x_, local), lz = vec3::Dot(axis_z_, local);
    // Height is left out, so climbing or sinking does not fade a bird. Fading in takes 1 second
    // and fading out 2, in which the bird flies on for about 9 sizes.
    if (std::fabs(lx) <= half_extents_.x && std::fabs(lz) <= half_extents_.z)
      b.alpha = std::min(1.0f, b.alpha + dt);
    else
      b.alpha -= 0.5f * dt;
    if (b.alpha < 0.0f) {
      // The node goes first, then the bird it pointed to; b must not be used after this.
      birds_.RemoveNode(node);
      delete reinterpret_cast<BirdBlock*>(&b);
    }
    node = next;
  }
  return true;
}

void CDistantBirdFlock::BirdGeometry(const Bird& bird, Vector3 wings[kWingVertices], Vector3 body[kBodyVertices]) {
  using namespace distant_bird_detail;
  const Vector3& F = bird.direction;
  // A horizontal vector at right angles to the flight. It has no length when the bird flies
  // straight up or down, hence the fixed one below.
  Vector3 across{F.z, 0.0f, -F.x};
  const float l = vec3::Length(across);
  across = l > 0.0f ? vec3::Scale(across, 1.0f / l) : Vector3{1.0f, 0.0f, 0.0f};
  const Vector3 S = TurnAcross(across, F, bird.bank);
  // F, S and N are the bird's forward, side and up: flying along (0, 0, 1) without bank, S is (1,
  // 0, 0) and N is (0, 1, 0).
  const Vector3 N = effect_math::Cross(F, S);
  const float k = bird.size;
  const Vector3& P = bird.position;
  const float a = kFlockTwoPi * bird.phase;
  // The subtracted angles make parts of the wing lag behind the main beat: 0.64 radians is about a
  // tenth of a beat, or 0.04 seconds while flapping.
  const float s0 = std::sin(a), s1 = std::sin(a - 0.64f), s2 = std::sin(a - 0.78f), s3 = std::sin(a - 0.32f);
  // A point f sizes ahead of the bird's position and n sizes above it, in the middle of the bird.
  auto at = [&](float f, float n) { return vec3::Add(P, vec3::Scale(vec3::Add(vec3::Scale(F, f), vec3::Scale(N, n)), k)); };
  const Vector3 t1 = at(0.1f + 0.4f * s2, 0.35f * s0 - 0.1f);
  const Vector3 t2 = at(0.2f * s1, 0.1f + 0.2f * s3);
  const Vector3 t3 = at(0.36f + 0.1f * s0, 0.2f * s0);
  const Vector3 b1 = at(0.0f, 0.1f);
  const Vector3 b2 = at(0.36f, 0.0f);
  // Distances of the three moving corners from the middle. The tip at w1 reaches from 0.2 to 0.9
  // sizes out, so the wing folds and stretches with the beat.
  const float w1 = (0.55f + 0.35f * s2) * k, w2 = (0.3f + 0.2f * s1) * k, w3 = (0.3f + 0.1f * s0) * k;
  uint32_t v = 0;
  // The left-out side comes from the sign alone, so vertices 0 to 8 are one wing and 9 to 17 its
  // mirror image. The same order on mirrored points makes the two wind in opposite ways.
  for (const float sigma : {-1.0f, 1.0f}) {
    const Vector3 W1 = vec3::Add(t1, vec3::Scale(S, sigma * w1));
    const Vector3 W2 = vec3::Add(t2, vec3::Scale(S, sigma * w2));
    const Vector3 W3 = vec3::Add(t3, vec3::Scale(S, sigma * w3));
    for (const Vector3& p : {W1, W2, W3, W2, b1, W3, W3, b1, b2}) wings[v++] = p;
  }
  auto quad = [&](float f, float s) { return vec3::Add(P, vec3::Scale(vec3::Add(vec3::Scale(F, f), vec3::Scale(S, s)), k)); };
  // The body is a flat rectangle of 0.94 by 0.47 sizes. It banks with the bird but does not flap.
  const Vector3 q1 = quad(-0.4f, -0.235f), q2 = quad(-0.4f, 0.235f), q3 = quad(0.54f, 0.235f), q4 = quad(0.54f, -0.235f);
  const Vector3 quads[kBodyVertices] = {q1, q2, q3, q1, q3, q4};
  for (uint32_t i = 0; i < kBodyVertices; ++i) body[i] = quads[i];
}

void CDistantBirdFlock::Draw(const VornCamera*) {
  using namespace distant_bird_detail;
  // Reset before the early returns, so a skipped draw reports zeros and not the last frame's
  // numbers.
  last_drawn_ = 0;
  last_wing_vertices_ = last_body_vertices_ = 0;
  CRenderer* renderer = GetRenderer();
  if (wing_material_ == nullptr || renderer == nullptr || birds_.Count() == 0) return;
  Vector3 eye, forward;
  if (!AmbientViewer(&eye, &forward)) return;
  TraceCall("CDistantBirdFlock::Draw");
  // The vertices are already in world coordinates, so the object matrix is the identity.
  renderer->PushMatrixConstants(Mat4Identity(), 1);
  const auto listed = static_cast<uint32_t>(birds_.Count());
  // Room for the whole flock, because the number in view is known only after the loop below.
  CRenderPrimitive* wings = NewTriangles(kWingVertices * listed);
  CRenderPrimitive* bodies = NewTriangles(kBodyVertices * listed);
  RenderItem wing_item, body_item;
  const bool locked = wings->Lock(CRenderPrimitive::kLockNew, &wing_item);
  // The bodies are locked only if the wings were. When either lock fails, drawn stays 0 and
  // nothing is submitted.
  const bool body_locked = locked && bodies->Lock(CRenderPrimitive::kLockNew, &body_item);
  uint32_t drawn = 0;
  if (body_locked) {
    const float* sun = renderer->SunColour();
    for (const Bird* bird : birds_) {
      const Vector3 d = vec3::Sub(bird->position, eye);
      const float l = vec3::Length(d);
      // Too near, or outside the cone of 60 degrees about the view (a bird
      // flown out of the range of floats is neither).
      if (!(l >= 1.0f) || !(vec3::Dot(vec3::Scale(d, 1.0f / l), forward) >= 0.5f)) continue;
      Vector3 wing_points[kWingVertices], body_points[kBodyVertices];
      BirdGeometry(*bird, wing_points, body_points);
      const uint32_t colour = ShadeColour(sun, bird->alpha);
      // Slots are numbered by drawn and not by list position, so skipped birds leave no gaps. Both
      // wings use the same nine texture coordinates.
      WriteVertices(wing_item, drawn * kWingVertices, wing_points, kWingCoordinates, kWingVertices / 2, colour);
      WriteVertices(wing_item, drawn * kWingVertices + kWingVertices / 2, wing_points + kWingVertices / 2,
                    kWingCoordinates, kWingVertices / 2, colour);
      WriteVertices(body_item, drawn * kBodyVertices, body_points, kBodyCoordinates, kBodyVertices, colour);
      ++drawn;
    }
    bodies->Unlock();
  }
  if (locked) wings->Unlock();
  // Cuts off the unwritten tail, which would otherwise be drawn as stray triangles.
  if (drawn < listed) {
    wings->SetVertexCount(kWingVertices * drawn);
    bodies->SetVertexCount(kBodyVertices * drawn);
  }
  if (drawn > 0) {
    renderer->DrawPrimitive(*wings, wing_material_);
    renderer->DrawPrimitive(*bodies, body_material_ != nullptr ? body_material_ : wing_material_);
  }
  // Releases the references from NewTriangles on the path without a draw as well.
  wings->Release();
  bodies->Release();
  last_drawn_ = static_cast<int32_t>(drawn);
  last_wing_vertices_ = kWingVertices * drawn;
  last_body_vertices_ = kBodyVertices * drawn;
}
