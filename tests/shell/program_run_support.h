#pragma once
// Runs the game program on the sample data, with a pad script and debug
// console commands, and checks its log for steps in order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>
#include "core/text/crc_string.h"
#include "game_test_paths.h"

struct ProgramRun {
  bool exited_cleanly = false;
  // The exit status, -1 when the program did not exit by itself.
  int status = -1;
  std::string log;
  // Files written under --screen-shots.
  size_t pictures = 0;
};

struct ProgramRunSetup {
  // The pad script's text, written to a file of the run; empty: none.
  std::string script;
  // A pad script file used as it stands (instead of `script`).
  std::string script_path;
  // The run ends after this many frames; 0: only the program ends it.
  int frames = 0;
  // The start command; empty: none. It is passed as it stands, whatever
  // characters it holds.
  std::string launch_command;
  // "FRAME:COMMAND" texts.
  std::vector<std::string> consoles;
  // Pictures each screen shown into a folder of the run.
  bool screen_shots = false;
  // More options, passed as they stand after the others (a later option
  // such as "--video offscreen" wins over the run's "--video null").
  std::string arguments;
  // The run's folder (its save storage lives there) when runs share it; the
  // caller removes it. Empty: a folder of the run's own, removed after it.
  std::filesystem::path home;
  // The key that signs the saved data (64 hex digits); empty: the run makes
  // and keeps its own.
  std::string signature_key;
  // The data root; empty: the build's sample data.
  std::string data_root;
  // Frames paced as the player's are (33 ms): for runs whose screens wait
  // on real time, such as the online service's spacing of requests.
  bool paced = false;
};

// The sample data root's pad script `file` run for `frames` frames from the
// start command `launch_command`, with the console's "FRAME:COMMAND" texts.
inline ProgramRunSetup SampleScriptRun(const char* file, const char* launch_command, int frames,
                                       std::vector<std::string> consoles = {}) {
  ProgramRunSetup setup;
  setup.script_path = std::string(GAME_TEST_BINARY_DIR "/data/") + file;
  setup.frames = frames;
  setup.launch_command = launch_command;
  setup.consoles = std::move(consoles);
  return setup;
}

// `name` names the run's folder under the temporary directory; the folder
// goes when the run is over.
inline ProgramRun RunGame(const std::string& name, const ProgramRunSetup& setup) {
  const std::filesystem::path home =
      !setup.home.empty() ? setup.home
                          : std::filesystem::temp_directory_path() / (name + "_" + std::to_string(std::random_device{}()));
  std::filesystem::remove_all(home / "shots");
  std::filesystem::create_directories(home / "shots");
  std::string command =
      "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
      (home / "cache").string() + "' SQUAD_TACTICS_SIGNATURE_KEY=" + setup.signature_key +
      " timeout 600 '" GAME_TEST_PROGRAM "' --data '" +
      (setup.data_root.empty() ? std::string(GAME_TEST_BINARY_DIR "/data") : setup.data_root) +
      "' --video null" + (setup.paced ? "" : " --unpaced") + " --verbose";
  if (setup.frames > 0) command += " --frames " + std::to_string(setup.frames);
  if (!setup.launch_command.empty()) {
    std::ofstream(home / "command.txt") << setup.launch_command;
    command += " --launch-command \"$(cat command.txt)\"";
  }
  if (!setup.script_path.empty()) {
    command += " --input-script '" + setup.script_path + "'";
  } else if (!setup.script.empty()) {
    std::ofstream(home / "level.txt") << setup.script;
    command += " --input-script level.txt";
  }
  for (const std::string& console : setup.consoles) command += " --console '" + console + "'";
  if (setup.screen_shots) command += " --screen-shots shots";
  if (!setup.arguments.empty()) command += " " + setup.arguments;
  command += " > run.log 2>&1";
  const int status = std::system(command.c_str());
  ProgramRun run;
  std::ifstream in(home / "run.log", std::ios::binary);
  run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  in.close();
  for (const auto& entry : std::filesystem::directory_iterator(home / "shots")) run.pictures += entry.is_regular_file();
  std::error_code ec;
  if (setup.home.empty()) std::filesystem::remove_all(home, ec);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.exited_cleanly = run.status == 0;
  return run;
}

// A press moved to another frame: the script line that starts with `press`
// has its first three characters (the frame) replaced by `frame`.
struct ScriptMove {
  const char* press;
  const char* frame;
};

// The sample data root's pad script `name` with the presses moved; empty
// when the script cannot be read or a press is not in it (named in the
// failure).
inline std::string SampleScriptWithMoves(const char* name, std::initializer_list<ScriptMove> moves) {
  std::ifstream in(std::string(GAME_TEST_BINARY_DIR "/data/") + name, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << name;
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const ScriptMove& move : moves) {
    const size_t at = script.find(move.press);
    EXPECT_NE(at, std::string::npos) << move.press;
    if (at == std::string::npos) return std::string();
    script.replace(at, 3, move.frame);
  }
  return script;
}

// A pad script that pauses the level (frame 40), steps down the pause menu
// to its objectives item and chooses it (frame 115): the objectives screen
// shows from about frame 120. Presses while an overlay slides in are not
// taken, hence the spacing.
inline std::string ObjectivesFromPauseScript() {
  std::string script = "1 0 insert\n# pause, down to the objectives item, choose it\n40 0 down START\n42 0 up START\n";
  for (int frame = 70; frame <= 100; frame += 6)
    script += std::to_string(frame) + " 0 down DOWN\n" + std::to_string(frame + 2) + " 0 up DOWN\n";
  return script + "115 0 down ACTION\n117 0 up ACTION\n";
}

// "outpost" launched with a pad script for a number of frames.
inline ProgramRun RunOutpost(const std::string& name, const std::string& script, int frames,
                             const std::vector<std::string>& consoles) {
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = frames;
  setup.launch_command = "outpost";
  setup.consoles = consoles;
  return RunGame(name, setup);
}

// "outpost" launched with the sample data root's pad script `file` for a
// number of frames, with no console command.
inline ProgramRun RunOutpostScript(const std::string& name, const char* file, int frames) {
  ProgramRunSetup setup;
  setup.script_path = std::string(GAME_TEST_BINARY_DIR "/data/") + file;
  setup.frames = frames;
  setup.launch_command = "outpost";
  return RunGame(name, setup);
}

// The lines of `log` that hold one of `what`, in their order: what a run
// did, to compare with another run's.
inline std::string LinesHolding(const std::string& log, std::initializer_list<const char*> what) {
  std::string lines;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    for (const char* text : what) {
      if (line.find(text) != std::string::npos) {
        lines += line + "\n";
        break;
      }
    }
    at = end + 1;
  }
  return lines;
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

// How often `what` appears in `text`.
inline size_t CountInLog(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Each turn a networked run confirmed, with its world checksum.
inline std::map<uint32_t, std::string> ConfirmedChecksums(const std::string& log) {
  std::map<uint32_t, std::string> out;
  const std::regex confirmed(R"(turn (\d+) confirmed: world checksum ([0-9A-F]{8}))");
  for (std::sregex_iterator it(log.begin(), log.end(), confirmed), end; it != end; ++it)
    out[static_cast<uint32_t>(std::stoul((*it)[1].str()))] = (*it)[2].str();
  return out;
}

// The line the level script logs when a trigger of the class that a
// console "Script.Wait" made is true.
inline std::string ScriptWaitedOn(const char* class_name) {
  return std::string("the ") + class_name + " waited on is true";
}

// A name's hash as the log prints it ("0x%08X").
inline std::string NameHashInLog(const char* name) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", CrcString(0, name));
  return text;
}
