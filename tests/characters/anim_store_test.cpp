// The animation data store: set images, track decoding, sampling and the
// faults of outside data.
#include "characters/animation/anim_store.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "anim_test_sets.h"
#include "core/text/crc_string.h"

namespace {

// Checks the animation store from its smallest pieces up to whole set images. Sampler and
// quantiser cases work on channel blocks built by hand, and the packing case sends a clip block
// through Pack and Decode without listing a set. The other cases build an image from the fixture's
// test text, list it, look up tracks and map them into the page cache, because a track's keys and
// events become readable only once it is mapped. The damage cases alter chosen bytes of a good
// image or block, so their offsets depend on three bones, three tracks and the clip order still,
// swing, walk.
class AnimStoreTest : public AnimStoreFixture {};

// A channel block of R rotation and P position keys (scale 2).
std::vector<uint8_t> Channel(const std::vector<std::array<int16_t, 4>>& rotations,
                             const std::vector<std::array<int16_t, 3>>& positions) {
  // The header is 8 bytes: rotation count at 0, position count at 2, scale at 4. Rotations of 8
  // bytes each must come before positions of 6 bytes each. One key of each kind gives 8 + 8 + 6 =
  // 22 bytes.
  std::vector<uint8_t> c(8, 0);
  const auto r = static_cast<uint16_t>(rotations.size());
  const auto p = static_cast<uint16_t>(positions.size());
  std::memcpy(&c[0], &r, 2);
  std::memcpy(&c[2], &p, 2);
  const float scale = 2.0f;
  std::memcpy(&c[4], &scale, 4);
  for (const auto& k : rotations)
    c.insert(c.end(), reinterpret_cast<const uint8_t*>(k.data()),
             reinterpret_cast<const uint8_t*>(k.data()) + 8);
  for (const auto& k : positions)
    c.insert(c.end(), reinterpret_cast<const uint8_t*>(k.data()),
             reinterpret_cast<const uint8_t*>(k.data()) + 6);
  return c;
}

TEST_F(AnimStoreTest, TheSamplerReturnsKeysAtTheEndsAndTheRestWithoutKeys) {
  const Quaternion rest{0.0f, 0.0f, 0.0f, 1.0f};
  const Vector3 restPos{1.0f, 2.0f, 3.0f};
  const std::vector<uint8_t> none = Channel({}, {});
  const std::vector<uint8_t> one = Channel({{100, 0, 0, 32767}}, {{16383, 0, 0}});
  const std::vector<uint8_t> two = Channel({{0, 0, 0, 32767}, {32767, 0, 0, 0}}, {{0, 0, 0}, {32767, 0, 0}});
  struct Case {
    const std::vector<uint8_t>* channel;
    float t;
    Quaternion rotation;
    float x;
  };
  // An expected position is the raw key times this scale times the channel's own scale of 2;
  // rotations take only this scale.
  const float s = kKeyScale;
  const Case cases[] = {
      {&none, 0.5f, rest, 1.0f},                                   // no keys: the rest pose
      {&one, 0.0f, {100 * s, 0, 0, 32767 * s}, 16383 * s * 2.0f},  // one key for every t
      {&one, 0.7f, {100 * s, 0, 0, 32767 * s}, 16383 * s * 2.0f},
      {&two, 0.0f, {0, 0, 0, 32767 * s}, 0.0f},              // key 0 at 0
      {&two, 1.0f, {32767 * s, 0, 0, 0}, 32767 * s * 2.0f},  // the last key at 1, not normalised
      {&two, 2.0f, {32767 * s, 0, 0, 0}, 32767 * s * 2.0f},  // clamped to 1
      {&two, -1.0f, {0, 0, 0, 32767 * s}, 0.0f},             // clamped to 0
      {&two, std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 32767 * s}, 0.0f},  // NaN as 0
  };
  for (const Case& c : cases) {
    const Quaternion q = AnimTrack::SampleRotation(c.channel->data(), c.t, rest);
    // Only x and w are compared, since y and z are zero in every key and in the rest pose.
    EXPECT_FLOAT_EQ(q.x, c.rotation.x) << c.t;
    EXPECT_FLOAT_EQ(q.w, c.rotation.w) << c.t;
    EXPECT_FLOAT_EQ(AnimTrack::SamplePosition(c.channel->data(), c.t, restPos).x, c.x) << c.t;
  }
  // Between two keys the rotation is normalised: halfway is (1, 0, 0, 1)/sqrt 2.
  const Quaternion mid = AnimTrack::SampleRotation(two.data(), 0.5f, rest);
  // The plain blend is (0.5, 0, 0, 0.5), of length 0.7071; dividing by that length gives 0.7071
  // for both x and w.
  EXPECT_NEAR(mid.x, 0.70710677f, 1e-6f);
  EXPECT_NEAR(mid.w, 0.70710677f, 1e-6f);
  // Two opposite keys cancel halfway: key 0 stands instead of a null rotation.
  const std::vector<uint8_t> opposite = Channel({{0, 0, 0, 32767}, {0, 0, 0, -32767}}, {});
  const Quaternion near = AnimTrack::SampleRotation(opposite.data(), 0.5f, rest);
  // The w values 32767 and -32767 blend to 0, which leaves no length to divide by.
  EXPECT_FLOAT_EQ(near.w, 32767 * s);
}

TEST_F(AnimStoreTest, PackingAndDecodingKeepTheKeysUpToThePrecisionShift) {
  const SampleAnimSet source = MakeTestSet();
  // Clip 1 is the swing, which turns the arm, so channel 2 below has rotation keys to compare.
  const std::vector<uint8_t> block = SampleClipBlock(source, source.clips[1]);
  // Shift 0 must return the keys exactly; 15 is the extreme, where only the sign bit of a 16-bit
  // key survives.
  for (int shift : {0, 1, 4, 15}) {
    AnimSet set;
    set.bone_count = 3;
    TrackRt track;
    track.set = &set;
    track.unpacked_size = static_cast<uint32_t>(block.size());
    std::vector<uint8_t> packed;
    // Decode is later given only the track and an output buffer, so it reaches the packed bytes
    // through what Pack records in the track. The packed vector has to outlive the decoding.
    ASSERT_TRUE(AnimTrack::Pack(shift, &track, block.data(), &packed));
    EXPECT_EQ(track.flags, static_cast<uint8_t>(kTrackDeflated | shift)) << shift;
    std::vector<uint8_t> out(block.size());
    ASSERT_TRUE(AnimTrack::Decode(&track, out.data())) << shift;
    const SampleChannelKeys keys = SampleClipChannel(source, source.clips[1], 2);
    // No buffer is passed here: the channel is found through the track, which Decode has tied to
    // the output buffer. That buffer must stay alive while the channel is read.
    const uint8_t* channel = AnimTrack::GetChannel(&track, 2);
    for (size_t j = 0; j < keys.rotations.size(); ++j) {
      int16_t got;
      std::memcpy(&got, channel + 8 + 2 * j, 2);
      // The right shift keeps the sign, and the left shift goes through an unsigned type so that
      // no negative value is shifted left. The result rounds down, not toward zero: -5 at shift 1
      // becomes -3, then -6.
      const auto want = static_cast<int16_t>(static_cast<uint16_t>(keys.rotations[j] >> shift) << shift);
      EXPECT_EQ(got, want) << "shift " << shift << " key " << j;
    }
  }
}

TEST_F(AnimStoreTest, AFixedUpSetFindsItsTracksEventsAndRootValues) {
  AnimSet* set = AddSet(MakeTestSet());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->bone_count, 3);
  EXPECT_EQ(set->track_count, 3);
  EXPECT_EQ(FindAnimSet(CrcStringConst("testset")), set);
  EXPECT_TRUE(Logged("animation set 0x"));
  TrackRt* swing = AnimSet::FindTrack(set, CrcStringConst("swing"));
  TrackRt* walk = AnimSet::FindTrack(set, CrcStringConst("walk"));
  ASSERT_NE(swing, nullptr);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(AnimSet::FindTrack(set, CrcStringConst("nothing")), nullptr);
  EXPECT_FLOAT_EQ(swing->length, 2.0f);
  // The walk clip moves the hips from 0 to 1.0 along z, and the skeleton rests them 1 above the
  // root. The tolerance leaves room for the loss in quantised keys.
  EXPECT_NEAR(walk->distance, 1.0f, 1e-4f);
  EXPECT_NEAR(walk->root_offset[1], 1.0f, 1e-4f);
  // Listing a set maps none of its tracks; the swing gets its block only from the MapBlock call
  // below.
  EXPECT_EQ(swing->slot, kTrackNotResident);
  EXPECT_EQ(swing->resident, nullptr);
  CAnimPageCache::Get().MapBlock(swing);
  ASSERT_NE(swing->resident, nullptr);
  EXPECT_FLOAT_EQ(AnimTrack::FindEventTime(swing, 0xD556A2CAu), 0.5f);  // "Grenade_Toss"
  // Event times come back as the clip text gives them, not scaled by the clip's length of 2. An
  // absent event gives -1, which cannot be confused with one at time 0.
  EXPECT_FLOAT_EQ(AnimTrack::FindEventTime(swing, CrcStringConst("Step")), 0.25f);
  EXPECT_FLOAT_EQ(AnimTrack::FindEventTime(swing, CrcStringConst("Missing")), -1.0f);
  CAnimPageCache::Get().MapBlock(walk);
  EXPECT_FLOAT_EQ(AnimTrack::FindEventTime(walk, 0xD556A2CAu), -1.0f);  // a track without events
}

TEST_F(AnimStoreTest, QuantisingTruncatesTowardZero) {
  const struct {
    float value;
    int16_t key;
  } cases[] = {{1.0f, 32767}, {0.5f, 16383}, {-0.5f, -16383}, {0.0f, 0}, {-1.0f, -32767}, {2.0f, 32767}};
  // 0.5 * 32767 is 16383.5 and becomes 16383; -0.5 gives -16383, where rounding down would give
  // -16384. An input of 2.0 is held at 32767, as 65534 would not fit in 16 bits.
  for (const auto& c : cases) EXPECT_EQ(QuantizeComponent(c.value), c.key) << c.value;
  int16_t q[4];
  QuantizeQuat(Quaternion{0.5f, -0.5f, 1.0f, 0.0f}, q);
  EXPECT_EQ(q[0], 16383);
  EXPECT_EQ(q[1], -16383);
  EXPECT_FLOAT_EQ(DequantizeQuat(q).z, 32767 * kKeyScale);
}

// The set image with its first track's packed bytes made to fail: cut
// short, or turned into another stream.
TEST_F(AnimStoreTest, ATruncatedOrCorruptTrackIsMissingWithAWarningAndTheRestPlays) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(BuildSampleAnimSetImage(MakeTestSet(), &image, &error)) << error;
  const size_t tables = 16 + 32 * 3 + 44 * 3;
  // The second track's stream: bytes flipped in the middle.
  uint32_t packed0 = 0, packed1 = 0;
  // Track records are 44 bytes and start after the 16-byte header and three 32-byte bone records;
  // the packed size is at byte 28 of each.
  std::memcpy(&packed0, &image[16 + 32 * 3 + 28], 4);
  std::memcpy(&packed1, &image[16 + 32 * 3 + 44 + 28], 4);
  // The streams follow the tables in track order, so the second begins packed0 bytes in. Starting
  // at 2 leaves the zlib header whole, and the damage shows only during inflation.
  for (uint32_t i = 2; i < packed1; ++i) image[tables + packed0 + i] ^= 0x5A;
  // The set's image ends early: the last track's bytes are cut.
  image.resize(image.size() - 4);
  AnimSet* set = AddAnimSetImage(image.data(), image.size(), "broken.pak");
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(Logged("package broken.pak, animation set 0x"));
  EXPECT_TRUE(Logged("its packed bytes run past the image; the track is missing"));
  EXPECT_EQ(AnimSet::FindTrack(set, CrcStringConst("walk")), nullptr);
  // A bad stream, unlike a bad size, goes unnoticed at load: the lookup succeeds until the first
  // mapping fails, and returns null from then on. Code holding an earlier pointer must still check
  // resident.
  TrackRt* swing = AnimSet::FindTrack(set, CrcStringConst("swing"));
  ASSERT_NE(swing, nullptr);
  CAnimPageCache::Get().MapBlock(swing);
  EXPECT_EQ(swing->resident, nullptr);
  EXPECT_TRUE(swing->missing);
  EXPECT_TRUE(Logged("zlib stream failed or came out short"));
  EXPECT_EQ(AnimSet::FindTrack(set, CrcStringConst("swing")), nullptr);
  // The cache gave its pages back.
  EXPECT_EQ(CAnimPageCache::Get().OwnedSlots(), 0);
  EXPECT_EQ(CAnimPageCache::Get().PoolCommitted(), CAnimPageCache::kPoolBytes);
  TrackRt* still = AnimSet::FindTrack(set, CrcStringConst("still"));
  ASSERT_NE(still, nullptr);
  CAnimPageCache::Get().MapBlock(still);
  EXPECT_NE(still->resident, nullptr);
}

TEST_F(AnimStoreTest, ImagesThatCannotHoldTheirTablesOrBlocksOutOfBoundsAreRefused) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(BuildSampleAnimSetImage(MakeTestSet(), &image, &error)) << error;
  // Short of its track records.
  EXPECT_EQ(AddAnimSetImage(image.data(), 16 + 32 * 3 + 40, "short.pak"), nullptr);
  EXPECT_TRUE(Logged("do not fit"));
  // A negative bone count.
  std::vector<uint8_t> negative = image;
  // Byte 7 is the top byte of the little-endian count at offset 4, so 3 becomes 0x80000003, with
  // the sign bit set.
  negative[7] = 0x80;
  EXPECT_EQ(AddAnimSetImage(negative.data(), negative.size(), "negative.pak"), nullptr);
  // An unpacked size above a slot.
  std::vector<uint8_t> big = image;
  // 128 KB is 0x20000, so this is one byte too many. Only the first track is lost; the set itself
  // is still listed.
  const uint32_t huge = 0x20001;
  std::memcpy(&big[16 + 32 * 3 + 36], &huge, 4);
  AnimSet* set = AddAnimSetImage(big.data(), big.size(), "big.pak");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(AnimSet::FindTrack(set, CrcStringConst("still")), nullptr);
  EXPECT_TRUE(Logged("its unpacked size is above 128 KB"));

  // Blocks whose counts or offsets leave the block.
  const SampleAnimSet source = MakeTestSet();
  std::vector<uint8_t> block = SampleClipBlock(source, source.clips[1]);
  EXPECT_TRUE(AnimTrack::ValidateBlock(block.data(), static_cast<uint32_t>(block.size()), 3));
  EXPECT_FALSE(AnimTrack::ValidateBlock(block.data(), static_cast<uint32_t>(block.size()), 2));  // N > B
  std::vector<uint8_t> far = block;
  const uint32_t outside = static_cast<uint32_t>(block.size());
  // The channel offsets start at byte 12, 4 bytes each. An offset equal to the block's size
  // already points past its last byte.
  std::memcpy(&far[12 + 4], &outside, 4);  // channel 1 past the end
  EXPECT_FALSE(AnimTrack::ValidateBlock(far.data(), static_cast<uint32_t>(far.size()), 3));
  std::vector<uint8_t> keys = block;
  uint32_t at;
  std::memcpy(&at, &keys[12 + 8], 4);
  // This overwrites the low byte of the rotation count; 255 keys of 8 bytes need 2040 bytes, more
  // than the block has left.
  keys[at] = 0xFF;  // channel 2 claims 255+ rotation keys
  EXPECT_FALSE(AnimTrack::ValidateBlock(keys.data(), static_cast<uint32_t>(keys.size()), 3));
  // At 11 bytes the block ends before the channel offsets begin, so it must be refused on size
  // alone.
  EXPECT_FALSE(AnimTrack::ValidateBlock(block.data(), 11, 3));
}

}  // namespace
