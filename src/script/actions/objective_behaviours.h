#pragma once
// The mission's objectives as its records make them.
//
// CActivateObjective ("[CActivateObjectiveDescriptor]") is a script, not a
// behaviour: once enabled it lists itself with the objective manager (its
// target is a unit or a named level point), waits on its own trigger list,
// then turns active, by default switching every other objective off. It
// mirrors its active flag into a manual trigger ("tObjectiveState") and,
// with "bUpdate", follows its trigger down and up again.
//
// CAddObjectivePoints ("[CAddObjectivePointsDescriptor]") is a behaviour
// that gives the score keeper a scored objective when it is enabled and
// marks it achieved when it fires.
#include <cstdint>

#include "core/containers/list.h"
#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script.h"
#include "script/trigger.h"
#include "world/objectives.h"

class CCore;
struct CNamedPoint;

class CActivateObjective final : public CScript, public CObjective {
 public:
  static const uint32_t kOnActivateObjectiveCallback;
  static const uint32_t kOnDeactivateObjectiveCallback;
  static constexpr uint32_t kNone = CrcStringConst("<None>");

  CActivateObjective() = default;
  // Leaves the objective manager's list.
  ~CActivateObjective() override;

  const char* GetClassName() const override { return "CActivateObjective"; }
  void ReadParam(const char* key, const char* value) override;
  // Enabled: lists the objective and waits on the trigger list.
  void Activate(bool on) override;
  // Pass 4 writes the active flag; pass 5 lists the objective again (when
  // enabled) and reads the flag without touching the state trigger.
  void Serialize(CBitStream& stream, int pass) override;
  // The activation trigger, still held once the objective opened.
  std::vector<CTrigger*> HeldConditions() override { return {&trigger_}; }
  // The activation trigger again: the condition a restored activation waits
  // on, or the one under a restored deactivation's NOT.
  void OnAfterLoad() override;
  const CTrigger& HeldTrigger() const { return trigger_; }

  // The target looked up as a unit, else as a named level point; listed
  // when found.
  void RegisterObjective();
  bool OnActivateObjective();
  bool OnDeactivateObjective();

  // CObjective.
  uint32_t GetName() const override { return NameHash(); }
  // The target unit's position (where it spawns while it is not in the
  // world), the point's, or the origin.
  Vector3 GetPosition() const override;
  // False while a target unit is not in the world.
  bool IsActive() const override;
  void SetActive(bool active) override;
  uint32_t GetDescription() const override { return description_; }
  uint32_t GetShortDescription() const override { return short_description_; }
  uint32_t GetGroup() const override { return group_; }
  bool IsSecondary() const override { return secondary_ != 0; }
  bool IsForUnit(const CGameObject* unit) const override;

  bool IsRegistered() const { return registered_ != 0; }
  bool ActiveFlag() const { return active_ != 0; }

 private:
  uint8_t use_trigger_list_ = 0;
  BehaviourTriggerList triggers_;
  uint32_t target_ = 0;
  uint32_t description_ = 0;
  uint32_t short_description_ = 0;
  uint32_t state_trigger_ = 0;
  uint8_t disable_all_previous_ = 1;
  uint32_t group_ = 0;
  CList<uint32_t> switch_off_;
  CTrigger trigger_;
  uint8_t registered_ = 0;
  uint8_t active_ = 0;
  uint8_t secondary_ = 0;
  uint8_t follow_trigger_ = 0;
  // The target unit's name; the core is found again when needed.
  uint32_t target_unit_ = 0;
  const CNamedPoint* target_point_ = nullptr;
};

class CAddObjectivePoints final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CAddObjectivePoints"; }
  void ReadParam(const char* key, const char* value) override;
  // Every change: the score keeper gets the objective, then the base.
  void OnEnabledChanged(bool enabled) override;
  // Stores the flag (running OnActivate when on); the objective is achieved.
  void Activate(bool on) override;
  // Only its two flags: registered, then (when registered) achieved.
  void Serialize(CBitStream& stream, int pass) override;

  bool IsRegistered() const { return registered_ != 0; }
  bool IsAchieved() const { return achieved_ != 0; }

 private:
  void Register();

  uint32_t objective_ = 0;
  uint32_t faction_ = 0;
  int32_t points_ = 0;
  uint8_t registered_ = 0;
  uint8_t achieved_ = 0;
};
