#pragma once
// A console renderer on the headless graphics device and a manual clock, put
// in place by a test's set-up and taken down by its tear-down, which gives
// back the device, clock and renderer that were there before.
#include <memory>

#include "platform/clock/clock.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/renderer.h"

class HeadlessRendererFixture {
 protected:
  void InstallRenderer() {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    previous_clock_ = platform::SetClock(&clock_);
    renderer_ = std::make_unique<CConsoleRenderer>();
  }
  void RemoveRenderer() {
    renderer_->ReleaseLevel();
    renderer_.reset();
    platform::SetClock(previous_clock_);
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }

  platform::HeadlessGraphicsDevice device_;
  platform::ManualClock clock_{1000};
  platform::IGraphicsDevice* previous_device_ = nullptr;
  platform::IClock* previous_clock_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
};
