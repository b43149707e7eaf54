#pragma once
// Game programs run side by side as consoles of one session: each in a
// folder of its own (its own save storage), with its pad script, frames,
// network options and log, started by a shell command and waited for.
// Addresses 127.A.B.x take A.B from this test process's id, so runs side by
// side never meet.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "game_test_paths.h"

struct ConsoleRun {
  int status = -1;
  std::string log;
};

inline std::string Address(int last) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return "127." + std::to_string(1 + pid % 250) + "." + std::to_string((pid / 250) % 256) + "." +
         std::to_string(last);
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The command of one console, run in its own folder (its own save storage):
// the level (or replay) `launch` started from the command line, its log in
// `name`.log and its exit status in `name`.status.
inline std::string ConsoleCommand(const std::filesystem::path& folder, const std::string& script, int frames,
                                  const std::string& net_options, const std::string& launch = "range",
                                  const std::string& name = "run", bool unpaced = true) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "pad.txt") << script;
  return "cd '" + folder.string() + "' && XDG_DATA_HOME='" + (folder / "data").string() +
         "' XDG_CACHE_HOME='" + (folder / "cache").string() +
         "' timeout 600 '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR "/data' --video null " +
         (unpaced ? "--unpaced " : "") + "--verbose --frames " + std::to_string(frames) +
         " --launch-command '" + launch + "' --input-script pad.txt " + net_options + " > " + name +
         ".log 2>&1; echo $? > " + name + ".status";
}

inline ConsoleRun ReadRun(const std::filesystem::path& folder, const std::string& name = "run") {
  ConsoleRun run;
  run.log = ReadFile(folder / (name + ".log"));
  const std::string status = ReadFile(folder / (name + ".status"));
  run.status = status.empty() ? -1 : std::stoi(status);
  return run;
}

// How the joiner finds the host: by its address, or by a search of the
// local link (which reaches the first eight addresses of the /24, so both
// consoles then take addresses 1 and 2).
enum class Finding { kByAddress, kBySearch };

// One console of a run: its folder name, pad script, frames, network
// options, the level it starts and whether it runs on the virtual clock.
struct ConsoleSetup {
  std::string name;
  std::string script;
  int frames = 0;
  std::string net_options;
  std::string launch = "range";
  bool unpaced = true;
};

// A folder of the temporary directory, removed with what it holds when the
// object goes.
class RunFolder {
 public:
  RunFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("consoles_" + std::to_string(std::random_device{}()))) {}
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs the consoles side by side in folders of `home` until all end; a
// joiner starts a moment after the console before it, so that the host
// takes them in order.
inline std::vector<ConsoleRun> RunConsolesIn(const std::filesystem::path& home,
                                             const std::vector<ConsoleSetup>& setups) {
  std::string command;
  for (size_t i = 0; i < setups.size(); ++i) {
    if (i > 0) command += " & sleep 1; ";
    const ConsoleSetup& setup = setups[i];
    command += "(" +
               ConsoleCommand(home / setup.name, setup.script, setup.frames, setup.net_options, setup.launch,
                              "run", setup.unpaced) +
               ")";
  }
  command += " & wait";
  std::system(command.c_str());
  std::vector<ConsoleRun> runs;
  for (const ConsoleSetup& setup : setups) runs.push_back(ReadRun(home / setup.name));
  return runs;
}

inline std::vector<ConsoleRun> RunConsoles(const std::vector<ConsoleSetup>& setups) {
  const RunFolder home;
  return RunConsolesIn(home.path(), setups);
}
