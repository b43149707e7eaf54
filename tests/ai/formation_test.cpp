// The formation record: the default offsets laid out for a heading, the
// active-slot limit, the spacing test, the slot assignment by fire-team
// slot, the saved form, the kind for a target kind, the plans' matching and
// the directional hand signals.
#include "ai/formation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/ai_test_support.h"
#include "ai/formation_plan.h"
#include "ai/hand_signals.h"
#include "ai/nav/nav_world.h"
#include "core/serial/bit_buffer.h"

namespace {

class FormationTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    AIFormationOffsetTable::Build();
  }
  void TearDown() override {
    // Plans are handed out by reference from AIFormationPlanFor and outlive the test body, so one
    // left valid could still match in a later test with the same team number and point.
    AIInvalidateFormationPlans();
    AITest::TearDown();
  }
};

struct FormationV {
  float x, y, z;
};

// Reads want[0] to want[kSlots - 1] without a size check, so an expected list needs an entry for
// each slot. The values are offsets from the anchor, not world positions.
void ExpectOffsets(const CAIFormation& f, const std::vector<FormationV>& want) {
  for (int i = 0; i < CAIFormation::kSlots; ++i) {
    EXPECT_FLOAT_EQ(f.offsets[i].x, want[i].x) << "slot " << i;
    EXPECT_FLOAT_EQ(f.offsets[i].y, want[i].y) << "slot " << i;
    EXPECT_FLOAT_EQ(f.offsets[i].z, want[i].z) << "slot " << i;
  }
}

TEST_F(FormationTest, SetupLaysTheTableOutTurnedToTheHeadingAndMirrored) {
  struct Case {
    int32_t kind;
    bool mirrored;
    Vector3 heading;
    Vector3 facing;
    std::vector<FormationV> offsets;
  };
  const Vector3 z{0.0f, 0.0f, 1.0f};
  const Vector3 x{1.0f, 0.0f, 0.0f};
  // Each row gives kind, mirrored, heading, facing, then the offsets of slots 0 to 4. Mirroring
  // negates x: slot 0 of kind 1 goes from 2 to -2. Kind 2 is a column: its slot 0, (0, 0, -3)
  // before the turn, becomes (-3, 0, 0) for heading +x.
  const Case cases[] = {
      {1, false, z, z, {{2, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {-2, 0, 0}}},
      {1, true, z, z, {{-2, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 0, 0}}},
      // Local +x turns to world -z, local +z to world +x.
      {1, false, x, x, {{0, 0, -2}, {0, 0, -1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 2}}},
      {2, false, x, z, {{-3, 0, 0}, {-2, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {-4, 0, 0}}},
      // Kind 4 turns by the facing, not the heading.
      {4, false, x, z, {{-2, 0, -2}, {-1, 0, -1}, {1, 0, -1}, {0, 0, 0}, {0, 0, -3}}},
  };
  for (const Case& c : cases) {
    CAIFormation f;
    // Set away from zero so the check below can tell that Setup clears the anchor. A caller
    // therefore has to place the anchor after Setup.
    f.anchor = Vector3{5.0f, 5.0f, 5.0f};
    f.Setup(c.mirrored, true, 77, c.kind, c.heading, c.facing);
    SCOPED_TRACE(c.kind);
    ExpectOffsets(f, c.offsets);
    EXPECT_EQ(f.flags, (c.mirrored ? CAIFormation::kMirrored : 0u) | CAIFormation::kUseCache);
    EXPECT_EQ(f.owner, 77u);
    EXPECT_FLOAT_EQ(f.anchor.x, 0.0f);
    for (int i = 0; i < CAIFormation::kSlots; ++i) {
      EXPECT_EQ(f.facings[i].z, c.facing.z);
      EXPECT_EQ(f.active[i], 1);
      EXPECT_EQ(f.assigned[i], 0);
    }
  }
}

// The rows show the order in which slots are kept: 3 first, 1 and 2 next, 0 last. A count of 3
// drops slot 0, and a count of 1 leaves slot 3 alone. Slot 4 goes even for a count of 5, and a
// negative count acts like 0.
TEST_F(FormationTest, LimitActiveSlotsKeepsTheFillOrderAndAlwaysDropsSlotFour) {
  struct Case {
    int count;
    std::vector<int> active;  // slots 0..4
  };
  const Case cases[] = {
      {5, {1, 1, 1, 1, 0}}, {4, {1, 1, 1, 1, 0}}, {3, {0, 1, 1, 1, 0}},
      {1, {0, 0, 0, 1, 0}}, {0, {0, 0, 0, 0, 0}}, {-3, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CAIFormation f;
    f.Setup(false, false, 0, 4, Vector3{0, 0, 1}, Vector3{0, 0, 1});
    f.LimitActiveSlots(c.count);
    for (int i = 0; i < CAIFormation::kSlots; ++i) EXPECT_EQ(f.active[i], c.active[i]) << c.count << " slot " << i;
  }
}

TEST_F(FormationTest, CentroidAndTheStrictSpacingTest) {
  CAIFormation f;
  f.Setup(false, false, 0, 1, Vector3{0, 0, 1}, Vector3{0, 0, 1});
  f.anchor = Vector3{1.0f, 0.0f, 1.0f};
  EXPECT_FLOAT_EQ(f.GetCentroid().x, 1.0f);  // offsets sum to 0
  // With no active slot there is nothing to average and the anchor itself comes back. Slot 0 alone
  // then gives its own place: offset 2 plus the anchor's 1 is 3.
  for (uint8_t& a : f.active) a = 0;
  EXPECT_EQ(f.GetCentroid().x, 1.0f);
  f.active[0] = 1;
  EXPECT_FLOAT_EQ(f.GetCentroid().x, 3.0f);

  f.assigned[1] = 1;  // at (1, 0, 0)
  const float r = 0.5f;
  // The slot's point here is its bare offset; with the anchor added it would be (2, 0, 1), too far
  // from both points. At 1.5 the distance is exactly 0.5 and does not count as near; at 1.49 it
  // does.
  EXPECT_FALSE(f.IsNearAssignedSlot(0, 4, Vector3{1.5f, 0.0f, 0.0f}, &r));
  EXPECT_TRUE(f.IsNearAssignedSlot(0, 4, Vector3{1.49f, 0.0f, 0.0f}, &r));
  EXPECT_FALSE(f.IsNearAssignedSlot(2, 4, Vector3{1.0f, 0.0f, 0.0f}, &r));
}

TEST_F(FormationTest, SlotsGoByFireTeamSlotInFillOrder) {
  struct Case {
    std::vector<int32_t> team_slots;
    std::vector<int16_t> slots;
    std::vector<int> assigned;
  };
  // Members are taken from fire-team slot 4 downwards and fill formation slots 3, 2, 1, 0. With
  // team slots 1, 2, 3 the member in 3 gets slot 3 and slot 0 stays empty. With 2 and 0 the member
  // in 2 gets slot 3 and the other gets none.
  const Case cases[] = {
      {{4, 3, 2, 1, 5}, {3, 2, 1, 0, -1}, {1, 1, 1, 1, 0}},
      {{1, 2, 3}, {1, 2, 3}, {0, 1, 1, 1, 0}},
      {{2, 0}, {3, -1}, {0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<CAISoldier*> members;
    for (int32_t slot : c.team_slots) {
      CAISoldier& soldier = NewSoldier();
      soldier.fire_team_slot = slot;
      members.push_back(&soldier);
    }
    CAIFormation f;
    // Indexed by member, not by slot. The -1 is also the value expected for a member without a
    // slot.
    int16_t out[CAIFormation::kSlots] = {-1, -1, -1, -1, -1};
    AIAssignFormationSlots(f, Vector3{}, Vector3{}, members.data(), static_cast<int>(members.size()), nullptr, 3,
                           out);
    for (size_t i = 0; i < c.slots.size(); ++i) EXPECT_EQ(out[i], c.slots[i]) << "member " << i;
    for (int i = 0; i < CAIFormation::kSlots; ++i) EXPECT_EQ(f.assigned[i], c.assigned[i]) << "slot " << i;
  }
  // The leader outside fire-team slots 1 to 4 takes slot 0.
  CAISoldier& leader = NewSoldier();
  leader.fire_team_slot = 0;
  CAISoldier* one[1] = {&leader};
  int16_t out[CAIFormation::kSlots] = {-1, -1, -1, -1, -1};
  CAIFormation f;
  // The same fire-team slot 0 got no place in the table above, where no leader was passed.
  AIAssignFormationSlots(f, Vector3{}, Vector3{}, one, 1, &leader, 3, out);
  EXPECT_EQ(out[0], 0);
}

TEST_F(FormationTest, ARecordSavesIn1130BitsAndAReadRefusesABadKindOrShortInput) {
  CAIFormation f;
  f.Setup(true, true, 0, 7, Vector3{0, 0, 1}, Vector3{0, 0, 1});
  f.anchor = Vector3{1.5f, -2.0f, 3.25f};
  f.assigned[2] = 1;
  f.active[4] = 0;
  CBitBuffer buffer(1024);
  ASSERT_TRUE(f.Serialize(buffer, 4));
  // That is 141 bytes and 2 bits: the record is packed by bits and not padded to a whole byte.
  EXPECT_EQ(buffer.GetPosition(), 1130u);
  ASSERT_TRUE(buffer.SetPosition(0));
  CAIFormation read;
  ASSERT_TRUE(read.Serialize(buffer, 5));
  EXPECT_EQ(std::memcmp(&read.offsets, &f.offsets, sizeof(f.offsets)), 0);
  EXPECT_EQ(read.flags, f.flags);
  EXPECT_EQ(read.assigned[2], 1);
  EXPECT_EQ(read.active[4], 0);
  EXPECT_EQ(read.anchor.z, 3.25f);

  CBitBuffer bad(1024);
  // The writing pass 4 puts the kind down as it stands; the refusal comes from the reading pass 5.
  f.kind = 10;
  ASSERT_TRUE(f.Serialize(bad, 4));
  ASSERT_TRUE(bad.SetPosition(0));
  EXPECT_FALSE(read.Serialize(bad, 5));
  CBitBuffer short_input(64);
  EXPECT_FALSE(read.Serialize(short_input, 5));
}

TEST_F(FormationTest, TheKindForEachTargetKind) {
  const int32_t want[] = {1, 2, 4, 3, 4, 2, 4, 1, 4, 4};
  const int32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(AIFormationKindForTargetKind(kinds[i]), want[i]) << kinds[i];
}

TEST_F(FormationTest, APlanMatchesItsTeamWithinOneCentimetre) {
  CAIFormationPlan& plan = AIFormationPlanFor(kFormationPlanKind4);
  CAIFormation f;
  f.Setup(false, true, 0, 4, Vector3{0, 0, 1}, Vector3{0, 0, 1});
  const Vector3 point{2.0f, 0.0f, 3.0f};
  const Vector3 facing{0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(plan.Matches(point, facing, 9, 4));
  // Store takes the facing before the point, Matches the point before the facing. Both are
  // Vector3, so a swap compiles unnoticed.
  plan.Store(f, 9, facing, point);
  EXPECT_TRUE(plan.Matches(Vector3{2.009f, 0.0f, 3.0f}, facing, 9, 4));
  // As the last argument 0 matches as well as the 4 given to Setup, while 7 below does not.
  EXPECT_TRUE(plan.Matches(point, facing, 9, 0));
  EXPECT_FALSE(plan.Matches(Vector3{2.011f, 0.0f, 3.0f}, facing, 9, 4));
  EXPECT_FALSE(plan.Matches(point, facing, 10, 4));
  EXPECT_FALSE(plan.Matches(point, facing, 9, 7));
  EXPECT_TRUE(AIAnyFormationPlanValid());
  AIFormationOffsetTable::Build();  // a level start
  EXPECT_FALSE(AIAnyFormationPlanValid());
}

TEST_F(FormationTest, TheMoveSignalFollowsTheTurnFromTheFacing) {
  const Vector3 f{0.0f, 0.0f, 1.0f};
  struct Case {
    float angle;  // the direction's turn from the facing
    int32_t signal;
  };
  // Heading of +z is 3 pi / 2; a turn t gives the direction at heading
  // 3 pi / 2 + t, i.e. (cos(h), 0, -sin(h)).
  const float pi = 3.14159265f;
  // A turn of pi / 2 gives h = 2 pi and the direction (1, 0, 0), signal 6. The last row is 0.1 pi
  // short of a full turn and must give the same signal as 0, so the sector for 4 spans the wrap.
  const Case cases[] = {{0.0f, 4}, {pi / 2, 6}, {pi, 7}, {3 * pi / 2, 5}, {1.9f * pi, 4}};
  for (const Case& c : cases) {
    const float h = 1.5f * pi + c.angle;
    const Vector3 d{std::cos(h), 0.0f, -std::sin(h)};
    EXPECT_EQ(AIMoveHandSignalFor(f, d), c.signal) << c.angle;
  }
  EXPECT_EQ(AIMoveHandSignalFor(f, Vector3{1, 0, 0}), 6);
  EXPECT_EQ(AIMoveHandSignalFor(f, Vector3{-1, 0, 0}), 5);
  EXPECT_EQ(AIMoveHandSignalFor(f, Vector3{0, 0, -1}), 7);
}

TEST_F(FormationTest, ASignalQueueSavesItsEntriesAndRefusesABadState) {
  CAISoldier& soldier = NewSoldier();
  soldier.hand_signals.entries.PushBack(CAIHandSignalEntry{6, 0});
  soldier.hand_signals.entries.PushBack(CAIHandSignalEntry{4, 0});
  soldier.hand_signals.state = CAIHandSignalQueue::kPlaying;
  const uint32_t sum = soldier.hand_signals.GetSyncChecksum();
  // XOR makes the sum independent of the order of the entries; here 6 ^ 4 = 2 goes onto the name
  // hash.
  EXPECT_EQ(sum, soldier.name_hash ^ 6u ^ 4u);
  CBitBuffer buffer(1024);
  // Both writing passes go into one stream, so the reader has to run 3 and 5 in the same order.
  for (int pass : {2, 4}) ASSERT_TRUE(soldier.hand_signals.Serialize(buffer, pass));
  CAISoldier& copy = NewSoldier();
  ASSERT_TRUE(buffer.SetPosition(0));
  for (int pass : {3, 5}) ASSERT_TRUE(copy.hand_signals.Serialize(buffer, pass));
  ASSERT_EQ(copy.hand_signals.entries.Count(), 2);
  EXPECT_EQ(copy.hand_signals.entries.Head()->value.signal, 6);
  EXPECT_EQ(copy.hand_signals.state, CAIHandSignalQueue::kPlaying);

  soldier.hand_signals.state = 9;
  CBitBuffer bad(1024);
  ASSERT_TRUE(soldier.hand_signals.Serialize(bad, 4));
  ASSERT_TRUE(bad.SetPosition(0));
  EXPECT_FALSE(copy.hand_signals.Serialize(bad, 5));
  soldier.hand_signals.Reset();
}

TEST_F(FormationTest, TheFitTestWantsEveryActiveSlotWithinTheRadius) {
  // No level: only the radius counts.
  CNavWorld::Reset(CNavWorld::Get());
  CAIFormation f;
  f.Setup(false, false, 0, kFormationLine, Vector3{0.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 1.0f});
  // Distances are taken from the anchor: with this one off the origin, an offset of (6, 0, 0)
  // still counts as 6.0 away, not as about 9.2.
  f.anchor = Vector3{3.0f, 0.0f, -2.0f};
  struct Case {
    Vector3 far_offset;
    bool far_active;
    float radius;
    bool fits;
  };
  const float nan = std::nanf("");
  // Only slot 1 changes from row to row. (0, 40, 3) measures 3.0 on the ground, (6, 0, 0.01) just
  // over 6.0. Ordered comparisons with NaN are false, so a lone "distance > radius" test would let
  // the NaN rows through.
  for (const Case& c : {Case{{6.0f, 0.0f, 0.0f}, true, 6.0f, true},     // on the radius
                        Case{{6.0f, 0.0f, 0.01f}, true, 6.0f, false},   // just past it
                        Case{{0.0f, 40.0f, 3.0f}, true, 6.0f, true},    // height does not count
                        Case{{30.0f, 0.0f, 0.0f}, false, 6.0f, true},   // an inactive slot does not
                        Case{{1.0f, 0.0f, 0.0f}, true, -1.0f, false},   // no negative radius
                        Case{{1.0f, 0.0f, 0.0f}, true, nan, false},     // nor a non-finite one
                        Case{{nan, 0.0f, 0.0f}, true, 6.0f, false}}) {  // a slot that is no point
    CAIFormation g = f;
    g.offsets[1] = c.far_offset;
    g.active[1] = c.far_active ? 1 : 0;
    EXPECT_EQ(AIFormationFits(g, c.radius), c.fits) << c.far_offset.x << " " << c.far_offset.z << " r " << c.radius;
  }
}

}  // namespace
