#pragma once
// The record kinds that set level-wide rules the mission's end and the spawn
// code read:
//   CAllUSAlive      ("[CAllUSAliveDescriptor]") keeps a manual trigger true
//                    while no soldier of the current faction's four fire
//                    teams is down or dead
//   CReplacements    ("[CReplacementsDescriptor]") names a faction's group
//                    of replacements and switches replacements on when it
//                    fires
//   CSetDeathDelay   ("[CSetDeathDelayDescriptor]") sets the spawn code's
//                    respawn delay
//   CEndgameAutoHeal ("[CEndgameAutoHealDescriptor]") nothing beyond the
//                    behaviour base
#include <cstdint>

#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script.h"
#include "script/trigger.h"

class CAllUSAlive final : public CScript {
 public:
  static const uint32_t kOnUpdateTriggerCallback;

  ~CAllUSAlive() override { triggers_.Clear(); }
  const char* GetClassName() const override { return "CAllUSAlive"; }
  // Only its own keys; the behaviour base's mean nothing to it.
  void ReadParam(const char* key, const char* value) override;
  // Enabled and past its own gates: polls the four fire teams while its
  // condition holds.
  void Activate(bool on) override;
  // The condition the poll waits on.
  std::vector<CTrigger*> HeldConditions() override { return {&trigger_}; }
  // Sets the manual trigger from the four fire teams; true (stays queued).
  bool OnUpdateTrigger();

  // Whether no soldier of the current faction's four fire teams is down or
  // dead (a team without a group passes).
  static bool AllFireTeamsAlive();
  bool PassesGates() const;
  const CTrigger& HeldTrigger() const { return trigger_; }

 private:
  CTrigger Condition() const;

  uint8_t use_trigger_list_ = 0;
  BehaviourTriggerList triggers_;
  CTrigger trigger_;
  uint32_t manual_trigger_ = 0;
  // Its own gates: without "Easy" and "Hard" lines it never starts.
  uint8_t easy_ = 0;
  uint8_t hard_ = 0;
  uint8_t cheat_ = 0;
};

class CReplacements final : public CBehavior {
 public:
  CReplacements();
  // Leaves the list of replacement records.
  ~CReplacements() override;
  const char* GetClassName() const override { return "CReplacements"; }
  void ReadParam(const char* key, const char* value) override;

  // The first replacement record of the faction, or null.
  static const CReplacements* FindForFaction(uint32_t faction);
  static size_t RecordCount();

  uint32_t Faction() const { return faction_; }
  uint32_t Group() const { return group_; }

 private:
  uint32_t faction_ = 0;
  uint32_t group_ = 0;
};

class CSetDeathDelay final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CSetDeathDelay"; }
  void ReadParam(const char* key, const char* value) override;
  // The spawn manager's death delay becomes the delay (a negative one 0).
  // False.
  bool OnActivate() override;
  float Delay() const { return delay_; }

 private:
  float delay_ = 0.0f;
};

class CEndgameAutoHeal final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CEndgameAutoHeal"; }
};
