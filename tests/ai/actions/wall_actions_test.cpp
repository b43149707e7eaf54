// The wall-following actions: the movement kinds by the angle between a
// facing and a way, the wall-side test, and on the sample level "outpost"
// the wall hug's side and kind, the shuffle's modes, arrival and partner,
// the reform's member order and chain of shuffles, the LDM's bounds, and a
// round trip of each class's saved share into a factory-made action.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actions/wall_element_search.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_buffer.h"

namespace {

TEST(WallMoveDirectionTest, TheKindFollowsTheAngleAndTheSideOfTheWay) {
  const Vector3 facing{0.0f, 0.0f, 1.0f};
  struct Case {
    float angle;  // of the way from the facing, toward +x
    int32_t kind;
  };
  const Case cases[] = {{0.0f, 0}, {0.5f, 0}, {0.6f, 1}, {1.0f, 3}, {1.57f, 4}, {2.0f, 5}, {2.5f, 6}, {3.1f, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const Vector3 right{std::sin(c.angle), 0.0f, std::cos(c.angle)};
    const Vector3 left{-std::sin(c.angle), 0.0f, std::cos(c.angle)};
    EXPECT_EQ(CAISoldier::ClassifyMoveDirection(facing, right, false), c.kind);
    // Only the two sided bands tell left from right.
    const int32_t mirrored = c.kind == 1 || c.kind == 6 ? c.kind + 1 : c.kind;
    EXPECT_EQ(CAISoldier::ClassifyMoveDirection(facing, left, false), mirrored);
  }
  // Heights do not count; a way without a horizontal length is kind 0.
  EXPECT_EQ(CAISoldier::ClassifyMoveDirection(facing, Vector3{0.0f, 5.0f, -1.0f}, false), 8);
  EXPECT_EQ(CAISoldier::ClassifyMoveDirection(facing, Vector3{0.0f, 1.0f, 0.0f}, false), 0);
}

TEST(WallSideTest, BothEndsOnOneSideWithinTheLimitAndTheWayAlongTheWall) {
  CNavCell wall;
  wall.SetEnds(Vector3{0.0f, 0.0f, 0.0f}, Vector3{10.0f, 0.0f, 0.0f});
  CNavCell point_wall;
  point_wall.SetEnds(Vector3{1.0f, 0.0f, 1.0f}, Vector3{1.0f, 3.0f, 1.0f});
  struct Case {
    const char* name;
    const CNavCell* wall;
    Vector3 from;
    Vector3 to;
    float limit;
    bool can_go;
    bool side;
  };
  const Case cases[] = {
      {"toward the end", &wall, {2, 0, 1}, {6, 0, 1.5f}, 1.0e36f, true, true},
      {"toward the start", &wall, {6, 0, 1}, {-3, 0, 2}, 1.0e36f, true, false},
      {"on the other side", &wall, {6, 0, -1}, {2, 0, -2}, 1.0e36f, true, false},
      {"across the wall", &wall, {2, 0, 1}, {6, 0, -1}, 1.0e36f, false, false},
      {"on the line counts as either side", &wall, {2, 0, 0.01f}, {6, 0, -1}, 1.0e36f, true, true},
      {"beyond the limit", &wall, {2, 0, 3}, {6, 0, 1}, 2.0f, false, false},
      {"a wall without length", &point_wall, {0, 0, 0}, {2, 0, 0}, 1.0e36f, false, false},
      {"no wall", nullptr, {0, 0, 0}, {2, 0, 0}, 1.0e36f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool side = false;
    EXPECT_EQ(CNavWorld::TestWallSide(nullptr, c.wall, c.from, c.to, nullptr, c.limit, true, true, side), c.can_go);
    if (c.can_go) {
      EXPECT_EQ(side, c.side);
    }
  }
}

class WallActionsTest : public SampleDeltaTeamTest {
 protected:
  // Delta in the yard, quiet, each member's order word his place in the
  // member list; the first member and the wall nearest him.
  bool Enter() {
    team_ = EnterOutpostWithTeamInYard();
    if (team_ == nullptr) return false;
    QuietenSenses(team_);
    HoldOthersFromSelfPreservation(team_);
    Frame(33);
    members_.clear();
    team_->ForEachMemberSoldier([this](CAIActor* member) {
      auto* soldier = static_cast<CAISoldier*>(member);
      soldier->order_word = static_cast<uint16_t>(members_.size());
      members_.push_back(soldier);
    });
    if (members_.empty()) return false;
    wall_ = AINearestWallElement(members_[0]->GetBodyPosition(), AIWallElementKind::kAnyWall);
    return wall_ != nullptr;
  }
  // A point `along` metres from the soldier along the wall and `out` metres
  // off it toward the soldier's side.
  Vector3 Beside(const CAISoldier* soldier, float along, float out) const {
    const Vector3 d = vec3::Unit(vec3::Sub(wall_->B(), wall_->A()));
    Vector3 n{-d.z, 0.0f, d.x};
    const Vector3 at = soldier->GetBodyPosition();
    if (vec3::Dot(vec3::Sub(at, wall_->A()), n) < 0.0f) n = vec3::Scale(n, -1.0f);
    return vec3::Add(vec3::Add(at, vec3::Scale(d, along)), vec3::Scale(n, out));
  }
  CAISoldierWallHugAction* QueueHug(CAISoldier* soldier, const Vector3& to, const Vector3& facing, CNavCell* wall,
                                    const uint8_t* side, bool kind_from_wall) {
    CAISoldierWallHugActionRequest request(soldier, to, facing, nullptr, 0.5f, 1, 2, nullptr, nullptr, wall, false,
                                           true, side, kind_from_wall);
    const CAIActionHandle handle = CAISoldierWallHugAction::Queue(request);
    soldier->AddAction(handle, kChannelKindCode, nullptr, false);
    return static_cast<CAISoldierWallHugAction*>(CAIActionManager::Get().Find(handle));
  }
  static CAIAction* OnlyChild(const CAIAction* action) {
    if (action->children.Count() != 1) return nullptr;
    return CAIActionManager::Get().Find(action->children.Head()->value);
  }
  // A saved share written in passes 0, 2, 4 and read back in 1, 3, 5 into
  // a factory-made action of the class, then a cut-short read refused.
  template <class Action>
  Action* RoundTrip(Action* action) {
    CBitBuffer buffer(16384);
    for (int pass : {0, 2, 4}) EXPECT_TRUE(action->Serialize(buffer, pass));
    const uint32_t written = buffer.GetPosition();
    auto* copy = static_cast<Action*>(CAIActionManager::Get().CreateByHash(Action::ClassHash()));
    EXPECT_NE(copy, nullptr);
    if (copy == nullptr) return nullptr;
    EXPECT_TRUE(buffer.SetPosition(0));
    for (int pass : {1, 3, 5}) EXPECT_TRUE(copy->Serialize(buffer, pass));
    EXPECT_EQ(buffer.GetPosition(), written);
    const uint32_t bytes = (written + 7) / 8;
    std::vector<uint8_t> data(bytes);
    EXPECT_TRUE(buffer.SetPosition(0));
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(buffer.ReadBits(8));
    CBitBuffer cut(data.data(), bytes - 4, false);
    auto* refused = static_cast<Action*>(CAIActionManager::Get().CreateByHash(Action::ClassHash()));
    bool read = true;
    for (int pass : {1, 3, 5}) read = read && refused->Serialize(cut, pass);
    EXPECT_FALSE(read) << Action::kClassName;
    CAIActionManager::DestroyAction(refused);
    return copy;
  }

  CAITeam* team_ = nullptr;
  std::vector<CAISoldier*> members_;
  CNavCell* wall_ = nullptr;
};

TEST_F(WallActionsTest, TheWallHugSettlesItsSideAndKindAndWalksAsItsChild) {
  ASSERT_TRUE(Enter());
  CAISoldier* soldier = members_[0];
  const Vector3 along = vec3::Unit(vec3::Sub(wall_->B(), wall_->A()));
  const Vector3 across{-along.z, 0.0f, along.x};
  // Along the wall, toward its end: a walk is queued as the child.
  CAISoldierWallHugAction* hug = QueueHug(soldier, Beside(soldier, 2.0f, 0.0f), along, wall_, nullptr, true);
  ASSERT_NE(hug, nullptr);
  ASSERT_TRUE(hug->Start());
  EXPECT_TRUE(hug->side);
  EXPECT_EQ(hug->wall, wall_);
  auto* walk = dynamic_cast<CAISoldierPathAction*>(OnlyChild(hug));
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->GetRequest().locomotion, hug->move_kind);
  EXPECT_EQ(walk->GetRequest().arrival_pose, 2);
  EXPECT_NE(walk->GetRequest().options & CAISoldierPathActionRequest::kTeamObstacles, 0u);
  EXPECT_NE(walk->GetRequest().options & CAISoldierPathActionRequest::kStraighten, 0u);
  // The kind from the wall: facing along it and across it differ.
  EXPECT_EQ(hug->move_kind, CAISoldierWallHugAction::ComputeWallMoveKind(along, wall_, true));
  EXPECT_NE(CAISoldierWallHugAction::ComputeWallMoveKind(along, wall_, true),
            CAISoldierWallHugAction::ComputeWallMoveKind(across, wall_, true));
  // Cut short, the walk ends with the same result.
  hug->Finish(kFinishInterrupted);
  EXPECT_TRUE(walk->IsFinished());
  EXPECT_GE(Logged("(result 1)"), 1u) << LogText();
  Frame(33);

  // Across the wall the side test finds no way: over with no child...
  const Vector3 beyond = Beside(soldier, 1.0f, -2.0f);
  CAISoldierWallHugAction* blocked = QueueHug(soldier, beyond, along, wall_, nullptr, false);
  ASSERT_NE(blocked, nullptr);
  ASSERT_TRUE(blocked->Start());
  EXPECT_TRUE(blocked->IsFinished());
  EXPECT_TRUE(blocked->children.IsEmpty());
  EXPECT_GE(Logged("finds no way along wall"), 1u);
  Frame(33);
  // ...unless the side is given, which skips the test.
  const uint8_t given = 0;
  CAISoldierWallHugAction* sided = QueueHug(soldier, beyond, along, wall_, &given, false);
  ASSERT_NE(sided, nullptr);
  ASSERT_TRUE(sided->Start());
  EXPECT_FALSE(sided->side);
  EXPECT_NE(OnlyChild(sided), nullptr);
  EXPECT_EQ(sided->move_kind, 1);
  sided->Finish(kFinishInterrupted);
  Frame(33);

  // No wall named and no cover: over with 1.
  CAISoldierWallHugAction* lost = QueueHug(soldier, beyond, along, nullptr, nullptr, false);
  ASSERT_NE(lost, nullptr);
  soldier->nav_cell = nullptr;
  ASSERT_TRUE(lost->Start());
  EXPECT_TRUE(lost->IsFinished());
  EXPECT_EQ(Logged("has no wall to follow, finished with 1"), 1u);
}

TEST_F(WallActionsTest, TheShuffleTakesItsModeFromTheWayAndArrivesWithoutAMove) {
  ASSERT_TRUE(Enter());
  CAISoldier* soldier = members_[0];
  const Vector3 along = vec3::Unit(vec3::Sub(wall_->B(), wall_->A()));
  auto queue = [&](const Vector3& a, const Vector3& d, CNavCell* wall, bool skip_leg, CAIActionHandle partner) {
    CAITeamShuffleActionRequest request(soldier, a, along, 2, skip_leg, partner.slot, partner.id, wall, wall, false, d);
    const CAIActionHandle handle = CAITeamShuffleAction::Queue(request);
    return static_cast<CAITeamShuffleAction*>(CAIActionManager::Get().Find(handle));
  };
  const CAIActionHandle someone{40, 12345};
  // No wall A: refused.
  EXPECT_EQ(queue(Beside(soldier, 2.0f, 0.0f), along, nullptr, false, someone), nullptr);
  // A place ahead along D: wall-hug mode, the partner kept.
  CAITeamShuffleAction* ahead = queue(Beside(soldier, 2.0f, 0.0f), along, wall_, false, someone);
  ASSERT_NE(ahead, nullptr);
  EXPECT_EQ(ahead->shuffle_flags, CAITeamShuffleAction::kWallHugMode | CAITeamShuffleAction::kInitBit2 |
                                      CAITeamShuffleAction::kWayClear);
  EXPECT_EQ(ahead->state, CAITeamShuffleAction::kWaitingForPartner);
  EXPECT_EQ(ahead->GetRequest().partner, someone);
  EXPECT_NEAR(vec3::Dot(ahead->wall_direction, ahead->way_to_a), 1.0f, 0.05f);
  // The same place with D pointing back: a straight walk on a clear way,
  // ready to move, no partner.
  CAITeamShuffleAction* back = queue(Beside(soldier, 2.0f, 0.0f), vec3::Scale(along, -1.0f), wall_, false, someone);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->shuffle_flags & CAITeamShuffleAction::kWallHugMode, 0u);
  EXPECT_EQ(back->state, CAITeamShuffleAction::kReadyToMove);
  EXPECT_EQ(back->GetRequest().partner.id, 0u);
  // A place under 0.2 away: no way, wall-hug mode, no partner.
  CAITeamShuffleAction* here = queue(Beside(soldier, 0.1f, 0.0f), vec3::Scale(along, -1.0f), wall_, false, someone);
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(here->way_to_a.x, 0.0f);
  EXPECT_EQ(here->way_to_a.z, 0.0f);
  EXPECT_NE(here->shuffle_flags & CAITeamShuffleAction::kWallHugMode, 0u);
  EXPECT_EQ(here->GetRequest().partner.id, 0u);
  // Stepped, it has arrived: it takes its pose, turns and is over with
  // nothing queued.
  soldier->AddAction(CAIActionManager::Get().HandleOf(here), kChannelKindCode, nullptr, false);
  ASSERT_TRUE(here->Start());
  EXPECT_TRUE(here->Update(0.033f));
  EXPECT_TRUE(here->IsFinished());
  EXPECT_TRUE(here->children.IsEmpty());
  EXPECT_EQ(Logged("is at its place"), 1u);
  Frame(33);
}

TEST_F(WallActionsTest, TheShuffleWaitsForAPartnerBehindAndItsWallHugTakesTheLeg) {
  ASSERT_TRUE(Enter());
  ASSERT_GE(members_.size(), 2u);
  CAISoldier* soldier = members_[0];
  CAISoldier* partner = members_[1];
  const Vector3 along = vec3::Unit(vec3::Sub(wall_->B(), wall_->A()));
  for (const bool skip_leg : {false, true}) {
    SCOPED_TRACE(skip_leg);
    // The partner stands behind the soldier along the way.
    PlaceSampleSoldier(partner, Beside(soldier, -1.5f, 0.0f));
    Frame(33);
    CAISoldierAnimActionRequest own(partner);
    own.action_clip = CrcStringConst("sld1_std_turn");
    const CAIActionHandle partner_handle = CAISoldierAnimAction::Queue(own);
    partner->AddAction(partner_handle, kChannelKindCode, nullptr, false);
    CAITeamShuffleActionRequest request(soldier, Beside(soldier, 3.0f, 0.0f), along, 2, skip_leg, partner_handle.slot,
                                        partner_handle.id, wall_, wall_, false, along);
    const CAIActionHandle handle = CAITeamShuffleAction::Queue(request);
    auto* shuffle = static_cast<CAITeamShuffleAction*>(CAIActionManager::Get().Find(handle));
    ASSERT_NE(shuffle, nullptr);
    soldier->AddAction(handle, kChannelKindCode, nullptr, false);
    ASSERT_TRUE(shuffle->Start());
    EXPECT_TRUE(shuffle->Update(0.033f));
    EXPECT_EQ(shuffle->state, CAITeamShuffleAction::kWaitingForPartner);
    CAIActionManager::Get().Find(partner_handle)->Finish(kFinishNormal);
    EXPECT_TRUE(shuffle->Update(0.033f));
    EXPECT_EQ(shuffle->state, CAITeamShuffleAction::kMoving);
    EXPECT_NE(shuffle->shuffle_flags & CAITeamShuffleAction::kPartnerCleared, 0u);
    auto* hug = dynamic_cast<CAISoldierWallHugAction*>(CAIActionManager::Get().Find(shuffle->child_move));
    ASSERT_NE(hug, nullptr);
    EXPECT_EQ(hug->parent, handle);
    EXPECT_EQ(hug->GetRequest().route.Count(), skip_leg ? 0 : 1);
    EXPECT_EQ(hug->GetRequest().element_a == nullptr, skip_leg);
    EXPECT_EQ(hug->GetRequest().element_b, wall_);
    EXPECT_EQ(hug->GetRequest().arrival_pose, 2);
    // The saved share reads back.
    CAITeamShuffleAction* copy = RoundTrip(shuffle);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->state, shuffle->state);
    EXPECT_EQ(copy->child_move, shuffle->child_move);
    EXPECT_EQ(copy->shuffle_flags, shuffle->shuffle_flags);
    EXPECT_EQ(copy->GetRequest().wall_a, wall_);
    EXPECT_EQ(copy->GetRequest().options, shuffle->GetRequest().options);
    EXPECT_EQ(copy->GetRequest().point_a.x, shuffle->GetRequest().point_a.x);
    CAIActionManager::DestroyAction(copy);
    shuffle->Finish(kFinishInterrupted);
    EXPECT_TRUE(hug->IsFinished());
    Frame(33);
  }
}

TEST_F(WallActionsTest, TheReformOrdersItsMembersAlongTheWallAndChainsTheirShuffles) {
  ASSERT_TRUE(Enter());
  ASSERT_EQ(members_.size(), 4u);
  CAISoldier* leader = team_->GetLeaderSoldier();
  ASSERT_NE(leader, nullptr);
  const Vector3 d = vec3::Unit(vec3::Sub(wall_->B(), wall_->A()));
  CAITeamReformActionRequest request(team_);
  // Slots 1 and 2 lie equally far along the wall: only slot 1 is taken.
  const float along[5] = {0.0f, 1.0f, 1.0f, -1.0f, 2.0f};
  for (int slot = 0; slot < 5; ++slot) request.current_shape.offsets[slot] = vec3::Scale(d, along[slot]);
  AILayFormation(team_, Beside(leader, 2.0f, 0.0f), d, kFormationWallFile, request.target_shape);
  request.wall = wall_;
  struct Case {
    const char* name;
    float facing;  // the facing point's distance from the leader along the wall
    int order[5];  // the order words of the members front to back (-1 none)
  };
  // Slot 4 has no member: its entry stays empty.
  const Case cases[] = {{"facing toward the wall's end", 5.0f, {-1, 1, 0, 3, -1}},
                        {"facing back: the order turns", -5.0f, {3, 0, 1, -1, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    request.facing_point = vec3::Add(leader->GetBodyPosition(), vec3::Scale(d, c.facing));
    // Slot 0's member leaves the new shape: the chain passes over him.
    request.target_shape.active[0] = 0;
    const CAIActionHandle handle = CAITeamReformAction::Queue(request);
    auto* reform = static_cast<CAITeamReformAction*>(CAIActionManager::Get().Find(handle));
    ASSERT_NE(reform, nullptr);
    team_->AddAction(handle, kChannelKindCode, nullptr, false);
    EXPECT_GT(vec3::Dot(reform->direction, d) * c.facing, 0.0f);
    for (int k = 0; k < 5; ++k) {
      const CAISoldier* member = reform->Member(k);
      if (c.order[k] < 0) {
        EXPECT_EQ(member, nullptr) << k;
      } else {
        ASSERT_NE(member, nullptr) << k;
        EXPECT_EQ(member->order_word, c.order[k]) << k;
      }
    }
    // Two shuffles (slot 0 left out); the children list is newest first.
    ASSERT_EQ(reform->children.Count(), 2);
    auto* second = static_cast<CAITeamShuffleAction*>(CAIActionManager::Get().Find(reform->children.Head()->value));
    auto* first =
        static_cast<CAITeamShuffleAction*>(CAIActionManager::Get().Find(reform->children.Head()->next->value));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetRequest().partner, CAIActionHandle::None());
    // The second waits for the first; a straight walk drops the wait.
    const CAIActionHandle first_handle = CAIActionManager::Get().HandleOf(first);
    EXPECT_EQ(second->GetRequest().partner.slot, first_handle.slot);
    const bool hugs = (second->shuffle_flags & CAITeamShuffleAction::kWallHugMode) != 0;
    EXPECT_EQ(second->GetRequest().partner.id, hugs ? first_handle.id : 0u);
    EXPECT_GE(Logged(std::string("after {") + std::to_string(first_handle.slot) + ", " +
                     std::to_string(first_handle.id) + "}"),
              1u);
    EXPECT_EQ(first->parent, handle);
    EXPECT_EQ(second->parent, handle);
    EXPECT_EQ(first->GetRequest().wall_b, wall_);
    EXPECT_EQ(first->GetRequest().direction_d.x, reform->direction.x);
    // The last member of the order has no member behind him.
    EXPECT_NE(second->GetRequest().options & CAITeamShuffleActionRequest::kSkipLeg, 0u);
    EXPECT_EQ(reform->clear_list.Count() + reform->flagged_list.Count(), 2);
    EXPECT_EQ(first->ReformClearList(), &reform->clear_list);
    EXPECT_EQ(first->ReformFlaggedList(), &reform->flagged_list);
    // The saved share reads back.
    CAITeamReformAction* copy = RoundTrip(reform);
    ASSERT_NE(copy, nullptr);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(copy->Member(k), reform->Member(k)) << k;
    EXPECT_EQ(copy->clear_list.Count(), reform->clear_list.Count());
    EXPECT_EQ(copy->GetRequest().wall, wall_);
    EXPECT_EQ(copy->direction.x, reform->direction.x);
    CAIActionManager::DestroyAction(copy);
    reform->Finish(kFinishInterrupted);
    EXPECT_TRUE(first->IsFinished());
    EXPECT_TRUE(second->IsFinished());
    Frame(33);
  }
  // Without a wall the reform is refused.
  request.wall = nullptr;
  EXPECT_EQ(CAIActionManager::Get().Find(CAITeamReformAction::Queue(request)), nullptr);
}

TEST_F(WallActionsTest, TheLdmBoundsToEachPointPeeksOnTheWayAndEndsAtTheDestination) {
  ASSERT_TRUE(Enter());
  CAISoldier* soldier = members_[0];
  CAISoldierLDMActionRequest request(soldier);
  request.destination = Beside(soldier, 12.0f, 0.0f);
  request.range = -1.0f;
  const CAIActionHandle handle = CAISoldierLDMAction::Queue(request);
  auto* ldm = static_cast<CAISoldierLDMAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(ldm, nullptr);
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  // Bounds placed by hand: one beside the soldier, one farther on, then
  // the destination.
  for (const Vector3& p : {Beside(soldier, 1.0f, 0.0f), Beside(soldier, 8.0f, 0.0f), request.destination}) {
    ldm->bound_points.PushBack(AIPoint{p.x, p.y, p.z});
    ldm->bound_facings.PushBack(AIPoint{1.0f, 0.0f, 0.0f});
  }
  // Within 6 of the first point: it heads for the second, and with a
  // negative range runs there with a peek.
  ASSERT_TRUE(ldm->Update(0.033f));
  EXPECT_EQ(ldm->index, 1);
  EXPECT_EQ(ldm->phase, CAISoldierLDMAction::kBounding);
  EXPECT_NE(dynamic_cast<CAISoldierPeekAction*>(CAIActionManager::Get().Find(ldm->child)), nullptr);
  EXPECT_EQ(Logged("with a peek"), 1u);
  // The saved share reads back.
  CAISoldierLDMAction* copy = RoundTrip(ldm);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->bound_points.Count(), 3);
  EXPECT_EQ(copy->index, 1);
  EXPECT_EQ(copy->phase, CAISoldierLDMAction::kBounding);
  EXPECT_EQ(copy->GetRequest().range, -1.0f);
  EXPECT_EQ(copy->GetRequest().destination.x, request.destination.x);
  CAIActionManager::DestroyAction(copy);
  // The peek over, it bounds on: the last bound is a run without a peek.
  CAIActionManager::Get().Find(ldm->child)->Finish(kFinishNormal);
  ASSERT_TRUE(ldm->Update(0.033f));
  EXPECT_EQ(ldm->phase, CAISoldierLDMAction::kNextBound);
  ldm->index = 2;
  PlaceSampleSoldier(soldier, Beside(soldier, 0.0f, 0.0f));
  ASSERT_TRUE(ldm->Update(0.033f));
  EXPECT_EQ(Logged(", the last"), 1u) << LogText();
  EXPECT_NE(dynamic_cast<CAISoldierPathAction*>(CAIActionManager::Get().Find(ldm->child)), nullptr);
  // At the destination it is over.
  CAIActionManager::Get().Find(ldm->child)->Finish(kFinishNormal);
  ASSERT_TRUE(ldm->Update(0.033f));
  PlaceSampleSoldier(soldier, request.destination);
  Frame(33);
  EXPECT_TRUE(ldm->IsFinished() || ldm->Update(0.033f));
  EXPECT_TRUE(ldm->IsFinished());
  // No wall along a route: over at the start with 1.
  CAISoldierLDMActionRequest bare(soldier);
  bare.destination = soldier->GetBodyPosition();
  auto* none = static_cast<CAISoldierLDMAction*>(CAIActionManager::Get().Find(CAISoldierLDMAction::Queue(bare)));
  ASSERT_NE(none, nullptr);
  none->PickBoundPoints(CList<Vector3>{});
  EXPECT_TRUE(none->bound_points.IsEmpty());
}

}  // namespace
