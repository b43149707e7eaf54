#pragma once
// The console's timers: the millisecond tick count and the processor's
// time-stamp counter used as the performance counter. The backend is chosen
// at start-up; tests install a manual clock and drive it by hand.
#include <cstdint>

namespace platform {

// A calendar date of the console's local time.
struct LocalDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
};

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since some fixed start; wraps at 2^32.
  virtual uint32_t TickCount() = 0;
  // Counts of the performance counter; PerformanceFrequency() counts a second.
  virtual uint64_t PerformanceCounter() = 0;
  virtual uint64_t PerformanceFrequency() = 0;
  // Blocks the calling thread for about `ms` milliseconds.
  virtual void Sleep(uint32_t ms) = 0;
  // Today's date in the console's local time.
  virtual LocalDate Today() = 0;
};

// The console's counter ran at 733,333,333 counts a second; the headless and
// manual clocks keep that rate so that code converting counts behaves the same.
inline constexpr uint64_t kConsoleCounterFrequency = 733333333ull;

// The clock in use. Never null: a host clock is installed by default.
IClock& Clock();
// Installs `clock` (not owned) and returns the previous one; nullptr restores
// the host clock.
IClock* SetClock(IClock* clock);

// Host monotonic clock.
class HostClock final : public IClock {
 public:
  HostClock();
  uint32_t TickCount() override;
  uint64_t PerformanceCounter() override;
  uint64_t PerformanceFrequency() override { return kConsoleCounterFrequency; }
  void Sleep(uint32_t ms) override;
  // The host's local date.
  LocalDate Today() override;

 private:
  uint64_t start_ns_;
};

// Virtual clock: time moves only through Advance or Sleep, and Sleep returns
// at once. Tests drive it by hand; a run without pacing uses it so that the
// display's pacing and every wait cost no real time and give the same times
// on every machine.
//
// Each advance adds the counts of its duration rounded up to a whole count,
// so a step of d milliseconds always converts back (counts x 1000 /
// frequency, truncated) to exactly d milliseconds.
class ManualClock final : public IClock {
 public:
  explicit ManualClock(uint32_t start_ms = 0) { AdvanceMs(start_ms); }
  uint32_t TickCount() override { return static_cast<uint32_t>(now_us_ / 1000); }
  uint64_t PerformanceCounter() override { return counts_; }
  uint64_t PerformanceFrequency() override { return kConsoleCounterFrequency; }
  void Sleep(uint32_t ms) override { AdvanceMs(ms); }
  void AdvanceMs(uint32_t ms) { AdvanceUs(uint64_t{ms} * 1000); }
  void AdvanceUs(uint64_t us) {
    now_us_ += us;
    counts_ += CountsOf(us);
  }
  // The counts of `us` microseconds, rounded up.
  static uint64_t CountsOf(uint64_t us) {
    constexpr uint64_t kUsPerSecond = 1000000;
    return us / kUsPerSecond * kConsoleCounterFrequency +
           (us % kUsPerSecond * kConsoleCounterFrequency + kUsPerSecond - 1) / kUsPerSecond;
  }
  // The date is fixed until a test sets another (1 June 2005 at first).
  LocalDate Today() override { return today_; }
  void SetToday(const LocalDate& date) { today_ = date; }

 private:
  uint64_t now_us_ = 0;
  uint64_t counts_ = 0;
  LocalDate today_{2005, 6, 1};
};

}  // namespace platform
