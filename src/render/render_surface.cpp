#include "render/render_surface.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "platform/graphics/device_formats.h"

CRenderSurface::CRenderSurface(uint32_t nameHash) { SetNameHash(nameHash); }

CRenderSurface::~CRenderSurface() {
  if (ownsMemory_) MemFree(memory_);
  memory_ = nullptr;
  for (platform::ResourceHandle& view : views_) {
    if (view && device_) device_->Release(view);
    view = platform::ResourceHandle{};
  }
}

CRenderSurface* CRenderSurface::WrapDeviceSurface(uint32_t nameHash, platform::ResourceHandle buffer) {
  if (!buffer) return nullptr;
  // The device's buffers live as long as the device: their wrappers too.
  auto* surface = VornNewResident<CRenderSurface>(nameHash);
  if (!surface) return nullptr;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  device.AddRef(buffer);
  surface->device_ = &device;
  surface->views_[0] = buffer;
  surface->RefreshFromDevice();
  return surface;
}

void CRenderSurface::SetSurfaceView(int i, platform::ResourceHandle view) {
  if (i < 0 || i >= kSurfaceViews) return;
  platform::IGraphicsDevice& device = device_ ? *device_ : platform::GraphicsDevice();
  if (view) device.AddRef(view);
  if (views_[i]) device.Release(views_[i]);
  views_[i] = view;
  device_ = &device;
}

void CRenderSurface::RefreshFromDevice() {
  platform::TextureDesc desc;
  if (!device_ || !views_[0] || !device_->GetTextureDesc(views_[0], &desc)) return;
  width = static_cast<int32_t>(desc.width);
  height = static_cast<int32_t>(desc.height);
  depth = 1;
  formatCode = static_cast<int32_t>(platform::FormatCodeOfDevice(desc.format));
}

CRenderSurface* CRenderSurface::OverMemory(uint32_t nameHash, uint8_t* memory, uint32_t bytes) {
  auto* surface = VornNew<CRenderSurface>(nameHash);
  if (!surface) return nullptr;
  surface->memory_ = memory;
  surface->bytes_ = bytes;
  return surface;
}

CRenderSurface* CRenderSurface::WithMemory(uint32_t nameHash, uint32_t bytes) {
  if (bytes == 0) return nullptr;
  auto* memory = static_cast<uint8_t*>(MemAlloc(bytes));
  if (!memory) return nullptr;
  std::memset(memory, 0, bytes);
  auto* surface = VornNew<CRenderSurface>(nameHash);
  if (!surface) {
    MemFree(memory);
    return nullptr;
  }
  surface->memory_ = memory;
  surface->bytes_ = bytes;
  surface->ownsMemory_ = true;
  return surface;
}
