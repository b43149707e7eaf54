// The move in formation in the program's own path on the sample level
// "outpost": a move record sent from the debug console through the
// game-message layer makes the AI manager queue the team's move; the
// formation is laid out and placed at the destination in the open yard,
// each member gets a slot and walks there by its own path action, the
// leader gives a hand signal with its order, and the move-done message goes
// out when the team stands in formation. A preview of the same order on
// this console alone leaves the AI checksum as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation_placement.h"
#include "ai/formation_plan.h"
#include "ai/formation_preview.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "ai/actor_handle.h"
#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/message_handler.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "rules/cover_segment.h"
#include "world/game_object.h"

namespace {

// Takes the move-done messages addressed to the AI manager's listener, as
// the scripts' move-done triggers do.
struct MoveDoneListener {
  uint32_t MessageReceiverId() const { return CAIManager::Get().GetListenerId(); }
  int OnDone(CMessage& message) {
    const auto& done = static_cast<const AIMoveFormationDoneMessage&>(message);
    ++count;
    team = done.team;
    kind = done.kind;
    x = done.point[0];
    z = done.point[2];
    return kMessagePassedOn;
  }
  int count = 0;
  uint32_t team = 0;
  int32_t kind = -1;
  float x = 0.0f;
  float z = 0.0f;
};

class FormationSampleLevelTest : public SampleLevelLogTest {
 protected:
  void TearDown() override {
    CMessageDispatcher::Get().UnregisterHandler(handler_, AIMoveFormationDoneType().Id());
    SampleLevelLogTest::TearDown();
  }
  static uint32_t MoveOrders() {
    return CAIManager::Get().OrderMessagesReceived(TeamMoveOrderMessageType().Id());
  }
  static float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
  // The name of the navigation region at the point (of those the test
  // names), or "" for any other.
  static std::string RegionName(const Vector3& p) {
    const Vector4 at{p.x, p.y, p.z, 1.0f};
    const CNavRegion* region = CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &at, nullptr, 2.0f);
    for (const char* name : {"RoomWest", "YardEast", "YardSouth"})
      if (region != nullptr && region == CNavWorld::FindRegionById(CNavWorld::Get(), CrcString(0, name))) return name;
    return "";
  }

  MoveDoneListener listener_;
  TMessageHandler<MoveDoneListener> handler_{&listener_, AIMoveFormationDoneType(), &MoveDoneListener::OnDone};
};

TEST_F(FormationSampleLevelTest, AMoveRecordFormsTheTeamInTheYardAndEachMemberReachesItsSlot) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CAITeam* alpha = ai.FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  // Alpha's four and the squad leader in fire-team slot 5.
  ASSERT_EQ(alpha->CountMembers(false), 5);
  CMessageDispatcher::Get().RegisterHandler(handler_);
  CMessageDispatcher::Get().ProcessPending();
  const uint32_t alpha_handle = CActorHandle::FromActor(alpha);

  // A preview of the same move on this console only plans: the checksum
  // stays, no member moves and the plan is kept for the next preview.
  const uint32_t before_preview = ai.ComputeChecksum();
  Vector3 planned[CAIFormation::kSlots];
  int planned_count = 0;
  AIFormationPreview preview;
  ASSERT_TRUE(AIResolveFormationPosition(preview, alpha_handle, Vector3{-10.0f, 0.0f, -2.0f}, planned,
                                         planned_count));
  // The squad leader's slot 4 is his without being marked assigned.
  EXPECT_EQ(planned_count, 4);
  EXPECT_EQ(ai.ComputeChecksum(), before_preview);
  EXPECT_EQ(listener_.count, 0);
  // The console prints the same formation without queuing anything, and
  // the room formation in the west room. The two indoor rooms, open to each
  // other, make one room: the place inside the east room's window comes
  // first (slot 3, facing out through it), then the first inside the west
  // room's doorway (slot 2, facing in); each opening gives one place.
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Formation Alpha -10 0 -2"));
  EXPECT_TRUE(Logged("AI.Formation: team")) << LogText();
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Formation Alpha -4 0 8 9"));
  EXPECT_TRUE(Logged("kind 9 anchor (-4.00, 0.00, 8.00)")) << LogText();
  EXPECT_TRUE(Logged("slot 3 at (4.00, 0.00, 4.50)")) << LogText();
  EXPECT_TRUE(Logged("slot 2 at (-5.50, 0.00, 4.50)")) << LogText();
  const std::string printed = LogText();
  size_t assigned = 0;
  for (size_t at = printed.find(", assigned"); at != std::string::npos; at = printed.find(", assigned", at + 1))
    ++assigned;
  EXPECT_EQ(assigned, 2u) << printed;
  EXPECT_EQ(ai.ComputeChecksum(), before_preview);

  // The move through the game messages.
  log_.clear();
  const uint32_t before = MoveOrders();
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -10.0 0.0 -2.0 Alpha 0 -1 -1"));
  for (int frame = 0; frame < 100 && MoveOrders() < before + 1; ++frame) Frame(33);
  ASSERT_EQ(MoveOrders(), before + 1);
  auto* move = dynamic_cast<CAITeamMoveFormationAction*>(CAIActionManager::Get().Find(ai.last_move_order.action));
  ASSERT_NE(move, nullptr);
  const CAIActionHandle handle = move->GetHandle();
  const CAIFormation formation = move->Formation();
  EXPECT_EQ(formation.kind, kFormationLine);
  EXPECT_FLOAT_EQ(formation.anchor.x, -10.0f);
  EXPECT_FLOAT_EQ(formation.anchor.z, -2.0f);
  EXPECT_EQ(alpha->running_count, 1);
  // The leader, 6.3 m from the destination, signalled the move.
  EXPECT_TRUE(Logged("hand signal: unit")) << LogText();

  // The members get their slots at the start and their moves one frame
  // later; the leader's gesture plays (a weapon action clip 4 to 7 of the
  // sample soldier set).
  CAISoldier* leader = alpha->GetLeaderSoldier();
  ASSERT_NE(leader, nullptr);
  bool gestured = leader->hand_signals.state == CAIHandSignalQueue::kPlaying;
  for (int frame = 0; frame < 5 && move->state != CAITeamMoveFormationAction::kMoving; ++frame) {
    Frame(33);
    gestured = gestured || leader->hand_signals.state == CAIHandSignalQueue::kPlaying;
  }
  ASSERT_EQ(move->state, CAITeamMoveFormationAction::kMoving) << LogText();
  EXPECT_EQ(move->member_actions.Count(), 5);
  bool slot_taken[CAIFormation::kSlots] = {};
  alpha->ForEachMemberSoldier([&](CAIActor* member) {
    const int slot = static_cast<CAISoldier*>(member)->order_word;
    ASSERT_LT(slot, CAIFormation::kSlots);
    EXPECT_FALSE(slot_taken[slot]);
    slot_taken[slot] = true;
    // The slots given by fire-team slots 4 to 1 are marked assigned; slot 4,
    // which the squad leader keeps from the first pass, is not.
    EXPECT_EQ(move->Formation().assigned[slot], slot == 4 ? 0 : 1) << slot;
  });
  // The squad leader (fire-team slot 5) takes the formation's slot 4.
  EXPECT_TRUE(slot_taken[4]);
  const CAISoldier* fifth = alpha->FindMemberBySlot(5, false);
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(fifth->order_word, 4);
  EXPECT_TRUE(Logged("move formation: unit")) << LogText();
  // The action goes from the table once it is over.
  const CAIFormation placed = move->Formation();

  for (int frame = 0; frame < 900 && CAIActionManager::Get().Find(handle) != nullptr &&
                      !CAIActionManager::Get().Find(handle)->IsFinished();
       ++frame) {
    Frame(33);
    gestured = gestured || leader->hand_signals.state == CAIHandSignalQueue::kPlaying;
  }
  EXPECT_TRUE(gestured);
  EXPECT_TRUE(leader->hand_signals.entries.IsEmpty());
  CAIAction* over = CAIActionManager::Get().Find(handle);
  EXPECT_TRUE(over == nullptr || over->IsFinished());
  alpha->ForEachMemberSoldier([&](CAIActor* member) {
    const auto* soldier = static_cast<CAISoldier*>(member);
    const Vector3 slot = placed.SlotPoint(soldier->order_word);
    EXPECT_LT(Flat(soldier->GetPosition(), slot), 1.0f)
        << "slot " << soldier->order_word << " at " << soldier->GetPosition().x << " " << soldier->GetPosition().z;
  });
  EXPECT_EQ(listener_.count, 1);
  EXPECT_EQ(listener_.team, alpha_handle);
  EXPECT_EQ(listener_.kind, kFormationLine);
  EXPECT_FLOAT_EQ(listener_.x, -10.0f);
  EXPECT_EQ(alpha->stored_mode, static_cast<uint32_t>(kFormationLine));
  EXPECT_EQ(alpha->running_count, 0);

  // The way back to the front end and in again leaves no plan.
  ReturnToShell();
  EnterGame("outpost");
  EXPECT_FALSE(AIAnyFormationPlanValid());
  ReturnToShell();
  Quit();
}

TEST_F(FormationSampleLevelTest, AMoveRecordToTheSandbagsLinesTheTeamUpBehindTheirCoverLine) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CAITeam* alpha = ai.FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  CMessageDispatcher::Get().RegisterHandler(handler_);
  CMessageDispatcher::Get().ProcessPending();
  const uint32_t alpha_handle = CActorHandle::FromActor(alpha);

  // A point just in front of the sandbags (z = -8, 0.9 m high, one cover
  // line from x = -19.8 to 9.8) is a wall point: the team lines up there.
  log_.clear();
  const uint32_t before = MoveOrders();
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -5.0 0.0 -7.2 Alpha 0 -1 -1"));
  for (int frame = 0; frame < 100 && MoveOrders() < before + 1; ++frame) Frame(33);
  ASSERT_EQ(MoveOrders(), before + 1);
  auto* move = dynamic_cast<CAITeamMoveFormationAction*>(CAIActionManager::Get().Find(ai.last_move_order.action));
  ASSERT_NE(move, nullptr);
  const CNavCell* wall = move->GetRequest().goal.cell;
  ASSERT_NE(wall, nullptr);
  ASSERT_TRUE(wall->IsLowWall());
  ASSERT_NE(wall->CoverSegment(), nullptr);
  const CAIActionHandle handle = move->GetHandle();
  const CAIFormation placed = move->Formation();
  EXPECT_EQ(placed.kind, kFormationWallLine);
  EXPECT_TRUE(Logged("kind 1 anchor (-5.00, 0.00, -7.50)")) << LogText();
  // Slot 3 at the target, the others along the line one spacing (1.0 on
  // "outpost") apart, every one of them behind the sandbags facing alike.
  const float want_x[CAIFormation::kSlots] = {-7.0f, -6.0f, -4.0f, -5.0f, -3.0f};
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
    const Vector3 at = placed.SlotPoint(slot);
    EXPECT_NEAR(at.x, want_x[slot], 1e-4f) << slot;
    EXPECT_NEAR(at.z, -7.5f, 1e-4f) << slot;
    EXPECT_FLOAT_EQ(placed.facings[slot].x, placed.facings[3].x) << slot;
    EXPECT_FLOAT_EQ(placed.facings[slot].z, placed.facings[3].z) << slot;
  }

  for (int frame = 0; frame < 900 && CAIActionManager::Get().Find(handle) != nullptr &&
                      !CAIActionManager::Get().Find(handle)->IsFinished();
       ++frame)
    Frame(33);
  CAIAction* over = CAIActionManager::Get().Find(handle);
  EXPECT_TRUE(over == nullptr || over->IsFinished());
  alpha->ForEachMemberSoldier([&](CAIActor* member) {
    const auto* soldier = static_cast<CAISoldier*>(member);
    ASSERT_LT(soldier->order_word, CAIFormation::kSlots);
    const Vector3 slot = placed.SlotPoint(soldier->order_word);
    EXPECT_LT(Flat(soldier->GetPosition(), slot), 1.0f)
        << "slot " << soldier->order_word << " at " << soldier->GetPosition().x << " " << soldier->GetPosition().z;
  });
  EXPECT_EQ(listener_.count, 1);
  EXPECT_EQ(listener_.team, alpha_handle);
  EXPECT_EQ(listener_.kind, kFormationWallLine);
  ReturnToShell();
  Quit();
}

// The team walks from the yard in formation to a wall: through the doorway
// into the inner west room, lined up along its west wall (slot 4, by the
// room's inside corner, is the squad leader's), and to the east room's
// outer wall by the building's outside corner at (8, 4): the move keeps a
// team of five one and a half spacings clear of the wall's ends (a team of
// four two and one), so the line stays on the yard's south part instead of
// going round the corner.
TEST_F(FormationSampleLevelTest, AMoveRecordToAWallBehindTheDoorwayOrRoundACornerFormsTheTeamThere) {
  struct Case {
    const char* record;
    const char* region;           // where every member ends
    const char* corner_region;    // where slot 0 ends (round a corner)
    float anchor_x, anchor_z;
  };
  const Case cases[] = {
      // Alpha's five keep 1.5 spacings from the walls' ends (four kept 2 and 1).
      {"Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -7.0 0.0 10.0 Alpha 0 -1 -1", "RoomWest", "RoomWest", -7.5f, 10.0f},
      {"Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 6.5 0.0 3.3 Alpha 0 -1 -1", nullptr, "YardSouth", 6.3f, 3.5f},
  };
  StartUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EnterGame("outpost");
    CAIManager& ai = CAIManager::Get();
    CAITeam* alpha = ai.FindTeamByName(CrcStringConst("Alpha"));
    ASSERT_NE(alpha, nullptr);
    listener_.count = 0;
    CMessageDispatcher::Get().RegisterHandler(handler_);
    CMessageDispatcher::Get().ProcessPending();
    log_.clear();
    const uint32_t before = MoveOrders();
    ASSERT_TRUE(ExecuteConsoleCommand(c.record));
    for (int frame = 0; frame < 100 && MoveOrders() < before + 1; ++frame) Frame(33);
    ASSERT_EQ(MoveOrders(), before + 1);
    auto* move = dynamic_cast<CAITeamMoveFormationAction*>(CAIActionManager::Get().Find(ai.last_move_order.action));
    ASSERT_NE(move, nullptr);
    const CAIActionHandle handle = move->GetHandle();
    const CAIFormation placed = move->Formation();
    EXPECT_EQ(placed.kind, kFormationWallLine);
    EXPECT_FLOAT_EQ(placed.anchor.x, c.anchor_x);
    EXPECT_FLOAT_EQ(placed.anchor.z, c.anchor_z);
    EXPECT_TRUE(Logged("hand signal: unit")) << LogText();
    EXPECT_EQ(RegionName(placed.SlotPoint(0)), c.corner_region);
    for (int frame = 0; frame < 900 && CAIActionManager::Get().Find(handle) != nullptr &&
                        !CAIActionManager::Get().Find(handle)->IsFinished();
         ++frame)
      Frame(33);
    alpha->ForEachMemberSoldier([&](CAIActor* member) {
      const auto* soldier = static_cast<CAISoldier*>(member);
      ASSERT_LT(soldier->order_word, CAIFormation::kSlots);
      const Vector3 slot = placed.SlotPoint(soldier->order_word);
      EXPECT_LT(Flat(soldier->GetPosition(), slot), 1.0f) << "slot " << soldier->order_word;
      if (c.region != nullptr) {
        EXPECT_EQ(RegionName(soldier->GetPosition()), c.region) << soldier->order_word;
      }
    });
    EXPECT_EQ(listener_.count, 1);
    EXPECT_EQ(listener_.kind, kFormationWallLine);
    CMessageDispatcher::Get().UnregisterHandler(handler_, AIMoveFormationDoneType().Id());
    ReturnToShell();
  }
  Quit();
}

// The formation from the positions the team would take at a point, and the
// team gathered on its leader where it stands: both plan only.
TEST_F(FormationSampleLevelTest, APointListAndACompactionOnTheLeaderFormTheTeamWithoutMovingIt) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CAITeam* alpha = ai.FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  const uint32_t alpha_handle = CActorHandle::FromActor(alpha);
  const uint32_t checksum = ai.ComputeChecksum();

  Vector3 planned[CAIFormation::kSlots];
  int planned_count = 0;
  AIFormationPreview preview;
  ASSERT_TRUE(AIResolveFormationPosition(preview, alpha_handle, Vector3{-10.0f, 0.0f, -2.0f}, planned,
                                         planned_count));
  ASSERT_EQ(planned_count, 4);
  CAIFormation listed;
  listed.anchor = Vector3{-10.0f, 0.0f, -2.0f};
  for (Vector3& offset : listed.offsets) offset = Vector3{9.0f, 9.0f, 9.0f};
  AIFormationFromPointList(listed, alpha_handle);
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
    EXPECT_EQ(listed.active[slot], slot < planned_count ? 1 : 0) << slot;
    const Vector3 want = slot < planned_count ? planned[slot] : listed.anchor;
    EXPECT_FLOAT_EQ(listed.SlotPoint(slot).x, want.x) << slot;
    EXPECT_FLOAT_EQ(listed.SlotPoint(slot).z, want.z) << slot;
  }
  // A stale handle has no layout: every slot goes.
  CAIFormation stale = listed;
  AIFormationFromPointList(stale, 0);
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) EXPECT_EQ(stale.active[slot], 0) << slot;

  // The members start about 1.4 m to 2 m from their leader: a radius of 3
  // takes each where it stands, one of 1.2 finds places for the others.
  const CAISoldier* leader = alpha->GetLeaderSoldier();
  ASSERT_NE(leader, nullptr);
  AIAssignTeamFormationSlots(listed, alpha, leader->GetPosition(), leader->GetPosition());
  CAIFormation wide = listed;
  wide.owner = alpha_handle;
  EXPECT_FALSE(AICompactFormationOnLeader(wide, 3.0f));
  EXPECT_FLOAT_EQ(wide.anchor.x, leader->GetPosition().x);
  EXPECT_FLOAT_EQ(wide.anchor.z, leader->GetPosition().z);
  alpha->ForEachMemberSoldier([&](CAIActor* member) {
    const auto* soldier = static_cast<CAISoldier*>(member);
    ASSERT_LT(soldier->order_word, CAIFormation::kSlots);
    EXPECT_LT(Flat(wide.SlotPoint(soldier->order_word), soldier->GetPosition()), 1e-4f) << soldier->order_word;
  });
  CAIFormation tight = wide;
  EXPECT_TRUE(AICompactFormationOnLeader(tight, 1.2f));
  int placed = 0;
  alpha->ForEachMemberSoldier([&](CAIActor* member) {
    const auto* soldier = static_cast<CAISoldier*>(member);
    const Vector3 at = tight.SlotPoint(soldier->order_word);
    ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
    if (soldier == leader) {
      EXPECT_LT(Flat(at, soldier->GetPosition()), 1e-4f);
      return;
    }
    ++placed;
    EXPECT_LT(Flat(at, leader->GetPosition()), 4.0f) << soldier->order_word;
  });
  EXPECT_EQ(placed, 4);
  EXPECT_EQ(ai.ComputeChecksum(), checksum);
  ReturnToShell();
  Quit();
}

// The tower's short parapet (a cover line of about 1.7 m, narrow at
// outpost's spacing of 1.0): the line placement moves the anchor half a
// spacing towards the line's start and lays every slot out towards its end.
TEST_F(FormationSampleLevelTest, TheTowersShortParapetIsANarrowCoverLine) {
  StartUp();
  EnterGame("outpost");
  const Vector4 at{28.9f, 3.0f, -13.1f, 1.0f};
  CNavCell* wall = nullptr;
  ASSERT_TRUE(CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &at, nullptr, nullptr, nullptr, nullptr, &wall,
                                          nullptr, nullptr, nullptr));
  ASSERT_NE(wall, nullptr);
  ASSERT_TRUE(wall->IsLowWall());
  const CCoverSegment* line = wall->CoverSegment();
  ASSERT_NE(line, nullptr);
  const float length = std::hypot(line->end.x - line->start.x, line->end.z - line->start.z);
  EXPECT_GT(length, 1.5f);
  EXPECT_LT(length, 2.4f);
  CAIFormation formation;
  const Vector3 facing{0.7071068f, 0.0f, 0.7071068f};
  formation.Setup(false, false, 0, kFormationWallLine, facing, facing);
  Vector3 target{at.x, at.y, at.z};
  ASSERT_TRUE(AIFormationPlaceKind1(formation, wall, line, facing, facing, false, false, target)) << LogText();
  const Vector3 d{(line->end.x - line->start.x) / length, 0.0f, (line->end.z - line->start.z) / length};
  EXPECT_NEAR(target.x, at.x - 0.5f * d.x, 1e-4f);
  EXPECT_NEAR(target.z, at.z - 0.5f * d.z, 1e-4f);
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
    EXPECT_EQ(formation.assigned[slot], 1) << slot;
    // Along the line every placed slot lies towards P2 (or level with the
    // anchor, one spacing behind).
    const Vector3& o = formation.offsets[slot];
    EXPECT_GE(o.x * d.x + o.z * d.z, -1e-4f) << slot;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
