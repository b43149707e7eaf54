// The graphics device contract, run on every backend for what both define:
// clears per flag, texture and frame-surface locks, present exchanging the
// back and front buffers, and gamma ramps. The OpenGL backend runs on
// llvmpipe (see gl/software_gl.h).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gl/scene_2d.h"
#include "gl/software_gl.h"
#include "platform/graphics/headless_graphics_device.h"

namespace platform {
namespace {

namespace f = device_format;

struct Backend {
  const char* name;
  // Takes the reason and must-fail outputs. A null device means the backend is unavailable, and
  // must-fail decides whether that fails the test or skips it.
  std::function<std::unique_ptr<IGraphicsDevice>(std::string*, bool*)> make;
};

// Leaves both outputs untouched, since it does not return null. The tests count on the default
// parameters giving a 640 x 480 frame.
std::unique_ptr<IGraphicsDevice> MakeHeadless(std::string*, bool*) {
  auto device = std::make_unique<HeadlessGraphicsDevice>();
  device->Create(PresentParams{});
  return device;
}

std::unique_ptr<IGraphicsDevice> MakeOpenGl(std::string* reason, bool* must_fail) {
  SoftwareGl gl = MakeSoftwareGlDevice();
  *reason = gl.reason;
  *must_fail = gl.wrong_renderer || SoftwareGlRequired();
  // A member of a local is not moved implicitly on return, so the unique_ptr needs the explicit
  // move.
  return std::move(gl.device);
}

// Builds a new device for each test from the backend parameter, so no state carries over from one
// test to the next.
class DeviceContractTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    std::string reason;
    bool must_fail = false;
    device_ = GetParam().make(&reason, &must_fail);
    // Both macros return from SetUp, and GoogleTest then leaves out the test body, so Device() is
    // not called on a null pointer.
    if (!device_) {
      if (must_fail) FAIL() << reason;
      GTEST_SKIP() << "no OpenGL device: " << reason;
    }
  }
  IGraphicsDevice& Device() { return *device_; }

  // The words of level 0 of a flat texture, row by row (unswizzled by the
  // lock when it is stored swizzled).
  template <typename Word>
  std::vector<Word> Read(ResourceHandle texture) {
    TextureDesc desc;
    EXPECT_TRUE(Device().GetTextureDesc(texture, &desc));
    const LockedBox box = Device().LockTexture(texture, 0, 0, 0);
    std::vector<Word> words;
    // A failed lock yields an empty vector, so the size tells whether there are texels to index.
    if (box.bits == nullptr) return words;
    for (uint32_t y = 0; y < box.height; ++y)
      for (uint32_t x = 0; x < box.width; ++x) {
        Word w;
        // The row pitch is in bytes and may exceed width times texel size, so each row is
        // addressed by it. Word has to match the format's texel size: 16 bits for R5G6B5, 32 for
        // the others read here.
        std::memcpy(&w, box.bits + size_t{y} * box.row_pitch + size_t{x} * sizeof(Word), sizeof w);
        words.push_back(w);
      }
    Device().UnlockTexture(texture, 0, 0);
    return words;
  }

  std::unique_ptr<IGraphicsDevice> device_;
};

TEST_P(DeviceContractTest, ClearsFillTheChannelsTheirFlagsNameInsideTheViewport) {
  IGraphicsDevice& d = Device();
  d.Clear(kClearColour | kClearDepth | kClearStencil, 0xFF102030u, 1.0f, 0);
  // Covers x 10 to 13 and y 20 to 21; the checks below probe its corners and the pixels just
  // outside.
  d.SetViewport(10, 20, 4, 2, 0.0f, 1.0f);
  // Depth is passed but not flagged, so it stays 1.0. Of the colour only red is taken: 0xFF102030
  // becomes 0xFFAB2030.
  d.Clear(kClearRed | kClearStencil, 0x00AB0000u, 1.0f, 3);
  d.SetViewport(0, 0, 640, 480, 0.0f, 1.0f);
  const ResourceHandle depth = d.GetFrameSurface(FrameBuffer::kDepth);
  const std::vector<uint32_t> words = Read<uint32_t>(depth);
  ASSERT_EQ(words.size(), 640u * 480u);
  // Depth fills the top 24 bits and stencil the low 8, so 1.0 with stencil 3 reads 0xFFFFFF03.
  EXPECT_EQ(words[0], 0xFFFFFF00u);                // depth 1.0, stencil 0
  EXPECT_EQ(words[20 * 640 + 10], 0xFFFFFF03u);    // stencil 3 inside the viewport only
  EXPECT_EQ(words[21 * 640 + 13], 0xFFFFFF03u);
  EXPECT_EQ(words[22 * 640 + 13], 0xFFFFFF00u);
  d.Release(depth);
  // CaptureFrame returns the shown buffer, so the clears have to be presented first.
  d.Present();
  const std::vector<uint32_t> frame = d.CaptureFrame();
  ASSERT_EQ(frame.size(), 640u * 480u);
  EXPECT_EQ(frame[0], 0xFF102030u);
  EXPECT_EQ(frame[20 * 640 + 10], 0xFFAB2030u);  // red only
  EXPECT_EQ(frame[21 * 640 + 13], 0xFFAB2030u);
  EXPECT_EQ(frame[21 * 640 + 14], 0xFF102030u);
  EXPECT_EQ(frame[19 * 640 + 10], 0xFF102030u);
  d.Clear(kClearDepth, 0, 0.0f, 0);
  const ResourceHandle again = d.GetFrameSurface(FrameBuffer::kDepth);
  // Word 100 lies in row 0, outside the rectangle that was given stencil 3.
  EXPECT_EQ(Read<uint32_t>(again)[100], 0x00000000u);  // depth 0, stencil kept at 0
  d.Release(again);
}

TEST_P(DeviceContractTest, ClearsOfTextureTargetsKeepTheirFormatAndTexelOrder) {
  IGraphicsDevice& d = Device();
  struct Case {
    uint32_t format;
    uint32_t flags;
    uint32_t colour;
    uint32_t first;   // the texel the first clear leaves (colour 0xFF204060)
    uint32_t second;  // after the second clear
  };
  // The second clear replaces only flagged channels: alpha 0x80 and green 0x00 turn 0xFF204060
  // into 0x80200060. In 5-6-5 the first colour packs as 4 << 11 | 16 << 5 | 12 = 0x220C.
  const Case cases[] = {
      {f::kLinearA8R8G8B8, kClearGreen | kClearAlpha, 0x80FF00FFu, 0xFF204060u, 0x80200060u},
      {f::kA8R8G8B8, kClearBlue, 0x000000ABu, 0xFF204060u, 0xFF2040ABu},
      {f::kLinearR5G6B5, kClearColour, 0xFFFF0000u, 0x220Cu, 0xF800u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const ResourceHandle target = d.CreateTexture({TextureKind::kFlat, 32, 16, 1, 1, c.format, 0}, nullptr, 0);
    ASSERT_TRUE(target);
    d.SetRenderTarget(target, {});
    d.SetViewport(0, 0, 32, 16, 0.0f, 1.0f);
    d.Clear(kClearColour, 0xFF204060u, 1.0f, 0);
    // Covers x 8 to 15 and y 4 to 7, so texel (15, 8) lies just below it and (16, 7) just right of
    // it.
    d.SetViewport(8, 4, 8, 4, 0.0f, 1.0f);
    d.Clear(c.flags, c.colour, 1.0f, 0);
    if (c.format == f::kLinearR5G6B5) {
      const std::vector<uint16_t> texels = Read<uint16_t>(target);
      ASSERT_EQ(texels.size(), 32u * 16u);
      EXPECT_EQ(texels[0], c.first);
      EXPECT_EQ(texels[4 * 32 + 8], c.second);
      EXPECT_EQ(texels[7 * 32 + 15], c.second);
      EXPECT_EQ(texels[8 * 32 + 15], c.first);
    } else {
      const std::vector<uint32_t> texels = Read<uint32_t>(target);
      ASSERT_EQ(texels.size(), 32u * 16u);
      EXPECT_EQ(texels[0], c.first);
      EXPECT_EQ(texels[4 * 32 + 8], c.second);
      EXPECT_EQ(texels[7 * 32 + 15], c.second);
      EXPECT_EQ(texels[7 * 32 + 16], c.first);
    }
    // The back buffer is bound again before the target is released: a target still bound would be
    // in use by the device. The final Release returning 0 shows that no reference is left.
    const ResourceHandle back = d.GetFrameSurface(FrameBuffer::kBack);
    d.SetRenderTarget(back, {});
    d.Release(back);
    EXPECT_EQ(d.Release(target), 0u);
  }
}

TEST_P(DeviceContractTest, WhatALockWritesIsWhatTheNextLockReads) {
  IGraphicsDevice& d = Device();
  const ResourceHandle texture = d.CreateTexture({TextureKind::kFlat, 16, 8, 1, 2, f::kA8R8G8B8, 0}, nullptr, 0);
  ASSERT_TRUE(texture);
  // Level 1 of a 16 x 8 texture is half as large each way, 8 x 4.
  LockedBox box = d.LockTexture(texture, 1, 0, 0);
  ASSERT_NE(box.bits, nullptr);
  EXPECT_EQ(box.width, 8u);
  EXPECT_EQ(box.height, 4u);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      // Each texel holds its own row and column, so a wrong pitch or texel order shows up: (5, 3)
      // must read 0xFF000305.
      const uint32_t v = 0xFF000000u | (y << 8) | x;
      std::memcpy(box.bits + y * box.row_pitch + x * 4, &v, 4);
    }
  d.UnlockTexture(texture, 1, 0);
  // Sampled in between: the backend takes the texels from memory.
  d.SetTexture(0, texture, 0);
  d.SetTexture(0, {}, 0);
  box = d.LockTexture(texture, 1, 0, 0);
  ASSERT_NE(box.bits, nullptr);
  uint32_t v = 0;
  std::memcpy(&v, box.bits + 3 * box.row_pitch + 5 * 4, 4);
  EXPECT_EQ(v, 0xFF000305u);
  d.UnlockTexture(texture, 1, 0);
  d.Release(texture);
}

TEST_P(DeviceContractTest, TheFrameSurfaceLockShowsWithoutAPresentByteForByte) {
  IGraphicsDevice& d = Device();
  LockedSurface surface = d.LockFrameSurface(0x40);
  ASSERT_NE(surface.pixels, nullptr);
  ASSERT_EQ(surface.width, 640u);
  ASSERT_EQ(surface.height, 480u);
  std::vector<uint32_t> legal(640 * 480);
  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      const uint32_t p = (x * 7 + y * 13) & 0xFF;
      // Green and blue carry the position and red mixes both. For the last pixel (639, 479), p is
      // 10700 & 0xFF = 0xCC, giving 0xFFCC7FDF.
      legal[y * 640 + x] = 0xFF000000u | p << 16 | (x & 0xFF) << 8 | (y & 0xFF);
      // This pitch counts 32-bit pixels, unlike the byte pitch of a LockedBox.
      surface.pixels[size_t{y} * surface.pitch + x] = legal[y * 640 + x];
    }
  d.UnlockFrameSurface();
  EXPECT_EQ(d.CaptureFrame(), legal);
  // A second lock reads what the first one wrote.
  surface = d.LockFrameSurface(0x40);
  ASSERT_NE(surface.pixels, nullptr);
  EXPECT_EQ(surface.pixels[479 * surface.pitch + 639], legal[479 * 640 + 639]);
  d.UnlockFrameSurface();
}

TEST_P(DeviceContractTest, PresentExchangesTheBackAndFrontBuffers) {
  IGraphicsDevice& d = Device();
  // Presents are compared with this starting count, so the test does not depend on it being zero.
  const uint32_t presents = d.PresentCount();
  d.Clear(kClearColour, 0xFF0000AAu, 1.0f, 0);
  d.Present();
  d.Clear(kClearColour, 0xFF00BB00u, 1.0f, 0);
  EXPECT_EQ(d.CaptureFrame()[1234], 0xFF0000AAu);  // the back buffer is not shown yet
  // This lock reaches the front buffer, so it still reads the first frame although the back buffer
  // has been cleared anew.
  LockedSurface surface = d.LockFrameSurface(0x40);
  ASSERT_NE(surface.pixels, nullptr);
  EXPECT_EQ(surface.pixels[0], 0xFF0000AAu);
  d.UnlockFrameSurface();
  d.Present();
  EXPECT_EQ(d.CaptureFrame()[1234], 0xFF00BB00u);
  EXPECT_EQ(d.PresentCount(), presents + 2);
  // The old front is the back buffer now: its memory holds the first frame.
  const ResourceHandle back = d.GetFrameSurface(FrameBuffer::kBack);
  const LockedBox box = d.LockTexture(back, 0, 0, 0);
  ASSERT_NE(box.bits, nullptr);
  uint32_t word = 0;
  std::memcpy(&word, box.bits, 4);
  // Tells an exchange from a copy: a present that copied would leave the second colour,
  // 0xFF00BB00, here.
  EXPECT_EQ(word, 0xFF0000AAu);
  d.UnlockTexture(back, 0, 0);
  d.Release(back);
}

TEST_P(DeviceContractTest, TheGammaRampIsKeptAsSet) {
  IGraphicsDevice& d = Device();
  EXPECT_EQ(d.GetGammaRamp(), GammaRamp::Identity());
  GammaRamp ramp = GammaRamp::Identity();
  for (int i = 0; i < 256; ++i) {
    // Red is reversed, blue halved and green left alone, so channels that were mixed up would not
    // compare equal.
    ramp.red[i] = static_cast<uint8_t>(255 - i);
    ramp.blue[i] = static_cast<uint8_t>(i / 2);
  }
  d.SetGammaRamp(ramp);
  EXPECT_EQ(d.GetGammaRamp(), ramp);
  // The captured frame is the frame before the ramp.
  d.Clear(kClearColour, 0xFF405060u, 1.0f, 0);
  d.Present();
  // With the ramp applied, red 0x40 would read 0xBF and blue 0x60 would read 0x30.
  EXPECT_EQ(d.CaptureFrame()[0], 0xFF405060u);
}

// Holds each backend to its own ReadsTextureMemory answer: if true the texel colour must appear,
// if false the frame must keep the clear colour.
TEST_P(DeviceContractTest, ADrawShowsItsTextureExactlyWhereTheDeviceSaysItReadsTextureMemory) {
  IGraphicsDevice& d = Device();
  constexpr uint32_t kBlack = 0xFF000000u, kTexel = 0xFF20C040u;
  const ResourceHandle texture =
      scene::MakeTexture(d, f::kLinearA8R8G8B8, 16, 16, [](uint32_t, uint32_t) { return kTexel; });
  ASSERT_TRUE(texture);
  d.Clear(kClearColour, kBlack, 1.0f, 0);
  scene::Prepare2D(d);
  scene::ModulateStage0(d);
  d.SetTexture(0, texture, 0);
  // White vertices leave the texel unchanged under modulation, and the quad fills the screen, so
  // the centre pixel is enough to check.
  scene::Quad(d, 0, 0, 640, 480, 0xFFFFFFFFu);
  d.SetTexture(0, {}, 0);
  const std::vector<uint32_t> frame = scene::Frame(d);
  ASSERT_EQ(frame.size(), size_t{640} * 480);
  EXPECT_EQ(frame[240 * 640 + 320], d.ReadsTextureMemory() ? kTexel : kBlack);
  d.Release(texture);
}

// Runs every test above once per backend. The backend's name becomes the test name's suffix, so it
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, DeviceContractTest,
                         ::testing::Values(Backend{"headless", MakeHeadless}, Backend{"opengl", MakeOpenGl}),
                         [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
