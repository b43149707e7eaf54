/*
 * Moves light bodies under gravity and drag and carries the result over to a scene node or to
 * three vertices. IntegrateBody handles the linear motion, Integrate adds the spin, Place writes
 * the geometry, and AddImpulse pushes a body and wakes it from rest. A triangle's rotation holds
 * just the last step's turn, so Place should follow each moving step once. Bodies sit in a linked
 * list owned by their simulation, which also frees its raw blocks.
 */
#include "world/debris.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/math/vector3_arith.h"
#include "core/memory/mem_alloc.h"
#include "core/time/game_random.h"
#include "render/scene_node.h"
#include "world/shared_rotations.h"

namespace {

constexpr float kGravity = -5.0f;
constexpr float kDrag = 0.3f;
// The largest spin bound: the truncation of anything larger is undefined.
constexpr float kMostSpinBound = 2147483520.0f;

// v x R for the rotation rows of R.
Vector3 Rotate(const Matrix44& r, const Vector3& v) {
  return Vector3{v.x * r.m[0] + v.y * r.m[4] + v.z * r.m[8], v.x * r.m[1] + v.y * r.m[5] + v.z * r.m[9],
                 v.x * r.m[2] + v.y * r.m[6] + v.z * r.m[10]};
}

Vector3 Centroid(Vector3* const* corners) {
  Vector3 c{0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    c.x += corners[i]->x;
    c.y += corners[i]->y;
    c.z += corners[i]->z;
  }
  const float third = 1.0f / 3.0f;
  return Vector3{c.x * third, c.y * third, c.z * third};
}

}  // namespace

bool CDebrisBody::IntegrateBody(float dt) {
  if (resting != 0) return false;
  // The step that uses up the delay still does not move the body. A delay of 0.05 with steps of
  // 0.03 waits two steps and moves on the third.
  if (delay > 0.0f) {
    delay -= dt;
    if (delay < 0.0f) delay = 0.0f;
    return false;
  }
  // Low speed alone is not enough: a piece that has just been released, or is at the top of its
  // flight, is slow too.
  if (vec3::Length(velocity) < rest_speed && landed != 0) {
    // Place must come before the flag, because it returns at once for a resting body. With no
    // frame it updates a node but leaves a triangle where it is.
    Place(nullptr);
    resting = 1;
    return false;
  }
  previous_position = position;
  momentum.x += force.x * dt;
  momentum.y += force.y * dt;
  momentum.z += force.z * dt;
  // Position advances with the velocity of the step before, and momentum with the force stored
  // then. A body starting with no motion or force gets its gravity in the first step, its velocity
  // in the second and first sinks in the third.
  position.x += velocity.x * dt;
  position.y += velocity.y * dt;
  position.z += velocity.z * dt;
  velocity = Vector3{momentum.x * inverse_mass, momentum.y * inverse_mass, momentum.z * inverse_mass};
  // At a step of 0.1 the factor is 0.97. It applies to x and z only, so drag does not slow the
  // fall.
  const float f = 1.0f - kDrag * dt;
  momentum.x *= f;
  momentum.z *= f;
  // The force is replaced, not added to, so a force set from outside lasts for one step.
  force = Vector3{0.0f, mass * kGravity, 0.0f};
  return true;
}

// The shard keeps the three pointers and moves those vertices in place, so they must outlive its
// last Place.
CRigidShard* CRigidShard::MakeGlassShard(Vector3* a, Vector3* b, Vector3* c) {
  auto* shard = new (MemAlloc(sizeof(CRigidShard))) CRigidShard();
  shard->kind = kMovesTriangle;
  shard->SetMass(1.0f);
  shard->spin_damping = 1.0f;
  shard->bounce = 0.4f;
  shard->rest_speed = 0.5f;
  shard->spin_factor = 0.01f;
  shard->corners = static_cast<Vector3**>(MemAlloc(3 * sizeof(Vector3*)));
  shard->corners[0] = a;
  shard->corners[1] = b;
  shard->corners[2] = c;
  return shard;
}

CRigidShard::~CRigidShard() {
  // Only the array of pointers is freed; the vertices belong to the caller that passed them.
  if (kind == kMovesTriangle && corners != nullptr) MemFree(corners);
  corners = nullptr;
}

void CRigidShard::Integrate(float dt) {
  if (!IntegrateBody(dt)) {
    // A waiting body keeps its spin, so an impulse received during the delay still turns it once
    // it starts.
    if (resting != 0) spin = Vector3{0, 0, 0};
    return;
  }
  const Vector3 d{spin.x * dt, spin.y * dt, spin.z * dt};
  angles.x += d.x;
  angles.y += d.y;
  angles.z += d.z;
  // A triangle's corners already carry the earlier turns, so it gets this step's turn alone, while
  // a node gets the total angles.
  rotation = kind == kMovesTriangle ? MatrixFromEulerAngles(d.x, d.y, d.z)
                                    : MatrixFromEulerAngles(angles.x, angles.y, angles.z);
  const float keep = 1.0f - spin_damping * dt;
  spin.x *= keep;
  spin.y *= keep;
  spin.z *= keep;
}

void CRigidShard::Place(const Matrix44* frame) {
  if (resting != 0) return;
  if (kind == kMovesNode) {
    if (node == nullptr) return;
    Matrix44& local = node->Local();
    local.m[12] = position.x;
    local.m[13] = position.y;
    local.m[14] = position.z;
    local.m[15] = 1.0f;
    node->UpdateWorldMatrix(true);
    return;
  }
  if (frame == nullptr || corners == nullptr) return;
  // The world position is brought into the frame's space by the dot products with its rows. That
  // inverts the frame only while its rows are of unit length and at right angles.
  const Vector3 t{position.x - frame->m[12], position.y - frame->m[13], position.z - frame->m[14]};
  const Vector3 p{t.x * frame->m[0] + t.y * frame->m[1] + t.z * frame->m[2],
                  t.x * frame->m[4] + t.y * frame->m[5] + t.z * frame->m[6],
                  t.x * frame->m[8] + t.y * frame->m[9] + t.z * frame->m[10]};
  const Vector3 c = Centroid(corners);
  for (int i = 0; i < 3; ++i) {
    corners[i]->x += p.x - c.x;
    corners[i]->y += p.y - c.y;
    corners[i]->z += p.z - c.z;
  }
  OrthonormaliseMatrix(rotation);
  // Turning about the centroid, taken again after the shift, leaves the shard's centre where the
  // shift put it.
  const Vector3 c2 = Centroid(corners);
  for (int i = 0; i < 3; ++i) {
    const Vector3 r = Rotate(rotation, Vector3{corners[i]->x - c2.x, corners[i]->y - c2.y, corners[i]->z - c2.z});
    *corners[i] = Vector3{c2.x + r.x, c2.y + r.y, c2.z + r.z};
  }
}

// An impulse of 10 along x with inverse mass 1 and factor 0.01 gives 100 x 0.01 x 20 = 20, so
// draws run from 0 to 19. The floor of 1 keeps the caller's remainder from dividing by zero.
uint32_t ShardSpinBound(float x, float y, float z, float inverse_mass, float spin_factor) {
  const float vx = x * inverse_mass, vy = y * inverse_mass, vz = z * inverse_mass;
  float s = (vx * vx + vy * vy + vz * vz) * spin_factor * 20.0f;
  // Also catches a NaN.
  if (!(s >= 1.0f)) s = 1.0f;
  if (s > kMostSpinBound) s = kMostSpinBound;
  return static_cast<uint32_t>(s);
}

void CRigidShard::AddImpulse(float x, float y, float z) {
  // During the delay the push itself is dropped, yet the spin below is still added.
  if (delay <= 0.0f) {
    momentum.x += x;
    momentum.y += y;
    momentum.z += z;
    velocity = Vector3{momentum.x * inverse_mass, momentum.y * inverse_mass, momentum.z * inverse_mass};
    resting = 0;
  }
  const uint32_t n = ShardSpinBound(x, y, z, inverse_mass, spin_factor);
  // Shards are presentation: their draws come from the particles' generator.
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kParticles);
  // Separate statements fix the order of the draws; the third one feeds x.
  const uint32_t r1 = random.NextU32();
  const uint32_t r2 = random.NextU32();
  const uint32_t r3 = random.NextU32();
  spin.x += static_cast<float>(r3 % n);
  spin.y += static_cast<float>(r2 % n);
  spin.z += static_cast<float>(r1 % n);
}

CDebrisSimulation::~CDebrisSimulation() {
  while (bodies != nullptr) {
    CDebrisBody* body = bodies;
    // The link is read before the body that holds it is destroyed.
    bodies = body->next;
    body->~CDebrisBody();
    MemFree(body);
  }
  // Blocks go last, so memory in them is still there while the bodies are destroyed.
  for (void* block : blocks) MemFree(block);
  blocks.clear();
}

// The body must come from MemAlloc, since the destructor hands it to MemFree, and must not be in
// another list, since its link is overwritten.
void CDebrisSimulation::AddBody(CDebrisBody* body) {
  if (body == nullptr) return;
  body->next = bodies;
  bodies = body;
}

void* CDebrisSimulation::AddBlock(uint32_t bytes) {
  void* block = MemAlloc(bytes);
  blocks.push_back(block);
  return block;
}

int32_t CDebrisSimulation::BodyCount() const {
  int32_t count = 0;
  for (const CDebrisBody* body = bodies; body != nullptr; body = body->next) ++count;
  return count;
}

void CWorldLists::Remove(CDebrisSimulation* simulation) {
  auto it = std::find(simulations.begin(), simulations.end(), simulation);
  // A simulation that is not listed is ignored. Erasing shifts the later entries, so this must not
  // run inside a plain loop over the list.
  if (it != simulations.end()) simulations.erase(it);
}

void CWorldLists::Clear() {
  simulations.clear();
}
