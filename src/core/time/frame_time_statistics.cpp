/*
 * Keeps frame times in one ring per state name and turns them into percentile figures on request.
 * Add only stores a value, while Summaries copies and sorts each ring, so the sorting cost falls
 * on the reader. Lines formats what Summaries returns.
 */
#include "core/time/frame_time_statistics.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

CFrameTimeStatistics& CFrameTimeStatistics::Get() {
  static CFrameTimeStatistics statistics;
  return statistics;
}

void CFrameTimeStatistics::Add(const std::string& state, uint64_t ns) {
  // One branch is a temporary, so the result is a temporary string in both cases; the reference
  // keeps it alive until the function returns.
  const std::string& name = state.empty() ? std::string("unknown") : state;
  auto it = std::find_if(states_.begin(), states_.end(), [&](const State& s) { return s.name == name; });
  if (it == states_.end()) {
    states_.push_back(State{name, 0, 0, {}});
    it = states_.end() - 1;
  }
  if (it->window.size() < kWindow) {
    it->window.push_back(ns);
  } else {
    // The frame count before its increment names the oldest slot: with 32768 frames stored, the
    // next one overwrites slot 0. The increment must therefore stay below this.
    it->window[it->frames % kWindow] = ns;
  }
  ++it->frames;
  it->worst_ns = std::max(it->worst_ns, ns);
}

std::vector<CFrameTimeStatistics::Summary> CFrameTimeStatistics::Summaries() const {
  std::vector<Summary> out;
  out.reserve(states_.size());
  for (const State& state : states_) {
    // Sorting a copy keeps the ring in arrival order, which Add relies on.
    std::vector<uint64_t> sorted = state.window;
    std::sort(sorted.begin(), sorted.end());
    Summary summary;
    summary.state = state.name;
    summary.frames = state.frames;
    summary.median_ns = NearestRankPercentile(sorted, 50);
    summary.p90_ns = NearestRankPercentile(sorted, 90);
    summary.p99_ns = NearestRankPercentile(sorted, 99);
    summary.worst_ns = state.worst_ns;
    out.push_back(summary);
  }
  return out;
}

std::vector<std::string> CFrameTimeStatistics::Lines() const {
  std::vector<std::string> lines;
  for (const Summary& s : Summaries()) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s: %" PRIu64 " frames, median %.1f us, p90 %.1f us, p99 %.1f us, worst %.1f us",
                  s.state.c_str(), s.frames, static_cast<double>(s.median_ns) / 1000.0,
                  static_cast<double>(s.p90_ns) / 1000.0, static_cast<double>(s.p99_ns) / 1000.0,
                  static_cast<double>(s.worst_ns) / 1000.0);
    lines.emplace_back(line);
  }
  return lines;
}

uint64_t NearestRankPercentile(const std::vector<uint64_t>& sorted, uint32_t percent) {
  if (sorted.empty()) return 0;
  percent = std::clamp<uint32_t>(percent, 1, 100);
  const uint64_t n = sorted.size();
  // For 5 values, 50 percent gives (250 + 99) / 100 = 3, the third smallest.
  const uint64_t rank = (uint64_t{percent} * n + 99) / 100;  // ceil, at least 1
  return sorted[static_cast<size_t>(std::max<uint64_t>(rank, 1) - 1)];
}
