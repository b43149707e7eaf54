#pragma once
// The program's command-line options.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/debug/log.h"

// The --net-join value that searches the local link for the host.
inline constexpr const char* kNetJoinSearch = "search";

struct CommandLineOptions {
  bool help = false;
  bool version = false;
  std::string data_dir;     // "D:" (empty: the built-in default)
  std::string save_dir;     // "U:"
  std::string content_dir;  // "T:"
  std::string cache_dir;    // "Z:"
  uint32_t frames = 0;      // 0: run until quit
  std::string screenshot;   // PNG of the last displayed frame
  std::string screen_shots;  // folder for one PNG per screen shown and per moment of play
  std::string device_log;   // every graphics-device call, one a line
  std::string audio;        // "openal", "loopback", "record" or "null"; empty: see SelectProgramAudio
  std::string audio_out;    // --audio loopback: the WAV file rendered
  std::string audio_log;    // every call made to the recording audio engine
  std::string video;        // "window", "offscreen", "null" or "auto"; empty: the default
  uint32_t window_scale = 0;  // 0: the largest whole scale that fits the desktop
  bool fullscreen = false;
  LogLevel log_level = LogLevel::Info;
  bool unpaced = false;
  // Log the frame times by state when the run ends (app/frame_times.h).
  bool frame_times = false;
  // Launch data: a start command (launch with a command line) or the
  // downloader marker (launch by another title).
  std::optional<std::string> launch_command;
  bool launch_downloader = false;
  std::optional<uint32_t> region;
  std::optional<uint32_t> language;
  uint64_t save_quota = 0;  // bytes the save storage offers; 0: the host's free space
  std::vector<std::string> console_commands;
  bool show_console = false;  // the console enabled, open and drawn each frame
  std::string input_script;  // controllers from a script instead of the devices
  std::string keys_file;     // the keyboard's bindings as a pad
  std::string key_script;    // key presses put on the window's event queue
  // The network over UDP sockets at this console's own IPv4 address (empty:
  // the in-process loopback, a console alone).
  std::string net_address;
  // Form a two-console session before the main loop: host it, or join the
  // host at this address (kNetJoinSearch: the host a local-link search
  // finds).
  bool net_host = false;
  std::string net_join;
  uint32_t net_wait_ms = 60000;  // how long the join may take
  uint32_t net_players = 2;      // the players a host waits for
  // The online service (HOST:PORT on loopback; empty: none, the link is
  // down) and the console's stored online accounts.
  std::string online;
  std::string online_accounts;
  // Voice chat through the online service's relay (--online-voice relay)
  // rather than peer to peer (direct, the default).
  bool online_voice_relay = false;
};

// Parses argv[1..]. On failure returns false and sets `error` to a message
// naming the bad option.
bool ParseCommandLine(int argc, const char* const* argv, CommandLineOptions& options, std::string& error);

// Reads "127.x.y.z:PORT" (the online service runs on this machine only).
bool ParseOnlineService(const std::string& text, std::string* host, uint16_t* port);

const char* UsageLine();
std::string HelpText();
