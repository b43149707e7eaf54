#pragma once
// The choice of graphics backend at start-up: an OpenGL window, OpenGL
// offscreen (EGL without a display), or the headless recording device
// ("null"), which draws nothing. By default the window when a display is
// present, else offscreen when an EGL device can be made, else the recording
// device; each step down is logged. A backend asked for by name that cannot
// be made is an error naming what is missing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/headless_graphics_device.h"

namespace platform {

class GlGraphicsDevice;

enum class VideoChoice : uint8_t { kAuto = 0, kWindow, kOffscreen, kNull };

// "auto", "window", "offscreen" or "null".
bool ParseVideoChoice(const std::string& text, VideoChoice* choice);
const char* VideoChoiceName(VideoChoice choice);
// The choice when the command line makes none: SQUAD_TACTICS_VIDEO when it
// names one, else automatic.
VideoChoice DefaultVideoChoice();

struct VideoSettings {
  VideoChoice choice = VideoChoice::kAuto;
  std::string title = "Squad Tactics";
  uint32_t window_scale = 0;  // 0: the largest whole scale that fits the desktop
  bool fullscreen = false;
};

class VideoBackend {
 public:
  ~VideoBackend();
  IGraphicsDevice& Device();
  // The device that keeps the contract's books: the call log and pacing
  // (the headless device itself, or the one inside the OpenGL device).
  HeadlessGraphicsDevice& Recorder();
  VideoChoice Kind() const { return kind_; }
  bool Windowed() const { return kind_ == VideoChoice::kWindow; }
  // "window, OpenGL llvmpipe (LLVM 15.0.6, 256 bits), 4.5 (Core Profile) Mesa 22.3.6",
  // or "null, the recording device (draws nothing)".
  const std::string& Description() const { return description_; }

 private:
  friend std::unique_ptr<VideoBackend> MakeVideoBackend(const VideoSettings&, std::string*);
  VideoBackend() = default;
  VideoChoice kind_ = VideoChoice::kNull;
  std::unique_ptr<HeadlessGraphicsDevice> headless_;
  std::unique_ptr<GlGraphicsDevice> gl_;
  std::string description_;
};

// Makes the backend; null with `error` when the one asked for by name cannot
// be made.
std::unique_ptr<VideoBackend> MakeVideoBackend(const VideoSettings& settings, std::string* error);

// True when the environment names a display a window could open on.
bool DisplayPresent();

}  // namespace platform
