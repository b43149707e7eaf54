#pragma once
// The script of a vehicle (control kind 3). It keeps the vehicle's machine
// gun firing on its own at threats (auto-fire: three standing callbacks on
// the vehicle's busy and threat triggers), knows which vehicle behaviour
// controls the vehicle (mode 2 holds auto-fire back) and is the one way
// scripts, behaviours and the player's vehicle orders make the vehicle shoot
// at a point (FireAtPoint queues a point-fire action on the AI vehicle).
#include <cstdint>

#include "ai/actions/ai_action_handle.h"
#include "core/math/math_types.h"
#include "script/npc/entity_script.h"
#include "script/trigger.h"

class CAIVehicle;
class CVehicle;

class CVehicleScript : public CEntityScript {
 public:
  static const uint32_t kOnAutoFireCallback;
  static const uint32_t kOnResetAutoFireCallback;
  static const uint32_t kOnKillAutoFireCallback;
  // Auto-fire waits until more than this many seconds have passed since it
  // was last held back.
  static constexpr float kAutoFireQuietSeconds = 5.0f;
  // The length of the aiming ray.
  static constexpr float kAimRayLength = 100.0f;
  // Weapon slots of the vehicle.
  static constexpr int kCannon = 0;
  static constexpr int kMachineGun = 1;
  static constexpr int kSmokeLauncher = 2;

  ~CVehicleScript() override;
  const char* GetClassName() const override { return "CVehicleScript"; }
  CVehicleScript* AsVehicleScript() override { return this; }
  // CEntityScript's, then the controller in passes 2/3 and the quiet start,
  // the auto-fire handle and the armed bit in passes 4/5.
  void Serialize(CBitStream& stream, int pass) override;
  // CEntityScript's, the controller cleared, then mode 1 (which takes effect
  // only when the vehicle's core is already in the world).
  void Init(const CScriptCreationRecord& record) override;
  // Hides the vehicle while disabled, rebuilds the busy and threat triggers
  // and, with a machine gun, arms auto-fire and schedules its three rules
  // (the earlier ones cancelled first, so toggling never piles them up).
  void SetEnabled(bool enabled) override;
  // Mode 0 and 2 cancel every pending callback of the script; mode 1 restarts
  // the quiet time and schedules the auto-fire rules again.
  void OnAISuspended() override;
  void OnAIResumed() override;

  // The auto-fire rules; each answers whether it stays scheduled.
  bool OnAutoFire();
  bool OnResetAutoFire();
  bool OnKillAutoFire();

  // The behaviour that drives the vehicle (its own AI suspended meanwhile).
  CBehavior* GetController() const override { return controller_; }
  void SetController(CBehavior* controller) { controller_ = controller; }
  // The vehicle unit's world position (far outside any level without one)
  // and the vehicle's heading.
  Vector3 GetPosition() const override;
  Vector3 GetLookDirection() const override;

  // Fires at the target point: the vehicle's other actions but its path are
  // cancelled, the aim point is where a 100 m ray toward the target first
  // hits, the shot count follows the weapon, and a point-fire action is
  // queued and added. `cone` is the optional fire-cone cosine. Always true.
  bool FireAtPoint(const Vector3& target, const float* cone, int32_t count, int weapon, bool tracking,
                   CAIActionHandle* handle_out, bool steer);
  // Finishes the auto-fire action, restarts the quiet time (turret and armed)
  // and, with `snap`, turns the turret back to the hull's heading.
  void StopAutoFire(bool snap);
  // The player's vehicle orders: thin calls of StopAutoFire and FireAtPoint.
  void StopAction(bool snap) { StopAutoFire(snap); }
  void FireAt(const Vector3& aim_point, float value, uint32_t count, uint32_t fire_mode, bool tracking,
              uint32_t unused, uint32_t steer);

  CAIVehicle* AIVehicle() const;
  CVehicle* Vehicle() const;
  bool HasTurret() const;
  bool AutoFireArmed() const { return auto_fire_armed_; }
  void SetAutoFireArmed(bool armed) { auto_fire_armed_ = armed; }
  float QuietStart() const { return quiet_start_; }
  const CAIActionHandle& AutoFireAction() const { return auto_fire_action_; }
  const CTrigger& BusyTrigger() const { return busy_; }
  const CTrigger& ThreatTrigger() const { return threat_; }
  // Point-fire actions queued (by anyone) through FireAtPoint, and the
  // auto-fire stops asked for (whether the last one snapped the turret).
  uint32_t fire_requests = 0;
  uint32_t stop_requests = 0;
  bool last_stop_snapped = false;

 private:
  void ScheduleAutoFire();
  void RestartQuietTime();

  CBehavior* controller_ = nullptr;
  CTrigger busy_;
  CTrigger threat_;
  float quiet_start_ = 0.0f;
  CAIActionHandle auto_fire_action_ = CAIActionHandle::None();
  bool auto_fire_armed_ = false;
  // Whether SetEnabled has run at all (the first call always applies).
  bool enable_applied_ = false;
};
