#pragma once
// The vehicle: a prop driven by its AI vehicle, built from a level's 'VHCL'
// record by the vehicle type the record names. The record starts as a prop's
// (placement, name, model, tint, outline, health, fade, flags); the model's
// physics template gives the chassis body, over which the vehicle builds its
// rig (wheels, suspension, engine, steering). Every frame the chassis places
// the vehicle and the rig places its wheel nodes. A vehicle whose physics
// block the rig cannot drive, or whose model has no chassis body, stands
// without a rig.
#include <cstdint>
#include <string>
#include <vector>

#include "physics/physical_vehicle.h"
#include "physics/vehicle_description.h"
#include "physics/vehicle_effects.h"
#include "world/prop.h"

inline constexpr uint32_t kTypeCVehicle = CrcStringConst("CVehicle");
// The one registered vehicle type.
inline constexpr uint32_t kVehicleTypeHash = CrcStringConst("vehicle");

class CVehicle : public CProp {
 public:
  CVehicle() : effects_(this), rig_(this) {}
  // The rig goes first (its action and phantom leave the physics world and
  // let go of the chassis), then the prop with its body.
  ~CVehicle() override;
  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeCVehicle || CProp::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeCVehicle; }
  const char* GetClassName() const override { return "CVehicle"; }

  // The early and late per-frame steps of the world registry: the prop's own
  // frame, then the wheel nodes follow the rig.
  void Update(float step_seconds, bool flag) override;
  void LateUpdate() override;
  // The prop's state; read back (pass 5), the next frame places the wheel
  // nodes from the rig even with the chassis asleep.
  void Serialize(CBitStream& stream, int pass) override;
  // What the vehicle's own share of a snapshot holds behind its prop's and
  // its rig's: the engine-sound flag, the state word and the destruction
  // state (8 bits each), and the three damage tallies (32 bits each).
  static constexpr uint32_t kDamageStateBits = 3 * 8 + 3 * 32;
  // Reads the share's tail written by Serialize's pass 4; a short or bad tail
  // (an unknown state, a destruction state that does not match it, a
  // negative tally) changes nothing, marks the load as failed and answers
  // false.
  bool ReadDamageState(CBitStream& stream);
  // Behind it: one bit per seat dummy "Dummy1".."Dummy4" the model has (its
  // hidden flag), the turret's seven values (gun elevation and its target,
  // turret yaw and its target, fire cooldown, elevation and yaw rates, 32
  // bits each), then the detected and invulnerable flags (a bit each). A
  // read refuses a value that is not finite (marking the load as failed).
  static constexpr uint32_t kSeatStateBits = 7 * 32 + 2;
  void WriteSeatState(CBitStream& stream) const;
  bool ReadSeatState(CBitStream& stream);
  // The value the consoles compare: the raw bits of the turret's seven
  // values and the state word XORed, with single bits for firing, for
  // invulnerable XOR detected, a turret node, a mounted weapon, and the XOR
  // of the five weapon slots' being filled.
  uint32_t GetChecksum() const;
  // How far a mission box reaches out round a vehicle tested inside it:
  // kTriggerMargin with a rig, none without.
  static constexpr float kTriggerMargin = 2.0f;
  float GetTriggerMargin() const { return HasRig() ? kTriggerMargin : 0.0f; }
  // Then, for a vehicle with a turret node: where the turret and its gun point
  // and are turning to, the point aimed at, the fire cooldown and the last
  // cannon and smoke shots (32-bit floats), the turret's returning and
  // at-rest flags (8 bits), and for each turret weapon the tube of its
  // salvo that fires next (8 bits) and its salvos fired (32 bits). A short
  // read, a value that is no number, an unknown flag or a tube past the
  // weapon's salvo changes nothing and answers false (logged).
  void WriteTurretState(CBitStream& stream) const;
  bool ReadTurretState(CBitStream& stream);

  // Builds the rig from the physics block over the vehicle's chassis body;
  // false (logged, the vehicle standing without a rig) when the block is
  // unusable or the model gave no dynamic chassis.
  bool BuildRig();
  bool HasRig() const { return rig_.IsBuilt(); }
  CPhysicalVehicle& Rig() { return rig_; }
  const CPhysicalVehicle& Rig() const { return rig_; }
  // Finds the four driven wheels' nodes in the model: "ltwheel0/1" and
  // "rtwheel0/1", else "wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr". Each
  // part keeps its axle and side, so a missing node leaves the others on
  // their own wheels.
  void FindWheelNodes();
  // Places each found wheel node where the rig's wheel is (the node's local
  // matrix in its parent's space). Runs when the chassis is awake, or once
  // after set-up and after a load.
  void SyncWheelNodes();
  int WheelNodeCount() const;
  VornObject* WheelNode(int axle, int side) const { return wheel_nodes_[(axle & 1) * 2 + (side & 1)]; }
  // The chassis's speed (m/s; 0 without a rig).
  float Speed() const;
  // --- Damage and destruction (vehicle_destruction.cpp) ---
  // Refused while invulnerable (kFlagInvulnerable).
  bool DamageAt(uint32_t typeMask, int32_t amount, const Vector3& point, int32_t weaponKind,
                CGameObject* attacker) override;
  // A destroyed vehicle is a kill of its unit by the attacker's; an armed
  // vehicle unit's also a line of the kill feed.
  void OnDestroyed(CGameObject* attacker, int32_t weaponKind) override;
  // The destruction: out of the physics world, guns silent, wheels hidden,
  // no controller, state destroyed, the explosion, the riders dead. False
  // when it already ran.
  bool ActivateBody() override;
  // What a wreck shows and keeps silent, as the destruction leaves it and a
  // loaded wreck takes it again: out of the physics world, guns silent,
  // wheels hidden, no controller, an engine that never starts again (its
  // stop cue only when asked).
  void ShowAsWreck(bool play_stop_cue);
  // The rig leaves and rejoins the physics world with the chassis.
  bool RemoveBodyFromWorld() override;
  bool AddBodyToWorld(bool force) override;
  // (100 hp - max + 1) / max, the maximum while immune.
  int HealthPercent() const;
  // A vehicle with a gun whose health falls below half: its crew leaves it.
  void Abandon();
  void KillRiders();
  // The soldiers lying downed under the vehicle (inside its chassis's box,
  // seen from above, within 2 m of its height) die: a recorded drive that
  // ends on them has run them over.
  void KillDownedSoldiersInside();
  Vector3 ChassisPosition() const;
  static constexpr uint32_t kFlagInvulnerable = 0x10;
  static constexpr uint32_t kVehicleExplosionEffect = CrcStringConst("vehicle_explosion");
  // The weapon of mounted-weapon slot 0 (null for an unarmed vehicle).
  CGameObject* MountedWeapon(int slot) const { return slot == 0 ? mounted_weapon_ : nullptr; }
  void SetMountedWeapon(CGameObject* weapon) { mounted_weapon_ = weapon; }

  // Passengers: a unit whose AI soldier is not out of action boards (it is
  // no longer on foot and rides this vehicle); false when refused.
  bool AddPassenger(CGameObject* unit);
  // The gunner check of a soldier manning the vehicle's gun is the boarding.
  bool HasLiveGunner(CGameObject* unit) { return AddPassenger(unit); }
  // The unit gets off: on foot again, riding nothing.
  void RemovePassenger(CGameObject* unit);
  // The passengers are the soldiers that ride this vehicle: each soldier's
  // own vehicle link (saved with the soldier) is the list's entry.
  bool HasPassenger(const CGameObject* unit) const;
  int PassengerCount() const;

  // --- Boarding at once (vehicle_boarding.cpp) ---
  // The seat dummies "Dummy1" to "Dummy4": a rider takes the first seat
  // nobody holds.
  static constexpr int kSeatDummies = 4;
  // Seat dummy 0..3 of the model ("Dummy1".."Dummy4"), or null.
  VornObject* SeatDummy(int index) const;
  // Seats the soldier at once, as a finished get-in clip leaves him: his
  // actions end, he is put at the free seat's dummy (the vehicle's own node
  // when the model lacks it), joins the crew (AddPassenger) and rides with
  // the vehicle through the get-in clip's ride event. Refused (false, `why`
  // saying why) for a soldier already riding, one out of action, a
  // destroyed vehicle or a full one.
  bool Board(class CHuman* rider, std::string* why);
  // The rider gets off at once: no longer riding, off the crew, on the
  // ground 2.5 m off the vehicle's left side. False (with `why`) for a
  // soldier who does not ride it.
  bool Leave(class CHuman* rider, std::string* why);
  static constexpr float kLeaveSideDistance = 2.5f;

  // On the move: the rig has a controller that drives (a drive controller
  // out of Idle, or a stream player), or its chassis rolls faster than
  // kMovingSpeed; false without a rig.
  bool IsMoving() const;
  static constexpr float kMovingSpeed = 0.3f;
  // Whether the rig's controller drives: a drive controller unless Idle,
  // any other controller; false without one.
  bool IsDriving() const;
  // Drives at `target` along the path's points in order (none: straight at
  // the target), through the rig's drive controller; false without a rig.
  bool DriveAlongPath(const Vector3& target, const std::vector<Vector3>& path);
  // The vehicle move action's call: the navigation path's points.
  bool DriveAlongPath(const Vector3& target, const class CNavPath* path);
  // The vehicle path action's hand-over: the path and the destination to
  // the drive controller, which drives them.
  bool DrivePath(const class CNavPath* path, const Vector3& destination) { return DriveAlongPath(destination, path); }

  // The vehicle's flag word: detected (the detected trigger takes it),
  // snapped to its world matrix, snapping no longer asked for by the get-in,
  // a driver seated.
  static constexpr uint32_t kFlagDetected = 0x1;
  static constexpr uint32_t kFlagSnapped = 0x40;
  static constexpr uint32_t kFlagSnapDone = 0x80;
  static constexpr uint32_t kFlagDriverSeated = 0x100;
  // The node its gun turns on; null for a vehicle without a turret (a
  // vehicle frame without a rig has none), which is no threat to a soldier
  // that looks after itself.
  class VornObject* turret_node = nullptr;
  bool HasTurretNode() const { return turret_node != nullptr; }

  // --- The turret and its weapons (vehicle_turret.cpp) ---
  // Firing; the turret returning to the hull's heading; at rest.
  static constexpr uint32_t kFlagFiring = 0x8;
  static constexpr uint32_t kFlagTurretReturning = 0x40;
  static constexpr uint32_t kFlagTurretAtRest = 0x80;
  static constexpr int kWeaponSlots = 5;
  static constexpr float kNoShotYet = -1000.0f;
  // The turret found under the model ("Turret", else "Humvee_Hatch" turning
  // four times as fast), its rates (the elevation a third of the yaw's) and
  // the weapons of a turret; at rest.
  void SetUpTurret(float yaw_rate);
  // Slot 0 "BRADLEY_CANNON" on a "Cannon" node, else "BMP_CANNON" on a
  // "BMP_Cannon" node; slot 1 the machine gun, slot 2 the smoke launcher;
  // one ammo pool of 99 rounds of kinds 14, 16 and 17 for all.
  void SetUpTurretWeapons();
  // The turret's targets from a world direction (normalised first).
  void AimTurret(const Vector3& direction);
  // Back to the hull's heading, then at rest.
  void CentreTurret();
  bool IsTurretTurning() const;
  bool IsTurretOnTarget() const;
  void UpdateTurret(float dt);
  void UpdateWeapons(float dt);
  // The turret's sounds: the start cue while it turns (held), the stop cue
  // once it has turned for more than kTurretStopCueTime.
  static constexpr uint32_t kTurretStartCue = CrcStringConst("vehicles::tank_turretstart");
  static constexpr uint32_t kTurretStopCue = CrcStringConst("vehicles::tank_turretstop");
  static constexpr float kTurretStopCueTime = 0.35f;
  static constexpr float kTurretSoundError = 0.02f;
  class CSoundHandle* turret_sound = nullptr;
  float turret_sound_time = 0.0f;
  // --- The running effects (vehicle_effects.cpp) ---
  CVehicleEffects& Effects() { return effects_; }
  const CVehicleEffects& Effects() const { return effects_; }
  // The effects' sound source (taken on first need), the turret's and the
  // machine gun's too.
  class CSoundSource* GetSoundSource() { return effects_.GetSoundSource(); }
  // Fires slot 0..4 at the point (any other slot is ignored); false when
  // the slot holds no weapon.
  bool FireAt(int slot, const Vector3& point, CGameObject* target);
  void CeaseFire();
  class CMountedWeapon* TurretWeapon(int slot) const {
    return slot >= 0 && slot < kWeaponSlots ? weapons_[slot] : nullptr;
  }
  // The hull's heading and pitch (radians).
  float HullYaw() const;
  float HullPitch() const;
  class VornObject* gun_node = nullptr;
  class VornObject* machine_gun_node = nullptr;
  class VornObject* smoke_node = nullptr;
  float turret_yaw = 0.0f;
  float target_yaw = 0.0f;
  float gun_elevation = 0.0f;
  float target_elevation = 0.0f;
  float yaw_rate = 0.0f;
  float elevation_rate = 0.0f;
  Vector3 target_point{0.0f, 0.0f, 0.0f};
  float fire_cooldown = 0.0f;
  float last_cannon_shot = kNoShotYet;
  float last_smoke_shot = kNoShotYet;

  uint32_t type_hash = 0;
  // The script group the vehicle was put in when an order reached it.
  uint32_t group_id = 0;
  // What the vehicle's damage handling keeps: its state (0 at rest, 1 and 2
  // under fire), its destruction state (0 intact) and three damage tallies:
  // the hit points lost to bullets, to ordnance and to the script's damage.
  uint32_t state_word = 0;
  static constexpr uint32_t kStateActive = 0;
  static constexpr uint32_t kStateAbandoned = 1;
  static constexpr uint32_t kStateDestroyed = 2;
  uint32_t destruction_state = 0;
  int32_t damage_tallies[3] = {0, 0, 0};
  // The flag word above, and the wheel-sync request (set at set-up and by a
  // load: the next frame places the wheel nodes even with the chassis asleep).
  uint32_t vehicle_flags = 0;
  static constexpr uint32_t kFlagSyncWheels = 0x4;
  uint32_t updates = 0;
  uint32_t late_updates = 0;
  // The physics block of the vehicle's record, read field by field; usable
  // only when it passed the checks a rig needs (else the vehicle stands
  // without a rig).
  VehiclePhysicsDescription physics;
  bool physics_usable = false;

 private:
  void StopTurretSound();
  CVehicleEffects effects_;
  CGameObject* mounted_weapon_ = nullptr;
  class CMountedWeapon* weapons_[kWeaponSlots] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  class CAmmoPool* ammo_pool_ = nullptr;
  void ReleaseTurretWeapons();
  CPhysicalVehicle rig_;
  // The driven wheels' nodes by axle * 2 + side (null when the model lacks
  // one); nodes of the vehicle's own model, which lives as long as it does.
  VornObject* wheel_nodes_[4] = {nullptr, nullptr, nullptr, nullptr};
};

// A vehicle type of the vehicle-type list: its hash and the maker of its
// vehicles from a 'VHCL' record.
struct CVehicleType {
  uint32_t type_hash = 0;
  CVehicle* (*create)(const uint8_t* record, uint32_t length) = nullptr;
};

// The AI soldier of a unit that may ride (null for anything else).
class CAISoldier* PassengerSoldier(const CGameObject* unit);

// True once after a vehicle's saved state did not read (a snapshot's load
// takes it and refuses the snapshot); clears it.
bool TakeVehicleLoadFault();

// The vehicle type of a hash, or null when none is registered.
const CVehicleType* FindVehicleType(uint32_t type_hash);
// The bytes a 'VHCL' record needs for the fields the vehicle's core reads
// (placement, name, type, side); the vehicle itself needs the whole record
// with its physics block (kVehicleFullRecordBytes).
inline constexpr uint32_t kVehicleRecordBytes = 122;
// The turret's turn rate (f32, rad/s) in a 'VHCL' record.
inline constexpr uint32_t kVehicleTurretRateOffset = 0x80;
