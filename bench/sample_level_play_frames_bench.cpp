// The sample level "outpost" played as `game --unpaced --launch-command
// outpost --input-script pad.txt` plays it: the start command, a pad in port
// 0, the virtual clock (33 ms a paced present, the fixed game step), and the
// level's frames measured from the end of its intro movie. Without the pad
// that run stops behind the "controller pulled" screen on the level's second
// frame; BM_SampleLevelFrames enters the level without the start command, on
// the host clock, with the front end's start menu over it, so its game clock
// moves by the real time of a frame (under 0.2 ms). Here the game clock runs
// 33 ms a frame (its milliseconds are in the output): the soldiers animate,
// their ragdoll bodies follow the bones, the AI thinks and the physics world
// steps every frame. Compare with BM_VectorClearReference of the same binary
// and run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "app/app_state.h"
#include "app/game_state.h"
#include "app/game_status.h"
#include "app/level/level_start.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "platform/clock/clock.h"
#include "platform/controller/controller_script.h"
#include "platform/graphics/headless_graphics_device.h"
#include "sample_program.h"

namespace {

using bench_support::SampleProgram;

// Installs a scripted pad inserted at the first poll for the scope.
class PadInPortZero {
 public:
  PadInPortZero() {
    platform::ControllerScript script;
    std::vector<std::string> messages;
    platform::ParseControllerScript("1 0 insert\n", "pad", &script, &messages);
    pads_ = std::make_unique<platform::ScriptedControllerDevices>(std::move(script));
    previous_ = platform::SetControllerDevices(pads_.get());
  }
  ~PadInPortZero() { platform::SetControllerDevices(previous_); }
  PadInPortZero(const PadInPortZero&) = delete;
  PadInPortZero& operator=(const PadInPortZero&) = delete;

 private:
  std::unique_ptr<platform::ScriptedControllerDevices> pads_;
  platform::IControllerDevices* previous_ = nullptr;
};

// The clock of an unpaced run: virtual, moved 33 ms by each paced present,
// the game clock advancing by the fixed game step.
class VirtualTime {
 public:
  VirtualTime() : clock_(1000), previous_(platform::SetClock(&clock_)) {
    ResetStartStamp();
    CClock::GetRealClock().Init(0);
    CClock::GetGameClock().Init(0);
    CGameStatus::Get().fixed_step_run = 1;
  }
  ~VirtualTime() {
    CGameStatus::Get().fixed_step_run = 0;
    platform::SetClock(previous_);
    ResetStartStamp();
  }
  VirtualTime(const VirtualTime&) = delete;
  VirtualTime& operator=(const VirtualTime&) = delete;

 private:
  platform::ManualClock clock_;
  platform::IClock* previous_;
};

void BM_SampleLevelPlayFrames(benchmark::State& state) {
  const auto frames = static_cast<uint32_t>(state.range(0));
  if (!bench_support::SampleDrives::Get().Ok()) {
    state.SkipWithError(bench_support::SampleDrives::Get().Error().c_str());
    return;
  }
  // The start command "outpost" and a pad in port 0, as the program has
  // them from its command line.
  PadInPortZero pad;
  VirtualTime time;
  platform::HeadlessGraphicsDevice device;
  device.SetPaced(true);
  SampleProgram program(&device, "outpost");
  if (!program.Ok()) {
    state.SkipWithError(program.Error().c_str());
    return;
  }
  // The front end takes the start command into the level, whose intro movie
  // then plays; the level's own frames begin when its game
  // clock runs a frame's step each frame.
  CAppStateManager& manager = CAppStateManager::Get();
  const uint32_t game = CrcStringConst("Game");
  const auto playing = [&] {
    return LevelLoaded != 0 && manager.Current() != nullptr && manager.Current()->NameHash() == game;
  };
  const auto start = std::chrono::steady_clock::now();
  int running = 0;
  while (running < 30 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    const uint32_t before = CClock::GetGameClock().GetTotal();
    manager.Step();
    running = playing() && CClock::GetGameClock().GetTotal() >= before + 30 ? running + 1 : 0;
  }
  if (running < 30) {
    state.SkipWithError("the level did not start playing");
    return;
  }
  const uint64_t enteredAt = CGameState::Get().FramesSinceEnter();
  const uint32_t clockAtStart = CClock::GetGameClock().GetTotal();
  double seconds = 0;
  uint64_t played = 0;
  for (auto _ : state) {
    const auto from = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < frames; ++i) manager.Step();
    const auto end = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(end - from).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    played += frames;
    if (manager.Current() == nullptr || manager.Current()->NameHash() != CrcStringConst("Game") ||
        CGameState::Get().FramesSinceEnter() != enteredAt + played) {
      state.SkipWithError("the level stopped playing");
      return;
    }
  }
  const uint32_t clockRun = CClock::GetGameClock().GetTotal() - clockAtStart;
  // 33 ms a frame when nothing holds the game.
  if (clockRun < 30 * played) {
    state.SkipWithError("the game clock stood still: the level did not play");
    return;
  }
  state.counters["us_per_frame"] = seconds * 1e6 / static_cast<double>(played);
  state.counters["times_real_time"] = static_cast<double>(played) * 0.033 / seconds;
  state.counters["game_clock_ms"] = static_cast<double>(clockRun);
}
BENCHMARK(BM_SampleLevelPlayFrames)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
