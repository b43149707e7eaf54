#pragma once
// A host of the OpenGL backend: what makes its context and shows its frames.
// The headless host renders into the backend's frame buffers and shows
// nothing; the window host also draws the displayed frame into its window.
#include <cstdint>
#include <string>

#include "platform/graphics/gl/gl_api.h"

namespace platform {

class GlHost {
 public:
  virtual ~GlHost() = default;
  // "offscreen" or "window".
  virtual const char* Name() const = 0;
  // Makes the host's context current on the calling thread.
  virtual bool MakeCurrent() = 0;
  // Shows the displayed frame: `frame` is a 2-D texture of `width` x `height`
  // stored top row first; `gamma` a 256 x 1 texture whose texel i holds the
  // red, green and blue ramps' entries i. Headless hosts do nothing.
  virtual void ShowFrame(GLuint frame, uint32_t width, uint32_t height, GLuint gamma) = 0;
  // Handles the host's pending events (window moves, resizes, keys, close);
  // a window redraws what it shows when it must.
  virtual void PumpEvents() {}
  // How often the host has drawn with the context (its own OpenGL state
  // changes each time).
  virtual uint32_t DrawCount() const { return 0; }
  // True once the person asked to close the display.
  virtual bool CloseRequested() const { return false; }
  // The presentation interval in vertical blanks (0 immediate).
  virtual void SetSwapInterval(int) {}
};

}  // namespace platform
