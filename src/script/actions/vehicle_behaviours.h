#pragma once
// The vehicle behaviours of the mission scripts that drive and fire a
// vehicle, each on the vehicle behaviour base (which finds the vehicle by
// "Unit" and takes it over from its script):
//   CVehStatic           holds the vehicle where it is and fires: at a unit,
//                        at any threat, or in turn at a path's points or at
//                        one named point
//   CVehicleMoveToPoint  drives to a named point, sets a manual trigger on
//                        arrival
//   CVehicleStop         brakes and drops the vehicle's drive program
//   CVehBMP              a turreted vehicle that hunts on its own: sweeps
//                        while it sees nobody, engages its primary target
//                        (aim, wait for the target to stop, on target, fire
//                        the cannon 4 s later) and is stunned by explosions
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"
#include "script/npc/behaviour/behavior_vehicle.h"
#include "script/trigger.h"

struct CWaypointPath;
struct CNamedPoint;

class CVehStatic final : public CBehaviorVehicle {
 public:
  static const uint32_t kOnAttackCallback;
  static const uint32_t kOnFireAtNextPointCallback;
  static const uint32_t kOnEnemyDownCallback;
  static constexpr float kPointSeconds = 10.0f;
  static constexpr float kCannonRepeatSeconds = 10.0f;

  ~CVehStatic() override;
  const char* GetClassName() const override { return "CVehStatic"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnActivate() override;
  void Activate(bool on) override;
  // The sight of the target and the point timer, held between the attacks.
  std::vector<CTrigger*> HeldConditions() override { return {&see_, &fire_timer_}; }
  std::string DescribeState() const override;

  bool OnAttack();
  bool OnFireAtNextPoint();
  bool OnEnemyDown();

  int32_t PointIndex() const { return point_index_; }
  uint32_t TargetName() const { return target_; }

 private:
  CTrigger NotBusy() const;

  uint32_t target_ = 0;
  const CWaypointPath* target_path_ = nullptr;
  const CNamedPoint* target_point_ = nullptr;
  int32_t point_index_ = 0;
  uint8_t cease_fire_ = 0;
  uint8_t use_cannon_ = 0;
  CTrigger see_;
  CTrigger fire_timer_;
};

class CVehicleMoveToPoint final : public CBehaviorVehicle {
 public:
  static const uint32_t kOnFinishCallback;
  const char* GetClassName() const override { return "CVehicleMoveToPoint"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  std::string DescribeState() const override;
  bool OnFinish();
  const Vector3& Destination() const { return destination_; }

 private:
  uint32_t manual_ = 0;
  Vector3 destination_{0.0f, 0.0f, 0.0f};
};

class CVehicleStop final : public CBehaviorVehicle {
 public:
  const char* GetClassName() const override { return "CVehicleStop"; }
  void Activate(bool on) override;
  std::string DescribeState() const override;
};

class CVehBMP final : public CBehaviorVehicle {
 public:
  static const uint32_t kOnRotateTurretCallback;
  static const uint32_t kOnSeeSoldiersCallback;
  static const uint32_t kOnDontSeeSoldiersCallback;
  static const uint32_t kOnSoldiersStoppedCallback;
  static const uint32_t kOnAimedCallback;
  static const uint32_t kOnFireCallback;
  static const uint32_t kOnExplosionCallback;
  static const uint32_t kOnRecoverCallback;
  static const uint32_t kOnAttackTriggerChangeCallback;
  static constexpr float kSweepSeconds = 6.0f;
  static constexpr float kAimWaitSeconds = 0.5f;
  static constexpr float kFireWaitSeconds = 4.0f;
  static constexpr float kExplosionRange = 3.0f;
  // The most attack triggers a saved share may carry (its 8-bit count).
  static constexpr uint32_t kMaxAttackTriggers = 255;

  // The states the console shows.
  enum class State : uint8_t { kIdle, kSweeping, kEngaging, kAiming, kFiring, kStunned };

  ~CVehBMP() override;
  const char* GetClassName() const override { return "CVehBMP"; }
  // CBehaviorVehicle's; the reference passes add the attack triggers (an
  // 8-bit count, then each as an object reference). A count the bits left
  // cannot hold refuses the load (the list is left empty).
  void Serialize(CBitStream& stream, int pass) override;
  void ReadParam(const char* key, const char* value) override;
  bool OnActivate() override;
  void Activate(bool on) override;
  // The explosion watch and the two timers, held between the callbacks
  // (the stun timer waits unscheduled until a hit).
  std::vector<CTrigger*> HeldConditions() override { return {&explosion_, &stun_timer_, &sweep_timer_}; }
  std::string DescribeState() const override;

  bool OnRotateTurret();
  bool OnSeeSoldiers();
  bool OnDontSeeSoldiers();
  bool OnSoldiersStopped();
  bool OnAimed();
  bool OnFire();
  bool OnExplosion();
  bool OnRecover();
  bool OnAttackTriggerChange();

  State CurrentState() const { return state_; }
  float DownTime() const { return down_time_; }
  float FovDot() const { return fov_dot_; }
  const Vector3& AimVector() const { return aim_; }
  std::vector<CTrigger>& AttackTriggers() { return attack_triggers_; }
  uint32_t sweeps = 0;
  uint32_t shots = 0;
  uint32_t stuns = 0;

 private:
  void RearmWatch();
  void RestartSweep();
  void AimAlong(const Vector3& aim);
  void CancelVehicleActions();

  CTrigger explosion_;
  CTrigger stun_timer_;
  CTrigger sweep_timer_;
  float down_time_ = 5.0f;
  float fov_dot_ = -1.0f;
  CCore* target_ = nullptr;
  Vector3 aim_{0.0f, 0.0f, 0.0f};
  std::vector<CTrigger> attack_triggers_;
  CExpression* current_attack_ = nullptr;
  State state_ = State::kIdle;
};
