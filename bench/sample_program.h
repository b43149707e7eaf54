#pragma once
// The program's own path for benchmarks: the sample data root (built once per
// process from the data sources beside this folder, mapped as the four
// drives, removed at the process's end) and the program's start-up up to the
// front end's first frame, with headless services, torn down again at the
// end of the scope.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/app_state.h"
#include "app/game_state.h"
#include "app/game_setup.h"
#include "app/legal_screen.h"
#include "app/level/level_package.h"
#include "app/profile/campaign_list.h"
#include "app/program_start.h"
#include "content/level_load_data_root.h"
#include "core/debug/log.h"
#include "core/files/disk_error.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"
#include "core/text/crc_string.h"
#include "platform/fs/drives.h"
#include "platform/graphics/headless_graphics_device.h"
#include "platform/region/console_settings.h"
#include "platform/title_image/title_sections.h"
#include "render/renderer.h"
#include "shell/shell_state.h"
#include "game_bench_paths.h"

namespace bench_support {

// Title sections with no pictures: the legal screen draws nothing.
class NoPictures final : public platform::ITitleSections {
 public:
  const uint8_t* LoadSection(const char*, size_t*) override { return nullptr; }
  bool FreeSection(const char*) override { return true; }
};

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
    namespace fs = std::filesystem;
    // The data sources of the source tree (not found through this file's
    // name, which the build gives relative to the build folder).
    const fs::path source = fs::path(GAME_BENCH_SOURCE_DIR) / "data";
    std::error_code ec;
    base_ = fs::temp_directory_path(ec) /
            ("sample_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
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
    std::filesystem::remove_all(base_, ec);
  }

  std::filesystem::path base_;
  std::string error_;
};

// Start-up as the program does it, up to the front end's first frame, on the
// sample data with headless services (the graphics device unpaced, the host
// clock); the destructor quits and puts everything back. A program given
// a device of its own draws through it instead (the caller keeps it). A start
// command given, the program starts with it as `game --launch-command COMMAND`
// does: the front end's first frame requests that level.
class SampleProgram {
 public:
  explicit SampleProgram(platform::IGraphicsDevice* device = nullptr, const char* start_command = nullptr)
      : log_level_(GetLogLevel()) {
    SampleDrives& drives = SampleDrives::Get();
    if (!drives.Ok()) {
      error_ = drives.Error();
      return;
    }
    SetLogLevel(LogLevel::Warning);
    drives.Map();
    platform::SetTitleSections(&sections_);
    platform::SetConsoleSettings(&settings_);
    platform::SetGraphicsDevice(device != nullptr ? device : &device_);
    SetLegalScreenTimeStamp(0);
    CShellState::Get().ResetForNewRun();
    // Start-up makes a renderer of its own over this program's device; it
    // goes with the program, so a second program in the process starts anew.
    previous_renderer_ = SetRenderer(nullptr);
    CAppStateManager& manager = CAppStateManager::Get();
    manager.ResetForTest();
    InitEngine();
    if (start_command != nullptr) CGameSetup::Get()->SetStartCommand(start_command);
    CGameSetup::Get()->RequestPackage("shell.pak");
    manager.InitSubsystems();
    manager.SelectState(CrcStringConst("Shell"));
    started_ = true;
    manager.Step();
  }
  ~SampleProgram() {
    CAppStateManager& manager = CAppStateManager::Get();
    if (started_) {
      manager.RequestQuit();
      manager.Step();
    }
    manager.ResetForTest();
    ShutdownLevelPackage();
    if (CRenderer* made = GetRenderer()) {
      made->~CRenderer();
      MemFree(made);
    }
    SetRenderer(previous_renderer_);
    if (CMemoryManager::Get().HeapExists()) CMemoryManager::Get().DestroyHeap();
    SetDiskErrorHandler(nullptr);
    CCampaignList::Get().Clear();
    platform::SetGraphicsDevice(nullptr);
    platform::SetConsoleSettings(nullptr);
    platform::SetTitleSections(nullptr);
    platform::Drives().Reset();
    SetLogLevel(log_level_);
  }
  SampleProgram(const SampleProgram&) = delete;
  SampleProgram& operator=(const SampleProgram&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  platform::HeadlessGraphicsDevice& Device() { return device_; }

  // Asks for a package and changes state; the frame enters the state.
  static void Enter(const char* package, const char* state) {
    CGameSetup::Get()->RequestPackage(package);
    CAppStateManager::Get().SelectState(CrcString(0, state));
    CAppStateManager::Get().Step();
  }

 private:
  LogLevel log_level_;
  std::string error_;
  bool started_ = false;
  CRenderer* previous_renderer_ = nullptr;
  NoPictures sections_;
  platform::FixedConsoleSettings settings_;
  platform::HeadlessGraphicsDevice device_;
};

// Enters "outpost" for a benchmark of `program`; false (the reason given to
// the state) when the sample data or the level is missing.
inline bool EnterOutpost(benchmark::State& state, SampleProgram& program) {
  if (!SampleDrives::Get().Ok()) {
    state.SkipWithError(SampleDrives::Get().Error().c_str());
    return false;
  }
  if (!program.Ok()) {
    state.SkipWithError(program.Error().c_str());
    return false;
  }
  SampleProgram::Enter("outpost", "Game");
  if (CGameState::Get().FramesSinceEnter() != 1) {
    state.SkipWithError("the level did not load");
    return false;
  }
  return true;
}

}  // namespace bench_support
