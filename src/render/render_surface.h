#pragma once
// Textures and render surfaces: every image the renderer samples or draws
// into is a CTexture, and every live one a CRenderSurface over device memory.
//
// What exists so far: the surface named by a hash alone (the texture
// registry's find-or-create), the wrapper around one of the device's own
// buffers (the back, front and depth buffers), which render-target changes
// bind, and surfaces over memory (their own, or another owner's). A surface has up to six device surface
// views; SetRenderTarget binds the one its selector names.
#include <cstdint>

#include "platform/graphics/graphics_device.h"
#include "render/vorn_unknown.h"

class CTexture : public VornUnknown {
 public:
  CTexture() = default;
  // The name hash is fixed at construction: SetName does nothing.
  void SetName(const char*) override {}
  // The device texture a stage binds for it (none by default).
  virtual platform::ResourceHandle DeviceTexture() const { return {}; }

  int32_t lockCount = 0;
  int32_t mipLevels = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 1;
};

class CRenderSurface : public CTexture {
 public:
  static constexpr int kSurfaceViews = 6;

  // A surface known by its name alone (no memory, no views).
  explicit CRenderSurface(uint32_t nameHash);
  ~CRenderSurface() override;

  // Wraps one of the device's own buffers: the surface keeps the buffer (with
  // a reference of its own) as view 0 and takes its size and format code.
  // Null for a null buffer.
  static CRenderSurface* WrapDeviceSurface(uint32_t nameHash, platform::ResourceHandle buffer);
  // Takes width and height afresh from the device's surface (after a swap or
  // a reset, which exchange or renew the memory behind the buffers).
  void RefreshFromDevice();
  // A surface over memory that something else owns and keeps (a texture of
  // the level package, in its graphics block): `bytes` long, 0 when not
  // known.
  static CRenderSurface* OverMemory(uint32_t nameHash, uint8_t* memory, uint32_t bytes);
  // A surface with `bytes` of cleared memory of its own, freed with it; null
  // for 0 bytes.
  static CRenderSurface* WithMemory(uint32_t nameHash, uint32_t bytes);
  uint8_t* Memory() const { return memory_; }
  uint32_t MemoryBytes() const { return bytes_; }
  bool OwnsMemory() const { return ownsMemory_; }

  // Makes a device texture (one reference taken on it) view i of the
  // surface, in place of the view there.
  void SetSurfaceView(int i, platform::ResourceHandle view);
  platform::ResourceHandle DeviceTexture() const override { return views_[0]; }
  platform::ResourceHandle SurfaceView(int i) const {
    return i >= 0 && i < kSurfaceViews ? views_[i] : platform::ResourceHandle{};
  }
  // The view that SetRenderTarget binds.
  int32_t targetViewIndex = 0;
  // The program's format code (0: 32-bit ARGB).
  int32_t formatCode = 0;

 private:
  platform::ResourceHandle views_[kSurfaceViews];
  // The device that holds the views' references.
  platform::IGraphicsDevice* device_ = nullptr;
  uint8_t* memory_ = nullptr;
  uint32_t bytes_ = 0;
  bool ownsMemory_ = false;
};
