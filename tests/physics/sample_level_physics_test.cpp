// The physics kit in the program's own path: the sample level "outpost"
// started through the real request path starts the kit, its package carries
// the level collision where the level collision reads it, and every change
// of state stops the kit with nothing of it left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/level_load_data_root.h"
#include "app/level/level_package.h"
#include "app/level/level_package_fixture.h"
#include "app/level/sample_level_driver.h"
#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "physics/level_triangle_section.h"
#include "physics/physics_kit.h"
#include "platform/physics/kit.h"
#include "game_test_paths.h"

namespace {

class SampleLevelPhysicsTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    SetLogLevel(LogLevel::Info);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      if (std::string(category) == "physics") log_.push_back(text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(LogLevel::Warning);
    SampleLevelDriverTest::TearDown();
  }
  std::vector<std::string> log_;
};

// A ray down onto the mounted level's own triangle section, used in place.
float GroundHeightFromMountedSection(float x, float z) {
  const uint8_t* section = GetLevelCollisionData();
  const PackageImage& image = LevelPackageImage();
  if (section == nullptr) return -1000.0f;
  const size_t size = image.Size() - static_cast<size_t>(section - image.Base());
  LevelTriangleSectionView view;
  if (!ReadLevelTriangleSection(section, size, &view, nullptr) ||
      CheckLevelMeshBlock(view.blocks[0]) != nullptr)
    return -1000.0f;
  const kit::MeshSubpart part = view.blocks[0].Subpart();
  kit::MeshShape* mesh = kit::MeshShape::Create(&part, 1, 0.01f, kit::kDefaultSubpartBits, nullptr);
  kit::TreeCode* code = new kit::TreeCode(part.triangleCount);
  kit::BvTreeShape* tree = kit::BvTreeShape::Create(mesh, code, nullptr);
  kit::RigidBodyCinfo info;
  info.shape = tree;
  info.motionType = kit::MotionType::Fixed;
  kit::RigidBody* body = new kit::RigidBody(info);
  kit::World* world = new kit::World(kit::WorldCinfo{});
  world->AddEntity(body);
  struct Closest : kit::RayHitCollector {
    void AddRayHit(const kit::CdBody&, const kit::ShapeRayCastOutput& hit) override {
      if (hit.hitFraction < earlyOutHitFraction) earlyOutHitFraction = hit.hitFraction;
    }
  } closest;
  kit::WorldRayCastInput ray;
  ray.from = {x, 20.0f, z};
  ray.to = {x, -20.0f, z};
  world->CastRay(ray, closest);
  world->RemoveReference();
  body->RemoveReference();
  tree->RemoveReference();
  code->RemoveReference();
  mesh->RemoveReference();
  return closest.earlyOutHitFraction < 1.0f ? 20.0f - 40.0f * closest.earlyOutHitFraction : -1000.0f;
}

TEST_F(SampleLevelPhysicsTest, EachLevelStartsTheKitAndEachChangeOfStateStopsItClean) {
  StartUp();
  EXPECT_FALSE(PhysicsKitRunning());
  for (int round = 0; round < 2; ++round) {
    log_.clear();
    EnterGame("outpost");
    for (int i = 0; i < 10; ++i) Frame(33);
    ASSERT_TRUE(PhysicsKitRunning()) << round;
    EXPECT_NE(PhysicsKitWorkingBlock(), nullptr);
    EXPECT_NE(dynamic_cast<CSilentErrorReport*>(GetKitErrorReport()), nullptr);
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_[0], "physics kit started (Bullet 3.24, single precision)");
    // The kit works on the engine heap: a world on the level's own collision.
    EXPECT_NEAR(GroundHeightFromMountedSection(27.0f, -16.0f), 3.0f, 1e-4f);  // the watch tower's top
    EXPECT_NEAR(GroundHeightFromMountedSection(-50.0f, 50.0f), 0.0f, 1e-4f);
    EXPECT_GT(kit::HookBlocksOutstanding(), 0u);

    ReturnToShell();
    EXPECT_FALSE(PhysicsKitRunning()) << round;
    EXPECT_EQ(PhysicsKitWorkingBlock(), nullptr);
    EXPECT_EQ(PhysicsKitBlocksOutstandingAtStop(), 0u);
    EXPECT_EQ(kit::HookBlocksOutstanding(), 0u);
    EXPECT_FALSE(kit::MemoryHooksSet());
    EXPECT_EQ(log_.back(), "physics kit stopped, 0 kit blocks outstanding");
  }
  Quit();
}

class LevelCollisionPackageTest : public LevelPackageTest {};

TEST_F(LevelCollisionPackageTest, OutpostCarriesItsTriangleSectionAndLevelMopp) {
  DataRootReport report;
  std::string error;
  ASSERT_TRUE(BuildLevelDataRoot(std::string(GAME_TEST_SOURCE_DIR) + "/data", base_ / "D", &report, &error))
      << error;
  ASSERT_TRUE(LoadLevelPackage("D:\\Chapters\\outpost.pak"));
  // "level.mopp" is a loading file: three flagged meshes, one tree code each.
  const std::string mopp = ReadMounted("level.mopp");
  ASSERT_GE(mopp.size(), 7u);
  kit::BinaryReader reader(mopp.data(), mopp.size());
  uint32_t magic = 0;
  ASSERT_TRUE(reader.ReadU32(&magic));
  EXPECT_EQ(magic, kLevelMoppMagicThreeMeshes);
  uint32_t codeTriangles[3] = {};
  for (int i = 0; i < 3; ++i) {
    uint8_t flag = 0;
    ASSERT_TRUE(reader.ReadU8(&flag));
    EXPECT_EQ(flag, 1);
  }
  for (uint32_t& n : codeTriangles) {
    kit::TreeCode* code = kit::ReadTreeCode(reader, nullptr);
    ASSERT_NE(code, nullptr);
    n = code->GetTriangleCount();
    code->RemoveReference();
  }
  // Header offset 0x1C0 locates the triangle section in the image, and it
  // stays there once the loading files are given back.
  LevelPackageEndLoading();
  const uint8_t* section = GetLevelCollisionData();
  ASSERT_NE(section, nullptr);
  const PackageImage& image = LevelPackageImage();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(section) % 16, 0u);
  LevelTriangleSectionView view;
  const char* reason = nullptr;
  ASSERT_TRUE(ReadLevelTriangleSection(section, image.Size() - static_cast<size_t>(section - image.Base()),
                                       &view, &reason))
      << reason;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(view.blocks[i].triangleCount, codeTriangles[i]) << i;
    EXPECT_EQ(CheckLevelMeshBlock(view.blocks[i]), nullptr) << i;
  }
  EXPECT_EQ(view.blocks[0].ObjectHash(0), CrcString(0, "ground"));
  EXPECT_EQ(view.blocks[2].ObjectHash(0), CrcString(0, "camera_screen"));
}

}  // namespace
