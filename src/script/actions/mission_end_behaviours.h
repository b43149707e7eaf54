#pragma once
// The record kinds that end a mission or set what its end reads:
//   CWinBehavior     ("[CWinBehaviorDescriptor]") ends the mission with the
//                    first of its factions as the winner, at once or once a
//                    watched group's or faction's casualties pass a limit
//   CEndGame         ("[CLoseBehaviorDescriptor]") sets the default script's
//                    end record while its trigger list holds, or loses at
//                    once
//   CLoseToAttacker  ("[CLoseToAttackerDescriptor]") while its trigger list
//                    holds, names an attacker and the end record that
//                    applies when the mission is lost to him
//   CSetPar          ("[CSetParDescriptor]") gives the score keeper a
//                    faction's par record
//   CSetLevelGlobals ("[CSetLevelGlobalsDescriptor]") sets the single-player
//                    faction when its record is loaded
#include <cstdint>
#include <vector>

#include "core/containers/list.h"
#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/default_script.h"
#include "script/script.h"
#include "script/trigger.h"

class CWinBehavior final : public CBehavior {
 public:
  static const uint32_t kOnEndCallback;
  static const uint32_t kOnOverMaxCallback;
  static constexpr size_t kBattleDrillCapacity = 64;

  ~CWinBehavior() override { factions_.Clear(); }
  const char* GetClassName() const override { return "CWinBehavior"; }
  void ReadParam(const char* key, const char* value) override;
  // Stores the flag; then ends at once (no watch) or arms the casualty
  // triggers, whatever the flag.
  void Activate(bool on) override;
  virtual bool OnEnd();
  virtual bool OnOverMax();

  const char* BattleDrill() const { return battle_drill_; }
  // "none", or the battle-drill movie's path.
  std::string MoviePath() const;

 private:
  bool End();

  CList<uint32_t> factions_;
  int32_t max_immobile_ = 2;
  float end_delay_ = 3.0f;
  uint32_t watch_name_ = 0;
  uint8_t watch_ = 0;
  uint8_t sepia_ = 0;
  char battle_drill_[kBattleDrillCapacity] = {};
};

class CEndGame final : public CScript {
 public:
  static const uint32_t kOnSetLoseCallback;
  static const uint32_t kOnUnsetLoseCallback;

  ~CEndGame() override { triggers_.Clear(); }
  const char* GetClassName() const override { return "CEndGame"; }
  void ReadParam(const char* key, const char* value) override;
  // Enabled: keeps the default script's end record and waits on the
  // trigger list.
  void Activate(bool on) override;
  bool OnSetLose();
  bool OnUnsetLose();
  // The end record it keeps, after the CScript part (passes 4 and 5): its
  // undo reads it after a load.
  void Serialize(CBitStream& stream, int pass) override;
  // The trigger list's condition, still held (under the undo's NOT) once
  // the defeat was set.
  std::vector<CTrigger*> HeldConditions() override { return {&trigger_}; }
  const CTrigger& HeldTrigger() const { return trigger_; }
  const CEndRecord& SavedDefeat() const { return saved_; }

 private:
  uint8_t use_cinematic_ = 0;
  uint32_t cinematic_ = 0;
  uint32_t text_ = 0;
  float delay_ = 0.0f;
  uint8_t play_immediately_ = 0;
  BehaviourTriggerList triggers_;
  CTrigger trigger_;
  CEndRecord saved_;
};

class CLoseToAttacker final : public CScript {
 public:
  static const uint32_t kOnAddAttackerCallback;
  static const uint32_t kOnRemoveAttackerCallback;

  ~CLoseToAttacker() override { triggers_.Clear(); }
  const char* GetClassName() const override { return "CLoseToAttacker"; }
  void ReadParam(const char* key, const char* value) override;
  // Enabled: a special unit name becomes the unit's name; then waits on the
  // trigger list.
  void Activate(bool on) override;
  // The condition holds: the default script gains the attacker record,
  // removed again once the condition has been false for the delay.
  bool OnAddAttacker();
  bool OnRemoveAttacker();
  // The attacker, after the CScript part (passes 4 and 5): a special name
  // is replaced at activation.
  void Serialize(CBitStream& stream, int pass) override;
  // The trigger list's condition, for either callback.
  std::vector<CTrigger*> HeldConditions() override { return {&trigger_}; }
  uint32_t Attacker() const { return attacker_; }

 private:
  uint32_t attacker_ = 0;
  uint8_t use_cinematic_ = 0;
  uint32_t cinematic_ = 0;
  uint32_t text_ = 0;
  float delay_ = 0.0f;
  BehaviourTriggerList triggers_;
  CTrigger trigger_;
};

class CSetPar final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CSetPar"; }
  void ReadParam(const char* key, const char* value) override;
  // Replaces the faction's par records by its own, of which only GenevaMax
  // is kept as read. False.
  bool OnActivate() override;

 private:
  uint32_t faction_ = 0;
  float values_[18] = {0.0f, 10.0f, 34.0f, 0.0f, 0.6f, 1.0f, 0.0f, 0.1f, 0.15f,
                       0.0f, 0.8f,  1.0f,  0.0f, 20.0f, 20.0f, 0.0f, 0.1f, 0.15f};
};

class CSetLevelGlobals final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CSetLevelGlobals"; }
  void ReadParam(const char* key, const char* value) override;
  // The single-player faction becomes the current faction.
  void OnLoaded() override;
  bool OnStart() { return false; }

 private:
  uint32_t faction_ = 0;
};
