#include "app/game_main.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "app/command_line.h"
#include "app/console_schedule.h"
#include "app/data_root_check.h"
#include "app/exit_status.h"
#include "app/frame_times.h"
#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/legal_screen.h"
#include "app/level/disk_error_screen.h"
#include "app/program_start.h"
#include "app/moment_shots.h"
#include "app/screen_shots.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "foundation/profile/profile_save_store.h"
#include "foundation/profile/save_storage.h"
#include "foundation/profile/save_storage_start.h"
#include "input/controller_polling.h"
#include "net/net_session.h"
#include "platform/voice/audio_voice.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/openal/audio_selection.h"
#include "platform/clock/clock.h"
#include "platform/controller/controller_script.h"
#include "platform/controller/key_script.h"
#include "platform/controller/sdl_controller_devices.h"
#include "platform/fs/drives.h"
#include "platform/fs/file_system.h"
#include "platform/graphics/display_window.h"
#include "platform/graphics/video_backend.h"
#include "platform/launch/launch_data.h"
#include "online/online_manager.h"
#include "platform/network/udp_network.h"
#include "platform/online/online_library.h"
#include "platform/region/console_settings.h"
#include "platform/save/save_root_lock.h"
#include "platform/signature/signature_key.h"
#include "platform/signature/signature_service.h"
#include "platform/title_image/title_sections.h"
#include "platform/vm/system_heap.h"
#include "render/debug/debug_screen.h"
#include "render/debug/fatal_exception.h"
#include "render/renderer.h"

#ifndef GAME_DEFAULT_DATA_DIR
#define GAME_DEFAULT_DATA_DIR "data"
#endif

namespace {

constexpr const char* kGameFolderName = "squad-tactics";
// Where the virtual clock of an unpaced run starts (a time stamp of 0 would
// read as "never taken").
constexpr uint32_t kVirtualClockStartMs = 1000;

std::string XdgFolder(const char* variable, const char* fallback_under_home) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/" + fallback_under_home;
}

// Checks that `dir` is a readable folder; the message names it otherwise.
bool CheckReadableFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    error = "data root '" + dir + "' is not a readable folder";
    return false;
  }
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) {
    error = "data root '" + dir + "' cannot be read: " + ec.message();
    return false;
  }
  return true;
}

// With a window the disk-error picture stays up, the window answering,
// until the person closes it; the program then ends with the error's
// status.
void HoldWindowUntilClosed() {
  LOG_INFO(logcat::kApp, "close the window to end the program");
  platform::HostClock host;
  while (!platform::DisplayCloseRequested()) {
    platform::KeepDisplayAnswering();
    host.Sleep(20);
  }
}

bool ReadHostText(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  *text = bytes.str();
  return !file.bad();
}

// The keyboard's bindings as a pad: the named file, else the player's own
// in the configuration folder, else the data's default.
bool LoadKeyboardMap(const std::string& named, const std::string& data_dir, platform::KeyboardMap* map,
                     std::string* error) {
  std::string path = named;
  if (path.empty()) {
    const std::string own = XdgFolder("XDG_CONFIG_HOME", ".config") + "/" + kGameFolderName + "/keyboard.ini";
    std::error_code ec;
    path = std::filesystem::is_regular_file(own, ec) ? own : data_dir + "/keyboard.ini";
  }
  std::string text;
  if (!ReadHostText(path, &text)) {
    *error = "keyboard map '" + path + "' cannot be read";
    return !named.empty() ? false : true;
  }
  std::vector<std::string> messages;
  platform::ParseKeyboardMap(text, path, map, &messages);
  for (const std::string& message : messages) LOG_WARN(logcat::kInput, "%s", message.c_str());
  LOG_DEBUG(logcat::kInput, "keyboard map %s: %zu keys", path.c_str(), map->bindings.size());
  return true;
}

}  // namespace

int GameMain(int argc, char** argv) {
  CommandLineOptions options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "game: %s\n%s\n", error.c_str(), UsageLine());
    return kExitBadOption;
  }
  if (options.help) {
    std::printf("%s", HelpText().c_str());
    return 0;
  }
  if (options.version) {
    std::printf("game %s\n", GAME_VERSION_STRING);
    return 0;
  }
  for (const std::string& text : options.console_commands) {
    ConsoleCommandLine line;
    if (!ParseConsoleCommandLine(text, &line, &error)) {
      std::fprintf(stderr, "game: %s\n%s\n", error.c_str(), UsageLine());
      return kExitBadOption;
    }
  }
  SetLogLevel(options.log_level);
  // A save that meets the file-size limit fails and is cleaned up, instead
  // of the limit's signal ending the program halfway through the write.
  platform::KeepRunningAtFileSizeLimit();
  platform::GiveBackLargeBlocks();

  const std::string data_dir = options.data_dir.empty() ? GAME_DEFAULT_DATA_DIR : options.data_dir;
  if (!CheckReadableFolder(data_dir, error)) {
    LOG_ERROR(logcat::kApp, "%s", error.c_str());
    return kExitInputUnreadable;
  }
  const std::string data_home = XdgFolder("XDG_DATA_HOME", ".local/share") + "/" + kGameFolderName;
  const std::string save_dir = options.save_dir.empty() ? data_home + "/save" : options.save_dir;
  const std::string content_dir = options.content_dir.empty() ? data_home + "/content" : options.content_dir;
  const std::string cache_dir =
      options.cache_dir.empty() ? XdgFolder("XDG_CACHE_HOME", ".cache") + "/" + kGameFolderName : options.cache_dir;
  LOG_INFO(logcat::kApp, "data root %s", data_dir.c_str());
  LOG_DEBUG(logcat::kApp, "save %s, content %s, cache %s", save_dir.c_str(), content_dir.c_str(), cache_dir.c_str());

  // The console's drives. The writable ones are made when missing.
  platform::DriveMap& drives = platform::Drives();
  drives.Reset();
  drives.SetRoot('D', data_dir);
  if (!CheckDataRoot(drives, data_dir, error)) {
    LOG_ERROR(logcat::kApp, "%s", error.c_str());
    return kExitInputUnreadable;
  }
  const std::pair<char, const std::string*> writable[] = {{'U', &save_dir}, {'T', &content_dir}, {'Z', &cache_dir}};
  for (const auto& [letter, dir] : writable) {
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    if (ec || !std::filesystem::is_directory(*dir, ec)) {
      LOG_ERROR(logcat::kApp, "drive %c: folder '%s' cannot be made: %s", letter, dir->c_str(), ec.message().c_str());
      return kExitInputUnreadable;
    }
    drives.SetRoot(letter, *dir);
  }
  drives.SetQuota('U', options.save_quota);

  // The controllers: a script, or the connected game controllers and the
  // keyboard as a pad.
  std::unique_ptr<platform::IControllerDevices> controllers;
  if (!options.input_script.empty()) {
    std::string text;
    if (!ReadHostText(options.input_script, &text)) {
      LOG_ERROR(logcat::kApp, "input script '%s' cannot be read", options.input_script.c_str());
      return kExitInputUnreadable;
    }
    platform::ControllerScript script;
    std::vector<std::string> messages;
    platform::ParseControllerScript(text, options.input_script, &script, &messages);
    for (const std::string& message : messages) LOG_WARN(logcat::kInput, "%s", message.c_str());
    controllers = std::make_unique<platform::ScriptedControllerDevices>(std::move(script));
  } else {
    platform::KeyboardMap keys;
    std::string keys_error;
    if (!LoadKeyboardMap(options.keys_file, data_dir, &keys, &keys_error)) {
      LOG_ERROR(logcat::kApp, "%s", keys_error.c_str());
      return kExitInputUnreadable;
    }
    if (!keys_error.empty()) LOG_WARN(logcat::kInput, "%s: the keyboard is no pad", keys_error.c_str());
    platform::KeyScript key_script;
    if (!options.key_script.empty()) {
      std::string text;
      if (!ReadHostText(options.key_script, &text)) {
        LOG_ERROR(logcat::kApp, "key script '%s' cannot be read", options.key_script.c_str());
        return kExitInputUnreadable;
      }
      std::vector<std::string> messages;
      platform::ParseKeyScript(text, options.key_script, &key_script, &messages);
      for (const std::string& message : messages) LOG_WARN(logcat::kInput, "%s", message.c_str());
      LOG_INFO(logcat::kInput, "key script '%s': %zu key events", options.key_script.c_str(),
               key_script.events.size());
    }
    controllers = std::make_unique<platform::SdlControllerDevices>(std::move(keys), std::move(key_script));
  }
  platform::SetControllerDevices(controllers.get());

  // The key that signs saved data: from the environment, or made once and
  // kept beside the save storage (never on the command line, where other
  // users could read it).
  std::unique_ptr<platform::KeyedSignatureService> signer;
  TurnSaveStorageOn();
  {
    platform::SignatureKey key{};
    bool have_key = false;
    std::string key_text;
    if (const char* env = std::getenv("SQUAD_TACTICS_SIGNATURE_KEY"); env && *env) key_text = env;
    if (!key_text.empty()) {
      have_key = platform::ParseSignatureKeyHex(key_text, &key, &error);
      if (!have_key) error = "SQUAD_TACTICS_SIGNATURE_KEY is not usable: " + error;
    } else {
      const std::string key_dir = options.save_dir.empty() ? data_home + "/keys" : options.save_dir + ".keys";
      const platform::SignatureKeyResult result = platform::LoadOrCreateSignatureKey(key_dir);
      have_key = result.ok;
      if (result.ok) {
        key = result.key;
      } else {
        error = result.error;
      }
    }
    if (have_key) {
      signer = std::make_unique<platform::KeyedSignatureService>(std::span<const uint8_t>(key.data(), key.size()));
      platform::SetSignatureService(signer.get());
    } else {
      // Without the key nothing stored can be verified, and anything written
      // could not be read again: the save storage is left alone.
      TurnSaveStorageOff("there is no usable signature key (" + error + ")");
    }
    key.fill(0);
  }
  // This run's hold on the save storage, until the program ends.
  platform::SaveRootLock save_lock;
  StartSaveStorage(save_lock);

  // Headless backends for every platform service.
  platform::FixedLaunchData launch;
  if (options.launch_command)
    launch = platform::FixedLaunchData::CommandLine(*options.launch_command);
  else if (options.launch_downloader)
    launch = platform::FixedLaunchData::FromTitle("10ld");
  platform::SetLaunchData(&launch);

  platform::FixedConsoleSettings settings(options.region.value_or(platform::kRegionNorthAmerica),
                                          options.language.value_or(platform::kConsoleLanguageEnglish));
  platform::SetConsoleSettings(&settings);

  platform::FolderTitleSections sections(data_dir + "/title");
  platform::SetTitleSections(&sections);


  // Without pacing the clock is virtual: it moves only through the display's
  // pacing (33 ms a presented frame) and through waits, which cost no real
  // time, and the game clock advances by the fixed game step. The run then
  // goes as fast as the machine allows and gives the same frames, clocks and
  // synchronisation values on every machine.
  platform::ManualClock virtual_clock(kVirtualClockStartMs);
  if (options.unpaced) {
    platform::SetClock(&virtual_clock);
    ResetStartStamp();
    CClock::GetRealClock().Init(0);
    CClock::GetGameClock().Init(0);
    CGameStatus::Get().fixed_step_run = 1;
  }
  // The network: UDP sockets at the console's own address, or the
  // in-process loopback (a console alone). With --net-host / --net-join the
  // consoles form their session and agree on the match before the main loop.
  std::unique_ptr<platform::UdpNetwork> udp_network;
  if (!options.net_address.empty()) {
    platform::NetAddress4 own;
    platform::ParseNetAddress(options.net_address.c_str(), &own);
    udp_network = std::make_unique<platform::UdpNetwork>(own);
    platform::SetNetwork(udp_network.get());
    LOG_INFO(logcat::kApp, "network: UDP at %s (ports from %u)", options.net_address.c_str(),
             udp_network->PortBase());
  }
  // The online service: the online library's link is up only with it.
  if (!options.online.empty()) {
    platform::OnlineConfig online;
    ParseOnlineService(options.online, &online.host, &online.port);
    online.accounts_path = options.online_accounts;
    platform::OnlineLibrary::Get().Configure(online);
  }
  CNetSession::Get().voice_relay = options.online_voice_relay;
  if (options.net_host || !options.net_join.empty()) {
    const uint32_t crc = CrcString(0, options.launch_command ? options.launch_command->c_str() : "");
    bool joined = false;
    if (options.net_host) {
      joined = CNetSession::Get().HostSession(crc, options.net_wait_ms, static_cast<int>(options.net_players));
    } else if (options.net_join == kNetJoinSearch) {
      joined = CNetSession::Get().JoinBySearch(crc, options.net_wait_ms);
    } else {
      platform::NetAddress4 host;
      platform::ParseNetAddress(options.net_join.c_str(), &host);
      joined = CNetSession::Get().JoinSession(host, crc, options.net_wait_ms);
    }
    if (!joined) {
      platform::SetNetwork(nullptr);
      if (options.unpaced) {
        CGameStatus::Get().fixed_step_run = 0;
        platform::SetClock(nullptr);
      }
      return kExitInputUnreadable;
    }
  }
  // The graphics backend: a window, OpenGL offscreen or the recording
  // device. The recording device inside each keeps the call log and paces
  // the presents.
  platform::VideoSettings video;
  video.choice = platform::DefaultVideoChoice();
  if (!options.video.empty()) platform::ParseVideoChoice(options.video, &video.choice);
  video.window_scale = options.window_scale;
  video.fullscreen = options.fullscreen;
  std::unique_ptr<platform::VideoBackend> backend = platform::MakeVideoBackend(video, &error);
  if (!backend) {
    LOG_ERROR(logcat::kApp, "video: %s", error.c_str());
    return kExitInputUnreadable;
  }
  LOG_INFO(logcat::kApp, "video: %s", backend->Description().c_str());
  platform::HeadlessGraphicsDevice& recorder = backend->Recorder();
  recorder.SetPaced(true);
  // Nor does the front end hold the legal screen up for its time.
  SetLegalScreenWaits(!options.unpaced);
  std::FILE* device_log = nullptr;
  if (!options.device_log.empty()) {
    device_log = std::fopen(options.device_log.c_str(), "w");
    if (!device_log) {
      LOG_ERROR(logcat::kApp, "device log '%s' cannot be written: %s", options.device_log.c_str(),
                std::strerror(errno));
      return kExitInputUnreadable;
    }
    recorder.SetCallLog(device_log);
  }
  platform::IGraphicsDevice& device = backend->Device();
  platform::SetGraphicsDevice(&device);
  // The audio engine: the recorder (its calls to --audio-log) or silence.
  std::FILE* audio_log = nullptr;
  if (!options.audio_log.empty()) {
    audio_log = std::fopen(options.audio_log.c_str(), "w");
    if (!audio_log) {
      LOG_ERROR(logcat::kApp, "audio log '%s' cannot be written: %s", options.audio_log.c_str(),
                std::strerror(errno));
      if (device_log) std::fclose(device_log);
      return kExitInputUnreadable;
    }
  }
  std::string audio_chosen;
  std::string audio_error;
  if (!platform::SelectProgramAudio(options.audio, backend->Windowed(), options.audio_out, audio_log, &audio_chosen,
                                    &audio_error)) {
    LOG_ERROR(logcat::kApp, "audio: %s", audio_error.c_str());
    if (audio_log) std::fclose(audio_log);
    if (device_log) std::fclose(device_log);
    return kExitInputUnreadable;
  }
  LOG_INFO(logcat::kApp, "audio: %s", audio_chosen.c_str());
  // Voice plays through the OpenAL output when there is one; without a
  // microphone it stays headless.
  std::string voice_error;
  if (!platform::SelectProgramVoice(audio_chosen, &voice_error))
    LOG_INFO(logcat::kApp, "voice: %s; voice stays headless", voice_error.c_str());
  // A window answers while the program waits (every wait sleeps through the
  // clock), and keeps the disk-error picture up until it is closed.
  platform::DisplayAnsweringClock answering_clock(platform::Clock());
  platform::IClock* clock_before_window = nullptr;
  DiskErrorHaltHook halt_before_window = nullptr;
  if (backend->Windowed()) {
    clock_before_window = platform::SetClock(&answering_clock);
    halt_before_window = SetDiskErrorHaltHook(&HoldWindowUntilClosed);
  }

  // Replays and saved games go to the current profile's save containers; the
  // autosave builds its snapshot in the animation page cache's pool.
  CProfileContainerStore profile_store;
  SetSaveStore(&profile_store);

  // A crash shows the fatal exception screen and its report before the
  // process dies with the signal's own status.
  InstallFatalExceptionFilter();
  InstallQuitSignals();
  SetScreenShotFolder(options.screen_shots);
  ResetMomentShots();
  SetFrameTimesLoggedAtEnd(options.frame_times);
  if (options.show_console) ShowDebugConsole();
  CRenderer* const renderer_before = GetRenderer();
  const int status = RunProgram(options.frames, options.console_commands);
  UninstallFatalExceptionFilter();

  int exit_status = status;
  if (backend->Windowed()) {
    SetDiskErrorHaltHook(halt_before_window);
    platform::SetClock(clock_before_window);
  }
  platform::FinishProgramVoice();
  if (!platform::FinishProgramAudio(&audio_error)) {
    LOG_ERROR(logcat::kApp, "%s", audio_error.c_str());
    if (exit_status == kExitDone) exit_status = kExitInputUnreadable;
  } else if (!options.audio_out.empty()) {
    LOG_INFO(logcat::kApp, "audio written to %s", options.audio_out.c_str());
  }
  if (audio_log) {
    platform::ProgramAudioRecorder().SetCallLog(nullptr);
    const bool written = !std::ferror(audio_log);
    if (std::fclose(audio_log) == 0 && written) {
      LOG_INFO(logcat::kApp, "audio calls written to %s", options.audio_log.c_str());
    } else {
      LOG_ERROR(logcat::kApp, "audio log '%s' could not be written completely", options.audio_log.c_str());
      if (exit_status == kExitDone) exit_status = kExitInputUnreadable;
    }
  }
  if (device_log) {
    recorder.SetCallLog(nullptr);
    const bool written = !std::ferror(device_log);
    if (std::fclose(device_log) == 0 && written) {
      LOG_INFO(logcat::kApp, "device calls written to %s", options.device_log.c_str());
    } else {
      LOG_ERROR(logcat::kApp, "device log '%s' could not be written completely", options.device_log.c_str());
      if (exit_status == kExitDone) exit_status = kExitInputUnreadable;
    }
  }
  if (!options.screenshot.empty()) {
    // What a viewer sees: the displayed frame through the gamma ramp.
    const std::vector<uint32_t> frame = platform::DisplayedFrame(device);
    if (platform::WritePng(options.screenshot, frame.data(), device.Width(), device.Height(), &error)) {
      LOG_INFO(logcat::kApp, "screenshot written to %s", options.screenshot.c_str());
    } else {
      LOG_ERROR(logcat::kApp, "screenshot failed: %s", error.c_str());
      if (exit_status == kExitDone) exit_status = kExitInputUnreadable;
    }
  }

  // The online manager ends its sign-in and connection before the network
  // session and before exit, never in a static destructor.
  if (!options.online.empty()) {
    COnlineManager::Get().Shutdown();
    platform::OnlineLibrary::Get().Configure({});
  }
  // Voice chat ends (its engine and its socket) while the network stands.
  CNetSession::Get().voice_chat.Stop();
  StopControllerInput();
  platform::SetControllerDevices(nullptr);
  SetSaveStore(nullptr);
  // The renderer that start-up made goes with the device it was made over.
  if (CRenderer* renderer = GetRenderer(); renderer != nullptr && renderer != renderer_before)
    renderer->Release();
  platform::SetGraphicsDevice(nullptr);
  platform::SetSignatureService(nullptr);
  platform::SetTitleSections(nullptr);
  platform::SetConsoleSettings(nullptr);
  platform::SetLaunchData(nullptr);
  if (udp_network) {
    CNetSession::Get().Reset();
    platform::SetNetwork(nullptr);
  }
  if (options.unpaced) {
    CGameStatus::Get().fixed_step_run = 0;
    platform::SetClock(nullptr);
  }
  LOG_INFO(logcat::kApp, "exit with status %d", exit_status);
  return exit_status;
}
