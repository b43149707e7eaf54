#include "app/screen_shots.h"

#include <cstdio>
#include <vector>

#include "core/debug/console.h"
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
// The name of the picture asked for this frame, empty for none.
std::string g_named;

constexpr size_t kNameLimit = 48;

bool IsPictureName(const std::string& name) {
  if (name.empty() || name.size() > kNameLimit) return false;
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

bool WriteDisplayedFrame(const std::string& path, std::string* error) {
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  const std::vector<uint32_t> frame = platform::DisplayedFrame(device);
  return platform::WritePng(path, frame.data(), device.Width(), device.Height(), error);
}

// The picture asked for by name, once the frame it was asked in is shown.
void TakeNamedScreenShot() {
  if (g_named.empty()) return;
  const std::string name = g_named;
  g_named.clear();
  WriteFolderPicture(name + ".png", "frame");
}
}  // namespace

bool WriteFolderPicture(const std::string& file_name, const char* what) {
  if (g_folder.empty()) return false;
  const std::string path = g_folder + "/" + file_name;
  std::string error;
  if (!WriteDisplayedFrame(path, &error)) {
    LOG_ERROR(logcat::kApp, "%s picture %s failed: %s", what, path.c_str(), error.c_str());
    return false;
  }
  ++g_written;
  LOG_INFO(logcat::kApp, "%s pictured in %s", what, path.c_str());
  return true;
}

void SetScreenShotFolder(const std::string& folder) {
  g_folder = folder;
  g_last_screen = 0xFFFFFFFFu;
  g_pending_screen = 0xFFFFFFFFu;
  g_written = 0;
  g_named.clear();
}

const std::string& ScreenShotFolder() { return g_folder; }

uint32_t ScreenShotsWritten() { return g_written; }

bool RequestNamedScreenShot(const std::string& name, std::string* why) {
  if (g_folder.empty()) {
    if (why != nullptr) *why = "no picture folder (--screen-shots DIR)";
    return false;
  }
  if (!IsPictureName(name)) {
    if (why != nullptr) *why = "'" + name + "' is no picture name (letters, digits, '-' and '_', at most 48)";
    return false;
  }
  g_named = name;
  return true;
}

void RegisterScreenShotConsoleCommand() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  CConsole::RegisterCommand("Screen.Shot", "pictures this frame as NAME.png in the --screen-shots folder",
                            CConsole::Get(), [](CConsole& console, uint32_t) {
                              if (console.GetArgCount() != 2) {
                                console.Print("usage: Screen.Shot NAME");
                                return;
                              }
                              std::string why;
                              std::string name;
                              console.GetArgString(1, name);
                              if (!RequestNamedScreenShot(name, &why)) {
                                console.Print("Screen.Shot: %s", why.c_str());
                                return;
                              }
                              console.Print("Screen.Shot: this frame goes to %s.png", name.c_str());
                            });
}

void TakeScreenShotOnChange(uint32_t screen) {
  if (g_folder.empty()) return;
  TakeNamedScreenShot();
  if (screen == g_last_screen) return;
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
  char name[64];
  std::snprintf(name, sizeof name, "screen-%03u-%03u.png", screen, g_written + 1);
  char what[32];
  std::snprintf(what, sizeof what, "screen %u", screen);
  WriteFolderPicture(name, what);
}
