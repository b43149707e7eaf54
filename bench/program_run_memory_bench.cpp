// The program itself, as `game --unpaced --video null --launch-command outpost`
// runs it headless on the build's sample data, with a pad in the start
// command's port so that the level plays: its peak resident memory over
// the whole run (start-up, front end, the level's intro movie and N level
// frames) as the host reports it for the child process, and the wall time of
// the run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

void BM_ProgramRunPeakMemory(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(GAME_BENCH_BINARY_DIR) / "data";
  if (!fs::exists(GAME_BENCH_PROGRAM) || !fs::exists(data / "pad.txt")) {
    state.SkipWithError("build the game and its sample data first");
    return;
  }
  const fs::path home = fs::temp_directory_path() / ("program_run_memory_" + std::to_string(getpid()));
  const std::string frames = std::to_string(state.range(0));
  std::vector<std::string> args = {GAME_BENCH_PROGRAM, "--data", data.string(), "--save", (home / "save").string(),
                                   "--content", (home / "content").string(), "--cache", (home / "cache").string(),
                                   "--unpaced", "--quiet", "--video", "null", "--audio", "record", "--frames",
                                   frames, "--launch-command", "outpost", "--input-script",
                                   (data / "pad.txt").string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  double peak_mb = 0;
  for (auto _ : state) {
    fs::remove_all(home);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("the program could not be started");
      return;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program's run failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  state.counters["peak_RSS_MB"] = peak_mb;
}
BENCHMARK(BM_ProgramRunPeakMemory)->Arg(300)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
