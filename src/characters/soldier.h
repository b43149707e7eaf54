#pragma once
// The soldier character: a human of the class table (so that a loaded
// snapshot can create it again) animated from the "soldier" animation set.
// Its skeleton set-up binds the body model, finds its bone and detail nodes,
// gives it its head and starts the idle loop of its pose; its update plays
// the command queue, poses the bones and steps the body's detail.
#include <cstdint>

#include "characters/human.h"

inline constexpr uint32_t kTypeCSoldier = CrcStringConst("CSoldier");
inline constexpr uint32_t kSoldierSetHash = CrcStringConst("soldier");

class CSoldier : public CHuman {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CSoldier"; }
  int GetClassIndex() const override { return ClassIndex(); }
  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeCSoldier || CHuman::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeCSoldier; }

  ClipHandle FindClip(uint32_t clipHash) override;
  CHuman* AsSoldierHuman() override { return this; }
  void SetAimAngle(float value) override { aim_angle_ = value; }
  void Update(float dt) override;
  void SetIdlePose() override;

  // The skeleton set-up: the body (set "soldier", model `modelHash`, node
  // "soldier"), the bone and head nodes, the head, then the idle loop of
  // pose 0 (or `idleClip` when given).
  bool InitSkeleton(uint32_t modelHash, uint32_t headModelHash, uint32_t idleClip = 0);
  // The idle loop of a pose (0 to 3 here); a null handle when the set lacks it.
  ClipHandle IdleClip(int32_t pose);

  float aim_angle_ = 0.0f;
  uint32_t updates = 0;

 protected:
  void RestoreIdleAfterRead() override { SetIdlePose(); }
};
