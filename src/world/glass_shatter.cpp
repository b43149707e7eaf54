/*
 * Turns a broken window pane into triangular shards and carries them from the break to the end of
 * their fade. Create runs the constructor, which cuts the pane's triangles into one vertex array,
 * gives every three vertices a debris body that points into that array, and hands the simulation
 * to the world query. After that Step moves the bodies and writes normals into the shared
 * vertices, Render copies them into the primitive, and Update counts down life and fade. A
 * constructor that stops early leaves simulation_ null, and Create goes by that.
 */
#include "world/glass_shatter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/float_to_int.h"
#include "effects/impacts/impact_manager.h"
#include "render/geometry_buffer.h"
#include "render/material.h"
#include "render/primitive_triangles.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"
#include "world/render_services.h"

namespace {

int32_t g_live_shatters = 0;

// The four quarters of the texture, each cut along its diagonal: (u, v) of
// the first, second and third corner.
constexpr float kShardCoordinates[8][3][2] = {
    {{0.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.5f}}, {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}},
    {{0.5f, 0.0f}, {1.0f, 0.5f}, {0.5f, 0.5f}}, {{0.5f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f}},
    {{0.5f, 0.5f}, {1.0f, 1.0f}, {0.5f, 1.0f}}, {{0.5f, 0.5f}, {1.0f, 0.5f}, {1.0f, 1.0f}},
    {{0.0f, 0.5f}, {0.5f, 1.0f}, {0.0f, 1.0f}}, {{0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 1.0f}},
};

// p x M: the point placed by the matrix's rotation rows and translation.
Vector3 PlaceGlassPoint(const Matrix44& m, const Vector3& p) {
  return Vector3{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                 p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                 p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// Swapping a and b reverses the result, so the order of the edges at each call decides which way
// the normal points.
Vector3 GlassCross(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 GlassCentroid(const Vector3& a, const Vector3& b, const Vector3& c) {
  const float third = 1.0f / 3.0f;
  return Vector3{(a.x + b.x + c.x) * third, (a.y + b.y + c.y) * third, (a.z + b.z + c.z) * third};
}

CRandom& GlassRandom() { return CGameRandom::Get().Generator(CGameRandom::kParticles); }

}  // namespace

// Undoes PlaceGlassPoint through dot products with the rows, which is an inverse while the rows
// are unit length and at right angles. With an unrotated frame at (5, 0, 0), the point (6, 2, 3)
// becomes (1, 2, 3).
Vector3 PointIntoFrame(const Matrix44& m, const Vector3& p) {
  const Vector3 t{p.x - m.m[12], p.y - m.m[13], p.z - m.m[14]};
  return Vector3{t.x * m.m[0] + t.y * m.m[1] + t.z * m.m[2], t.x * m.m[4] + t.y * m.m[5] + t.z * m.m[6],
                 t.x * m.m[8] + t.y * m.m[9] + t.z * m.m[10]};
}

// ---- The cut ---------------------------------------------------------------------

bool CutShardTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, CRandom& random,
                      std::vector<ShardVertex>* out, uint32_t maxVertices) {
  const float a = vec3::Length(vec3::Sub(p0, p1));
  const float b = vec3::Length(vec3::Sub(p1, p2));
  const float c = vec3::Length(vec3::Sub(p2, p0));
  if (a <= CGlassShatter::kMaxShardEdge && b <= CGlassShatter::kMaxShardEdge && c <= CGlassShatter::kMaxShardEdge) {
    // Room is tested before any of the three vertices goes in, so the array holds whole shards
    // even when the cut fails. With 32767 allowed, shard 10922 fills it to 32766 and the next is
    // refused.
    if (out->size() + 3 > maxVertices) return false;
    const uint32_t k = random.NextBelow(8);
    const Vector3 corners[3] = {p0, p1, p2};
    for (int i = 0; i < 3; ++i) {
      ShardVertex vertex;
      vertex.position = corners[i];
      vertex.u = PackTextureCoordinate16(kShardCoordinates[k][i][0]);
      vertex.v = PackTextureCoordinate16(kShardCoordinates[k][i][1]);
      out->push_back(vertex);
    }
    return true;
  }
  // A draw from 0 to 1 puts the cut between 0.3 and 0.7 of the edge, so both parts are clearly
  // shorter: an edge of 1.0 and a draw of 0.25 give t = 0.4 and parts of 0.4 and 0.6.
  const float t = 0.3f + 0.4f * random.NextFloat();
  auto along = [t](const Vector3& from, const Vector3& to) {
    return vec3::Add(from, vec3::Scale(vec3::Sub(to, from), t));
  };
  // The longest edge is the one cut, so the recursion closes in on the limit; on a tie of a and b
  // at 1 with c at 0.5, b is cut. Both halves keep the parent's winding, and && stops at the first
  // half that does not fit.
  if (a > b && a > c) {
    const Vector3 m = along(p0, p1);
    return CutShardTriangle(p0, m, p2, random, out, maxVertices) &&
           CutShardTriangle(m, p1, p2, random, out, maxVertices);
  }
  if (c < b) {
    const Vector3 m = along(p1, p2);
    return CutShardTriangle(p0, p1, m, random, out, maxVertices) &&
           CutShardTriangle(m, p2, p0, random, out, maxVertices);
  }
  const Vector3 m = along(p2, p0);
  return CutShardTriangle(p0, p1, m, random, out, maxVertices) &&
         CutShardTriangle(m, p1, p2, random, out, maxVertices);
}

void CollectPaneTriangles(VornObject* pane, std::vector<Vector3>* corners) {
  VornMesh* mesh = pane != nullptr ? pane->Renderable() : nullptr;
  if (mesh == nullptr) return;
  for (int i = 0; i < mesh->PrimitiveCount(); ++i) CollectPrimitiveTriangles(mesh->GetPrimitive(i), corners);
}

// ---- The simulation -------------------------------------------------------------

void CShardSimulation::Step(float dt) {
  const float t = time_scale * dt;
  all_resting = true;
  const Matrix44* frame = node != nullptr ? &node->world : nullptr;
  Vector3 low{0, 0, 0}, high{0, 0, 0};
  bool any = false;
  for (CDebrisBody* body = bodies; body != nullptr; body = body->next) {
    body->Integrate(t);
    body->Place(frame);
    if (body->corners != nullptr) {
      Vector3** c = body->corners;
      // Edge to corner 2 crossed with edge to corner 1: corners (0, 0, 0), (0, 1, 0), (1, 0, 0)
      // give (0, 0, 1). All three vertices share it, so the shard is shaded flat.
      const Vector3 normal = GlassCross(vec3::Sub(*c[2], *c[0]), vec3::Sub(*c[1], *c[0]));
      // The corner is the position of a shard vertex: its normal follows.
      for (int i = 0; i < 3; ++i) reinterpret_cast<ShardVertex*>(c[i])->normal = normal;
    }
    if (body->resting == 0) all_resting = false;
    // The bounds are the node's local ones, so a world position is brought into its frame first.
    // The first body seeds both corners; otherwise the origin would stretch the box.
    const Vector3 p = frame != nullptr ? PointIntoFrame(*frame, body->position) : body->position;
    if (!any) {
      low = high = p;
      any = true;
    } else {
      low = Vector3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = Vector3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
  }
  if (node != nullptr && any) node->SetLocalBounds(high, low);
  const float h = ground_height;
  const Vector3 up{0.0f, 1.0f, 0.0f};
  for (CDebrisBody* body = bodies; body != nullptr; body = body->next) {
    if (body->resting != 0) continue;
    const Vector3 p0 = body->previous_position, p1 = body->position;
    // The body must have reached or crossed the ground height within this step. The unequal test
    // keeps the division below from being by zero when a body moves level at exactly h.
    const bool contact = p0.y >= h && p1.y <= h && p0.y != p1.y;
    const float vn = vec3::Dot(body->momentum, up);
    if (!contact || vn >= 0.0f) {
      body->landed = 0;
      continue;
    }
    body->landed = up.y > kLandingNormal ? 1 : 0;
    // The crossing point on the straight path: from y = 1 to y = -3 with h = 0 the fraction is
    // 1/4. The lift then leaves the body just above the ground.
    const Vector3 at = vec3::Add(p0, vec3::Scale(vec3::Sub(p1, p0), (p0.y - h) / (p0.y - p1.y)));
    body->position = vec3::Add(at, vec3::Scale(up, kGroundLift));
    const Vector3 tangential = vec3::Scale(vec3::Sub(body->momentum, vec3::Scale(up, vn)), -1.0f);
    // Cancels the momentum into the ground and adds the bounce: vn = -2 with bounce 0.5 gives a
    // push of 3, enough to turn -2 into +1.
    const Vector3 push = vec3::Scale(up, -vn * (1.0f + body->bounce));
    body->AddImpulse(push.x, push.y, push.z);
    const float length = vec3::Length(tangential);
    // Friction is a hundredth of the sliding momentum, capped by the momentum into the ground: a
    // slide of 5 with vn = -2 gives 0.05. tangential was negated above, so the push works against
    // the slide.
    const float f = std::min(kFriction * length, std::fabs(vn));
    if (f > kFrictionThreshold) {
      const float per = length != 0.0f ? 1.0f / length : 0.0f;
      const Vector3 rub = vec3::Scale(tangential, f * per);
      body->AddImpulse(rub.x, rub.y, rub.z);
    }
  }
}

// ---- The effect -----------------------------------------------------------------

int32_t CGlassShatter::LiveCount() { return g_live_shatters; }

// The effect is registered here and not in the constructor, so the manager receives complete
// effects alone. The manager decides how long the returned pointer stays valid, so a caller must
// not delete it.
CGlassShatter* CGlassShatter::Create(VornObject* pane, float groundHeight, const Vector3* hitPoint) {
  if (pane == nullptr) return nullptr;
  auto* effect = new CGlassShatter(pane, groundHeight, hitPoint);
  if (effect->simulation_ == nullptr) {
    delete effect;
    return nullptr;
  }
  CImpactManager::Get().AddEnvironmentEffect(effect);
  return effect;
}

CGlassShatter::CGlassShatter(VornObject* pane, float groundHeight, const Vector3* hitPoint) {
  ++g_live_shatters;
  const Matrix44 m = pane->world;
  // The cut, into the vertex array; a pane that gives no shard, or more
  // vertices than the buffer's signed 16-bit count, makes no effect.
  std::vector<Vector3> triangles;
  CollectPaneTriangles(pane, &triangles);
  CRandom& random = GlassRandom();
  bool fits = true;
  for (size_t i = 0; fits && i + 2 < triangles.size(); i += 3)
    fits = CutShardTriangle(triangles[i], triangles[i + 1], triangles[i + 2], random, &vertices_, kMaxVertices);
  if (!fits) {
    LOG_WARN("world", "pane %08X not shattered: its shards would pass %u vertices", pane->NameHash(), kMaxVertices);
    vertices_.clear();
    return;
  }
  const uint32_t shards = static_cast<uint32_t>(vertices_.size() / 3);
  if (shards == 0) {
    LOG_WARN("world", "pane %08X not shattered: its mesh gives no triangle", pane->NameHash());
    return;
  }
  auto* node = new VornObject;
  simulation_ = new CShardSimulation;
  simulation_->kind = 1;
  simulation_->node = node;
  simulation_->ground_height = groundHeight;
  simulation_->time_scale = 1.0f;
  // The break centre (drawn also when a hit point is given).
  const uint32_t centre_shard = random.NextBelow(shards);
  const Vector3 c0 = PlaceGlassPoint(m, GlassCentroid(vertices_[3 * centre_shard].position,
                                             vertices_[3 * centre_shard + 1].position,
                                             vertices_[3 * centre_shard + 2].position));
  for (uint32_t s = 0; s < shards; ++s) {
    // The shards are built on the addresses of these positions, and Step writes normals through
    // them. From here on vertices_ must not grow, shrink or be reassigned, or the bodies would
    // point into freed memory.
    ShardVertex* v = &vertices_[3 * s];
    const Vector3 c = PlaceGlassPoint(m, GlassCentroid(v[0].position, v[1].position, v[2].position));
    CRigidShard* shard = CRigidShard::MakeGlassShard(&v[0].position, &v[1].position, &v[2].position);
    shard->position = shard->previous_position = c;
    if (hitPoint == nullptr) {
      Vector3 n = vec3::Unit(GlassCross(vec3::Sub(v[1].position, v[0].position), vec3::Sub(v[2].position, v[0].position)));
      const float r1 = random.NextFloat();
      const float r2 = random.NextFloat();
      const float r3 = random.NextFloat();
      n = Vector3{n.x + 0.2f * r3, n.y + 0.2f * r2, n.z + 0.2f * r1};
      // Shards far from the centre start later and are pushed less. With r4 = 0.8 the strength
      // before the root is 0.5: at the centre dc is held at 0.1 and gives about 1.58, at distance
      // 1 it stays 0.5, and from 2 onwards it is about 0.35.
      const float d = vec3::Length(vec3::Sub(c, c0));
      const float delay = std::min(d, 2.0f);
      const float dc = std::max(std::min(d, 2.0f), 0.1f);
      const float r4 = random.NextFloat();
      const Vector3 impulse = vec3::Scale(n, (0.5f * r4 + 0.1f) / std::sqrt(dc));
      shard->AddImpulse(impulse.x, impulse.y, impulse.z);
      shard->delay = delay;
    } else {
      const Vector3 u = vec3::Unit(vec3::Sub(c, *hitPoint));
      const Vector3 impulse = vec3::Scale(u, kHitSpeed * random.NextFloat());
      shard->AddImpulse(impulse.x, impulse.y, impulse.z);
    }
    simulation_->AddBody(shard);
  }
  // The primitive and the cracked-glass material.
  primitive_ = new CRenderPrimitive;
  primitive_->formatWord = kVertexFormat;
  primitive_->packingWord = 0x50001u;
  primitive_->type = CRenderPrimitive::kTriangleList;
  primitive_->SetVertexCount(static_cast<uint32_t>(vertices_.size()));
  if (CRenderer* renderer = GetRenderer()) {
    CTexture* texture = renderer->FindTexture(CrcStringConst("VH_win_shatter"));
    CTexture* textures[1] = {texture};
    MaterialDesc desc;
    MakeDescriptor8(texture != nullptr ? 1 : 0, &desc, CrcStringConst("mtl"), kMaterialFlags, 0, textures);
    material_ = renderer->CreateMaterial(desc);
    if (texture != nullptr) texture->Release();  // the material's sets hold it
  }
  auto* mesh = new VornMesh;
  mesh->AddSubset(primitive_, material_);
  node->SetRenderable(mesh);
  mesh->Release();
  // The vertices stay in the pane's own frame, so the new node takes over the pane's world matrix
  // as its local one.
  node->Local() = m;
  node->UpdateWorldMatrix(true);
  simulation_->position = Vector3{m.m[12], m.m[13], m.m[14]};
  simulation_->all_resting = false;
  CWorldQuery::Get().deferred.Add(simulation_);
  LOG_DEBUG("world", "pane %08X shattered into %u shards%s", pane->NameHash(), shards,
            hitPoint != nullptr ? " from the hit point" : "");
}

// Also runs for an effect whose constructor stopped early, hence the null tests. The simulation
// leaves the world query's list before it is deleted, so the list keeps no dangling pointer, and
// the node is released last of the three.
CGlassShatter::~CGlassShatter() {
  --g_live_shatters;
  if (simulation_ != nullptr) {
    CWorldQuery::Get().deferred.Remove(simulation_);
    VornObject* node = simulation_->node;
    simulation_->node = nullptr;
    delete simulation_;
    if (node != nullptr) node->Release();
  }
  if (material_ != nullptr) material_->Release();
  if (primitive_ != nullptr) primitive_->Release();
}

// First life_ runs out, then fade_ falls from 1 by the elapsed seconds. If all shards rest after 3
// s, the 7 s left are cut to 1, so fading starts at about 4 s and ends at about 5 s; false then
// ends the effect.
bool CGlassShatter::Update(float seconds) {
  life_ -= seconds;
  if (simulation_ != nullptr && simulation_->all_resting && life_ > kRestingLifeSeconds) life_ = kRestingLifeSeconds;
  if (life_ < 0.0f) fade_ -= seconds;
  return fade_ >= 0.0f;
}

void CGlassShatter::Draw(const VornCamera* /*camera*/) { Render(); }

void CGlassShatter::Render() {
  if (simulation_ == nullptr || simulation_->node == nullptr || primitive_ == nullptr) return;
  RenderItem item;
  if (primitive_->Lock(CRenderPrimitive::kLockNew, &item)) {
    const uint32_t count = static_cast<uint32_t>(vertices_.size());
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& normal = item.cursors[RenderItem::kNormal];
    const VertexCursor& uv = item.cursors[RenderItem::kTexture0];
    for (uint32_t i = 0; i < count; ++i) {
      const ShardVertex& v = vertices_[i];
      // Each element has its own address and stride, and one the locked buffer does not offer is
      // skipped.
      if (position.address != nullptr) std::memcpy(position.address + i * position.stride, &v.position, 12);
      if (normal.address != nullptr) std::memcpy(normal.address + i * normal.stride, &v.normal, 12);
      if (uv.address != nullptr) {
        const int16_t pair[2] = {v.u, v.v};
        std::memcpy(uv.address + i * uv.stride, pair, 4);
      }
    }
    primitive_->Unlock();
  }
  // The effects are drawn in the level's marks step, after the draw lists
  // the shards' material sorts into have been played: the node draws at once
  // (a queued draw would wait for the next frame's lists, which are emptied
  // before they play).
  CRenderer* renderer = GetRenderer();
  if (renderer != nullptr && fade_ < 1.0f) {
    const uint32_t tint = renderer->TintColour();
    // Only the top byte of the tint is replaced: a fade of 0.5 gives 127. The clamp matters
    // because converting a negative float to unsigned is undefined, and the old tint is put back
    // after the draw.
    const uint32_t alpha = static_cast<uint32_t>(std::max(fade_, 0.0f) * 255.0f);
    renderer->SetTintColour((tint & 0x00FFFFFFu) | (alpha << 24));
    simulation_->node->Render(VornObject::kRenderNow);
    renderer->SetTintColour(tint);
  } else {
    simulation_->node->Render(VornObject::kRenderNow);
  }
}
