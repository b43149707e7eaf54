/*
 * Picks and starts the graphics backend. MakeVideoBackend turns the setting into a list of
 * candidates and takes the first that starts: automatic choice walks down the list with a warning
 * at each failure, while a named choice has one candidate and reports an error. The finished
 * VideoBackend owns either an OpenGL device or a headless one, and its accessors forward to
 * whichever is set. A windowed backend also registers its host as the global display window and
 * withdraws it on destruction.
 */
#include "platform/graphics/video_backend.h"

#include <cstdlib>

#include "core/debug/log.h"
#include "platform/graphics/display_window.h"
#include "platform/graphics/gl/egl_host.h"
#include "platform/graphics/gl/gl_graphics_device.h"
#include "platform/graphics/gl/sdl_window_host.h"

namespace platform {

namespace {

// Indexed by the value of VideoChoice, so the order must follow the enum. The count of four is
// repeated in ParseVideoChoice's loop and in VideoChoiceName's mask.
const char* const kNames[] = {"auto", "window", "offscreen", "null"};

// The host is made first because the device takes ownership of it; null comes back when either of
// the two cannot be made.
std::unique_ptr<GlGraphicsDevice> MakeGl(VideoChoice kind, const VideoSettings& settings, std::string* error) {
  std::unique_ptr<GlHost> host;
  if (kind == VideoChoice::kWindow) {
    WindowOptions options;
    options.title = settings.title;
    options.scale = settings.window_scale;
    options.fullscreen = settings.fullscreen;
    host = SdlWindowHost::Make(options, error);
  } else {
    host = EglHost::Make(error);
  }
  if (!host) return nullptr;
  return GlGraphicsDevice::Make(std::move(host), error);
}

}  // namespace

// The match is exact, including case, and `choice` keeps its value when no name fits.
bool ParseVideoChoice(const std::string& text, VideoChoice* choice) {
  for (uint32_t i = 0; i < 4; ++i)
    if (text == kNames[i]) {
      *choice = static_cast<VideoChoice>(i);
      return true;
    }
  return false;
}

const char* VideoChoiceName(VideoChoice choice) { return kNames[static_cast<uint32_t>(choice) & 3]; }

VideoChoice DefaultVideoChoice() {
  VideoChoice choice = VideoChoice::kAuto;
  if (const char* env = std::getenv("SQUAD_TACTICS_VIDEO"); env != nullptr && *env != '\0') {
    if (!ParseVideoChoice(env, &choice)) {
      LOG_WARN(logcat::kPlatform, "SQUAD_TACTICS_VIDEO='%s' names no video backend; choosing by itself", env);
      choice = VideoChoice::kAuto;
    }
  }
  return choice;
}

// An empty variable counts as unset. This reads the environment without trying to connect, so
// making the window can still fail afterwards.
bool DisplayPresent() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
  return false;
}

// Runs before the members are destroyed, so the global pointer is cleared while the host still
// exists. The comparison keeps a window registered by someone else in place.
VideoBackend::~VideoBackend() {
  if (gl_ && DisplayWindow() == &gl_->Host()) SetDisplayWindow(nullptr);
}

IGraphicsDevice& VideoBackend::Device() {
  if (gl_) return *gl_;
  return *headless_;
}

HeadlessGraphicsDevice& VideoBackend::Recorder() {
  if (gl_) return gl_->Recorder();
  return *headless_;
}

std::unique_ptr<VideoBackend> MakeVideoBackend(const VideoSettings& settings, std::string* error) {
  // Plain new, because the constructor is private and std::make_unique is not a friend.
  std::unique_ptr<VideoBackend> backend(new VideoBackend);
  std::vector<VideoChoice> tries;
  switch (settings.choice) {
    case VideoChoice::kAuto:
      if (DisplayPresent()) {
        tries.push_back(VideoChoice::kWindow);
      } else {
        LOG_INFO(logcat::kPlatform, "video: no display (DISPLAY and WAYLAND_DISPLAY are unset); no window");
      }
      tries.push_back(VideoChoice::kOffscreen);
      tries.push_back(VideoChoice::kNull);
      break;
    default: tries.push_back(settings.choice); break;
  }
  for (VideoChoice kind : tries) {
    if (kind == VideoChoice::kNull) {
      backend->kind_ = kind;
      backend->headless_ = std::make_unique<HeadlessGraphicsDevice>();
      backend->description_ = "null, the recording device (draws nothing)";
      return backend;
    }
    std::string reason;
    std::unique_ptr<GlGraphicsDevice> gl = MakeGl(kind, settings, &reason);
    if (gl) {
      backend->kind_ = kind;
      backend->description_ =
          std::string(VideoChoiceName(kind)) + ", OpenGL " + gl->RendererName() + ", " + gl->VersionName();
      // Must come before the move, which empties gl. The host's address stays valid, since the
      // move hands over the pointer and leaves the device where it is.
      if (kind == VideoChoice::kWindow) SetDisplayWindow(&gl->Host());
      backend->gl_ = std::move(gl);
      return backend;
    }
    if (settings.choice != VideoChoice::kAuto) {
      if (error) *error = std::string("the ") + VideoChoiceName(kind) + " backend cannot start: " + reason;
      return nullptr;
    }
    LOG_WARN(logcat::kPlatform, "video: no %s backend: %s", VideoChoiceName(kind), reason.c_str());
  }
  if (error) *error = "no video backend";
  return nullptr;
}

}  // namespace platform
