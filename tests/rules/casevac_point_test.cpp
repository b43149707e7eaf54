// The casualty-evacuation point's ammunition transfers into a fire team's
// pool (the destination's want limited by the point's stock, only positive
// amounts moving, the stock kept under the unlimited cheat), its kinds by
// supply model, its tests without medic or vehicle, and the manager's point
// list: look-ups, service and its snapshot share.
#include "rules/casevac_point.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/level/level_start.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"

namespace {

constexpr int kRifle = 0;

CCasevacPoint StockedPoint(int32_t count) {
  CCasevacPoint point;
  point.Reset();
  point.always_stocked = 1;
  point.stock.current[kRifle] = point.stock.allotted[kRifle] = count;
  return point;
}

CAmmoPool Pool(int32_t count, int32_t maximum) {
  CAmmoPool pool;
  pool.current[kRifle] = count;
  pool.allotted[kRifle] = maximum;
  return pool;
}

TEST(CasevacPoint, GetTransferableIsTheWantLimitedByTheStock) {
  struct Case {
    int32_t count, maximum, stock;
    bool stocked;
    int kind;
    int32_t expected;
  };
  const Case cases[] = {
      {3, 8, 10, true, kRifle, 5},    // the want
      {0, 30, 12, true, kRifle, 12},  // the stock
      {8, 8, 10, true, kRifle, 0},    // at its maximum
      {0, 0, 10, true, kRifle, 0},    // a maximum of 0 never takes
      {99, 0, 10, true, kRifle, 0},   // above its maximum: nothing (not -89)
      {3, 8, 0, true, kRifle, 0},     // an empty stock
      {3, 8, 10, false, kRifle, 0},   // the point cannot restock
      {3, 8, 10, true, -1, 0},        // no such kind
      {3, 8, 10, true, 18, 0},
  };
  for (const Case& c : cases) {
    CCasevacPoint point = StockedPoint(c.stock);
    point.always_stocked = c.stocked ? 1 : 0;
    const CAmmoPool pool = Pool(c.count, c.maximum);
    EXPECT_EQ(point.GetTransferable(pool, c.kind), c.expected) << c.count << "/" << c.maximum << " " << c.stock;
    EXPECT_EQ(point.HasTransferable(pool, c.kind), c.expected > 0);
  }
}

TEST(CasevacPoint, TransferMovesOnlyPositiveAmounts) {
  CCasevacPoint point = StockedPoint(10);
  CAmmoPool pool = Pool(3, 8);
  EXPECT_EQ(point.Transfer(pool, kRifle), 5);
  EXPECT_EQ(pool.current[kRifle], 8);
  EXPECT_EQ(point.stock.current[kRifle], 5);
  EXPECT_EQ(point.Transfer(pool, kRifle), 0);  // full now

  // A pool above its maximum (a vehicle's 99 rounds with maxima 0) is not
  // drained back into the point, by either transfer.
  CAmmoPool over = Pool(99, 0);
  EXPECT_EQ(point.Transfer(over, kRifle), 0);
  EXPECT_EQ(point.TransferUpTo(over, kRifle, 50), 0);
  EXPECT_EQ(over.current[kRifle], 99);
  EXPECT_EQ(point.stock.current[kRifle], 5);
  EXPECT_EQ(point.stock.allotted[kRifle], 10);

  // TransferUpTo: at most the limit, never a negative limit, and without the
  // restock test.
  CAmmoPool empty = Pool(0, 30);
  point.always_stocked = 0;
  EXPECT_EQ(point.Transfer(empty, kRifle), 0);
  EXPECT_EQ(point.TransferUpTo(empty, kRifle, -4), 0);
  EXPECT_EQ(point.TransferUpTo(empty, kRifle, 2), 2);
  EXPECT_EQ(point.TransferUpTo(empty, kRifle, 100), 3);  // the rest of the stock
  EXPECT_EQ(empty.current[kRifle], 5);
  EXPECT_EQ(point.stock.current[kRifle], 0);
}

TEST(CasevacPoint, UnderTheUnlimitedCheatTheStockDoesNotGoDown) {
  CCasevacPoint point = StockedPoint(10);
  CAmmoPool pool = Pool(3, 8);
  SetUnlimitedAmmo(true);
  EXPECT_EQ(point.RestockPool(pool), 5);
  SetUnlimitedAmmo(false);
  EXPECT_EQ(pool.current[kRifle], 8);
  EXPECT_EQ(point.stock.current[kRifle], 10);
  EXPECT_FALSE(point.CanRestockPool(pool));
}

TEST(CasevacPoint, KindsTestsAndState) {
  EXPECT_EQ(CasevacKindOfModel(CrcString(0, "VH_drv_M923Transport_01")), kCasevacPointTransport);
  EXPECT_EQ(CasevacKindOfModel(CrcString(0, "VH_drv_M923Transport_02")), kCasevacPointTransport);
  EXPECT_EQ(CasevacKindOfModel(CrcString(0, "VH_drv_Humvee_01")), kCasevacPointUtilityVehicle);
  EXPECT_EQ(CasevacKindOfModel(CrcString(0, "VH_drv_Humvee_01_50cal")), kCasevacPointUtilityVehicle);
  EXPECT_EQ(CasevacKindOfModel(CrcString(0, "GB_prp_casevacsupply_01")), kCasevacPointSupplyCrate);
  EXPECT_EQ(CasevacKindOfModel(0x241653DDu), kCasevacPointKind4);
  EXPECT_EQ(CasevacKindOfModel(CrcString(0, "VH_drv_Bus_01")), kCasevacPointPlain);
  EXPECT_EQ(CasevacKindOfModel(0), kCasevacPointPlain);
  CCasevacPoint point;
  point.attendant = 12345;  // any attendant: kind 1
  EXPECT_EQ(point.GetKind(), kCasevacPointAttendant);

  // Nothing serves a bare point; auto heal makes it heal, not restock.
  point.Reset();
  EXPECT_EQ(point.id, -1);
  EXPECT_FALSE(point.CanRestock());
  EXPECT_FALSE(point.CanHeal());
  EXPECT_FALSE(point.HasLiveMedic());
  point.auto_heal = 1;
  EXPECT_TRUE(point.CanHeal());
  EXPECT_FALSE(point.AddWounded(77));  // no live medic
  EXPECT_FALSE(point.IsQueued(77));
  EXPECT_FALSE(point.IsBusy());
  point.AdvanceState();
  point.AdvanceState();
  EXPECT_TRUE(point.IsBusy());  // state 2
  point.position = Vector3{1.0f, 2.0f, 3.0f};
  point.radius = 4.0f;
  point.Reset();
  EXPECT_EQ(point.state, 0);
  EXPECT_EQ(point.auto_heal, 0);
  EXPECT_FLOAT_EQ(point.position.y, 2.0f);
  EXPECT_FLOAT_EQ(point.radius, 4.0f);
}

class CasevacManagerPoints : public ::testing::Test {
 protected:
  void SetUp() override { manager_.SetUpLevel(); }
  void TearDown() override { manager_.ResetLevel(); }
  CCasevacPoint* Add(int32_t id, uint32_t faction, Vector3 at, float radius, bool heals) {
    CCasevacPoint point;
    point.id = id;
    point.faction = faction;
    point.position = at;
    point.radius = radius;
    point.auto_heal = heals ? 1 : 0;
    point.always_stocked = 1;
    point.active = 1;
    return manager_.AddPoint(point);
  }
  CCasevacManager& manager_ = CCasevacManager::Get();
};

TEST_F(CasevacManagerPoints, LookUpsFollowRadiusHeightFactionAndService) {
  Add(0, 1, {0.0f, 0.0f, 0.0f}, 5.0f, false);
  Add(1, 1, {20.0f, 0.0f, 0.0f}, 5.0f, true);
  Add(2, 2, {1.0f, 0.0f, 0.0f}, 5.0f, true);
  ASSERT_EQ(manager_.PointCount(), 3);
  EXPECT_EQ(manager_.FindPoint(1)->id, 1);
  EXPECT_EQ(manager_.FindPoint(9), nullptr);
  EXPECT_EQ(manager_.FindPointAt(1, {3.0f, 1.9f, 0.0f})->id, 0);
  EXPECT_EQ(manager_.FindPointAt(1, {3.0f, 2.5f, 0.0f}), nullptr);  // too far above
  EXPECT_EQ(manager_.FindPointAt(1, {3.0f, -2.5f, 0.0f}), nullptr);
  EXPECT_EQ(manager_.FindPointAt(1, {0.0f, 0.0f, 6.0f}), nullptr);   // outside the radius
  // Point 0 does not heal: the nearest heal point of faction 1 is point 1.
  EXPECT_EQ(manager_.FindNearestHealPoint(1, {0.0f, 0.0f, 0.0f})->id, 1);
  EXPECT_EQ(manager_.FindNearestHealPoint(3, {0.0f, 0.0f, 0.0f}), nullptr);
  EXPECT_EQ(manager_.FindNearestHealPointForTeam(nullptr), nullptr);
  EXPECT_EQ(manager_.FindPointAtForTeam(nullptr, {0.0f, 0.0f, 0.0f}), nullptr);

  // The frame's update: a point that can neither restock nor heal leaves
  // service; one that still restocks stays; fades follow service.
  manager_.FindPoint(0)->always_stocked = 0;
  manager_.UpdatePoints(0.25f);
  EXPECT_EQ(manager_.FindPoint(0)->active, 0);
  EXPECT_EQ(manager_.FindPoint(1)->active, 1);
  EXPECT_FLOAT_EQ(manager_.FindPoint(1)->fade, 0.25f);
  EXPECT_FLOAT_EQ(manager_.FindPoint(0)->fade, 0.0f);
  EXPECT_EQ(manager_.FindPointAt(1, {0.0f, 0.0f, 0.0f}), nullptr);

  EXPECT_TRUE(manager_.RemovePoint(0));
  EXPECT_FALSE(manager_.RemovePoint(0));
  EXPECT_EQ(manager_.PointCount(), 2);
  EXPECT_EQ(manager_.PointAt(0)->id, 1);
  for (int id = 10; id < 10 + CCasevacManager::kMaxPoints; ++id) Add(id, 1, {}, 1.0f, true);
  EXPECT_EQ(manager_.PointCount(), CCasevacManager::kMaxPoints);
  manager_.ResetLevel();
  EXPECT_EQ(manager_.PointCount(), 0);
  EXPECT_EQ(Add(0, 1, {}, 1.0f, true), nullptr);  // no level runs
}

TEST_F(CasevacManagerPoints, PointsSurviveASaveAndAShortShareIsRefused) {
  CCasevacPoint* first = Add(3, 0xABCD0001u, {1.5f, -2.0f, 7.25f}, 6.0f, true);
  first->stock.current[4] = 2;
  first->stock.allotted[4] = 6;
  first->wounded = {101, 202};
  first->trigger = 0x1234u;
  first->cinematics[1] = 0x55u;
  first->fade = 0.5f;
  Add(4, 0xABCD0002u, {0.0f, 0.0f, 0.0f}, 2.0f, false)->supply_object = 909;
  CBitBuffer buffer(2048);
  for (int pass = 0; pass <= 4; pass += 2) ASSERT_TRUE(manager_.Serialize(buffer, pass));
  const uint32_t written = buffer.GetPosition();

  manager_.ResetLevel();
  manager_.SetUpLevel();
  ASSERT_TRUE(buffer.SetPosition(0));
  for (int pass = 1; pass <= 5; pass += 2) ASSERT_TRUE(manager_.Serialize(buffer, pass));
  EXPECT_EQ(buffer.GetPosition(), written);
  ASSERT_EQ(manager_.PointCount(), 2);
  const CCasevacPoint* read = manager_.FindPoint(3);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->faction, 0xABCD0001u);
  EXPECT_FLOAT_EQ(read->position.z, 7.25f);
  EXPECT_FLOAT_EQ(read->radius, 6.0f);
  EXPECT_FLOAT_EQ(read->fade, 0.5f);
  EXPECT_EQ(read->wounded, (std::vector<uint32_t>{101, 202}));
  EXPECT_EQ(read->stock.current[4], 2);
  EXPECT_EQ(read->stock.allotted[4], 6);
  EXPECT_EQ(read->trigger, 0x1234u);
  EXPECT_EQ(read->cinematics[1], 0x55u);
  EXPECT_EQ(read->auto_heal, 1);
  EXPECT_EQ(manager_.FindPointByObject(909)->id, 4);

  // Every cut of the share is refused, and the points stay as they were.
  CBitBuffer saved(2048);
  manager_.Serialize(saved, 4);
  ASSERT_EQ(written % 8, 0u);
  for (uint32_t cut : {0u, 4u, 5u, 25u, written / 8 - 1}) {
    CBitBuffer short_share(cut);
    saved.SetPosition(0);
    for (uint32_t byte = 0; byte < cut; ++byte) short_share.WriteBits(saved.ReadBits(8), 8);
    short_share.SetPosition(0);
    EXPECT_FALSE(manager_.Serialize(short_share, 5)) << cut;
    EXPECT_EQ(manager_.PointCount(), 2) << cut;
    EXPECT_FLOAT_EQ(manager_.FindPoint(3)->radius, 6.0f) << cut;
  }
  // A share that counts more points than the manager holds.
  CBitBuffer too_many(64);
  too_many.WriteBits(0, 32);
  too_many.WriteByte(CCasevacManager::kMaxPoints + 1);
  too_many.SetPosition(0);
  EXPECT_FALSE(manager_.Serialize(too_many, 5));
  EXPECT_EQ(manager_.PointCount(), 2);
}

TEST_F(CasevacManagerPoints, ASavedPointPlacedWhereNoNumberIsRefusesTheShare) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Vector3 position;
    float radius;
    float fade;
  } cases[] = {{"a position that is no number", {nan, 0.0f, 0.0f}, 3.0f, 0.0f},
               {"an endless position", {0.0f, 0.0f, -inf}, 3.0f, 0.0f},
               {"an endless radius", {0.0f, 0.0f, 0.0f}, inf, 0.0f},
               {"a negative radius", {0.0f, 0.0f, 0.0f}, -1.0f, 0.0f},
               {"a fade above 1", {0.0f, 0.0f, 0.0f}, 3.0f, 1.5f},
               {"a fade that is no number", {0.0f, 0.0f, 0.0f}, 3.0f, nan}};
  for (const Case& c : cases) {
    manager_.ResetLevel();
    manager_.SetUpLevel();
    CCasevacPoint* bad = Add(7, 1, c.position, c.radius, true);
    ASSERT_NE(bad, nullptr);
    bad->fade = c.fade;
    CBitBuffer buffer(2048);
    ASSERT_TRUE(manager_.Serialize(buffer, 4));
    manager_.ResetLevel();
    manager_.SetUpLevel();
    Add(8, 1, {1.0f, 0.0f, 1.0f}, 2.0f, true);
    ASSERT_TRUE(buffer.SetPosition(0));
    EXPECT_FALSE(manager_.Serialize(buffer, 5)) << c.what;
    // The point held before the load stays.
    ASSERT_EQ(manager_.PointCount(), 1) << c.what;
    EXPECT_EQ(manager_.PointAt(0)->id, 8) << c.what;
  }
}

}  // namespace
