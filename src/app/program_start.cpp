#include "app/program_start.h"

#include "app/screen_shots.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/app_state.h"
#include "app/console_schedule.h"
#include "app/exit_status.h"
#include "app/frame_times.h"
#include "app/game_setup.h"
#include "app/game_state.h"
#include "app/game_status.h"
#include "app/legal_screen.h"
#include "app/level/disk_error_screen.h"
#include "app/level/level_load.h"
#include "app/screen_shots.h"
#include "foundation/profile/profile_manager.h"
#include "audio/sound_system.h"
#include "cinematics/cinematic_manager.h"
#include "app/cheat_codes.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/files/disk_error.h"
#include "core/files/file_stream.h"
#include "core/locale/language.h"
#include "core/math/fpu_control.h"
#include "core/math/math_types.h"
#include "net/turn_stamps.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_fatal.h"
#include "core/memory/memory_manager.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "input/controller_input.h"
#include "platform/clock/clock.h"
#include "platform/controller/controller_devices.h"
#include "platform/graphics/display_window.h"
#include "platform/launch/launch_data.h"
#include "platform/region/console_settings.h"
#include "platform/title_image/title_sections.h"
#include "render/renderer.h"
#include "rules/score_keeper.h"
#include "rules/unit_reporting.h"
#include "shell/lobby_slots.h"

namespace {
bool g_controller_layer_started = false;
}  // namespace

const char* LegalImageName(bool downloader, uint32_t region) {
  if (downloader) return "downloader";
  return region == platform::kRegionNorthAmerica ? "kvlcopyright_us" : "kvlcopyright";
}

void RegisterAppConsoleCommands() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  CConsole::RegisterCommand("Game.Restart", nullptr, CConsole::Get(),
                            [](CConsole&, uint32_t hash) { HandleGameRestartCommand(hash); });
  // The main menu's quit choice, for a program run without a window.
  CConsole::RegisterCommand("Game.Quit", "ends the program after the current frame", CConsole::Get(),
                            [](CConsole&, uint32_t) { CAppStateManager::Get().RequestQuit(); });
  // The game's own pause without the pause menu: paused frames still draw,
  // nothing of the game advances. "Game.Pause 0" resumes.
  CConsole::RegisterCommand("Game.Pause", "pauses the game (Game.Pause 0 resumes); paused frames still draw",
                            CConsole::Get(), [](CConsole& console, uint32_t) {
                              bool paused = true;
                              if (console.GetArgCount() > 1 && !console.GetArgBool(1, paused)) {
                                console.Print("usage: Game.Pause [0|1]");
                                return;
                              }
                              CGameState::Get().SetPaused(paused);
                              console.Print("game: %s at game frame %u, game time %.3f s",
                                            paused ? "paused" : "running", CGameStatus::Get().frame_counter,
                                            static_cast<double>(CClock::GetGameClock().GetTotalSeconds()));
                            });
  RegisterCinematicConsoleEntries();
  RegisterScreenShotConsoleCommand();
}

void InitEngine() {
  CGameState::Get();
  // Single precision from here on (the build keeps float operations in
  // float32 anyway; the control word is recorded for code that reads it).
  SetFpuPrecision(0);
  // The program's stops: the disk-error screen and its halt, the fatal
  // memory stop and the failed mission load.
  SetDiskErrorHandler(&ShowDiskErrorAndHalt);
  SetDiskErrorHaltHook(&EndProgramAfterDiskError);
  SetMemFatalHandler(&StopOnMemoryFatal);
  SetMissionLoadFailedHandler(&RaiseMissionLoadFailed);

  if (GetRenderer() == nullptr) {
    // The renderer lives on the runtime heap, which no change of state resets
    // (the engine heap may exist already when a run starts again).
    void* block = CMemoryManager::Get().RuntimeAllocator().Alloc(sizeof(CConsoleRenderer), nullptr);
    auto* renderer = new (block) CConsoleRenderer;
    SetRenderer(renderer);
    const uint32_t targets[3] = {0, 1, 0};
    renderer->CreateRenderTargets(targets);
    ApplyGammaRamp();
    // The main camera: field of view 80 degrees, near 1.0, far 1000.0, no zoom.
    renderer->SetMainCamera(renderer->CreateCamera(80.0f * kDegreesToRadians, 1.0f, 1000.0f, 1.0f));
  }
  CRenderer* renderer = GetRenderer();
  renderer->ClearDepthStencil();
  for (int i = 0; i < 2; ++i) {
    renderer->ClearColor(0xFF000000u);
    renderer->PresentFrame();
  }

  InitControllerDeviceClasses();
  if (!g_controller_layer_started) {
    g_controller_layer_started = true;
    ResetControllerLayer();
    InitControllerSlots(CControllerInput::Get());
  }
  CSoundSystem::Create();
  if (!InitMessageDispatcher()) LOG_ERROR(logcat::kApp, "message dispatcher could not be set up");
  CGameSetup::Create();
  SelectLanguage();
  CreateProfileManager();
  CLobbySlots::Create();
  CreateUnitReportingState();
  // The score keeper: the statistic names and the score-screen variables.
  CScoreKeeper::Get();
  CCheatCodeManager::Get();
}

bool ReadAddonCommandFile() {
  char path[CGameSetup::kTextCapacity];
  std::snprintf(path, sizeof path, "%sAddon\\command.ini", kContentRoot);
  CFileStream stream;
  stream.Open(path, "rt");
  if (!stream.IsOpen()) {
    stream.Close();
    return false;
  }
  char line[1024];
  const char* read = stream.ReadLine(line, sizeof line);
  stream.Close();
  // The first character must be printable (space to tilde).
  if (read == nullptr || line[0] < ' ' || line[0] > '~') return false;
  CGameSetup::Get()->SetStartCommand(line);
  LOG_INFO(logcat::kApp, "start command from the add-on command file");
  return true;
}

void ShowLegalScreen(bool downloader) {
  const char* name = LegalImageName(downloader, platform::ConsoleSettings().GameRegion());
  size_t size = 0;
  const uint8_t* bytes = platform::TitleSections().LoadSection(name, &size);
  if (bytes == nullptr) {
    const std::string error = platform::TitleSections().LastLoadError();
    if (error.empty()) {
      LOG_WARN(logcat::kApp, "legal picture '%s' not found", name);
    } else {
      LOG_ERROR(logcat::kApp, "legal picture '%s' cannot be read: %s", name, error.c_str());
    }
  } else {
    ShowLegalImage(bytes, size);
    platform::TitleSections().FreeSection(name);
  }
  if (!downloader) SetLegalScreenTimeStamp(platform::Clock().TickCount());
}

int RunProgram(uint32_t frame_limit, const std::vector<std::string>& console_commands) {
  std::srand(static_cast<unsigned>(ReadTimeStampCounter() & 0xFFFFFFFFu));

  platform::LaunchRecord launch;
  const bool have_launch = platform::LaunchData().QueryLaunchInfo(launch) == 0;

  InitEngine();

  bool downloader = false;
  if (!ReadAddonCommandFile() && have_launch) {
    if (launch.FromDownloader()) {
      downloader = true;
    } else if (launch.type == platform::kLaunchWithCommandLine && launch.data[0] != 0) {
      char text[CGameSetup::kTextCapacity];
      // The launch data is a 0-terminated text; never read past the record.
      size_t n = 0;
      while (n + 1 < sizeof text && n < platform::kLaunchDataSize && launch.data[n] != 0) {
        text[n] = static_cast<char>(launch.data[n]);
        ++n;
      }
      text[n] = '\0';
      CGameSetup::Get()->SetStartCommand(text);
    }
  }

  // A start command's level is what the run is for: the run ends with
  // status 3 when it does not start.
  const bool start_command = CGameSetup::Get()->HasStartCommand();
  const std::string start_level = start_command ? CGameSetup::Get()->StartCommand() : "";
  ExpectStartCommandLevel(start_command);
  CGameSetup::Get()->RequestPackage("shell.pak");
  CAppStateManager& manager = CAppStateManager::Get();
  manager.InitSubsystems();
  manager.SelectState(CrcStringConst("Shell"));
  LOG_INFO(logcat::kApp, "start-up done%s%s%s", downloader ? " (downloader mode)" : "",
           CGameSetup::Get()->HasStartCommand() ? ", start command: " : "",
           CGameSetup::Get()->HasStartCommand() ? CGameSetup::Get()->StartCommand() : "");

  ShowLegalScreen(downloader);

  // Console commands: at a given frame, else now, or with a start command
  // after the level's first frame.
  RegisterAppConsoleCommands();
  CConsoleSchedule schedule;
  const bool hold_for_level = CGameSetup::Get()->HasStartCommand();
  for (const std::string& text : console_commands) {
    ConsoleCommandLine line;
    std::string error;
    if (!ParseConsoleCommandLine(text, &line, &error)) {
      LOG_WARN(logcat::kApp, "%s", error.c_str());
      continue;
    }
    schedule.Add(line, hold_for_level);
  }
  schedule.RunAtStart();

  const uint32_t failed_loads_before = FailedLevelLoadCount();
  uint32_t frames = 0;
  CMainLoopFrameTimes frame_times;
  bool running = true;
  while (running) {
    ++frames;
    // The scripted frames: the frames an input script stood waiting do not
    // count, so timed commands and the frame limit keep with its presses.
    const uint32_t scripted = frames - platform::ControllerDevices().HeldPolls();
    schedule.RunForFrame(scripted);
    if (QuitSignalled() && !manager.QuitRequested()) {
      LOG_INFO(logcat::kApp, "asked to stop: quitting");
      manager.RequestQuit();
    }
    if (platform::DisplayCloseRequested() && !manager.QuitRequested()) {
      LOG_INFO(logcat::kApp, "frame %u: the window was closed: quitting", frames);
      manager.RequestQuit();
    }
    if (frame_limit != 0 && scripted > frame_limit) {
      // At the frame limit a level first hands back to the front end, as
      // its end would; the front end then quits.
      CAppState* current = manager.Current();
      if (current != nullptr && current->NameHash() == CrcStringConst("Game") && manager.Pending() == nullptr) {
        CGameSetup::Get()->RequestPackage("shell.pak");
        manager.SelectState(CrcStringConst("Shell"));
      } else if (manager.Pending() == nullptr) {
        manager.RequestQuit();
      }
    }
    // A start command that was refused, or whose level failed to load, ends
    // the run: there is nothing else it was asked to do.
    if (StartCommandLevelPending() && !manager.QuitRequested() &&
        (!CGameSetup::Get()->HasStartCommand() || FailedLevelLoadCount() != failed_loads_before)) {
      LOG_ERROR(logcat::kApp, "the start command's level '%s' could not be loaded: the run ends",
                start_level.c_str());
      manager.RequestQuit(kExitLevelNotLoaded);
    }
    // The commands given by turn run in a level, by its game clock's turn.
    if (schedule.HasTurnCommands() && manager.Current() != nullptr &&
        manager.Current()->NameHash() == CrcStringConst("Game") && !LevelLoadFailed)
      schedule.RunForTurn(GetCurrentTurn());
    frame_times.BeginFrame(manager.Current());
    running = manager.Step();
    frame_times.EndFrame(manager.Current());
    // The level's first frame has run: the commands held for it run now.
    CAppState* current = manager.Current();
    if (running && schedule.HasHeldCommands() && current != nullptr &&
        current->NameHash() == CrcStringConst("Game") && !LevelLoadFailed)
      schedule.RunForLevel();
  }
  LogFrameTimesAtEnd();
  if (const CRenderer* renderer = GetRenderer()) {
    LOG_INFO(logcat::kRender, "renderer frame counter: %u presented frames", renderer->FrameCounter());
  }
  // A level the run was asked to play and could not load makes it fail, and
  // so does a start command whose level never started.
  if (FailedLevelLoadCount() != failed_loads_before) {
    LOG_ERROR(logcat::kApp, "%u level package(s) could not be loaded in this run",
              FailedLevelLoadCount() - failed_loads_before);
    return kExitLevelNotLoaded;
  }
  if (StartCommandLevelPending()) {
    LOG_ERROR(logcat::kApp, "the start command's level '%s' never started", start_level.c_str());
    return kExitLevelNotLoaded;
  }
  return manager.ExitStatus();
}

namespace {
volatile std::sig_atomic_t g_quit_signalled = 0;
void OnQuitSignal(int) { g_quit_signalled = 1; }
}  // namespace

void InstallQuitSignals() {
  std::signal(SIGINT, &OnQuitSignal);
  std::signal(SIGTERM, &OnQuitSignal);
}

bool QuitSignalled() { return g_quit_signalled != 0; }
