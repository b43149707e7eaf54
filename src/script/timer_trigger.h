#pragma once
// The timer trigger: true once its duration has passed. The due test is
// taken before the step's time is added, so a timer becomes true on the
// evaluation after the one in which its elapsed time reached the duration.
// A repeating timer is true once per period and carries the excess forward.
// Time stands still while a cinematic plays unless the timer runs in
// cinematics.
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"

class CTimerTrigger final : public CExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CTimerTrigger");
  // The voice-over event whose line timers a notifying timer advances.
  static constexpr uint32_t kVOLineEvent = 0xFEA41B2Cu;

  static CTrigger Create(float duration, bool repeat, bool run_in_cinematics, bool notify_voice_over);
  static CExpression* CreateForLoad(CBitStream& stream);

  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CTimerTrigger"; }
  bool Evaluate(float step_seconds) override;
  // Elapsed time back to 0 and an evaluation of 0 seconds, stored at once.
  void Restart() override;
  uint32_t GetType() const override { return kTypeHash; }
  // The duration, truncated.
  int32_t GetIntValue() const override;
  // The progress: 1.0 once the elapsed time exceeds the duration, or for a
  // duration of 0 or less; else elapsed / duration.
  float GetFloatValue() const override;
  uint32_t GetChecksum() const override;
  void Reset() override;

  float Elapsed() const { return elapsed_; }
  float Duration() const { return duration_; }
  bool Repeats() const { return repeat_ != 0; }

 private:
  CTimerTrigger() : CExpression(true) {}
  float elapsed_ = 0.0f;
  float duration_ = 0.0f;
  uint8_t repeat_ = 0;
  uint8_t run_in_cinematics_ = 0;
  uint8_t notify_voice_over_ = 0;
};
