// Runs the built program as a child process on the build's sample data, each
// run with folders of its own for saves, downloads and the cache, and reports
// its wall time and peak resident memory as the host gives them.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "game_bench_paths.h"

extern char** environ;

namespace bench_support {

struct ProgramRun {
  bool ok = false;
  double seconds = 0;
  double peak_rss_mb = 0;
};

inline std::filesystem::path ProgramDataRoot() { return std::filesystem::path(GAME_BENCH_BINARY_DIR) / "data"; }

inline bool ProgramBuilt() {
  return std::filesystem::exists(GAME_BENCH_PROGRAM) && std::filesystem::exists(ProgramDataRoot() / "pad.txt");
}

// `game --data DATA --unpaced --quiet --video null --frames N
// --launch-command LEVEL [extra...]`. Given a log path, the run logs at the
// program's own level (not --quiet) and its standard error goes to that file.
inline ProgramRun RunProgram(uint32_t frames, const char* level, const std::vector<std::string>& extra,
                             const std::string& log_path = std::string()) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("program_run_" + std::to_string(getpid()));
  fs::remove_all(home);
  std::vector<std::string> args = {GAME_BENCH_PROGRAM,  "--data",    ProgramDataRoot().string(),
                                   "--save",            (home / "save").string(),
                                   "--content",         (home / "content").string(),
                                   "--cache",           (home / "cache").string(),
                                   "--unpaced",         "--video", "null", "--frames",
                                   std::to_string(frames), "--launch-command", level};
  if (log_path.empty()) args.insert(args.begin() + 10, "--quiet");
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ProgramRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!log_path.empty())
    posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      run.ok = true;
      run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      run.peak_rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes
    }
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  return run;
}

}  // namespace bench_support
