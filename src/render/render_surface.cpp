#include "render/render_surface.h"

#include "platform/graphics/device_formats.h"

CRenderSurface::CRenderSurface(uint32_t nameHash) { SetNameHash(nameHash); }

CRenderSurface::~CRenderSurface() {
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

void CRenderSurface::RefreshFromDevice() {
  platform::TextureDesc desc;
  if (!device_ || !views_[0] || !device_->GetTextureDesc(views_[0], &desc)) return;
  width = static_cast<int32_t>(desc.width);
  height = static_cast<int32_t>(desc.height);
  depth = 1;
  formatCode = static_cast<int32_t>(platform::FormatCodeOfDevice(desc.format));
}
