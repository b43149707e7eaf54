/*
 * Turns the program's arguments into a CommandLineOptions, or into one error text for the first
 * problem found. ParseCommandLine walks the arguments once, checking single values as they come,
 * and then tests the rules that span several options, so the order of options on the line does not
 * matter to those rules. UsageLine and HelpText hold the matching texts by hand: a new option has
 * to be added to both as well as to the parser.
 */
#include "app/command_line.h"

#include <charconv>
#include <cstring>

#include "platform/network/udp_network.h"
#include "platform/region/console_settings.h"

namespace {
// Accepts plain decimal digits that fill the whole text and fit T. std::from_chars skips no blanks
// and takes no plus sign, and the test on ptr refuses trailing characters. Into a uint16_t,
// "65535" passes and "65536" fails as out of range. The result must be checked before out is used:
// "12x" returns false but has already stored 12.
template <typename T>
bool ParseUnsigned(const char* text, T& out) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && ptr == end && ptr != text;
}

// The last console language (1 English ... 9 Portuguese).
constexpr uint32_t kLastConsoleLanguage = 9;
}  // namespace

// Splits the text at its last colon into host and port and accepts the pair only for an IPv4
// address whose first byte is 127. Either output pointer may be null when the caller wants just
// the check or one of the two parts.
bool ParseOnlineService(const std::string& text, std::string* host, uint16_t* port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  platform::NetAddress4 address;
  const std::string host_text = text.substr(0, colon);
  uint16_t number = 0;
  // The order matters: address.bytes is read only once ParseNetAddress has succeeded. The port
  // must fill the rest of the text, so "80a" and an empty port fail, as do 0 and anything above
  // 65535.
  if (!platform::ParseNetAddress(host_text.c_str(), &address) || address.bytes[0] != 127 ||
      !ParseUnsigned(text.c_str() + colon + 1, number) || number == 0)
    return false;
  // The outputs are written after all checks have passed, so a refused text leaves the caller's
  // variables as they were.
  if (host != nullptr) *host = host_text;
  if (port != nullptr) *port = number;
  return true;
}

// Returns a string literal, which lives as long as the program, so callers need not copy or free
// it. HelpText starts with the same line.
const char* UsageLine() {
  return "usage: game [--help] [--version] [--data DIR] [--save DIR] [--content DIR] [--cache DIR] "
         "[--frames N] [--screenshot FILE] [--screen-shots DIR] [--device-log FILE] [--video MODE] [--audio MODE] [--audio-out FILE] [--audio-log FILE] [--window-scale N] [--fullscreen] "
         "[--verbose|--quiet] [--unpaced] [--frame-times] [--launch-command TEXT] [--launch-downloader] [--region N] [--language N] "
         "[--save-quota BYTES] [--console [FRAME:]COMMAND] [--show-console] [--input-script FILE] [--keys FILE] [--key-script FILE] "
         "[--net-address ADDRESS] [--net-host|--net-join ADDRESS] [--net-players N] [--net-wait MS] "
         "[--online HOST:PORT] [--online-accounts FILE] [--online-voice direct|relay]";
}

std::string HelpText() {
  std::string text = UsageLine();
  // The adjacent literals below join into a single one, so each line has to carry its own newline
  // and its own padding to keep the columns aligned.
  text +=
      "\n\n"
      "  --data DIR            folder of the game disc (drive D:); default: the sample data of the build\n"
      "  --save DIR            save storage (drive U:); default: $XDG_DATA_HOME/squad-tactics/save\n"
      "  --content DIR         downloaded content (drive T:); default: $XDG_DATA_HOME/squad-tactics/content\n"
      "  --cache DIR           cache drive (Z:); default: $XDG_CACHE_HOME/squad-tactics\n"
      "  --frames N            run N frames; a level then hands back to the front end and the\n"
      "                        program quits (0: run until the game quits); frames an input\n"
      "                        script stands waiting do not count\n"
      "  --screenshot FILE     write the last displayed frame to FILE as PNG on exit\n"
      "  --screen-shots DIR    write one PNG per screen shown into DIR, and in a level one\n"
      "                        per moment of play (the squad's fire, an enemy down, a\n"
      "                        soldier of the squad down)\n"
      "  --audio MODE          openal (the default output device through OpenAL Soft),\n"
      "                        loopback (OpenAL rendering headless, see --audio-out),\n"
      "                        record (a headless audio engine that logs its calls) or\n"
      "                        null (silence); default: the output device in a window,\n"
      "                        else record\n"
      "  --audio-out FILE      with --audio loopback: write what is heard to FILE as a\n"
      "                        48 kHz 16-bit stereo WAV\n"
      "  --audio-log FILE      write every call made to the recording audio engine to FILE\n"
      "  --device-log FILE     write every call made to the graphics device to FILE, one a\n"
      "                        line, each frame headed by a line \"frame N\"\n"
      "  --video MODE          window, offscreen (OpenGL without a display) or null (the\n"
      "                        recording device, which draws nothing); default:\n"
      "                        $SQUAD_TACTICS_VIDEO, else the window when a display is present,\n"
      "                        else offscreen when OpenGL can run, else null\n"
      "  --window-scale N      open the window at N times 640 x 480 (default: the largest\n"
      "                        whole scale that fits the desktop)\n"
      "  --fullscreen          start in desktop full screen (Alt+Enter toggles it)\n"
      "  --verbose, --quiet    more or less logging on standard error\n"
      "  --unpaced             run as fast as the machine allows on a virtual clock: each shown\n"
      "                        frame counts 33 ms, waits cost no time, and the game steps by\n"
      "                        33 ms a frame, so runs are the same on every machine\n"
      "  --frame-times         log the frame times when the run ends: for each state the\n"
      "                        frames, the median, p90, p99 and worst frame in microseconds\n"
      "  --launch-command TEXT start as if launched with this command line\n"
      "  --launch-downloader   start as if launched by the downloader\n"
      "  --region N            the console's game region (1 North America, 2 Japan, 4 elsewhere)\n"
      "  --language N          the console's language (1 English ... 9 Portuguese)\n"
      "  --save-quota BYTES    size of the save storage, like a memory unit of that size\n"
      "                        (0: the free space of the folder's disk)\n"
      "  --console COMMAND     run a debug console command (may repeat): after start-up, or with\n"
      "                        --launch-command after the level's first frame; FRAME:COMMAND\n"
      "                        runs it before main-loop frame FRAME (\"120:Game.Restart\"), not\n"
      "                        counting the frames an input script stands waiting\n"
      "  --show-console        open the debug console and draw it, the tuning overlay and the\n"
      "                        debug shapes over every frame\n"
      "  --input-script FILE   the controllers follow a script (FRAME PORT insert|remove|down|up|axis|\n"
      "                        pending|wait ...) instead of the connected devices; 'wait TEXT'\n"
      "                        holds the script until the log writes a line holding TEXT\n"
      "  --keys FILE           the keyboard's bindings as a pad (\"KEY = BUTTON\" lines); default:\n"
      "                        $XDG_CONFIG_HOME/squad-tactics/keyboard.ini, else keyboard.ini of the data\n"
      "  --key-script FILE     keys pressed and let go at given frames (FRAME down|up KEY lines),\n"
      "                        put on the window's event queue like a player's keys\n"
      "  --net-address ADDRESS the network over UDP sockets at this console's IPv4 address\n"
      "                        (programs on one machine take 127.0.0.1, 127.0.0.2, ...; the\n"
      "                        game's port P is UDP port 40000 + P); default: none, alone\n"
      "  --net-host            with --net-address: host a session; once --net-players players\n"
      "                        joined and are ready, start the start command's level together\n"
      "  --net-join ADDRESS    with --net-address: join the console hosting at ADDRESS (both\n"
      "                        name the same --launch-command); 'search' finds the host by a\n"
      "                        search of the local link (on the loopback, 127.0.0.1 to .8)\n"
      "  --net-players N       with --net-host: the players (2 to 8) the host waits for (default 2)\n"
      "  --net-wait MS         how long --net-host or --net-join waits (default 60000)\n"
      "  --online HOST:PORT    the online service (online_service) at this loopback address;\n"
      "                        default: none, the online link is down\n"
      "  --online-accounts FILE the console's stored online accounts (written by online_service)\n"
      "  --online-voice direct|relay  voice chat peer to peer (the default) or through the service's relay\n"
      "  --help, --version     print this help or the version and exit\n"
      "\nSaved data is signed with the key in SQUAD_TACTICS_SIGNATURE_KEY (64 hex digits) or,\n"
      "without it, with a key made once and kept in $XDG_DATA_HOME/squad-tactics/keys.\n";
  return text;
}

// Returns false at the first problem with error set; options may then be partly filled and should
// not be used. On success error is left untouched. argv[0], the program's name, is skipped. When
// an option is repeated the later value replaces the earlier one, except for --console, which
// collects its values.
bool ParseCommandLine(int argc, const char* const* argv, CommandLineOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the current one and moves i onto it, so the loop's own ++i then
    // goes past the value. With --data at index 1 and its folder at index 2, i becomes 2 here and
    // the next pass starts at 3. The following argument is taken whatever it looks like: "--data
    // --quiet" makes "--quiet" the folder.
    auto value = [&](const char*& out) -> bool {
      // Covers an option that stands last on the line, where reading argv[i + 1] would go past the
      // arguments counted by argc.
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out = argv[++i];
      // An empty value would quietly stand for the option's default (a
      // folder, a file, a command): it is refused.
      if (*out == '\0') {
        error = "option " + arg + " needs a value, not an empty text";
        return false;
      }
      return true;
    };
    // Builds on value, whose error text is kept when the argument is missing or empty. The target
    // is 32 bits wide, so 4294967295 is the largest number accepted and 4294967296 gets the error
    // below.
    auto number = [&](uint32_t& out) -> bool {
      const char* text = nullptr;
      if (!value(text)) return false;
      if (!ParseUnsigned(text, out)) {
        error = "option " + arg + " needs a whole number, not '" + text + "'";
        return false;
      }
      return true;
    };
    const char* text = nullptr;
    uint32_t n = 0;
    if (arg == "--help" || arg == "-h") {
      // Sets a flag and goes on parsing, so a bad option later on the line still makes the whole
      // call fail. Acting on the flag is left to the caller.
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--data") {
      if (!value(text)) return false;
      options.data_dir = text;
    } else if (arg == "--save") {
      if (!value(text)) return false;
      options.save_dir = text;
    } else if (arg == "--content") {
      if (!value(text)) return false;
      options.content_dir = text;
    } else if (arg == "--cache") {
      if (!value(text)) return false;
      options.cache_dir = text;
    } else if (arg == "--frames") {
      if (!number(options.frames)) return false;
    } else if (arg == "--screenshot") {
      if (!value(text)) return false;
      options.screenshot = text;
    } else if (arg == "--screen-shots") {
      if (!value(text)) return false;
      options.screen_shots = text;
    } else if (arg == "--device-log") {
      if (!value(text)) return false;
      options.device_log = text;
    } else if (arg == "--audio") {
      if (!value(text)) return false;
      // The text is stored first and checked afterwards, so a refused mode is still in options
      // when the function returns false. The comparison is exact, upper and lower case included.
      options.audio = text;
      if (options.audio != "openal" && options.audio != "loopback" && options.audio != "record" &&
          options.audio != "null") {
        error = "option --audio takes openal, loopback, record or null, not '" + options.audio + "'";
        return false;
      }
    } else if (arg == "--audio-out") {
      if (!value(text)) return false;
      options.audio_out = text;
    } else if (arg == "--audio-log") {
      if (!value(text)) return false;
      options.audio_log = text;
    } else if (arg == "--video") {
      if (!value(text)) return false;
      options.video = text;
      if (options.video != "window" && options.video != "offscreen" && options.video != "null" &&
          options.video != "auto") {
        error = "option --video takes window, offscreen, null or auto, not '" + options.video + "'";
        return false;
      }
    } else if (arg == "--window-scale") {
      if (!number(options.window_scale)) return false;
      // Tests a scale given on the line. The default of the field does not pass through here, so
      // an explicit 0 is refused whatever the default is.
      if (options.window_scale == 0 || options.window_scale > 16) {
        error = "option --window-scale takes 1 to 16";
        return false;
      }
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--verbose") {
      // --verbose and --quiet write the same field, so the later of the two on the line decides.
      options.log_level = LogLevel::Debug;
    } else if (arg == "--quiet") {
      options.log_level = LogLevel::Error;
    } else if (arg == "--unpaced") {
      options.unpaced = true;
    } else if (arg == "--frame-times") {
      options.frame_times = true;
    } else if (arg == "--launch-command") {
      if (!value(text)) return false;
      options.launch_command = text;
    } else if (arg == "--launch-downloader") {
      options.launch_downloader = true;
    } else if (arg == "--region") {
      // Read into n first, so options.region changes only once the value is known to be one of the
      // three regions. The values are not a range: 3 is refused although 2 and 4 pass.
      if (!number(n)) return false;
      if (n != platform::kRegionNorthAmerica && n != platform::kRegionJapan &&
          n != platform::kRegionRestOfWorld) {
        error = "option --region takes 1, 2 or 4, not " + std::to_string(n);
        return false;
      }
      options.region = n;
    } else if (arg == "--language") {
      if (!number(n)) return false;
      // The lower bound comes from the platform's constant and the upper one from
      // kLastConsoleLanguage, which the error text prints too: 9 passes and 10 is refused.
      if (n < platform::kConsoleLanguageEnglish || n > kLastConsoleLanguage) {
        error = "option --language takes 1 to " + std::to_string(kLastConsoleLanguage) + ", not " +
                std::to_string(n);
        return false;
      }
      options.language = n;
    } else if (arg == "--save-quota") {
      if (!value(text)) return false;
      // Does not go through the number helper, which is fixed to uint32_t: here the template takes
      // its width from the field itself, and the error text can speak of bytes. 0 is a valid
      // value.
      if (!ParseUnsigned(text, options.save_quota)) {
        error = "option --save-quota needs a whole number of bytes, not '" + std::string(text) + "'";
        return false;
      }
    } else if (arg == "--console") {
      if (!value(text)) return false;
      // Commands are kept in the order given. A leading "FRAME:" stays part of the text and is not
      // split off or checked here.
      options.console_commands.push_back(text);
    } else if (arg == "--show-console") {
      options.show_console = true;
    } else if (arg == "--input-script") {
      if (!value(text)) return false;
      options.input_script = text;
    } else if (arg == "--keys") {
      if (!value(text)) return false;
      options.keys_file = text;
    } else if (arg == "--key-script") {
      if (!value(text)) return false;
      options.key_script = text;
    } else if (arg == "--net-address") {
      if (!value(text)) return false;
      options.net_address = text;
    } else if (arg == "--net-host") {
      // Takes no value. Whether it clashes with --net-join or lacks --net-address is tested after
      // the loop, because those options may come later on the line.
      options.net_host = true;
    } else if (arg == "--net-join") {
      if (!value(text)) return false;
      options.net_join = text;
    } else if (arg == "--net-players") {
      // Here the text just has to be a number; the limits of 2 and 8 are applied after the loop.
      if (!number(options.net_players)) return false;
    } else if (arg == "--net-wait") {
      if (!number(options.net_wait_ms)) return false;
    } else if (arg == "--online") {
      if (!value(text)) return false;
      options.online = text;
      uint16_t port = 0;
      // Called for the check alone: no host is asked for, and the port goes into a local that is
      // then dropped. What options keeps is the whole HOST:PORT text.
      if (!ParseOnlineService(options.online, nullptr, &port)) {
        error = "option --online needs 127.x.y.z:PORT (the service on this machine), not '" + options.online + "'";
        return false;
      }
    } else if (arg == "--online-accounts") {
      if (!value(text)) return false;
      options.online_accounts = text;
    } else if (arg == "--online-voice") {
      if (!value(text)) return false;
      const std::string route = text;
      if (route != "direct" && route != "relay") {
        error = "option --online-voice takes direct or relay, not '" + route + "'";
        return false;
      }
      // After the check above, the route is one of two words, so a bool is enough to hold it. A
      // later "--online-voice direct" sets it back to false.
      options.online_voice_relay = route == "relay";
    } else {
      // Also reached by a stray word without dashes, since the program takes no positional
      // arguments.
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  // From here on the rules look at the finished options, so they hold whichever option came first.
  // The empty string marks a file option that was not given, which works because the value helper
  // refuses empty values.
  if (!options.key_script.empty() && !options.input_script.empty()) {
    error = "options --key-script and --input-script exclude each other (a scripted pad replaces the keyboard)";
    return false;
  }
  if (options.net_host && !options.net_join.empty()) {
    error = "options --net-host and --net-join exclude each other";
    return false;
  }
  // The exclusion above has already returned if both were given, so exactly one of the two is set
  // here and the message can name it: when it is not --net-host, it is --net-join.
  if ((options.net_host || !options.net_join.empty()) && options.net_address.empty()) {
    error = std::string("option ") + (options.net_host ? "--net-host" : "--net-join") + " needs --net-address";
    return false;
  }
  // Runs on each call, with or without --net-host. The default of net_players therefore has to lie
  // within 2 to 8 too, or even an empty command line would be refused.
  if (options.net_players < 2 || options.net_players > 8) {
    error = "option --net-players needs 2 to 8 players, not " + std::to_string(options.net_players);
    return false;
  }
  // A scratch result shared by the two checks below. They only test that the text parses; options
  // keeps the text itself, so whoever opens the network has to parse it again.
  platform::NetAddress4 address;
  if (!options.net_address.empty() && !platform::ParseNetAddress(options.net_address.c_str(), &address)) {
    error = "option --net-address needs an IPv4 address, not '" + options.net_address + "'";
    return false;
  }
  // The search word is compared first because it is not an address and would fail the parse. An
  // empty net_join means the option was not given and skips the check.
  if (!options.net_join.empty() && options.net_join != kNetJoinSearch &&
      !platform::ParseNetAddress(options.net_join.c_str(), &address)) {
    error = "option --net-join needs an IPv4 address or 'search', not '" + options.net_join + "'";
    return false;
  }
  return true;
}
