#pragma once
// The ambient animal emitters: a box of a level where buzzards, ravens or
// chickens are kept alive near the viewer but out of plain sight, and the
// state all of them share (the emitter list, the live counts per model, the
// units that frighten animals this frame, the frame and phase counters).
//
// Animals are presentation only: they take no object id, every draw comes
// from the particles' generator and the emitter's serializable part writes
// nothing, so no sync value, recording or save sees them.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/serial/serializable.h"
#include "effects/environment_effect.h"

class CBird;
class CGameObject;

// The box an ambient emitter keeps: the record's placement (rows X axis,
// Y axis, Z axis, origin), its half extents and their length.
struct AmbientPlacement {
  Matrix44 matrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  Vector3 half_extents{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
};

class CAmbientEmitter : public CEnvironmentEffect {
 public:
  // Spawn timer and interval both 2 x (1 + r).
  CAmbientEmitter();
  bool Update(float) override { return true; }
  void Draw(const VornCamera* camera) override = 0;

  const Matrix44& Matrix() const { return placement_.matrix; }
  Vector3 Origin() const { return Vector3{placement_.matrix.m[12], placement_.matrix.m[13], placement_.matrix.m[14]}; }
  Vector3 AxisX() const { return Vector3{placement_.matrix.m[0], placement_.matrix.m[1], placement_.matrix.m[2]}; }
  Vector3 AxisZ() const { return Vector3{placement_.matrix.m[8], placement_.matrix.m[9], placement_.matrix.m[10]}; }
  const Vector3& HalfExtents() const { return placement_.half_extents; }
  float SpawnTimer() const { return spawn_timer_; }
  float SpawnInterval() const { return spawn_interval_; }

 protected:
  AmbientPlacement placement_;
  float spawn_timer_ = 0.0f;
  float spawn_interval_ = 0.0f;
};

// What frightens animals: kinds of note and their margins about a box.
enum class BirdScare { kExplosion, kImpact, kHit };

class CBirdEmitter : public CAmbientEmitter, public CSerializable {
 public:
  static constexpr const char* kClassName = "CBirdEmitter";
  // Kind bits.
  static constexpr uint8_t kBuzzards = 1;
  static constexpr uint8_t kRavens = 2;
  static constexpr uint8_t kChickens = 4;
  static constexpr uint8_t kRats = 8;
  static constexpr uint8_t kHiddenFlock = 16;
  // Live animals per model in the whole level.
  static constexpr int32_t kMaxBuzzards = 8;
  static constexpr int32_t kMaxRavens = 24;
  static constexpr int32_t kMaxChickens = 32;
  static constexpr int32_t kMaxScarers = 64;

  // The three animal models, by name hash.
  static uint32_t BuzzardModel();
  static uint32_t RavenModel();
  static uint32_t ChickenModel();

  CBirdEmitter() = default;
  ~CBirdEmitter() override;

  // A new emitter of the type ("Buzzards", "Ravens", "Chickens" or "Rats"
  // by name hash) initialised over the box and appended to the impact
  // manager's first effect list.
  static CBirdEmitter* Create(const Matrix44& matrix, const Vector3& half_extents, uint32_t type_hash, uint8_t flag);
  // The kind bits of an emitter type, 0 for a type that is no bird emitter.
  static uint8_t KindOfType(uint32_t type_hash);

  void Init(const AmbientPlacement& placement);
  // Spawns while below its limit and undisturbed, updates its animals and
  // removes those that give up; always true.
  bool Update(float seconds) override;
  // The animals are drawn as level objects.
  void Draw(const VornCamera*) override {}

  // Takes the animal out of the level render and the emitter and drops the
  // emitter's reference.
  static void RemoveBird(CBirdEmitter* emitter, CBird* bird);

  // The serializable part: writes and reads nothing, outside the class table.
  uint32_t GetVersion() const override { return 5; }
  void Serialize(CBitStream&, int) override {}
  const char* GetClassName() const override { return kClassName; }
  int GetClassIndex() const override { return -1; }

  // A note of the kind at the point for every emitter whose box, widened by
  // the kind's margin (35, 25 or 15 m), holds it horizontally.
  static void NoteScare(BirdScare kind, const Vector3& point);
  // Fills the scarer list (soldier units, then vehicle units, 64 at most)
  // and advances the frame counter.
  static void CollectScarers();

  // The spawn limit by floor area: |hx x hz x 4| x (4 with the hidden
  // flock) x 0.15, the fraction dropped.
  int32_t Limit() const;
  // True when a unit counts as a scarer: its AI actor is active and it is
  // neither dead nor down.
  static bool UnitCounts(const CGameObject* unit, Vector3* position);

  uint8_t Kind() const { return kind_; }
  bool IsPointEmitter() const { return point_emitter_; }
  const CList<CBird*>& Birds() const { return birds_; }
  float TimeSinceDisturbance() const { return time_since_disturbance_; }
  bool Noted(BirdScare kind) const { return notes_[static_cast<int>(kind)].noted; }
  const Vector3& NotePoint(BirdScare kind) const { return notes_[static_cast<int>(kind)].point; }

  // The shared state.
  static const CList<CBirdEmitter*>& Emitters();
  static int32_t LiveCount(uint32_t model);
  static int32_t ScarerCount();
  static CGameObject* const* Scarers();
  static uint8_t FrameCounter();
  static uint8_t NextPhase();
  // Emptied at the impact manager's teardown (the emitters themselves go
  // with its effect lists); true when nothing is left behind.
  static void ResetShared();
  static bool SharedIsEmpty();

  // The candidate point passes: within 110 m of the camera, out of its view
  // cone within 75 m, 2.5 m from the emitter's animals and 7.5 m from every
  // unit that counts.
  bool IsSpawnPointFree(const Vector3& point) const;
  // Tries one animal of the model; true when one was made.
  bool SpawnBird(uint32_t model);

 private:
  struct Note {
    bool noted = false;
    Vector3 point{0.0f, 0.0f, 0.0f};
  };
  CList<CBird*> birds_;
  Note notes_[3];
  float time_since_disturbance_ = 0.0f;
  bool point_emitter_ = false;
  uint8_t kind_ = 0;
  bool listed_ = false;
};
