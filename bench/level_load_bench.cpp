// Loading the sample level "outpost": from the package request to the end of
// the level's first game frame (the package read and mounted, the level
// initialised, one frame run). The front end is entered again between two
// loads, outside the measured time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/app_state.h"
#include "app/game_setup.h"
#include "app/game_state.h"
#include "app/legal_screen.h"
#include "app/level/level_load_data_root.h"
#include "app/level/level_start.h"
#include "app/profile/campaign_list.h"
#include "app/program_start.h"
#include "core/debug/log.h"
#include "core/files/disk_error.h"
#include "core/memory/memory_manager.h"
#include "core/text/crc_string.h"
#include "platform/fs/drives.h"
#include "platform/graphics/headless_graphics_device.h"
#include "platform/region/console_settings.h"
#include "platform/title_image/title_sections.h"
#include "shell/shell_state.h"

namespace {

namespace fs = std::filesystem;

class NoPictures final : public platform::ITitleSections {
 public:
  const uint8_t* LoadSection(const char*, size_t*) override { return nullptr; }
  bool FreeSection(const char*) override { return true; }
};

// The sample data root and the four drives, built once for the process and
// removed at its end.
class SampleDrives {
 public:
  static SampleDrives& Get() {
    static SampleDrives drives;
    return drives;
  }
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  void Map() const {
    platform::Drives().Reset();
    for (char d : {'D', 'T', 'U', 'Z'}) platform::Drives().SetRoot(d, (base_ / std::string(1, d)).string());
  }

 private:
  SampleDrives() {
    // The data sources sit beside this folder in the source tree.
    const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "data";
    std::error_code ec;
    base_ = fs::temp_directory_path(ec) / ("level_load_bench_" + std::to_string(std::chrono::steady_clock::now()
                                                                                     .time_since_epoch()
                                                                                     .count()));
    for (const char* d : {"D", "T", "U", "Z"}) fs::create_directories(base_ / d, ec);
    if (ec) {
      error_ = "cannot make " + base_.string() + ": " + ec.message();
      return;
    }
    DataRootReport report;
    if (!BuildLevelDataRoot(source, base_ / "D", &report, &error_) && error_.empty())
      error_ = "the data root could not be built from " + source.string();
  }
  ~SampleDrives() {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  fs::path base_;
  std::string error_;
};

void BM_LevelLoadToFirstFrame(benchmark::State& state) {
  SampleDrives& drives = SampleDrives::Get();
  if (!drives.Ok()) {
    state.SkipWithError(drives.Error().c_str());
    return;
  }
  const LogLevel log_level = GetLogLevel();
  SetLogLevel(LogLevel::Warning);
  drives.Map();
  NoPictures sections;
  platform::FixedConsoleSettings settings;
  platform::HeadlessGraphicsDevice device;
  platform::SetTitleSections(&sections);
  platform::SetConsoleSettings(&settings);
  platform::SetGraphicsDevice(&device);
  SetLegalScreenTimeStamp(0);
  CShellState::Get().ForgetStartCommand();

  // The program's start-up, up to the front end's first frame.
  CAppStateManager& manager = CAppStateManager::Get();
  manager.ResetForTest();
  InitEngine();
  CGameSetup::Get()->RequestPackage("shell.pak");
  manager.InitSubsystems();
  manager.SelectState(CrcStringConst("Shell"));
  manager.Step();

  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    CGameSetup::Get()->RequestPackage("outpost");
    manager.SelectState(CrcStringConst("Game"));
    manager.Step();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (LevelLoaded == 0 || CGameState::Get().FramesSinceEnter() != 1) {
      state.SkipWithError("the level did not load");
      break;
    }
    CGameSetup::Get()->RequestPackage("shell.pak");
    manager.SelectState(CrcStringConst("Shell"));
    manager.Step();
  }

  manager.RequestQuit();
  manager.Step();
  manager.ResetForTest();
  if (CMemoryManager::Get().HeapExists()) CMemoryManager::Get().DestroyHeap();
  SetDiskErrorHandler(nullptr);
  CCampaignList::Get().Clear();
  platform::SetGraphicsDevice(nullptr);
  platform::SetConsoleSettings(nullptr);
  platform::SetTitleSections(nullptr);
  platform::Drives().Reset();
  SetLogLevel(log_level);
}
BENCHMARK(BM_LevelLoadToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
