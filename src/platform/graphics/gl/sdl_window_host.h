#pragma once
// The window host: an SDL2 window with an OpenGL 3.3 core context. The
// displayed frame is drawn into the window at the largest whole scale that
// fits (or shrunk to fit when the window is smaller than the frame), nearest
// neighbour, centred with black borders, through the gamma ramp. Alt+Enter
// toggles desktop full screen; closing the window asks the program to end.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/gl/gl_host.h"

namespace platform {

struct WindowOptions {
  std::string title = "Squad Tactics";
  uint32_t frame_width = 640;
  uint32_t frame_height = 480;
  // The first scale of the frame in the window; 0 takes the largest whole
  // scale that fits the desktop.
  uint32_t scale = 0;
  bool fullscreen = false;
};

class SdlWindowHost final : public GlHost {
 public:
  // Opens the window and makes its context current; null with `error`
  // naming what is missing on failure.
  static std::unique_ptr<SdlWindowHost> Make(const WindowOptions& options, std::string* error);
  ~SdlWindowHost() override;

  const char* Name() const override { return "window"; }
  bool MakeCurrent() override;
  void ShowFrame(GLuint frame, uint32_t width, uint32_t height, GLuint gamma) override;
  void PumpEvents() override;
  bool CloseRequested() const override { return close_requested_; }
  void SetSwapInterval(int interval) override;
  uint32_t DrawCount() const override { return draws_; }

  // The window's drawable size and the rectangle the frame fills in it (x, y
  // from the top left).
  void DrawableSize(int* width, int* height) const;
  struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
  };
  static Placement PlaceFrame(int drawable_width, int drawable_height, uint32_t frame_width, uint32_t frame_height);
  // The first scale: the largest whole scale of the frame that fits a
  // desktop of this usable size (at least 1).
  static uint32_t LargestScale(int desktop_width, int desktop_height, uint32_t frame_width, uint32_t frame_height);
  void ToggleFullscreen();
  bool Fullscreen() const;

 private:
  SdlWindowHost() = default;
  bool BuildBlit(std::string* error);
  void Draw();

  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  bool video_started_ = false;
  bool close_requested_ = false;
  GLuint program_ = 0, vertex_array_ = 0;
  GLint rect_location_ = -1, frame_location_ = -1, gamma_location_ = -1, origin_location_ = -1,
        scale_location_ = -1, size_location_ = -1;
  GLuint frame_ = 0, gamma_ = 0;
  uint32_t frame_width_ = 0, frame_height_ = 0;
  uint32_t draws_ = 0;
};

}  // namespace platform
