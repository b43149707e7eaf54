// The background's animation block: its reader's checks, the tracks'
// values between keys, the events crossed and the loop.
#include "shell/background_animation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/text/crc_string.h"
#include "shell/shell_services.h"

namespace {

struct BlockBuilder {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
};

// One track with keys at `frames` (opacity rising 0, 1, ...), one 20-byte
// record and events at `events`.
std::vector<uint8_t> MakeBlock(uint32_t length, const std::vector<int32_t>& frames,
                               const std::vector<int32_t>& events) {
  BlockBuilder b;
  b.U32(length);
  b.U32(1);
  b.U32(1);
  b.U32(static_cast<uint32_t>(events.size()));
  b.U32(CrcStringConst("image3"));
  b.bytes.push_back(1);
  b.bytes.push_back(0);
  b.bytes.push_back(0xEE);
  b.bytes.push_back(0xEE);
  b.U32(static_cast<uint32_t>(frames.size()));
  b.U32(0xDEADBEEF);  // the key slot: never read
  float opacity = 0.0f;
  for (int32_t frame : frames) {
    b.U32(static_cast<uint32_t>(frame));
    b.F32(0.0f);
    b.F32(0.0f);
    b.F32(1.0f);
    b.F32(1.0f);
    b.F32(opacity);
    opacity += 1.0f;
  }
  for (int i = 0; i < 5; ++i) b.U32(0);
  for (int32_t frame : events) {
    b.U32(static_cast<uint32_t>(frame));
    b.U32(0x1234);
    b.U32(CrcStringConst("bkgd.line"));
  }
  return b.bytes;
}

TEST(BackgroundAnimationTest, TheReaderTakesAFittingBlockAndRefusesTheOthers) {
  AnimationBlock block;
  const char* error = nullptr;
  std::vector<uint8_t> good = MakeBlock(90, {0, 30}, {45, 60});
  ASSERT_TRUE(ReadAnimationBlock(good.data(), static_cast<uint32_t>(good.size()), &block, &error)) << error;
  EXPECT_EQ(good.size(), 16u + 16u + 24u * 2u + 20u + 12u * 2u);
  ASSERT_EQ(block.tracks.size(), 1u);
  EXPECT_EQ(block.tracks[0].image_hash, CrcStringConst("image3"));
  EXPECT_EQ(block.tracks[0].BlendMode(), 1u);
  EXPECT_EQ(block.keys.size(), 2u);
  ASSERT_EQ(block.events.size(), 2u);
  EXPECT_EQ(block.events[1].frame, 60);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> one_short = good;
  one_short.pop_back();
  std::vector<uint8_t> one_long = good;
  one_long.push_back(0);
  std::vector<uint8_t> huge_tracks = good;
  huge_tracks[4] = huge_tracks[5] = huge_tracks[6] = huge_tracks[7] = 0xFF;
  std::vector<uint8_t> huge_keys = good;
  huge_keys[24] = huge_keys[25] = huge_keys[26] = huge_keys[27] = 0xFF;
  const Case cases[] = {
      {"empty", {}},
      {"a byte short", one_short},
      {"a byte long", one_long},
      {"four billion tracks", huge_tracks},
      {"four billion keys", huge_keys},
      {"keys that do not ascend", MakeBlock(90, {30, 30}, {})},
      {"keys that go back", MakeBlock(90, {30, 10}, {})},
      {"events out of order", MakeBlock(90, {0}, {60, 45})},
  };
  for (const Case& c : cases) {
    error = nullptr;
    EXPECT_FALSE(ReadAnimationBlock(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &block, &error)) << c.what;
    EXPECT_NE(error, nullptr) << c.what;
    // The empty block: one track of "image0", no keys, nothing drawn.
    ASSERT_EQ(block.tracks.size(), 1u) << c.what;
    EXPECT_EQ(block.tracks[0].image_hash, CrcStringConst("image0"));
    EXPECT_TRUE(block.keys.empty());
    EXPECT_EQ(EvaluateTrack(block, block.tracks[0], 1.0f).opacity, 0.0f);
  }
}

TEST(BackgroundAnimationTest, ATrackMixesItsKeysAndHoldsItsFirstKeyBeforeIt) {
  AnimationBlock block;
  std::vector<uint8_t> bytes = MakeBlock(90, {6, 36}, {});
  ASSERT_TRUE(ReadAnimationBlock(bytes.data(), static_cast<uint32_t>(bytes.size()), &block, nullptr));
  struct Case {
    float seconds;
    float opacity;
  };
  // Frames 6 and 30 apart: half way at frame 21 (0.7 s); past the last key
  // nothing shows.
  const Case cases[] = {{0.0f, 0.0f}, {0.2f, 0.0f}, {0.7f, 0.5f}, {1.2f, 1.0f}, {1.3f, 0.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(EvaluateTrack(block, block.tracks[0], c.seconds).opacity, c.opacity, 1e-5f) << c.seconds;
  std::vector<uint8_t> from_zero = MakeBlock(90, {0, 30}, {});
  ASSERT_TRUE(ReadAnimationBlock(from_zero.data(), static_cast<uint32_t>(from_zero.size()), &block, nullptr));
  EXPECT_NEAR(EvaluateTrack(block, block.tracks[0], 0.5f).opacity, 0.5f, 1e-5f);
  const AnimationKey past = EvaluateTrack(block, block.tracks[0], 2.0f);
  EXPECT_EQ(past.left, 0.0f);
  EXPECT_EQ(past.right, 1.0f);
  EXPECT_EQ(past.bottom, 1.0f);
}

TEST(BackgroundAnimationTest, AnEventAtFrameFortyFiveFiresOnceAndNinetyFramesLoopAfter2999Ms) {
  std::vector<uint8_t> bytes = MakeBlock(90, {0, 30}, {45});
  CBackgroundPlayer& player = CBackgroundPlayer::Get();
  player.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(player.Block().LengthMs(), 2999u);
  std::vector<uint32_t> fired;
  uint32_t fired_total = 0;
  uint32_t fired_at_ms = 0;
  uint32_t ms = 0;
  for (int frame = 0; frame < 80; ++frame) {
    player.Advance(33, &fired);
    ms += 33;
    if (!fired.empty()) fired_at_ms = ms;
    fired_total += static_cast<uint32_t>(fired.size());
    player.Loop();
  }
  EXPECT_EQ(fired_total, 1u);
  // The update that crosses 1.5 seconds.
  EXPECT_EQ(fired_at_ms, 1518u);
  // 2.999 s is inside the loop; 3.0 s starts again.
  player.SetPlaybackTime(2.999f);
  player.Loop();
  EXPECT_FLOAT_EQ(player.PlaybackTime(), 2.999f);
  player.SetPlaybackTime(3.0f);
  player.Loop();
  EXPECT_EQ(player.PlaybackTime(), 0.0f);
  // A refused block binds the empty one and starts at 0.
  bytes.pop_back();
  player.SetPlaybackTime(1.0f);
  player.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(player.PlaybackTime(), 0.0f);
  EXPECT_TRUE(player.Block().keys.empty());
  player.SetData(nullptr, 0);
}

}  // namespace
