#pragma once
// The idle branch of a group soldier's goal tree, last in priority: what he
// does when nothing else applies, as his order's idle mode says. The branch
// builds one child for the mode; every child applies and does its work in
// Execute, which also arms his next decision.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/npc/member_goal.h"

inline constexpr uint32_t kIdlePatrol = CrcStringConst("Patrol");
inline constexpr uint32_t kIdlePatrolRun = CrcStringConst("Patrol_Run");
inline constexpr uint32_t kIdleWander = CrcStringConst("Wander");
inline constexpr uint32_t kIdleFollow = CrcStringConst("Follow");
inline constexpr uint32_t kIdleHostileLoc = CrcStringConst("HostileLoc");
static_assert(kIdlePatrol == 0x2174DB40u && kIdlePatrolRun == 0xA0DFCAE7u && kIdleWander == 0x9134E11Du);
static_assert(kIdleFollow == 0x40FA971Au && kIdleHostileLoc == 0x0C4E8482u);

class CMemberGoalIdle final : public CMemberGoal {
 public:
  // The one child of the order's idle mode (Wait for none or any other).
  void Init(CMemberSoldier* owner, const COrderParams& order) override;
  const char* Name() const override { return "CMemberGoalIdle"; }
};

// The common base: every idle goal applies.
class CMemberGoalIdleLeaf : public CMemberGoal {
 public:
  float Evaluate(uint8_t*) override { return 1.0f; }
  bool GetDestination(Vector3& out) const override {
    out = destination_;
    return has_destination_;
  }

 protected:
  // Decisions on a threat (while he has no target), when flanked (after the
  // flanked delay; when asked), on a grenade (when a grenade goal was
  // evaluated) and on an enemy close.
  void ScheduleReactionDecisions(bool flanked);
  // Wait's decisions: those, flanked included, and a 4.0-second timer.
  // Every idle goal that finds nothing to do falls back on these, so the
  // soldier always decides again.
  void ScheduleWaitDecisions();
  // A decision on a new timer of that many seconds.
  void ScheduleTimer(float seconds);
  // The path request with the move modes (locomotion, arrival pose), added
  // on the action's own channel; the point is claimed in the live group.
  void WalkTo(const Vector3& point, const Vector3& facing, int32_t locomotion);
  // Whether the soldier has a primary target of any kind.
  bool HasTarget() const;
  void NoteDestination(const Vector3& point) {
    destination_ = point;
    has_destination_ = true;
  }

  Vector3 destination_{0.0f, 0.0f, 0.0f};
  bool has_destination_ = false;
};

class CMemberGoalWait final : public CMemberGoalIdleLeaf {
 public:
  // Stops, then Wait's decisions.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalWait"; }
};

// Walks the idle path point after point: from the point he stands nearest
// (within 20.0; else the nearest free one, else 0) to the next, the last
// followed by the first.
class CMemberGoalPatrol final : public CMemberGoalIdleLeaf {
 public:
  void Init(CMemberSoldier* owner, const COrderParams& order) override;
  void Execute() override;
  const char* Name() const override { return "CMemberGoalPatrol"; }
  bool Runs() const { return run_ != 0; }
  // The index the last Execute walked to (-1: none).
  int32_t LastTarget() const { return last_target_; }

 private:
  uint8_t run_ = 0;
  int32_t last_target_ = -1;
};

// Strolls between random points of the idle path, never to the one he
// stands on (within 0.5).
class CMemberGoalWander final : public CMemberGoalIdleLeaf {
 public:
  void Init(CMemberSoldier* owner, const COrderParams& order) override;
  void Execute() override;
  const char* Name() const override { return "CMemberGoalWander"; }
  bool Runs() const { return run_ != 0; }
  int32_t LastTarget() const { return last_target_; }

 private:
  uint8_t run_ = 0;
  int32_t last_target_ = -1;
};

// Keeps within 10.0 of the leader the order names: farther away, takes
// cover within 10.0 of him.
class CMemberGoalFollow final : public CMemberGoalIdleLeaf {
 public:
  void Execute() override;
  const char* Name() const override { return "CMemberGoalFollow"; }
};

// Takes a firing position against the order's hostile locator: the nearest
// (HostileLoc) or a random (HostileLocRand) covered, free point of the
// order's path from which he can fire at it; cover round it without a path.
class CMemberGoalHostileLoc : public CMemberGoalIdleLeaf {
 public:
  void Execute() override;
  const char* Name() const override { return "CMemberGoalHostileLoc"; }

 protected:
  virtual bool Random() const { return false; }
};
class CMemberGoalHostileLocRand final : public CMemberGoalHostileLoc {
 public:
  const char* Name() const override { return "CMemberGoalHostileLocRand"; }

 protected:
  bool Random() const override { return true; }
};

// Walks off along the idle path and leaves play once within 1.5 of any of
// its points.
class CMemberGoalDespawn final : public CMemberGoalIdleLeaf {
 public:
  void Execute() override;
  const char* Name() const override { return "CMemberGoalDespawn"; }
};
