/*
 * Fires simulated shots through NotifyNearShot and records who hears of them. The fixture installs
 * a FakeAI as the near-shot listener and registers a Hud with the message dispatcher, so one call
 * leaves traces in two places that the tests compare. Tests put soldiers in the fake's map and
 * their ids in the list, and the notifier then asks the fake for actors, positions and state. The
 * listener and the receiver registration outlive a single test, so TearDown has to undo what SetUp
 * did.
 */
#include "core/math/near_shot_list.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ai/near_shot_listener.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/message_handler.h"

namespace {

// Soldiers with ids 1, 2, ... whose actors are 101, 102, ...
class FakeAI : public CNearShotListener {
 public:
  struct Soldier {
    Vector3 position;
    bool hasActor = true;
    bool down = false;
  };
  uint32_t ActorOfSoldier(uint32_t id) override {
    auto it = soldiers.find(id);
    // Gives 0 both for an id that is not in the map and for a soldier whose hasActor is false; ids
    // 8 and 5 in the first test cover the two cases.
    return it != soldiers.end() && it->second.hasActor ? 100 + id : 0;
  }
  // Here at() throws for an actor without a soldier. Actor 0 wraps to a huge key, so asking about
  // an absent shooter or target would fail the test instead of passing unnoticed.
  bool IsOutOfAction(uint32_t actor) override { return soldiers.at(actor - 100).down; }
  float UnitsDistanceSquared(uint32_t a, uint32_t b) override {
    const Vector3 p = ActorPosition(a), q = ActorPosition(b);
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
  }
  Vector3 ActorPosition(uint32_t actor) override { return soldiers.at(actor - 100).position; }
  float NearShotRadius() override { return 2.0f; }
  void OnNearShot(uint32_t soldier, const NearShotNotice& notice) override {
    told.push_back(soldier);
    notices.push_back(notice);
  }
  uint32_t HudReceiverId() override { return kHud; }

  static constexpr uint32_t kHud = 0x7E000001;
  std::map<uint32_t, Soldier> soldiers;
  std::vector<uint32_t> told;
  std::vector<NearShotNotice> notices;
};

class Hud : public CMessageListener {
 public:
  int Receive(CMessage& message) override {
    // The cast below is valid only once the type id has matched; other messages are ignored.
    if (message.typeId == kNearShotHudMessageType)
      soldiers.push_back(static_cast<NearShotHudMessage&>(message).soldierId);
    return 4;
  }
  std::vector<uint32_t> soldiers;
};

class NearShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetNearShotListener(&ai_);
    list_.Clear();
    ASSERT_TRUE(CMessageDispatcher::Get().RegisterReceiver(hud_, FakeAI::kHud));
  }
  // Runs even when the ASSERT in SetUp fails. Both registrations refer to members of this fixture,
  // so they must end before ai_ and hud_ are destroyed.
  void TearDown() override {
    CMessageDispatcher::Get().UnregisterReceiver(FakeAI::kHud);
    SetNearShotListener(previous_);
    list_.Empty();
  }
  FakeAI ai_;
  Hud hud_;
  CNearShotList list_;
  CNearShotListener* previous_ = nullptr;
};

TEST_F(NearShotTest, TellsOnlyNearbySoldiersOtherThanTheShooter) {
  // The shot runs along x at z = 0; the target (soldier 1) stands at x = 10.
  ai_.soldiers[1] = {{10, 0, 0}};
  ai_.soldiers[2] = {{11, 0, 1}};                      // near the target and the shot: told
  ai_.soldiers[3] = {{10, 0, 1}};                      // the shooter's own soldier
  ai_.soldiers[4] = {{14, 0, 0.5f}};                   // 4 units from the target: not considered
  ai_.soldiers[5] = {{10.5f, 0, 1}, false};            // no actor
  ai_.soldiers[6] = {{9.5f, 0, 0.5f}, true, true};     // down
  ai_.soldiers[7] = {{8, 0, 3}};                       // near the target, but the shot passes 3 away
  for (uint32_t id = 1; id <= 8; ++id) list_.Add(id);  // 8 is gone already
  EXPECT_EQ(list_.Count(), 8);

  const Vector3 muzzle{0, 0, 0}, impact{20, 0, 0};
  // Actor 103 is soldier 3, the shooter, and 101 is soldier 1, the target. The target is told as
  // well, and the vector comparison also fixes the order, here the order of adding.
  EXPECT_TRUE(NotifyNearShot(list_, 103, 101, &muzzle, &impact, 0.0f, 1.0f));
  EXPECT_EQ(ai_.told, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(hud_.soldiers, (std::vector<uint32_t>{1, 2}));
  ASSERT_EQ(ai_.notices.size(), 2u);
  const NearShotNotice& n = ai_.notices[1];
  // Soldier 2 at (11, 0, 1) projects onto the shot at (11, 0, 0), one unit away and so inside the
  // radius of 2.
  EXPECT_EQ(n.nearestPoint.x, 11.0f);
  EXPECT_EQ(n.nearestPoint.z, 0.0f);
  EXPECT_EQ(n.shooter, 103u);
  EXPECT_EQ(n.actor, 102u);
  EXPECT_EQ(n.value2, 1.0f);
}

TEST_F(NearShotTest, NobodyIsToldWithoutAnActiveTarget) {
  ai_.soldiers[1] = {{10, 0, 0}};
  ai_.soldiers[2] = {{11, 0, 1}};
  list_.Add(1);
  list_.Add(2);
  const Vector3 muzzle{0, 0, 0}, impact{20, 0, 0};
  // Target actor 0 means there is no target, so nobody is told although both soldiers stand close
  // to the shot.
  EXPECT_FALSE(NotifyNearShot(list_, 0, 0, &muzzle, &impact, 0, 1));
  ai_.soldiers[1].down = true;
  EXPECT_FALSE(NotifyNearShot(list_, 0, 101, &muzzle, &impact, 0, 1));
  EXPECT_TRUE(ai_.told.empty());
  EXPECT_TRUE(hud_.soldiers.empty());

  CNearShotList empty;
  // The target is active again, so the empty list alone must account for the false result.
  ai_.soldiers[1].down = false;
  EXPECT_FALSE(NotifyNearShot(empty, 0, 101, &muzzle, &impact, 0, 1));
}

}  // namespace
