#pragma once
// A team of test soldiers standing on a navigation source loaded as a level
// loads it, over a physics world of fixed boxes: the ground the fire
// geometry and the fire orders work on.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ai/actor_handle.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell_file.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "cinematics/cinematic_manager.h"
#include "content/nav_source.h"
#include "core/text/crc_string.h"
#include "physics/collision_layers.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"

// One room, 0..10 by 0..10, whose south wall (z = 0) is a class-1 wall.
inline constexpr const char* kCornerRoom = R"(
region Room
  corner 0 0 flags 0x2000
  corner 10 0
  corner 10 10
  corner 0 10
end
)";

// Room A (x 0..10) with a doorway 2 wide (z 4..6) in its east wall into B.
inline constexpr const char* kDoorwayRooms = R"(
region A
  corner 0 0
  corner 10 0 wall
  corner 10 4 flags 0x2000
  corner 10 6 wall
  corner 10 10
  corner 0 10
end
region B flags 0x2
  corner 10 0
  corner 20 0
  corner 20 10
  corner 10 10
  corner 10 6
  corner 10 4
end
)";

class FireOrderTest : public AITest {
 protected:
  static constexpr uint32_t kAlpha = CrcStringConst("Alpha");

  void SetUp() override {
    AITest::SetUp();
    CNavWorld::Reset(CNavWorld::Get());
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    physics_.ShutdownLevel();
    ASSERT_TRUE(physics_.InitLevel());
    CCinematicManager::Get().cinematic_running = 0;
  }
  void TearDown() override {
    for (kit::RigidBody* body : bodies_) {
      physics_.GetWorld()->RemoveEntity(body);
      body->RemoveReference();
    }
    for (kit::BoxShape* shape : shapes_) shape->RemoveReference();
    physics_.ShutdownLevel();
    AITest::TearDown();
    CNavWorld::Reset(CNavWorld::Get());
  }

  void LoadNav(const std::string& source) {
    std::vector<uint8_t> bytes;
    std::string error;
    std::vector<NavOutlineSource> outlines;
    ASSERT_TRUE(CompileNavSource(source, "test", &bytes, &outlines, &error)) << error;
    ASSERT_EQ(CNavWorld::Get()->LoadCellFileFromMemory(bytes.data(), bytes.size()), CNavWorld::kLoaded);
    CNavWorld::BuildLevelData(CNavWorld::Get());
  }
  static CNavRegion* Region(const char* name) {
    return CNavWorld::FindRegionById(CNavWorld::Get(), CrcString(0, name));
  }

  // A fixed box of the sight layer.
  void AddBox(const Vector3& centre, const Vector3& half) {
    auto* shape = new kit::BoxShape({half.x, half.y, half.z}, 0.0f);
    kit::RigidBodyCinfo info;
    info.shape = shape;
    info.motionType = kit::MotionType::Fixed;
    info.position = {centre.x, centre.y, centre.z};
    info.collisionFilterInfo = static_cast<uint32_t>(collision_layer::kMovingBody);
    auto* body = new kit::RigidBody(info);
    physics_.GetWorld()->AddEntity(body);
    shapes_.push_back(shape);
    bodies_.push_back(body);
  }

  // The first action of the actor's lists of the class, or null.
  template <class Action>
  Action* FindOn(const CAIActor& actor) {
    for (int list = 0; list < CAIActor::kListCount; ++list)
      for (const CAIActionHandle& handle : actor.List(list))
        if (auto* action = dynamic_cast<Action*>(Table().Find(handle))) return action;
    return nullptr;
  }

  CPhysicsManager& physics_ = CPhysicsManager::Get();
  std::vector<kit::BoxShape*> shapes_;
  std::vector<kit::RigidBody*> bodies_;
};
