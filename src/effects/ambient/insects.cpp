/*
 * Simulates two kinds of flying insect, each with one shared state that holds its live insects,
 * its sources and its buzz. A new source starts in the cooling list, UpdateSources moves it to the
 * ready list, and SpawnOne picks a ready source and hands a new insect to the impact manager. The
 * constructors and destructors keep the live list and the source's count in step, while Update
 * steers one insect and returns false once it is done. DrawAll refreshes the buzz and draws a kind
 * as one batch of points. Reset deletes the sources, so insects that still point to them must be
 * gone first.
 */
#include "effects/ambient/insects.h"

#include <algorithm>
#include <cmath>

#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_presentation.h"
#include "effects/impacts/impact_manager.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/state_tables.h"

uint32_t CFly::updates = 0;
uint32_t CGnat::updates = 0;

namespace {

constexpr float kTwoPi = 6.2831855f;

float InsectRandom() { return AmbientRandom(); }

// The three random turns: about y, in the y-z plane, in the x-y plane.
void RandomTurns(Vector3& d, float dt) {
  {
    // Centring the draw on 0 makes both senses of turn equally likely. With draws from 0 to 1 the
    // turn is at most pi * dt either way, about 0.31 radians for a dt of 0.1.
    const float a = (InsectRandom() - 0.5f) * dt * kTwoPi;
    const float c = std::cos(a), s = std::sin(a);
    // Both results are worked out from the old components before either is stored; writing d.x
    // first would feed the turned value into z. The two turns below do the same.
    const float x = c * d.x + s * d.z;
    const float z = c * d.z - s * d.x;
    d.x = x;
    d.z = z;
  }
  {
    const float a = (InsectRandom() - 0.5f) * dt * kTwoPi;
    const float c = std::cos(a), s = std::sin(a);
    const float y = c * d.y - s * d.z;
    const float z = s * d.y + c * d.z;
    d.y = y;
    d.z = z;
  }
  {
    const float a = (InsectRandom() - 0.5f) * dt * kTwoPi;
    const float c = std::cos(a), s = std::sin(a);
    const float x = c * d.x - s * d.y;
    const float y = s * d.x + c * d.y;
    d.x = x;
    d.y = y;
  }
}

// Keeps the direction and sets the length. A zero vector has no direction, so it gives zero
// instead of a division by 0, and a caller that adds the result is left unchanged.
Vector3 Rescaled(const Vector3& v, float length) {
  const float l = vec3::Length(v);
  return l > 0.0f ? vec3::Scale(v, length / l) : Vector3{0.0f, 0.0f, 0.0f};
}

// Farther than `limit` from the viewer (false without one).
bool BeyondViewer(const Vector3& p, float limit_squared) {
  // The limit comes in squared to spare a square root: 2500 stands for a distance of 50.
  Vector3 eye, forward;
  return AmbientViewer(&eye, &forward) && vec3::DistanceSquared(p, eye) > limit_squared;
}

// Cooling: a source whose age had passed its interval becomes ready.
void CoolSources(CList<CInsectSource*>& cooling, CList<CInsectSource*>& ready, float seconds) {
  for (CListNode<CInsectSource*>* node = cooling.Head(); node != nullptr;) {
    // Taken before the node can be removed, as the walk cannot go on from a removed node.
    CListNode<CInsectSource*>* next = node->next;
    CInsectSource* source = node->value;
    // Tested before the age grows, so the move comes one call after the age passes the interval.
    // With an interval of 1 and steps of 0.5 the tested ages are 0, 0.5, 1 and 1.5, and the source
    // moves on the fourth call.
    const bool waiting = source->interval >= source->age;
    // Age advances here and nowhere else, so it stands still while a source is ready.
    source->age += seconds;
    if (!waiting) {
      cooling.RemoveNode(node);
      ready.PushBack(source);
    }
    node = next;
  }
}

// A ready source picked for a spawn, or null when the kind may spawn
// nothing now.
template <class Insect>
CInsectSource* PickReadySource(InsectKindState<Insect>& kind, int32_t limit) {
  // The empty test also keeps the count below from being a zero divisor.
  if (kind.live.Count() >= limit || kind.ready.IsEmpty()) return nullptr;
  const uint32_t index = AmbientRandomU32() % static_cast<uint32_t>(kind.ready.Count());
  CListNode<CInsectSource*>* node = kind.ready.Head();
  for (uint32_t i = 0; i < index; ++i) node = node->next;
  CInsectSource* source = node->value;
  // A full source ends this attempt; no second source is tried until the next call.
  if (source->live >= source->maximum) return nullptr;
  // The source's origin must lie within 49 of the viewer (49 squared is 2401), a little inside the
  // 50 beyond which Update ends an insect.
  Vector3 eye, forward;
  // No viewer, no swarm: insects exist only about the camera.
  if (!AmbientViewer(&eye, &forward) || vec3::DistanceSquared(source->Origin(), eye) > 2401.0f) return nullptr;
  return source;
}

// Sends a source with an interval back to cooling from age 0. A source with interval 0 stays in
// the ready list and can be picked again at the next call.
template <class Insect>
void AfterSpawn(InsectKindState<Insect>& kind, CInsectSource* source) {
  if (source->interval > 0.0f) {
    source->age = 0.0f;
    kind.ready.Remove(source);
    kind.cooling.PushBack(source);
  }
}

// Clears both pointers after their release, so a second call does nothing and UpdateBuzz sees that
// it has to start a new sound.
template <class Insect>
void StopKindSound(InsectKindState<Insect>& kind) {
  if (kind.buzz != nullptr) {
    kind.buzz->StopAndReleaseCue();
    kind.buzz->Release();
    kind.buzz = nullptr;
  }
  if (kind.sound != nullptr) {
    kind.sound->Release();
    kind.sound = nullptr;
  }
}

// The buzz follows the insect of the kind nearest the camera.
template <class Insect>
void UpdateBuzz(InsectKindState<Insect>& kind) {
  Vector3 eye, forward;
  const Insect* nearest = nullptr;
  if (AmbientViewer(&eye, &forward)) {
    float best = 0.0f;
    for (const Insect* insect : kind.live) {
      const float d2 = vec3::DistanceSquared(insect->position, eye);
      // The null test lets the first insect set the distance; after that only a strictly nearer
      // one replaces it, so a tie keeps the earlier in the list.
      if (nearest == nullptr || d2 < best) {
        nearest = insect;
        best = d2;
      }
    }
  }
  // Reached with no viewer as well as with no live insect; either way the buzz is stopped and its
  // source given back.
  if (nearest == nullptr) {
    StopKindSound(kind);
    return;
  }
  if (kind.sound == nullptr) {
    CSoundSystem* system = CSoundSystem::Get();
    if (system == nullptr) return;
    // An idle point source activated with a reference of ours, else a new
    // one.
    CSoundSource* source = system->Acquire3DSource(2);
    // Stored before the null test, so a failed request leaves the pointer null and the next call
    // tries again.
    kind.sound = source;
    if (source == nullptr) return;
    // Placed before the cue starts, so that the sound begins at the insect and not wherever the
    // source was last.
    source->Place(nearest->position, nearest->direction);
    kind.buzz = source->PlayCueTracked(CrcStringConst("Effects::flies"));
    return;
  }
  kind.sound->Place(nearest->position, nearest->direction);
}

template <class Insect>
void ResetKind(InsectKindState<Insect>& kind) {
  StopKindSound(kind);
  // Clearing the material after its release makes the next draw create it again.
  if (kind.material != nullptr) kind.material->Release();
  kind.material = nullptr;
  kind.batches_drawn = 0;
  // The insects went with the effect lists; their sources go now.
  kind.live.Clear();
  // A source sits in exactly one of the two lists, so these loops delete each source once. The
  // value is deleted while its node still exists, and the head is read afresh because the old one
  // has been removed.
  while (CListNode<CInsectSource*>* node = kind.cooling.Head()) {
    delete node->value;
    kind.cooling.RemoveNode(node);
  }
  while (CListNode<CInsectSource*>* node = kind.ready.Head()) {
    delete node->value;
    kind.ready.RemoveNode(node);
  }
  kind.last_batch = 0;
}

CInsectSource* NewSource(const Matrix44& placement, const Vector3& half_extents, int32_t maximum, float interval,
                         float lifetime) {
  auto* source = new CInsectSource();
  source->placement = placement;
  source->half_extents = half_extents;
  // A maximum of 0 or less gives a source that spawns nothing, since PickReadySource refuses when
  // live has reached the maximum.
  source->maximum = std::clamp(maximum, 0, kMaxInsects);
  // An infinite interval would keep the source cooling for ever, so it becomes 0, as do NaN and
  // negative values; 0 means no wait between spawns.
  source->interval = std::isfinite(interval) && interval > 0.0f ? interval : 0.0f;
  // A lifetime of 0 means no end, so a negative or non-finite value yields a source that lasts
  // until the reset.
  source->lifetime = std::isfinite(lifetime) && lifetime > 0.0f ? lifetime : 0.0f;
  return source;
}


// The insects drawn as points: blended over the scene, depth-tested but not
// written, unlit and unfogged; the texture times the vertex colour.
constexpr StatePair kInsectRenderStates[] = {{render_state::kAlphaBlend, 1},      {render_state::kSourceBlend, 0x302},
                                             {render_state::kDestinationBlend, 0x303}, {render_state::kDepthWrite, 0},
                                             {render_state::kCullMode, 0},        {render_state::kFog, 0},
                                             {0, 0}};
constexpr StatePair kInsectStageStates[] = {{stage_state::kColourOperation, 4}, {stage_state::kColourArgument1, 2},
                                            {stage_state::kColourArgument2, 0}, {stage_state::kAlphaOperation, 4},
                                            {stage_state::kAlphaArgument1, 2},  {stage_state::kAlphaArgument2, 0},
                                            {0, 0}};
// Position (3 floats) and diffuse colour.
constexpr uint32_t kInsectVertexFormat = 0x10;

// The kind's material on first use in a level: its texture (the renderer's
// fallback when the level has none of that name) and the point state block;
// with `shared_set`, a texture set holding the renderer's 128-texel surface.
CMaterial* InsectMaterial(CRenderer& renderer, const char* texture_name, bool shared_set) {
  const uint32_t name = CrcString(0, texture_name);
  CTexture* texture = renderer.FindTexture(name);
  MaterialDesc desc;
  CTexture* textures[1] = {texture};
  MakeDescriptor8(texture != nullptr ? 1 : 0, &desc, name, 0, 0, textures);
  CMaterial* material = renderer.CreateMaterial(desc);
  if (texture != nullptr) texture->Release();  // the material's sets hold it
  if (material == nullptr) return nullptr;
  const StatePair* stages[kStateStages] = {kInsectStageStates, nullptr, nullptr, nullptr};
  const StateBlock* block = renderer.FindStateBlock(block_flag::kOwnStates, kInsectRenderStates, stages);
  // The loop variable is a reference, so the assignment changes the material's own table; a copy
  // would be lost. The texture set loop below relies on the same thing.
  for (const StateBlock*& b : material->stateBlocks) b = block;
  if (shared_set) {
    // The small texture is reached through this renderer class alone. With another renderer the
    // cast gives null and the material keeps the texture sets it was created with.
    auto* console = dynamic_cast<CConsoleRenderer*>(&renderer);
    CTexture* small = console != nullptr ? console->GetSmallTexture() : nullptr;
    if (small != nullptr) {
      const TextureSet* set = renderer.FindTextureSet3(texture, small, nullptr, nullptr);
      for (const TextureSet*& s : material->textureSets) s = set;
    }
  }
  return material;
}

// One point per live insect, in list order, black with the kind's alpha for
// its age, drawn with the identity world matrix.
template <class Insect>
void DrawInsectBatch(InsectKindState<Insect>& kind, const char* texture_name, bool shared_set) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  // Kept for later draws. A failed creation leaves the pointer null, so it is tried again at the
  // next draw.
  if (kind.material == nullptr) kind.material = InsectMaterial(*renderer, texture_name, shared_set);
  if (kind.material == nullptr) return;
  // Sizes the vertex buffer. The loop below writes one vertex per live insect, so the list must
  // not change between this count and the loop. DrawAll has already returned for an empty kind.
  const uint32_t n = static_cast<uint32_t>(kind.live.Count());
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kInsectVertexFormat;
  primitive->type = CRenderPrimitive::kPointList;
  primitive->SetVertexCount(n);
  primitive->indexCount = 0;
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    uint32_t i = 0;
    for (const Insect* insect : kind.live) {
      // Alpha goes into the top byte and the other three stay 0: an alpha of 127 gives 0x7F000000.
      const uint32_t colour = static_cast<uint32_t>(Insect::Alpha(insect->age)) << 24;
      item.Put(RenderItem::kPosition, i, &insect->position, 12);
      item.Put(RenderItem::kDiffuse, i, &colour, 4);
      ++i;
    }
    primitive->Unlock();
    renderer->PushMatrixConstants(Mat4Identity(), 1);
    renderer->DrawPrimitive(*primitive, kind.material);
    ++kind.batches_drawn;
  }
  // Gives up the reference taken at creation, whether or not the lock succeeded.
  primitive->Release();
}

}  // namespace

// ---- Gnats ----

InsectKindState<CGnat>& CGnat::Kind() {
  // Built on first use, so it is ready even for a call made while other statics are still being
  // set up.
  static InsectKindState<CGnat> kind;
  return kind;
}

// Rises evenly over two seconds and then holds: age 1 gives 63 (63.5 cut down), age 2 or more
// gives 127.
int32_t CGnat::Alpha(float a) { return static_cast<int32_t>(127.0f * std::min(a / 2.0f, 1.0f)); }

// Starts the gnat heading upwards, with y near 0.6. The direction need not have length 1 yet, as
// Update normalises it before moving. Joining the live list here makes the gnat count towards the
// limit at once.
CGnat::CGnat(CInsectSource* from, const Vector3& start) : source(from), position(start) {
  const float x = 2.0f * InsectRandom() - 1.0f;
  const float y = 0.1f * (InsectRandom() - 0.5f) + 0.6f;
  const float z = 2.0f * InsectRandom() - 1.0f;
  direction = Vector3{x, y, z};
  home_height = start.y;
  Kind().live.PushBack(this);
  ++source->live;
}

// Undoes the constructor's two registrations. It writes to the source, so a source must outlive
// the gnats that point to it.
CGnat::~CGnat() {
  Kind().live.Remove(this);
  if (source != nullptr) --source->live;
}

void CGnat::CreateSource(const Matrix44& placement, const Vector3& half_extents, int32_t maximum, float interval) {
  Kind().cooling.PushBack(NewSource(placement, half_extents, maximum, interval, 0.0f));
}

void CGnat::SpawnOne(int32_t limit) {
  InsectKindState<CGnat>& kind = Kind();
  CInsectSource* source = PickReadySource(kind, limit);
  if (source == nullptr) return;
  // A new centre is chosen only when the swarm is empty, so later gnats join those already flying.
  if (source->live == 0) {
    // The offsets run to half the half extent: with 8 along an axis the centre lies from -4 to 4,
    // which keeps the swarm off the edges of the box.
    const float u = InsectRandom() - 0.5f;
    const float v = InsectRandom() - 0.5f;
    source->centre = vec3::Add(source->Origin(), vec3::Add(vec3::Scale(source->Axis(0), u * source->half_extents.x),
                                                           vec3::Scale(source->Axis(2), v * source->half_extents.z)));
  }
  // Gnats start in a cube of side 1 standing on the centre: up to 0.5 to each side and from 0 to 1
  // above it.
  const float sx = InsectRandom() - 0.5f;
  const float sy = InsectRandom();
  const float sz = InsectRandom() - 0.5f;
  const Vector3 start = vec3::Add(source->centre, Vector3{sx, sy, sz});
  CImpactManager::Get().AddEnvironmentEffect(new CGnat(source, start));
  AfterSpawn(kind, source);
}

void CGnat::UpdateSources(float seconds) {
  ++updates;
  InsectKindState<CGnat>& kind = Kind();
  CoolSources(kind.cooling, kind.ready, seconds);
}

// The first pass finds the nearest gnat at whatever distance, so a straggler is still drawn back;
// the second adds those within the radius. Update relies on the nearest being out[0]. The array's
// size is not passed in, so it must have room for kMaxNeighbours.
int32_t CGnat::CollectNeighbours(const CGnat** out) const {
  const CGnat* nearest = nullptr;
  float best = 0.0f;
  for (const CGnat* other : Kind().live) {
    if (other == this) continue;
    const float d2 = vec3::DistanceSquared(other->position, position);
    if (nearest == nullptr || d2 < best) {
      nearest = other;
      best = d2;
    }
  }
  if (nearest == nullptr) return 0;
  int32_t n = 0;
  out[n++] = nearest;
  for (const CGnat* other : Kind().live) {
    if (n >= kMaxNeighbours) break;
    if (other == this || other == nearest) continue;
    if (vec3::DistanceSquared(other->position, position) <= kNeighbourRadius * kNeighbourRadius) out[n++] = other;
  }
  return n;
}

bool CGnat::Update(float dt) {
  if (BeyondViewer(position, 2500.0f)) return false;
  const Vector3 origin = source->Origin();
  const float dx = position.x - origin.x;
  const float dz = position.z - origin.z;
  const Vector3 ax = source->Axis(0);
  const Vector3 az = source->Axis(2);
  // Measured in the horizontal plane along the box's own axes; height plays no part here and is
  // held by the home height further down.
  const bool outside = std::fabs(dx * ax.x + dz * ax.z) > source->half_extents.x ||
                       std::fabs(dx * az.x + dz * az.z) > source->half_extents.z;
  if (outside) {
    // Capping the age makes an old gnat fade as soon as a younger one. From 5 it loses 3 a second,
    // so it starts to dim after 1 second and ends after about 1.7, unless it gets back inside and
    // ages upwards again.
    age = std::min(age, 5.0f);
    age -= 3.0f * dt;
    if (age < 0.0f) return false;
  } else {
    age += dt;
  }
  const CGnat* neighbours[kMaxNeighbours];
  const int32_t n = CollectNeighbours(neighbours);
  if (n > 0) {
    // The nearest pulls (or, within 0.25, pushes).
    const Vector3 v = vec3::Sub(neighbours[0]->position, position);
    const float d = vec3::Length(v);
    // The pull grows with distance between two bounds: 0.05 up to a distance of 0.2, 0.075 at 0.3,
    // and 0.1 from 0.4 on.
    const float f = std::clamp(d / kNeighbourRadius, 0.05f, 0.1f) * 1.0f;
    Vector3 pull = Rescaled(v, f);
    if (d < 0.25f) pull = vec3::Scale(pull, -1.0f);
    if (d == 0.25f) pull = Vector3{0.0f, 0.0f, 0.0f};
    direction = vec3::Add(direction, pull);
    Vector3 sum{0.0f, 0.0f, 0.0f};
    Vector3 low = neighbours[0]->position;
    Vector3 high = low;
    for (int32_t i = 0; i < n; ++i) {
      sum = vec3::Add(sum, neighbours[i]->direction);
      const Vector3& p = neighbours[i]->position;
      low = Vector3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = Vector3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    // Turns the gnat towards its neighbours' shared heading. Rescaling the sum gives the same
    // strength for two neighbours as for a hundred.
    direction = vec3::Add(direction, Rescaled(sum, 0.05f * 1.0f));
    // The middle of the neighbours' bounding box, not their mean, so a dense clump on one side
    // does not outweigh a few on the other. The resulting pull is 0.05 * 0.5 = 0.025.
    const Vector3 centre = vec3::Scale(vec3::Add(low, high), 0.5f);
    direction = vec3::Add(direction, vec3::Scale(Rescaled(vec3::Sub(centre, position), 0.05f), 0.5f));
  }
  RandomTurns(direction, dt);
  // Leaves a free band from 1.5 to 2.5 above the home height. At the home height k is -0.5 and the
  // lift is 1.5; at 3.5 above it k is 3 and the push down is only 0.1.
  const float k = position.y - home_height - 0.5f;
  if (k < 1.0f) direction.y += 1.0f - k;
  if (k > 2.0f) direction.y -= (k - 2.0f) * 0.1f;
  direction = vec3::Unit(direction);
  position = vec3::Add(position, vec3::Scale(direction, speed * dt));
  // Decays the speed while adding a random gain, which holds it between 0 and 5 for draws from 0
  // to 1 and a dt of at most 1. It follows the move, so a new gnat stays put in its first update.
  speed = speed * (1.0f - dt) + 5.0f * dt * InsectRandom();
  return true;
}

void CGnat::DrawAll(const VornCamera*) {
  InsectKindState<CGnat>& kind = Kind();
  // Runs before the early return, so that a kind with no insects left stops its buzz.
  UpdateBuzz(kind);
  kind.last_batch = kind.live.Count();
  if (kind.last_batch == 0) return;
  DrawInsectBatch(kind, "Gnat", false);
}

void CGnat::StopSound() { StopKindSound(Kind()); }
void CGnat::Reset() { ResetKind(Kind()); }

// ---- Flies ----

InsectKindState<CFly>& CFly::Kind() {
  static InsectKindState<CFly> kind;
  return kind;
}

// Full alpha comes at age 5, and age 1 gives 25. The value matches the age of 5 that UpdateSources
// sets, so released flies dim from their very first step.
int32_t CFly::Alpha(float a) { return static_cast<int32_t>(127.0f * std::min(a / 5.0f, 1.0f)); }

CFly::CFly(CInsectSource* from, const Vector3& start) : source(from), position(start) {
  const float x = 2.0f * InsectRandom() - 1.0f;
  const float y = 0.1f * (InsectRandom() - 0.5f);
  const float z = 2.0f * InsectRandom() - 1.0f;
  direction = Vector3{x, y, z};
  Kind().live.PushBack(this);
  ++source->live;
}

CFly::~CFly() {
  Kind().live.Remove(this);
  // The source is null for a fly that has left it or whose source is deleted; its place has then
  // been dealt with already.
  if (source != nullptr) --source->live;
}

void CFly::CreateSource(const Matrix44& placement, const Vector3& half_extents, int32_t maximum, float interval,
                        float lifetime) {
  Kind().cooling.PushBack(NewSource(placement, half_extents, maximum, interval, lifetime));
}

void CFly::CreateSourceAt(const Vector3& position, int32_t maximum, float interval, float lifetime) {
  // Unit axes, with the position in elements 12 to 14, where Origin reads it. The half extents
  // below reach 4 to either side.
  Matrix44 placement{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, position.x, position.y, position.z, 1}};
  CreateSource(placement, Vector3{4.0f, 4.0f, 4.0f}, maximum, interval, lifetime);
}

void CFly::SpawnOne(int32_t limit) {
  InsectKindState<CFly>& kind = Kind();
  CInsectSource* source = PickReadySource(kind, limit);
  if (source == nullptr) return;
  // Starts up to 18 away along the world's x and z and up to 9 above the origin, whatever the
  // box's size. A fly that starts outside a small box is steered in by Update.
  const float x = 36.0f * InsectRandom() - 18.0f;
  const float y = 9.0f * InsectRandom();
  const float z = 36.0f * InsectRandom() - 18.0f;
  const Vector3 start = vec3::Add(source->Origin(), Vector3{x, y, z});
  CImpactManager::Get().AddEnvironmentEffect(new CFly(source, start));
  AfterSpawn(kind, source);
}

void CFly::UpdateSources(float seconds) {
  ++updates;
  InsectKindState<CFly>& kind = Kind();
  CoolSources(kind.cooling, kind.ready, seconds);
  // Only ready sources use up their lifetime; it stands still while they cool. A source made ready
  // by the call above already loses this step.
  for (CListNode<CInsectSource*>* node = kind.ready.Head(); node != nullptr;) {
    CListNode<CInsectSource*>* next = node->next;
    CInsectSource* source = node->value;
    if (source->lifetime != 0.0f) {
      source->lifetime -= seconds;
      if (source->lifetime <= 0.0f) {
        // Its flies fade out over 5 seconds and leave upwards.
        for (CFly* fly : kind.live) {
          if (fly->source != source) continue;
          fly->age = 5.0f;
          // Cuts the link before the source is deleted below, as both Update and the destructor
          // would otherwise follow it.
          fly->source = nullptr;
        }
        kind.ready.RemoveNode(node);
        delete source;
      }
    }
    node = next;
  }
}

bool CFly::Update(float dt) {
  // A fly without a source counts its age down, and passing below 0 ends it.
  if (BeyondViewer(position, 2500.0f) || age < 0.0f) return false;
  RandomTurns(direction, dt);
  if (source != nullptr) {
    const Vector3 e = vec3::Sub(position, source->Origin());
    const Vector3& h = source->half_extents;
    // Scales each offset by its half extent, so r is 1 on the ellipsoid that just fits the box. An
    // extent of 0 counts as no offset rather than dividing by 0. With extents of 4, an offset of 3
    // along one axis gives r = 0.75 and an inward pull of 0.5.
    const auto along = [&](int row, float half) { return half > 0.0f ? vec3::Dot(e, source->Axis(row)) / half : 0.0f; };
    const float r = vec3::Length(Vector3{along(0, h.x), along(1, h.y), along(2, h.z)});
    const Vector3 n = vec3::Unit(e);
    if (r > 1.0f)
      direction = vec3::Sub(direction, vec3::Scale(n, 0.5f));
    else if (r > 0.5f)
      direction = vec3::Sub(direction, vec3::Scale(n, 2.0f * r - 1.0f));
    // Keeps flies above the origin: one level with it (n.y = 0) gets a lift of 1, one straight
    // below (n.y = -1) a lift of 3.
    if (n.y < 0.5f) direction.y += (0.5f - n.y) * 2.0f;
  }
  direction = vec3::Unit(direction);
  position = vec3::Add(position, vec3::Scale(direction, speed * dt));
  speed = speed * (1.0f - dt) + 5.0f * dt * InsectRandom();
  age += source != nullptr ? dt : -dt;
  // A full source lets one fly go to make room for another. Lowering the count makes this test
  // fail for the source's next fly. The released fly ages down from where it is: at 12 it stays at
  // full alpha for 7 seconds, then fades for 5.
  if (source != nullptr && source->live == source->maximum && source->age > 5.0f) {
    direction.y += 1.0f;
    --source->live;
    // Also tells the destructor not to lower the count a second time.
    source = nullptr;
  }
  return true;
}

void CFly::DrawAll(const VornCamera*) {
  InsectKindState<CFly>& kind = Kind();
  UpdateBuzz(kind);
  kind.last_batch = kind.live.Count();
  if (kind.last_batch == 0) return;
  DrawInsectBatch(kind, "Fly", true);
}

void CFly::StopSound() { StopKindSound(Kind()); }
void CFly::Reset() { ResetKind(Kind()); }
