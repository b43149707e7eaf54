/*
 * Keeps small populations of ambient animals alive inside boxes of a level. Create builds an
 * emitter, Init lists it in the shared state, and Update spawns animals when the timer is due,
 * updates the living ones and drops those that give up. The live counts, the scarers and the
 * emitter list are shared, so the caps hold across the level. Updates hand the animals the list
 * that CollectScarers last filled, and a note from NoteScare lasts until the end of the emitter's
 * next update. ResetShared belongs after the emitters are destroyed, because their destructors
 * still count animals down.
 */
#include "effects/ambient/bird_emitter.h"

#include <cmath>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_presentation.h"
#include "effects/ambient/bird.h"
#include "effects/impacts/impact_manager.h"
#include "render/level_render.h"
#include "world/game_object.h"

namespace {

// Entries of scarers at scarer_count and beyond may be left from an earlier frame, so readers stop
// at the count. The frame and phase counters are bytes and wrap from 255 to 0.
struct BirdShared {
  CList<CBirdEmitter*> emitters;
  int32_t buzzards = 0;
  int32_t ravens = 0;
  int32_t chickens = 0;
  CGameObject* scarers[CBirdEmitter::kMaxScarers] = {};
  int32_t scarer_count = 0;
  uint8_t frame = 0;
  uint8_t phase = 0;
};

// A function-local static is built on first use, so it does not depend on the order in which
// globals are initialised.
BirdShared& Shared() {
  static BirdShared shared;
  return shared;
}

// Hands out the counter itself so that callers can raise or lower it in place. The null for
// another model is what makes SpawnBird refuse it.
int32_t* LiveCountOf(uint32_t model) {
  BirdShared& s = Shared();
  if (model == CBirdEmitter::BuzzardModel()) return &s.buzzards;
  if (model == CBirdEmitter::RavenModel()) return &s.ravens;
  if (model == CBirdEmitter::ChickenModel()) return &s.chickens;
  return nullptr;
}

float Margin(BirdScare kind) {
  switch (kind) {
    case BirdScare::kExplosion: return 35.0f;
    case BirdScare::kImpact: return 25.0f;
    case BirdScare::kHit: return 15.0f;
  }
  return 0.0f;
}

}  // namespace

CAmbientEmitter::CAmbientEmitter() {
  const float r = AmbientRandom();
  // With r = 0.5 both values are 3 seconds. CBirdEmitter::Init overwrites them.
  spawn_timer_ = 2.0f * (1.0f + r);
  spawn_interval_ = spawn_timer_;
}

uint32_t CBirdEmitter::BuzzardModel() {
  static const uint32_t hash = CrcString(0, "ch_buzzard_01");
  return hash;
}
uint32_t CBirdEmitter::RavenModel() {
  static const uint32_t hash = CrcString(0, "ch_raven_01");
  return hash;
}
uint32_t CBirdEmitter::ChickenModel() {
  static const uint32_t hash = CrcString(0, "ch_chicken_01");
  return hash;
}

uint8_t CBirdEmitter::KindOfType(uint32_t type_hash) {
  if (type_hash == CrcStringConst("Buzzards")) return kBuzzards;
  if (type_hash == CrcStringConst("Ravens")) return kRavens;
  if (type_hash == CrcStringConst("Chickens")) return kChickens;
  // Update has no model for this bit, so a rat emitter is listed like the others but spawns
  // nothing.
  if (type_hash == CrcStringConst("Rats")) return kRats;
  return 0;
}

CBirdEmitter* CBirdEmitter::Create(const Matrix44& matrix, const Vector3& half_extents, uint32_t type_hash,
                                   uint8_t flag) {
  CBirdEmitter* emitter = nullptr;
  {
    // The emitter is no object of the game: it takes no id, so the objects
    // made after it keep theirs with or without animals.
    CSerializableIdsOff ids_off;
    emitter = new CBirdEmitter();
  }
  AmbientPlacement placement;
  placement.matrix = matrix;
  placement.half_extents = half_extents;
  placement.radius = vec3::Length(half_extents);
  emitter->Init(placement);
  // The kind can be set after Init because the Update(0) in there cannot spawn: the time since a
  // disturbance is still 0.
  emitter->kind_ = static_cast<uint8_t>(KindOfType(type_hash) | (flag != 0 ? kHiddenFlock : 0));
  CImpactManager::Get().AddEnvironmentEffect(emitter);
  return emitter;
}

void CBirdEmitter::Init(const AmbientPlacement& placement) {
  placement_ = placement;
  // A repeated Init must not list the emitter twice, or NoteScare would visit it twice.
  if (!listed_) {
    Shared().emitters.PushBack(this);
    listed_ = true;
  }
  time_since_disturbance_ = 0.0f;
  for (Note& note : notes_) note.noted = false;
  point_emitter_ = placement.half_extents.x < 1.0f && placement.half_extents.z < 1.0f;
  // A point emitter waits 35 to 65 seconds between tries, a box 1 to 2. The random start of the
  // timer keeps emitters made together from spawning in step.
  spawn_interval_ = point_emitter_ ? 35.0f + 30.0f * AmbientRandom() : 1.0f + AmbientRandom();
  spawn_timer_ = std::fmod(AmbientRandom(), spawn_interval_);
  Update(0.0f);
}

CBirdEmitter::~CBirdEmitter() {
  // Leaving the shared list first keeps NoteScare from reaching a destroyed emitter. RemoveBird
  // then unlinks the head on each pass, which ends the loop and lowers the live counts.
  if (listed_) Shared().emitters.Remove(this);
  listed_ = false;
  while (CListNode<CBird*>* node = birds_.Head()) RemoveBird(this, node->value);
  birds_.Clear();
}

int32_t CBirdEmitter::Limit() const {
  const float area = std::fabs(placement_.half_extents.x * placement_.half_extents.z * 4.0f);
  const float dense = (kind_ & kHiddenFlock) != 0 ? 4.0f : 1.0f;
  // Half extents of 10 by 5 give 200 of area and a limit of 30, or 120 with the hidden flock. The
  // negated comparison below also catches NaN, which ends up as 0.
  const float limit = area * dense * 0.15f;
  // Boxes beyond reason hold no more than an int does.
  if (!(limit < 2.0e9f)) return limit > 0.0f ? 2000000000 : 0;
  return static_cast<int32_t>(limit);
}

bool CBirdEmitter::Update(float seconds) {
  time_since_disturbance_ += seconds;
  // A long step can be due more than once: a timer of 3.2 with an interval of 1.5 makes two tries
  // and leaves 0.2.
  while (!(spawn_timer_ < spawn_interval_)) {
    // The comparison is strict, so an emitter with a limit of 0 can still hold one animal. Leaving
    // the loop here keeps the timer running up, so tries missed while full are made up once an
    // animal goes.
    if (birds_.Count() > Limit()) break;
    // Within a second of a disturbance the try is used up without an animal.
    if (time_since_disturbance_ >= 1.0f) {
      uint32_t candidates[3];
      uint32_t n = 0;
      if ((kind_ & kBuzzards) != 0) candidates[n++] = BuzzardModel();
      if ((kind_ & kRavens) != 0) candidates[n++] = RavenModel();
      if ((kind_ & kChickens) != 0) candidates[n++] = ChickenModel();
      // For a rat emitter n is 0, which would divide by zero in the modulo.
      if (n > 0) SpawnBird(candidates[AmbientRandomU32() % n]);
    }
    spawn_timer_ -= spawn_interval_;
  }
  const BirdShared& s = Shared();
  for (CListNode<CBird*>* node = birds_.Head(); node != nullptr;) {
    CBird* bird = node->value;
    // Step on before the update, since RemoveBird unlinks this node.
    node = node->next;
    if (!bird->Update(s.scarers, s.scarer_count, seconds)) RemoveBird(this, bird);
  }
  // Cleared after the animals' updates, so the notes are still there while they react.
  for (Note& note : notes_) note.noted = false;
  spawn_timer_ += seconds;
  return true;
}

bool CBirdEmitter::SpawnBird(uint32_t model) {
  int32_t* live = LiveCountOf(model);
  if (live == nullptr) return false;
  // Past the null test the model is one of the three, so the last branch means chickens.
  const int32_t cap = model == BuzzardModel() ? kMaxBuzzards : model == RavenModel() ? kMaxRavens : kMaxChickens;
  if (*live >= cap) return false;
  const Vector3 origin = Origin();
  Vector3 point = origin;
  bool found = false;
  if (point_emitter_) {
    found = IsSpawnPointFree(origin);
  } else {
    const Vector3 ax = AxisX();
    const Vector3 az = AxisZ();
    for (int attempt = 0; attempt < 5 && !found; ++attempt) {
      const float a = 2.0f * AmbientRandom() - 1.0f;
      const float b = 2.0f * AmbientRandom() - 1.0f;
      // Keeps the point a metre inside the edge: a half extent of 10 gives offsets from -9 to 9.
      const float along_z = (placement_.half_extents.z - 1.0f) * a;
      const float along_x = (placement_.half_extents.x - 1.0f) * b;
      point = vec3::Add(vec3::Add(origin, vec3::Scale(az, along_z)), vec3::Scale(ax, along_x));
      found = IsSpawnPointFree(point);
    }
  }
  if (!found) return false;
  CBird* bird = nullptr;
  {
    CSerializableIdsOff ids_off;
    bird = new CBird();
  }
  // RemoveBird counts down by the bird's own Model(), which therefore has to stay the model
  // counted here.
  ++*live;
  bird->Init(model, point, this);
  birds_.PushBack(bird);
  CLevelRender::Get().AddObject(bird, 4);
  return true;
}

bool CBirdEmitter::UnitCounts(const CGameObject* unit, Vector3* position) {
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  if (actor == nullptr || !actor->IsActive() || actor->IsDead() || actor->IsDown()) return false;
  if (position != nullptr) *position = actor->GetPosition();
  return true;
}

bool CBirdEmitter::IsSpawnPointFree(const Vector3& point) const {
  Vector3 eye;
  Vector3 forward;
  // No viewer, no animals: they exist only where someone could see them.
  if (!AmbientViewer(&eye, &forward)) return false;
  const Vector3 d = vec3::Sub(point, eye);
  const float d2 = vec3::Dot(d, d);
  if (d2 >= 12100.0f) return false;
  // The dot of 0.5 is a cone of 60 degrees to each side of the view. Between 75 and 110 m a point
  // passes even in front of the camera.
  if (d2 <= 5625.0f && vec3::Dot(vec3::Unit(d), forward) >= 0.5f) return false;
  for (const CBird* bird : birds_)
    if (vec3::DistanceSquared(bird->Position(), point) < 6.25f) return false;
  const BirdShared& s = Shared();
  for (int32_t i = 0; i < s.scarer_count; ++i) {
    Vector3 p;
    // UnitCounts fills p only when it returns true, so the distance test must stay on the right of
    // the &&.
    if (UnitCounts(s.scarers[i], &p) && vec3::DistanceSquared(p, point) < 56.25f) return false;
  }
  return true;
}

void CBirdEmitter::RemoveBird(CBirdEmitter* emitter, CBird* bird) {
  // The membership test makes a second removal of the same bird do nothing, so its model is not
  // counted down twice.
  if (emitter == nullptr || bird == nullptr || emitter->birds_.Find(bird) == nullptr) return;
  CLevelRender::Get().RemoveObject(bird);
  emitter->birds_.Remove(bird);
  // The model is read before Release, which may destroy the bird.
  if (int32_t* live = LiveCountOf(bird->Model())) --*live;
  bird->Release();
}

void CBirdEmitter::NoteScare(BirdScare kind, const Vector3& point) {
  const float margin = Margin(kind);
  for (CBirdEmitter* emitter : Shared().emitters) {
    const Vector3 origin = emitter->Origin();
    const Vector3& h = emitter->placement_.half_extents;
    // Measured along the world's X and Z, without height. A box with half extents of 10 m notes an
    // impact less than 35 m from its origin on both axes. A later note of the same kind replaces
    // the point.
    if (std::fabs(point.x - origin.x) < h.x + margin && std::fabs(point.z - origin.z) < h.z + margin) {
      Note& note = emitter->notes_[static_cast<int>(kind)];
      note.noted = true;
      note.point = point;
      emitter->time_since_disturbance_ = 0.0f;
    }
  }
}

void CBirdEmitter::CollectScarers() {
  BirdShared& s = Shared();
  ++s.frame;
  const CAIManager& ai = CAIManager::Get();
  // Vehicles get the room the soldiers leave: 50 soldiers leave 14 places.
  s.scarer_count = ai.GetSoldierUnits(s.scarers, kMaxScarers);
  if (s.scarer_count < kMaxScarers)
    s.scarer_count += ai.GetVehicleUnits(s.scarers + s.scarer_count, kMaxScarers - s.scarer_count);
}

const CList<CBirdEmitter*>& CBirdEmitter::Emitters() { return Shared().emitters; }
int32_t CBirdEmitter::LiveCount(uint32_t model) {
  const int32_t* live = LiveCountOf(model);
  return live != nullptr ? *live : 0;
}
int32_t CBirdEmitter::ScarerCount() { return Shared().scarer_count; }
CGameObject* const* CBirdEmitter::Scarers() { return Shared().scarers; }
uint8_t CBirdEmitter::FrameCounter() { return Shared().frame; }
// Counts up before returning, so the first phase after a reset is 1.
uint8_t CBirdEmitter::NextPhase() { return ++Shared().phase; }

void CBirdEmitter::ResetShared() {
  BirdShared& s = Shared();
  // The emitters left the list with their effect lists; a test's emitter
  // that was never listed leaves nothing.
  s.emitters.Clear();
  s.buzzards = s.ravens = s.chickens = 0;
  // Clears the whole array and not just the slots in use, because SharedIsEmpty looks at each
  // slot.
  for (CGameObject*& unit : s.scarers) unit = nullptr;
  s.scarer_count = 0;
  s.frame = 0;
  s.phase = 0;
}

bool CBirdEmitter::SharedIsEmpty() {
  const BirdShared& s = Shared();
  if (s.emitters.Count() != 0 || s.buzzards != 0 || s.ravens != 0 || s.chickens != 0 || s.scarer_count != 0)
    return false;
  for (const CGameObject* unit : s.scarers)
    if (unit != nullptr) return false;
  return true;
}
