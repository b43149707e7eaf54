// The outpost played by its pad script (win.txt: fire team Alpha downs the
// guard, takes the gate's approach and walks into the yard), as `game
// --unpaced --frame-times --launch-command outpost` runs it, with the null
// video (argument 0) and OpenGL offscreen (argument 1): the program's own
// frame times by state as it logs them at the end of the run. The counters
// give the level's playing frames (median, p90, p99, worst, in
// microseconds), its load (the frame that entered it), its first drawn frame
// and that frame over the median, and the peak resident memory of the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "program_run.h"
#include "smallest_run.h"

namespace {

struct StateTimes {
  double frames = 0, median = 0, p90 = 0, p99 = 0, worst = 0;
};

std::map<std::string, StateTimes> ReadFrameTimes(const std::string& log_path) {
  std::ifstream in(log_path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  const std::regex line(
      R"(frame times: ([A-Za-z ]+): (\d+) frames, median ([0-9.]+) us, p90 ([0-9.]+) us, p99 ([0-9.]+) us, worst ([0-9.]+) us)");
  std::map<std::string, StateTimes> out;
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
    out[(*it)[1].str()] = StateTimes{std::stod((*it)[2].str()), std::stod((*it)[3].str()), std::stod((*it)[4].str()),
                                     std::stod((*it)[5].str()), std::stod((*it)[6].str())};
  }
  return out;
}

void BM_OutpostPlayFrameTimes(benchmark::State& state) {
  if (!bench_support::ProgramBuilt()) {
    state.SkipWithError("build the game and its sample data first");
    return;
  }
  const bool offscreen = state.range(0) != 0;
  const uint32_t frames = bench_support::SizeOrSmallest(2400, 300);
  const std::string log_path =
      (std::filesystem::temp_directory_path() / ("play_frame_times_" + std::to_string(getpid()) + ".log")).string();
  std::vector<std::string> extra = {"--frame-times", "--input-script",
                                    (bench_support::ProgramDataRoot() / "win.txt").string()};
  if (offscreen) extra.insert(extra.end(), {"--video", "offscreen"});
  std::map<std::string, StateTimes> times;
  double peak_mb = 0;
  for (auto _ : state) {
    const bench_support::ProgramRun run = bench_support::RunProgram(frames, "outpost", extra, log_path);
    times = ReadFrameTimes(log_path);
    std::error_code ec;
    std::filesystem::remove(log_path, ec);
    if (!run.ok) {
      state.SkipWithError(offscreen ? "the program's run failed (is OpenGL offscreen available?)"
                                    : "the program's run failed");
      return;
    }
    if (times.count("Game") == 0 || times.count("Game first drawn") == 0) {
      state.SkipWithError("the run logged no frame times of the level's play");
      return;
    }
    state.SetIterationTime(times["Game"].median * 1e-6);
    peak_mb = run.peak_rss_mb;
  }
  const StateTimes& play = times["Game"];
  state.counters["frames"] = play.frames;
  state.counters["median_us"] = play.median;
  state.counters["p90_us"] = play.p90;
  state.counters["p99_us"] = play.p99;
  state.counters["worst_us"] = play.worst;
  state.counters["times_real_time"] = play.median > 0 ? 33000.0 / play.median : 0;
  state.counters["load_us"] = times["Game entered"].worst;
  state.counters["first_drawn_us"] = times["Game first drawn"].worst;
  state.counters["first_over_median"] = play.median > 0 ? times["Game first drawn"].worst / play.median : 0;
  if (times.count("Game paused") != 0) state.counters["paused_median_us"] = times["Game paused"].median;
  state.counters["peak_RSS_MB"] = peak_mb;
}
BENCHMARK(BM_OutpostPlayFrameTimes)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
