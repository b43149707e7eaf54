// The renderer's state tables on the recording device: interning, block
// application and flushes, locks, the fade, the alpha reference, and the
// resident and transient caches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/device_call.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/renderer.h"
#include "render/state_cache.h"

namespace {

// Gives each test a new renderer on a recording device. Two numberings meet in these tests: state
// pairs, locks and SetStateValue use the renderer's table indexes, while RenderState() on the
// device takes device state numbers. Index 7 reads back as 0x40, 14 as 0x3E and 54 as 0x43.
class DeviceStateCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    renderer_->InitStateCache();
    device_.SetRecordCalls(true);
  }
  void TearDown() override {
    renderer_->ReleaseLevelStateCaches();
    renderer_.reset();
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  // Device render-state sends since the last clear, as (device state, value).
  std::vector<std::pair<uint32_t, uint32_t>> Sends() const {
    // The record is left as it is, so a test has to clear the calls itself before the step it
    // wants to observe.
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const platform::DeviceCall& call : device_.Calls())
      if (call.op == platform::DeviceOp::kSetRenderState) out.emplace_back(call.args[0], call.args[1]);
    return out;
  }
  static std::vector<std::pair<uint32_t, uint32_t>> Pairs(const StatePair* d) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    // Index 0 ends a list whatever its value, and a null list reads as empty.
    for (; d && d->index; ++d) out.emplace_back(d->index, d->value);
    return out;
  }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
};

using PairList = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(DeviceStateCacheTest, LoadingTheTablesSendsEveryDefaultAndMakesTheDefaultBlock) {
  device_.ClearCalls();
  renderer_->RestoreStates();
  size_t renderStates = 0, stageStates = 0;
  for (const platform::DeviceCall& call : device_.Calls()) {
    renderStates += call.op == platform::DeviceOp::kSetRenderState;
    stageStates += call.op == platform::DeviceOp::kSetTextureStageState;
  }
  EXPECT_EQ(renderStates, 64u);
  // Each of the four stages gets 26 states, 104 sends together.
  EXPECT_EQ(stageStates, 26u * 4);
  // Index 12 (coordinate index) defaults to the stage's number.
  EXPECT_EQ(device_.TextureStageState(3, 0x1C), 3u);
  EXPECT_EQ(device_.RenderState(0x43), 0x01010101u);
  ASSERT_NE(renderer_->DefaultBlock(), nullptr);
  // Flags 8 without descriptions lead to the default block itself, so the lookup makes no second
  // block with the same content.
  EXPECT_EQ(renderer_->FindStateBlock(8, nullptr, nullptr), renderer_->DefaultBlock());
  EXPECT_EQ(renderer_->DefaultBlock()->render, kEmptyRenderDescription);
}

TEST_F(DeviceStateCacheTest, InterningFollowsTheFlagsDropsDefaultsAndKeepsDuplicatesInOrder) {
  struct Case {
    const char* name;
    uint8_t flags;
    std::vector<StatePair> pairs;
    PairList expected;
  };
  // Values equal to a state's default are dropped, so 7 = 1 and 13 = 0 leave an empty list. In the
  // second case 0x08 is not set, so the flags decide: the given 13 = 0 becomes 13 = 1, 2 = 0 is
  // added, and the given 7 = 0 is lost. With 0x88 the bit 0x08 is set and 7 = 0 survives. The sort
  // must be stable, because the order of duplicates decides which value is applied last.
  const std::vector<Case> cases = {
      {"only defaults", 8, {{7, 1}, {13, 0}, {0, 0}}, {}},
      {"flags replace own 2, 7, 13, 20", 0x30, {{13, 0}, {7, 0}, {0, 0}}, {{2, 0}, {13, 1}}},
      {"with 0x08 the description counts", 0x88, {{7, 0}, {0, 0}}, {{7, 0}}},
      {"sorted, duplicates in order", 8, {{15, 1}, {14, 1}, {15, 2}, {0, 0}}, {{14, 1}, {15, 1}, {15, 2}}},
  };
  for (const Case& c : cases) {
    bool found = false;
    const StatePair* d = InternRenderDescription(c.flags, c.pairs.data(), false, &found);
    EXPECT_EQ(Pairs(d), c.expected) << c.name;
  }
  const StatePair a[] = {{14, 1}, {13, 1}, {0, 0}};
  const StatePair b[] = {{13, 1}, {14, 1}, {0, 0}};
  // The same pairs in another order give the same pointer, so interned descriptions can be
  // compared by address.
  EXPECT_EQ(InternRenderDescription(8, a, false, nullptr), InternRenderDescription(8, b, false, nullptr));
  EXPECT_EQ(InternRenderDescription(8, nullptr, false, nullptr), kEmptyRenderDescription);
}

TEST_F(DeviceStateCacheTest, AMergedDescriptionLongerThanTheWorkingListGrowsIt) {
  std::vector<StatePair> many;
  for (int i = 0; i < 70; ++i) many.push_back({17, static_cast<uint32_t>(i + 1)});
  many.push_back({0, 0});
  const StateBlock* base = renderer_->FindStateBlock(8, many.data(), nullptr);
  const StatePair extra[] = {{17, 500}, {9, 3}, {0, 0}};
  const StateBlock* merged = renderer_->StateBlockWithStates(base, extra);
  const PairList pairs = Pairs(merged->render);
  // 70 pairs come from the base and 2 from the extra list. Duplicates are not folded together, and
  // none of the values is a default, or the count would fall below 72.
  ASSERT_EQ(pairs.size(), 72u);
  EXPECT_EQ(pairs.front(), std::make_pair(9u, 3u));
  EXPECT_EQ(pairs[1], std::make_pair(17u, 1u));
  // The extra value comes last among its index and wins when applied.
  EXPECT_EQ(pairs.back(), std::make_pair(17u, 500u));
  renderer_->ApplyStateBlock(merged);
  EXPECT_EQ(device_.RenderState(0x4B), 500u);
}

TEST_F(DeviceStateCacheTest, AStateNoBlockAsksForReturnsToItsDefault) {
  const StatePair noDepthWrite[] = {{7, 0}, {0, 0}};
  const StatePair blend[] = {{14, 1}, {0, 0}};
  renderer_->ApplyStateBlock(renderer_->FindStateBlock(8, noDepthWrite, nullptr));
  EXPECT_EQ(device_.RenderState(0x40), 0u);
  // This block says nothing about index 7, which the block before it set to 0. Applying it must
  // therefore send the default 1 for that state as well as its own 14 = 1.
  renderer_->ApplyStateBlock(renderer_->FindStateBlock(8, blend, nullptr));
  EXPECT_EQ(device_.RenderState(0x40), 1u);
  EXPECT_EQ(device_.RenderState(0x3E), 1u);
  // Applying the same block again sends nothing.
  device_.ClearCalls();
  renderer_->ApplyStateBlock(renderer_->CurrentBlock());
  EXPECT_TRUE(Sends().empty());
}

TEST_F(DeviceStateCacheTest, ALockedStateHoldsThroughBlocksUntilUnlocked) {
  // The locked value 0, the block's 0x10101 and the default 0x01010101 all differ, so each read of
  // the device shows which of them won.
  const StatePair colourWrites[] = {{54, 0x10101}, {0, 0}};
  const StateBlock* block = renderer_->FindStateBlock(8, colourWrites, nullptr);
  renderer_->LockState(54, 0);
  EXPECT_EQ(device_.RenderState(0x43), 0u);
  renderer_->ApplyStateBlock(block);
  EXPECT_EQ(device_.RenderState(0x43), 0u);
  renderer_->UnlockState(54);
  EXPECT_FALSE(renderer_->StateLocked(54));
  // The lock's 0 is still to be replaced on the device after unlocking; applying a block without
  // index 54 brings back the default.
  renderer_->ApplyStateBlock(renderer_->DefaultBlock());
  EXPECT_EQ(device_.RenderState(0x43), 0x01010101u);
}

TEST_F(DeviceStateCacheTest, TintAlphaBelowOpaqueDrawsABlockWithoutBlendingFaded) {
  const StatePair opaque[] = {{14, 1}, {0, 0}};
  const StateBlock* plain = renderer_->FindStateBlock(8, opaque, nullptr);
  // Both blocks have the same pairs and differ in their flags alone: 0x10 makes a block that
  // blends by itself. The tint's alpha is its top byte, so 0x80 fades the plain block, which turns
  // blending on and sets the cull mode to 0 but keeps depth writes. The blending block keeps its
  // cull mode of 0x900.
  const StateBlock* blending = renderer_->FindStateBlock(0x10, opaque, nullptr);
  renderer_->SetTintColour(0x80FFFFFFu);
  renderer_->ApplyStateBlock(plain);
  EXPECT_EQ(device_.RenderState(0x3B), 1u);  // blend enable
  EXPECT_EQ(device_.RenderState(0x40), 1u);  // depth write
  EXPECT_EQ(device_.RenderState(0x93), 0u);  // cull mode
  renderer_->SetTintColour(0xFFFFFFFFu);
  renderer_->ApplyStateBlock(renderer_->DefaultBlock());
  EXPECT_EQ(device_.RenderState(0x3B), 0u);
  EXPECT_EQ(device_.RenderState(0x93), 0x900u);
  renderer_->SetTintColour(0x80FFFFFFu);
  device_.ClearCalls();
  renderer_->ApplyStateBlock(blending);
  EXPECT_EQ(device_.RenderState(0x3B), 1u);
  EXPECT_EQ(device_.RenderState(0x93), 0x900u);  // blending blocks are not changed by the fade
}

TEST_F(DeviceStateCacheTest, TheAlphaReferenceIsScaledByTheObjectAlpha) {
  renderer_->SetObjectAlpha(128);
  renderer_->SetStateValue(19, 0xF0);
  // 0xF0 is 240, and an object alpha of 128 halves it to 120. The scaling happens on the way to
  // the device; the renderer's own table keeps the 240 that was asked for.
  EXPECT_EQ(device_.RenderState(0x3D), 120u);
  EXPECT_EQ(renderer_->StateValue(19), 0xF0u);
}

TEST_F(DeviceStateCacheTest, TransientBlocksAreApartAndTheirReleaseLeavesNoPointerIntoThem) {
  const StatePair fog[] = {{20, 0}, {0, 0}};
  const StateBlock* resident = renderer_->FindStateBlock(8, fog, nullptr);
  const int32_t residentBlocks = StateCacheCount(StateCacheKind::kBlock, false);
  // From here FindStateBlock fills the transient cache, so the same flags and pairs give a second
  // block, with number 0, instead of the resident one.
  renderer_->SetModeFlags(true);
  const StateBlock* transient = renderer_->FindStateBlock(8, fog, nullptr);
  EXPECT_NE(transient, resident);
  EXPECT_EQ(transient->number, 0u);
  EXPECT_EQ(StateCacheCount(StateCacheKind::kBlock, true), 1);
  // Makes the transient block current, so the release has pointers to reset: the current block and
  // the last render and stage descriptions. After the release the transient pointer is dead and
  // must not be read.
  renderer_->ApplyStateBlock(transient);
  renderer_->ReleaseLevelStateCaches();
  EXPECT_EQ(StateCacheCount(StateCacheKind::kBlock, true), 0);
  EXPECT_EQ(StateCacheCount(StateCacheKind::kRender, true), 0);
  EXPECT_EQ(StateCacheCount(StateCacheKind::kBlock, false), residentBlocks);
  EXPECT_EQ(renderer_->CurrentBlock(), renderer_->DefaultBlock());
  EXPECT_EQ(renderer_->LastRenderDescription(), kEmptyRenderDescription);
  for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(renderer_->LastStageDescription(s), kEmptyStageDescription);
  // The next block made in the new state is applied in full.
  const StateBlock* again = renderer_->FindStateBlock(8, fog, nullptr);
  renderer_->ApplyStateBlock(renderer_->DefaultBlock());
  renderer_->ApplyStateBlock(again);
  EXPECT_EQ(device_.RenderState(0x5C), 0u);
  renderer_->SetModeFlags(false);
}

}  // namespace
