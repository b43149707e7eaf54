// Threat lists, threat evaluation and target choice, the leader record and
// the core registry's enemy-in-sight test, on soldiers standing on their own
// units without a level (the sighting test then decides by reach alone).
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/ai_vehicle.h"
#include "ai/core_registry.h"
#include "ai/leader_record.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_region.h"
#include "ai/threat_list.h"

#include <limits>
#include "ai/threat_voice_events.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "rules/rules_test_support.h"
#include "world/core.h"

namespace {

// A soldier with its unit and its core.
struct ThreatUnit {
  ThreatUnit(uint32_t id, uint32_t side, Vector3 at) : unit(side, at), core(id, &unit.soldier) {
    unit.soldier.core = &core;
    core.control_kind = kCoreControlSoldier;
    // The scanner holds the soldier's sensing range and look: set up as the
    // soldier's initialisation sets it (the tuning's range, looking along
    // the facing), since these soldiers skip that initialisation.
    unit.soldier.scanner.Init();
  }
  RulesTestUnit unit;
  CCore core;
  CAISoldier& soldier() { return unit.soldier; }
};

class ThreatListTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    LoadDefaultTuning();
    // The AI tuning at its defaults, whatever level ran before.
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    // Sides 0 and 1 are enemies (not curious about each other).
    Rules().relations[0][1] = kRelationHostile;
    Rules().relations[1][0] = kRelationHostile;
  }
  void TearDown() override {
    CAIManager::Get().TeardownLevel();
    units_.clear();
    RulesTest::TearDown();
  }
  ThreatUnit& Unit(uint32_t side, float x, float z) {
    units_.push_back(std::make_unique<ThreatUnit>(0x7E570100u + static_cast<uint32_t>(units_.size()), side,
                                                  Vector3{x, 0.0f, z}));
    ThreatUnit& added = *units_.back();
    added.soldier().threat_list.SetSide(side);
    return added;
  }
  // The unit is one of the AI manager's units (the scans walk them).
  static void List(ThreatUnit& unit) { CAIManager::Get().AddUnassignedUnit(&unit.unit.unit); }
  static CAIThreatEntry Entry(uint32_t target_id, float value) {
    CAIThreatEntry entry;
    entry.Init(nullptr, nullptr);
    entry.target_id = target_id;
    entry.value = value;
    return entry;
  }
  static std::vector<uint32_t> Order(const CThreatEntryList& list) {
    std::vector<uint32_t> ids;
    for (const CAIThreatEntry& entry : list) ids.push_back(entry.target_id);
    return ids;
  }
  std::vector<std::unique_ptr<ThreatUnit>> units_;
};

TEST_F(ThreatListTest, TheRegistryRemovesFromTheMiddleTwiceAndFindsCoresByIdAndActor) {
  ThreatUnit& a = Unit(0, 0, 0);
  ThreatUnit& b = Unit(1, 0, 5);
  ThreatUnit& c = Unit(1, 0, 9);
  const int32_t before = CCoreRegistry::Count();
  CCoreRegistry::Remove(&b.core);
  EXPECT_EQ(CCoreRegistry::Count(), before - 1);
  CCoreRegistry::Remove(&b.core);  // the second time changes nothing
  EXPECT_EQ(CCoreRegistry::Count(), before - 1);
  EXPECT_EQ(CCoreRegistry::At(c.core.LiveTableIndex()), &c.core);
  EXPECT_EQ(CCoreRegistry::FindById(a.core.entity_id), &a.core);
  EXPECT_EQ(CCoreRegistry::FindById(b.core.entity_id), nullptr);
  EXPECT_EQ(CCoreRegistry::FindByActor(&c.soldier()), &c.core);
  EXPECT_EQ(CCoreRegistry::FindById(0), nullptr);
}

TEST_F(ThreatListTest, AnEnemyInReachSeesAUnitUnlessInactiveDownOrOnTheOtherSideOfTheIndoorLine) {
  ThreatUnit& a = Unit(0, 0, 0);
  ThreatUnit& b = Unit(1, 0, 5);
  EXPECT_TRUE(CCoreRegistry::IsSeenByEnemy(&a.core));
  b.soldier().actor_flags &= ~uint32_t{kActorActive};
  EXPECT_FALSE(CCoreRegistry::IsSeenByEnemy(&a.core));
  b.soldier().actor_flags |= kActorActive;
  b.soldier().down = true;
  EXPECT_FALSE(CCoreRegistry::IsSeenByEnemy(&a.core));
  b.soldier().down = false;
  // Indoors against outdoors never counts, whatever the sight.
  CNavRegion indoor(nav_region_flag::kIndoor, 0, 0.0f), outdoor(0, 1, 0.0f);
  a.soldier().nav_region = &outdoor;
  b.soldier().nav_region = &indoor;
  EXPECT_FALSE(CCoreRegistry::IsSeenByEnemy(&a.core));
  b.soldier().nav_region = &outdoor;
  EXPECT_TRUE(CCoreRegistry::IsSeenByEnemy(&a.core));
  a.soldier().nav_region = nullptr;
  b.soldier().nav_region = nullptr;
  // A friend never counts; nor does an enemy beyond the sighting reach.
  Rules().relations[0][1] = kRelationFriendly;
  a.soldier().threat_list.SetSide(0);
  EXPECT_FALSE(CCoreRegistry::IsSeenByEnemy(&a.core));
  Rules().relations[0][1] = kRelationHostile;
  a.soldier().threat_list.SetSide(0);
  b.unit.unit.SetPosition(Vector3{0, 0, 40});
  EXPECT_FALSE(CCoreRegistry::IsSeenByEnemy(&a.core));
}

TEST_F(ThreatListTest, InsertionIsStableAndAFullReSortReversesEqualValues) {
  CThreatEntryList list;
  list.InsertSorted(Entry(3, 2.0f));
  list.InsertSorted(Entry(1, 1.0f));
  list.InsertSorted(Entry(2, 1.0f));  // behind the earlier equal one
  EXPECT_EQ(Order(list), (std::vector<uint32_t>{1, 2, 3}));
  // The head is beaten: the rebuild orders the whole list and equal values
  // come out in the reverse of their order.
  list.Head()->value.value = 5.0f;
  EXPECT_TRUE(list.ResortIfHeadBeaten());
  EXPECT_EQ(Order(list), (std::vector<uint32_t>{2, 3, 1}));
  // Nothing beats the head: no re-sort, whatever lags behind it.
  list.Head()->value.value = 0.5f;
  list.Tail()->value.value = 0.75f;
  EXPECT_FALSE(list.ResortIfHeadBeaten());
  EXPECT_EQ(Order(list), (std::vector<uint32_t>{2, 3, 1}));
  list.Clear();
}

TEST_F(ThreatListTest, AScanInsertsTheEnemiesInSightInRankOrderAndNotTheOneBehind) {
  ThreatUnit& owner = Unit(0, 0, 0);
  ThreatUnit& far = Unit(1, 0, 9);
  ThreatUnit& near = Unit(1, 0, 4);
  ThreatUnit& behind = Unit(1, 0, -40);  // out of view and out of reach
  for (ThreatUnit* unit : {&owner, &far, &near, &behind}) List(*unit);
  owner.soldier().threat_list.Update(0.0f, true, false);
  const CAIThreatList& list = owner.soldier().threat_list;
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(Order(list.Entries()), (std::vector<uint32_t>{near.core.entity_id, far.core.entity_id}));
  EXPECT_EQ(owner.soldier().threat_list.GetPrimaryTarget()->TargetActor(), &near.soldier());
  // A second scan inserts nobody twice.
  owner.soldier().threat_list.Update(0.0f, true, false);
  EXPECT_EQ(list.Count(), 2);
  // A downed head leaves at the primary-target query; the next one answers.
  near.soldier().down = true;
  EXPECT_EQ(owner.soldier().threat_list.GetPrimaryTarget()->TargetActor(), &far.soldier());
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(ThreatListTest, ThreeScannersEachScanOneFrameInFour) {
  std::vector<ThreatUnit*> scanners;
  for (int i = 0; i < 3; ++i) {
    ThreatUnit& unit = Unit(0, static_cast<float>(i), 0);
    scanners.push_back(&unit);
  }
  std::vector<int> turns(3, 0);
  for (int frame = 0; frame < 8; ++frame) {
    CAIActionManager::Get().Step();
    for (int i = 0; i < 3; ++i) turns[i] += scanners[i]->soldier().threat_list.HasTurn() ? 1 : 0;
  }
  EXPECT_EQ(turns, (std::vector<int>{2, 2, 2}));
}

TEST_F(ThreatListTest, ALostTargetIsForgottenAfterTheTrackingTimeWithOneContactLostReport) {
  ThreatUnit& owner = Unit(0, 0, 0);
  ThreatUnit& enemy = Unit(1, 0, 5);
  List(owner);
  List(enemy);
  owner.soldier().threat_list.Update(0.0f, true, false);
  ASSERT_EQ(owner.soldier().threat_list.Count(), 1);
  EXPECT_FLOAT_EQ(CAITuning::Get().Float(kAITuningThreatTimeToTrackLostTarget), 9.990001f);
  // Out of reach and behind: lost, then forgotten when the timer runs out.
  enemy.unit.unit.SetPosition(Vector3{0, 0, -40});
  int reports = 0;
  const LogLevel kept = GetLogLevel();
  SetLogLevel(LogLevel::Debug);
  SetLogSink([&reports](LogLevel, const char*, const std::string& text) {
    if (text.find("report D8BBB974") != std::string::npos) ++reports;
  });
  owner.soldier().threat_list.Update(0.1f, false, false);
  const CAIThreatEntry& entry = owner.soldier().threat_list.Entries().Head()->value;
  EXPECT_NE(entry.flags & kThreatLost, 0u);
  EXPECT_FLOAT_EQ(entry.lost_timer, 9.990001f);
  owner.soldier().threat_list.Update(9.9f, false, false);
  EXPECT_EQ(owner.soldier().threat_list.Count(), 1);
  owner.soldier().threat_list.Update(0.1f, false, false);
  EXPECT_EQ(owner.soldier().threat_list.Count(), 0);
  EXPECT_EQ(reports, 1);
  // A dead target leaves without a report.
  enemy.unit.unit.SetPosition(Vector3{0, 0, 5});
  owner.soldier().threat_list.Update(0.0f, true, false);
  ASSERT_EQ(owner.soldier().threat_list.Count(), 1);
  enemy.soldier().dead = true;
  owner.soldier().threat_list.Update(0.1f, false, false);
  EXPECT_EQ(owner.soldier().threat_list.Count(), 0);
  EXPECT_EQ(reports, 1);
  SetLogSink(nullptr);
  SetLogLevel(kept);
}

TEST_F(ThreatListTest, TheValueIsTheFlooredDistanceAtLeastOneAndZeroForNoThreat) {
  ThreatUnit& owner = Unit(0, 0, 0);
  ThreatUnit& enemy = Unit(1, 0, 20);
  // A plain list: no cone, no close sighting (beyond RANGE_LDR), in view.
  CAIThreatEntry entry;
  entry.Init(&owner.core, &enemy.core);
  entry.Evaluate(true, true);
  EXPECT_FLOAT_EQ(entry.value, 20.0f * 0.1f * 0.0001f);  // exposed both ways
  // A friend is no threat (0, the reject mark).
  Rules().relations[0][1] = kRelationFriendly;
  owner.soldier().threat_list.SetSide(0);
  entry.Evaluate(false, true);
  EXPECT_EQ(entry.value, 0.0f);
  Rules().relations[0][1] = kRelationHostile;
  owner.soldier().threat_list.SetSide(0);
  // A non-finite position is rejected before any conversion.
  entry.Init(&owner.core, &enemy.core);
  entry.position = Vector3{0.0f, 0.0f, 1e38f * 10.0f};
  entry.sight_time = 5.0f;
  entry.sight_eye = owner.soldier().GetFirePoint(false);
  entry.sight_target = entry.position;
  entry.Evaluate(false, true);
  EXPECT_EQ(entry.value, 0.0f);
}

TEST_F(ThreatListTest, SavedRecordsReadBackIn713BitsWithTheirSightCacheAndAnUnknownCoreRefusesTheRecord) {
  ThreatUnit& owner = Unit(0, 0, 0);
  ThreatUnit& enemy = Unit(1, 0, 5);
  CAIThreatEntry entry;
  entry.Init(&owner.core, &enemy.core);
  entry.value = 3.0f;
  entry.lost_timer = 1.5f;
  entry.ref_count = 200;
  entry.flags = kThreatLost | kThreatShared;
  entry.sight_time = 0.25f;
  EXPECT_EQ(kThreatEntryValueBits, 713u);
  CBitBuffer buffer(4096);
  ASSERT_TRUE(entry.Serialize(buffer, 2));
  const uint32_t refs = buffer.GetPosition();
  ASSERT_TRUE(entry.Serialize(buffer, 4));
  EXPECT_EQ(buffer.GetPosition() - refs, 713u);
  ASSERT_TRUE(buffer.SetPosition(0));
  CAIThreatEntry read;
  read.Init(nullptr, nullptr);
  ASSERT_TRUE(read.Serialize(buffer, 3));
  ASSERT_TRUE(read.Serialize(buffer, 5));
  EXPECT_EQ(read.owner_id, owner.core.entity_id);
  EXPECT_EQ(read.target_id, enemy.core.entity_id);
  EXPECT_EQ(read.value, 3.0f);
  EXPECT_EQ(read.lost_timer, 1.5f);
  EXPECT_EQ(read.ref_count, 200);  // 8 bits without sign
  EXPECT_EQ(read.flags, entry.flags);
  // The sight result stands exactly as long as in the game that was saved.
  EXPECT_EQ(read.sight_time, 0.25f);
  EXPECT_EQ(read.GetChecksum(), entry.GetChecksum());
  // A cache time no game keeps (not a number, past the cache's length) has
  // the sight tested at once.
  for (float damaged : {std::numeric_limits<float>::quiet_NaN(), 7.0f, -1.0f}) {
    entry.sight_time = damaged;
    CBitBuffer again(4096);
    ASSERT_TRUE(entry.Serialize(again, 4));
    ASSERT_TRUE(again.SetPosition(0));
    ASSERT_TRUE(read.Serialize(again, 5));
    EXPECT_EQ(read.sight_time, 0.0f) << damaged;
  }
  // A reference to an object that is not a live core refuses the record.
  CBitBuffer bad(64);
  bad.WriteBool(true);
  bad.WriteBits(0x7FFFFFF0u, CSerializable::IdWidth());
  ASSERT_TRUE(bad.SetPosition(0));
  CAIThreatEntry refused;
  EXPECT_FALSE(refused.Serialize(bad, 3));
}

TEST_F(ThreatListTest, AMemberThreatIsHeldInThreeSharedListsAndReleasedFromOne) {
  ThreatUnit& member = Unit(0, 0, 0);
  ThreatUnit& enemy = Unit(1, 0, 5);
  CAITeam* team = CAIManager::Get().CreateTeam(0, CrcString(0, "Shared"), CrcString(0, "SharedB0"),
                                               CrcString(0, "SharedB1"), nullptr);
  ASSERT_NE(team, nullptr);
  ASSERT_NE(team->buddy_teams[0], nullptr);
  ASSERT_TRUE(team->AddMember(&member.soldier(), true));
  List(enemy);
  member.soldier().threat_list.Update(0.0f, true, false);
  ASSERT_EQ(member.soldier().threat_list.Count(), 1);
  EXPECT_EQ(team->shared_threats.Count(), 1);
  EXPECT_EQ(team->buddy_teams[0]->shared_threats.Count(), 1);
  EXPECT_EQ(team->buddy_teams[1]->shared_threats.Count(), 1);
  // The member's list releases only in its own team's list.
  member.soldier().threat_list.Clear();
  EXPECT_EQ(team->shared_threats.Count(), 0);
  EXPECT_EQ(team->buddy_teams[0]->shared_threats.Count(), 1);
  // A rebuild takes the registered slots' members' entries again.
  team->shared_threats.Rebuild();
  EXPECT_EQ(team->shared_threats.Count(), 0);
}

TEST_F(ThreatListTest, FindBestTargetRetriesLowerHeightsWithinNinetyNinePercentOfTheThreshold) {
  ThreatUnit& owner = Unit(0, 0, 0);
  ThreatUnit& enemy = Unit(1, 0, 10);
  CAIThreatEntry entry;
  entry.Init(&owner.core, &enemy.core);
  entry.position = Vector3{0.0f, 2.05f, 10.0f};
  entry.value = 1.0f;
  owner.soldier().threat_list.Add(entry);
  const Vector3 point{0.0f, 1.0f, 0.0f};
  const Vector3 level{0.0f, 0.0f, 1.0f};
  // Straight ahead at height 1.0: the point 1.05 lower lies on the line.
  const float threshold = 0.9999f;
  EXPECT_EQ(owner.soldier().threat_list.FindBestTarget(threshold, &level, &point, false, false), nullptr);
  EXPECT_NE(owner.soldier().threat_list.FindBestTarget(threshold, &level, &point, false, true), nullptr);
  EXPECT_NE(owner.soldier().threat_list.FindBestTarget(0.9f, &level, &point, false, false), nullptr);
}

TEST_F(ThreatListTest, TheStrongestShotOfAFrameWinsAndTheWindowSumsThem) {
  ThreatUnit& unit = Unit(0, 0, 0);
  CAILeaderRecord& record = unit.soldier().record;
  record.flags |= kRecordWearsUnderFire;
  record.AddStrengthDelta(-0.2f, false);
  record.AddStrengthDelta(-0.5f, false);
  EXPECT_FLOAT_EQ(record.pending_strength, -0.5f);
  EXPECT_FLOAT_EQ(record.window_change, -0.7f);
  record.ApplyStrengthDelta();
  EXPECT_FLOAT_EQ(record.strength, 0.5f);
  // Without wearing under fire only a forced change counts.
  record.flags &= ~uint32_t{kRecordWearsUnderFire};
  record.AddStrengthDelta(-0.3f, false);
  EXPECT_EQ(record.pending_strength, 0.0f);
}

TEST_F(ThreatListTest, SuppressionComesDirectOrAtTheNextShotAndWearsOff) {
  ThreatUnit& unit = Unit(0, 0, 0);
  CAILeaderRecord& record = unit.soldier().record;
  record.RequestSuppression(true, true);
  EXPECT_EQ(record.state, kCommandSuppressed);
  EXPECT_NE(record.flags & kRecordAlerted, 0u);
  EXPECT_FALSE(record.AcceptsFireOrder(Vector3{}, false, true, Vector3{}));
  EXPECT_TRUE(record.AcceptsFireOrder(Vector3{}, true, true, Vector3{}));
  // The timer runs out: back to normal, then engaged while alerted.
  record.alert_timer = 0.0f;
  for (int i = 0; i < 40; ++i) record.Update(1.0f / 30.0f);
  EXPECT_EQ(record.state, kCommandNormal);
  // A pending suppression takes effect when the unit fires.
  record.flags |= kRecordSuppressionPending;
  record.OnFire();
  EXPECT_EQ(record.state, kCommandSuppressed);
  EXPECT_EQ(record.flags & kRecordSuppressionPending, 0u);
}

TEST_F(ThreatListTest, ALeaderRecordSavesIn515BitsAndAStoredFireOrderTravelsWithIt) {
  ThreatUnit& unit = Unit(0, 0, 0);
  CAILeaderRecord& record = unit.soldier().record;
  record.strength = 0.25f;
  record.state = kCommandEngaged;
  CBitBuffer plain(4096);
  ASSERT_TRUE(record.Serialize(plain, 4));
  EXPECT_EQ(plain.GetPosition(), 515u);
  EXPECT_EQ(kLeaderRecordValueBits, 515u);
  AIFireOrder order;
  order.team_handle = 0x1234;
  order.targets[2].position = Vector3{1, 2, 3};
  order.buddy = 1;
  record.StoreLayout(order);
  CBitBuffer buffer(8192);
  ASSERT_TRUE(record.Serialize(buffer, 2));
  ASSERT_TRUE(record.Serialize(buffer, 4));
  ASSERT_TRUE(buffer.SetPosition(0));
  CAILeaderRecord read(&unit.soldier());
  ASSERT_TRUE(read.Serialize(buffer, 3));
  ASSERT_TRUE(read.Serialize(buffer, 5));
  EXPECT_EQ(read.strength, 0.25f);
  EXPECT_EQ(read.state, kCommandEngaged);
  EXPECT_NE(read.flags & kRecordFireOrderStored, 0u);
  EXPECT_EQ(read.stored_order.team_handle, 0x1234u);
  EXPECT_EQ(read.stored_order.targets[2].position.y, 2.0f);
  EXPECT_EQ(read.stored_order.buddy, 1);
  EXPECT_EQ(read.Checksum(), record.Checksum());
}

TEST_F(ThreatListTest, ADirectionalOwnerFiringRoundAWallsEndKeepsTheValueItsExposureWouldCut) {
  ThreatUnit& owner = Unit(0, 0, 0);
  ThreatUnit& enemy = Unit(1, 0, 20);
  CAIThreatList& list = owner.soldier().threat_list;
  list.sensing_flags |= kSenseDirectional;
  list.guard_direction = Vector3{0.0f, 0.0f, 1.0f};
  auto value = [&]() {
    CAIThreatEntry entry;
    entry.Init(&owner.core, &enemy.core);
    entry.Evaluate(true, true);
    return entry.value;
  };
  // Not firing: the alignment, cut by the exposures (the target's, x 0.0001,
  // only while the owner does not fire).
  const float quiet = value();
  EXPECT_GT(quiet, 0.0f);
  // A fire action round a wall's end, standing: the owner fires, and the
  // exposure cuts that apply only to an owner who does not fire go.
  const struct {
    int32_t kind;
    uint32_t options;
    bool firing;
  } cases[] = {
      {CAISoldierFireActionRequest::kCorner, CAISoldierFireActionRequest::kStanding, true},
      {CAISoldierFireActionRequest::kCorner, 0, false},
      {CAISoldierFireActionRequest::kPlain, CAISoldierFireActionRequest::kStanding, false},
  };
  for (const auto& c : cases) {
    CAISoldierFireActionRequest request(&owner.soldier());
    request.kind = c.kind;
    request.options |= c.options | CAISoldierFireActionRequest::kEdgeSideGiven;
    const CAIActionHandle handle = CAISoldierFireAction::Queue(request);
    ASSERT_FALSE(handle.IsNone());
    ASSERT_GE(owner.soldier().AddAction(handle, kChannelKindCode, nullptr, false), 0);
    EXPECT_EQ(AIFindCornerFireAction(&owner.soldier()) != nullptr, c.kind == CAISoldierFireActionRequest::kCorner);
    const float now = value();
    if (c.firing) {
      EXPECT_GE(now, quiet * 1000.0f) << c.kind << " " << c.options;
    } else {
      EXPECT_FLOAT_EQ(now, quiet) << c.kind << " " << c.options;
    }
    owner.soldier().CancelActions(false, nullptr, false, 0, 1);
    CAIActionManager::Get().Step();
    CAIActionManager::Get().Step();
  }
  // A team's close fight needs a leader soldier whose primary target fires
  // back round a wall: none here.
  EXPECT_FALSE(CAILeaderRecord::IsCloseFight(nullptr));
}

TEST_F(ThreatListTest, AVehicleOwnerIgnoresASoldierAtFiveAndValuesOneAtSix) {
  ThreatUnit& enemy5 = Unit(1, 0, 5.5f);
  ThreatUnit& enemy6 = Unit(1, 0, 6.5f);
  CAIVehicle vehicle;
  vehicle.Init(0);
  CCore vehicle_core(0x7E5701FFu, &vehicle);
  vehicle.core = &vehicle_core;
  for (ThreatUnit* enemy : {&enemy5, &enemy6}) {
    CAIThreatEntry entry;
    entry.Init(&vehicle_core, &enemy->core);
    entry.position = enemy->soldier().GetEyePosition();
    entry.Evaluate(false, true);
    if (enemy == &enemy5) {
      EXPECT_EQ(entry.value, 0.0f);
    } else {
      EXPECT_NE(entry.value, 0.0f);
    }
  }
  vehicle.threat_list.Clear();
}

}  // namespace
