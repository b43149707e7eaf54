// The renderer's vertex-shader constants that the frame sets: an object's
// staged matrices and the screen-size constants.
#include "core/debug/stand_in.h"
#include "render/render_surface.h"
#include "render/renderer.h"

void CRenderer::PushMatrixConstants(const Matrix44* matrices, int count) {
  // Staged for the object constants' upload, which the draw code makes.
  NoteStandIn("CRenderer::PushMatrixConstants");
  if (!matrices || count <= 0) return;
  draw_world_ = matrices[0];
  if (count > 32) count = 32;
  for (int i = 0; i < count; ++i) {
    const float* m = matrices[i].m;
    for (int r = 0; r < 3; ++r) {
      float* reg = staged_constants_[i * 3 + r];
      reg[0] = m[r];
      reg[1] = m[4 + r];
      reg[2] = m[8 + r];
      reg[3] = m[12 + r];
    }
  }
  staged_count_ = count * 3;
}

void CConsoleRenderer::UpdateScreenConstants() {
  const bool backBuffer = current_target_ != nullptr && current_target_ == back_buffer_;
  const uint32_t mode = StateValue(backBuffer ? 63 : 64);
  const float w = current_target_ ? static_cast<float>(current_target_->width) : 0.0f;
  const float h = current_target_ ? static_cast<float>(current_target_->height) : 0.0f;
  float hw, hh, offset, s1, s2;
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
  const float constants[3][4] = {
      {hw, -hh, depth_scale_, 765.01f}, {hw + offset, hh + offset, 0.0f, 0.5f}, {s1, s2, 0.0f, 0.0f}};
  platform::IGraphicsDevice& device = device_ ? *device_ : platform::GraphicsDevice();
  device.SetVertexConstants(188, &constants[0][0], 3);
}
