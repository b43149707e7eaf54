#pragma once
// Triggers that read the state of the level rather than of one unit: a
// destroyed spawn node, a follow group's threat level and its mission area,
// and the bounding placeholder. Each keeps names and keys, and looks the
// node, group or actor up when it is evaluated.
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"

// True while the spawn node of that name is destroyed (state 2).
class CSpawnNodeDestroyedTrigger final : public CExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CSpawnNodeDestroyedTrigger");
  static CTrigger Create(uint32_t node_name_hash);
  static CExpression* CreateForLoad(CBitStream& stream);
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CSpawnNodeDestroyedTrigger"; }
  bool Evaluate(float step_seconds) override;
  uint32_t GetType() const override { return kTypeHash; }
  void Reset() override {}
  uint32_t NodeName() const { return node_name_; }

 private:
  CSpawnNodeDestroyedTrigger() : CExpression(true) {}
  uint32_t node_name_ = 0;
};

// The threat level of a follow group: true once the group's spawned members'
// threats were visited (the target "ALL_THREATS", a group other than "God").
// The two levels are carried and saved.
class CCELevelTrigger final : public CExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CCELevelTrigger");
  static constexpr uint32_t kAllThreats = CrcStringConst("ALL_THREATS");
  static constexpr uint32_t kGod = CrcStringConst("God");
  static CTrigger Create(float level1, float level2, uint32_t group_key, uint32_t target_hash);
  static CExpression* CreateForLoad(CBitStream& stream);
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CCELevelTrigger"; }
  bool Evaluate(float step_seconds) override;
  uint32_t GetType() const override { return kTypeHash; }
  void Reset() override {}

 private:
  CCELevelTrigger() : CExpression(true) {}
  float level1_ = 0.0f;
  float level2_ = 0.0f;
  uint32_t target_hash_ = 0;
  uint32_t group_key_ = 0;
};

// True while the follow group of the key is at its mission area.
class CGroupAtMissionAreaTrigger final : public CExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CGroupAtMissionAreaTrigger");
  static CTrigger Create(uint32_t group_key);
  static CExpression* CreateForLoad(CBitStream& stream);
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CGroupAtMissionAreaTrigger"; }
  bool Evaluate(float step_seconds) override;
  uint32_t GetType() const override { return kTypeHash; }
  void Reset() override {}

 private:
  CGroupAtMissionAreaTrigger() : CExpression(true) {}
  uint32_t group_key_ = 0;
};

// True while the animated prop of the name plays (its play flag is set);
// false when the level has no such prop. The name is saved as 32 bits.
class CAnimationTrigger final : public CExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CAnimationTrigger");
  static CTrigger Create(uint32_t prop_name_hash);
  static CExpression* CreateForLoad(CBitStream& stream);
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CAnimationTrigger"; }
  bool Evaluate(float step_seconds) override;
  uint32_t GetType() const override { return kTypeHash; }
  void Reset() override {}
  uint32_t PropName() const { return prop_name_; }

 private:
  CAnimationTrigger() : CExpression(true) {}
  uint32_t prop_name_ = 0;
};

// Keeps an AI actor's name and the handle found for it; never true.
class CBoundingTrigger final : public CExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CBoundingTrigger");
  static CTrigger Create(uint32_t actor_name_hash);
  static CExpression* CreateForLoad(CBitStream& stream);
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CBoundingTrigger"; }
  bool Evaluate(float) override { return false; }
  uint32_t GetType() const override { return kTypeHash; }
  void Reset() override {
    actor_name_ = 0;
    actor_handle_ = 0;
  }
  uint32_t ActorHandle() const { return actor_handle_; }

 private:
  CBoundingTrigger() : CExpression(true) {}
  uint32_t actor_name_ = 0;
  uint32_t actor_handle_ = 0;
};
