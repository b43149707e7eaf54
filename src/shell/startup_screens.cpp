// The input handlers of the start-up sequence and the system screens: the
// boot dispatcher, the logo movies, the wait for the background reads, the
// start screen with its press of START, the free-space and download checks,
// and the console's system messages.
#include "shell/startup_screens.h"

#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/exit_status.h"
#include "app/game_setup.h"
#include "app/level/loading_screen.h"
#include "app/profile/campaign_list.h"
#include "core/debug/log.h"
#include "core/files/disk_error.h"
#include "core/files/package_manager.h"
#include "core/locale/language.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_storage.h"
#include "input/active_controller_port.h"
#include "input/controller_input.h"
#include "input/input_context_stack.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "platform/clock/clock.h"
#include "platform/controller/controller_devices.h"
#include "platform/system/system_library.h"
#include "shell/menu_flow.h"
#include "shell/profile_boot.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/shell_overlay.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget_kinds.h"

namespace {

// The pad's START button in a device record.
constexpr uint32_t kStartControl = 4;
constexpr uint32_t kReadBudgetMs = 14000;
constexpr uint32_t kStartUpBlocks = 389;
constexpr uint32_t kProfileBlocks = 371;
constexpr uint32_t kStartupLoadingScreen = 84;
constexpr uint32_t kStartupFadeOutScreen = 83;

struct StartUpState {
  // The wait for the background reads.
  bool first_wait = true;
  int32_t budget_ms = 0;
  uint32_t initial_bytes = 0;
  uint32_t last_tick = 0;
  float progress = 0.0f;
  // START held on each port in the last frame the start screen looked.
  bool start_down[platform::kControllerPorts] = {};
  // The attract movie to show next; -1 before the first.
  int32_t attract_selector = -1;
  bool cache_flag = false;
};

StartUpState& State() {
  static StartUpState state;
  return state;
}

bool StartDown(uint32_t port) {
  InputDeviceRecord& record = CInputSystem::Get().Record(port);
  return record.digital.data != nullptr && kStartControl < record.digital.count &&
         (record.digital.data[kStartControl] & kDigitalDown) != 0;
}

// START pressed on a port since the start screen last looked.
bool StartPressed(uint32_t port) {
  const bool down = StartDown(port);
  bool& was_down = State().start_down[port];
  const bool pressed = down && !was_down;
  was_down = down;
  return pressed;
}

void ForgetStartPresses() {
  for (uint32_t port = 0; port < platform::kControllerPorts; ++port)
    State().start_down[port] = StartDown(port);
}

// The pad's skip: A or START from the menu latches, or START newly pressed
// on any port.
bool SkipVideoPressed() {
  bool pressed = LatchButtonPress(kMenuAction);
  pressed = LatchButtonPress(kMenuStart) || pressed;
  return AnyStartPressed() || pressed;
}

// Shows the online notifications again with both widgets hidden.
void EnableNotifications() {
  SuppressOnlineNotifications(false);
  HideNotificationWidgets();
}

// Relaunches into the dashboard's memory management to free blocks on "U:"
// and leaves the program, with the status of an input it cannot use (the
// save storage as it is).
void RelaunchForSpace(uint32_t blocks) {
  platform::RelaunchToDashboard(platform::MemoryDashboardRecord('U', blocks));
  CAppStateManager::Get().RequestQuit(UnreadableInputExitStatus());
}

}  // namespace

uint32_t PackageBytesStillToRead() {
  const CPackageManager& packages = CPackageManager::Get();
  const uint32_t queued = packages.QueuedBytes();
  const uint32_t loaded = packages.GetLoadedBytes();
  return queued > loaded ? queued - loaded : 0;
}

bool AnyStartPressed() {
  bool pressed = false;
  for (uint32_t port = 0; port < platform::kControllerPorts; ++port) pressed = StartPressed(port) || pressed;
  return pressed;
}

uint32_t DeveloperLogoChoice(uint64_t bytes_left) {
  return bytes_left <= CPackageManager::kNearlyDoneBytes ? 1 : 0;
}

uint64_t ReadWaitEstimate(uint64_t bytes_left, uint64_t elapsed_ms, uint64_t bytes_read) {
  if (bytes_read == 0) return 0;
  return (bytes_left * elapsed_ms + bytes_read / 2) / bytes_read;
}

float ReadWaitProgress(uint32_t initial_bytes, uint32_t bytes_left, int32_t budget_ms, float shown) {
  const uint32_t read = initial_bytes > bytes_left ? initial_bytes - bytes_left : 0;
  if (read <= 1024) return shown;
  const int64_t budget = budget_ms > 0 ? budget_ms : 0;
  const uint64_t elapsed = static_cast<uint64_t>(kReadBudgetMs - (budget < kReadBudgetMs ? budget : kReadBudgetMs));
  uint64_t remaining = ReadWaitEstimate(bytes_left, elapsed, read);
  if (remaining > static_cast<uint64_t>(budget)) remaining = static_cast<uint64_t>(budget);
  const uint64_t total = remaining + elapsed;
  if (total == 0) return shown;
  const float progress = static_cast<float>(elapsed) * 100.0f / static_cast<float>(total);
  return progress > shown ? progress : shown;
}

uint32_t FreeSpaceChoice(bool list_full, bool* excess_shown, bool settings_unreadable, uint32_t excess_choice) {
  if (settings_unreadable) return 1;
  if (list_full && excess_shown != nullptr && !*excess_shown) {
    *excess_shown = true;
    return excess_choice;
  }
  return 0;
}

bool IsSafeStartCommand(std::string_view command) {
  if (command.empty() || command.size() >= CGameSetup::kTextCapacity || command.front() == '.') return false;
  for (const char c : command) {
    if (c < 0x21 || c > 0x7E) return false;
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        return false;
      default:
        break;
    }
  }
  return command.find("..") == std::string_view::npos;
}

float StartUpReadProgress() { return State().progress; }
bool StartUpCacheFlag() { return State().cache_flag; }
void SetStartUpCacheFlag(bool on) { State().cache_flag = on; }
void ArmReadWait() { State().first_wait = true; }

void ResetStartUpScreens() { State() = StartUpState{}; }

void PublishMissingBlocks(const char* variable, const char* key, uint32_t missing) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", missing);
  char16_t wide[16] = {};
  for (size_t i = 0; digits[i] != 0 && i + 1 < 16; ++i) wide[i] = static_cast<char16_t>(digits[i]);
  PublishFormattedMessage(variable, CShellData::Get().message_text, key, wide, nullptr);
}

void CShellFlowBase::HandleStartUpScreen() {
  ShellMovieState& movie = ShellMovie();
  CProfileManager* profiles = CProfileManager::Get();
  CGameSetup* setup = CGameSetup::Get();
  switch (screen) {
    case 4: {
      // The boot dispatcher: a start command loads its package at once
      // (choice 2; choice 3 through the network game's loading screens when
      // the console joined a session at start-up), else the start-up
      // screens follow. A command that is not a plain package name is
      // refused.
      choice = 0;
      if (setup != nullptr && setup->HasStartCommand()) {
        if (!IsSafeStartCommand(setup->StartCommand())) {
          LOG_ERROR(logcat::kUI, "start command '%s' refused: not a plain package name", setup->StartCommand());
          setup->SetStartCommand(kNoStartCommand);
        } else {
          SetActiveControllerPort(0);
          ReloadProfileSettings();
          if (profiles != nullptr) profiles->SelectProfileByName(profiles->CurrentProfileName().Text());
          EnableNotifications();
          CShellData::Get().SetFlag(kShellFlagLevelLoaded, false);
          LOG_INFO(logcat::kUI, "start command '%s' requested", setup->StartCommand());
          setup->RequestPackage(setup->StartCommand());
          choice = 2;
          if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) {
            // The session plays the start command's level, which both
            // consoles named when they joined (the level the lobby would
            // have chosen).
            CUIManager::Get().SetSelectedCampaign(setup->LevelId());
            choice = 3;
          }
        }
      }
      CShellData::Get().SetFlag(kShellFlagInvitationAccepted, false);
      result = kShellResultProceed;
      return;
    }
    case 5:
      if (LatchButtonPress(kMenuBlack)) result = kShellResultProceed;
      return;
    case 6:
    case 7:
    case 171: {
      SuppressOnlineNotifications(true);
      HideNotificationWidgets();
      // The publisher's logo plays to its end; the developer's may be
      // skipped once the background reads are done, the attract movie at
      // any time.
      const bool skippable = screen == 171 || (screen == 7 && CPackageManager::Get().IsIdle());
      const bool skipped = !movie.done && skippable && SkipVideoPressed();
      if (!movie.done && !skipped) return;
      if (skipped) LOG_INFO(logcat::kUI, "screen movie %s skipped", movie.handle.name.c_str());
      StopMovie(movie.handle);
      movie.playing = false;
      movie.done = true;
      movie.resume_frame = 0;
      CInputSystem::Get().Stacks().main.ReactivateTop();
      result = kShellResultProceed;
      if (screen == 171) {
        State().attract_selector = (State().attract_selector + 1) % 2;
        EnableNotifications();
      }
      if (screen == 7) {
        choice = DeveloperLogoChoice(PackageBytesStillToRead());
        EnableNotifications();
      }
      return;
    }
    case 169: {
      StartUpState& state = State();
      const uint32_t now = platform::Clock().TickCount();
      if (state.first_wait) {
        state.budget_ms = static_cast<int32_t>(kReadBudgetMs);
        state.initial_bytes = PackageBytesStillToRead();
        state.last_tick = now;
        OpenLoadingScreen(true);
        state.first_wait = false;
      }
      state.progress = ReadWaitProgress(state.initial_bytes, PackageBytesStillToRead(), state.budget_ms, state.progress);
      CPackageManager::Get().Update();
      // The budget counts real time: the unclamped tick count, so slow
      // frames do not stretch the wait.
      if (state.budget_ms > 0) state.budget_ms -= static_cast<int32_t>(now - state.last_tick);
      state.last_tick = now;
      if (CPackageManager::Get().IsIdle() || state.budget_ms <= 0) {
        choice = 0;
        result = kShellResultProceed;
        CloseLoadingScreen();
        ForgetStartPresses();
        LOG_INFO(logcat::kUI, "read wait ended at %.1f percent", static_cast<double>(state.progress));
      }
      return;
    }
    case 170: {
      CShellState::Get().StartMusic();
      EnableNotifications();
      StartUpState& state = State();
      if (state.attract_selector < 0) state.attract_selector = std::rand() % 2;
      // The German edition shows only the second attract movie.
      if (!IsFirstAttractMovieAllowed()) state.attract_selector = 1;
      char request[CGameSetup::kTextCapacity];
      std::snprintf(request, sizeof request, "%sVideo\\Attract%d.vid", kContentRoot, state.attract_selector + 1);
      movie.request = request;
      for (uint32_t port = 0; port < platform::kControllerPorts; ++port) {
        if (!StartPressed(port)) continue;
        SetActiveControllerPort(static_cast<int>(port));
        if (CMenuSounds* menu = CMenuSounds::Get())
          CInputSystem::Get().Stacks().main.Remove(&menu->attract_context);
        uint32_t flags = 0;
        choice = platform::QueryConfigValue(platform::kConfigMiscFlags, &flags) && (flags & 4u) == 0 ? 0 : 1;
        result = kShellResultProceed;
        if (!ReloadProfileSettings()) {
          uint32_t missing = 0;
          CheckFreeBlocks(kStartUpBlocks, &missing);
          PublishMissingBlocks("StartupSpaceMsg", "UI.Shell.DiskSpaceWarning.StartupSpaceWarning", missing);
          choice = 3;
        }
        LOG_INFO(logcat::kUI, "start pressed on controller %u", port);
      }
      return;
    }
    case 8:
      // The global settings could not be read: once the player confirms,
      // their container is deleted and they are written anew.
      if (TakeEither(kMenuAction, kMenuStart)) {
        const bool remade = RemakeProfileSettings();
        LOG_INFO(logcat::kUI, "global settings written anew%s", remade ? "" : ", but the profiles are not set up");
        choice = 0;
        result = kShellResultProceed;
      }
      return;
    case 175: {
      const bool taken = LatchButtonPress(kMenuStart) || LatchButtonPress(kMenuAction) || LatchButtonPress(kMenuBack);
      if (!taken) return;
      const uint32_t current = CUIManager::Get().CurrentScreen();
      const bool in_level = !FrontEndRunningOrRequested() || current == kStartupLoadingScreen || current == kStartupFadeOutScreen;
      CMenuSounds* menu = CMenuSounds::Get();
      if (in_level && menu != nullptr && menu->was_open_at_controller_loss == 0) ShowMenu(false, menu, true);
      result = kShellResultProceed;
      return;
    }
    case 176:
      // The three presses are consumed; the screen passes on at once.
      LatchButtonPress(kMenuStart);
      LatchButtonPress(kMenuAction);
      LatchButtonPress(kMenuBack);
      result = kShellResultProceed;
      return;
    case 177:
      choice = COnlineManager::Get().launched_by_invitation ? 0 : 1;
      result = kShellResultProceed;
      return;
    case 178:
      if (TakeEither(kMenuAction, kMenuStart)) {
        const bool accept = FocusedMenuItem(page) == 0;
        CShellData::Get().SetFlag(kShellFlagInvitationAccepted, accept);
        choice = 0;
        result = accept ? kShellResultProceed : kShellResultBack;
      }
      return;
    case 179: {
      // The free-space check at start-up.
      uint32_t missing = 0;
      if (CheckFreeBlocks(kProfileBlocks, &missing)) {
        bool shown = setup != nullptr && setup->ExcessWarningShown();
        choice = FreeSpaceChoice(profiles != nullptr && profiles->IsListFull(), &shown,
                                 profiles != nullptr && profiles->IsSettingsCorrupt(), 3);
        if (setup != nullptr) setup->SetExcessWarningShown(shown);
      } else {
        PublishMissingBlocks("DiskSpaceMsg", "UI.Shell.DiskSpaceWarning.Heading", missing);
        choice = 2;
      }
      result = kShellResultProceed;
      return;
    }
    case 180:
      if (TakeEither(kMenuAction, kMenuStart)) {
        bool shown = setup != nullptr && setup->ExcessWarningShown();
        const bool unreadable =
            CShellState::Get().IsActive() && profiles != nullptr && profiles->IsSettingsCorrupt();
        choice = FreeSpaceChoice(profiles != nullptr && profiles->IsListFull(), &shown, unreadable, 2);
        if (setup != nullptr) setup->SetExcessWarningShown(shown);
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        RelaunchForSpace(kProfileBlocks);
      }
      return;
    case 181:
      if (TakeEither(kMenuAction, kMenuStart)) RelaunchForSpace(kStartUpBlocks);
      return;
    case 185:
      // The downloaded-campaign check.
      choice = CCampaignList::Get().GetCorruptCampaignsMessage() != nullptr ? 1 : 0;
      result = kShellResultProceed;
      return;
    default:
      HandleOwnScreen();
      return;
  }
}
