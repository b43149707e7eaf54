#pragma once
// Game clocks. The real clock follows wall time and is never paused; the game
// clock advances once per game frame and stands still while the game is
// paused. A clock keeps its total and its last step in integer milliseconds
// and in float seconds so that readers need no conversion.
//
// Clocks read time only through platform::Clock(), so tests install a manual
// platform clock and drive them by hand.
#include <cstdint>

class CClock {
 public:
  // Starts running at real speed with a total of 0.
  CClock();

  // Advances by `ms` after clamping: 0 while paused; a step above 1000 ms
  // (a long stall such as a load) counts as 30 ms; a step of 101 to 1000 ms
  // counts as 100 ms. Returns the new total (which wraps at 2^32).
  uint32_t Step(uint32_t ms);
  // Advances by the real time since the last step, scaled by the rate, then
  // clamped as in Step. Returns the new total.
  uint32_t Elapsed();
  // Restarts the clock at a total of `ms` with a last step of 0.
  void Init(uint32_t ms);

  static CClock& GetRealClock();
  static CClock& GetGameClock();

  bool IsPaused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }
  // Speed in thousandths of real time (1000 is real speed); acts only
  // through Elapsed.
  uint32_t GetRate() const { return rate_; }
  void SetRate(uint32_t rate) { rate_ = rate; }
  // The same speed as a factor, kept for readers; the clock never uses it.
  float GetScale() const { return scale_; }
  void SetScale(float scale) { scale_ = scale; }

  uint64_t GetStamp() const { return stamp_; }
  uint32_t GetTotal() const { return total_; }
  uint32_t GetLastStep() const { return last_step_; }
  float GetTotalSeconds() const { return total_seconds_; }
  float GetLastStepSeconds() const { return last_step_seconds_; }

 private:
  uint64_t stamp_;
  bool paused_;
  uint32_t rate_;
  float scale_;
  uint32_t total_;
  uint32_t last_step_;
  float total_seconds_;
  float last_step_seconds_;
};

// Time since the program started (or since ResetStartStamp), read from the
// platform's performance counter.
double GetSecondsSinceStart();
uint32_t GetMillisecondsSinceStart();
// Takes the start stamp again from the current platform clock; used after a
// different platform clock has been installed.
void ResetStartStamp();
