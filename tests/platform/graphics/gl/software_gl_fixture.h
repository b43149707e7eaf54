#pragma once
// A test fixture of kind Base run on the OpenGL backend (llvmpipe): the
// device is made before Base's set-up and put in place after it, and goes
// after Base's teardown. Without a device the test is skipped (or fails
// where GL is required).
#include "platform/graphics/gl/software_gl.h"

template <class Base>
class OnSoftwareGl : public Base {
 protected:
  using Base::Base;
  void SetUp() override {
    gl_ = platform::MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    Base::SetUp();
    platform::SetGraphicsDevice(gl_.device.get());
  }
  void TearDown() override {
    if (!gl_.device) return;
    Base::TearDown();
    gl_.device.reset();
  }
  platform::SoftwareGl gl_;
};
