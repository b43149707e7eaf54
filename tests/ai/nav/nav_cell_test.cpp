/*
 * Checks how plain cells and obstacle cells are built, copied and queried about the regions they
 * belong to. A probe region stands in as owner, crossed region or attached region, so each answer
 * follows from the flags and containment result it was given. Plain cells answer from their owner,
 * while obstacle cells consult their crossed or attached regions first. Only the point look-up
 * needs a loaded level, because it falls back to the navigation world.
 */
#include "ai/nav/nav_cell.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/nav/nav_region.h"
#include "ai/nav/nav_test_level.h"
#include "ai/nav/nav_world.h"

namespace {

// An obstacle region that answers containment as told and records each query.
class ProbeRegion : public CNavCellRegion {
 public:
  explicit ProbeRegion(uint32_t flags = 0, bool contains = false)
      : CNavCellRegion(flags, 0, 0.0f), contains_(contains) {}

  bool ContainsPoint(const Vector4* point, bool checkObstacles, const CNavRegion* exclude, int ignored,
                     float tolerance) const override {
    // Recorded before answering, so a region that says no still shows that it was asked.
    calls.push_back(Call{point, checkObstacles, exclude, ignored, tolerance});
    return contains_;
  }

  struct Call {
    // Only the address is kept: tests compare identity, and it must not be read once the caller's
    // vector is gone.
    const Vector4* point;
    bool checkObstacles;
    const CNavRegion* exclude;
    int ignored;
    float tolerance;
  };
  mutable std::vector<Call> calls;

 private:
  bool contains_;
};

// Must differ from bit 0, which construction sets even in a region made with 0 and so could not
// tell the two kinds apart.
constexpr uint32_t kIndoor = 0x2u;

using NavCell = NavLevelTest;

TEST_F(NavCell, ConstructionSetsFieldsAndCountsCells) {
  ProbeRegion owner;
  // The counter is static and may already include cells from other tests, so only differences from
  // this baseline are checked.
  const uint32_t before = CNavCell::ConstructedCount();
  CNavCell plain(7, &owner, 0x1234, 2.5f);
  EXPECT_EQ(CNavCell::ConstructedCount(), before + 1);
  CNavObstacleCell obstacle(3, &owner, 0x0042, -1.0f);
  EXPECT_EQ(CNavCell::ConstructedCount(), before + 2);
  CNavCell defaulted;
  EXPECT_EQ(CNavCell::ConstructedCount(), before + 3);

  EXPECT_EQ(plain.Region(), &owner);
  EXPECT_EQ(plain.Index(), 7);
  // 255 is what the twin index reads until one is set.
  EXPECT_EQ(plain.TwinIndex(), 255);
  EXPECT_EQ(plain.CellFlags(), 0x1234);
  EXPECT_EQ(plain.HeightValue(), 2.5f);
  EXPECT_EQ(plain.Neighbour(), nullptr);
  EXPECT_EQ(plain.CoverSegment(), nullptr);
  EXPECT_EQ(plain.GroupId(), 0u);
  EXPECT_EQ(defaulted.Region(), nullptr);
  EXPECT_EQ(defaulted.TwinIndex(), 255);
  EXPECT_TRUE(obstacle.IsObstacleCell());
  EXPECT_FALSE(plain.IsObstacleCell());
  EXPECT_TRUE(obstacle.Links().IsEmpty());

  // A copy keeps every field but not the crossed regions, and is not counted.
  ProbeRegion other;
  // Values other than the initial 0 and 255, so a copy that dropped them would be noticed.
  obstacle.SetGroupId(9);
  obstacle.SetTwinIndex(4);
  obstacle.AddCrossedRegion(&other);
  const CNavObstacleCell copy(obstacle);
  EXPECT_EQ(CNavCell::ConstructedCount(), before + 3);
  EXPECT_EQ(copy.Region(), &owner);
  EXPECT_EQ(copy.Index(), 3);
  EXPECT_EQ(copy.GroupId(), 9u);
  EXPECT_EQ(copy.TwinIndex(), 4);
  EXPECT_TRUE(copy.Links().IsEmpty());
}

TEST_F(NavCell, IsFlaggedAsksTheLinksFirstThenTheOwner) {
  ProbeRegion outdoor_owner(0);
  ProbeRegion indoor_owner(kIndoor);
  ProbeRegion outdoor(0), indoor(kIndoor);

  CNavObstacleCell empty_out(0, &outdoor_owner, 0, 0);
  CNavObstacleCell empty_in(0, &indoor_owner, 0, 0);
  EXPECT_FALSE(empty_out.IsFlagged());  // no links: the owner's flag
  EXPECT_TRUE(empty_in.IsFlagged());

  // With an outdoor owner, a true answer below can come only from a link.
  CNavObstacleCell linked(0, &outdoor_owner, 0, 0);
  linked.AddCrossedRegion(&outdoor);
  EXPECT_FALSE(linked.IsFlagged());
  linked.AddCrossedRegion(&indoor);
  EXPECT_TRUE(linked.IsFlagged());

  // A plain cell answers from its owner only.
  CNavCell plain(0, &indoor_owner, 0, 0);
  EXPECT_TRUE(plain.IsFlagged());
  // Region flags keep bit 0 set on construction.
  EXPECT_EQ(outdoor.Flags() & 1u, 1u);
}

TEST_F(NavCell, RegionAtAsksAttachedRegionsInOrderThenTheWorld) {
  Load(kTwoRooms);
  ProbeRegion owner;
  ProbeRegion no(0, false), yes(0, true), later(0, true);
  // Attaching pushes onto the front: the list reads no, yes, later.
  owner.AttachRegion(&later);
  owner.AttachRegion(&yes);
  owner.AttachRegion(&no);

  CNavObstacleCell cell(0, &owner, 0, 0);
  // A null point: the owner, and nobody is asked.
  EXPECT_EQ(cell.RegionAt(nullptr), &owner);
  EXPECT_TRUE(no.calls.empty());

  const Vector4 point{5, 0, 5, 1};
  // The later region would also accept the point, so its empty call list proves that the walk
  // stops at the first yes.
  EXPECT_EQ(cell.RegionAt(&point), &yes);
  ASSERT_EQ(no.calls.size(), 1u);
  ASSERT_EQ(yes.calls.size(), 1u);
  EXPECT_TRUE(later.calls.empty());
  // This reference points into the vector and holds only while that probe is not asked again.
  const ProbeRegion::Call& call = yes.calls[0];
  EXPECT_EQ(call.point, &point);
  EXPECT_TRUE(call.checkObstacles);
  EXPECT_EQ(call.exclude, nullptr);
  EXPECT_EQ(call.ignored, 0);
  EXPECT_EQ(call.tolerance, 2.0f);

  // No attached region contains it: the navigation world's look-up.
  owner.ClearAttachedRegions();
  // The refusing region stays attached, so the fallback is reached after a no and not merely
  // through an empty list.
  owner.AttachRegion(&no);
  EXPECT_EQ(cell.RegionAt(&point), Region("West"));
  const Vector4 outside{50, 0, 50, 1};
  // A point outside both rooms gives null, whereas a null point gives the owner.
  EXPECT_EQ(cell.RegionAt(&outside), nullptr);

  // A plain cell gives its owner whatever the point.
  CNavCell plain(0, &owner, 0, 0);
  EXPECT_EQ(plain.RegionAt(&point), &owner);
}

TEST_F(NavCell, IsLinkedTo) {
  ProbeRegion owner, a, b;
  CNavObstacleCell cell(0, &owner, 0, 0);
  cell.AddCrossedRegion(&a);
  EXPECT_TRUE(cell.IsLinkedTo(&a));
  EXPECT_FALSE(cell.IsLinkedTo(&b));
  // For an obstacle cell only crossed regions count, not its owner.
  EXPECT_FALSE(cell.IsLinkedTo(&owner));
  EXPECT_FALSE(cell.IsLinkedTo(nullptr));
  // Null is stored like any other entry, which turns the same question from false to true.
  cell.AddCrossedRegion(nullptr);
  EXPECT_TRUE(cell.IsLinkedTo(nullptr));

  CNavCell plain(0, &owner, 0, 0);
  EXPECT_TRUE(plain.IsLinkedTo(&owner));
  EXPECT_FALSE(plain.IsLinkedTo(&a));
}

}  // namespace
