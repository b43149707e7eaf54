/*
 * Turns a level's template records into running particle effects, then steps, draws, saves and
 * finally frees them. Templates must be registered before anything spawns, because lookups and
 * emitters use pointers into the template set. Spawning files each effect in the plain or the
 * replicated list, and that list holds a reference until the effect reports itself finished or the
 * level is torn down. The frame step moves the wind forces first and then both lists, while the
 * drawing calls walk the same lists without changing them. Only the replicated list blocks
 * segments and enters the snapshot. Teardown strips emitters first, then drops references,
 * renderers and templates.
 */
#include "effects/particles/particle_effect_manager.h"

#include <algorithm>
#include <cmath>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/ambient/wind_source.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_emitter.h"
#include "effects/particles/particle_math.h"
#include "effects/particles/particle_pool.h"
#include "effects/particles/particle_renderer.h"
#include "render/renderer.h"
#include "render/view_frustum.h"
#include "render/vorn_camera.h"

namespace {

const Matrix44& Identity() {
  static const Matrix44 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  return identity;
}

// Rows are stored one after another, so the translation is elements 12 to 14: the point (5, 6, 7)
// gives a last row of 5, 6, 7, 1 under identity axes.
Matrix44 Translation(const Vector3& p) {
  Matrix44 m = Identity();
  m.m[12] = p.x;
  m.m[13] = p.y;
  m.m[14] = p.z;
  return m;
}

// The camera's world matrix for the one-sided test (identity without one).
Matrix44 CameraMatrix() {
  const VornCamera* camera = ParticleViewCamera();
  return camera != nullptr ? camera->world : Identity();
}

}  // namespace

// The one manager is made on the first call and serves every level of the run. It has no
// destructor of its own that gives back references, so teardown has to go through ReleaseAll.
CParticleEffectManager& CParticleEffectManager::Get() {
  static CParticleEffectManager manager;
  ParticleSineTable();
  return manager;
}

// --- Templates --------------------------------------------------------------

void CParticleEffectManager::RegisterTemplates(const PackageImage& image, uint32_t sectionOffset,
                                               int32_t count, const char* packageName) {
  TraceCall("CParticleEffectManager::RegisterTemplates");
  // A second load without a teardown between starts clean.
  ReleaseAll();
  // A null package name is stored as empty text, since the log calls later pass this string on.
  levelName_ = packageName != nullptr ? packageName : "";
  ReadParticleTemplates(image, sectionOffset, count, packageName, &templates_);
  for (ParticleTemplate& t : templates_.templates) {
    // 1. The renderer: hash 0 binds none (simulated, never drawn).
    if (t.textureHash != 0) {
      // File kind 0 gets a mesh renderer and kind 1 a quad renderer; another kind acquires none.
      // The reference acquired here is given back in ReleaseAll.
      if (t.fileKind == 0) t.renderer = AcquireMeshRenderer(t.textureHash, t.orientation, t.blend);
      if (t.fileKind == 1) t.renderer = AcquireQuadRenderer(t.textureHash, t.orientation, t.blend);
    }
    // 2. The first record of an id stays.
    map_.emplace(t.id, &t);
  }
  // ReleaseAll leaves this count alone, so it starts again here, before the level's placed effects
  // are created.
  placedCount_ = 0;
}

// The pointer leads into the template set itself and holds good until ReleaseAll clears that set.
// Null means the id is not registered, which spawning accepts and a snapshot read refuses.
const ParticleTemplate* CParticleEffectManager::FindTemplate(uint32_t templateId) const {
  auto found = map_.find(templateId);
  return found != map_.end() ? found->second : nullptr;
}

void CParticleEffectManager::ReportLevelEffects() const {
  LOG_INFO("effects", "%s: %d particle templates (%d stages), %d placed effects pre-run", levelName_.c_str(),
           TemplateCount(), StageCount(), placedCount_);
}

// --- Spawning ---------------------------------------------------------------

CParticleEffect* CParticleEffectManager::Spawn(uint32_t templateId, const Matrix44& matrix, bool replicated) {
  // The effect joins its list before its emitters are made, and the list takes over the reference
  // the effect is born with. A caller that wants to keep the effect past its end must add its own,
  // as CreateLevelEffect does.
  const ParticleTemplate* found = FindTemplate(templateId);
  auto* effect = new CParticleEffect;
  effect->Local() = matrix;
  // The world matrix has to be current at once: CreateLevelEffect reads the world position right
  // after the spawn, before any frame step.
  effect->UpdateWorldMatrix(true);
  if (replicated && replicated_.size() >= kMaxReplicated) {
    // The snapshot carries at most 255 clouds: the spawn gives an effect
    // without emitters, alike on every console.
    if (!replicatedFullLogged_) {
      LOG_WARN("effects", "%d replicated particle effects alive: effect 0x%08X spawned without emitters",
               static_cast<int>(kMaxReplicated), templateId);
      // Logged once per level: the flag stays set until ReleaseAll clears it, so a full list does
      // not repeat the warning at each spawn.
      replicatedFullLogged_ = true;
    }
    // The empty effect goes into the plain list, which keeps the replicated list within its limit
    // and still gives the caller an effect to use; the next update finds no emitter alive and
    // drops it.
    spawned_.push_back(effect);
    return effect;
  }
  (replicated ? replicated_ : spawned_).push_back(effect);
  // One top-level emitter is made per link of the template's chain, with a child emitter where the
  // link names one. An unknown id leaves the pointer null, so the loop is skipped and the effect
  // stays empty.
  for (const ParticleTemplate* t = found; t != nullptr; t = t->next) {
    auto* emitter = new CParticleEmitter(t, replicated);
    effect->AddEmitter(emitter);
    if (t->child != nullptr) emitter->SetChild(new CParticleEmitter(t->child, replicated));
  }
  // Batches cover the sprite emitters as they stand, so this has to follow the last AddEmitter.
  effect->BuildBatches();
  return effect;
}

CParticleEffect* CParticleEffectManager::SpawnEffect(uint32_t templateId, const float* matrix) {
  Matrix44 m = Identity();
  if (matrix != nullptr) std::copy(matrix, matrix + 16, m.m);
  return Spawn(templateId, m, false);
}

CParticleEffect* CParticleEffectManager::SpawnEffectAt(uint32_t templateId, const Vector3& position) {
  return Spawn(templateId, Translation(position), false);
}

CParticleEffect* CParticleEffectManager::SpawnEffectAtWithOwner(uint32_t templateId, VornBaseNode* owner,
                                                                const Vector3& position) {
  CParticleEffect* effect = SpawnEffectAt(templateId, position);
  // A parent holds a reference of its own. UpdateList discounts it, so being attached does not by
  // itself keep an endless effect emitting.
  if (owner != nullptr) effect->AttachTo(owner);
  return effect;
}

CParticleEffect* CParticleEffectManager::SpawnEffectAlong(uint32_t templateId, const Vector3& position,
                                                          const Vector3& direction) {
  const float length2 = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
  // The limit is on the squared length, so 0.0001 stands for a length of 0.01. Written as a
  // negated test, it also sends a NaN direction to the unrotated spawn instead of the square root.
  if (!(length2 >= 0.0001f)) return SpawnEffectAt(templateId, position);
  const float k = 1.0f / std::sqrt(length2);
  const Vector3 y{direction.x * k, direction.y * k, direction.z * k};
  // The reference axis: world Y, or world X when the direction is nearly
  // vertical. X = normalise(ref x Y), Z = X x Y.
  const Vector3 ref = std::fabs(y.y) >= 0.9f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  // Switching the reference axis at 0.9 keeps it well away from Y, so this cross product cannot
  // shrink to near zero before the division below. For direction (0, 2, 0), Y is (0, 1, 0), the
  // reference is world X, X becomes (0, 0, 1) and Z becomes (-1, 0, 0).
  Vector3 x{ref.y * y.z - ref.z * y.y, ref.z * y.x - ref.x * y.z, ref.x * y.y - ref.y * y.x};
  const float kx = 1.0f / std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
  x = {x.x * kx, x.y * kx, x.z * kx};
  const Vector3 z{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x};
  Matrix44 m{{x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, position.x, position.y, position.z, 1}};
  return Spawn(templateId, m, false);
}

CParticleEffect* CParticleEffectManager::SpawnReplicatedEffect(uint32_t templateId, const Vector3& position) {
  return Spawn(templateId, Translation(position), true);
}

// --- Placed effects ---------------------------------------------------------

std::vector<bool> CParticleEffectManager::PreRunPlan() {
  std::vector<bool> refresh;
  for (float remaining = 10.0f; remaining > 0.0f; remaining -= kPreRunStep) {
    // A remainder of one step or less means the next subtraction ends the loop, so exactly one
    // flag is true and it is the last. The bounds are thus computed once, from the final state.
    refresh.push_back(!(remaining > kPreRunStep));
  }
  return refresh;
}

void CParticleEffectManager::CreateLevelEffect(const uint8_t* data, uint32_t length) {
  TraceCall("CParticleEffectManager::CreateLevelEffect");
  PlacedEffectRecord record;
  std::string error;
  if (!ReadPlacedEffectRecord(data, length, &record, &error)) {
    LOG_ERROR("effects", "%s level object file: %s; refused", levelName_.c_str(), error.c_str());
    return;
  }
  // 1.-3.
  CParticleEffect* effect = SpawnEffect(record.templateId, record.matrix.m);
  effect->SetNameHash(record.nameHash);
  placed_.push_back(effect);
  // This second reference belongs to the placed list. It keeps the effect valid there after the
  // spawned list drops it, and it makes UpdateList see a holder, so an endless placed effect goes
  // on emitting.
  effect->AddRef();
  // 4.
  effect->SetCollisionMode(record.collisionMode);
  effect->SetSeparation(record.separation);
  effect->SetForces(record.forceMask, record.forceScale);
  // 5. Ten seconds of history, seen from a frame just below the effect.
  const Vector3 at = effect->WorldPosition();
  const Matrix44 camera = Translation({at.x, at.y - 1.0f, at.z});
  for (bool refresh : PreRunPlan()) effect->Update(camera, kPreRunStep, refresh);
  ++placedCount_;
}

// --- Frame ------------------------------------------------------------------

void CParticleEffectManager::ReleaseEffect(CParticleEffect* effect) {
  // Detaching comes first because the parent holds a reference too; with only the list's reference
  // released, an attached effect would live on under its parent.
  effect->Detach();
  effect->Release();
}

void CParticleEffectManager::UpdateList(std::vector<CParticleEffect*>& list, const Matrix44& camera,
                                        float seconds, bool replicated) {
  const size_t n = list.size();
  // Plain effects take turns refreshing their bounds, and the turn moves on by one each step. The
  // modulo also brings the index back into range after the list has shrunk; an empty list resets
  // it to 0, avoiding a division by zero.
  if (!replicated) boundsIndex_ = n != 0 ? static_cast<uint32_t>((boundsIndex_ + 1) % n) : 0u;
  int budget = 5;
  std::vector<bool> finished(n, false);
  for (size_t i = 0; i < n; ++i) {
    CParticleEffect* e = list[i];
    // 1. Its holder updates it.
    if (e->ownerUpdated && e->RefCount() > 1) continue;
    // 2. An endless effect nobody holds dies out.
    const int32_t holders = e->RefCount() - (e->Parent() != nullptr ? 1 : 0);
    if (holders <= 1 && e->GetEmissionEnd() > kEndlessEmission) e->StopEmitting();
    // 3.-4.
    const bool refresh = replicated || i == boundsIndex_;
    const bool alive = e->Update(camera, seconds, refresh);
    if (!replicated) {
      // Moving the index on lets the next effect refresh in the same walk while budget remains.
      // With ten effects all updated here and the index at 1 after the advance above, effects 1 to
      // 4 refresh and move it on, effect 5 refreshes with the budget spent, and the index stays at
      // 5. The next step begins at 6, where the budget is already gone, and refreshes that one
      // alone.
      if (budget > 0 && i == boundsIndex_) boundsIndex_ = static_cast<uint32_t>((boundsIndex_ + 1) % n);
      --budget;
    }
    finished[i] = !alive;
  }
  // 5. Finished effects leave the list (after the walk, so positions stay).
  size_t kept = 0;
  // Survivors slide down in their old order, so effects keep their relative places; only the first
  // n entries are examined, matching the size of the finished flags.
  for (size_t i = 0; i < n; ++i) {
    if (finished[i]) {
      ReleaseEffect(list[i]);
    } else {
      list[kept++] = list[i];
    }
  }
  // Effects spawned during the walk (none today) stay behind the walked ones.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(n));
}

void CParticleEffectManager::Update(float seconds) {
  TraceCall("CParticleEffectManager::Update");
  // 1. Forces, in order; those that end leave the list and lose its
  //    reference.
  size_t kept = 0;
  // Forces step before the effects, so the effects of this frame meet the forces in their new
  // state. Survivors are packed to the front in order, and the resize cuts off the leftover slots,
  // whose pointers were either moved or released.
  for (size_t i = 0; i < forces_.size(); ++i) {
    CWindSource* source = forces_[i];
    if (source->Update(seconds)) {
      forces_[kept++] = source;
    } else {
      source->Release();
    }
  }
  forces_.resize(kept);
  const Matrix44 camera = CameraMatrix();
  // 2.-3.
  UpdateList(spawned_, camera, seconds, false);
  UpdateList(replicated_, camera, seconds, true);
}

void CParticleEffectManager::QueueEffects(const VornCamera* camera) {
  TraceCall("CParticleEffectManager::QueueEffects");
  // The queue holds plain pointers without references, so it is rebuilt for each drawn frame and
  // emptied in ReleaseAll.
  queued_.clear();
  CRenderer* renderer = GetRenderer();
  const Matrix44 viewProjection = renderer != nullptr ? renderer->CombinedMatrix() : Identity();
  for (const std::vector<CParticleEffect*>* list : {&spawned_, &replicated_}) {
    for (CParticleEffect* e : *list) {
      if (e->SpriteEmitters().empty()) continue;
      // Without a camera nothing is culled by view; effects with live sprites are all queued.
      if (camera != nullptr) {
        Matrix44 placed = e->world;
        const Vector4 centre = e->GetWorldCenter();
        placed.m[12] = centre.x;
        placed.m[13] = centre.y;
        placed.m[14] = centre.z;
        // The test works on a copy of the box. Its centre has already been put into the placed
        // matrix, so the copy's own frame and offset are cleared; otherwise they would be applied
        // a second time.
        OrientedBox box = e->box;
        box.frame = Identity();
        box.centreOffset = {0.0f, 0.0f, 0.0f};
        if (IsBoxInViewFrustum(&placed, &box, camera) < 0) continue;
      }
      if (e->CountSpriteParticles() == 0) continue;
      queued_.push_back({e, CParticleEffect::DepthKey(e->DepthOf(viewProjection))});
      if (renderer != nullptr) renderer->QueueSorted(e, queued_.back().key);
    }
  }
}

void CParticleEffectManager::PrepareForCamera() { QueueEffects(ParticleViewCamera()); }

void CParticleEffectManager::DrawMeshParticles(const VornCamera*) {
  TraceCall("CParticleEffectManager::DrawMeshParticles");
  meshParticlesDrawn = 0;
  for (const std::vector<CParticleEffect*>* list : {&spawned_, &replicated_}) {
    for (const CParticleEffect* e : *list) {
      for (const CParticleEmitter* emitter : e->MeshEmitters()) {
        // The renderer is dereferenced directly, so the mesh list must hold only emitters whose
        // template has one.
        meshParticlesDrawn += DrawModelParticles(*emitter->Template()->renderer, *emitter, e->world);
      }
    }
  }
}

int32_t CParticleEffectManager::CountHeatParticles() const {
  int32_t total = 0;
  for (const std::vector<CParticleEffect*>* list : {&spawned_, &replicated_}) {
    for (const CParticleEffect* e : *list) total += e->CountHeatParticles();
  }
  return total;
}

void CParticleEffectManager::DrawHeatParticles(const VornCamera* camera) {
  TraceCall("CParticleEffectManager::DrawHeatParticles");
  heatParticlesDrawn = 0;
  // The pass is told its total particle count up front, over both lists. When it does not begin,
  // the drawn count stays 0 and EndHeatPass is not called.
  if (!BeginHeatPass(CountHeatParticles())) return;
  const Matrix44 cameraMatrix = camera != nullptr ? camera->world : Identity();
  for (const std::vector<CParticleEffect*>* list : {&spawned_, &replicated_}) {
    for (const CParticleEffect* e : *list) {
      for (const CParticleEmitter* emitter : e->HeatEmitters())
        heatParticlesDrawn += FillHeatParticles(*emitter, e->world, cameraMatrix);
    }
  }
  EndHeatPass();
}

// --- Queries ----------------------------------------------------------------

bool CParticleEffectManager::SegmentBlocked(const Vector3& a, const Vector3& b, Vector3* blocker,
                                            Vector3* direction) const {
  for (const CParticleEffect* e : replicated_) {
    // The first effect in list order that blocks the segment answers, which need not be the one
    // nearest to its start.
    if (e->SegmentBlocked(a, b, blocker, direction)) return true;
  }
  return false;
}

bool CParticleEffectManager::SegmentBlocked(const Vector4* a, const Vector4* b, Vector4* blocker,
                                            Vector4* direction) {
  // A null end point counts as not blocked. The outputs are optional and are written only on a
  // hit: the point with w = 1, the direction with w = 0.
  if (a == nullptr || b == nullptr) return false;
  Vector3 point{0, 0, 0}, along{0, 0, 0};
  if (!SegmentBlocked(Vector3{a->x, a->y, a->z}, Vector3{b->x, b->y, b->z}, &point, &along)) return false;
  if (blocker != nullptr) *blocker = Vector4{point.x, point.y, point.z, 1.0f};
  if (direction != nullptr) *direction = Vector4{along.x, along.y, along.z, 0.0f};
  return true;
}

Vector3 CParticleEffectManager::GetWindAt(const Vector3& point) const {
  CParticle probe;
  probe.position = point;
  // The sources act one after another on the same probe, so their pushes add up in its drift; the
  // probe is local and no live particle is touched.
  for (const CWindSource* source : forces_) source->Apply(probe, 1.0f);
  return probe.drift;
}

// --- Forces -------------------------------------------------------------------

void CParticleEffectManager::AddForce(CWindSource* source) {
  // No reference is added, because the caller's own passes to the list; the caller must not
  // release it afterwards.
  if (source != nullptr) forces_.push_back(source);
}

void CParticleEffectManager::ReleaseForcesOfKind(int32_t kindMask) {
  size_t kept = 0;
  for (CWindSource* source : forces_) {
    // The whole mask has to be equal, not just share a bit: asking for 1 leaves a source with mask
    // 3 on the list.
    if (source->KindMask() == kindMask) {
      source->Release();
    } else {
      forces_[kept++] = source;
    }
  }
  forces_.resize(kept);
}

void CParticleEffectManager::ReleaseForces() {
  std::vector<CWindSource*> forces;
  // The member list is emptied before the first release, so code run by a release finds no pointer
  // to a source that is already gone.
  forces.swap(forces_);
  for (CWindSource* source : forces) source->Release();
}

CAmbientWind* CParticleEffectManager::LevelWind() const {
  for (CWindSource* source : forces_) {
    // The type check is what makes the static cast valid. The first match is returned without an
    // added reference, so it lasts only as long as the list or another holder keeps it.
    if (source->IsType(kTypeCAmbientWind)) return static_cast<CAmbientWind*>(source);
  }
  return nullptr;
}

// --- Snapshot ---------------------------------------------------------------

// Pass 4: a bit (0: no replicated effect); then the count in 8 bits and per
// effect its world position (3 x 32), its template id (32), its emitter count
// (8) and each top-level emitter's state. Pass 5 reads the same, spawning
// each effect again; an unknown template, an emitter count unlike the
// template chain's or a short stream refuses the read. The wind's share
// follows (CAmbientWind::WriteSnapshot).
bool CParticleEffectManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CParticleEffectManager::Serialize");
  if (pass == 4) {
    WriteReplicated(stream);
    CAmbientWind::WriteSnapshot(stream, *this);
    return true;
  }
  if (pass != 5) return true;
  // The wind follows the effects in the stream, so it is read only when the effects were read in
  // full; after a refusal the position would not be at the wind's start.
  return ReadReplicated(stream) && CAmbientWind::ReadSnapshot(stream, *this);
}

void CParticleEffectManager::WriteReplicated(CBitStream& stream) const {
  if (replicated_.empty()) {
    stream.WriteBool(false);
    return;
  }
  stream.WriteBool(true);
  // The limit matches the 8-bit count: 255 is the largest value that fits, and a count of 256
  // would be written as 0.
  const size_t n = std::min(replicated_.size(), kMaxReplicated);
  stream.WriteBits(static_cast<uint32_t>(n), 8);
  for (size_t i = 0; i < n; ++i) {
    const CParticleEffect* e = replicated_[i];
    // Position is enough to place the effect again, since replicated effects are spawned with
    // identity axes.
    const Vector3 p = e->WorldPosition();
    stream.WriteFloat(p.x);
    stream.WriteFloat(p.y);
    stream.WriteFloat(p.z);
    stream.WriteBits(e->TemplateId(), 32);
    stream.WriteBits(static_cast<uint32_t>(e->Emitters().size()) & 0xFFu, 8);
    e->WriteEmitters(stream);
  }
}

bool CParticleEffectManager::ReadReplicated(CBitStream& stream) {
  if (stream.GetPosition() >= stream.GetSize()) {
    LOG_ERROR("effects", "snapshot: the particle effects' share is missing");
    return false;
  }
  if (!stream.ReadBool()) return true;
  const uint32_t n = stream.ReadBits(8);
  for (uint32_t i = 0; i < n; ++i) {
    // The fixed part of a record is 136 bits: three floats, the id and the emitter count. Taking
    // the smaller of size and position keeps the unsigned subtraction from wrapping when the
    // position lies past the end.
    if (stream.GetSize() - std::min(stream.GetSize(), stream.GetPosition()) < 32 * 4 + 8) {
      LOG_ERROR("effects", "snapshot: replicated particle effect %u of %u cut short", i + 1, n);
      return false;
    }
    Vector3 p;
    p.x = stream.ReadFloat();
    p.y = stream.ReadFloat();
    p.z = stream.ReadFloat();
    const uint32_t id = stream.ReadBits(32);
    const uint32_t emitters = stream.ReadBits(8);
    const ParticleTemplate* t = FindTemplate(id);
    // Id, position and emitter count are all checked before the spawn, so a record refused by
    // these tests adds no effect. Effects from earlier records of the same read stay in the list.
    if (t == nullptr || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      LOG_ERROR("effects",
                "snapshot: replicated particle effect with template 0x%08X the level does not carry", id);
      return false;
    }
    if (static_cast<int32_t>(emitters) != TemplateChainLength(t)) {
      LOG_ERROR("effects",
                "snapshot: replicated particle effect 0x%08X has %u emitters, its template chain %d", id,
                emitters, TemplateChainLength(t));
      return false;
    }
    CParticleEffect* effect = SpawnReplicatedEffect(id, p);
    // The count is compared again because a full list yields an effect without emitters. Reading
    // adds to what is already alive: with 250 effects alive and 10 in the stream, the sixth comes
    // out empty and the read is refused.
    if (effect->Emitters().size() != emitters || !effect->ReadEmitters(stream)) {
      LOG_ERROR("effects", "snapshot: the emitters of replicated particle effect 0x%08X do not read", id);
      return false;
    }
  }
  return true;
}

// --- Teardown ---------------------------------------------------------------

void CParticleEffectManager::ReleaseAll() {
  // Every effect loses its emitters whoever holds it, so no particle list
  // outlives the pools; then the lists' references go.
  for (std::vector<CParticleEffect*>* list : {&placed_, &spawned_, &replicated_}) {
    // A placed effect still running is in two lists and gets this call twice, so DestroyEmitters
    // has to accept an effect that is already empty.
    for (CParticleEffect* e : *list) e->DestroyEmitters();
  }
  for (CParticleEffect* e : placed_) e->Release();
  placed_.clear();
  for (std::vector<CParticleEffect*>* list : {&spawned_, &replicated_}) {
    for (CParticleEffect* e : *list) ReleaseEffect(e);
    list->clear();
  }
  ReleaseForces();
  queued_.clear();
  // Renderers and links go only after the effects, whose emitters were built on these templates.
  // The id map is cleared before the set because its entries point into it.
  for (ParticleTemplate& t : templates_.templates) {
    if (t.renderer != nullptr) t.renderer->Release();
    t.renderer = nullptr;
    t.next = nullptr;
    t.child = nullptr;
  }
  map_.clear();
  templates_.Clear();
  boundsIndex_ = 0;
  replicatedFullLogged_ = false;
}

void CParticleEffectManager::Reset() {
  TraceCall("CParticleEffectManager::Reset");
  ReleaseAll();
  // The sweep follows ReleaseAll, which has by then given back the templates' renderer references.
  SweepParticleRendererCaches();
}

void CParticleEffectManager::ClearLists() {
  // Nothing may keep a particle list past the pools' reset.
  ReleaseAll();
  SweepParticleRendererCaches();
  CParticlePool::Get().ResetAll();
}
