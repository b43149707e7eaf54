#pragma once
// Frame times of the main loop by the state each frame ran in ("Shell",
// "Game", "Game paused", ...): for each state the frame count, the median,
// the 90th and 99th percentiles and the worst frame. The percentiles are
// taken by nearest rank (the smallest time that at least that share of the
// frames do not exceed) over the latest kWindow frames of the state; the
// count and the worst cover every frame since the last Clear.
#include <cstdint>
#include <string>
#include <vector>

class CFrameTimeStatistics {
 public:
  // The frames each state keeps for its percentiles: about eighteen minutes
  // at 30 frames a second; older frames give way to newer ones.
  static constexpr uint32_t kWindow = 1u << 15;

  struct Summary {
    std::string state;
    uint64_t frames = 0;
    uint64_t median_ns = 0;
    uint64_t p90_ns = 0;
    uint64_t p99_ns = 0;
    uint64_t worst_ns = 0;
  };

  // The program's own statistics, which the main loop fills.
  static CFrameTimeStatistics& Get();

  // One frame of `ns` nanoseconds in the named state (an empty name counts
  // as "unknown").
  void Add(const std::string& state, uint64_t ns);
  // The states in the order their first frame came, each with its figures.
  std::vector<Summary> Summaries() const;
  // The lines of the table as the log and the console print them: one line
  // a state, "<state>: <frames> frames, median <us> us, p90 <us> us, p99 <us>
  // us, worst <us> us" (microseconds with one decimal).
  std::vector<std::string> Lines() const;
  bool Empty() const { return states_.empty(); }
  void Clear() { states_.clear(); }

 private:
  struct State {
    std::string name;
    uint64_t frames = 0;
    uint64_t worst_ns = 0;
    std::vector<uint64_t> window;  // ring of the latest kWindow frames
  };
  std::vector<State> states_;
};

// The nearest-rank percentile of `sorted` (ascending): the value at rank
// ceil(percent / 100 x n), counting from 1; 0 for no values. `percent` is
// clamped to 1..100.
uint64_t NearestRankPercentile(const std::vector<uint64_t>& sorted, uint32_t percent);
