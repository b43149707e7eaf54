// The particles and the sky's fog drawn by the OpenGL backend on the
// program's own path: the sample level "outpost" started for real, seen from
// a fixed view, with test effects of each renderer kind spawned before the
// camera (camera-facing sprites in both blends, sprites lying in each of the
// effect's three planes, a model particle and a heat particle bending the
// picture behind it), and the level drawn under each fog type of its sky.
// Each picture is compared with its golden PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "content/particle_template_source.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_renderer.h"
#include "effects/sky/sky.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl_fixture.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

namespace {

// One particle each, still, living for the whole test.
constexpr const char* kTemplates =
    "template test_normal\n count 1 0\n period 0.00001\n duration 1000\n size 0.3 0\n angle 0.05 0\n colour 255 255 255 255 0 0 0 0\n"
    " blend 0\n texture smoke_dxt5\n stage\n  mode 1\n  duration 1000 0\n  size 0.3 0\n"
    "template test_additive\n count 1 0\n period 0.00001\n duration 1000\n size 0.3 0\n colour 255 160 60 255 0 0 0 0\n"
    " blend 1\n texture spark\n stage\n  mode 1\n  duration 1000 0\n  size 0.3 0\n"
    "template test_plane_x\n count 1 0\n period 0.00001\n duration 1000\n size 0.3 0\n angle 0.1 0\n colour 255 255 255 255 0 0 0 0\n"
    " orientation 4\n texture glass_dxt3\n stage\n  mode 1\n  duration 1000 0\n  size 0.3 0\n"
    "template test_plane_y\n count 1 0\n period 0.00001\n duration 1000\n size 0.3 0\n angle 0.34 0\n colour 255 255 255 255 0 0 0 0\n"
    " orientation 4\n texture glass_dxt3\n stage\n  mode 1\n  duration 1000 0\n  size 0.3 0\n"
    "template test_plane_z\n count 1 0\n period 0.00001\n duration 1000\n size 0.3 0\n angle 0.75 0\n colour 255 255 255 255 0 0 0 0\n"
    " orientation 4\n texture glass_dxt3\n stage\n  mode 1\n  duration 1000 0\n  size 0.3 0\n"
    "template test_model\n count 1 0\n period 0.00001\n duration 1000\n size 1 0\n colour 255 255 255 255 0 0 0 0\n"
    " model crate_supply\n stage\n  mode 1\n  duration 1000 0\n  size 1 0\n"
    "template test_heat\n count 1 0\n period 0.00001\n duration 1000\n size 0.35 0\n colour 255 255 255 255 0 0 0 0\n heat\n"
    " stage\n  mode 1\n  duration 1000 0\n  size 0.35 0\n";

class GlGoldenParticlesTest : public OnSoftwareGl<SampleLevelLogTest> {
 protected:
  GlGoldenParticlesTest() : OnSoftwareGl<SampleLevelLogTest>(LogLevel::Info) {}
  // The outpost from the fixed view over the yard, the camera settled.
  void EnterOutpost() {
    StartUp();
    EnterGame("outpost");
    ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -4 9 -16 45 -25"));
    for (int i = 0; i < 30; ++i) Frame(33);
    ASSERT_NE(GetRenderer()->MainCamera(), nullptr);
    camera_ = GetRenderer()->MainCamera()->world;
  }
  // A point `ahead` metres along the view, `right` across and `up` above it.
  Vector3 Before(float ahead, float right, float up) const {
    const float* r0 = &camera_.m[0];
    const float* r1 = &camera_.m[4];
    const float* r2 = &camera_.m[8];
    Vector3 p{camera_.m[12], camera_.m[13], camera_.m[14]};
    p.x += ahead * r0[0] + right * r2[0] + up * r1[0];
    p.y += ahead * r0[1] + right * r2[1] + up * r1[1];
    p.z += ahead * r0[2] + right * r2[2] + up * r1[2];
    return p;
  }
  // Where a world point shows on the 640 x 480 picture.
  void ToScreen(const Vector3& p, uint32_t* x, uint32_t* y) const {
    const VornCamera* view = GetRenderer()->MainCamera();
    const float d[3] = {p.x - camera_.m[12], p.y - camera_.m[13], p.z - camera_.m[14]};
    auto dot = [&](int row) { return d[0] * camera_.m[row * 4] + d[1] * camera_.m[row * 4 + 1] + d[2] * camera_.m[row * 4 + 2]; };
    const float depth = dot(0);
    *x = static_cast<uint32_t>((dot(2) / depth * view->x_scale + 1.0f) * 0.5f * 640.0f);
    *y = static_cast<uint32_t>((1.0f - dot(1) / depth * view->y_scale) * 0.5f * 480.0f);
  }
  // Pixels of a 9 x 9 square about (x, y) that differ between two pictures.
  static int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t x, uint32_t y) {
    int n = 0;
    for (uint32_t j = y - 4; j <= y + 4; ++j)
      for (uint32_t i = x - 4; i <= x + 4; ++i) n += !platform::Near(a[j * 640 + i], b[j * 640 + i], 4);
    return n;
  }
  static int Luma(uint32_t p) { return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)); }

  Matrix44 camera_{};
};

TEST_F(GlGoldenParticlesTest, EachRendererKindDrawsBeforeTheCamera) {
  EnterOutpost();
  CompiledParticleTemplates compiled;
  std::string error;
  ASSERT_TRUE(CompileParticleTemplateImage(kTemplates, "test", &compiled, &error)) << error;
  ASSERT_TRUE(RegisterCompiledParticleTemplates(compiled, "test"));
  Frame(33);
  const std::vector<uint32_t> before = gl_.device->CaptureFrame();
  struct Placed {
    const char* name;
    Vector3 at;
  };
  const Placed placed[] = {
      {"test_normal", Before(4, -2.4f, 0.6f)},  {"test_additive", Before(4, -1.2f, 0.6f)},
      {"test_plane_x", Before(4, 0.0f, 0.6f)},  {"test_plane_y", Before(4, 1.2f, 0.6f)},
      {"test_plane_z", Before(4, 2.4f, 0.6f)},  {"test_model", Before(4, -0.8f, -0.9f)},
      // Over the model's edge: the heat bends its outline.
      {"test_heat", Before(3.5f, -0.35f, -0.75f)},
  };
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  for (const Placed& p : placed) ASSERT_NE(manager.SpawnEffectAt(CrcString(0, p.name), p.at), nullptr) << p.name;
  const int32_t passes = HeatPassesDrawn();
  for (int i = 0; i < 3; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  EXPECT_GE(HeatPassesDrawn() - passes, 3) << "one heat pass each frame";
  // Every effect shows where it stands; the additive sprite brightens what
  // lies behind it.
  for (const Placed& p : placed) {
    uint32_t x, y;
    ToScreen(p.at, &x, &y);
    ASSERT_TRUE(x >= 8 && x < 632 && y >= 8 && y < 472) << p.name << " off the picture at " << x << "," << y;
    EXPECT_GT(Changed(before, frame, x, y), 10) << p.name << " at " << x << "," << y;
  }
  uint32_t x, y;
  ToScreen(placed[1].at, &x, &y);
  EXPECT_GT(Luma(frame[y * 640 + x]), Luma(before[y * 640 + x]) + 90) << "additive";
  // The spark is a round glow, not a square: its sprite (0.3 m from the
  // middle to each side) leaves the corners of its quad as they were.
  for (const float right : {-0.27f, 0.27f})
    for (const float up : {-0.27f, 0.27f}) {
      ToScreen(Before(4, -1.2f + right, 0.6f + up), &x, &y);
      EXPECT_TRUE(platform::Near(frame[y * 640 + x], before[y * 640 + x], 8))
          << "the spark's corner at " << x << "," << y;
    }
  EXPECT_TRUE(platform::MatchesGolden("particles_outpost", frame, 640, 480));
  ReturnToShell();
  Quit();
}

// A heat particle before a sprite bends the sprite: the fan samples a copy
// of the picture taken after the sorted draw, so the sprite stays in it and
// is not cut out to the ground behind it.
TEST_F(GlGoldenParticlesTest, HeatBeforeASpriteKeepsTheSpriteInThePicture) {
  EnterOutpost();
  CompiledParticleTemplates compiled;
  std::string error;
  ASSERT_TRUE(CompileParticleTemplateImage(kTemplates, "test", &compiled, &error)) << error;
  ASSERT_TRUE(RegisterCompiledParticleTemplates(compiled, "test"));
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  Frame(33);
  const std::vector<uint32_t> ground = gl_.device->CaptureFrame();
  // Below and right of the view's middle the sprite lies over the open
  // ground alone (the bunker's lit walls and the ramp's edges would shimmer
  // too under the heat).
  const Vector3 sprite = Before(3.0f, 1.0f, -0.8f);
  ASSERT_NE(manager.SpawnEffectAt(CrcString(0, "test_normal"), sprite), nullptr);
  for (int i = 0; i < 3; ++i) Frame(33);
  const std::vector<uint32_t> alone = gl_.device->CaptureFrame();
  ASSERT_NE(manager.SpawnEffectAt(CrcString(0, "test_heat"), Before(2.0f, 1.0f, -0.8f)), nullptr);
  const int32_t passes = HeatPassesDrawn();
  for (int i = 0; i < 3; ++i) Frame(33);
  const std::vector<uint32_t> heated = gl_.device->CaptureFrame();
  EXPECT_GE(HeatPassesDrawn() - passes, 3);
  // Summed over the sprite's middle: how far a picture lies from the sprite
  // drawn alone. The heat moves the sprite's texels a little; losing the
  // sprite would bring back the ground.
  uint32_t x, y;
  ToScreen(sprite, &x, &y);
  ASSERT_TRUE(x >= 16 && x < 624 && y >= 16 && y < 464);
  auto distance = [&](const std::vector<uint32_t>& f) {
    int64_t sum = 0;
    for (uint32_t j = y - 12; j <= y + 12; ++j)
      for (uint32_t i = x - 12; i <= x + 12; ++i)
        for (int shift : {16, 8, 0})
          sum += std::abs(static_cast<int>((f[j * 640 + i] >> shift) & 0xFF) -
                          static_cast<int>((alone[j * 640 + i] >> shift) & 0xFF));
    return sum;
  };
  ASSERT_GT(distance(ground), 0) << "the sprite shows over the ground";
  EXPECT_NE(distance(heated), 0) << "the heat bends the sprite";
  EXPECT_LT(distance(heated) * 4, distance(ground));
  ReturnToShell();
  Quit();
}

// Each fog type of the sky over the same view: none, linear (the outpost's
// own, 60 to 320), exponential and exponential squared (density 0.02). The
// ground changes as the fog thickens; the sky dome above it is drawn without
// fog and stays the same in every picture.
TEST_F(GlGoldenParticlesTest, EachFogTypeOfTheSky) {
  EnterOutpost();
  // The level's own effects (the camp fire) go with its templates: the
  // pictures show the fog alone.
  CompiledParticleTemplates compiled;
  std::string error;
  ASSERT_TRUE(CompileParticleTemplateImage(kTemplates, "test", &compiled, &error)) << error;
  ASSERT_TRUE(RegisterCompiledParticleTemplates(compiled, "test"));
  // The level's tumbleweeds fade in over their first second; after it their
  // blob shadows stay as they are, and the pictures differ by the fog alone.
  for (int i = 0; i < 31; ++i) Frame(33);
  struct Case {
    int32_t type;
    const char* golden;
  };
  const Case cases[] = {{3, "sky_fog_none"}, {0, "sky_fog_linear"}, {1, "sky_fog_exp"}, {2, "sky_fog_exp2"}};
  std::vector<std::vector<uint32_t>> frames;
  CSky& sky = CSky::Get();
  sky.SetFogDensity(0.02f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    sky.SetFogType(c.type);
    EXPECT_EQ(GetRenderer()->StateValue(0x16), CSky::DeviceFogMode(c.type));
    for (int i = 0; i < 2; ++i) Frame(33);
    frames.push_back(gl_.device->CaptureFrame());
    EXPECT_TRUE(platform::MatchesGolden(c.golden, frames.back(), 640, 480));
  }
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  // The farthest ground, just below the horizon in the middle of the view,
  // is the bare ground without fog and the fog colour itself under
  // exponential squared fog, which has hidden it entirely at that distance.
  const uint32_t horizon = 91 * 640 + 345;
  EXPECT_NE(frames[0][horizon] & 0xFFFFFFu, 0x96A0AFu) << "the far ground shows without fog";
  EXPECT_EQ(frames[3][horizon] & 0xFFFFFFu, 0x96A0AFu) << "the far ground under exponential squared fog";
  // The far ground below the horizon fades into the fog colour under the
  // exponential fogs, and no channel goes past it toward white.
  for (size_t k : {size_t{2}, size_t{3}}) {
    const uint32_t p = frames[k][120 * 640 + 320];
    for (int shift : {16, 8, 0}) {
      const int channel = static_cast<int>((p >> shift) & 0xFF);
      const int fog = static_cast<int>((0x96A0AFu >> shift) & 0xFF);
      EXPECT_NEAR(channel, fog, 40) << cases[k].golden << " channel at bit " << shift;
      EXPECT_LE(channel, fog + 8) << cases[k].golden << " channel at bit " << shift;
    }
  }
  // How far a picture's ground before the bunker lies from the same ground
  // without fog, summed over a band of it. The HUD's lower-left block and the
  // team callout with its role labels are left out: they are drawn over the
  // ground, never fogged, and animate from one picture to the next. A
  // channel one step off is the rounding of the fog blend (a fog factor of
  // one still passes through it), not fog: only what lies beyond counts.
  auto hud = [](uint32_t x, uint32_t y) {
    return (x < 260 && y >= 320) || (x >= 220 && x < 420 && y >= 355 && y < 425);
  };
  auto fogged = [&](const std::vector<uint32_t>& f) {
    int64_t sum = 0;
    for (uint32_t y = 300; y < 470; y += 3)
      for (uint32_t x = 120; x < 620; x += 7) {
        if (hud(x, y)) continue;
        const uint32_t p = f[y * 640 + x], q = frames[0][y * 640 + x];
        for (int shift : {16, 8, 0})
          sum += std::max(0, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) - 1);
      }
    return sum;
  };
  // The linear fog starts at sixty metres, past this ground; within fifty
  // metres exponential fog at 0.02 is thicker than exponential squared.
  EXPECT_LT(fogged(frames[1]), fogged(frames[3]) / 10);
  EXPECT_GT(fogged(frames[2]), fogged(frames[3]));
  EXPECT_NE(frames[0], frames[1]) << "the linear fog shows on the far ground";
  sky.ApplySettings();
  ReturnToShell();
  Quit();
}

}  // namespace
