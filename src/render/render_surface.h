#pragma once
// Textures and render surfaces: every image the renderer samples or draws
// into is a CTexture, and every live one a CRenderSurface over device memory.
//
// A surface comes to exist in one of these ways: made as a render target, a
// cube map or a volume in the render-target pool (render_target_pool.h);
// wrapped around one of the device's own buffers (the back, front and depth
// buffers); laid over memory that something else owns (a texture of the
// level package in its graphics block, a pack placeholder); with memory of
// its own (the front end's preview images); or known by its name alone (the
// texture registry's find-or-create).
//
// The device texture over the surface's memory is its texture view; the
// colour view is the same texture read as colour (a depth surface's memory
// read as 32-bit or 16-bit colour); up to six surface views are what
// SetRenderTarget binds (the one targetViewIndex names).
//
// Locking hands out the pixels of one level: swizzled levels as a linear
// staging copy that the last unlock swizzles back, linear and block levels in
// place. GetPixel and SetPixel address the locked copy.
#include <cstdint>

#include "platform/graphics/graphics_device.h"
#include "render/vorn_unknown.h"

// The 13 words that describe a pixel format: bits per pixel, then for red,
// green, blue and alpha in turn the channel's mask, its shift (position of
// the lowest set bit, 32 for an empty mask) and its loss (8 minus its width,
// 8 for an empty mask; negative for channels wider than 8 bits).
struct PixelFormatDescription {
  int32_t bits = 0;
  struct Channel {
    uint32_t mask = 0;
    int32_t shift = 32;
    int32_t loss = 8;
  };
  Channel red, green, blue, alpha;
};

// The program's format codes 0 to 23: device format, bits per pixel (1, 3
// and 5 for the three block formats) and channel masks.
struct FormatCodeInfo {
  uint32_t deviceFormat = 0;
  int32_t bits = 0;
  uint32_t alpha = 0, red = 0, green = 0, blue = 0;
};
const FormatCodeInfo& FormatCodeTable(uint32_t code);
// The description of a format code's pixels (a code above 23 is code 3's).
PixelFormatDescription DescribeFormatCode(uint32_t code);

class CTexture : public VornUnknown {
 public:
  CTexture() = default;
  // The name hash is fixed at construction: SetName does nothing.
  void SetName(const char*) override {}
  // The device texture a stage binds for it (none by default).
  virtual platform::ResourceHandle DeviceTexture() const { return {}; }
  // Pixels of a level (null for a plain texture), and their release.
  virtual uint8_t* Lock(int32_t /*level*/) { return nullptr; }
  virtual void Unlock(int32_t /*level*/) {}
  // One pixel of the locked level, as 0xAARRGGBB.
  virtual void SetPixel(int32_t /*x*/, int32_t /*y*/, uint32_t /*argb*/) {}
  virtual uint32_t GetPixel(int32_t /*x*/, int32_t /*y*/) const { return 0; }
  const PixelFormatDescription& GetFormatDescription() const { return formatDescription; }

  int32_t lockCount = 0;
  // Levels below the top one (levels - 1).
  int32_t mipLevels = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 1;
  PixelFormatDescription formatDescription;
  // (source level count << 8) | source format kind; 0 for every texture the
  // program makes.
  int32_t packedFormat = 0;
};

// What a render target is made of: its format code and flags (0x4 forces
// code 0, 0x2 asks for the full mip chain).
struct SurfaceDescription {
  static constexpr uint32_t kFullChain = 0x2;
  static constexpr uint32_t kForceArgb = 0x4;
  uint32_t formatCode = 0;
  uint32_t flags = 0;
};

class CRenderSurface : public CTexture {
 public:
  static constexpr int kSurfaceViews = 6;
  // Lock flags carried by a negative level.
  static constexpr int32_t kLockFlagsBit = INT32_MIN;

  // A surface known by its name alone (no memory, no views).
  explicit CRenderSurface(uint32_t nameHash);
  ~CRenderSurface() override;

  // ---- Making surfaces --------------------------------------------------------

  // A render target or generated texture from the render-target pool; null
  // (with "Error creating surface" in the log) when the pool cannot hold it
  // or the device refuses it.
  static CRenderSurface* CreateRenderTarget(uint32_t nameHash, int32_t width, int32_t height,
                                            const SurfaceDescription& description);
  // A cube map of `edge` and a volume texture from the pool (one level each).
  static CRenderSurface* CreateCubeMap(uint32_t nameHash, int32_t edge, uint32_t deviceFormat);
  static CRenderSurface* CreateVolume(uint32_t nameHash, int32_t width, int32_t height, int32_t depth,
                                      uint32_t deviceFormat);
  // Wraps one of the device's own buffers: the surface keeps the buffer (with
  // a reference of its own) as texture and surface view and takes its size
  // and format code. Null for a null buffer.
  static CRenderSurface* WrapDeviceSurface(uint32_t nameHash, platform::ResourceHandle buffer);
  // Takes width and height afresh from the device's surface (after a swap or
  // a reset, which exchange or renew the memory behind the buffers).
  void RefreshFromDevice();
  // A surface over `bytes` of memory that something else owns and keeps, in
  // a device format with `levels` levels: a device texture is made over it
  // when the memory holds the texture. Takes no pool space.
  static CRenderSurface* OverMemory(uint32_t nameHash, uint8_t* memory, uint32_t bytes, int32_t width,
                                    int32_t height, int32_t levels, uint32_t deviceFormat);
  // The same for a texture the caller describes in full (a cube map or a
  // volume of the level package).
  static CRenderSurface* OverMemory(uint32_t nameHash, uint8_t* memory, uint32_t bytes,
                                    const platform::TextureDesc& desc);
  // Memory only, without a device texture (`bytes` long, 0 when not known).
  static CRenderSurface* OverMemory(uint32_t nameHash, uint8_t* memory, uint32_t bytes);
  // A surface with `bytes` of cleared memory of its own, freed with it; null
  // for 0 bytes.
  static CRenderSurface* WithMemory(uint32_t nameHash, uint32_t bytes);
  uint8_t* Memory() const { return memory_; }
  uint32_t MemoryBytes() const { return bytes_; }
  bool OwnsMemory() const { return ownsMemory_; }

  // ---- Views --------------------------------------------------------------------

  // Makes a device texture (one reference taken on it) view i of the
  // surface, in place of the view there.
  void SetSurfaceView(int i, platform::ResourceHandle view);
  platform::ResourceHandle DeviceTexture() const override { return texture_ ? texture_ : views_[0]; }
  platform::ResourceHandle SurfaceView(int i) const {
    return i >= 0 && i < kSurfaceViews ? views_[i] : platform::ResourceHandle{};
  }
  uint32_t DeviceFormat() const { return deviceFormat_; }
  // The view that SetRenderTarget binds.
  int32_t targetViewIndex = 0;
  // The program's format code (0: 32-bit ARGB).
  int32_t formatCode = 0;

  // ---- Access ---------------------------------------------------------------------

  // Level `level` of face `face` (a negative level carries lock flags and
  // means level 0). Nested locks count and return the first lock's pixels.
  uint8_t* Lock(int32_t level, uint32_t face);
  uint8_t* Lock(int32_t level) override { return Lock(level, 0); }
  void Unlock(int32_t level) override;
  // 16- and 32-bit pixels of the locked level; other sizes read as 0 and
  // are not written.
  void SetPixel(int32_t x, int32_t y, uint32_t argb) override;
  uint32_t GetPixel(int32_t x, int32_t y) const override;
  // Fills the format description from formatCode.
  void SetFormatDescription();
  // Bytes of one row of level 0: bits x width / 8, rounded up to 64 for
  // linear formats; width / 4 (at least 1) for the block formats.
  static uint32_t RowPitch(uint32_t formatCode, int32_t width);
  // The pitch and pointer of the current lock (0 and null when unlocked).
  uint32_t LockedPitch() const { return lockedPitch_; }
  uint32_t LockedSlicePitch() const { return lockedSlicePitch_; }
  uint8_t* LockedBits() const { return lockedBits_; }

  // ---- The render-target pool's links -----------------------------------------

  uint8_t* poolAddress = nullptr;
  uint32_t poolSize = 0;
  CRenderSurface* poolPrevious = nullptr;
  CRenderSurface* poolNext = nullptr;
  bool InPool() const { return poolSize != 0; }

 private:
  // Makes the device texture over `memory`; false when the device refuses.
  bool MakeTexture(const platform::TextureDesc& desc, uint8_t* memory, size_t bytes);
  // Takes pool space for `bytes`; false (nothing taken) when it does not fit.
  bool TakePoolSpace(uint32_t bytes);

  platform::ResourceHandle texture_;
  platform::ResourceHandle views_[kSurfaceViews];
  // The device that holds the views' references.
  platform::IGraphicsDevice* device_ = nullptr;
  uint32_t deviceFormat_ = 0;
  uint8_t* memory_ = nullptr;
  uint32_t bytes_ = 0;
  bool ownsMemory_ = false;
  // The current lock.
  uint8_t* lockedBits_ = nullptr;
  uint32_t lockedPitch_ = 0;
  uint32_t lockedSlicePitch_ = 0;
  uint32_t lockedLevel_ = 0;
  uint32_t lockedFace_ = 0;
  uint32_t lockedWidth_ = 0;
  uint32_t lockedHeight_ = 0;
};

// A new surface object: on the runtime heap before start-up ends (permanent
// surfaces), engine memory of the state after.
CRenderSurface* NewRenderSurface(uint32_t nameHash);
