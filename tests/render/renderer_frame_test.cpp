/*
 * Tests a console renderer and its cameras against a headless graphics device that keeps its state
 * and can log its calls, so results are read back from the device and not from pixels. The fixture
 * installs that device and clears the global renderer; each test that uses it then builds its own
 * renderer, calls CreateDevice before any frame or target work, and checks frames, clears,
 * targets, mode changes, cameras or textures. Reference counts run through many of the checks,
 * since surfaces, cameras and device resources are shared and freed by count. The registry test
 * runs without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/graphics/device_call.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/render_camera.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/texture_registry.h"

namespace {

// 80 degrees in radians: 80 * pi / 180 = 1.3962634.
constexpr float kEightyDegrees = 1.3962634f;

// Swaps the process-wide device and renderer for the length of one test. Renderers are locals of
// the test bodies, so they are destroyed before TearDown runs, while device_ is still installed
// and alive.
class RendererFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both setters return the value they replace, which TearDown needs to put the globals back.
    previous_device_ = platform::SetGraphicsDevice(&device_);
    // With no global renderer, a test sees only the one that it constructs itself.
    previous_renderer_ = SetRenderer(nullptr);
  }
  void TearDown() override {
    // Restored in the reverse order of SetUp. The device has to be put back before the fixture
    // dies, or the global would point at a destroyed member.
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  // The formatted calls of one kind recorded since the last ClearCalls.
  std::vector<std::string> CallsOf(platform::DeviceOp op) const {
    // Keeps the order of the log, so an index or back() picks a call by its time. Tests turn
    // logging on with SetRecordCalls(true) before they rely on this list.
    std::vector<std::string> out;
    for (const platform::DeviceCall& call : device_.Calls())
      if (call.op == op) out.push_back(platform::FormatDeviceCall(call));
    return out;
  }
  // The references the device holds on a resource.
  uint32_t References(platform::ResourceHandle handle) {
    // The count comes from what Release returns, and the AddRef before it makes the pair neutral:
    // a resource with 2 references goes to 3 and back to 2, and 2 is the result. Calling Release
    // alone would give away a reference that this helper does not own.
    device_.AddRef(handle);
    return device_.Release(handle);
  }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
};

TEST_F(RendererFrameTest, ConstructionDefaultsAndTheFirstFramesLightSets) {
  CConsoleRenderer renderer;
  // Constructing a renderer is enough to make it the global one; SetUp left that global null.
  EXPECT_EQ(GetRenderer(), &renderer);
  EXPECT_EQ(renderer.SunDirection()[0], 0.707f);
  EXPECT_EQ(renderer.SunDirection()[1], -0.707f);
  EXPECT_EQ(renderer.SunDirection()[2], 0.0f);
  EXPECT_EQ(renderer.LightDirection()[0], 0.707f);
  // The index stands at 2 after construction, so the set that BeginFrame adds below is number 3.
  EXPECT_EQ(renderer.LightSetIndex(), 2);
  EXPECT_EQ(renderer.TintColour(), 0xFFFFFFFFu);
  EXPECT_EQ(renderer.FrameCounter(), 0u);
  EXPECT_EQ(renderer.MainCamera(), nullptr);
  // Set 1 carries the sun's colour.
  EXPECT_EQ(renderer.GetLightSet(1).colour[0], renderer.SunColour()[0]);

  renderer.CreateDevice(0);
  renderer.BeginFrame();
  // The frame's first set is the default rig of four lights.
  EXPECT_EQ(renderer.LightSetIndex(), 3);
  const LightSet& rig = renderer.GetLightSet(3);
  EXPECT_EQ(rig.count, 4u);
  // Compares addresses: the set points at the renderer's own default lights and does not hold
  // copies of them.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.lights[i], &renderer.DefaultLight(i));
  renderer.EndFrame();
  // A second EndFrame finds nothing left to empty.
  renderer.EndFrame();
  EXPECT_EQ(renderer.GetDrawList(kWholeNodeList).count, 0);
  EXPECT_EQ(renderer.TintColour(), 0xFFFFFFFFu);
}

// Runs one BeginFrame and reads the constants back from the device by slot. The values are
// compared exactly, with no tolerance, so a constant computed in another way may fail on its last
// bit.
TEST_F(RendererFrameTest, BeginFrameLoadsItsSevenConstantsByLoadSlot) {
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  // Four different values, so that swapped components would show.
  const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  renderer.SetAmbientColour(ambient);
  renderer.BeginFrame();
  struct Case {
    uint32_t slot;
    float expected[4];
  };
  // Slot 181 repeats the ambient colour set above. Slots 145 and 146 carry the sun's direction and
  // colour, which fill three components, with 1 and 32 in the fourth.
  const Case cases[] = {
      {180, {-1.0f, 0.0f, 1.0f, 2.0f}},
      {167, {1.0f, 0.0f, 0.0f, 1200.0f}},
      {178, {0.0f, 0.0f, 0.0f, 0.01f}},  // the eye (no camera yet)
      {181, {0.1f, 0.2f, 0.3f, 0.4f}},
      {145, {0.707f, -0.707f, 0.0f, 1.0f}},
      {146, {renderer.SunColour()[0], renderer.SunColour()[1], renderer.SunColour()[2], 32.0f}},
      {187, {0.0f, 0.0f, 765.01f, 255.01f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const float* value = device_.VertexConstant(c.slot);
    // Stops the test before a null pointer is indexed below.
    ASSERT_NE(value, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(value[i], c.expected[i]) << i;
  }
  renderer.EndFrame();
}

TEST_F(RendererFrameTest, ClearsPresentsAndTheFrameCounterCountingShownFramesOnly) {
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  // Turned on after CreateDevice, so that clears made during start-up cannot shift the indices
  // used below.
  device_.SetRecordCalls(true);
  for (int frame = 0; frame < 5; ++frame) {
    renderer.ClearDepthStencil();
    renderer.BeginFrame();
    renderer.ClearColor(0xFF102030u);
    renderer.EndFrame();
    // Every other frame is not shown.
    if (frame % 2 == 0) {
      renderer.PresentFrame();
    } else {
      renderer.DropFrame();
    }
  }
  // Frames 0, 2 and 4 are presented and frames 1 and 3 dropped, so both counters stop at 3
  // although five frames were drawn.
  EXPECT_EQ(renderer.FrameCounter(), 3u);
  EXPECT_EQ(device_.PresentCount(), 3u);
  const std::vector<std::string> clears = CallsOf(platform::DeviceOp::kClear);
  // Dropped frames clear as well: 5 frames with 2 clears each. Within a frame the depth and
  // stencil clear comes first, so entry 0 is that one and entry 1 is the colour clear.
  ASSERT_EQ(clears.size(), 10u);
  EXPECT_EQ(clears[0], "Clear flags=0x3 colour=0x0 z=1 stencil=0");
  EXPECT_EQ(clears[1], "Clear flags=0xF0 colour=0xFF102030 z=1 stencil=0");
  // Two further clears that the frame does not use.
  device_.ClearCalls();
  renderer.ClearAll(0xFF000000u, 5);
  renderer.ClearStencil(7);
  const std::vector<std::string> more = CallsOf(platform::DeviceOp::kClear);
  ASSERT_EQ(more.size(), 2u);
  // 0xF3 joins the colour bits 0xF0 and the depth and stencil bits 0x3 seen above, so ClearAll
  // needs just one device call.
  EXPECT_EQ(more[0], "Clear flags=0xF3 colour=0xFF000000 z=1 stencil=5");
  EXPECT_EQ(more[1], "Clear flags=0x2 colour=0x0 z=1 stencil=7");
}

TEST_F(RendererFrameTest, OneSurfaceAsTargetAndDepthUsesItsViewsOneAndZero) {
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  namespace f = platform::device_format;
  const platform::ResourceHandle colour =
      device_.CreateTexture({platform::TextureKind::kFlat, 64, 64, 1, 1, f::kA8R8G8B8, 0}, nullptr, 0);
  const platform::ResourceHandle depth =
      device_.CreateTexture({platform::TextureKind::kFlat, 64, 64, 1, 1, f::kD24S8, 0}, nullptr, 0);
  // One surface holds both resources: view 0 is the depth and view 1 the colour. When it is passed
  // as target and as depth, the renderer has to bind a different view for each role.
  auto* surface = new CRenderSurface(CrcString(0, "both"));
  surface->SetSurfaceView(0, depth);
  surface->SetSurfaceView(1, colour);

  renderer.SetRenderTarget(surface, surface);
  EXPECT_EQ(device_.RenderTarget(), colour);
  EXPECT_EQ(device_.DepthSurface(), depth);
  EXPECT_EQ(renderer.CurrentTarget(), surface);
  EXPECT_EQ(renderer.CurrentDepth(), surface);

  // A null target keeps the current one; the depth surface follows even when
  // null.
  renderer.SetRenderTarget(nullptr, nullptr);
  // The two arguments treat null differently: a null target means keep, a null depth means unbind.
  // A caller that wants to keep its depth surface has to pass it again.
  EXPECT_EQ(renderer.CurrentTarget(), surface);
  EXPECT_EQ(renderer.CurrentDepth(), nullptr);
  EXPECT_EQ(device_.DepthSurface(), platform::ResourceHandle{});

  // Binds the renderer's own buffers again before the test's surface and textures are released, so
  // nothing bound goes away. The violation count at the end checks that the device saw no misuse
  // on the way.
  renderer.SetRenderTarget(renderer.BackBuffer(), renderer.DepthBuffer());
  surface->Release();
  device_.Release(colour);
  device_.Release(depth);
  EXPECT_EQ(device_.ViolationCount(), 0u);
}

TEST_F(RendererFrameTest, APendingModeChangeAppliesAtTheNextBeginFrameAndLeaksNoReferences) {
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  EXPECT_EQ(device_.Params().multisample, platform::kMultisampleNone);
  const platform::ResourceHandle back = renderer.FrameSurface(0);
  ASSERT_TRUE(back);
  // The baseline, taken before any reset. The counts after the later mode changes are compared
  // with it.
  const uint32_t held = References(back);

  renderer.SetVideoModeFlags(CConsoleRenderer::kVideoAntialias | CConsoleRenderer::kVideoChangePending);
  EXPECT_EQ(device_.Params().multisample, platform::kMultisampleNone);  // not before the frame
  renderer.BeginFrame();
  EXPECT_EQ(device_.Params().multisample, 0x1121u);
  // BeginFrame takes the pending bit off once the change is applied and keeps the mode bit. If the
  // bit stayed set, the next frame would apply the change again.
  EXPECT_EQ(renderer.VideoModeFlags(), CConsoleRenderer::kVideoAntialias);
  renderer.EndFrame();
  renderer.BeginFrame();  // nothing pending: no second reset
  renderer.EndFrame();

  // Three more changes, so that a reference leaked at each reset would add up and show in the
  // counts below.
  for (int i = 0; i < 3; ++i) {
    renderer.SetVideoModeFlags(CConsoleRenderer::kVideoChangePending);
    renderer.BeginFrame();
    renderer.EndFrame();
  }
  EXPECT_EQ(device_.Params().multisample, platform::kMultisampleNone);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(renderer.FrameSurface(i));
    // The handle is fetched again, as a reset may replace the surfaces. All three frame surfaces
    // must match the count that surface 0 had at the start.
    EXPECT_EQ(References(renderer.FrameSurface(i)), held) << i;
  }
}

TEST_F(RendererFrameTest, TheMainCameraIsMadeInTheRenderersOrderAndLivesWithIt) {
  // Taken as a baseline, so the test does not depend on cameras that live elsewhere in the
  // process.
  const int32_t cameras = VornCamera::LiveCount();
  {
    CConsoleRenderer renderer;
    renderer.CreateDevice(0);
    VornCamera* camera = renderer.CreateCamera(kEightyDegrees, 1.0f, 1000.0f, 1.0f);
    // The camera now belongs to the renderer: the test never releases it, and the live count falls
    // back when the renderer's scope closes.
    renderer.SetMainCamera(camera);
    EXPECT_EQ(renderer.MainCamera(), camera);
    EXPECT_EQ(camera->field_of_view, kEightyDegrees);
    EXPECT_EQ(camera->near_plane, 1.0f);
    EXPECT_EQ(camera->far_plane, 1000.0f);
    EXPECT_EQ(camera->zoom, 1.0f);
    EXPECT_EQ(VornCamera::LiveCount(), cameras + 1);
  }
  EXPECT_EQ(VornCamera::LiveCount(), cameras);
}

// Adds nothing to the base fixture; it gives the camera tests a suite name of their own.
class RenderCameraTest : public RendererFrameTest {};

TEST_F(RenderCameraTest, AWideScreensAspectRatioIsReadOnce) {
  device_.SetVideoMode(platform::VideoMode{platform::kVideoStandardNtscM, platform::kVideoFlagWidescreen});
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  VornCamera* camera = renderer.CreateCamera(kEightyDegrees, 1.0f, 1000.0f, 1.0f);
  EXPECT_EQ(camera->GetAspectRatio(), 1.7777778f);
  EXPECT_EQ(renderer.DisplayAspectRatio(), 1.7777778f);
  // The device now reports a normal screen, yet the camera must go on returning 16 / 9 = 1.7777778
  // from its first read.
  device_.SetVideoMode(platform::VideoMode{platform::kVideoStandardNtscM, 0});
  EXPECT_EQ(camera->GetAspectRatio(), 1.7777778f);
  // The vertical scale follows the aspect ratio.
  EXPECT_FLOAT_EQ(camera->y_scale, camera->x_scale * 1.7777778f);
  camera->Release();

  // A new renderer reads the changed mode for itself and gets 4 / 3, even without CreateDevice.
  CConsoleRenderer narrow;
  EXPECT_EQ(narrow.DisplayAspectRatio(), 1.3333334f);
}

TEST_F(RenderCameraTest, TheWholeScreenViewportAndItsGuardBand) {
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  auto* camera = static_cast<CRenderCamera*>(renderer.CreateCamera(kEightyDegrees, 1.0f, 1000.0f, 1.0f));
  device_.SetRecordCalls(true);
  // The corners are inclusive: 0 to 639 is 640 pixels wide, as the device call below shows. The
  // centre is 640 / 2 = 320 and the half size 320 - 0.01 = 319.99.
  ASSERT_TRUE(camera->SetViewport(0, 0, 639, 479));
  EXPECT_FLOAT_EQ(camera->view_half_size[0], 319.99f);
  EXPECT_FLOAT_EQ(camera->view_half_size[1], 239.99f);
  EXPECT_FLOAT_EQ(camera->view_centre[0], 320.0f);
  EXPECT_FLOAT_EQ(camera->view_centre[1], 240.0f);
  const std::vector<std::string> viewports = CallsOf(platform::DeviceOp::kSetViewport);
  ASSERT_FALSE(viewports.empty());
  EXPECT_EQ(viewports.back(), "SetViewport x=0 y=0 width=640 height=480 min_z=0 max_z=1");

  // The guard band widens the side planes by 4096 / 319.99 and the top and
  // bottom planes by 4096 / 239.99.
  EXPECT_TRUE(camera->guard_band_on);
  const Plane& left = camera->guard_band[0];
  const Plane& top = camera->guard_band[2];
  // The ratio of the plane's components is the slope of the widened side. Multiplying by the
  // camera's scale cancels the slope of the normal view and leaves the factor alone: 4096 / 319.99
  // = 12.8004 here, and 4096 / 239.99 = 17.0674 for the top.
  EXPECT_NEAR(camera->x_scale * std::fabs(left.x / left.z), 12.8004f, 1e-3f);
  EXPECT_NEAR(camera->y_scale * std::fabs(top.x / top.y), 17.0674f, 1e-3f);

  // A rectangle partly off the screen is clipped to it; one wholly off it
  // changes nothing.
  ASSERT_TRUE(camera->SetViewport(-10, -10, 319, 239));
  // Entries 0 and 2 are the left and right edges. The left is clipped from -10 to 0, while 319 is
  // on the screen and stays.
  EXPECT_EQ(camera->viewport[0], 0);
  EXPECT_EQ(camera->viewport[2], 319);
  EXPECT_FALSE(camera->SetViewport(700, 500, 800, 600));
  // Still the right edge of the previous call: the refused rectangle was not stored.
  EXPECT_EQ(camera->viewport[2], 319);
  camera->Release();
}

TEST_F(RenderCameraTest, ACopyKeepsAllFourProjectionValues) {
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  // Four different values, with a zoom other than 1, so that a field left out or swapped by Clone
  // would show.
  auto* camera = static_cast<CRenderCamera*>(renderer.CreateCamera(1.0f, 2.0f, 500.0f, 2.5f));
  auto* copy = static_cast<CRenderCamera*>(camera->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->field_of_view, 1.0f);
  EXPECT_EQ(copy->near_plane, 2.0f);
  EXPECT_EQ(copy->far_plane, 500.0f);
  EXPECT_EQ(copy->zoom, 2.5f);
  EXPECT_EQ(copy->x_scale, camera->x_scale);
  EXPECT_TRUE(copy->guard_band_on);

  // The three-value form keeps the zoom.
  copy->SetProjection(1.2f, 1.0f, 100.0f);
  EXPECT_EQ(copy->zoom, 2.5f);
  EXPECT_EQ(copy->far_plane, 100.0f);
  copy->Release();
  camera->Release();
}

// Follows the reference counts of three surfaces that share one name. Each starts with the test's
// own reference, and the registry adds one for the texture it holds and gives it back on Replace,
// Remove or Clear.
TEST(TextureRegistry, FirstInsertWinsReplaceNeedsTheCurrentTextureAndClearDropsAll) {
  CTextureRegistry registry;
  const uint32_t hash = CrcString(0, "rock");
  auto* first = new CRenderSurface(hash);
  auto* second = new CRenderSurface(hash);
  auto* third = new CRenderSurface(hash);

  registry.Insert(hash, first);
  registry.Insert(hash, second);
  EXPECT_EQ(registry.Find(hash), first);
  EXPECT_EQ(registry.Count(), 1u);
  EXPECT_EQ(first->RefCount(), 2);
  // The refused insert took no reference, so the caller is still the sole owner of the second
  // surface.
  EXPECT_EQ(second->RefCount(), 1);

  EXPECT_FALSE(registry.Replace(hash, second, third));  // not the texture there
  EXPECT_EQ(registry.Find(hash), first);
  EXPECT_EQ(third->RefCount(), 1);
  EXPECT_TRUE(registry.Replace(hash, first, third));
  EXPECT_EQ(registry.Find(hash), third);
  // The swap moves the registry's reference: first falls from 2 to 1 and third rises from 1 to 2.
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(third->RefCount(), 2);
  // Replace does not insert under an unknown name; the count of 2 checked further down leaves no
  // room for such an entry.
  EXPECT_FALSE(registry.Replace(CrcString(0, "absent"), first, second));

  CTexture* held = registry.FindAddRef(hash, 0);
  EXPECT_EQ(held, third);
  EXPECT_EQ(third->RefCount(), 3);
  held->Release();
  EXPECT_EQ(registry.FindAddRef(CrcString(0, "absent"), 0), nullptr);

  // Find-or-create makes a surface named by the hash when none is there.
  registry.createdFlag = 1;
  CTexture* made = registry.FindOrCreate(CrcString(0, "fresh"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->NameHash(), CrcString(0, "fresh"));
  // One reference for the registry and one for the caller. Finding the same surface again adds
  // another for the caller, hence 3 below and the two releases after it.
  EXPECT_EQ(made->RefCount(), 2);
  // The flag was set to 1 beforehand, so the 0 shows that creating a surface clears it.
  EXPECT_EQ(registry.createdFlag, 0);
  EXPECT_EQ(registry.Count(), 2u);
  EXPECT_EQ(registry.FindOrCreate(CrcString(0, "fresh")), made);
  EXPECT_EQ(made->RefCount(), 3);
  made->Release();
  made->Release();

  registry.Remove(hash);
  EXPECT_EQ(registry.Find(hash), nullptr);
  EXPECT_EQ(third->RefCount(), 1);
  registry.Insert(hash, first);
  registry.Clear();
  EXPECT_EQ(registry.Count(), 0u);
  EXPECT_EQ(registry.Find(CrcString(0, "fresh")), nullptr);
  // Clear gave back the registry's reference. The three surfaces are now held by the test alone,
  // and the loop below frees them.
  EXPECT_EQ(first->RefCount(), 1);
  for (CTexture* t :
       {static_cast<CTexture*>(first), static_cast<CTexture*>(second), static_cast<CTexture*>(third)})
    t->Release();
}

TEST_F(RendererFrameTest, TheRenderersRegistryFindsTexturesAndTheFallback) {
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  auto* rock = new CRenderSurface(CrcString(0, "rock"));
  auto* fallback = new CRenderSurface(CrcString(0, "default"));
  renderer.RegisterTexture(rock->NameHash(), rock);
  renderer.RegisterTexture(fallback->NameHash(), fallback);
  renderer.SetFallbackTexture(fallback->NameHash());
  EXPECT_EQ(renderer.LookupTexture(rock->NameHash()), rock);
  // LookupTexture reports a miss as null even though a fallback is set; FindTexture below returns
  // the fallback instead.
  EXPECT_EQ(renderer.LookupTexture(CrcString(0, "sand")), nullptr);
  // A look-up by name hands out a reference on what it finds.
  CTexture* sand = renderer.FindTexture(CrcString(0, "sand"));
  EXPECT_EQ(sand, fallback);
  // The test, the registry and the look-up hold one reference each, so a caller has to release a
  // fallback just like a real match.
  EXPECT_EQ(fallback->RefCount(), 3);
  sand->Release();
  renderer.SetDefaultTexture(0);
  // With 0 as the default name there is no fallback, and a miss gives null.
  EXPECT_EQ(renderer.FindTexture(CrcString(0, "sand")), nullptr);
  EXPECT_EQ(renderer.FindTextureVariant(CrcString(0, "sand"), 7), nullptr);
  renderer.SetDefaultTexture(fallback->NameHash());
  // Its owner lets it go only when it is the registered one.
  renderer.UnregisterTexture(rock->NameHash(), fallback);
  // The call above named the wrong texture for this hash, so the entry stays.
  EXPECT_EQ(renderer.LookupTexture(rock->NameHash()), rock);
  renderer.UnregisterTexture(rock->NameHash(), rock);
  EXPECT_EQ(renderer.LookupTexture(rock->NameHash()), nullptr);

  uint8_t* pixels = renderer.CreateMemoryTexture(CrcString(0, "preview"), 64);
  ASSERT_NE(pixels, nullptr);
  uint8_t* found = nullptr;
  uint32_t size = 0;
  EXPECT_TRUE(renderer.FindTextureMemory(CrcString(0, "preview"), &found, &size));
  EXPECT_EQ(found, pixels);
  EXPECT_EQ(size, 64u);
  // The fallback is registered but was not made as a memory texture, so the name alone is not
  // enough.
  EXPECT_FALSE(renderer.FindTextureMemory(fallback->NameHash(), &found, &size));

  // Unbinding the textures empties the registry.
  renderer.UnbindTextures();
  EXPECT_EQ(renderer.RegisteredTextureCount(), 0u);
  // Only the test's own reference is left; the registry's went when it was emptied.
  EXPECT_EQ(fallback->RefCount(), 1);
  rock->Release();
  fallback->Release();
}

}  // namespace
