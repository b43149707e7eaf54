/*
 * Builds render surfaces over pool, device, borrowed or owned memory, and converts their pixels to
 * and from 32-bit ARGB. The pool-backed creators share one path: work out the byte size, take pool
 * space, then make the device texture over it, releasing the surface if a step fails. Format codes
 * drive the conversion, because the masks in the code table become the shifts and losses that
 * SetPixel and GetPixel use. Pixel access needs a successful Lock first, and the destructor undoes
 * whatever the surface holds in reverse order of dependence.
 */
#include "render/render_surface.h"

#include <cstring>

#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "platform/graphics/device_formats.h"
#include "render/render_target_pool.h"
#include "render/renderer.h"

namespace {

namespace f = platform::device_format;

// Masks shared by the 8-bit-per-channel rows below. The table is indexed by position, so a row's
// place is its format code and rows cannot be reordered.
constexpr uint32_t kArgbA = 0xFF000000u, kArgbR = 0x00FF0000u, kArgbG = 0x0000FF00u, kArgbB = 0x000000FFu;

// Code: device format, bits, alpha, red, green, blue masks.
constexpr FormatCodeInfo kCodes[platform::kFormatCodeCount] = {
    {f::kA8R8G8B8, 32, kArgbA, kArgbR, kArgbG, kArgbB},
    {f::kA1R5G5B5, 16, 0x8000, 0x7C00, 0x03E0, 0x001F},
    {f::kA4R4G4B4, 16, 0xF000, 0x0F00, 0x00F0, 0x000F},
    {f::kR5G6B5, 16, 0, 0xF800, 0x07E0, 0x001F},
    {f::kX8R8G8B8, 32, 0, kArgbR, kArgbG, kArgbB},
    {f::kLinearD16, 16, 0, 0, 0, 0},
    {f::kLinearD24S8, 32, 0, 0, 0, 0},
    {f::kLinearA8R8G8B8, 32, kArgbA, kArgbR, kArgbG, kArgbB},
    {f::kDxt1, 1, 0, 0, 0, 0},
    {f::kR5G6B5, 16, 0, 0xF800, 0x07E0, 0x001F},
    {f::kDxt3, 3, 0, 0, 0, 0},
    {f::kR5G6B5, 16, 0, 0xF800, 0x07E0, 0x001F},
    {f::kDxt5, 5, 0, 0, 0, 0},
    {f::kA8, 8, kArgbA, 0, 0, 0},
    {f::kLinearR5G6B5, 16, 0, 0xF800, 0x07E0, 0x001F},
    {f::kLinearX8R8G8B8, 32, 0, 0, 0, 0},
    {f::kG8B8, 16, 0, 0xFF00, 0x00FF, 0},
    {f::kLinearR5G6B5Alt, 16, 0, 0xF800, 0x07E0, 0x001F},
    {f::kL8, 8, 0, 0xFF, 0xFF, 0xFF},
    {f::kG16B16, 32, 0, 0xFFFF0000u, 0x0000FFFFu, 0},
    {f::kLinearYuv, 16, 0, 0, 0, 0},
    {f::kLinearA8, 8, kArgbA, 0, 0, 0},
    {f::kLinearL8, 8, kArgbA, 0, 0, 0},
    {f::kP8, 8, 0, 0, 0, 0},
};

// Finds the lowest and highest set bits of the mask. For 0xF800 these are 11 and 15, giving shift
// 11 and loss 7 - 4 = 3; for 0xFFFF0000 they are 16 and 31, giving loss -8.
PixelFormatDescription::Channel DescribeChannel(uint32_t mask) {
  PixelFormatDescription::Channel c;
  c.mask = mask;
  // An empty mask keeps the default shift 32 and loss 8; the scans below would never find a set
  // bit in it.
  if (mask == 0) return c;
  int32_t shift = 0;
  while (!((mask >> shift) & 1u)) ++shift;
  int32_t highest = 31;
  while (!((mask >> highest) & 1u)) --highest;
  c.shift = shift;
  // Bit 7 of the shifted mask down to its highest set bit.
  c.loss = 7 - (highest - shift);
  return c;
}

// A shift by a signed count: left when it is negative; 0 once the count
// reaches the word's width.
uint32_t ShiftRight(uint32_t value, int32_t count) {
  // C++ leaves shifts by the full word width or more undefined, so those counts are answered here.
  if (count >= 32 || count <= -32) return 0;
  return count >= 0 ? value >> count : value << -count;
}

uint32_t ReadChannel(uint32_t pixel, const PixelFormatDescription::Channel& c) {
  if (c.mask == 0) return 0;
  // One shift both lowers the channel and scales it to 8 bits. In R5G6B5 red moves right by 11 - 3
  // = 8 and blue by 0 - 3, that is left by 3, so a full 5-bit channel reads as 0xF8, not 0xFF.
  return ShiftRight(pixel & c.mask, c.shift - c.loss) & 0xFFu;
}

uint32_t WriteChannel(uint32_t byte, const PixelFormatDescription::Channel& c) {
  if (c.mask == 0) return 0;
  // Drops the low bits the channel cannot hold, then moves the rest into place: 0xFF for R5G6B5
  // red becomes 0x1F, then 0xF800. A negative loss widens the byte instead.
  return ShiftRight(ShiftRight(byte, c.loss), -c.shift) & c.mask;
}

uint32_t BytesPerPixelOf(uint32_t deviceFormat) {
  const platform::FormatInfo* info = platform::FindFormatInfo(deviceFormat);
  // A format without an entry counts as 0 bytes, and so do formats under 8 bits.
  return info ? info->bits / 8 : 0;
}

}  // namespace

// The unsigned comparison also catches a negative formatCode cast by the callers, which lands on
// row 3 as well.
const FormatCodeInfo& FormatCodeTable(uint32_t code) { return kCodes[code < platform::kFormatCodeCount ? code : 3]; }

PixelFormatDescription DescribeFormatCode(uint32_t code) {
  const FormatCodeInfo& info = FormatCodeTable(code);
  PixelFormatDescription d;
  d.bits = info.bits;
  d.red = DescribeChannel(info.red);
  d.green = DescribeChannel(info.green);
  d.blue = DescribeChannel(info.blue);
  d.alpha = DescribeChannel(info.alpha);
  return d;
}

CRenderSurface* NewRenderSurface(uint32_t nameHash) {
  CRenderer* renderer = GetRenderer();
  // Without a renderer, or while its mode flags are 0, the surface is allocated as resident.
  if (!renderer || renderer->ModeFlags() == 0) return VornNewResident<CRenderSurface>(nameHash);
  return VornNew<CRenderSurface>(nameHash);
}

CRenderSurface::CRenderSurface(uint32_t nameHash) { SetNameHash(nameHash); }

CRenderSurface::~CRenderSurface() {
  // The order matters: the lock goes back while the texture still exists, the device references go
  // before the pool range beneath them, and owned memory is freed last.
  platform::IGraphicsDevice* device = device_;
  if (lockedBits_ && device && texture_) {
    // A surface destroyed while locked gives its lock back first.
    device->UnlockTexture(texture_, lockedLevel_, lockedFace_);
  }
  for (platform::ResourceHandle& view : views_) {
    // Each view holds a reference apart from the one in texture_, even when both name the same
    // handle.
    if (view && device) device->Release(view);
    view = platform::ResourceHandle{};
  }
  if (texture_ && device) device->Release(texture_);
  texture_ = platform::ResourceHandle{};
  RenderTargetPool::Get().Release(this);
  if (ownsMemory_) MemFree(memory_);
  memory_ = nullptr;
}

void CRenderSurface::SetFormatDescription() {
  formatDescription = DescribeFormatCode(static_cast<uint32_t>(formatCode));
}

uint32_t CRenderSurface::RowPitch(uint32_t code, int32_t width) {
  const FormatCodeInfo& info = FormatCodeTable(code);
  const uint32_t w = width > 0 ? static_cast<uint32_t>(width) : 0;
  // Counts 4-pixel blocks, not bytes; a width of 3 still gives 1.
  if (platform::IsBlockFormat(info.deviceFormat)) return w / 4 ? w / 4 : 1;
  // The product is taken in 64 bits so a large width cannot wrap. At 16 bits, a width of 100 gives
  // 200 bytes, which a linear format rounds up to 256.
  const uint32_t bytes = static_cast<uint32_t>(uint64_t{static_cast<uint32_t>(info.bits)} * w / 8);
  return platform::IsLinearFormat(info.deviceFormat) ? (bytes + 63) / 64 * 64 : bytes;
}

bool CRenderSurface::MakeTexture(const platform::TextureDesc& desc, uint8_t* memory, size_t bytes) {
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  const platform::ResourceHandle handle = device.CreateTexture(desc, memory, bytes);
  // Nothing is stored before the device accepts the texture, so after a refusal the destructor
  // finds no handle to release.
  if (!handle) return false;
  device_ = &device;
  texture_ = handle;
  deviceFormat_ = desc.format;
  // A flat surface's view 0 is its level 0, which render-target changes
  // bind; a cube map's faces share the one texture.
  if (desc.kind != platform::TextureKind::kVolume) {
    // A cube map thus holds seven references to one texture: one in texture_ and one per face
    // view. A volume gets no views, and SurfaceView returns an empty handle for it.
    const int views = desc.kind == platform::TextureKind::kCube ? kSurfaceViews : 1;
    for (int i = 0; i < views; ++i) {
      device.AddRef(handle);
      views_[i] = handle;
    }
  }
  return true;
}

bool CRenderSurface::TakePoolSpace(uint32_t bytes) {
  uint32_t offset = 0;
  // The offset is not passed on; the creators read poolAddress and poolSize from the surface
  // afterwards.
  if (RenderTargetPool::Get().Allocate(this, bytes, &offset)) return true;
  LOG_WARN(logcat::kRender, "the render-target pool cannot hold %u bytes for %08X (%u left)", bytes, NameHash(),
           RenderTargetPool::Get().Left());
  return false;
}

CRenderSurface* CRenderSurface::CreateRenderTarget(uint32_t nameHash, int32_t w, int32_t h,
                                                   const SurfaceDescription& description) {
  if (w <= 0 || h <= 0) return nullptr;
  CRenderSurface* s = NewRenderSurface(nameHash);
  if (!s) return nullptr;
  s->width = w;
  s->height = h;
  s->formatCode = (description.flags & SurfaceDescription::kForceArgb) ? 0 : static_cast<int32_t>(description.formatCode);
  // Holds the request for a moment, not a result: -1 makes wanted 0 (full chain) and 0 makes
  // wanted 1 (top level alone). The loop below then counts the real levels.
  s->mipLevels = (description.flags & SurfaceDescription::kFullChain) ? -1 : 0;
  s->SetFormatDescription();
  const uint32_t deviceFormat = FormatCodeTable(static_cast<uint32_t>(s->formatCode)).deviceFormat;
  const uint32_t bytesPerPixel = static_cast<uint32_t>(s->formatDescription.bits) / 8;
  uint32_t pitch = bytesPerPixel * static_cast<uint32_t>(w);
  if (platform::IsLinearFormat(deviceFormat)) pitch = (pitch + 63) / 64 * 64;
  // Kept in 64 bits so that the comparison with the pool size happens before the value is narrowed
  // to 32.
  uint64_t size = uint64_t{pitch} * static_cast<uint32_t>(h);
  // Levels: as many as asked for (0: as many as possible), while both sides
  // exceed 1.
  const int32_t wanted = s->mipLevels + 1;
  s->mipLevels = 0;
  uint32_t lw = static_cast<uint32_t>(w), lh = static_cast<uint32_t>(h);
  // Stops as soon as either side reaches 1. A full chain for 256 x 64 runs down to 4 x 1 in six
  // steps, so mipLevels is 6 and the texture has 7 levels.
  while ((wanted == 0 || s->mipLevels + 1 < wanted) && lw > 1 && lh > 1) {
    lw = lw / 2 ? lw / 2 : 1;
    lh = lh / 2 ? lh / 2 : 1;
    size += uint64_t{lw} * lh * bytesPerPixel;
    ++s->mipLevels;
  }
  platform::TextureDesc desc;
  desc.width = static_cast<uint32_t>(w);
  desc.height = static_cast<uint32_t>(h);
  desc.levels = static_cast<uint32_t>(s->mipLevels) + 1;
  desc.format = deviceFormat;
  // The conditions must stay in this order: the size check guards the narrowing cast, and
  // MakeTexture uses the address that taking pool space has set.
  if (size > RenderTargetPool::kBytes || !s->TakePoolSpace(static_cast<uint32_t>(size)) ||
      !s->MakeTexture(desc, s->poolAddress, s->poolSize)) {
    LOG_ERROR(logcat::kRender, "Error creating surface %08X (%d x %d, format code %d)", nameHash, w, h,
              s->formatCode);
    // Dropping the half-built surface also returns its pool space, through the destructor.
    s->Release();
    return nullptr;
  }
  return s;
}

CRenderSurface* CRenderSurface::CreateCubeMap(uint32_t nameHash, int32_t edge, uint32_t deviceFormat) {
  if (edge <= 0) return nullptr;
  CRenderSurface* s = NewRenderSurface(nameHash);
  if (!s) return nullptr;
  s->width = s->height = edge;
  s->formatCode = static_cast<int32_t>(platform::FormatCodeOfDevice(deviceFormat));
  s->SetFormatDescription();
  // Each face is rounded up to 128 bytes. An edge of 10 at 4 bytes per pixel needs 400, rounded to
  // 512, so the six faces take 3072.
  const uint64_t face = (uint64_t{BytesPerPixelOf(deviceFormat)} * static_cast<uint32_t>(edge) * static_cast<uint32_t>(edge) + 127) / 128 * 128;
  platform::TextureDesc desc;
  desc.kind = platform::TextureKind::kCube;
  desc.width = desc.height = static_cast<uint32_t>(edge);
  desc.format = deviceFormat;
  if (6 * face > RenderTargetPool::kBytes || !s->TakePoolSpace(static_cast<uint32_t>(6 * face)) ||
      !s->MakeTexture(desc, s->poolAddress, s->poolSize)) {
    LOG_ERROR(logcat::kRender, "Error creating surface %08X (cube map of edge %d)", nameHash, edge);
    s->Release();
    return nullptr;
  }
  return s;
}

CRenderSurface* CRenderSurface::CreateVolume(uint32_t nameHash, int32_t w, int32_t h, int32_t d,
                                             uint32_t deviceFormat) {
  if (w <= 0 || h <= 0 || d <= 0) return nullptr;
  CRenderSurface* s = NewRenderSurface(nameHash);
  if (!s) return nullptr;
  s->width = w;
  s->height = h;
  s->depth = d;
  s->formatCode = static_cast<int32_t>(platform::FormatCodeOfDevice(deviceFormat));
  s->SetFormatDescription();
  // The volume is rounded up to 128 bytes as a whole, not slice by slice: 3 x 3 x 3 at 4 bytes is
  // 108, taken as 128.
  const uint64_t size = (uint64_t{BytesPerPixelOf(deviceFormat)} * static_cast<uint32_t>(w) *
                             static_cast<uint32_t>(h) * static_cast<uint32_t>(d) + 127) / 128 * 128;
  platform::TextureDesc desc;
  desc.kind = platform::TextureKind::kVolume;
  desc.width = static_cast<uint32_t>(w);
  desc.height = static_cast<uint32_t>(h);
  desc.depth = static_cast<uint32_t>(d);
  desc.format = deviceFormat;
  if (size > RenderTargetPool::kBytes || !s->TakePoolSpace(static_cast<uint32_t>(size)) ||
      !s->MakeTexture(desc, s->poolAddress, s->poolSize)) {
    LOG_ERROR(logcat::kRender, "Error creating surface %08X (volume %d x %d x %d)", nameHash, w, h, d);
    s->Release();
    return nullptr;
  }
  return s;
}

CRenderSurface* CRenderSurface::WrapDeviceSurface(uint32_t nameHash, platform::ResourceHandle buffer) {
  if (!buffer) return nullptr;
  // The device's buffers live as long as the device: their wrappers too.
  auto* surface = VornNewResident<CRenderSurface>(nameHash);
  if (!surface) return nullptr;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  // This reference is the one the destructor gives back through views_[0].
  device.AddRef(buffer);
  surface->device_ = &device;
  // texture_ stays empty, so DeviceTexture falls back to this view and Lock returns null for a
  // wrapped buffer.
  surface->views_[0] = buffer;
  // Must follow the two assignments above, since it does nothing without a device and a view 0.
  surface->RefreshFromDevice();
  return surface;
}

void CRenderSurface::SetSurfaceView(int i, platform::ResourceHandle view) {
  if (i < 0 || i >= kSurfaceViews) return;
  platform::IGraphicsDevice& device = device_ ? *device_ : platform::GraphicsDevice();
  // The new view is referenced before the old one is released, so setting the same handle again
  // cannot drop its last reference. An empty handle just clears the slot.
  if (view) device.AddRef(view);
  if (views_[i]) device.Release(views_[i]);
  views_[i] = view;
  device_ = &device;
}

void CRenderSurface::RefreshFromDevice() {
  platform::TextureDesc desc;
  // If the device, view 0 or the query fails, the previous size and format stay as they were.
  if (!device_ || !views_[0] || !device_->GetTextureDesc(views_[0], &desc)) return;
  width = static_cast<int32_t>(desc.width);
  height = static_cast<int32_t>(desc.height);
  depth = 1;
  deviceFormat_ = desc.format;
  formatCode = static_cast<int32_t>(platform::FormatCodeOfDevice(desc.format));
  SetFormatDescription();
}

CRenderSurface* CRenderSurface::OverMemory(uint32_t nameHash, uint8_t* memory, uint32_t bytes) {
  CRenderSurface* surface = NewRenderSurface(nameHash);
  if (!surface) return nullptr;
  // ownsMemory_ stays false, so the destructor leaves this memory to its owner, who must keep it
  // for as long as the surface lives.
  surface->memory_ = memory;
  surface->bytes_ = bytes;
  return surface;
}

CRenderSurface* CRenderSurface::OverMemory(uint32_t nameHash, uint8_t* memory, uint32_t bytes,
                                           const platform::TextureDesc& desc) {
  // Checked before a surface is allocated: a description with no computable size, or one larger
  // than the memory, is turned down.
  if (!memory || platform::TextureByteSize(desc) == 0 || platform::TextureByteSize(desc) > bytes) return nullptr;
  CRenderSurface* s = OverMemory(nameHash, memory, bytes);
  if (!s) return nullptr;
  s->width = static_cast<int32_t>(desc.width);
  s->height = static_cast<int32_t>(desc.height);
  s->depth = static_cast<int32_t>(desc.depth);
  // The description counts all levels, mipLevels those below the top, so 1 level is stored as 0.
  s->mipLevels = static_cast<int32_t>(desc.levels) - 1;
  s->formatCode = static_cast<int32_t>(platform::FormatCodeOfDevice(desc.format));
  s->SetFormatDescription();
  if (!s->MakeTexture(desc, memory, bytes)) {
    s->Release();
    return nullptr;
  }
  return s;
}

CRenderSurface* CRenderSurface::OverMemory(uint32_t nameHash, uint8_t* memory, uint32_t bytes, int32_t w,
                                           int32_t h, int32_t levels, uint32_t deviceFormat) {
  if (w <= 0 || h <= 0 || levels <= 0) return nullptr;
  platform::TextureDesc desc;
  desc.width = static_cast<uint32_t>(w);
  desc.height = static_cast<uint32_t>(h);
  desc.levels = static_cast<uint32_t>(levels);
  desc.format = deviceFormat;
  // Rejects a bad description first, then leaves the size check and the texture to the overload
  // above.
  if (!platform::CheckTextureDesc(desc, nullptr)) return nullptr;
  return OverMemory(nameHash, memory, bytes, desc);
}

CRenderSurface* CRenderSurface::WithMemory(uint32_t nameHash, uint32_t bytes) {
  if (bytes == 0) return nullptr;
  auto* memory = static_cast<uint8_t*>(MemAlloc(bytes));
  if (!memory) return nullptr;
  std::memset(memory, 0, bytes);
  auto* surface = VornNew<CRenderSurface>(nameHash);
  if (!surface) {
    // No surface has taken ownership yet, so the block must be freed by hand here.
    MemFree(memory);
    return nullptr;
  }
  surface->memory_ = memory;
  surface->bytes_ = bytes;
  surface->ownsMemory_ = true;
  return surface;
}

uint8_t* CRenderSurface::Lock(int32_t level, uint32_t face) {
  if (!texture_ || !device_) return nullptr;
  ++lockCount;
  // A nested lock ignores its level and face arguments; the caller gets the pixels of whatever was
  // locked first.
  if (lockCount > 1) return lockedBits_;
  uint32_t flags = 0;
  if (level < 0) {
    // Strips the sign bit and keeps the rest as flags: kLockFlagsBit | 0x10 locks level 0 with
    // flags 0x10.
    flags = static_cast<uint32_t>(level) & 0x7FFFFFFFu;
    level = 0;
  }
  const platform::LockedBox box = device_->LockTexture(texture_, static_cast<uint32_t>(level), face, flags);
  if (!box.bits) {
    // Takes the count back so the next call tries the device again instead of being treated as
    // nested.
    --lockCount;
    return nullptr;
  }
  lockedBits_ = box.bits;
  lockedPitch_ = box.row_pitch;
  lockedSlicePitch_ = box.slice_pitch;
  // Remembered because Unlock and the destructor must name the same level and face to the device.
  lockedLevel_ = static_cast<uint32_t>(level);
  lockedFace_ = face;
  lockedWidth_ = box.width;
  lockedHeight_ = box.height;
  return lockedBits_;
}

void CRenderSurface::Unlock(int32_t) {
  // An unlock without a lock only counts.
  if (--lockCount != 0 || !lockedBits_) return;
  // Uses the remembered level and face; the argument of Unlock is ignored.
  if (device_ && texture_) device_->UnlockTexture(texture_, lockedLevel_, lockedFace_);
  // The null pointer is what turns SetPixel and GetPixel off; the locked width and height keep
  // their old values.
  lockedBits_ = nullptr;
  lockedPitch_ = lockedSlicePitch_ = 0;
}

void CRenderSurface::SetPixel(int32_t x, int32_t y, uint32_t argb) {
  const uint32_t bytes = static_cast<uint32_t>(formatDescription.bits) / 8;
  // The bounds are those of the locked level, not of the surface's full size. The pitch test makes
  // sure that a row of such pixels fits the locked rows.
  if (!lockedBits_ || (bytes != 2 && bytes != 4) || x < 0 || y < 0 ||
      static_cast<uint32_t>(x) >= lockedWidth_ || static_cast<uint32_t>(y) >= lockedHeight_ ||
      size_t{bytes} * lockedWidth_ > lockedPitch_)
    return;
  uint8_t* at = lockedBits_ + size_t{lockedPitch_} * static_cast<uint32_t>(y) + size_t{bytes} * static_cast<uint32_t>(x);
  const PixelFormatDescription& d = formatDescription;
  // Channels with an empty mask add nothing: 0xFFFF0000 in R5G6B5 becomes 0xF800 and its alpha is
  // lost.
  const uint32_t pixel = WriteChannel((argb >> 16) & 0xFF, d.red) | WriteChannel((argb >> 8) & 0xFF, d.green) |
                         WriteChannel(argb & 0xFF, d.blue) | WriteChannel(argb >> 24, d.alpha);
  if (bytes == 2) {
    const uint16_t v = static_cast<uint16_t>(pixel);
    // Copying bytes avoids any alignment demand on the locked address.
    std::memcpy(at, &v, 2);
  } else {
    std::memcpy(at, &pixel, 4);
  }
}

uint32_t CRenderSurface::GetPixel(int32_t x, int32_t y) const {
  const uint32_t bytes = static_cast<uint32_t>(formatDescription.bits) / 8;
  // Same conditions as in SetPixel. The 0 returned here cannot be told apart from a pixel that
  // really reads as 0.
  if (!lockedBits_ || (bytes != 2 && bytes != 4) || x < 0 || y < 0 ||
      static_cast<uint32_t>(x) >= lockedWidth_ || static_cast<uint32_t>(y) >= lockedHeight_ ||
      size_t{bytes} * lockedWidth_ > lockedPitch_)
    return 0;
  const uint8_t* at =
      lockedBits_ + size_t{lockedPitch_} * static_cast<uint32_t>(y) + size_t{bytes} * static_cast<uint32_t>(x);
  uint32_t pixel = 0;
  if (bytes == 2) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    pixel = v;
  } else {
    std::memcpy(&pixel, at, 4);
  }
  const PixelFormatDescription& d = formatDescription;
  // Rebuilds 0xAARRGGBB. The 0xF800 written for opaque red in R5G6B5 comes back as 0x00F80000, as
  // a missing alpha reads as 0.
  return ReadChannel(pixel, d.alpha) << 24 | ReadChannel(pixel, d.red) << 16 | ReadChannel(pixel, d.green) << 8 |
         ReadChannel(pixel, d.blue);
}
