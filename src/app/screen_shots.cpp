#include "app/screen_shots.h"

#include <cstdio>
#include <vector>

#include "core/debug/log.h"
#include "platform/graphics/display_window.h"
#include "platform/graphics/graphics_device.h"
#include "shell/movie_player.h"
#include "shell/shell_overlay.h"

namespace {
std::string g_folder;
uint32_t g_last_screen = 0xFFFFFFFFu;
// The screen first presented last frame: its picture is taken once it was
// presented a second time, when the display shows it.
uint32_t g_pending_screen = 0xFFFFFFFFu;
uint32_t g_written = 0;
}  // namespace

void SetScreenShotFolder(const std::string& folder) {
  g_folder = folder;
  g_last_screen = 0xFFFFFFFFu;
  g_pending_screen = 0xFFFFFFFFu;
  g_written = 0;
}

const std::string& ScreenShotFolder() { return g_folder; }

uint32_t ScreenShotsWritten() { return g_written; }

void TakeScreenShotOnChange(uint32_t screen) {
  if (g_folder.empty() || screen == g_last_screen) return;
  if (screen != g_pending_screen) {
    g_pending_screen = screen;
    return;
  }
  // A movie screen is pictured once its movie shows a frame.
  if (ShellMovieAwaitsPicture()) return;
  // A level's menu once its page was drawn over the level and presented:
  // the count of presents starts again when its bars are in.
  if (ShellOverlaySliding()) {
    g_pending_screen = 0xFFFFFFFFu;
    return;
  }
  g_last_screen = screen;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  const std::vector<uint32_t> frame = platform::DisplayedFrame(device);
  char name[64];
  std::snprintf(name, sizeof name, "/screen-%03u-%03u.png", screen, g_written + 1);
  const std::string path = g_folder + name;
  std::string error;
  if (platform::WritePng(path, frame.data(), device.Width(), device.Height(), &error)) {
    ++g_written;
    LOG_INFO(logcat::kApp, "screen %u pictured in %s", screen, path.c_str());
  } else {
    LOG_ERROR(logcat::kApp, "screen picture %s failed: %s", path.c_str(), error.c_str());
  }
}
