#pragma once
// The console's graphics device as the game uses it before the renderer
// proper exists: a 640x480 display with two 32-bit buffers, a lockable frame
// surface, clears and presentation. The headless backend keeps the buffers in
// memory and can write the displayed frame to a PNG file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr uint32_t kDisplayWidth = 640;
inline constexpr uint32_t kDisplayHeight = 480;

struct LockedSurface {
  uint32_t* pixels = nullptr;  // null when the lock failed
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pitch = 0;  // in pixels
};

class IGraphicsDevice {
 public:
  virtual ~IGraphicsDevice() = default;
  virtual uint32_t Width() const = 0;
  virtual uint32_t Height() const = 0;
  // Locks the displayed frame surface for direct writing.
  virtual LockedSurface LockFrameSurface(uint32_t flags) = 0;
  virtual void UnlockFrameSurface() = 0;
  // Clears the back buffer's colour to an ARGB value.
  virtual void ClearColor(uint32_t argb) = 0;
  virtual void ClearDepthStencil() = 0;
  // Shows the back buffer; the presentation interval paces it (see SetPaced).
  virtual void Present() = 0;
  virtual void SetGammaRamp(const uint16_t (&ramp)[3][256]) = 0;
  // Copy of the displayed frame, row by row, ARGB.
  virtual std::vector<uint32_t> CaptureFrame() const = 0;
  virtual uint32_t PresentCount() const = 0;
};

class HeadlessGraphicsDevice final : public IGraphicsDevice {
 public:
  HeadlessGraphicsDevice();
  uint32_t Width() const override { return kDisplayWidth; }
  uint32_t Height() const override { return kDisplayHeight; }
  LockedSurface LockFrameSurface(uint32_t flags) override;
  void UnlockFrameSurface() override { locked_ = false; }
  void ClearColor(uint32_t argb) override;
  void ClearDepthStencil() override {}
  void Present() override;
  void SetGammaRamp(const uint16_t (&ramp)[3][256]) override;
  std::vector<uint32_t> CaptureFrame() const override { return front_; }
  uint32_t PresentCount() const override { return presents_; }
  // Presentation waits until 33 ms have passed since the previous one, as a
  // display presenting every second vertical blank would. Off by default.
  void SetPaced(bool paced) { paced_ = paced; }
  bool IsLocked() const { return locked_; }

 private:
  std::vector<uint32_t> front_;
  std::vector<uint32_t> back_;
  bool locked_ = false;
  bool paced_ = false;
  uint32_t presents_ = 0;
  uint32_t last_present_ms_ = 0;
  uint16_t gamma_[3][256];
};

// Sets `count` pixels to `value`, at the processor's full store width.
void FillPixels(uint32_t* pixels, size_t count, uint32_t value);

// Writes ARGB pixels as an 8-bit RGB PNG. False with `error` set on failure.
bool WritePng(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height,
              std::string* error);

IGraphicsDevice& GraphicsDevice();
IGraphicsDevice* SetGraphicsDevice(IGraphicsDevice* backend);

}  // namespace platform
