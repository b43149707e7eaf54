#pragma once
// CPermanentTrigger ("[CPermanentTriggerDescriptor]"): a plain script that
// writes a value to a named manual trigger when its condition fires. By its
// keys it writes once and is done (the driven trigger stays latched at the
// value), follows the condition (the value while the condition holds, the
// opposite after it falls), or flips the driven trigger at each rising edge
// of the condition; a time delay may stand between the firing and the
// write. It reads its own keys only, and its own gates default to off: a
// record without "Easy" and "Hard" lines acts at no difficulty.
#include <cstdint>

#include "script/behaviour_params.h"
#include "script/script.h"
#include "script/trigger.h"

class CPermanentTrigger final : public CScript {
 public:
  static const uint32_t kOnTriggerCallback;
  static const uint32_t kOnSetTriggerCallback;
  static const uint32_t kOnUnTriggerCallback;

  ~CPermanentTrigger() override;
  // Saved as a plain script: only the enabled bit.
  const char* GetClassName() const override { return "CScript"; }
  void ReadParam(const char* key, const char* value) override;
  // On being enabled (whatever the flag): drops what waits, and past its
  // gates waits for its condition (and, following it, for its fall).
  void Activate(bool on) override;
  // The condition, still held once a single write was made.
  std::vector<CTrigger*> HeldConditions() override { return {&condition_}; }

  // The condition holds: writes now, or after the time delay.
  bool OnTrigger();
  // Writes the value (toggling: the opposite of the driven trigger's value);
  // following the condition, waits for its fall.
  bool OnSetTrigger();
  // The condition fell: writes the opposite value (unless toggling) and
  // waits for the condition again.
  bool OnUnTrigger();

  bool PassesGates() const;
  const CTrigger& Condition() const { return condition_; }
  bool SetValue() const { return set_ != 0; }
  bool Follows() const { return update_ != 0; }
  bool Toggles() const { return toggle_ != 0; }
  float TimeDelay() const { return time_delay_; }
  uint32_t DrivenTrigger() const { return manual_trigger_; }

 private:
  CTrigger BuildCondition() const;
  void Write(bool value) const;
  void WaitForFall();

  uint8_t use_trigger_list_ = 0;
  BehaviourTriggerList triggers_;
  CTrigger condition_;
  uint32_t manual_trigger_ = 0;
  uint8_t set_ = 0;
  uint8_t update_ = 0;
  uint8_t easy_ = 0;
  uint8_t hard_ = 0;
  uint8_t cheat_ = 0;
  uint8_t toggle_ = 0;
  float time_delay_ = 0.0f;
};
