/*
 * Turns four channel values into per-channel select flags, values scaled by 1/255 and a fixed
 * channel order, all stored in the renderer.
 */
#include "render/renderer.h"

void CRenderer::SetChannelMask(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  const uint32_t channels[4] = {red, green, blue, alpha};
  for (int i = 0; i < 4; ++i) {
    channel_select_[i] = channels[i] == kChannelKept ? 1.0f : 0.0f;
    channel_value_[i] = static_cast<float>(channels[i]) / 255.0f;
  }
  static constexpr uint8_t kOrder[4] = {3, 2, 1, 4};
  for (int i = 0; i < 4; ++i) channel_order_[i] = kOrder[i];
}
