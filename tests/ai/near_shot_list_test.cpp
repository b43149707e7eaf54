#include "ai/near_shot_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "ai/near_shot_notice.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/message_handler.h"
#include "hud/hud_services.h"
#include "rules/rules_services.h"
#include "world/game_object.h"

namespace {

class Hud : public CMessageListener {
 public:
  int Receive(CMessage& message) override {
    if (message.typeId == kNearShotHudMessageType)
      soldiers.push_back(static_cast<NearShotHudMessage&>(message).soldierId);
    return 4;
  }
  std::vector<uint32_t> soldiers;
};

// An AI soldier standing at a point, on its own unit.
struct Placed {
  explicit Placed(const Vector3& at) {
    unit.SetPosition(at);
    soldier.SetUnit(&unit);
    soldier.Init(0);
  }
  CGameObject unit;
  CAISoldier soldier;
};

class NearShotTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHud = 0x7E000001;
  void SetUp() override {
    CNearShotList::Get().Empty();
    CSideRelations::Get().near_shot_radius = 2.0f;
    // The notices go to the HUD's receiver id; the test stands in for it.
    hud_id_ = CHUDController::Get().listener_id;
    CHUDController::Get().listener_id = kHud;
    ASSERT_TRUE(CMessageDispatcher::Get().RegisterReceiver(hud_, kHud));
  }
  void TearDown() override {
    placed_.clear();
    // The soldiers took scan tickets of the action table.
    CAIActionManager::Get().Teardown();
    CMessageDispatcher::Get().UnregisterReceiver(kHud);
    CHUDController::Get().listener_id = hud_id_;
  }
  CAISoldier& Place(const Vector3& at) {
    placed_.push_back(std::make_unique<Placed>(at));
    return placed_.back()->soldier;
  }
  Hud hud_;
  uint32_t hud_id_ = 0;
  std::vector<std::unique_ptr<Placed>> placed_;
};

TEST_F(NearShotTest, SoldiersJoinWithWeightZeroAndLeaveWhenTheyGo) {
  EXPECT_EQ(CNearShotList::Get().Count(), 0);
  {
    CAISoldier first;
    CAISoldier second;
    EXPECT_EQ(CNearShotList::Get().Count(), 2);
    const NearShotEntry& entry = CNearShotList::Get().Entries().Head()->value;
    EXPECT_EQ(entry.soldier, &first);
    EXPECT_EQ(entry.weight, 0.0f);
  }
  EXPECT_EQ(CNearShotList::Get().Count(), 0);
}

TEST_F(NearShotTest, TellsOnlyNearbySoldiersOtherThanTheShooter) {
  // The shot runs along x at z = 0; the target (soldier 1) stands at x = 10.
  CAISoldier& target = Place({10, 0, 0});
  CAISoldier& near = Place({11, 0, 1});       // near the target and the shot: told
  CAISoldier& shooter = Place({10, 0, 1});    // the shooter's own soldier
  CAISoldier& far = Place({14, 0, 0.5f});     // 4 units from the target: not considered
  CAISoldier& down = Place({9.5f, 0, 0.5f});  // down
  down.down = true;
  CAISoldier& aside = Place({8, 0, 3});  // near the target, but the shot passes 3 away
  CAISoldier no_unit;                    // on no unit: not in the world
  (void)far;
  (void)aside;
  EXPECT_EQ(CNearShotList::Get().Count(), 7);

  const Vector3 muzzle{0, 0, 0}, impact{20, 0, 0};
  EXPECT_TRUE(NotifyNearShot(CNearShotList::Get(), &shooter, target.GetUnit(), &muzzle, &impact, 0.0f, 1.0f));
  EXPECT_EQ(target.near_shots, 1u);
  EXPECT_EQ(near.near_shots, 1u);
  EXPECT_EQ(near.near_shot_suppression, 1.0f);
  for (const CAISoldier* other : {&shooter, &far, &down, &aside}) EXPECT_EQ(other->near_shots, 0u);
  EXPECT_EQ(no_unit.near_shots, 0u);
  EXPECT_EQ(hud_.soldiers, (std::vector<uint32_t>{target.unique_id, near.unique_id}));
}

TEST_F(NearShotTest, NobodyIsToldWithoutAnActiveTarget) {
  CAISoldier& target = Place({10, 0, 0});
  CAISoldier& near = Place({11, 0, 1});
  const Vector3 muzzle{0, 0, 0}, impact{20, 0, 0};
  EXPECT_FALSE(NotifyNearShot(CNearShotList::Get(), nullptr, nullptr, &muzzle, &impact, 0, 1));
  target.down = true;
  EXPECT_FALSE(NotifyNearShot(CNearShotList::Get(), nullptr, target.GetUnit(), &muzzle, &impact, 0, 1));
  EXPECT_EQ(near.near_shots, 0u);
  EXPECT_TRUE(hud_.soldiers.empty());

  CNearShotList empty;
  target.down = false;
  EXPECT_FALSE(NotifyNearShot(empty, nullptr, target.GetUnit(), &muzzle, &impact, 0, 1));
}

}  // namespace
