#pragma once
// Runs the game program on the sample data with "outpost" launched, a pad
// script and debug console commands, and checks its log for steps in order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

struct ProgramRun {
  bool exited_cleanly = false;
  std::string log;
};

// `consoles` are "FRAME:COMMAND" texts; the pad script is written as given.
inline ProgramRun RunOutpost(const std::string& name, const std::string& script, int frames,
                             const std::vector<std::string>& consoles) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  std::ofstream(home / "level.txt") << script;
  std::string command = "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() +
                        "' XDG_CACHE_HOME='" + (home / "cache").string() +
                        "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
                        "/data' --video null --unpaced --verbose --frames " +
                        std::to_string(frames) + " --launch-command outpost --input-script level.txt";
  for (const std::string& console : consoles) command += " --console '" + console + "'";
  command += " > run.log 2>&1";
  const int status = std::system(command.c_str());
  ProgramRun run;
  std::ifstream in(home / "run.log", std::ios::binary);
  run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  run.exited_cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Every step appears in the log after the one before.
inline void ExpectStepsInOrder(const std::string& log, const std::vector<const char*>& steps) {
  size_t at = 0;
  for (const char* step : steps) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" in order:\n" << log;
    ++at;
  }
}
