#pragma once
// A placed prop: a level-of-detail object built from a 'PROP' record (or a
// 'SWPN' record for a stationary weapon). It instantiates its model, takes
// its transform, tint, fade distance, hit points, bodies and navigation
// footprint from the record, draws with its tint, keeps its body out of the
// physics world while hidden and, knocked loose after damage, burns with a
// timed effect and a looping sound at its model's effect point. Every frame
// it keeps its footprint in step with its body, turns its swinging parts
// (doors, hatches) and runs the effect's clock; all of it is saved.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "world/lod_object.h"

class CMountedWeapon;
class CNavCellRegion;
class CParticleEffect;
class CSoundHandle;
struct PropRecord;

inline constexpr uint32_t kTypeCProp = CrcStringConst("CProp");
// The model node the damage effect burns at.
inline constexpr uint32_t kPropEffectPointNode = 0xDE7E21F1u;
// The damage effect and its looping cue.
inline constexpr uint32_t kPropDamageEffect = 0x6CD4D76Au;
inline constexpr uint32_t kPropDamageCue = 0xE7049C99u;
// The node a stationary weapon's gun hangs on.
inline constexpr uint32_t kGunPositionNode = CrcStringConst("gun_position");
// Seconds of the full effect, and of the full and the lite effect together.
inline constexpr float kPropEffectFullSeconds = 30.0f;
inline constexpr float kPropEffectEndSeconds = 60.0f;

// One turning part of a prop.
struct CPartSwing {
  VornObject* node = nullptr;
  float angle = 0.0f;      // the total turn of one swing (radians)
  float time_left = 0.0f;  // seconds left in the current swing
  Vector3 axis{0.0f, 1.0f, 0.0f};
  float rate = 0.0f;  // signed radians per second
  uint8_t finished = 0;
  uint8_t closing = 0;
};

// Set whenever a prop re-places its navigation footprint; the world pass
// clears it once per frame.
extern uint8_t PropNavigationChanged;

class CProp : public CLODObject {
 public:
  CProp();
  ~CProp() override;

  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeCProp || CLODObject::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeCProp; }
  const char* GetClassName() const override { return "CProp"; }
  // The game object's state, then in pass 4 the effect, the part swings, the
  // region's mode and flag and the tint; pass 5 reads them back.
  void Serialize(CBitStream& stream, int pass) override;

  // Builds the prop from a decoded 'PROP' record; the template flag goes to
  // the model's instantiation.
  void Build(const PropRecord& record, bool templateFlag);
  // Build, then the mounted weapon named by the record (on "gun_position").
  void BuildStationaryWeapon(const PropRecord& record);

  // Draws with the prop's tint as the renderer's object tint.
  void Render(uint32_t mode) override;
  // The region's mode follows (1 shown, 0 hidden) and the body leaves the
  // physics world while hidden.
  void SetHidden(bool hidden) override;
  // Knocked loose: once; wakes the body, lets a flagged region go, takes the
  // body out of the world and, when damaged, starts the damage effect.
  bool ActivateBody() override;
  // The frame: footprint (a prop that slides off its anchor joins the AI
  // manager's obstacle props), part swings, damage effect.
  virtual void Update(float dt, bool forcePlace);
  // The obstacle step of a listed prop, once per AI frame: true when it has
  // settled (anchored again, its body slower than 0.2 or out of the world),
  // is destroyed or hidden, or has no region or body left to steer round;
  // the AI manager then takes it off its list.
  virtual bool StepObstacle();
  // Set while the prop is on the AI manager's obstacle list.
  void SetObstacleListed(bool listed) { obstacle_listed_ = listed ? 1 : 0; }
  virtual void LateUpdate() {}
  CMountedWeapon* GetMountedWeapon() const { return mounted_weapon_; }
  // False without a body; true once the physics layer has it back.
  virtual bool AddBodyToWorld(bool force);
  // False without a body or out of any world.
  virtual bool RemoveBodyFromWorld();

  // The damage effect: full (with its looping sound) or lite (silent).
  void StartDamageEffect(bool lite);
  void UpdateDamageEffect(float dt);

  // The part named `nodeHash`: a node below the prop's own (the prop itself
  // is no part of it, and hash 0, which ClosePart takes for every part,
  // names none); null when there is none.
  VornObject* FindPart(uint32_t nodeHash);
  // Starts a swing of the part `nodeHash` by `angle` at `rate`; false when
  // the model has no such part or a record for it exists.
  bool OpenPart(float rate, float angle, uint32_t nodeHash, const Vector3& axis);
  // Swings parts back (every part for hash 0): the rate given, or minus
  // the record's own for 0. True when a record changed.
  bool ClosePart(uint32_t nodeHash, float rate);
  // The characters' names for the same.
  bool OpenDoor(float rate, float angle, uint32_t nodeHash, const Vector3& axis) {
    return OpenPart(rate, angle, nodeHash, axis);
  }
  bool CloseDoor(uint32_t nodeHash, float rate) { return ClosePart(nodeHash, rate); }
  // Every moving part (hash 0), or the one named, turns back the way it
  // came (at the rate given, else its own reversed).
  bool ToggleDoors(uint32_t nodeHash, float rate) { return ClosePart(nodeHash, rate); }
  // One step of a record; false when it is done (closing and finished).
  bool StepPartSwing(CPartSwing& record, float dt);
  void UpdatePartSwings(float dt);

  CNavCellRegion* Region() const { return region_; }
  uint32_t Tint() const { return tint_; }
  void SetTint(uint32_t tint) { tint_ = tint; }
  bool HasEffectPoint() const { return has_effect_point_ != 0; }
  const Vector3& EffectPoint() const { return effect_point_; }
  CParticleEffect* Effect() const { return effect_; }
  CSoundHandle* EffectSound() const { return effect_sound_; }
  float EffectTimer() const { return effect_timer_; }
  bool EffectLite() const { return effect_lite_; }
  CList<CPartSwing>& Swings() { return swings_; }
  const Vector3& FootprintPosition() const { return footprint_position_; }

  // Turns a node by `angle` about `axis` (unnormalised) in front of its local
  // matrix and refreshes its world matrices.
  static void TurnNode(VornObject* node, float angle, const Vector3& axis);

 protected:
  void SetRegion(CNavCellRegion* region) { region_ = region; }

 private:
  void StopEffectSound();
  void DropEffect();
  void ForgetRegion();

  CList<CPartSwing> swings_;
  CNavCellRegion* region_ = nullptr;
  CMountedWeapon* mounted_weapon_ = nullptr;
  Vector3 last_position_{0.0f, 0.0f, 0.0f};
  Vector3 footprint_position_{0.0f, 0.0f, 0.0f};
  Vector3 footprint_heading_{0.0f, 0.0f, 0.0f};
  uint8_t has_effect_point_ = 0;
  Vector3 effect_point_{0.0f, 0.0f, 0.0f};
  CParticleEffect* effect_ = nullptr;
  CSoundHandle* effect_sound_ = nullptr;
  float effect_timer_ = 0.0f;
  bool effect_lite_ = false;
  uint32_t tint_ = 0;
  uint8_t obstacle_listed_ = 0;
};

// The level start's builders: decode the record body, refuse a short one
// (false, logged by the caller), build and hand the prop to the registry.
// The caller drops its creation reference.
CProp* BuildPropFromRecord(const uint8_t* body, uint32_t length);
CProp* BuildStationaryWeaponFromRecord(const uint8_t* body, uint32_t length);
