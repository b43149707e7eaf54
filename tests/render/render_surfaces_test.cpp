#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/headless_graphics_device.h"
#include "platform/vm/system_heap.h"
#include "platform/vm/virtual_memory.h"
#include "render/render_surface.h"
#include "render/render_target_pool.h"
#include "render/renderer.h"

namespace {

namespace f = platform::device_format;

class RenderSurfacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    ASSERT_TRUE(RenderTargetPool::Get().Create());
  }
  void TearDown() override {
    RenderTargetPool::Get().Destroy();
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
};

TEST_F(RenderSurfacesTest, AFullMipChainEndsWhereEitherSideReachesOne) {
  struct Case {
    int32_t width, height;
    int32_t mipLevels;
    uint32_t bytes;
  } const cases[] = {
      {256, 64, 6, 87376},   // stops at 4 x 1
      {256, 256, 8, 349524}, // down to 1 x 1
      {1, 16, 0, 64},        // a side of 1: the top level only
  };
  for (const Case& c : cases) {
    SurfaceDescription description;
    description.flags = SurfaceDescription::kFullChain;
    CRenderSurface* s = CRenderSurface::CreateRenderTarget(1, c.width, c.height, description);
    ASSERT_NE(s, nullptr) << c.width << " x " << c.height;
    EXPECT_EQ(s->mipLevels, c.mipLevels) << c.width << " x " << c.height;
    EXPECT_EQ(s->poolSize, c.bytes) << c.width << " x " << c.height;
    s->Release();
  }
  EXPECT_EQ(RenderTargetPool::Get().Top(), 0u);
}

TEST_F(RenderSurfacesTest, RowPitchFollowsTheFormatCodes) {
  struct Case {
    uint32_t code;
    int32_t width;
    uint32_t pitch;
  } const cases[] = {
      {0, 256, 1024}, {3, 100, 200}, {7, 10, 64},  {14, 100, 256}, {8, 256, 64},
      {8, 2, 1},      {12, 64, 16},  {18, 256, 256}, {6, 640, 2560}, {99, 8, 16},
  };
  for (const Case& c : cases) EXPECT_EQ(CRenderSurface::RowPitch(c.code, c.width), c.pitch) << "code " << c.code;
}

TEST_F(RenderSurfacesTest, TheFormatDescriptionGivesShiftsAndLosses) {
  const PixelFormatDescription rgb565 = DescribeFormatCode(3);
  EXPECT_EQ(rgb565.bits, 16);
  EXPECT_EQ(rgb565.red.shift, 11);
  EXPECT_EQ(rgb565.red.loss, 3);
  EXPECT_EQ(rgb565.green.shift, 5);
  EXPECT_EQ(rgb565.green.loss, 2);
  EXPECT_EQ(rgb565.blue.loss, 3);
  EXPECT_EQ(rgb565.alpha.mask, 0u);
  EXPECT_EQ(rgb565.alpha.shift, 32);
  EXPECT_EQ(rgb565.alpha.loss, 8);
  const PixelFormatDescription wide = DescribeFormatCode(19);
  EXPECT_EQ(wide.red.shift, 16);
  EXPECT_EQ(wide.red.loss, -8);
}

// Pixels go through the staging copy of a locked swizzled level; a channel
// narrower than a byte lands in the top bits of its byte, wider ones give
// their top byte, and an empty mask reads 0.
TEST_F(RenderSurfacesTest, PixelsReadAndWriteEveryChannelWidth) {
  struct Case {
    uint32_t code;
    uint32_t argb;
    uint32_t expected;
  } const cases[] = {
      {3, 0xFFFFFFFFu, 0x00F8FCF8u},  // R5G6B5 0xFFFF
      {3, 0x12345678u, 0x00305478u},
      {1, 0x80FF0000u, 0x80F80000u},  // A1R5G5B5
      {2, 0xF0A0B0C0u, 0xF0A0B0C0u},  // A4R4G4B4
      {0, 0x11223344u, 0x11223344u},  // A8R8G8B8
      {4, 0x11223344u, 0x00223344u},  // X8R8G8B8: no alpha
      {16, 0x00ABCD00u, 0x00ABCD00u}, // G8B8 as red and green
      {19, 0x00ABCD00u, 0x00ABCD00u}, // two 16-bit channels
  };
  for (const Case& c : cases) {
    SurfaceDescription description;
    description.formatCode = c.code;
    CRenderSurface* s = CRenderSurface::CreateRenderTarget(2, 8, 8, description);
    ASSERT_NE(s, nullptr) << "code " << c.code;
    ASSERT_NE(s->Lock(0), nullptr);
    s->SetPixel(3, 5, c.argb);
    EXPECT_EQ(s->GetPixel(3, 5), c.expected) << "code " << c.code;
    EXPECT_EQ(s->GetPixel(8, 0), 0u);  // outside the level
    s->Unlock(0);
    // The last unlock swizzled the copy back: a new lock reads it again.
    ASSERT_NE(s->Lock(0), nullptr);
    EXPECT_EQ(s->GetPixel(3, 5), c.expected) << "code " << c.code;
    s->Unlock(0);
    s->Release();
  }
}

TEST_F(RenderSurfacesTest, LockingALevelMakesAStagingCopyOfItsSize) {
  SurfaceDescription description;
  description.flags = SurfaceDescription::kFullChain;
  CRenderSurface* s = CRenderSurface::CreateRenderTarget(3, 64, 64, description);
  ASSERT_NE(s, nullptr);
  uint8_t* bits = s->Lock(2);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(s->LockedPitch(), 64u);  // 16 texels of 4 bytes
  // A nested lock counts and hands out the same pixels.
  EXPECT_EQ(s->Lock(2), bits);
  EXPECT_EQ(s->lockCount, 2);
  s->Unlock(2);
  EXPECT_EQ(s->LockedBits(), bits);
  s->Unlock(2);
  EXPECT_EQ(s->LockedBits(), nullptr);
  EXPECT_EQ(s->lockCount, 0);
  // Flags in a negative level lock level 0.
  ASSERT_NE(s->Lock(CRenderSurface::kLockFlagsBit | 0x20), nullptr);
  EXPECT_EQ(s->LockedPitch(), 256u);
  s->Unlock(0);
  s->Release();
}

TEST_F(RenderSurfacesTest, ThePoolTakesExactlyWhatIsLeftAndRefusesOneByteMore) {
  RenderTargetPool& pool = RenderTargetPool::Get();
  CRenderSurface a(1), b(2), c(3);
  uint32_t offset = 7;
  ASSERT_TRUE(pool.Allocate(&a, 100, &offset));
  EXPECT_EQ(offset, 0u);
  const uint32_t left = RenderTargetPool::kBytes - 128;  // after alignment
  EXPECT_FALSE(pool.Allocate(&b, left + 1, &offset));
  EXPECT_EQ(pool.Top(), 100u);
  EXPECT_EQ(pool.Used(), 100u);
  EXPECT_FALSE(b.InPool());
  ASSERT_TRUE(pool.Allocate(&b, left, &offset));
  EXPECT_EQ(offset, 128u);
  EXPECT_EQ(pool.Left(), 0u);
  // Releasing the one in the middle keeps the top; the tail lowers it.
  pool.Release(&a);
  EXPECT_EQ(pool.Top(), RenderTargetPool::kBytes);
  pool.Release(&b);
  EXPECT_EQ(pool.Top(), 0u);
  EXPECT_EQ(pool.LiveCount(), 0u);
  // Surfaces past the mark leave the list at the reset.
  ASSERT_TRUE(pool.Allocate(&a, 256, &offset));
  pool.SetMark();
  // Releases never lower the running total.
  const uint32_t usedAtMark = pool.Used();
  EXPECT_EQ(usedAtMark, 100u + left + 256u);
  ASSERT_TRUE(pool.Allocate(&b, 256, &offset));
  ASSERT_TRUE(pool.Allocate(&c, 256, &offset));
  pool.ResetToMark();
  EXPECT_EQ(pool.Top(), 256u);
  EXPECT_EQ(pool.Used(), usedAtMark);
  EXPECT_EQ(pool.Tail(), &a);
  EXPECT_FALSE(b.InPool());
  EXPECT_FALSE(c.InPool());
  pool.Release(&a);
}

TEST_F(RenderSurfacesTest, CarvedSurfacesReadTheFillAndPagesNeverCarvedStayUntouched) {
  RenderTargetPool& pool = RenderTargetPool::Get();
  // As the program starts: a host block this large gets pages of its own.
  // Tests that ran earlier in this process leave free blocks in the host
  // heap that the allocator may hand out again, their pages already written;
  // giving those pages back first leaves the block as untouched as a new
  // program's.
  pool.Destroy();
  platform::GiveBackLargeBlocks();
  malloc_trim(0);
  ASSERT_TRUE(pool.Create());
  CRenderSurface a(1), b(2), c(3), d(4);
  const auto readsFill = [](const CRenderSurface& s) {
    for (uint32_t i = 0; i < s.poolSize; ++i)
      if (s.poolAddress[i] != RenderTargetPool::kFillByte) return false;
    return true;
  };
  uint32_t offset = 0;
  ASSERT_TRUE(pool.Allocate(&a, 100, &offset));
  EXPECT_TRUE(readsFill(a)) << "the first surface";
  ASSERT_TRUE(pool.Allocate(&b, 10000, &offset));
  EXPECT_TRUE(readsFill(b)) << "a surface across pages";
  // The pages past b's are untouched.
  const uintptr_t page = platform::vm::PageSize();
  const uintptr_t first = (reinterpret_cast<uintptr_t>(b.poolAddress) + b.poolSize + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(pool.Base()) + RenderTargetPool::kBytes) & ~(page - 1);
  std::vector<unsigned char> resident((end - first) / page);
  ASSERT_EQ(mincore(reinterpret_cast<void*>(first), end - first, resident.data()), 0);
  for (size_t p = 0; p < resident.size(); ++p) EXPECT_EQ(resident[p] & 1, 0) << "page " << p;

  // Written, released and carved again in the same place: as written.
  std::memset(b.poolAddress, 0x33, b.poolSize);
  pool.Release(&b);
  ASSERT_TRUE(pool.Allocate(&c, 10000, &offset));
  EXPECT_EQ(offset, 128u);
  for (uint32_t i = 0; i < c.poolSize; ++i) ASSERT_EQ(c.poolAddress[i], 0x33) << "byte " << i;
  // The surface that ends the pool.
  const uint32_t rest = RenderTargetPool::kBytes - (pool.Top() + RenderTargetPool::kAlign - 1) /
                                                        RenderTargetPool::kAlign * RenderTargetPool::kAlign;
  ASSERT_TRUE(pool.Allocate(&d, rest, &offset));
  EXPECT_EQ(pool.Left(), 0u);
  EXPECT_TRUE(readsFill(d)) << "the surface at the end";
  for (CRenderSurface* s : {&d, &c, &a}) pool.Release(s);
}

TEST_F(RenderSurfacesTest, ASurfaceThePoolCannotHoldIsRefusedAndChangesNothing) {
  SurfaceDescription description;
  CRenderSurface* big = CRenderSurface::CreateRenderTarget(4, 512, 512, description);
  EXPECT_EQ(big, nullptr);
  EXPECT_EQ(RenderTargetPool::Get().Top(), 0u);
  EXPECT_EQ(RenderTargetPool::Get().Used(), 0u);
  EXPECT_EQ(CRenderSurface::CreateCubeMap(5, 512, f::kA8R8G8B8), nullptr);
  EXPECT_EQ(RenderTargetPool::Get().LiveCount(), 0u);
}

class RenderStartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
  }
  void TearDown() override {
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
};

TEST_F(RenderStartUpTest, CreatingTheTargetsFillsThePoolWithThePermanentSurfaces) {
  CConsoleRenderer renderer;
  const uint32_t config[3] = {0, 1, 0};
  renderer.CreateRenderTargets(config);
  RenderTargetPool& pool = RenderTargetPool::Get();
  EXPECT_EQ(pool.Used(), 851968u);
  EXPECT_EQ(pool.Left(), 88064u);
  EXPECT_EQ(pool.LiveCount(), 4u);
  ASSERT_NE(renderer.NormalizerCube(), nullptr);
  ASSERT_NE(renderer.LightAttenuationVolume(), nullptr);
  ASSERT_NE(renderer.BlurTexture(), nullptr);
  ASSERT_NE(renderer.TempTexture(), nullptr);
  EXPECT_EQ(renderer.TempTexture()->NameHash(), CrcStringConst("ZODedor_TempBuffer"));
  ASSERT_NE(renderer.NormalizerSet(), nullptr);
  EXPECT_EQ(renderer.NormalizerSet()->textures[0], renderer.NormalizerCube());
  EXPECT_EQ(renderer.BackBufferSet()->textures[0], renderer.BackBuffer());
  EXPECT_EQ(renderer.BlurTextureSet()->count, 1);

  // The attenuation volume: the centre is full, the corner holds the
  // direction without falloff.
  CRenderSurface* volume = renderer.LightAttenuationVolume();
  uint8_t* bits = volume->Lock(0);
  ASSERT_NE(bits, nullptr);
  auto texel = [&](uint32_t x, uint32_t y, uint32_t z) {
    uint32_t v;
    std::memcpy(&v, bits + volume->LockedSlicePitch() * z + volume->LockedPitch() * y + 4 * x, 4);
    return v;
  };
  EXPECT_EQ(texel(16, 16, 16), 0xFFFFFFFFu);
  EXPECT_EQ(texel(0, 0, 0), 0x00353535u);
  volume->Unlock(0);

  // The normaliser cube: face 0's first texel points along (1, 1, 1).
  CRenderSurface* cube = renderer.NormalizerCube();
  bits = cube->Lock(0, 0);
  ASSERT_NE(bits, nullptr);
  uint32_t first;
  std::memcpy(&first, bits, 4);
  EXPECT_EQ(first, 0xFFC9C9C9u);
  cube->Unlock(0);

  // Start-up's end marks the pool; a level's target past the mark goes with
  // the reset, the permanent surfaces stay.
  EXPECT_EQ(renderer.MarkSurfaceAllocationLevel(), pool.Top());
  SurfaceDescription description;
  renderer.SetModeFlags(true);
  CRenderSurface* level = renderer.CreateRenderTexture(9, 64, 64, description);
  ASSERT_NE(level, nullptr);
  renderer.SetSurfaceAllocationLevel(pool.Mark());
  EXPECT_FALSE(level->InPool());
  EXPECT_EQ(pool.LiveCount(), 4u);
  level->Release();
  EXPECT_EQ(pool.Used(), 851968u);
}

// The presentation interval: every second vertical blank after a start-up
// that leaves it free; applying a new setting waits for the device and resets
// it with that interval. A start-up that locks it presents at once for good.
TEST_F(RenderStartUpTest, TheDisplaySettingResetsTheDeviceUnlessTheIntervalIsLocked) {
  {
    CConsoleRenderer renderer;
    const uint32_t config[3] = {0, 1, 0};
    renderer.CreateRenderTargets(config);
    EXPECT_FALSE(renderer.PresentIntervalLocked());
    EXPECT_EQ(renderer.DisplaySetting(), CRenderer::kDisplayIntervalTwoImmediate);
    EXPECT_EQ(device_.Params().interval, platform::kPresentIntervalTwoImmediate);
    device_.SetRecordCalls(true);
    renderer.SetDisplaySetting(1);
    renderer.ApplyDisplaySetting();
    std::vector<platform::DeviceOp> ops;
    for (const platform::DeviceCall& call : device_.Calls())
      if (call.op == platform::DeviceOp::kBlockUntilIdle || call.op == platform::DeviceOp::kReset) ops.push_back(call.op);
    const std::vector<platform::DeviceOp> expected = {platform::DeviceOp::kBlockUntilIdle, platform::DeviceOp::kReset};
    EXPECT_EQ(ops, expected);
    EXPECT_EQ(device_.Params().interval, 1u);
    // The frame surfaces follow the reset device.
    ASSERT_NE(renderer.BackBuffer(), nullptr);
    EXPECT_EQ(renderer.BackBuffer()->width, 640);
    device_.SetRecordCalls(false);
    device_.ClearCalls();
  }
  CConsoleRenderer locked;
  const uint32_t config[3] = {0, 1, 1};
  locked.CreateRenderTargets(config);
  EXPECT_TRUE(locked.PresentIntervalLocked());
  EXPECT_EQ(locked.DisplaySetting(), platform::kPresentIntervalImmediate);
  locked.SetDisplaySetting(CRenderer::kDisplayIntervalTwoImmediate);
  EXPECT_EQ(locked.DisplaySetting(), platform::kPresentIntervalImmediate);
}

TEST_F(RenderStartUpTest, TextureSetsAreInternedPerTableAndHoldTheirTextures) {
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  auto* a = new CRenderSurface(CrcString(0, "a"));
  auto* c = new CRenderSurface(CrcString(0, "c"));
  renderer.RegisterTexture(a->NameHash(), a);
  const CRenderer::TextureSet* permanent = renderer.FindTextureSet3(a, nullptr, c, nullptr);
  ASSERT_NE(permanent, nullptr);
  EXPECT_EQ(permanent->count, 3);
  EXPECT_EQ(permanent->textures[1], nullptr);
  EXPECT_EQ(c->RefCount(), 2);
  EXPECT_EQ(renderer.FindTextureSet3(a, nullptr, c, nullptr), permanent);
  EXPECT_EQ(c->RefCount(), 2);  // found again: no reference taken

  // After start-up the level table is used, even for an equal set.
  renderer.SetModeFlags(true);
  const CRenderer::TextureSet* level = renderer.FindTextureSet3(a, nullptr, c, nullptr);
  EXPECT_NE(level, permanent);
  EXPECT_EQ(level->index, 0);
  const CRenderer::TextureSet* empty = renderer.FindTextureSetByName(0, 0, 0, 0);
  EXPECT_EQ(empty->count, 0);
  EXPECT_EQ(empty->index, 1);
  const CRenderer::TextureSet* named = renderer.FindTextureSetByName(0, a->NameHash(), 0, 0);
  EXPECT_EQ(named->count, 2);
  EXPECT_EQ(named->textures[1], a);
  EXPECT_EQ(a->RefCount(), 5);  // caller, registry, permanent, level, named
  EXPECT_EQ(renderer.LevelTextureSetCount(), 3u);

  // The HUD's per-set release leaves the other sets.
  renderer.ReleaseTextureSet(named);
  EXPECT_EQ(a->RefCount(), 4);
  EXPECT_EQ(renderer.LevelTextureSetCount(), 3u);
  renderer.ReleaseLevelTextureSets();
  EXPECT_EQ(renderer.LevelTextureSetCount(), 0u);
  EXPECT_EQ(a->RefCount(), 3);
  EXPECT_EQ(c->RefCount(), 2);
  EXPECT_EQ(renderer.PermanentTextureSetCount(), 1u);
  renderer.ShutdownDevice();
  EXPECT_EQ(c->RefCount(), 1);
  a->Release();
  c->Release();
}

TEST_F(RenderStartUpTest, AnAliasTargetNeedsItsPlaceholder) {
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  // Without "mrinc" the default texture comes back: no target, and the
  // look-up's reference is given back.
  auto* fallback = new CRenderSurface(CrcString(0, "default"));
  renderer.RegisterTexture(fallback->NameHash(), fallback);
  renderer.SetDefaultTexture(fallback->NameHash());
  EXPECT_EQ(renderer.EffectTarget(), nullptr);
  EXPECT_EQ(fallback->RefCount(), 2);

  // With a placeholder of room enough the target lies over its memory.
  std::vector<uint8_t> memory(256 * 256 * 4);
  CRenderSurface* placeholder = CRenderSurface::OverMemory(CrcString(0, "mrinc_depth"), memory.data(),
                                                           static_cast<uint32_t>(memory.size()), 256, 256, 1,
                                                           f::kLinearA8R8G8B8);
  ASSERT_NE(placeholder, nullptr);
  renderer.RegisterTexture(placeholder->NameHash(), placeholder);
  CRenderSurface* target = renderer.EffectDepthTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->NameHash(), CrcString(0, "mrinc_depth_rt"));
  EXPECT_EQ(target->DeviceFormat(), f::kLinearD24S8);
  EXPECT_EQ(placeholder->formatCode, 6);  // set before the lock
  EXPECT_EQ(placeholder->RefCount(), 2);
  EXPECT_EQ(renderer.EffectDepthTarget(), target);
  renderer.ReleaseNamedSurfaces();
  renderer.UnbindTextures();
  placeholder->Release();
  fallback->Release();
}

TEST_F(RenderStartUpTest, ThePushedTargetComesBackOnceAndPopWithoutPushBindsNoDepth) {
  CConsoleRenderer renderer;
  const uint32_t config[3] = {0, 1, 0};
  renderer.CreateRenderTargets(config);
  CRenderSurface* back = renderer.CurrentTarget();
  renderer.PushRenderTarget();
  renderer.SetRenderTarget(renderer.BlurTexture(), nullptr);
  EXPECT_EQ(renderer.CurrentTarget(), renderer.BlurTexture());
  renderer.PopRenderTarget();
  EXPECT_EQ(renderer.CurrentTarget(), back);
  EXPECT_EQ(renderer.CurrentDepth(), renderer.DepthBuffer());
  renderer.PopRenderTarget();
  EXPECT_EQ(renderer.CurrentTarget(), back);
  EXPECT_EQ(renderer.CurrentDepth(), nullptr);
}

}  // namespace
