#pragma once
// An ejected shell case: a tiny body with physics of its own. It flies out of
// the ejection port, falls, bounces off the world (one ray a frame), spins,
// comes to rest and lies there until the level's budget of cases is
// exceeded; then it has two seconds left, fading in the last one.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/memory/allocator.h"

class CShellCasing : public CMemObject {
 public:
  static constexpr float kExpirySeconds = 2.0f;
  static constexpr float kGravity = 2.0f;
  static constexpr float kFloor = -50.0f;
  // The landing cue and its one-in-eleven throttle.
  static constexpr const char* kLandingCue = "weapons::wpn_shell_case";
  static constexpr int32_t kBounceGap = 10;

  CShellCasing(const Vector3& port, const Matrix44& weapon, const Matrix44& portMatrix, float speed);
  // One frame; false when the case has ended. `overBudget` starts the
  // countdown; a countdown once started goes on.
  bool Update(float seconds, bool overBudget);
  void AddRef() { ++refs_; }
  void Release();

  bool CountingDown() const { return life_ != kExpirySeconds; }
  uint32_t BudgetFlags() const { return budgetFlags_; }
  const Matrix44& World() const { return world_; }
  float Opacity() const { return life_; }
  const Vector3& Position() const { return position_; }
  const Vector3& Velocity() const { return velocity_; }
  bool InFirstFlight() const { return (flags_ & kFirstFlight) != 0; }
  bool Resting() const { return (flags_ & kResting) != 0; }
  uint8_t RestCounter() const { return restCounter_; }

  // Live cases in the program, and the landing-sound counter (10 at each
  // level start, so the level's first landing is heard).
  static int32_t live;
  static int32_t bounceCounter;
  static uint32_t landingSounds;

 private:
  static constexpr uint8_t kFirstFlight = 0x01;
  static constexpr uint8_t kResting = 0x02;
  ~CShellCasing();
  void Step(float seconds);
  void Turn(float seconds);

  Matrix44 world_;
  Vector3 position_{};
  Vector3 velocity_{};
  Vector3 correction_{};
  uint8_t flags_ = kFirstFlight;
  uint8_t restCounter_ = 0;
  float life_ = kExpirySeconds;
  Vector3 spin_{};
  uint32_t budgetFlags_ = 0;
  int32_t refs_ = 1;
};
