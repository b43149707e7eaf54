#pragma once
// A viewer for the ambient animals' tests: a headless renderer with a main
// camera placed where a test wants it, the level render ready to take the
// animals, and the animals' shared state emptied before and after.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/time/game_random.h"
#include "effects/ambient/bird_emitter.h"
#include "effects/impacts/impact_manager.h"
#include "platform/clock/clock.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

class AmbientAnimalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_clock_ = platform::SetClock(&clock_);
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
    camera_ = renderer_->CreateCamera(1.2f, 0.5f, 1000.0f, 1.0f);
    renderer_->SetMainCamera(camera_);
    PlaceCamera(Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
    CLevelRender::Get().Unload();
    CLevelRender::Get().Reset();
    CLevelRender::Get().Init();
    CImpactManager::Get().Teardown();
    CGameRandom::Get().Generator(CGameRandom::kParticles).SetState(1234);
  }
  void TearDown() override {
    CImpactManager::Get().Teardown();
    EXPECT_TRUE(CBirdEmitter::SharedIsEmpty());
    CLevelRender::Get().Unload();
    CLevelRender::Get().Reset();
    renderer_->SetMainCamera(nullptr);
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    renderer_.reset();
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
    platform::SetClock(previous_clock_);
  }

  // The camera at `at` looking along +x (`facing` 1) or -x (`facing` -1).
  void PlaceCamera(const Vector3& at, float facing) {
    Matrix44& local = camera_->Local();
    std::memset(local.m, 0, sizeof local.m);
    local.m[0] = facing;
    local.m[5] = 1.0f;
    local.m[10] = facing;
    local.m[15] = 1.0f;
    local.m[12] = at.x;
    local.m[13] = at.y;
    local.m[14] = at.z;
    camera_->UpdateWorldMatrix(false);
    camera_->UpdateView();
  }

  // An emitter of the type over a box at `origin` (axes along the world's).
  static CBirdEmitter* Emitter(const char* type, const Vector3& origin, float hx, float hz, uint8_t flag = 0) {
    Matrix44 m{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, origin.x, origin.y, origin.z, 1}};
    return CBirdEmitter::Create(m, Vector3{hx, 1.0f, hz}, CrcString(0, type), flag);
  }

  platform::ManualClock clock_;
  platform::IClock* previous_clock_ = nullptr;
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  VornCamera* camera_ = nullptr;
};
