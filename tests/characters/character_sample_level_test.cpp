// The characters in the program's own path: the sample level "outpost"
// through the real package request reads its "soldier" animation set, the
// console places an animated figure that the world updates every frame, the
// page cache ages and lends its pool to the autosave, and nothing of the
// level outlives the change back to the front end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "content/sample_animation.h"
#include "app/level/sample_level_log_test.h"
#include "foundation/profile/profile_manager.h"
#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_set_list.h"
#include "characters/human_head.h"
#include "characters/soldier.h"
#include "characters/wounded_pose_graph.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "world/world_services.h"
#include "game_test_paths.h"

namespace {

class CharacterSampleLevelTest : public SampleLevelLogTest {
 protected:
  CSoldier* Figure() const {
    const auto& characters = CWorldRegistry::Get().characters;
    return characters.empty() ? nullptr : static_cast<CSoldier*>(characters.back());
  }
};

TEST_F(CharacterSampleLevelTest, TheLevelStartReadsTheSoldierSetAndTheCacheAgesAndLendsItsPool) {
  StartUp();
  EnterGame("outpost");
  EXPECT_TRUE(Logged("animation set soldier: 21 bones, 228 tracks (0 missing)"));
  AnimSet* set = FindAnimSet(kSoldierSetHash);
  ASSERT_NE(set, nullptr);
  TrackRt* fetal = AnimSet::FindTrack(set, CrcStringConst("sld1_Fetal_idle"));
  TrackRt* toss = AnimSet::FindTrack(set, CrcStringConst("sld1_knl_tossRt"));
  ASSERT_NE(fetal, nullptr);
  ASSERT_NE(toss, nullptr);
  CAnimPageCache& cache = CAnimPageCache::Get();
  ASSERT_TRUE(cache.Built());
  cache.MapBlock(toss);
  EXPECT_FLOAT_EQ(AnimTrack::FindEventTime(toss, CrcStringConst("Grenade_Toss")), 0.45f);
  // Every track of the set decodes.
  for (int32_t i = 0; i < set->track_count; ++i) {
    cache.MapBlock(&set->tracks[i]);
    EXPECT_NE(set->tracks[i].resident, nullptr) << i;
  }
  cache.MapBlock(fetal);
  const int slot = fetal->slot;
  ASSERT_NE(slot, kTrackNotResident);
  const uint32_t age = cache.SlotAt(slot).age;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(cache.SlotAt(slot).age, age + 3);

  // The autosave empties the cache and writes through its scratch.
  SaveIndicatorUpdate(true, true, *CGameSetup::Get());
  EXPECT_EQ(cache.OwnedSlots(), 0);
  EXPECT_EQ(fetal->resident, nullptr);
  EXPECT_FALSE(cache.ScratchOpen());
  EXPECT_EQ(AutosaveBlock.used, CGameSetup::kSnapshotBytes);
  EXPECT_TRUE(CProfileManager::Get()->IsSaveOk());
  EXPECT_EQ(cache.CommittedTotal(), CAnimPageCache::kPoolBytes);
  ReturnToShell();
  Quit();
}

// The world matrix of each bone from the source's keys at fraction f: the
// keys interpolated and normalised as the sampler does, the bones chained
// from the figure's root.
struct Matrix {
  double m[16];
};
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) out.m[r * 4 + c] += a.m[r * 4 + k] * b.m[k * 4 + c];
  return out;
}
Matrix FromFloat(const Matrix44& f) {
  Matrix out{};
  for (int i = 0; i < 16; ++i) out.m[i] = f.m[i];
  return out;
}
Matrix BoneLocal(const SampleAnimSet& set, const SampleClip& clip, int bone, double f) {
  const SampleChannelKeys keys = SampleClipChannel(set, clip, bone);
  const double s = 1.0 / 32767.0;
  double q[4] = {0, 0, 0, 1};
  double p[3] = {set.bones[static_cast<size_t>(bone)].rest.x, set.bones[static_cast<size_t>(bone)].rest.y,
                 set.bones[static_cast<size_t>(bone)].rest.z};
  auto lerp = [&](const std::vector<int16_t>& k, int width, double scale, double* out) {
    const int n = static_cast<int>(k.size()) / width;
    const double x = (n - 1) * f;
    int i = static_cast<int>(x);
    if (i >= n - 1) i = n - 2;
    const double w = x - i;
    for (int c = 0; c < width; ++c) {
      const double a = k[static_cast<size_t>(i * width + c)] * s * scale;
      const double b = k[static_cast<size_t>((i + 1) * width + c)] * s * scale;
      out[c] = a + (b - a) * w;
    }
  };
  if (!keys.rotations.empty()) {
    lerp(keys.rotations, 4, 1.0, q);
    const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& v : q) v /= len;
  }
  if (!keys.positions.empty()) lerp(keys.positions, 3, keys.scale, p);
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  return Matrix{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0, 2 * (x * y - w * z),
                 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0, 2 * (x * z + w * y), 2 * (y * z - w * x),
                 1 - 2 * (x * x + y * y), 0, p[0], p[1], p[2], 1}};
}

TEST_F(CharacterSampleLevelTest, TheSpawnedFigureIdlesOnTheGroundWithTheClipsBones) {
  StartUp();
  EnterGame("outpost");
  // The camera outside the yard looking south over open ground: its forward
  // ray meets nothing, and the look-at point is 5 units ahead.
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -16 1 -25 -90 0"));
  for (int i = 0; i < 60; ++i) Frame();
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Spawn"));
  EXPECT_TRUE(Logged("Char.Spawn: soldier at (-16.000, 0.000, -30.000)"));
  CSoldier* figure = Figure();
  ASSERT_NE(figure, nullptr);
  ASSERT_EQ(figure->BoneCount(), 21);
  ASSERT_NE(figure->Head(), nullptr);
  EXPECT_NE(figure->HeadNode(0), nullptr);
  EXPECT_NE(figure->HelmetNode(), nullptr);
  const uint32_t updates = figure->updates;
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(figure->updates, updates + 20);
  const CAnimCommand* front = figure->QueueHead();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->clip->id, CrcStringConst("sld1_std_idle0"));
  EXPECT_GT(front->time, 0.0f);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Info"));
  EXPECT_TRUE(Logged("queue 1, kind 0, clip 0x"));
  // The world pass sets the level from the camera's distance.
  EXPECT_TRUE(Logged("detail level " + std::to_string(figure->DetailLevel())));

  // On the ground: the ray down found the floor under the look-at point.
  EXPECT_NEAR(figure->Position().y, 0.0001f, 1e-3f);

  SampleAnimSet source;
  std::string error;
  ASSERT_TRUE(LoadSampleAnimSet(std::string(GAME_TEST_SOURCE_DIR) + "/data/levels/outpost", "soldier",
                                &source, &error))
      << error;
  const SampleClip* idle = nullptr;
  for (const SampleClip& c : source.clips) {
    if (c.name == "sld1_std_idle0") idle = &c;
  }
  ASSERT_NE(idle, nullptr);
  const double f = static_cast<double>(front->time) / front->length;
  std::vector<Matrix> world(source.bones.size());
  const Matrix root = FromFloat(figure->world);
  for (size_t i = 0; i < source.bones.size(); ++i) {
    // Bone 0 is never written: it keeps the identity and no offset.
    const Matrix local = i == 0 ? Matrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}
                                : BoneLocal(source, *idle, static_cast<int>(i), f);
    const int parent = source.bones[i].parent;
    world[i] = Multiply(local, parent < 0 ? root : world[static_cast<size_t>(parent)]);
    const VornObject* node = figure->BoneNode(static_cast<int32_t>(i));
    ASSERT_NE(node, nullptr) << source.bones[i].name;
    for (int k = 0; k < 16; ++k)
      EXPECT_NEAR(node->world.m[k], world[i].m[k], 1e-4) << source.bones[i].name << " " << k;
  }

  // The figure's saved state reads back to the same queue and bones.
  CBitBuffer saved(16384);
  figure->Serialize(saved, 4);
  const uint32_t checksum = figure->GetAnimationChecksum();
  std::vector<Matrix44> bones;
  for (int32_t i = 0; i < figure->BoneCount(); ++i) bones.push_back(figure->BoneNode(i)->world);
  for (int i = 0; i < 7; ++i) Frame();
  EXPECT_NE(figure->GetAnimationChecksum(), checksum);
  ASSERT_TRUE(saved.SetPosition(0));
  figure->Serialize(saved, 5);
  EXPECT_EQ(figure->GetAnimationChecksum(), checksum);
  for (int32_t i = 0; i < figure->BoneCount(); ++i) {
    for (int k = 0; k < 16; ++k)
      EXPECT_NEAR(figure->BoneNode(i)->world.m[k], bones[static_cast<size_t>(i)].m[k], 1e-5);
  }
  ReturnToShell();
  Quit();
}

TEST_F(CharacterSampleLevelTest, NothingOfTheLevelsAnimationOutlivesTheFrontEnd) {
  // The console commands are registered at start-up by the linked code.
  EXPECT_NE(CConsole::Get().Find("Char.Spawn"), nullptr);
  EXPECT_NE(CConsole::Get().Find("Char.Info"), nullptr);
  StartUp();
  const CWoundedPoses* graph = &GetWoundedPoseGraph();
  for (int round = 0; round < 2; ++round) {
    EnterGame("outpost");
    ASSERT_TRUE(ExecuteConsoleCommand("Char.Spawn 0.5 sld1_knl_idle0"));
    ASSERT_NE(Figure(), nullptr);
    EXPECT_EQ(Figure()->QueueHead()->clip->id, CrcStringConst("sld1_knl_idle0"));
    Frame();
    EXPECT_GT(CAnimPageCache::Get().OwnedSlots(), 0);
    ReturnToShell();
    // The sets and the figure went before the heap reset; no slot is held.
    EXPECT_EQ(AnimSetCount(), 0);
    EXPECT_TRUE(CWorldRegistry::Get().characters.empty());
    EXPECT_EQ(CAnimPageCache::Get().OwnedSlots(), 0);
    EXPECT_TRUE(CAnimPageCache::Get().Reserved());
    // The graph is the program's.
    EXPECT_EQ(&GetWoundedPoseGraph(), graph);
    EXPECT_EQ(graph->row_count, 4);
  }
  Quit();
}

}  // namespace
