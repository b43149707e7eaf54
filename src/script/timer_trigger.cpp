/*
 * Counts evaluation steps against a duration. Evaluate does the timing, Restart reuses it with a
 * step of 0, and the stream carries the elapsed time with the settings, so a loaded timer goes on
 * from where it stood.
 */
#include "script/timer_trigger.h"

#include <bit>

#include "audio/audio_services.h"
#include "cinematics/cinematic_manager.h"
#include "core/serial/bit_stream.h"
#include "script/script_registries.h"

REGISTER_EXPRESSION_FACTORY(CTimerTrigger)

CTrigger CTimerTrigger::Create(float duration, bool repeat, bool run_in_cinematics, bool notify_voice_over) {
  auto* timer = new CTimerTrigger();
  timer->duration_ = duration;
  timer->repeat_ = repeat ? 1 : 0;
  timer->run_in_cinematics_ = run_in_cinematics ? 1 : 0;
  timer->notify_voice_over_ = notify_voice_over ? 1 : 0;
  return CTrigger(timer);
}

CExpression* CTimerTrigger::CreateForLoad(CBitStream&) { return new CTimerTrigger(); }

bool CTimerTrigger::Evaluate(float step_seconds) {
  // For a duration of 1.0 and steps of 0.5, the elapsed time before each step is 0, 0.5 and 1.0,
  // so the third evaluation is the first true one.
  const bool due = elapsed_ >= duration_;
  if (run_in_cinematics_ != 0 || !CCinematicManager::Get().EventRunning()) elapsed_ += step_seconds;
  if (notify_voice_over_ != 0) CVOManager::Get().UpdateVOLineTimers(nullptr, kVOLineEvent);
  if (!due) return false;
  // In that example 1.5 drops to 0.5 and the timer is next true two evaluations later.
  if (repeat_ != 0) elapsed_ -= duration_;
  return true;
}

void CTimerTrigger::Restart() {
  elapsed_ = 0.0f;
  // With the elapsed time at 0 this stores false unless the duration is 0 or less.
  SetValue(Evaluate(0.0f));
}

int32_t CTimerTrigger::GetIntValue() const { return static_cast<int32_t>(duration_); }

float CTimerTrigger::GetFloatValue() const {
  // The first check also keeps the division below from a zero duration.
  if (duration_ <= 0.0f || elapsed_ > duration_) return 1.0f;
  return elapsed_ / duration_;
}

uint32_t CTimerTrigger::GetChecksum() const {
  return CExpression::GetChecksum() ^ (repeat_ != 0 ? 1u : 0u) ^ std::bit_cast<uint32_t>(elapsed_) ^
         std::bit_cast<uint32_t>(duration_);
}

void CTimerTrigger::Reset() {
  elapsed_ = 0.0f;
  duration_ = 0.0f;
  repeat_ = 0;
}

void CTimerTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(std::bit_cast<uint32_t>(elapsed_), 32);
    stream.WriteBits(std::bit_cast<uint32_t>(duration_), 32);
    stream.WriteBool(repeat_ != 0);
    stream.WriteBool(run_in_cinematics_ != 0);
    stream.WriteBool(notify_voice_over_ != 0);
  } else if (pass == 5) {
    elapsed_ = std::bit_cast<float>(stream.ReadBits(32));
    duration_ = std::bit_cast<float>(stream.ReadBits(32));
    repeat_ = stream.ReadBool() ? 1 : 0;
    run_in_cinematics_ = stream.ReadBool() ? 1 : 0;
    notify_voice_over_ = stream.ReadBool() ? 1 : 0;
  }
}
