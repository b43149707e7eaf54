#pragma once
// A vehicle fires one of its turret weapons at a point, or at the best
// target of its threat list: the turret swings onto the shot point, and
// once it is on target the action fires single cannon rounds with a pause
// between them, machine-gun bursts, or the smoke launcher's tubes fanned
// across SMOKE_ARC, and ends after its shot count (0 or less: when it is
// finished from outside). A vehicle without a turret fires nothing: the
// action ends at its first update.
//
// The request: value 1 the weapon mode (0 cannon, 1 machine gun, 2 smoke
// launcher), value 2 the shot count, floats 0 to 3 the burst time, the
// pause time, the burst spread and the pause spread, float 5 the sector
// value (a cosine) when given, flag 1 following the target, flag 2 turning
// the turret at the start.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"
#include "core/math/math_types.h"

class CAIActor;
struct CAIThreatEntry;
class CAIVehicle;
class CVehicle;

class CAIVehiclePointFireAction final
    : public TAIAction<CAIVehiclePointFireAction, CAIVehiclePointFireActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAIVehiclePointFireAction";
  static constexpr uint32_t kWeaponCannon = 0;
  static constexpr uint32_t kWeaponMachineGun = 1;
  static constexpr uint32_t kWeaponSmoke = 2;
  enum Phase : uint32_t { kReady = 0, kAiming = 1, kAboutToFire = 2, kFiring = 3 };
  // How far a blocked shot looks for the first obstacle.
  static constexpr float kBlockedShotLength = 100.0f;

  CAIAction* AsVehiclePointFire() override { return this; }
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // Passes 2 / 3 the target actor (an object reference); passes 4 / 5 the
  // phase, the burst and pause timers and the reserved word. A phase above
  // 3 or a timer that is no number refuses the load.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The fan of the smoke launcher's salvo: the shot point turned about the
  // firing tube's muzzle `muzzle` by a = h - 2 i h / (n - 1), h half of
  // `arc_degrees`; tube i of n (a launcher of one tube fires straight).
  static Vector3 SpreadSmokeAim(const Vector3& point, const Vector3& muzzle, int tube, int tubes, float arc_degrees);
  static float SmokeFanAngle(int tube, int tubes, float arc_degrees);

  // The number of shots fired so far (for the console and the tests).
  uint32_t shots_fired = 0;
  uint32_t phase = kReady;
  float burst_timer = 0.0f;
  float pause_timer = 0.0f;
  CAIActor* target_actor = nullptr;
  uint32_t reserved = 0;

 private:
  CAIVehicle* Actor() const;
  CVehicle* Vehicle() const;
  // Swings the turret from its position toward the point; whether it is on
  // target afterwards.
  bool SwingTo(CVehicle& vehicle, const Vector3& point) const;
  void FiringStep(float dt, CAIVehicle& actor, CVehicle& vehicle, CAIThreatEntry* entry, Vector3 shot);
  void AreaFire(float dt, CAIVehicle& actor, CVehicle& vehicle, CAIThreatEntry* entry);
};
