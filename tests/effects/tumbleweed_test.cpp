// The tumbleweed emitter made from its level record: the rectangle and count
// it keeps, and the blob shadow each tumbleweed asks for every frame.
#include "effects/ambient/tumbleweed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/level/package_format.h"
#include "render/simple_shadow.h"

namespace {

// A "Tumble Weed" record: turned a quarter about the vertical (its first
// axis along -z), at `origin`, half extents 4 x 1 x 2, `count` at most.
std::vector<uint8_t> Record(int32_t count, float originY = 2.0f) {
  std::vector<uint8_t> r(369, 0);
  const float matrix[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, originY, 20, 1};
  for (int i = 0; i < 16; ++i) StoreLEF32(r.data() + 4 * i, matrix[i]);
  StoreLEF32(r.data() + 72, 4.0f);
  StoreLEF32(r.data() + 76, 1.0f);
  StoreLEF32(r.data() + 80, 2.0f);
  StoreLE32(r.data() + 344, static_cast<uint32_t>(count));
  return r;
}

TEST(TumbleweedEmitterTest, TumbleweedsLieAlongTheRectangleAndAskForTheirShadowsFadingIn) {
  const std::vector<uint8_t> record = Record(4);
  std::unique_ptr<CTumbleweedEmitter> emitter(CTumbleweedEmitter::Create(record.data(), 369));
  ASSERT_NE(emitter, nullptr);
  ASSERT_EQ(emitter->Count(), 4);
  // Along the first axis (-z), over the rectangle's length, resting on the
  // ground (their centres a radius up).
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const float along = 4.0f * (2.0f * (static_cast<float>(i) + 0.5f) / 4.0f - 1.0f);
    EXPECT_FLOAT_EQ(emitter->At(i).position.x, 10.0f);
    EXPECT_FLOAT_EQ(emitter->At(i).position.z, 20.0f - along);
    EXPECT_FLOAT_EQ(emitter->At(i).position.y, 2.5f);
  }
  CSimpleShadow& shadows = CSimpleShadow::Get();
  shadows.ClearRequests();
  EXPECT_TRUE(emitter->Update(0.25f));
  ASSERT_EQ(shadows.Count(), 4);
  // On the emitter's ground, 1.8 x the radius, 0.45 x the fade (a quarter
  // in after a quarter of a second).
  EXPECT_FLOAT_EQ(shadows.Request(1).y, 2.0f);
  EXPECT_FLOAT_EQ(shadows.Request(1).z, 21.0f);
  EXPECT_FLOAT_EQ(shadows.Request(1).scale, 0.9f);
  EXPECT_FLOAT_EQ(shadows.Request(1).opacity, 0.45f * 0.25f);
  // A paused frame fades nothing but still asks; full fade after a second.
  shadows.ClearRequests();
  EXPECT_TRUE(emitter->Update(0.0f));
  EXPECT_FLOAT_EQ(shadows.Request(0).opacity, 0.45f * 0.25f);
  for (int i = 0; i < 4; ++i) emitter->Update(0.25f);
  EXPECT_FLOAT_EQ(shadows.Request(shadows.Count() - 1).opacity, 0.45f);
  shadows.ClearRequests();
}

TEST(TumbleweedEmitterTest, ARecordsCountIsBoundedAndAShortRecordMakesNoEmitter) {
  struct Case {
    int32_t count;
    int32_t kept;
  } const cases[] = {{0, 0}, {-3, 0}, {32, 32}, {1000, CTumbleweedEmitter::kMaxTumbleweeds}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const std::vector<uint8_t> record = Record(c.count);
    std::unique_ptr<CTumbleweedEmitter> emitter(CTumbleweedEmitter::Create(record.data(), 369));
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->Count(), c.kept);
  }
  const std::vector<uint8_t> record = Record(4);
  EXPECT_EQ(CTumbleweedEmitter::Create(record.data(), CTumbleweedEmitter::kRecordBytes - 1), nullptr);
  EXPECT_EQ(CTumbleweedEmitter::Create(nullptr, 369), nullptr);
}

}  // namespace
