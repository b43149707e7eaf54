// Bullet impacts drawn by the OpenGL backend on the program's own path: the
// sample level "outpost" started for real, a burst fired across the west
// yard at the farmhouse's west wall (stone) seen from beside the line of
// fire, and every kind of the decal atlas laid on its south wall; each picture is compared with its golden.
// The generators are seeded before the level starts, so the level's own
// effects, its storm and the burst draw the same numbers whatever ran
// before in the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "core/time/game_random.h"
#include "effects/impacts/decal_manager.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl_fixture.h"
#include "render/renderer.h"

namespace {

class GlGoldenImpactsTest : public OnSoftwareGl<SampleLevelLogTest> {
 protected:
  GlGoldenImpactsTest() : OnSoftwareGl<SampleLevelLogTest>(LogLevel::Info) {}
  void TearDown() override {
    if (seeded_) CGameRandom::Get().SetSeed(kept_seed_);
    OnSoftwareGl<SampleLevelLogTest>::TearDown();
  }
  // The outpost started on fixed seeds (the logic's and the particle
  // generator's), seen from `camera` once it has settled.
  void EnterSeededOutpost(const char* camera) {
    StartUp();
    kept_seed_ = CGameRandom::Get().GetSeed();
    seeded_ = true;
    CGameRandom::Get().SetSeed(0x5EED0075u);
    CGameRandom::Get().Generator(CGameRandom::kParticles).SetState(0x0075F00Du);
    EnterGame("outpost");
    ASSERT_TRUE(ExecuteConsoleCommand(camera));
    for (int i = 0; i < 30; ++i) Frame(33);
  }

 private:
  uint32_t kept_seed_ = 0;
  bool seeded_ = false;
};

TEST_F(GlGoldenImpactsTest, ABurstAtTheBunkerWallLeavesItsHolesInThePicture) {
  EnterSeededOutpost("Camera.Fixed -12.2 1.5 10 0 0");
  if (HasFatalFailure()) return;
  const std::vector<uint32_t> before = gl_.device->CaptureFrame();
  const CDecalBuffer* holes = CDecalManager::Get().Buffer(CDecalManager::kHoleBuffer);
  ASSERT_NE(holes, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 -18 1.5 8 -6 1.5 8"));
  for (int i = 0; i < 2; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  EXPECT_GT(holes->LiveDecals(), 0);
  ASSERT_EQ(before.size(), frame.size());
  int changed = 0;
  for (size_t i = 0; i < frame.size(); ++i) changed += !platform::Near(before[i], frame[i], 4);
  EXPECT_GT(changed, 60) << "the holes show";
  EXPECT_TRUE(platform::MatchesGolden("impacts_outpost", frame, 640, 480));
  ReturnToShell();
  Quit();
}

// Every kind of the atlas "decals_02" laid on the farmhouse's south wall in
// two rows (supply-drop mark, scorch, cracked glass, blood, the four holes,
// the glass hole and both chips), each in the ring its kind lives in, seen
// square on from the yard. Each kind shows its own rectangle of the atlas.
TEST_F(GlGoldenImpactsTest, EachKindOfTheDecalAtlasOnTheWall) {
  EnterSeededOutpost("Camera.Fixed 0 2.2 0.8 90 0");
  if (HasFatalFailure()) return;
  CDecalManager& decals = CDecalManager::Get();
  ASSERT_NE(decals.Material(), nullptr);
  struct Laid {
    int32_t kind, ring;
  } const laid[] = {{0, CDecalManager::kDropBuffer}, {1, CDecalManager::kBloodBuffer},
                    {2, CDecalManager::kGlassBuffer}, {3, CDecalManager::kBloodBuffer},
                    {4, CDecalManager::kHoleBuffer},  {5, CDecalManager::kHoleBuffer},
                    {6, CDecalManager::kHoleBuffer},  {7, CDecalManager::kHoleBuffer},
                    {8, CDecalManager::kHoleBuffer},  {9, CDecalManager::kChipBuffer},
                    {10, CDecalManager::kChipBuffer}};
  int n = 0;
  for (const Laid& l : laid) {
    const float x = -1.5f + 0.6f * static_cast<float>(n % 6);
    const float y = n < 6 ? 2.6f : 1.8f;
    ++n;
    SCOPED_TRACE(l.kind);
    EXPECT_GE(decals.PutDecal(l.ring, Vector3{x, y, 1.0f}, Vector3{x, y, 6.0f}, 0.25f, l.kind, 1.0f, true), 0);
  }
  for (int i = 0; i < 2; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  EXPECT_GT(decals.LastDrawVertices(), 0);
  EXPECT_TRUE(platform::MatchesGolden("decal_atlas_kinds", frame, 640, 480));
  ReturnToShell();
  Quit();
}

}  // namespace
