#pragma once
// The renderer: one global instance over the graphics device. What exists so
// far is what start-up and the frame loop need: render targets, the main
// camera, frame clears, presentation and the lockable frame surface.
#include <cstdint>

#include "platform/graphics/graphics_device.h"
#include "render/vorn_camera.h"

class CRenderer {
 public:
  virtual ~CRenderer();

  // Creates the device's render targets; `config` points at the words {0, 1, 0}.
  virtual void CreateRenderTargets(const uint32_t* config);
  // Creates a camera; the caller keeps it (start-up keeps it as the main camera).
  VornCamera* CreateCamera(float near_plane, float far_plane, float field_of_view, float aspect);
  void SetMainCamera(VornCamera* camera) { main_camera_ = camera; }
  VornCamera* MainCamera() const { return main_camera_; }

  void BeginFrame();
  void EndFrame();
  void ClearDepthStencil();
  void ClearColor(uint32_t argb);
  // Shows the finished frame and starts the next pass.
  void Flush();
  void PresentFrame() { Flush(); }

  // Locks the frame surface (640 by 480 pixels of 32 bits) for direct drawing.
  platform::LockedSurface LockFrameSurface(uint32_t flags);
  void UnlockFrameSurface();

  uint32_t BackBufferWidth() const { return platform::kDisplayWidth; }
  uint32_t BackBufferHeight() const { return platform::kDisplayHeight; }
  bool RenderTargetsCreated() const { return targets_created_; }

 protected:
  CRenderer() = default;

 private:
  VornCamera* main_camera_ = nullptr;
  bool targets_created_ = false;
  bool in_frame_ = false;
};

// The console device's renderer.
class CXboxRenderer final : public CRenderer {
 public:
  CXboxRenderer() = default;
};

// The global renderer; null until start-up creates it.
CRenderer* GetRenderer();
void SetRenderer(CRenderer* renderer);

// Sets the display's gamma ramp from the current brightness (linear by default).
void ApplyGammaRamp();
