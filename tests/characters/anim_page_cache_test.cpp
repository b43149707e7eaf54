// The animation page cache: mapping, eviction by age, the scratch and the
// budget of 512 KB.
#include "characters/animation/anim_page_cache.h"

#include <cstring>

#include "anim_test_sets.h"
#include "characters/animation/anim_store.h"
#include "core/text/crc_string.h"

namespace {

class AnimPageCacheTest : public AnimStoreFixture {
 protected:
  CAnimPageCache& cache = CAnimPageCache::Get();
};

TEST_F(AnimPageCacheTest, MappingTakesWholePagesFromThePoolIntoTheFirstFreeSlot) {
  AnimSet* set = AddSet(MakeTestSet());
  TrackRt* swing = AnimSet::FindTrack(set, CrcStringConst("swing"));
  ASSERT_NE(swing, nullptr);
  const uint32_t pages = (swing->unpacked_size + 4095) / 4096 * 4096;
  cache.MapBlock(swing);
  ASSERT_NE(swing->resident, nullptr);
  EXPECT_EQ(swing->slot, 0);
  EXPECT_EQ(cache.SlotAt(0).committed, pages);
  EXPECT_EQ(cache.PoolCommitted(), CAnimPageCache::kPoolBytes - pages);
  EXPECT_EQ(cache.CommittedTotal(), CAnimPageCache::kPoolBytes);
  EXPECT_EQ(cache.FreeHead(), 1);
  cache.ReleaseSlot(0);
  EXPECT_EQ(swing->slot, kTrackNotResident);
  EXPECT_EQ(swing->resident, nullptr);
  EXPECT_EQ(cache.PoolCommitted(), CAnimPageCache::kPoolBytes);
  EXPECT_EQ(cache.FreeHead(), 0);
}

// The size rounding and the pool's count, with a track of a given size
// whose decoding is not asked for (a stored, interleaved track).
TEST_F(AnimPageCacheTest, AnUnpackedSizeIsRoundedUpToPages) {
  const struct {
    uint32_t unpacked;
    uint32_t committed;
  } cases[] = {{5000, 8192}, {4096, 4096}, {1, 4096}, {0x20000, 0x20000}};
  for (const auto& c : cases) {
    std::vector<uint8_t> source(2 * c.unpacked + 16, 0);
    // A stored block: channel count 0, event table at 16.
    source[12] = 16;
    AnimSet set;
    TrackRt track;
    track.set = &set;
    track.flags = kTrackInterleaved;
    track.packed = source.data();
    track.packed_size = c.unpacked < 16 ? c.unpacked : 16;
    track.unpacked_size = c.unpacked;
    cache.MapBlock(&track);
    if (c.unpacked < 16) {
      EXPECT_EQ(track.resident, nullptr);  // a block of fewer than 12 bytes is refused
      continue;
    }
    ASSERT_NE(track.resident, nullptr) << c.unpacked;
    EXPECT_EQ(cache.SlotAt(track.slot).committed, c.committed) << c.unpacked;
    EXPECT_EQ(cache.PoolCommitted(), CAnimPageCache::kPoolBytes - c.committed);
    cache.Unmap(&track);
    EXPECT_EQ(cache.PoolCommitted(), CAnimPageCache::kPoolBytes);
  }
}

struct SizedTrack {
  std::vector<uint8_t> source = std::vector<uint8_t>(32, 0);
  AnimSet set;
  TrackRt track;
  explicit SizedTrack(uint32_t unpacked) {
    source[12] = 16;
    track.set = &set;
    track.flags = kTrackInterleaved;
    track.packed = source.data();
    track.packed_size = 16;
    track.unpacked_size = unpacked;
  }
};

TEST_F(AnimPageCacheTest, TheOldestTrackIsEvictedAndTiesGoToTheLowestSlot) {
  // Four 128 KB tracks fill the budget.
  std::vector<SizedTrack> tracks;
  tracks.reserve(6);
  for (int i = 0; i < 6; ++i) tracks.emplace_back(0x20000);
  for (int i = 0; i < 4; ++i) cache.MapBlock(&tracks[static_cast<size_t>(i)].track);
  EXPECT_EQ(cache.PoolCommitted(), 0u);
  EXPECT_EQ(cache.OwnedSlots(), 4);
  // All of age 0: the fifth evicts slot 0.
  cache.MapBlock(&tracks[4].track);
  EXPECT_EQ(tracks[0].track.resident, nullptr);
  EXPECT_EQ(tracks[4].track.slot, 0);
  // A frame passes; the tracks of slots 0 and 2 are mapped again (age 0
  // again): after the next frame the mapping evicts the oldest, the lower
  // of slots 1 and 3.
  cache.AgeSlots();
  cache.MapBlock(&tracks[4].track);
  cache.MapBlock(&tracks[2].track);
  EXPECT_EQ(cache.SlotAt(2).age, 0u);
  EXPECT_EQ(cache.SlotAt(1).age, 1u);
  cache.AgeSlots();
  cache.MapBlock(&tracks[5].track);
  EXPECT_EQ(tracks[1].track.resident, nullptr);
  EXPECT_NE(tracks[3].track.resident, nullptr);
  EXPECT_EQ(tracks[5].track.slot, 1);
  EXPECT_EQ(cache.CommittedTotal(), CAnimPageCache::kPoolBytes);
  cache.ReleaseAll();
}

TEST_F(AnimPageCacheTest, TwoTracksWithABudgetForOneEvictEachOther) {
  SizedTrack filler(0x20000 * 3);  // too big for a slot: refused
  cache.MapBlock(&filler.track);
  EXPECT_TRUE(filler.track.missing);
  std::vector<SizedTrack> keep;
  keep.reserve(3);
  for (int i = 0; i < 3; ++i) keep.emplace_back(0x20000);
  SizedTrack a(0x20000);
  SizedTrack b(0x20000);
  for (auto& k : keep) cache.MapBlock(&k.track);
  for (int round = 0; round < 3; ++round) {
    // The kept three are renewed each frame; a and b share the last 128 KB.
    for (auto& k : keep) cache.MapBlock(&k.track);
    cache.MapBlock(&a.track);
    EXPECT_NE(a.track.resident, nullptr);
    cache.AgeSlots();
    for (auto& k : keep) cache.MapBlock(&k.track);
    cache.MapBlock(&b.track);
    EXPECT_NE(b.track.resident, nullptr);
    EXPECT_EQ(a.track.resident, nullptr) << round;
    cache.AgeSlots();
  }
  cache.ReleaseAll();
}

TEST_F(AnimPageCacheTest, TheScratchLendsThePoolAndMappingWaitsUntilItCloses) {
  SizedTrack t(0x20000);
  cache.MapBlock(&t.track);
  EXPECT_EQ(cache.ScratchAlloc(16), nullptr);  // closed
  cache.BeginScratch();
  EXPECT_EQ(t.track.resident, nullptr);  // every slot released
  EXPECT_EQ(cache.PoolCommitted(), CAnimPageCache::kPoolBytes);
  uint8_t* block = cache.ScratchAlloc(320000);
  EXPECT_EQ(block, cache.Pool());
  EXPECT_EQ(cache.ScratchAlloc(300000), nullptr);  // 620,000 > 524,288
  EXPECT_TRUE(cache.ScratchContains(block + 319999));
  EXPECT_FALSE(cache.ScratchContains(block + 320000));
  std::memset(block, 0xAB, 320000);
  // No mapping while the pool is lent out.
  cache.MapBlock(&t.track);
  EXPECT_EQ(t.track.resident, nullptr);
  EXPECT_EQ(block[319999], 0xAB);
  cache.EndScratch();
  cache.MapBlock(&t.track);
  EXPECT_NE(t.track.resident, nullptr);
  cache.ReleaseAll();
}

TEST_F(AnimPageCacheTest, AStoredTrackIsUsedInPlaceAndShutdownLeavesNoOwner) {
  SampleAnimSet source = MakeTestSet();
  std::vector<uint8_t> block = SampleClipBlock(source, source.clips[1]);
  AnimSet set;
  set.bone_count = 3;
  TrackRt stored;
  stored.set = &set;
  stored.packed = block.data();
  stored.packed_size = static_cast<uint32_t>(block.size());
  stored.resident = block.data();
  cache.MapBlock(&stored);
  EXPECT_EQ(stored.slot, kTrackNotResident);
  EXPECT_EQ(stored.resident, block.data());
  EXPECT_EQ(cache.OwnedSlots(), 0);

  SizedTrack t(0x20000);
  cache.MapBlock(&t.track);
  cache.Shutdown();
  EXPECT_EQ(t.track.resident, nullptr);
  EXPECT_EQ(t.track.slot, kTrackNotResident);
  EXPECT_FALSE(cache.Built());
  cache.MapBlock(&t.track);  // nothing to map into
  EXPECT_EQ(t.track.resident, nullptr);
  cache.Construct();
  EXPECT_TRUE(cache.Reserved());
  EXPECT_EQ(cache.FreeHead(), 0);
}

}  // namespace
