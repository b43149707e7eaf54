// The input handlers of the start-up sequence and the system screens: the
// boot dispatcher, the logo movies, the wait for the background reads, the
// start screen with its press of START, the free-space and download checks.
#include <cstdio>

#include "app/game_setup.h"
#include "app/level/loading_screen.h"
#include "core/debug/log.h"
#include "core/files/disk_error.h"
#include "core/files/package_manager.h"
#include "core/input/input_context_stack.h"
#include "core/time/clock.h"
#include "input/active_controller_port.h"
#include "input/controller_input.h"
#include "input/input_map_table.h"
#include "platform/controller/controller_devices.h"
#include "shell/menu_flow.h"
#include "shell/shell_flow.h"
#include "shell/shell_overlay.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/ui_widget_kinds.h"

namespace {

// The pad's START button in a device record.
constexpr uint32_t kStartControl = 4;
constexpr uint32_t kReadBudgetMs = 14000;

struct StartUpState {
  // The wait for the background reads.
  bool first_wait = true;
  int32_t budget_ms = 0;
  uint32_t initial_bytes = 0;
  float progress = 0.0f;
  // START held on each port in the last frame the start screen looked.
  bool start_down[platform::kControllerPorts] = {};
  // The attract movie to show next; -1 before the first.
  int32_t attract_selector = -1;
};

StartUpState& State() {
  static StartUpState state;
  return state;
}

uint32_t BytesStillToRead() {
  const CPackageManager& packages = CPackageManager::Get();
  const uint32_t queued = packages.QueuedBytes();
  const uint32_t loaded = packages.GetLoadedBytes();
  return queued > loaded ? queued - loaded : 0;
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

}  // namespace

bool AnyStartPressed() {
  bool pressed = false;
  for (uint32_t port = 0; port < platform::kControllerPorts; ++port) pressed = StartPressed(port) || pressed;
  return pressed;
}

namespace {

// The pad's skip: A or START from the menu latches, or START newly pressed
// on any port.
bool SkipVideoPressed() {
  bool pressed = LatchButtonPress(kMenuAction);
  pressed = LatchButtonPress(kMenuStart) || pressed;
  return AnyStartPressed() || pressed;
}

}  // namespace

// The stored progress of the background reads, shown by the start screen.
float StartUpReadProgress() { return State().progress; }

void ResetStartUpScreensForTest() { State() = StartUpState{}; }

void CShellFlowBase::HandleStartUpScreen() {
  ShellMovieState& movie = ShellMovie();
  switch (screen) {
    case 4: {
      // The boot dispatcher: a start command goes straight to the level's
      // loading screen (choice 2), else the start-up screens follow.
      const CGameSetup* setup = CGameSetup::Get();
      choice = setup != nullptr && setup->HasStartCommand() ? 2 : 0;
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
      if (screen == 171) State().attract_selector = (State().attract_selector + 1) % 2;
      if (screen == 7) choice = BytesStillToRead() <= CPackageManager::kNearlyDoneBytes ? 1 : 0;
      if (screen != 6) {
        SuppressOnlineNotifications(false);
        HideNotificationWidgets();
      }
      return;
    }
    case 169: {
      StartUpState& state = State();
      if (state.first_wait) {
        state.budget_ms = static_cast<int32_t>(kReadBudgetMs);
        state.initial_bytes = BytesStillToRead();
        OpenLoadingScreen(true);
        state.first_wait = false;
      }
      const uint32_t left = BytesStillToRead();
      const uint32_t read = state.initial_bytes > left ? state.initial_bytes - left : 0;
      const uint32_t elapsed =
          kReadBudgetMs - static_cast<uint32_t>(state.budget_ms > 0 ? state.budget_ms : 0);
      if (read > 1024) {
        const uint64_t estimate = (static_cast<uint64_t>(left) * elapsed + read / 2) / read;
        const uint64_t remaining =
            estimate < static_cast<uint64_t>(state.budget_ms) ? estimate : state.budget_ms;
        const float total = static_cast<float>(remaining + elapsed);
        const float progress = total > 0.0f ? static_cast<float>(elapsed) * 100.0f / total : 0.0f;
        if (progress > state.progress) state.progress = progress;
      }
      CPackageManager::Get().Update();
      if (state.budget_ms > 0) state.budget_ms -= static_cast<int32_t>(CClock::GetRealClock().GetLastStep());
      if (CPackageManager::Get().IsIdle() || state.budget_ms <= 0) {
        choice = 0;
        result = kShellResultProceed;
        CloseLoadingScreen();
        ForgetStartPresses();
      }
      return;
    }
    case 170: {
      CShellState::Get().StartMusic();
      SuppressOnlineNotifications(false);
      HideNotificationWidgets();
      StartUpState& state = State();
      if (state.attract_selector < 0) state.attract_selector = 0;
      char request[CGameSetup::kTextCapacity];
      std::snprintf(request, sizeof request, "%sVideo\\Attract%d.vid", kContentRoot,
                    state.attract_selector + 1);
      movie.request = request;
      for (uint32_t port = 0; port < platform::kControllerPorts; ++port) {
        if (!StartPressed(port)) continue;
        SetActiveControllerPort(static_cast<int>(port));
        if (CMenuSounds* menu = CMenuSounds::Get())
          CInputSystem::Get().Stacks().main.Remove(&menu->attract_context);
        // The platform keeps no miscellaneous console flags, so the
        // automatic sign-in bit reads clear.
        choice = 0;
        result = kShellResultProceed;
        if (!ReloadProfileSettings()) choice = 3;
        LOG_INFO(logcat::kUI, "start pressed on controller %u", port);
      }
      return;
    }
    case 179:  // the free-space check at start-up
    case 185:  // the downloaded-campaign check
      choice = 0;
      result = kShellResultProceed;
      return;
    default:
      HandleOwnScreen();
      return;
  }
}
