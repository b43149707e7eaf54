#pragma once
// The headless host: an OpenGL 3.3 core context on EGL's surfaceless
// platform (Mesa), with no window. Frames live in the backend's frame
// buffers only.
#include <memory>
#include <string>

#include "platform/graphics/gl/gl_host.h"

namespace platform {

class EglHost final : public GlHost {
 public:
  // Makes the context and makes it current; null with `error` naming what is
  // missing (and the Debian packages that provide it) on failure.
  static std::unique_ptr<EglHost> Make(std::string* error);
  ~EglHost() override;

  const char* Name() const override { return "offscreen"; }
  bool MakeCurrent() override;
  void ShowFrame(GLuint, uint32_t, uint32_t, GLuint) override {}

 private:
  EglHost() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace platform
