// The screen-size constants.
#include "render/render_surface.h"
#include "render/renderer.h"

// Half sizes, offset and scales follow from the state value read for the back buffer or for
// another target, and go out as three registers from 188. With no target bound, width and height
// count as 0.
void CConsoleRenderer::UpdateScreenConstants() {
  const bool backBuffer = current_target_ != nullptr && current_target_ == back_buffer_;
  const uint32_t mode = StateValue(backBuffer ? 63 : 64);
  const float w = current_target_ ? static_cast<float>(current_target_->width) : 0.0f;
  const float h = current_target_ ? static_cast<float>(current_target_->height) : 0.0f;
  float hw, hh, offset, s1, s2;
  // Modes 2 and 1 leave screen_width_, screen_height_ and pixel_offset_ as an earlier call set
  // them.
  if (mode == 2) {
    hw = w / 4.0f, hh = h / 4.0f, offset = 0.53125f, s1 = 0.5f, s2 = 0.5f;
  } else if (mode == 1) {
    hw = w / 4.0f, hh = h / 2.0f, offset = 0.53125f, s1 = 0.5f, s2 = 1.0f;
  } else if ((video_flags_ & kVideoAntialias) && backBuffer) {
    screen_width_ = platform::kDisplayWidth;
    screen_height_ = platform::kDisplayHeight;
    hw = 320.0f, hh = 240.0f, offset = 0.03125f, s1 = 1.0f, s2 = 1.0f;
    pixel_offset_ = offset;
  } else {
    screen_width_ = current_target_ ? static_cast<uint32_t>(current_target_->width) : 0;
    screen_height_ = current_target_ ? static_cast<uint32_t>(current_target_->height) : 0;
    hw = w / 2.0f, hh = h / 2.0f, offset = 0.53125f, s1 = 1.0f, s2 = 1.0f;
    pixel_offset_ = offset;
  }
  // A 640 by 480 target in mode 1 gives hw 160 and hh 240, so the first register starts 160, -240
  // and the second 160.53125, 240.53125.
  const float constants[3][4] = {
      {hw, -hh, depth_scale_, 765.01f}, {hw + offset, hh + offset, 0.0f, 0.5f}, {s1, s2, 0.0f, 0.0f}};
  platform::IGraphicsDevice& device = device_ ? *device_ : platform::GraphicsDevice();
  device.SetVertexConstants(188, &constants[0][0], 3);
}
