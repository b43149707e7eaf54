/*
 * Starts and stops the physics kit and checks what each step installs, reserves, logs and gives
 * back. The fixture captures the "physics" log lines, so the tests can count starts and stops by
 * their messages. Block counts from the kit's memory hooks show whether a stop returned
 * everything, and whether a block goes back to the heap it came from.
 */
#include "physics/physics_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug/log.h"
#include "platform/physics/kit.h"

namespace {

class PhysicsKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogLevel(LogLevel::Info);
    // The sink captures `this`, so TearDown must remove it before the fixture is destroyed.
    SetLogSink([this](LogLevel level, const char* category, const std::string& text) {
      if (std::string(category) == "physics") log_.push_back({level, text});
    });
  }
  void TearDown() override {
    // Runs while the sink is still set. A test that has already stopped the kit can end here too,
    // since a second stop does nothing.
    StopPhysicsKit();
    SetLogSink(nullptr);
    SetLogLevel(LogLevel::Warning);
  }
  struct Line {
    LogLevel level;
    std::string text;
  };
  std::vector<Line> log_;
};

TEST_F(PhysicsKitTest, StartInstallsTheSilentReportOnTheEngineAllocator) {
  StartPhysicsKit();
  ASSERT_TRUE(PhysicsKitRunning());
  EXPECT_TRUE(kit::BaseSystemRunning());
  EXPECT_TRUE(kit::MemoryHooksSet());
  CKitErrorReport* report = GetKitErrorReport();
  ASSERT_NE(dynamic_cast<CSilentErrorReport*>(report), nullptr);
  EXPECT_EQ(report->GetMemSize(), sizeof(CSilentErrorReport));
  EXPECT_FALSE(report->IsEnabled(0x2FF8C16F));
  EXPECT_TRUE(report->IsEnabled(0x10));
  // Nothing of any kind is printed or stops the game.
  for (int kind = 0; kind < 5; ++kind) kit::Report(kind, 0x10, "quiet", "a.cpp", 1);

  void* block = PhysicsKitWorkingBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(kit::GetWorkingArea(), block);
  // 0x18000 is 98,304 bytes, or 96 KiB. The same figure must show up in the memory manager's
  // working-area class below.
  EXPECT_EQ(kit::GetWorkingAreaSize(), 0x18000u);
  ASSERT_NE(kit::GetMemoryManager(), nullptr);
  EXPECT_EQ(kit::GetMemoryManager()->BlocksInUse(kit::kMemClassWorkingArea), 1u);
  EXPECT_EQ(kit::GetMemoryManager()->BytesInUse(kit::kMemClassWorkingArea), 0x18000u);
  EXPECT_EQ(kit::GetMemoryManager()->BlocksInUse(kit::kMemClassErrorReport), 1u);

  // A second start changes nothing.
  StartPhysicsKit();
  EXPECT_EQ(PhysicsKitWorkingBlock(), block);
  // One line after two starts: the second returned without logging.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].text, std::string("physics kit started (") + kit::LibraryVersionText() + ")");
}

TEST_F(PhysicsKitTest, StopReleasesEverythingAndTheNextStartReservesAgain) {
  StartPhysicsKit();
  kit::World* world = new kit::World(kit::WorldCinfo{});
  kit::BoxShape* shape = new kit::BoxShape({1, 1, 1}, 0.05f);
  kit::RigidBodyCinfo info;
  info.shape = shape;
  kit::RigidBody* body = new kit::RigidBody(info);
  world->AddEntity(body);
  world->StepSubsteps(0.033f, 4);
  // The test drops its own references to the body, the shape and the world before the stop. Any
  // one kept would show as blocks outstanding.
  body->RemoveReference();
  shape->RemoveReference();
  world->RemoveReference();

  StopPhysicsKit();
  EXPECT_FALSE(PhysicsKitRunning());
  EXPECT_EQ(PhysicsKitWorkingBlock(), nullptr);
  EXPECT_EQ(kit::GetWorkingArea(), nullptr);
  EXPECT_EQ(GetKitErrorReport(), nullptr);
  EXPECT_FALSE(kit::BaseSystemRunning());
  EXPECT_FALSE(kit::MemoryHooksSet());
  EXPECT_EQ(PhysicsKitBlocksOutstandingAtStop(), 0u);
  EXPECT_EQ(kit::HookBlocksOutstanding(), 0u);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[1].text, "physics kit stopped, 0 kit blocks outstanding");

  StopPhysicsKit();  // stopped already: nothing
  EXPECT_EQ(log_.size(), 2u);
  StartPhysicsKit();
  EXPECT_NE(PhysicsKitWorkingBlock(), nullptr);
}

TEST_F(PhysicsKitTest, StopWithKitBlocksStillHeldReportsThem) {
  StartPhysicsKit();
  void* kept = kit::KitAlloc(64);
  StopPhysicsKit();
  // This count is recorded at the stop, while HookBlocksOutstanding follows later frees. That is
  // why the latter can reach 0 below.
  EXPECT_EQ(PhysicsKitBlocksOutstandingAtStop(), 1u);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[1].level, LogLevel::Warning);
  EXPECT_NE(log_[1].text.find("1 kit blocks outstanding"), std::string::npos);
  // The block still goes back to the allocator that served it.
  kit::KitFree(kept);
  EXPECT_EQ(kit::HookBlocksOutstanding(), 0u);
}

TEST_F(PhysicsKitTest, KitMemoryOutsideARunningKitComesFromTheRuntimeHeap) {
  void* block = kit::KitAlloc(32);
  // No hooks are set yet, so this block isn't counted.
  EXPECT_EQ(kit::HookBlocksOutstanding(), 0u);
  StartPhysicsKit();
  kit::KitFree(block);  // released where it came from, whatever the hooks now
  // The working block, the report and its set of disabled ids.
  EXPECT_EQ(kit::HookBlocksOutstanding(), 3u);
}

}  // namespace
