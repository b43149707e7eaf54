// The debug overlay's record arrays live in the runtime heap: an array grown
// while a level runs keeps its records across the engine heap's reset.
#include <gtest/gtest.h>

#include "core/memory/memory_manager.h"
#include "render/debug/debug_overlay.h"

namespace {

class DebugRecordListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    had_heap_ = CMemoryManager::Get().HeapExists();
    CMemoryManager::Get().CreateHeap();
  }
  void TearDown() override {
    if (!had_heap_) CMemoryManager::Get().DestroyHeap();
  }
  bool had_heap_ = false;
};

TEST_F(DebugRecordListTest, AnArrayGrownWhileTheEngineHeapExistsOutlivesItsReset) {
  BoundedRecordList<DebugScreenLineRecord> lines;
  ASSERT_TRUE(lines.Allocate(1536));
  for (uint32_t i = 0; i < 1300; ++i)
    lines.Append(DebugScreenLineRecord{static_cast<float>(i), 1.0f, 2.0f, 3.0f, 0xFF000000u | i});
  CMemoryManager::Get().ResetHeap();
  ASSERT_EQ(lines.StoredCount(), 1300u);
  for (uint32_t i = 0; i < 1300; i += 97) {
    EXPECT_EQ(lines.Records()[i].start_x, static_cast<float>(i));
    EXPECT_EQ(lines.Records()[i].colour, 0xFF000000u | i);
  }
  // The overlay's queues take no engine-heap block either.
  DebugDrawInit();
  for (int i = 0; i < 10; ++i) DebugDrawScreenLine(1.0f, 2.0f, 3.0f, 4.0f, 0xFFFFFFFFu);
  CMemoryManager::Get().ResetHeap();
  EXPECT_EQ(DebugScreenLineQueue().Count(), 10u);
  EXPECT_EQ(DebugScreenLineQueue().Records()[9].end_y, 4.0f);
  DebugDrawShutdown();
}

TEST_F(DebugRecordListTest, ARegrowthStartsEmptyAndAZeroCapacityHoldsNothing) {
  BoundedRecordList<DebugScreenLineRecord> lines;
  ASSERT_TRUE(lines.Allocate(512));
  lines.Append(DebugScreenLineRecord{1, 2, 3, 4, 5});
  ASSERT_TRUE(lines.Allocate(1024));
  EXPECT_EQ(lines.Capacity(), 1024u);
  EXPECT_EQ(lines.Count(), 0u);
  ASSERT_TRUE(lines.Allocate(0));
  EXPECT_EQ(lines.Capacity(), 0u);
  EXPECT_EQ(lines.Records(), nullptr);
  lines.Append(DebugScreenLineRecord{1, 2, 3, 4, 5});
  EXPECT_EQ(lines.Count(), 1u);  // counted, not stored
  EXPECT_EQ(lines.StoredCount(), 0u);
}

}  // namespace
