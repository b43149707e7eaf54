// The cover query cache: its keys, its replacement by the oldest stamp, peeks
// and the clearing at the level's end.
#include <gtest/gtest.h>

#include "rules/cover_segment.h"
#include "rules_test_support.h"

namespace {

// Fills the shared cover query cache with made-up answers, then asks again with the same key or
// one that differs in a single part, telling a hit from a miss by the return value, the counters
// and the records. Two tables are driven: exposures, keyed by point, threat and soldier, and
// segment lists, keyed by origin and radius. The cache hands back the segment pointers it was
// given, so a_ and b_ are told apart by address. The class resets nothing itself, yet the tests
// read absolute counts and record indices, so the cache must be empty when a test begins.
class CoverQueryCacheTest : public RulesTest {
 protected:
  static CCoverQueryCache& Cache() { return CCoverQueryCache::Get(); }
  static Vector4 P(float x) { return Vector4{x, 0, 0, 1}; }
  static bool Find(const Vector4& point, const Vector4& threat, const CoverQuerySoldier& soldier,
                   int32_t* level, bool peek = false) {
    // The segment found is thrown away here; a test that has to check it calls FindExposure
    // itself. Unless peek is set, a hit also renews the record's stamp, which later decides what
    // gets replaced.
    CCoverSegment* segment = nullptr;
    return Cache().FindExposure(&point, &threat, soldier, false, &segment, level, peek);
  }
  static CoverQuerySoldier Soldier(uint32_t id, float depth) {
    CoverQuerySoldier soldier;
    soldier.present = true;
    soldier.id = id;
    soldier.depth = depth;
    return soldier;
  }
  CCoverSegment a_{Vector3{0, 0, 0}, Vector3{1, 0, 0}, 0};
  CCoverSegment b_{Vector3{0, 0, 1}, Vector3{1, 0, 1}, 0};
};

TEST_F(CoverQueryCacheTest, AnExposureIsFoundForExactlyItsPointsItsSoldierAndThatSoldiersDepth) {
  const Vector4 threat{5, 0, 5, 1};
  const Vector4 one = P(1), slightly = P(1.0001f);
  Cache().StoreExposure(&one, &threat, CoverQuerySoldier{}, false, &a_, 4);
  int32_t level = 0;
  CCoverSegment* segment = nullptr;
  ASSERT_TRUE(Cache().FindExposure(&one, &threat, CoverQuerySoldier{}, false, &segment, &level, false));
  EXPECT_EQ(level, 4);
  EXPECT_EQ(segment, &a_);
  // Exposure points match exactly: 1.0001 against 1 is a miss, where the segment lists allow 0.01.
  EXPECT_FALSE(Find(slightly, threat, CoverQuerySoldier{}, &level));
  EXPECT_FALSE(Find(one, threat, Soldier(3, 0.0f), &level));

  Cache().StoreExposure(&one, &threat, Soldier(3, 1.0f), false, &b_, 1);
  EXPECT_TRUE(Find(one, threat, Soldier(3, 1.0f), &level));
  EXPECT_EQ(level, 1);
  EXPECT_FALSE(Find(one, threat, Soldier(4, 1.0f), &level));
  // The soldier's depth changed since: a miss, and a new record.
  EXPECT_FALSE(Find(one, threat, Soldier(3, 0.5f), &level));
  // An answer without a segment is stored like any other, so the lookup that follows is a hit.
  Cache().StoreExposure(&one, &threat, Soldier(3, 0.5f), false, nullptr, 4);
  EXPECT_TRUE(Find(one, threat, Soldier(3, 0.5f), &level));
  // The record for depth 1.0 was not overwritten; both depths of soldier 3 now answer.
  EXPECT_TRUE(Find(one, threat, Soldier(3, 1.0f), &level));
  // One direct lookup and seven through Find; the hits are the direct one, the first at depth 1.0
  // and the last two.
  EXPECT_EQ(Cache().exposure_lookups, 8u);
  EXPECT_EQ(Cache().exposure_hits, 4u);
}

TEST_F(CoverQueryCacheTest, AFullTableReplacesTheRecordLeastRecentlyStoredOrUsed) {
  const Vector4 threat{0, 0, 9, 1};
  for (int i = 0; i < CCoverQueryCache::kExposureRecords; ++i) {
    const Vector4 point = P(static_cast<float>(i));
    Cache().StoreExposure(&point, &threat, CoverQuerySoldier{}, false, nullptr, 1);
  }
  int32_t level = 0;
  // Record 0 is used again (not a peek); a peek at record 1 leaves its stamp.
  ASSERT_TRUE(Find(P(0), threat, CoverQuerySoldier{}, &level));
  ASSERT_TRUE(Find(P(1), threat, CoverQuerySoldier{}, &level, true));
  // The table is full, so the next store has to evict. The lookup renewed record 0 and the peek
  // left record 1 alone, which makes record 1 the oldest, and the new point lands at index 1.
  const Vector4 extra = P(500);
  Cache().StoreExposure(&extra, &threat, CoverQuerySoldier{}, false, nullptr, 4);
  EXPECT_TRUE(Find(P(0), threat, CoverQuerySoldier{}, &level));
  EXPECT_FALSE(Find(P(1), threat, CoverQuerySoldier{}, &level));
  EXPECT_TRUE(Find(extra, threat, CoverQuerySoldier{}, &level));
  EXPECT_EQ(level, 4);
  EXPECT_EQ(Cache().Exposure(1).point.x, 500.0f);
}

TEST_F(CoverQueryCacheTest, SegmentListsAreFoundWithin0Point01ForTheSameRadiusInTheOrderStored) {
  CList<CCoverSegment*> stored;
  stored.PushBack(&a_);
  stored.PushBack(&b_);
  const Vector4 origin{0, 0, 0, 1};
  Cache().StoreSegmentList(&origin, 0.0f, stored);
  struct Case {
    Vector4 point;
    float radius;
    bool found;
  };
  // The tolerance is inclusive and holds per axis: (0, -0.01, 0.01) lies about 0.014 from the
  // origin and still matches, while 0.011 along x alone does not.
  const Case cases[] = {{{0.01f, 0, 0, 1}, 0.0f, true},
                        {{0.011f, 0, 0, 1}, 0.0f, false},
                        {{0, -0.01f, 0.01f, 1}, 0.0f, true},
                        {{0, 0, 0, 1}, 1.0f, false}};
  for (const Case& c : cases) {
    CList<CCoverSegment*> out;
    EXPECT_EQ(Cache().FindSegmentList(out, &c.point, c.radius, false), c.found)
        << c.point.x << " " << c.radius;
    if (!c.found) continue;
    ASSERT_EQ(out.Count(), 2);
    EXPECT_EQ(out.Head()->value, &a_);
    EXPECT_EQ(out.Tail()->value, &b_);
  }
  // A peek counts as a hit but leaves the stamp.
  const uint32_t hits = Cache().segment_list_hits;
  const int64_t stamp = Cache().SegmentList(0).stamp;
  CList<CCoverSegment*> out;
  ASSERT_TRUE(Cache().FindSegmentList(out, &origin, 0.0f, true));
  EXPECT_EQ(Cache().segment_list_hits, hits + 1);
  EXPECT_EQ(Cache().SegmentList(0).stamp, stamp);
}

TEST_F(CoverQueryCacheTest, ClearDropsEveryAnswerAndADisabledTableNeitherAnswersNorStores) {
  const Vector4 point{1, 2, 3, 1}, threat{4, 5, 6, 1};
  CList<CCoverSegment*> stored;
  stored.PushBack(&a_);
  Cache().StoreExposure(&point, &threat, CoverQuerySoldier{}, false, &a_, 4);
  Cache().StoreSegmentList(&point, 0.0f, stored);
  Cache().Clear();
  int32_t level = 0;
  CList<CCoverSegment*> out;
  EXPECT_FALSE(Find(point, threat, CoverQuerySoldier{}, &level));
  EXPECT_FALSE(Cache().FindSegmentList(out, &point, 0.0f, false));
  EXPECT_EQ(Cache().SegmentList(0).segments.Count(), 0);

  Cache().exposures_enabled = false;
  Cache().segment_lists_enabled = false;
  // Lookups in a table that is switched off are not counted, so this number has to survive the
  // Find below.
  const uint32_t lookups = Cache().exposure_lookups;
  Cache().StoreExposure(&point, &threat, CoverQuerySoldier{}, false, &a_, 4);
  Cache().StoreSegmentList(&point, 0.0f, stored);
  EXPECT_FALSE(Find(point, threat, CoverQuerySoldier{}, &level));
  EXPECT_FALSE(Cache().FindSegmentList(out, &point, 0.0f, false));
  EXPECT_EQ(Cache().exposure_lookups, lookups);

  // The statistics run for 3 seconds of game time at a time.
  Cache().exposures_enabled = true;
  Cache().ResetStatistics();
  // A miss with the table on again shows that the store made while it was off left nothing behind.
  EXPECT_TRUE(!Find(point, threat, CoverQuerySoldier{}, &level));
  EXPECT_EQ(Cache().exposure_lookups, 1u);
  // 2 of the 3 seconds leave the count standing; 1 more uses up the window, zeroes it and puts the
  // timer back to 3.
  Cache().Age(2.0f);
  EXPECT_EQ(Cache().exposure_lookups, 1u);
  Cache().Age(1.0f);
  EXPECT_EQ(Cache().exposure_lookups, 0u);
  EXPECT_EQ(Cache().timer, 3.0f);
}

}  // namespace
