// The contact tracker: records made by sightings, the observer slots of the
// local faction's fire teams and buddy teams, the ageing and forgetting, the
// down countdown, the own units, the per-frame pair set, the latest
// observer, and the mark table's share of the world snapshot.
#include "hud/contact_tracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "hud/hud_units_test_support.h"

namespace {

// Feeds the tracker sightings and elapsed time, then reads back its records, which hold one
// observation per observer slot. Some tests make the steps by hand: Observe for a sighting,
// ClearSightings, then Update with the elapsed time. Others fill player_->unit_ids, and the threat
// lists through Sees, and let FrameUpdate do a whole frame. Tests that need the tracker reach the
// same instance through Tracker(); the pair set and the latest-observer rule are tested on local
// objects without it.
class ContactTrackerTest : public HUDUnitsTest {
 protected:
  static CContactTracker& Tracker() { return CContactTracker::Get(); }
};

TEST_F(ContactTrackerTest, AFirstSightingIsNowInTheObserversSlotAndNeverInTheOthers) {
  CCore* enemy = Unit(0xE1, Vector3{3.0f, 0.0f, 4.0f});
  Tracker().Observe(enemy->GetAIActor(), kAlpha);
  CContactRecord* record = Tracker().FindRecord(enemy);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Tracker().contacts, 1u);
  // Alpha is no AI team here: the sighting falls into slot 2 by the
  // faction's fire-team name itself.
  for (int slot = 1; slot < CContactRecord::kSlots; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(record->observations[slot].time_since_seen, slot == 2 ? 0.0f : 1000000.0f);
  }
  EXPECT_EQ(record->observations[2].last_seen.x, 3.0f);
  EXPECT_EQ(record->observations[2].held, 1);
  // Ends the frame in which the enemy was seen, so that the Update after it ages slot 2 from 0.0
  // to 0.5. The other slots stay far beyond the age limit, yet the record is kept.
  Tracker().ClearSightings();
  Tracker().Update(0.5f);
  EXPECT_EQ(Tracker().FindRecord(enemy), record) << "the smallest time decides";
  EXPECT_EQ(record->observations[2].time_since_seen, 0.5f);
}

TEST_F(ContactTrackerTest, ObserverSlotsFollowTheLocalFactionsFireTeamsAndBuddyTeams) {
  CCore* bravo_lead = Unit(0xB0, Vector3{0, 0, 0}, kBravo);
  Unit(0xB1, Vector3{1, 0, 0}, kBravo);
  CAITeam* bravo = Soldier(bravo_lead)->GetTeam();
  ASSERT_NE(bravo, nullptr);
  bravo->SplitBuddyTeams();
  const struct {
    uint32_t observer;
    // Alpha's slot is 2 and Bravo's is 5, which leaves two places after each for its buddy teams.
    // Names that match neither, and the hash 0, share slot 1.
    int slot;
  } cases[] = {{kAlpha, 2}, {kBravo, 5}, {CrcStringConst("Charlie"), 1}, {CrcStringConst("Strangers"), 1}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(GetObserverSlot(c.observer), c.slot);
  }
  // A buddy team's slot follows its fire team's, one or two further on.
  for (int buddy = 0; buddy < 2; ++buddy) {
    CAITeam* team = bravo->buddy_teams[buddy];
    CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
    // The split may leave a buddy team missing or without a leader. The expected slot is worked
    // out from the leader's buddy team index, so such a team is skipped.
    if (leader == nullptr) continue;
    EXPECT_EQ(GetObserverSlot(team->GetNameHash()), 5 + leader->GetBuddyTeamIndex() + 1) << buddy;
  }
}

TEST_F(ContactTrackerTest, ARecordSeenFifteenSecondsAgoStaysAndGoesTheFrameAfter) {
  CCore* enemy = Unit(0xE1, Vector3{0, 0, 0});
  CContactRecord* record = Tracker().AddRecord(enemy);
  ASSERT_NE(record, nullptr);
  record->observations[5].time_since_seen = 15.0f;
  // The age is tested before the elapsed time is added. This call finds 15.0, keeps the record and
  // ages it to about 15.03; the next call finds that value over the limit and removes the record.
  // Ageing first would lose the record one frame early.
  Tracker().Update(1.0f / 30.0f);
  EXPECT_EQ(Tracker().FindRecord(enemy), record) << "15.0 is not more than 15.0";
  Tracker().Update(1.0f / 30.0f);
  EXPECT_EQ(Tracker().FindRecord(enemy), nullptr);
  EXPECT_EQ(Tracker().contacts, 0u);
}

TEST_F(ContactTrackerTest, ADownUnitKeepsItsRecordForFiveSecondsOfFrameTime) {
  CCore* enemy = Unit(0xE1, Vector3{0, 0, 0});
  Tracker().Observe(enemy->GetAIActor(), 0);
  Soldier(enemy)->down = true;
  int frames = 0;
  // About 50 steps of 0.1 bring the sighting's age to only 5 seconds, well under the 15-second
  // limit, so it is the down countdown that removes the record. The bound of 1000 ends the loop if
  // the record never goes.
  while (Tracker().FindRecord(enemy) != nullptr && frames < 1000) {
    Tracker().ClearSightings();
    Tracker().Update(0.1f);
    ++frames;
  }
  // 5.0 counted down in steps of 0.1 (float32) runs out on the 50th frame
  // or the 51st, never before.
  EXPECT_GE(frames, 50);
  EXPECT_LE(frames, 51);
}

TEST_F(ContactTrackerTest, OwnUnitsAreHeldEveryFrameAndGoWhenDown) {
  CCore* own = Unit(0xA1, Vector3{0, 0, 0}, kAlpha);
  player_->unit_ids.push_back(own->entity_id);
  // 600 frames of 0.1 are 60 seconds, four times the age at which an unseen record is forgotten.
  // The record survives only because FrameUpdate sets slot 1 back to 0.0 for a unit in the
  // player's list.
  for (int i = 0; i < 600; ++i) Tracker().FrameUpdate(0.1f);
  CContactRecord* record = Tracker().FindRecord(own);
  ASSERT_NE(record, nullptr) << "60 seconds and still held";
  EXPECT_EQ(record->observations[1].time_since_seen, 0.0f);
  EXPECT_EQ(record->GetLatestObserver(), 1);
  Soldier(own)->down = true;
  Tracker().FrameUpdate(0.1f);
  EXPECT_EQ(Tracker().FindRecord(own), nullptr) << "an own unit goes at once";
}

TEST_F(ContactTrackerTest, TwoTeamsSeeingOneEnemyGiveTwoSightingsAndOneTeamListingItTwiceOne) {
  CCore* alpha = Unit(0xA1, Vector3{0, 0, 0}, kAlpha);
  CCore* bravo = Unit(0xB1, Vector3{0, 0, 0}, kBravo);
  CCore* enemy = Unit(0xE1, Vector3{9, 0, 9});
  player_->unit_ids = {alpha->entity_id, bravo->entity_id};
  Sees(alpha, enemy);
  Sees(bravo, enemy);
  Tracker().FrameUpdate(0.1f);
  CContactRecord* record = Tracker().FindRecord(enemy);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->observations[2].held, 1);
  EXPECT_EQ(record->observations[5].held, 1);
  // A pair already in the frame's set is not observed again.
  ContactPairSet set;
  // The key is the actor together with the observer. The repeat under kAlpha is turned away, while
  // the same enemy under kBravo is a new pair, so three calls leave a count of 2.
  EXPECT_TRUE(set.Insert(enemy->GetAIActor(), kAlpha));
  EXPECT_FALSE(set.Insert(enemy->GetAIActor(), kAlpha));
  EXPECT_TRUE(set.Insert(enemy->GetAIActor(), kBravo));
  EXPECT_EQ(set.Count(), 2);
}

TEST_F(ContactTrackerTest, AFullPairSetEndsEveryProbe) {
  ContactPairSet set;
  std::vector<CAISoldier*> soldiers;
  // The number of soldiers must stay above kPairPlaces, or the set never fills and the last
  // soldier is not turned away.
  for (int i = 0; i < 70; ++i) soldiers.push_back(&NewSoldier());
  int added = 0;
  for (CAISoldier* soldier : soldiers) added += set.Insert(soldier, 7) ? 1 : 0;
  EXPECT_EQ(added, CContactTracker::kPairPlaces);
  // No pair was inserted under observer 8. A full set has no empty place to stop a probe, so the
  // search must be bounded by the number of places.
  EXPECT_FALSE(set.Contains(soldiers.back(), 8)) << "absent from a full set, and the look-up ended";
  EXPECT_FALSE(set.Insert(soldiers.back(), 8));
}

TEST_F(ContactTrackerTest, ADownEnemyInAThreatListHoldsTheObserversTimer) {
  CCore* alpha = Unit(0xA1, Vector3{0, 0, 0}, kAlpha);
  CCore* enemy = Unit(0xE1, Vector3{9, 0, 9});
  player_->unit_ids = {alpha->entity_id};
  Sees(alpha, enemy);
  Tracker().FrameUpdate(0.1f);
  CContactRecord* record = Tracker().FindRecord(enemy);
  ASSERT_NE(record, nullptr);
  // A value that tells the outcomes apart: a new sighting would give 0.0, ageing by the frame
  // would give 3.1, and a held timer stays at 3.0.
  record->observations[2].time_since_seen = 3.0f;
  Soldier(enemy)->down = true;
  Tracker().FrameUpdate(0.1f);
  EXPECT_EQ(record->observations[2].time_since_seen, 3.0f) << "held, not reset";
}

TEST_F(ContactTrackerTest, TheLatestObserverHasTheSmallestTimeAndTiesKeepTheLowerSlot) {
  CContactRecord record;
  for (ContactObservation& o : record.observations) o.time_since_seen = 7.0f;
  record.observations[3].time_since_seen = 0.0f;
  record.observations[9].time_since_seen = 0.0f;
  EXPECT_EQ(record.GetLatestObserver(), 3);
  record.observations[3].time_since_seen = 0.5f;
  EXPECT_EQ(record.GetLatestObserver(), 9);
}

TEST_F(ContactTrackerTest, OnlyUnlinkedPoolEntriesMakeRecords) {
  std::vector<CCore*> units;
  for (uint32_t i = 0; i < 65; ++i) units.push_back(Unit(0x100 + i, Vector3{0, 0, 0}));
  for (int i = 0; i < 64; ++i) ASSERT_NE(Tracker().AddRecord(units[static_cast<size_t>(i)]), nullptr) << i;
  // A listed record whose unit lost its actor is not free.
  units[0]->SetAIActor(nullptr);
  EXPECT_EQ(Tracker().AddRecord(units[64]), nullptr);
  EXPECT_EQ(Tracker().contacts, 64u);
  // Walks the links to check that the list itself agrees with the contacts count.
  int listed = 0;
  for (CContactRecord* r = Tracker().head; r != nullptr; r = r->next) ++listed;
  EXPECT_EQ(listed, 64);
  // The head is removed next, which frees a pool entry. The refusal that follows can then come
  // only from the unit's spawn state and not from a full pool.
  units[64]->spawn_state = kCoreIdle;
  Tracker().RemoveRecord(Tracker().head);
  EXPECT_EQ(Tracker().AddRecord(units[64]), nullptr) << "a unit not in the world";
}

TEST_F(ContactTrackerTest, AUnitsMarkGoesWithTheUnit) {
  CCore* enemy = Unit(0xE1, Vector3{1, 2, 3});
  Tracker().UpdateMark(enemy);
  ASSERT_EQ(Tracker().mark_count, 1u);
  EXPECT_EQ(Tracker().marks[0].position.y, 2.0f);
  Tracker().RemoveUnit(enemy);
  EXPECT_EQ(Tracker().mark_count, 0u);
}

TEST_F(ContactTrackerTest, TheMarkTableTravelsInPassesTwoAndThreeAndACountAbove64IsRefused) {
  // The empty table is 7 zero bits.
  {
    CBitBuffer stream(64);
    ASSERT_TRUE(Tracker().Serialize(stream, 2));
    EXPECT_EQ(stream.GetPosition(), 7u);
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadBits(7), 0u);
  }
  CCore* enemy = Unit(0xE1, Vector3{1.5f, -2.0f, 3.25f});
  Tracker().UpdateMark(enemy);
  Tracker().marks[Tracker().mark_count++] = ContactMark{Vector3{7, 8, 9}, 0};
  CBitBuffer stream(1024);
  // Even passes write and odd passes read. Running 0, 2 and 4 shows that only pass 2 adds bits for
  // the marks.
  for (int pass = 0; pass < 6; pass += 2) ASSERT_TRUE(Tracker().Serialize(stream, pass));
  // A 7-bit count, three 32-bit floats for each of the two marks, and one presence bit for each
  // unit reference. Only the first mark has a unit, so only one id follows: 7 + 192 + 2 = 201 bits
  // plus the id width.
  EXPECT_EQ(stream.GetPosition(), 7u + 2 * 96u + 1u + 1u + CSerializable::IdWidth());
  Tracker().Clear();
  stream.SetPosition(0);
  for (int pass = 1; pass < 6; pass += 2) ASSERT_TRUE(Tracker().Serialize(stream, pass));
  ASSERT_EQ(Tracker().mark_count, 2u);
  EXPECT_EQ(Tracker().FindMark(enemy), &Tracker().marks[0]);
  EXPECT_EQ(Tracker().marks[0].position.z, 3.25f);
  EXPECT_EQ(Tracker().marks[1].unit_id, 0u);
  // A count of 65 to 127 is refused and nothing is applied.
  for (uint32_t count : {65u, 127u}) {
    CBitBuffer bad(4096);
    bad.WriteBits(count, 7);
    for (uint32_t i = 0; i < count; ++i) {
      for (int k = 0; k < 3; ++k) bad.WriteFloat(0.0f);
      WriteObjectRef(bad, nullptr);
    }
    bad.SetPosition(0);
    EXPECT_FALSE(Tracker().Serialize(bad, 3)) << count;
    EXPECT_EQ(Tracker().mark_count, 2u);
  }
  // A share that ends inside a mark is refused too.
  CBitBuffer short_stream(6);
  // Announces three marks, but one position alone needs 96 bits, more than the buffer has left
  // after the count.
  short_stream.WriteBits(3, 7);
  short_stream.SetPosition(0);
  EXPECT_FALSE(Tracker().Serialize(short_stream, 3));
  EXPECT_EQ(Tracker().mark_count, 2u);
}

}  // namespace
