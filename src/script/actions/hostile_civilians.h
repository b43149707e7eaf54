#pragma once
// Civilians turned against the soldiers:
//   CCivRockThrowers ("[CCivRockThrowersDescriptor]") makes its civilians
//                    throw rocks at the members of a target group whenever
//                    they see one: see -> throw action -> action ended ->
//                    see again, each civilian on its own chain of callbacks
//                    (the civilian's core is each record's argument)
//   CCivOpforSpy     ("[CCivOpforSpyDescriptor]") names up to four
//                    civilians of whom one, drawn when the script is
//                    enabled, is the spy who runs to a named point
#include <cstdint>

#include "cinematics/shared_event.h"
#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/actions/civ_behaviour.h"
#include "script/behaviour_params.h"
#include "script/script.h"

class CCore;

class CCivRockThrowers final : public CCivBehavior {
 public:
  static const uint32_t kOnSeeCallback;
  static const uint32_t kOnThrowCallback;
  static const uint32_t kOnReleaseCallback;
  static const uint32_t kOnIdleCallback;
  static constexpr uint32_t kThrowEvent = CrcStringConst("EVENT_Throw");
  static constexpr const char* kThrowClip = "civ_std_throw004";
  static constexpr float kReleaseSeconds = 0.8f;

  CCivRockThrowers() { SetSettings(false, false, false); }
  ~CCivRockThrowers() override;
  const char* GetClassName() const override { return "CCivRockThrowers"; }
  // "Targets" after the civilian keys.
  void ReadParam(const char* key, const char* value) override;
  // On: the units once, then attached. Off only stores the flag (the
  // civilians stay).
  void Activate(bool on) override;
  // No side is hostile to a thrower: it throws at whom it is told to.
  bool OverridesHostileMask() const override { return true; }
  uint32_t GetHostileMask() const override { return 0; }
  // A civilian starts or ends its see -> throw chain; the throw event is
  // held from the first thrower to the last.
  void OnUnitJoined(CCore* core) override;
  void OnUnitLeft(CCore* core) override;
  std::string DescribeState() const override;

  // The velocity of a rock thrown with the facing and the fraction drawn:
  // (facing + (0, 0.2, 0)) x (4.0 x fraction + 5.0).
  static Vector3 ThrowVelocity(const Vector3& facing, float fraction);

  bool OnSee();
  bool OnThrow();
  bool OnRelease();
  bool OnIdle();

  uint32_t TargetsName() const { return targets_; }
  int32_t ThrowerCount() const { return thrower_count_; }
  const CCinematicHandle& ThrowEvent() const { return throw_event_; }

 private:
  void WatchForTargets(CCore* thrower);

  uint32_t targets_ = 0;
  CCinematicHandle throw_event_;
  int32_t thrower_count_ = 0;
};

class CCivOpforSpy final : public CScript {
 public:
  static const uint32_t kOnSeeEnemyCallback;
  static const uint32_t kOnArrivedCallback;
  static constexpr int kCandidates = 4;

  // Saved as a plain script: only the enabled bit.
  const char* GetClassName() const override { return "CScript"; }
  void ReadParam(const char* key, const char* value) override;
  // Draws the spy among the candidates that name scripts (the flag is not
  // looked at).
  void Activate(bool on) override;
  virtual bool OnActivate() { return true; }

  bool OnSeeEnemy();
  bool OnArrived();

  int32_t Spy() const { return spy_; }
  bool UsesTriggerList() const { return use_trigger_list_ != 0; }
  const BehaviourTriggerList& Triggers() const { return triggers_; }
  uint32_t Candidate(int index) const { return index >= 0 && index < kCandidates ? candidates_[index] : 0; }
  uint32_t LocationName() const { return location_; }

 private:
  uint8_t use_trigger_list_ = 0;
  BehaviourTriggerList triggers_;
  uint32_t candidates_[kCandidates] = {0, 0, 0, 0};
  uint32_t location_ = 0;
  int32_t spy_ = -1;
};
