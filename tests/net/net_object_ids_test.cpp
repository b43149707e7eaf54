/*
 * Checks the table that gives actors their network ids. Constructing an actor takes the next id
 * and destroying it removes the entry, but the counter moves on until a reset. The table is one
 * shared instance, so the fixture resets it around each test.
 */
#include "net/net_object_ids.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_actor.h"

namespace {

class TestActor final : public CAIActor {
 public:
  TestActor() : CAIActor(0u) {}
  bool IsReady(uint32_t) const override { return true; }
};

class NetObjectIdsTest : public ::testing::Test {
 protected:
  void SetUp() override { CNetObjectIds::Get().Reset(); }
  void TearDown() override {
    // The actors go first, while the table still holds their entries.
    actors_.clear();
    CNetObjectIds::Get().Reset();
  }
  TestActor* NewActor() {
    actors_.push_back(std::make_unique<TestActor>());
    return actors_.back().get();
  }
  static uint32_t Id(const CAIActor* actor) { return CNetObjectIds::Get().NetIdOf(actor); }
  std::vector<std::unique_ptr<TestActor>> actors_;
};

TEST_F(NetObjectIdsTest, ActorsTakeIdsFromOneInOrderAndAgainAfterALevelStart) {
  TestActor* a = NewActor();
  TestActor* b = NewActor();
  EXPECT_EQ(Id(a), 1u);
  EXPECT_EQ(Id(b), 2u);
  EXPECT_EQ(CNetObjectIds::Get().ActorOf(2), b);
  EXPECT_EQ(CNetObjectIds::Get().ActorOf(0), nullptr);
  EXPECT_EQ(CNetObjectIds::Get().ActorOf(kNoNetworkId), nullptr);
  actors_.clear();
  CNetObjectIds::Get().Reset();
  EXPECT_EQ(Id(NewActor()), 1u);
}

TEST_F(NetObjectIdsTest, ADestroyedActorsIdIsNeverHandedOutAgainInTheLevel) {
  for (int i = 0; i < 5; ++i) NewActor();
  TestActor* third = actors_[2].get();
  ASSERT_EQ(Id(third), 3u);
  // Erasing shifts the vector, so actors_[2] is now the fourth actor, with id 4. The new actor
  // gets 6, not the freed 3.
  actors_.erase(actors_.begin() + 2);
  EXPECT_EQ(CNetObjectIds::Get().ActorOf(3), nullptr);
  EXPECT_EQ(Id(actors_[1].get()), 2u);
  EXPECT_EQ(Id(actors_[2].get()), 4u);
  EXPECT_EQ(Id(NewActor()), 6u);
}

TEST_F(NetObjectIdsTest, NullAndUnknownActorsHaveNoId) {
  EXPECT_EQ(Id(nullptr), kNoNetworkId);
  TestActor* actor = NewActor();
  CNetObjectIds::Get().Release(actor);
  EXPECT_EQ(Id(actor), kNoNetworkId);
  CNetObjectIds::Get().Release(actor);  // no entry: nothing changes
}

TEST_F(NetObjectIdsTest, IdsStillHeldWhenTheCounterGoesBackArePassedOver) {
  NewActor();
  NewActor();
  NewActor();
  // Counting from 1 again, the next actor skips the held ids 1 to 3 and gets 4. Three old entries
  // and two new ones make the count of 5.
  CNetObjectIds::Get().SetNextId(1);  // entries 1 to 3 are still held
  TestActor* next = NewActor();
  TestActor* after = NewActor();
  EXPECT_EQ(Id(next), 4u);
  EXPECT_EQ(Id(after), 5u);
  EXPECT_EQ(CNetObjectIds::Get().NextId(), 6u);
  EXPECT_EQ(CNetObjectIds::Get().Count(), 5u);
}

}  // namespace
