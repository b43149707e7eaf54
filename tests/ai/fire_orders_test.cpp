// The fire orders of the AI manager: the team fire order and the automatic
// fire it queues, the precision shot, the soldier fire order and the corner
// fire order, and the fire order a suppressed team keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/fire_order_test_support.h"
#include "net/game_order_messages.h"
#include "world/ammo_pool.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/core.h"

namespace {

// Event ids as the manager records them in last_fire_order. Their order counts: an accepted team
// order has to record kVOAck first and kVOAckSecond after it.
constexpr uint32_t kVORefused = 0xd57a32a8u;
constexpr uint32_t kVOAck = 0x97f38bc7u;
constexpr uint32_t kVOAckSecond = 0x5d8e2787u;
constexpr uint32_t kVOLineBlocked = 0x7903df66u;

class FireOrdersTest : public FireOrderTest {
 protected:
  // Each core was built with a pointer to a soldier of the fixture, so the cores are released
  // before the base class takes its actors and level down. Left to the destructor, they would go
  // only after that.
  void TearDown() override {
    cores_.clear();
    FireOrderTest::TearDown();
  }

  // Alpha in room A, facing the doorway, with three members.
  CAITeam* Alpha() {
    // All three members get places well inside room A (x 3 to 5, z 2 to 3), away from the doorway
    // at x 10.
    LoadNav(kDoorwayRooms);
    return TeamAt({{4, {5, 0, 2}}, {3, {4, 0, 3}}, {2, {3, 0, 2}}});
  }
  // Builds an order the manager accepts for a normal team, so a test has to spoil only the one
  // field it is about. The team travels as a handle, not a pointer. The target at z 30 lies far
  // beyond the room's edge at z 10, in the order's own direction.
  FireOrderMessage Order(CAITeam* team, int32_t buddy) {
    FireOrderMessage message;
    message.typeId = FireOrderMessageType().Id();
    message.request.suppress = 1;
    message.request.word = 1;
    message.request.team_handle = CActorHandle::FromActor(team);
    message.request.buddy = buddy;
    message.request.targets[0].position = Vector3{5, 1, 30};
    message.request.targets[0].direction = Vector3{0, 0, 1};
    return message;
  }
  // A precision shot of mode 0 by the soldier, aimed east from just west of
  // the origin at eye height.
  static PrecisionShotMessage EastwardShot(const CAISoldier& shooter) {
    // The view point is one metre behind a shooter placed at the origin. A wall at x 1.9 is
    // therefore 1.9 from the soldier but 2.9 from the view point, which shows that the limit of
    // two counts from the soldier.
    PrecisionShotMessage shot;
    shot.typeId = PrecisionShotMessageType().Id();
    shot.unit = shooter.GetUnit();
    shot.shot_kind = 0;
    shot.view_point = Vector3{-1, 1.9f, 0};
    shot.direction = Vector3{1, 0, 0};
    return shot;
  }
  std::vector<uint32_t> Voices() const {
    const CAIManager::FireOrderRecord& record = CAIManager::Get().last_fire_order;
    // The copy stops after four entries even if the count is higher, and a silent order gives an
    // empty list.
    return std::vector<uint32_t>(record.voice_events, record.voice_events + std::min(record.voice_count, 4));
  }
  // An enemy soldier standing in room B (indoors) with its core.
  CCore* IndoorEnemy(int32_t point_class) {
    // The region is assigned by hand along with the position, and B is the region with flags 0x2.
    // The fixture keeps ownership of the core, so the returned pointer holds until TearDown.
    CAISoldier& enemy = NewSoldier();
    enemy.side = 1;
    enemy.GetUnit()->SetPosition(Vector3{15, 0, 5});
    enemy.nav_region = Region("B");
    enemy.point_class = point_class;
    cores_.push_back(std::make_unique<CCore>(0, &enemy));
    return cores_.back().get();
  }

  std::vector<std::unique_ptr<CCore>> cores_;
};

enum class Setup { kPlain, kCinematic, kSuppressed, kBadBuddy, kWindowEnemy, kDoorEnemy, kFriendAtWindow };

// The answer alone does not tell whether an order took effect: a suppressed team also answers 3
// while nothing is queued. That is why the action and the voices are listed separately.
struct OrderCase {
  const char* name;
  Setup setup;
  int answer;
  const char* action;  // the class queued on the team, or null
  std::vector<uint32_t> voices;
};

class TeamFireOrderCases : public FireOrdersTest, public ::testing::WithParamInterface<OrderCase> {};

// Starts from the acceptable order, changes one condition, and then compares the answer, the full
// voice list and the action found through the recorded handle.
TEST_P(TeamFireOrderCases, AnswerQueueAndSpeakAsTheTeamAllows) {
  const OrderCase& c = GetParam();
  CAITeam* team = Alpha();
  FireOrderMessage message = Order(team, -1);
  switch (c.setup) {
    case Setup::kCinematic:
      // No cinematic runs here, since the fixture sets cinematic_running to 0. The cleared team
      // flag by itself has to bring answer 4.
      team->team_flags &= ~uint32_t{kTeamFlag9};
      break;
    case Setup::kSuppressed:
      team->GetLeaderRecord().state = kCommandSuppressed;
      break;
    case Setup::kBadBuddy:
      message.request.buddy = 2;
      break;
    case Setup::kWindowEnemy:
      message.request.station_core = IndoorEnemy(3);
      break;
    case Setup::kDoorEnemy:
      message.request.station_core = IndoorEnemy(1);
      break;
    case Setup::kFriendAtWindow: {
      // Repeats the window case and changes nothing but the side, so the fall back to automatic
      // fire can only come from the side check.
      message.request.station_core = IndoorEnemy(3);
      message.request.station_core->GetAIActor()->side = team->side;
      break;
    }
    case Setup::kPlain:
      break;
  }
  // Read after the switch because the cinematic case changes the flags itself; an earlier copy
  // would differ even when the manager touched nothing.
  const uint32_t flags_before = team->team_flags;
  EXPECT_EQ(CAIManager::Get().OnFireOrder(message), c.answer);
  EXPECT_EQ(Voices(), c.voices);
  const CAIAction* queued = Table().Find(CAIManager::Get().last_fire_order.action);
  if (c.action == nullptr) {
    EXPECT_EQ(queued, nullptr);
    EXPECT_EQ(team->team_flags, flags_before);
    return;
  }
  ASSERT_NE(queued, nullptr);
  EXPECT_STREQ(queued->GetClassName(), c.action);
  // Added to the team on its own kind's lists.
  EXPECT_EQ(team->GetActionChannel(queued) / 2, 0);
}

// The window and door rows differ only in the point class. Class 3 turns the order into a silent
// cover-window action, while class 1 leaves it an automatic fire with both acknowledgements.
INSTANTIATE_TEST_SUITE_P(
    Orders, TeamFireOrderCases,
    ::testing::Values(
        OrderCase{"Accepted", Setup::kPlain, 3, "CAITeamAutoFireAction", {kVOAck, kVOAckSecond}},
        OrderCase{"DuringACinematic", Setup::kCinematic, 4, nullptr, {}},
        OrderCase{"Suppressed", Setup::kSuppressed, 3, nullptr, {kVORefused}},
        OrderCase{"BuddyIndexOutOfRange", Setup::kBadBuddy, 3, nullptr, {}},
        OrderCase{"EnemyAtAWindowIndoors", Setup::kWindowEnemy, 3, "CAITeamCoverWindowAction", {}},
        OrderCase{"EnemyIndoorsAwayFromAWindow", Setup::kDoorEnemy, 3, "CAITeamAutoFireAction", {kVOAck, kVOAckSecond}},
        OrderCase{"OwnSideAtAWindowIsNoTarget", Setup::kFriendAtWindow, 3, "CAITeamAutoFireAction",
                  {kVOAck, kVOAckSecond}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(FireOrdersTest, ASuppressedTeamKeepsTheOrderByIdAndDropsATargetThatIsGone) {
  CAITeam* team = Alpha();
  FireOrderMessage message = Order(team, -1);
  auto* target = new CGameObject;
  // The stored order finds its objects again by id, so the target needs one before the order is
  // given.
  CSerializable::AssignId(target, 0x4242);
  message.request.targets[1].unit = target;
  message.request.unit = Member(3)->GetUnit();
  team->GetLeaderRecord().state = kCommandSuppressed;
  ASSERT_EQ(CAIManager::Get().OnFireOrder(message), 3);
  CAILeaderRecord& record = team->GetLeaderRecord();
  ASSERT_NE(record.flags & kRecordFireOrderStored, 0u);
  EXPECT_EQ(record.stored_order.Resolve().targets[1].unit, target);
  // With the object gone its id no longer resolves, so the next Resolve must give null rather than
  // the old pointer, while the soldier's unit and the team handle still come back.
  delete target;
  const AIFireOrder again = record.stored_order.Resolve();
  EXPECT_EQ(again.targets[1].unit, nullptr);
  EXPECT_EQ(again.unit, Member(3)->GetUnit());
  EXPECT_EQ(again.team_handle, message.request.team_handle);
  // Once orders are accepted again the record gives it back.
  record.state = kCommandNormal;
  record.Update(0.033f);
  EXPECT_EQ(record.flags & kRecordFireOrderStored, 0u);
}

TEST_F(FireOrdersTest, TheAutomaticFireQueuesTheTeamFireWithTheChosenMembersSlots) {
  CAITeam* team = Alpha();
  FireOrderMessage message = Order(team, -1);
  ASSERT_EQ(CAIManager::Get().OnFireOrder(message), 3);
  auto* automatic = FindOn<CAITeamAutoFireAction>(*team);
  ASSERT_NE(automatic, nullptr);
  // The team-fire mark is on while the order waits.
  EXPECT_NE(Member(4)->flag_b & CAISoldier::kFlagTeamFire, 0u);
  // Start is called by hand in place of the action's turn. It queues the team fire and is finished
  // at once, leaving queued_fire as the link to the new action.
  EXPECT_TRUE(automatic->Start());
  EXPECT_TRUE(automatic->IsFinished());
  auto* fire = FindOn<CAITeamFireAction>(*team);
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(Table().Find(automatic->queued_fire), fire);
  // The order's second word 1 asks for two shooters: their slots have fire
  // data along the order's direction, the third's has none.
  int with_data = 0;
  for (const CAIPositionRecord& slot : fire->GetRequest().records) {
    if ((slot.flags & kFireSlotData) == 0) continue;
    ++with_data;
    EXPECT_FLOAT_EQ(slot.facing.z, 1.0f);
    EXPECT_NE(slot.object, nullptr);
  }
  EXPECT_EQ(with_data, 2);
  // Sector fire of mode 1 may fire round corners.
  EXPECT_NE(fire->GetRequest().options & kTeamFireCorner, 0u);
}

struct ShotCase {
  float wall;  // x of the wall's near face
  int answer;
  bool queued;
};

class PrecisionShotCases : public FireOrdersTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(PrecisionShotCases, AreRefusedWhenTheOwnLineIsBlockedWithinTwo) {
  const ShotCase& c = GetParam();
  CAITeam* team = Alpha();
  (void)team;
  CAISoldier* shooter = Member(3);
  shooter->GetUnit()->SetPosition(Vector3{0, 0, 0});
  // The box reaches half a metre either side of its centre, so its near face lies exactly at
  // c.wall: for 1.9 the centre is 2.4 and the box spans 1.9 to 2.9. Its height from -1 to 5 covers
  // the shot at 1.9.
  AddBox(Vector3{c.wall + 0.5f, 2, 0}, Vector3{0.5f, 3, 3});
  PrecisionShotMessage shot = EastwardShot(*shooter);
  EXPECT_EQ(CAIManager::Get().OnPrecisionShot(shot), c.answer);
  const std::vector<uint32_t> voices = Voices();
  ASSERT_FALSE(voices.empty());
  // Only the last event is compared, as others may come before it. It must be the blocked-line
  // voice exactly when no fire was queued.
  EXPECT_EQ(voices.back() == kVOLineBlocked, !c.queued);
  EXPECT_EQ(FindOn<CAISoldierFireAction>(*shooter) != nullptr, c.queued);
}

// The first two rows bracket the limit: 1.9 is refused and exactly 2.0 passes. The answer is 3 in
// both, so only the queue and the voice tell them apart.
INSTANTIATE_TEST_SUITE_P(Walls, PrecisionShotCases,
                         ::testing::Values(ShotCase{1.9f, 3, false}, ShotCase{2.0f, 3, true},
                                           ShotCase{6.0f, 3, true}));

struct StockCase {
  const char* name;
  int32_t weapon_id;
  int32_t rounds;  // of the weapon in the team's pool
  bool queued;
  uint32_t voice;  // the last voice event
};

class PrecisionStockCases : public FireOrdersTest, public ::testing::WithParamInterface<StockCase> {};

TEST_P(PrecisionStockCases, RefuseAnEmptyStockAndAnEmptyPoolOfPooledRounds) {
  const StockCase& c = GetParam();
  CAITeam* team = Alpha();
  CAISoldier* shooter = Member(3);
  shooter->GetUnit()->SetPosition(Vector3{0, 0, 0});
  CWeapon weapon(c.weapon_id);
  ASSERT_NE(weapon.record, nullptr);
  // With magazine and launcher both at zero, the team's pool is the only place left for rounds.
  weapon.magazineCount = 0;
  weapon.launcherLoaded = 0;
  shooter->GetUnit()->weapon = &weapon;
  CAmmoPool pool;
  // The pool is filled under the weapon's own ammo kind. The second argument is true for a weapon
  // whose record has a negative bullet ammo kind.
  pool.Set(GetAmmoKind(c.weapon_id, weapon.record->bulletAmmoKind < 0), c.rounds);
  team->SetAmmoPool(&pool, false);
  PrecisionShotMessage shot = EastwardShot(*shooter);
  EXPECT_EQ(CAIManager::Get().OnPrecisionShot(shot), 3);
  const std::vector<uint32_t> voices = Voices();
  ASSERT_FALSE(voices.empty());
  EXPECT_EQ(voices.back(), c.voice);
  EXPECT_EQ(FindOn<CAISoldierFireAction>(*shooter) != nullptr, c.queued);
  // The pool and the weapon are locals of this test, while the team and the unit live on until
  // TearDown, so both pointers are taken back first.
  team->SetAmmoPool(nullptr, false);
  shooter->GetUnit()->weapon = nullptr;
}

// The last row is the counterexample: weapon 1 has no rounds in magazine or pool and its shot is
// still queued, so an empty stock refuses only some weapons.
INSTANTIATE_TEST_SUITE_P(
    Stocks, PrecisionStockCases,
    ::testing::Values(StockCase{"PrecisionEmpty", CWeapon::kM82A1, 0, false, 0x864cea29u},
                      StockCase{"PrecisionStocked", CWeapon::kM82A1, 5, true, 0x720f3cbcu},
                      StockCase{"PooledLauncherEmpty", 19, 0, false, 0x458c10f0u},
                      StockCase{"PooledLauncherStocked", 19, 2, true, 0xfd0e2cd1u},
                      StockCase{"RifleWithoutRounds", 1, 0, true, 0xb56d80a6u}),
    [](const ::testing::TestParamInfo<StockCase>& info) { return std::string(info.param.name); });

TEST_F(FireOrdersTest, APrecisionShotOfAnUnknownModeIsRefusedAndModeThreeStopsOnlyAPrecisionFire) {
  Alpha();
  CAISoldier* shooter = Member(2);
  PrecisionShotMessage shot;
  shot.unit = shooter->GetUnit();
  shot.direction = Vector3{1, 0, 0};
  shot.shot_kind = 4;
  EXPECT_EQ(CAIManager::Get().OnPrecisionShot(shot), 4);
  // No fire is queued at this point, so mode 3 finds nothing to stop. It still answers 3, unlike
  // the unknown mode's 4, and must not queue a fire of its own.
  shot.shot_kind = 3;
  EXPECT_EQ(CAIManager::Get().OnPrecisionShot(shot), 3);
  EXPECT_EQ(FindOn<CAISoldierFireAction>(*shooter), nullptr);
}

TEST_F(FireOrdersTest, ASoldierFireOrderWithANonFiniteRayIsDroppedAndAFiniteOneFires) {
  Alpha();
  CAISoldier* shooter = Member(3);
  SmartFireMessage order;
  order.typeId = SmartFireMessageType().Id();
  order.unit = shooter->GetUnit();
  order.form = 1;
  // Words 3 to 5 are the place Alpha() gives this soldier, (4, 0, 3), raised to 1.9, and words 6
  // to 8 point along z.
  const float aim[13] = {5, 1, 9, 4, 1.9f, 3, 0, 0, 1, 0, 0, 0, 1};
  for (int bad : {3, 7, 12}) {
    // All words are refilled on each pass, so exactly one is bad at a time: NaN in word 3 or 7,
    // infinity in word 12. The answer stays 3 for a dropped order, so the missing action is the
    // real check.
    for (int i = 0; i < 13; ++i) order.words[i] = aim[i];
    order.words[bad] = bad == 12 ? std::numeric_limits<float>::infinity() : std::nanf("");
    EXPECT_EQ(CAIManager::Get().OnSoldierFire(order), 3);
    EXPECT_EQ(FindOn<CAISoldierSmartFireAction>(*shooter), nullptr) << "word " << bad;
  }
  // Word 12 still holds infinity from the last pass and has to be restored before the good order.
  for (int i = 0; i < 13; ++i) order.words[i] = aim[i];
  EXPECT_EQ(CAIManager::Get().OnSoldierFire(order), 3);
  EXPECT_NE(FindOn<CAISoldierSmartFireAction>(*shooter), nullptr);
  EXPECT_EQ(Voices(), std::vector<uint32_t>{kVOAck});
}

TEST_F(FireOrdersTest, ASoldierWithoutATeamFiresAndStopsNoCinematic) {
  LoadNav(kCornerRoom);
  CAISoldier& loner = NewSoldier();
  loner.GetUnit()->SetPosition(Vector3{5, 0, 5});
  SmartFireMessage order;
  order.unit = loner.GetUnit();
  order.form = 0;
  order.words[0] = 5;
  order.words[2] = 9;
  // The bit is set beforehand so that its clearing by the form 0 order can be seen.
  loner.flag_a |= 1u << 16;
  EXPECT_EQ(CAIManager::Get().OnSoldierFire(order), 3);
  EXPECT_EQ(loner.flag_a & (1u << 16), 0u);
  order.form = 1;
  order.words[12] = 1.0f;
  order.words[8] = 1.0f;
  EXPECT_EQ(CAIManager::Get().OnSoldierFire(order), 3);
  EXPECT_NE(FindOn<CAISoldierSmartFireAction>(loner), nullptr);
}

TEST_F(FireOrdersTest, ACornerFireOrderTakesADirectionAndLeansRoundTheCornerTowardsIt) {
  LoadNav(kCornerRoom);
  CAISoldier& soldier = NewSoldier();
  soldier.GetUnit()->SetPosition(Vector3{8, 0, 1});
  // Both soldiers get the same order word and the same place, which leaves the direction as the
  // only difference between the two orders.
  soldier.order_word = 3;
  // Past the south wall's east end, toward the south-east.
  const Vector3 past_the_corner{0.6f, 0.0f, -0.8f};
  EXPECT_EQ(CAIManager::Get().OnCornerFire(soldier.GetUnit(), past_the_corner), 3);
  auto* fire = FindOn<CAISoldierFireAction>(soldier);
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->GetRequest().kind, CAISoldierFireActionRequest::kCorner);
  ASSERT_NE(fire->GetRequest().corner_cell, nullptr);
  EXPECT_TRUE(fire->GetRequest().corner_side);
  // Into the room there is no corner to lean round.
  CAISoldier& other = NewSoldier();
  // A second soldier is needed because the first already carries a fire action, which FindOn would
  // return.
  other.GetUnit()->SetPosition(Vector3{8, 0, 1});
  other.order_word = 3;
  EXPECT_EQ(CAIManager::Get().OnCornerFire(other.GetUnit(), Vector3{0, 0, 1}), 3);
  EXPECT_EQ(FindOn<CAISoldierFireAction>(other), nullptr);
}

}  // namespace
