#pragma once
// Behaviours that act on triggers and scripts rather than on the world:
//   CTriggerDuration ("[CTriggerDurationDescriptor]") writes a manual trigger
//     once another trigger has held (or not held) for a time;
//   CResetTrigger    ("[CResetTriggerDescriptor]") restarts named level
//     triggers at each rising edge of its condition (timers count again);
//   CReactivate      ("[CReactivateDescriptor]") restarts named scripts at
//     each rising edge of its condition;
//   CChangeCounter   ("[CChangeCounterDescriptor]") sets or adds to the
//     counter of a counter trigger of that name.
#include <cstdint>

#include "core/containers/list.h"
#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script.h"
#include "script/trigger.h"

class CTriggerDuration final : public CBehavior {
 public:
  static const uint32_t kOnIncrementCallback;
  static const uint32_t kOnResetCallback;

  ~CTriggerDuration() override;
  const char* GetClassName() const override { return "CTriggerDuration"; }
  void ReadParam(const char* key, const char* value) override;
  // The start time back to -1 (unless a saved game just gave it).
  bool OnActivate() override;
  // Stores the state; either way takes the watch trigger; when on, waits on
  // the watched state and on its opposite.
  void Activate(bool on) override;
  // The base's bits, then the start time (passes 4 and 5), so a duration
  // being timed goes on counting from where it stood.
  void Serialize(CBitStream& stream, int pass) override;
  // The watch trigger again, from the callbacks that wait on it.
  void OnAfterLoad() override;

  // The watched state holds: past the duration the set trigger is written
  // true (without Update the behaviour then stops).
  bool OnIncrement();
  // The watched state does not hold: the start time moves on (with Update
  // the set trigger is written false).
  bool OnReset();

  float StartTime() const { return start_time_; }
  float Duration() const { return duration_; }
  bool WatchesTrue() const { return is_true_ != 0; }
  bool Updates() const { return update_ != 0; }

 private:
  uint32_t watch_name_ = 0;
  CTrigger watch_;
  uint32_t set_name_ = 0;
  uint8_t is_true_ = 0;
  float duration_ = 0.0f;
  float start_time_ = -1.0f;
  uint8_t update_ = 0;
  // A start time read from a saved game that the re-run activation keeps.
  uint8_t loaded_start_ = 0;
};

// CResetTrigger and CReactivate: at each rising edge of the condition (after
// ReactivateDelay) every target is acted on; with Once only the first edge.
class CEdgeRestarter : public CScript {
 public:
  ~CEdgeRestarter() override;
  const char* GetClassName() const override { return "CScript"; }
  void ReadParam(const char* key, const char* value) override;
  // On being enabled: the condition anew; waits for it to be false.
  void Activate(bool on) override;
  // The list's condition, held while the action waits on its delay or
  // after a single edge too.
  std::vector<CTrigger*> HeldConditions() override { return {&condition_}; }

  // The condition is false: waits for it to turn true.
  bool OnAgain();
  // The rising edge: acts now or after the delay.
  bool OnEdge();
  // Acts on every target; without Once waits for the next edge.
  bool OnSetActive();

  const CTrigger& Condition() const { return condition_; }
  const CList<uint32_t>& Targets() const { return targets_; }
  bool Once() const { return once_ != 0; }
  float Delay() const { return delay_; }

 protected:
  virtual uint32_t AgainCallback() const = 0;
  virtual uint32_t EdgeCallback() const = 0;
  virtual uint32_t ActionCallback() const = 0;
  virtual void ActOn(uint32_t target) = 0;
  virtual const char* KindLabel() const = 0;

 private:
  // Waits for the condition to be false.
  void OnSetActiveWait();

  BehaviourTriggerList triggers_;
  CList<uint32_t> targets_;
  uint8_t once_ = 0;
  float delay_ = 0.0f;
  CTrigger condition_;
};

class CResetTrigger final : public CEdgeRestarter {
 public:
  static const uint32_t kOnAgainCallback;
  static const uint32_t kOnResetCallback;
  static const uint32_t kOnSetActiveCallback;
  bool OnReset() { return OnEdge(); }

 protected:
  uint32_t AgainCallback() const override { return kOnAgainCallback; }
  uint32_t EdgeCallback() const override { return kOnResetCallback; }
  uint32_t ActionCallback() const override { return kOnSetActiveCallback; }
  // Restarts the level trigger of the name (only timers react).
  void ActOn(uint32_t target) override;
  const char* KindLabel() const override { return "reset trigger"; }
};

class CReactivate final : public CEdgeRestarter {
 public:
  static const uint32_t kOnAgainCallback;
  static const uint32_t kOnReactivateCallback;
  static const uint32_t kOnSetActiveCallback;
  bool OnReactivate() { return OnEdge(); }

 protected:
  uint32_t AgainCallback() const override { return kOnAgainCallback; }
  uint32_t EdgeCallback() const override { return kOnReactivateCallback; }
  uint32_t ActionCallback() const override { return kOnSetActiveCallback; }
  // Restarts the script of the name (disable, then enable).
  void ActOn(uint32_t target) override;
  const char* KindLabel() const override { return "reactivate"; }
};

class CChangeCounter final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CChangeCounter"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnActivate() override { return true; }
  // Stores the state; either way sets (Set) or adds Value to the counter of
  // the counter trigger of the target name. Another kind of script of that
  // name is left alone.
  void Activate(bool on) override;

  uint32_t Target() const { return target_; }
  int32_t Value() const { return value_; }
  bool Sets() const { return set_ != 0; }

 private:
  uint32_t manual_trigger_ = 0;
  uint32_t target_ = 0;
  uint8_t set_ = 0;
  int32_t value_ = 0;
};
