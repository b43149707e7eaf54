#include "platform/graphics/gl/gl_state_cache.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct CacheStep {
  GlStateSlot slot;
  GlStateCache::Words words;
  bool invalidate_first;
  bool differs;
};

TEST(GlStateCache, PassesOnlyWhatDiffersFromTheContext) {
  const CacheStep steps[] = {
      {GlStateSlot::kBlendEnable, {1, 0, 0, 0}, false, true},    // not known yet
      {GlStateSlot::kBlendEnable, {1, 0, 0, 0}, false, false},   // in place
      {GlStateSlot::kBlendEnable, {0, 0, 0, 0}, false, true},    // changed
      {GlStateSlot::kDepthMask, {0, 0, 0, 0}, false, true},      // another slot, not known
      {GlStateSlot::kBlendEnable, {0, 0, 0, 0}, false, false},   // the other slot left it
      {GlStateSlot::kBlendFunc, {1, 2, 1, 2}, false, true},
      {GlStateSlot::kBlendFunc, {1, 2, 1, 3}, false, true},      // the last word alone differs
      {GlStateSlot::kBlendFunc, {1, 2, 1, 3}, false, false},
      {GlStateSlot::kBlendFunc, {1, 2, 1, 3}, true, true},       // another drawer used the context
      {GlStateSlot::kDepthMask, {0, 0, 0, 0}, false, true},      // every slot was forgotten
      {GlStateSlot::kDepthMask, {0, 0, 0, 0}, false, false},
  };
  GlStateCache cache;
  uint64_t set = 0, kept = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const CacheStep& step = steps[i];
    if (step.invalidate_first) cache.Invalidate();
    EXPECT_EQ(cache.Differs(step.slot, step.words), step.differs) << "step " << i;
    (step.differs ? set : kept) += 1;
  }
  EXPECT_EQ(cache.SetCount(), set);
  EXPECT_EQ(cache.KeptCount(), kept);
}

TEST(GlStateCache, FloatsCompareByTheirBits) {
  GlStateCache cache;
  EXPECT_TRUE(cache.Differs(GlStateSlot::kPolygonOffset, GlStateCache::Bits(0.0f), GlStateCache::Bits(-1.0f)));
  EXPECT_FALSE(cache.Differs(GlStateSlot::kPolygonOffset, GlStateCache::Bits(0.0f), GlStateCache::Bits(-1.0f)));
  // Negative zero is another setting for the context's words, so it is set.
  EXPECT_TRUE(cache.Differs(GlStateSlot::kPolygonOffset, GlStateCache::Bits(-0.0f), GlStateCache::Bits(-1.0f)));
}

}  // namespace
}  // namespace platform
