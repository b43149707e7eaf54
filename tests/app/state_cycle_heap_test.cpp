#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "app/game_state.h"
#include "app/level/level_start.h"
#include "app/level/sample_level_driver.h"
#include "core/files/package_manager.h"
#include "core/memory/block_pool.h"
#include "core/memory/memory_manager.h"
#include "platform/audio/audio_device.h"
#include "render/fog_effect.h"
#include "render/index_heap.h"
#include "render/renderer.h"
#include "ui/menu_pages.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator statistics.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// What the engine heap and its pools hold at one moment.
struct EngineUse {
  size_t blocks = 0;
  size_t bytes = 0;
  size_t pool_blocks = 0;
  bool operator==(const EngineUse&) const = default;
};

EngineUse CurrentEngineUse() {
  CMemoryManager& memory = CMemoryManager::Get();
  EngineUse use{memory.EngineHeap().BlocksInUse(), memory.EngineHeap().BytesInUse(), 0};
  for (int i = 0; i < CMemoryManager::kPoolClasses; ++i)
    for (const CBlockPool* pool = memory.ClassPool(i); pool != nullptr; pool = pool->NextSegment())
      use.pool_blocks += pool->InUse();
  return use;
}

void PrintTo(const EngineUse& use, std::ostream* out) {
  *out << use.blocks << " blocks, " << use.bytes << " bytes, " << use.pool_blocks << " pool blocks";
}

// The pages the renderer's frame index heap holds (blocks of the engine heap).
size_t FrameIndexPages() {
  const CIndexHeap& heap = GetRenderer()->IndexHeap();
  size_t pages = 0;
  for (int i = 0; i < CIndexHeap::kPages; ++i)
    pages += (heap.RecordPageCapacity(i) != 0 ? 1 : 0) + (heap.IndexPageCapacity(i) != 0 ? 1 : 0);
  return pages;
}

// The entries of the front end's page stack (the pages it went through to
// the one shown, the way back): one list node, a pool block, each.
size_t MenuPageStackEntries() {
  const CMenuPages* pages = CMenuPages::Get();
  return pages != nullptr ? static_cast<size_t>(pages->Stack().Count()) : 0;
}

// Bytes the runtime heap (the C++ runtime's allocator) holds; only the
// address sanitizer's allocator can say. The recording audio device's kept
// lines are left out: their text grows with the lines logged up to its bound,
// so how far it has grown depends on what ran before in the process, not on
// the level.
bool RuntimeHeapBytes(size_t* bytes) {
#if defined(__SANITIZE_ADDRESS__)
  *bytes = __sanitizer_get_current_allocated_bytes();
  if (const auto* recording = dynamic_cast<const platform::RecordingAudioDevice*>(&platform::AudioDevice()))
    *bytes -= recording->KeptBytes();
  return true;
#else
  (void)bytes;
  return false;
#endif
}

// What one Shell -> Game -> Shell cycle left behind.
struct CycleUse {
  EngineUse first_game_frame;
  EngineUse last_game_frame;
  EngineUse shell;
  size_t frame_index_pages = 0;
  size_t page_stack = 0;
  size_t runtime_bytes = 0;
  uint32_t device_resources = 0;
};

class StateCycleHeapTest : public SampleLevelDriverTest {
 protected:
  static constexpr uint32_t kGameFrames = 60;
  static constexpr uint32_t kShellFrames = 5;

  CycleUse Cycle() {
    CycleUse use;
    EnterGame("outpost");
    use.first_game_frame = CurrentEngineUse();
    // The depth fog faded in: its density table is the run's, its surface
    // and material the level's.
    EXPECT_TRUE(ExecuteConsoleCommand("Render.Fog 0.6 1"));
    for (uint32_t i = 1; i < kGameFrames; ++i) Frame(33);
    fog_tables_.push_back(DeviceFogEffect::Get().Table().data());
    use.last_game_frame = CurrentEngineUse();
    EXPECT_EQ(CGameState::Get().FramesSinceEnter(), kGameFrames);
    ReturnToShell();
    EXPECT_EQ(LevelLoaded, 0);
    for (uint32_t i = 1; i < kShellFrames; ++i) Frame(33);
    use.shell = CurrentEngineUse();
    use.frame_index_pages = FrameIndexPages();
    use.page_stack = MenuPageStackEntries();
    RuntimeHeapBytes(&use.runtime_bytes);
    use.device_resources = device_.LiveResourceCount();
    return use;
  }
  std::vector<const uint8_t*> fog_tables_;
};

// The engine heap is thrown away whole at every change of state, so the front
// end finds it as start-up left it; and whatever a level puts in the runtime
// heap (the resident graphics block, lists that keep their room) is put there
// once: a second and a third run of the level do not make it grow.
TEST_F(StateCycleHeapTest, NothingOfALevelOutlivesTheChangeBackToTheFrontEnd) {
  StartUp();
  for (uint32_t i = 1; i < kShellFrames; ++i) Frame(33);
  // The front end's first background copies (the main texture pack) hold a
  // ring of the engine heap until they end; later entries find them done.
  for (int i = 0; i < 1000 && !CPackageManager::Get().IsIdle(); ++i) Frame(33);
  ASSERT_TRUE(CPackageManager::Get().IsIdle());
  const EngineUse after_start_up = CurrentEngineUse();
  const size_t after_start_up_frame_pages = FrameIndexPages();
  const size_t after_start_up_page_stack = MenuPageStackEntries();

  std::vector<CycleUse> cycles;
  cycles.reserve(3);  // no allocation of the test's own between two measurements
  fog_tables_.reserve(3);
  for (int i = 0; i < 3; ++i) {
    cycles.push_back(Cycle());
    ASSERT_FALSE(HasFatalFailure());
  }
  // The level did allocate from the engine heap, the same each time: no run
  // found something of an earlier run still in place.
  // The first level starts from the start-up screens (the start screen and
  // its attract movie), the later ones from the front end a level returned
  // to, whose screens hold a few blocks of their own: from the second run on
  // every measurement repeats exactly, and the front end always holds as
  // many blocks as start-up left.
  EXPECT_GT(cycles[0].first_game_frame.bytes, 0u);
  // Three differences are the screens' own: start-up's start screen still
  // plays its logo movie (one surface), and the page a level returns to
  // draws its background's quads through the renderer's frame index heap,
  // which makes its record page and index page on first use (two blocks;
  // start-up had drawn none); and each page on the front end's page stack
  // holds a pool block. How deep start-up's stack is when its copies end
  // depends on the main texture pack's size: the logo pages follow one
  // another on a timer while the copy runs, and the menu a level returns
  // to starts a stack of its own.
  EXPECT_EQ(after_start_up_frame_pages, 0u);
  for (const CycleUse& cycle : cycles) {
    EXPECT_EQ(cycle.shell, cycles[0].shell);
    EXPECT_EQ(cycle.frame_index_pages, 2u);
    EXPECT_EQ(cycle.shell.blocks - cycle.frame_index_pages, after_start_up.blocks - 1);
    EXPECT_EQ(cycle.shell.pool_blocks - cycle.page_stack, after_start_up.pool_blocks - after_start_up_page_stack);
  }
  // Every texture of the level's package gives its device texture back with
  // the level: the front end holds as many device resources after each run.
  for (const CycleUse& cycle : cycles) EXPECT_EQ(cycle.device_resources, cycles[0].device_resources);
  for (size_t i = 2; i < cycles.size(); ++i) {
    EXPECT_EQ(cycles[i].first_game_frame, cycles[1].first_game_frame);
    EXPECT_EQ(cycles[i].last_game_frame, cycles[1].last_game_frame);
  }

  // The fog's density table was made once, outside the engine heap, and
  // every level drew with the same one.
  ASSERT_EQ(fog_tables_.size(), 3u);
  EXPECT_NE(fog_tables_[0], nullptr);
  EXPECT_EQ(fog_tables_[1], fog_tables_[0]);
  EXPECT_EQ(fog_tables_[2], fog_tables_[0]);
  EXPECT_EQ(DeviceFogEffect::Get().Table().size(),
            static_cast<size_t>(DeviceFogEffect::kTableEdge * DeviceFogEffect::kTableEdge));
  DeviceFogEffect::Get().active = 0;  // no fog for the tests after this one

  Quit();
  EXPECT_EQ(CurrentEngineUse(), EngineUse{});

  size_t bytes = 0;
  if (!RuntimeHeapBytes(&bytes)) GTEST_SKIP() << "the runtime heap is measured only under the address sanitizer";
  EXPECT_EQ(cycles[1].runtime_bytes, cycles[0].runtime_bytes);
  EXPECT_EQ(cycles[2].runtime_bytes, cycles[0].runtime_bytes);
}

}  // namespace
