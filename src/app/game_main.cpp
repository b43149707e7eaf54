#include "app/game_main.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/command_line.h"
#include "app/program_start.h"
#include "core/debug/log.h"
#include "platform/graphics/graphics_device.h"
#include "platform/launch/launch_data.h"
#include "platform/region/console_settings.h"
#include "platform/title_image/title_sections.h"

#ifndef GAME_DEFAULT_DATA_DIR
#define GAME_DEFAULT_DATA_DIR "data"
#endif

namespace {

constexpr const char* kGameFolderName = "squad-tactics";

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

}  // namespace

int GameMain(int argc, char** argv) {
  CommandLineOptions options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "game: %s\n%s\n", error.c_str(), UsageLine());
    return 2;
  }
  if (options.help) {
    std::printf("%s", HelpText().c_str());
    return 0;
  }
  if (options.version) {
    std::printf("game %s\n", GAME_VERSION_STRING);
    return 0;
  }
  SetLogLevel(options.log_level);

  const std::string data_dir = options.data_dir.empty() ? GAME_DEFAULT_DATA_DIR : options.data_dir;
  if (!CheckReadableFolder(data_dir, error)) {
    LOG_ERROR(logcat::kApp, "%s", error.c_str());
    return 1;
  }
  const std::string data_home = XdgFolder("XDG_DATA_HOME", ".local/share") + "/" + kGameFolderName;
  const std::string save_dir = options.save_dir.empty() ? data_home + "/save" : options.save_dir;
  const std::string content_dir = options.content_dir.empty() ? data_home + "/content" : options.content_dir;
  const std::string cache_dir =
      options.cache_dir.empty() ? XdgFolder("XDG_CACHE_HOME", ".cache") + "/" + kGameFolderName : options.cache_dir;
  LOG_INFO(logcat::kApp, "data root %s", data_dir.c_str());
  LOG_DEBUG(logcat::kApp, "save %s, content %s, cache %s", save_dir.c_str(), content_dir.c_str(), cache_dir.c_str());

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

  auto device = std::make_unique<platform::HeadlessGraphicsDevice>();
  device->SetPaced(!options.unpaced);
  platform::SetGraphicsDevice(device.get());

  const int status = RunProgram(options.frames, options.console_commands);

  int exit_status = status;
  if (!options.screenshot.empty()) {
    const std::vector<uint32_t> frame = device->CaptureFrame();
    if (platform::WritePng(options.screenshot, frame.data(), device->Width(), device->Height(), &error)) {
      LOG_INFO(logcat::kApp, "screenshot written to %s", options.screenshot.c_str());
    } else {
      LOG_ERROR(logcat::kApp, "screenshot failed: %s", error.c_str());
      if (exit_status == 0) exit_status = 1;
    }
  }

  platform::SetGraphicsDevice(nullptr);
  platform::SetTitleSections(nullptr);
  platform::SetConsoleSettings(nullptr);
  platform::SetLaunchData(nullptr);
  LOG_INFO(logcat::kApp, "exit with status %d", exit_status);
  return exit_status;
}
