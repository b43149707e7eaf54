#pragma once
// The level's default script: exactly one exists while a level runs, under
// the script name "Default"; the script manager makes it at each level start
// and it is the level's script id 1. Its endings, casualty count and
// need-aid callbacks come with the NPC scripts; until then it is a plain
// script with its two casualty limits.
#include <cstdint>
#include <vector>

#include "script/script.h"

class CDefaultScript final : public CScript {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CDefaultScript");

  // The default script, made on first use.
  static CDefaultScript* Get();
  // The default script when one exists, without making one.
  static CDefaultScript* Find();
  // Clears the single pointer to it.
  ~CDefaultScript() override;

  const char* GetClassName() const override { return "CDefaultScript"; }
  bool IsType(uint32_t type_hash) const override {
    return type_hash == kTypeHash || CScript::IsType(type_hash);
  }
  uint32_t GetType() const override { return kTypeHash; }
  // Either value: Reset, then the casualty limit 3 and the dead limit 2.
  void Activate(bool) override;
  bool Reset() { return true; }

  int32_t CasualtyLimit() const { return casualty_limit_; }
  int32_t DeadLimit() const { return dead_limit_; }
  void SetDeadLimit(int32_t limit) { dead_limit_ = limit; }

  // A casualty delivered for treatment: its script id leaves the casualty
  // list.
  void RemoveCasualty(const CScript* script);
  // The mission is lost.
  virtual void OnLose();

  // Script ids of the casualties waiting for aid, and of the units that ran
  // out of aid time.
  std::vector<int32_t> casualties;
  std::vector<int32_t> dead;
  uint32_t losses = 0;

 private:
  CDefaultScript() = default;

  int32_t casualty_limit_ = 0;
  int32_t dead_limit_ = 0;
};
