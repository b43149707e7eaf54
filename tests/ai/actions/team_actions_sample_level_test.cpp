// The team actions in the program's own path: the sample level "outpost"
// entered through the real package request, a fire team built by the AI
// manager's team command, each team action queued through its console
// command (CAIActionManager::Queue, as the order handlers will), its
// children, claims and rays against the level's collision, a snapshot
// taken mid-action read back with the same AI checksum, and the level's end
// leaving no action behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/action_geometry.h"
#include "ai/actions/team_fire_action.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/formation.h"
#include "ai/ai_tuning.h"
#include "audio/vo_manager.h"
#include "core/text/crc_string.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_world.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "hud/hud_services.h"
#include "input/order_cursors.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "characters/soldier.h"
#include "world/world_services.h"
#include "world/anim_prop.h"

namespace {

class TeamActionsSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  void SetUp() override {
    SampleDeltaTeamTest::SetUp();
    ClearStandInsNoted();
  }
  // The action the team's lists hold that answers the class name.
  CAIAction* TeamAction(const CAITeam* team, const char* name) const {
    for (int list = 0; list < CAIActor::kListCount; ++list) {
      for (const CAIActionHandle& handle : team->List(list)) {
        CAIAction* action = CAIActionManager::Get().Find(handle);
        if (action != nullptr && std::string(action->GetClassName()) == name) return action;
      }
    }
    return nullptr;
  }
  std::vector<CAIAction*> Children(const CAIAction* action) const {
    std::vector<CAIAction*> out;
    for (const CAIActionHandle& handle : action->children) {
      if (CAIAction* child = CAIActionManager::Get().Find(handle)) out.push_back(child);
    }
    return out;
  }
};

TEST_F(TeamActionsSampleLevelTest, TeamFireGivesPlainAndCornerFireAgainstTheLevelAndSurvivesASnapshot) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  ASSERT_EQ(team->CountMembers(false), 4);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Delta -6 1.5 14"));
  EXPECT_TRUE(Logged("AI.TeamFire: team DEBB99F3 queued CAITeamFireAction"));
  auto* fire = static_cast<CAITeamFireAction*>(TeamAction(team, "CAITeamFireAction"));
  ASSERT_NE(fire, nullptr);
  const CAIActionHandle fire_handle = fire->GetHandle();
  EXPECT_EQ(team->GetActionChannel(fire), 2);  // lists 2 and 3
  Frame(33);
  ASSERT_TRUE(fire->HasFlag(kActionStarted)) << LogText();
  EXPECT_TRUE(Logged("team fire: team DEBB99F3 started with 5 children"));
  EXPECT_NE(fire->state & CAITeamFireAction::kCornerGiven, 0u);
  EXPECT_NE(fire->state & CAITeamFireAction::kLOSQueued, 0u);
  int plain = 0, corner = 0, sight = 0;
  for (CAIAction* child : Children(fire)) {
    if (child->AsTeamGetLOS() != nullptr) {
      ++sight;
      continue;
    }
    ASSERT_NE(child->AsSoldierFire(), nullptr) << child->GetClassName();
    const CAISoldierFireActionRequest& request = static_cast<CAISoldierFireAction*>(child)->GetRequest();
    auto* member = static_cast<CAISoldier*>(child->GetOwnerActor());
    ASSERT_NE(member, nullptr);
    const int slot = member->GetTeamSlot();
    EXPECT_NE(member->flag_b & CAISoldier::kFlagTeamFire, 0u);
    if (slot == 2 || slot == 3) {
      // The corner pair: at the west end of the wall, aiming at slot 3's
      // fire point, with the corner-fire options.
      ++corner;
      EXPECT_EQ(request.kind, CAISoldierFireActionRequest::kCorner);
      ASSERT_NE(request.corner_cell, nullptr);
      EXPECT_FLOAT_EQ(request.corner_point.z, 4.0f);
      EXPECT_EQ(request.options & 0x28001000u, 0x28001000u);
      EXPECT_EQ(request.team_action, fire_handle);
      EXPECT_EQ(fire->GetMemberAction(member), fire);
      EXPECT_EQ(request.aim_point.z, fire->fire_points[3].z);
    } else {
      // Plain fire at the point the probe found along the slot's direction
      // in the level's collision.
      ++plain;
      EXPECT_EQ(request.kind, CAISoldierFireActionRequest::kPlain);
      const CAIPositionRecord& record = fire->GetRequest().records[slot];
      Vector3 probed;
      CastRayAlongDirection(record.position, record.facing, kProbeLength, probed, nullptr, true, false);
      EXPECT_FLOAT_EQ(request.aim_point.x, probed.x);
      EXPECT_FLOAT_EQ(request.aim_point.z, probed.z);
      // The farmhouse's south wall stands a metre before the pair, lower
      // than the probe raised 2 m: the aim goes over it, to the raised
      // ray's end.
      EXPECT_FLOAT_EQ(request.aim_point.y, probed.y);
      EXPECT_NEAR(request.aim_point.y, record.position.y + 2.0f + kProbeLength * record.facing.y, 1e-3f);
      EXPECT_EQ(request.fire_mode, 1u);
    }
  }
  EXPECT_EQ(plain, 2);
  EXPECT_EQ(corner, 2);
  EXPECT_EQ(sight, 1);

  // A snapshot taken while the fire order runs reads back into a fresh load
  // of the level with the same AI checksum and the action in its slot.
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  auto* read = dynamic_cast<CAITeamFireAction*>(CAIActionManager::Get().Find(fire_handle));
  ASSERT_NE(read, nullptr);
  EXPECT_NE(read->state & CAITeamFireAction::kCornerGiven, 0u);
  EXPECT_EQ(read->children.Count(), 5);
  // The level plays on from the loaded state.
  Frame(33);
  EXPECT_NE(CAIActionManager::Get().Find(fire_handle), nullptr);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

TEST_F(TeamActionsSampleLevelTest, BuddyMoveTakeCoverAndHaltRunFromTheConsole) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  // The team senses nobody: the move runs its lead without contact.
  QuietenSenses(team);
  CAISquad* squad = team->GetSquad();
  ASSERT_NE(squad, nullptr);
  log_.clear();

  // The point-man lead: the plan of the goal's formation sits in a local
  // slot until the table's next step; the fire team splits and a half
  // moves, its point man looks all round.
  ASSERT_TRUE(ExecuteConsoleCommand("AI.BuddyMove Delta -6 0 -4"));
  auto* move = static_cast<CAIBuddyTeamMoveAction*>(TeamAction(team, "CAIBuddyTeamMoveAction"));
  ASSERT_NE(move, nullptr) << LogText();
  EXPECT_NE(CAIActionManager::Get().SlotAt(0).action, nullptr);
  EXPECT_FLOAT_EQ(move->formation.anchor.x, -6.0f);
  EXPECT_FLOAT_EQ(move->formation.anchor.z, -4.0f);
  Frame(33);
  EXPECT_EQ(CAIActionManager::Get().SlotAt(0).action, nullptr);
  EXPECT_TRUE(move->HasFlag(kActionStarted));
  // The team of four splits: the move runs on a buddy team.
  EXPECT_NE(team->team_flags & kTeamSplit, 0u);
  ASSERT_GE(move->index, 0);
  CAITeam* mover = team->buddy_teams[move->index];
  auto* man = static_cast<CAISoldier*>(move->point_man->GetAIActor());
  ASSERT_NE(man, nullptr);
  EXPECT_EQ(man->sight.fov_cosine, CAIBuddyTeamMoveAction::kPointManFovDot);
  EXPECT_EQ(man->scan_factor, CAIBuddyTeamMoveAction::kPointManScan);
  const std::vector<CAIAction*> move_children = Children(move);
  ASSERT_EQ(move_children.size(), 1u);
  EXPECT_NE(move_children[0]->AsTeamMoveFormation(), nullptr);
  EXPECT_TRUE(Logged("moves to (-6.00, 0.00, -4.00)"));

  // Take cover ends the move; the squad's claims hold every soldier of the
  // squad and each cover point handed out.
  const int squad_soldiers = [&] {
    CList<CGameObject*> units;
    squad->CollectSoldierUnits(units);
    return units.Count();
  }();
  // A cancelled move gives the point man his view back and queues no
  // regroup.
  move->Finish(kFinishInterrupted);
  EXPECT_EQ(man->sight.fov_cosine, move->saved_fov_dot);
  EXPECT_EQ(man->scan_factor, 1.0f);
  EXPECT_EQ(TeamAction(mover, "CAITeamMoveFormationAction"), move_children[0]);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TakeCover Delta"));
  auto* cover = static_cast<CAITeamTakeCoverAction*>(TeamAction(team, "CAITeamTakeCoverAction"));
  ASSERT_NE(cover, nullptr) << LogText();
  const std::vector<CAIAction*> covers = Children(cover);
  ASSERT_FALSE(covers.empty());
  EXPECT_GE(squad->claimed_positions.Count(), squad_soldiers + static_cast<int>(covers.size()));
  auto claimed = [&](const Vector3& point) {
    for (const Vector3& claim : squad->claimed_positions) {
      if (claim.x == point.x && claim.y == point.y && claim.z == point.z) return true;
    }
    return false;
  };
  team->ForEachMemberSoldier([&](CAIActor* member) { EXPECT_TRUE(claimed(member->GetBodyPosition())); });
  // The leader searched first, within the tuning's distance of himself.
  auto* first = static_cast<CAISoldierTakeCoverAction*>(covers.back());
  EXPECT_EQ(first->GetOwnerActor(), team->GetLeaderSoldier());
  EXPECT_FLOAT_EQ(first->GetRequest().region.radius, 6.5f);
  const Vector3 leader_at = team->GetLeaderSoldier()->GetBodyPosition();
  EXPECT_LE(std::hypot(first->cover_point.x - leader_at.x, first->cover_point.z - leader_at.z), 6.5f);
  for (CAIAction* child : covers) {
    auto* soldier_cover = static_cast<CAISoldierTakeCoverAction*>(child);
    EXPECT_TRUE(claimed(soldier_cover->cover_point));
    // Later members search with half the tuning's distance round it.
    if (soldier_cover != first) {
      EXPECT_FLOAT_EQ(soldier_cover->GetRequest().region.radius, 6.5f / 2.0f);
    }
  }
  EXPECT_NE(team->team_flags & kTeamTookCover, 0u);

  // A halt is refused while the take-cover runs.
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Halt Delta"));
  EXPECT_TRUE(Logged("AI.Halt: team DEBB99F3 refused the action"));
  cover->Finish(kFinishInterrupted);
  EXPECT_TRUE(squad->claimed_positions.IsEmpty());
  Frame(33);

  // Now it halts: the call, then after a second a formation round the
  // leader.
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Halt Delta"));
  auto* halt = static_cast<CAITeamHaltAction*>(TeamAction(team, "CAITeamHaltAction"));
  ASSERT_NE(halt, nullptr) << LogText();
  EXPECT_GE(team->GetActionChannel(halt), 4);
  for (int frame = 0; frame < 40 && halt->children.IsEmpty(); ++frame) Frame(33);
  EXPECT_NE(halt->state & CAITeamHaltAction::kCleared, 0u);
  EXPECT_NE(halt->state & CAITeamHaltAction::kFollowUpDecided, 0u);
  const std::vector<CAIAction*> settle = Children(halt);
  ASSERT_EQ(settle.size(), 1u);
  EXPECT_NE(settle[0]->AsTeamMoveFormation(), nullptr);
  EXPECT_TRUE(Logged("team halt: team DEBB99F3 halts"));
  // The halt call reaches the leader through the level's voice-over table.
  EXPECT_TRUE(Logged("voice-over: event 5D8E2787")) << LogText();

  // The preview runs in the AI frame for the commanded soldier's team and
  // changes nothing that is kept in step.
  CHUDController::Get().SetControlledUnit(man->core, 0, false, false, true);
  const uint32_t before = CAIManager::Get().ComputeChecksum();
  const uint32_t next_id = CAIActionManager::Get().NextId();
  CAIManager::Get().formation_preview.flags = AIFormationPreview::kValid;
  CAIManager::Get().UpdateFormationPreview();
  EXPECT_FALSE(CAIManager::Get().formation_preview.IsValid());
  EXPECT_EQ(CAIManager::Get().ComputeChecksum(), before);
  EXPECT_EQ(CAIActionManager::Get().NextId(), next_id);
  CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

TEST_F(TeamActionsSampleLevelTest, TheProbeCommandProbesTheLevelsCollision) {
  StartUp();
  EnterGame("outpost");
  log_.clear();
  // Into the farmhouse's south wall (z = 3.8), 9.8 away: just off it.
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Probe 6 1.5 -6 0 0 1"));
  EXPECT_TRUE(Logged("AI.Probe: (6.000, 1.500, 3.700), clear")) << LogText();
  Quit();
}

// The corner search of the team fire action against the west room's wall
// (z = 4, its west end at x = -8), searched from explicit points in the
// yard: the wall's side must face the fire (F.S below the tuning's
// threshold, which itself does not count) and the corner point must lie
// within 5.0 of the fire line (5.0 itself counts).
TEST_F(TeamActionsSampleLevelTest, TheCornerSearchWantsTheWallAgainstTheFireAndWithinFiveOfItsLine) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Delta -6 1.5 14"));
  auto* fire = static_cast<CAITeamFireAction*>(TeamAction(team, "CAITeamFireAction"));
  ASSERT_NE(fire, nullptr);
  CAISoldier* member = team->FindMemberBySlot(2, false);
  ASSERT_NE(member, nullptr);
  const float threshold = CAITuning::Get().Float(kAITuningCornerFireThreshDot);
  ASSERT_EQ(threshold, -0.5f);
  auto search = [&](const Vector3& at, const Vector3& dir, AICornerFire& out) {
    CAIPositionRecord slot;
    slot.position = at;
    slot.facing = dir;
    slot.flags = kFireSlotData | kFireSlotFires;
    out = AICornerFire{};
    return fire->FindCornerFirePosition(member, slot, true, out);
  };
  const Vector3 at{-6.5f, 1.5f, 3.0f};
  AICornerFire found;
  // Straight at the wall: its side faces the fire (F.S = -1).
  ASSERT_TRUE(search(at, Vector3{0.0f, 0.0f, 1.0f}, found));
  EXPECT_FLOAT_EQ(found.edge.point.z, 4.0f);
  EXPECT_FLOAT_EQ(found.side.z, -1.0f);
  const AICornerEdge wall = found.edge;
  // Along the wall (F.S = 0) and away from it (F.S = +1): no corner.
  AICornerFire none;
  EXPECT_FALSE(search(at, Vector3{1.0f, 0.0f, 0.0f}, none));
  EXPECT_FALSE(search(at, Vector3{-1.0f, 0.0f, 0.0f}, none));
  EXPECT_FALSE(search(at, Vector3{0.0f, 0.0f, -1.0f}, none));

  // A fire direction whose F.S is the threshold exactly does not count; one
  // a little more against the wall does.
  Vector3 at_threshold{0.0f, 0.0f, 0.0f};
  float dx = 0.8660254f;
  for (int step = 0; step < 64 && at_threshold.z == 0.0f; ++step, dx = std::nextafter(dx, 1.0f)) {
    const Vector3 f = AIUnit(Vector3{dx, 0.0f, 0.5f});
    const float xx = f.x * found.side.x;
    const float zz = f.z * found.side.z;
    if (xx + zz == threshold) at_threshold = Vector3{dx, 0.0f, 0.5f};
  }
  ASSERT_NE(at_threshold.z, 0.0f) << "no direction with F.S at the threshold";
  int code = 0;
  AICornerEdge near_wall;
  ASSERT_TRUE(AINearestWallAt(Vector3{at.x, 0.0f, at.z}, near_wall, code));
  EXPECT_FALSE(search(at, at_threshold, none));
  EXPECT_TRUE(search(at, Vector3{0.8f, 0.0f, 0.6f}, none));

  // The corner point against the fire line: a line that rises from a point
  // above the corner is nearest the corner at its start, so the height of
  // the start sets the distance. The height at which it is 5.0 exactly
  // still counts; the next one up does not.
  const Vector3 up = AIUnit(Vector3{0.0f, 1.0f, 0.01f});
  auto line_distance = [&](float y) {
    const Vector3 from{at.x, y, at.z};
    const Vector3 to{from.x + 10.0f * up.x, from.y + 10.0f * up.y, from.z + 10.0f * up.z};
    return AIDistanceToSegment(wall.point, from, to);
  };
  const float across = std::hypot(wall.point.x - at.x, wall.point.z - at.z);
  float y = wall.point.y + std::sqrt(25.0f - across * across);
  for (int step = 0; step < 256 && line_distance(y) > 5.0f; ++step) y = std::nextafter(y, 0.0f);
  for (int step = 0; step < 512 && line_distance(y) < 5.0f; ++step) y = std::nextafter(y, 10.0f);
  ASSERT_EQ(line_distance(y), 5.0f) << "no height gives 5.0 exactly";
  AICornerFire at_five;
  ASSERT_TRUE(search(Vector3{at.x, y, at.z}, up, at_five));
  EXPECT_EQ(at_five.edge.point.x, wall.point.x);
  EXPECT_EQ(at_five.edge.point.z, wall.point.z);
  float beyond = std::nextafter(y, 10.0f);
  while (line_distance(beyond) == 5.0f) beyond = std::nextafter(beyond, 10.0f);
  EXPECT_FALSE(search(Vector3{at.x, beyond, at.z}, up, none));
  Quit();
}

// With an explicit point the slot-2 member of the corner pair stands 1.5
// line spacings along the wall from the corner point and the edge snap
// distance out from it (1.2 and 0.5 at the default tuning; the outpost's
// "ai.ini" spaces its lines 1.0 apart).
TEST_F(TeamActionsSampleLevelTest, AnExplicitPointPutsSlotTwoAlongTheWallFromTheCorner) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  const Vector3 target{-6.0f, 1.5f, 14.0f};
  CAIPositionRecord slots[CAITeamFireActionRequest::kRecords];
  team->ForEachMemberSoldier([&](CAIActor* actor) {
    auto* soldier = static_cast<CAISoldier*>(actor);
    const int slot = soldier->GetTeamSlot();
    if (slot < 0 || slot >= CAITeamFireActionRequest::kRecords) return;
    const Vector3 eye = soldier->GetEyePosition();
    slots[slot].position = eye;
    slots[slot].facing = AIUnit(Vector3{target.x - eye.x, target.y - eye.y, target.z - eye.z});
    slots[slot].object = soldier->GetUnit();
    slots[slot].flags = kFireSlotData | kFireSlotFires;
  });
  CAITarget goal;
  goal.point = target;
  const Vector3 first{-6.0f, 0.0f, 2.5f};
  CAITeamFireActionRequest request(team, goal, &first, nullptr, nullptr, nullptr, 0, slots,
                                   kTeamFireCorner | kTeamFireExplicitPoint);
  const CAIActionHandle handle = CAITeamFireAction::Queue(request);
  ASSERT_FALSE(handle.IsNone());
  team->AddAction(handle, kChannelKindCode, nullptr, false);
  Frame(33);
  auto* fire = static_cast<CAITeamFireAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(fire, nullptr);
  ASSERT_TRUE(fire->HasFlag(kActionStarted)) << LogText();
  CAISoldier* member = team->FindMemberBySlot(2, false);
  ASSERT_NE(member, nullptr);
  AICornerFire corner;
  ASSERT_TRUE(fire->FindCornerFirePosition(member, fire->GetRequest().records[2], true, corner));
  EXPECT_TRUE(corner.slot2);
  const CAITuning& tuning = CAITuning::Get();
  const float along = 1.5f * tuning.Float(kAITuningFormationLineFormationSpacing);
  const float out = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
  EXPECT_FLOAT_EQ(along, 1.5f);
  EXPECT_FLOAT_EQ(out, 0.5f);
  int found = 0;
  for (CAIAction* child : Children(fire)) {
    if (child->AsSoldierFire() == nullptr || child->GetOwnerActor() != member) continue;
    const CAISoldierFireActionRequest& given = static_cast<CAISoldierFireAction*>(child)->GetRequest();
    if (given.kind != CAISoldierFireActionRequest::kCorner) continue;
    ++found;
    const Vector3& a = corner.edge.point;
    const Vector3 w = given.stand_point;
    EXPECT_NEAR(w.x, a.x + along * corner.along.x + out * corner.side.x, 1e-5f);
    EXPECT_NEAR(w.y, a.y + along * corner.along.y + out * corner.side.y, 1e-5f);
    EXPECT_NEAR(w.z, a.z + along * corner.along.z + out * corner.side.z, 1e-5f);
    // The aim with an explicit point is the peek point past the wall end.
    EXPECT_EQ(given.aim_point.x, corner.peek.x);
    EXPECT_EQ(given.aim_point.z, corner.peek.z);
    EXPECT_TRUE(given.explicit_point);
    EXPECT_TRUE(given.slot2);
  }
  EXPECT_EQ(found, 1);
  EXPECT_NE(fire->GetRequest().records[2].flags & kFireSlotCorner, 0u);
  ReturnToShell();
  Quit();
}

// A buddy-team move whose goal stands before the wall's west end fires round
// the corner there: the moving team's corner counter goes up at the start
// and back down when the move ends.
TEST_F(TeamActionsSampleLevelTest, ABuddyMoveToTheWallEndCountsItsCornerFireWhileItRuns) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  float x = -7.0f;
  team->ForEachMemberSoldier([&x](CAIActor* member) {
    PlaceSampleSoldier(member, Vector3{x, 0.0f, -3.0f});
    x -= 0.3f;
  });
  QuietenSenses(team);
  Frame(33);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.BuddyMove Delta -7 0 3"));
  auto* move = static_cast<CAIBuddyTeamMoveAction*>(TeamAction(team, "CAIBuddyTeamMoveAction"));
  ASSERT_NE(move, nullptr) << LogText();
  Frame(33);
  ASSERT_TRUE(move->HasFlag(kActionStarted)) << LogText();
  ASSERT_GE(move->index, 0);
  CAITeam* mover = team->buddy_teams[move->index];
  ASSERT_NE(mover, nullptr);
  EXPECT_TRUE(Logged("fires round the corner at")) << LogText();
  EXPECT_EQ(mover->corner_fire_count, 1);
  int corner_children = 0;
  for (CAIAction* child : Children(move)) {
    if (child->AsSoldierFire() == nullptr) continue;
    if (static_cast<CAISoldierFireAction*>(child)->GetRequest().kind == CAISoldierFireActionRequest::kCorner)
      ++corner_children;
  }
  EXPECT_EQ(corner_children, 1);  // the point man's
  move->Finish(kFinishInterrupted);
  EXPECT_EQ(mover->corner_fire_count, 0);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

// A team with a member at its running move goal turns a fire order away,
// forced or not, unless the caller has looked at the goal itself.
TEST_F(TeamActionsSampleLevelTest, ATeamAtItsMoveGoalRefusesAFireOrderUnlessTheGoalIsSkipped) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  Frame(33);
  const CAILeaderRecord& record = team->GetLeaderRecord();
  ASSERT_EQ(record.owner, team);
  const Vector3 point{0.0f, 0.0f, 10.0f}, direction{0.0f, 0.0f, 1.0f};
  const Vector3 at = team->GetLeaderSoldier()->GetPosition();
  const int32_t row[CAITeamMoveFormationActionRequest::kOptions] = {};
  auto queue_move = [&](const Vector3& to) {
    CAITarget goal;
    goal.point = to;
    CAITeamMoveFormationActionRequest move(team, goal, kFormationLine, row, nullptr);
    const CAIActionHandle handle = CAITeamMoveFormationAction::Queue(move);
    team->AddAction(handle, kChannelKindCode, nullptr, false);
    return CAIActionManager::Get().Find(handle);
  };
  // A goal thirty metres off: nobody is near it and the record's state
  // answers.
  CAIAction* far = queue_move(Vector3{at.x, at.y, at.z + 30.0f});
  ASSERT_NE(far, nullptr);
  ASSERT_FALSE(team->IsAnyMemberNearMoveGoal());
  EXPECT_TRUE(record.AcceptsFireOrder(point, false, false, direction));
  far->Finish(kFinishInterrupted);
  // A goal where the leader stands.
  CAIAction* here = queue_move(at);
  ASSERT_NE(here, nullptr);
  ASSERT_TRUE(team->IsAnyMemberNearMoveGoal());
  EXPECT_FALSE(record.AcceptsFireOrder(point, false, false, direction));
  EXPECT_FALSE(record.AcceptsFireOrder(point, true, false, direction));
  EXPECT_TRUE(record.AcceptsFireOrder(point, false, true, direction));
  here->Finish(kFinishInterrupted);
  EXPECT_TRUE(record.AcceptsFireOrder(point, false, false, direction));
  ReturnToShell();
  Quit();
}

// The point man's lead with the guard in the open yard south of the team.
// The helpers start the move and give the point man alone the guard as his
// primary target.
class PointManContactTest : public TeamActionsSampleLevelTest {
 protected:
  static constexpr uint32_t kHeld = 1u << 8;
  // The level, Delta in the yard, senses quiet, the guard in the open; the
  // move started and its first frames seen without contact (which arms the
  // point man's watch).
  void StartLead() {
    StartUp();
    EnterGame("outpost");
    team_ = BuildTeam();
    ASSERT_NE(team_, nullptr);
    PlaceInYard(team_);
    QuietenSenses(team_);
    // Alpha's squad leader (left in Alpha) behind the wall and senseless, so
    // that nobody of the squad reports the guard.
    CAISoldier* squad_leader = FindSampleSquadLeader();
    ASSERT_NE(squad_leader, nullptr);
    PlaceSampleSoldier(squad_leader, Vector3{-19.0f, 0.0f, 12.0f});
    squad_leader->threat_list.Clear();
    squad_leader->threat_list.sensing_flags &= ~uint32_t{kSensePeople | kSenseVehicles};
    guard_ = FindSampleGuard();
    ASSERT_NE(guard_, nullptr);
    PlaceSampleSoldier(guard_, Vector3{-5.5f, 0.0f, -5.0f});
    ASSERT_NE(guard_->GetTeam(), nullptr);
    QuietenSenses(guard_->GetTeam());
    // Every member is held (state word bit 8): the move keeps running past
    // its first frame without contact instead of ending at once.
    team_->ForEachMemberSoldier([](CAIActor* member) { static_cast<CAISoldier*>(member)->state_word |= kHeld; });
    Frame(33);
    ASSERT_TRUE(ExecuteConsoleCommand("AI.BuddyMove Delta -6 0 -4"));
    move_ = static_cast<CAIBuddyTeamMoveAction*>(TeamAction(team_, "CAIBuddyTeamMoveAction"));
    ASSERT_NE(move_, nullptr) << LogText();
    Frame(33);
    Frame(33);
    ASSERT_TRUE(move_->HasFlag(kActionStarted)) << LogText();
    ASSERT_FALSE(move_->IsFinished()) << LogText();
    ASSERT_NE(move_->state & CAIBuddyTeamMoveAction::kContactLost, 0u);
    ASSERT_GE(move_->index, 0);
    mover_ = team_->buddy_teams[move_->index];
    ASSERT_NE(mover_, nullptr);
    man_ = static_cast<CAISoldier*>(move_->point_man->GetAIActor());
    ASSERT_NE(man_, nullptr);
  }
  bool Walking() const { return man_->IsPlayingActionKind4to7(); }
  // Only the point man has the guard, exposed to him, as primary target.
  void GiveContact() {
    EXPECT_EQ(EvaluateUnitCover(CSideRelations::Get(), man_, guard_, nullptr, false, false), kCoverExposed);
    CAIThreatEntry contact;
    contact.Init(man_->core, guard_->core);
    contact.value = 1.0f;
    man_->threat_list.Add(contact);
    ASSERT_NE(man_->threat_list.GetPrimaryTarget(), nullptr);
    int others = 0;
    team_->ForEachMemberSoldier([&](CAIActor* member) {
      if (member != man_ && member->threat_list.GetPrimaryTarget() != nullptr) ++others;
    });
    EXPECT_EQ(others, 0);
  }
  std::string MovedTo(const CAITeam* team, const Vector3& at) const {
    char text[96];
    std::snprintf(text, sizeof(text), "buddy-team move: team %08X moves to (%.2f, %.2f, %.2f)", team->name_hash, at.x,
                  at.y, at.z);
    return text;
  }

  CAITeam* team_ = nullptr;
  CAITeam* mover_ = nullptr;
  CAISoldier* guard_ = nullptr;
  CAISoldier* man_ = nullptr;
  CAIBuddyTeamMoveAction* move_ = nullptr;
};

// Standing exposed at his slot: the move ends normally and the whole fire
// team regroups into the goal's formation, with no fall back.
TEST_F(PointManContactTest, AnExposedPointManAtRestEndsTheMoveAndTheTeamRegroups) {
  ASSERT_NO_FATAL_FAILURE(StartLead());
  int frames = 0;
  while (Walking() && frames < 400 && !move_->IsFinished()) {
    Frame(33);
    ++frames;
  }
  ASSERT_FALSE(move_->IsFinished()) << LogText();
  ASSERT_FALSE(Walking());
  ASSERT_NO_FATAL_FAILURE(GiveContact());
  log_.clear();
  Frame(33);

  EXPECT_TRUE(move_->IsFinished()) << LogText();
  EXPECT_EQ(move_->state & CAIBuddyTeamMoveAction::kNoRegroup, 0u);
  EXPECT_FALSE(Logged("falls back")) << LogText();
  EXPECT_EQ(man_->sight.fov_cosine, move_->saved_fov_dot);
  EXPECT_EQ(man_->scan_factor, 1.0f);
  // The regroup: a team move in formation of the whole fire team to the
  // goal's formation.
  auto* regroup = FirstAction<CAITeamMoveFormationAction>(team_);
  ASSERT_NE(regroup, nullptr) << LogText();
  EXPECT_FLOAT_EQ(regroup->GetRequest().goal.point.x, move_->formation.anchor.x);
  EXPECT_FLOAT_EQ(regroup->GetRequest().goal.point.z, move_->formation.anchor.z);
  EXPECT_TRUE(Logged(MovedTo(team_, move_->formation.anchor))) << LogText();
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

// Caught in the open while still walking: he stops and his buddy team falls
// back into the shape it had; no regroup follows.
TEST_F(PointManContactTest, APointManCaughtWalkingStopsAndHisTeamFallsBack) {
  ASSERT_NO_FATAL_FAILURE(StartLead());
  for (int frame = 0; frame < 60 && !Walking() && !move_->IsFinished(); ++frame) Frame(33);
  ASSERT_FALSE(move_->IsFinished()) << LogText();
  ASSERT_TRUE(Walking());
  ASSERT_NO_FATAL_FAILURE(GiveContact());
  log_.clear();
  Frame(33);

  EXPECT_FALSE(move_->IsFinished()) << LogText();
  EXPECT_NE(move_->state & CAIBuddyTeamMoveAction::kNoRegroup, 0u);
  EXPECT_TRUE(Logged("falls back")) << LogText();
  EXPECT_TRUE(Logged(MovedTo(mover_, move_->team_shape.anchor))) << LogText();
  const std::vector<CAIAction*> children = Children(move_);
  ASSERT_FALSE(children.empty());
  EXPECT_NE(children.front()->AsTeamMoveFormation(), nullptr);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

// The outpost's voice-over table answers the team actions' calls: the halt,
// the halt over a running burst and the interrupted move in formation.
TEST_F(TeamActionsSampleLevelTest, TheLevelsVoiceTableHoldsTheHaltAndMoveCalls) {
  StartUp();
  EnterGame("outpost");
  for (const uint32_t event : {kVOHalt, kVOHaltBurst, CAITeamMoveFormationAction::kInterruptedVO}) {
    EXPECT_NE(CVOManager::Get().FindEvent(event), nullptr) << std::hex << event;
  }
  EXPECT_EQ(CrcString(0, "halt_burst_bjc7msv"), kVOHaltBurst);
  EXPECT_EQ(CrcString(0, "move_interrupted_ch2ckyz"), CAITeamMoveFormationAction::kInterruptedVO);
  Quit();
}

// While the command cursor aims a move order, the AI frame lays the
// controlled soldier's team out where the cursor stands: a valid preview
// with a slot position for each member, made without changing anything
// kept in step. With the cursor off the preview is cleared.
TEST_F(TeamActionsSampleLevelTest, TheCursorAimingAMoveGivesAPreviewThatChangesNothing) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  Frame(33);
  CAISoldier* leader = team->GetLeaderSoldier();
  ASSERT_NE(leader, nullptr);
  CHUDController::Get().SetControlledUnit(leader->core, 0, false, false, true);
  CCommandCursor& cursor = CCommandCursor::Get();
  cursor.mode = kCursorActive;
  cursor.on_navigation = 1;
  cursor.position = Vector3{-10.0f, 0.0f, -2.0f};
  const uint32_t before = CAIManager::Get().ComputeChecksum();
  const uint32_t next_id = CAIActionManager::Get().NextId();
  CAIManager::Get().UpdateFormationPreview();
  const AIFormationPreview& preview = CAIManager::Get().formation_preview;
  ASSERT_TRUE(preview.IsValid()) << LogText();
  EXPECT_EQ(preview.count, team->CountMembers(false));
  for (int i = 0; i < preview.count; ++i) {
    EXPECT_LT(Flat(preview.positions[i], cursor.position), 4.0f) << i;
  }
  // The cursor is handed the positions to show, in slot order.
  ASSERT_EQ(cursor.formation_slot_count, static_cast<uint32_t>(preview.count));
  for (int i = 0; i < preview.count; ++i) {
    EXPECT_EQ(cursor.formation_slots[i].x, preview.positions[i].x) << i;
    EXPECT_EQ(cursor.formation_slots[i].z, preview.positions[i].z) << i;
  }
  // A look-up at a given point (the triggers' question) leaves the cursor's
  // display alone.
  {
    const Vector3 shown = cursor.formation_slots[0];
    AIFormationPreview lookup;
    Vector3 positions[CAIFormation::kSlots];
    int count = 0;
    EXPECT_TRUE(AIResolveFormationPosition(lookup, CActorHandle::FromActor(team), Vector3{-14.0f, 0.0f, 2.0f},
                                           positions, count));
    EXPECT_EQ(cursor.formation_slot_count, static_cast<uint32_t>(preview.count));
    EXPECT_EQ(cursor.formation_slots[0].x, shown.x);
    EXPECT_EQ(cursor.formation_slots[0].z, shown.z);
  }
  EXPECT_EQ(CAIManager::Get().ComputeChecksum(), before);
  EXPECT_EQ(CAIActionManager::Get().NextId(), next_id);
  // The frame goes on as before: the plan's local action is gone after
  // the table's next step and the team runs no move.
  Frame(33);
  EXPECT_EQ(FirstAction<CAITeamMoveFormationAction>(team), nullptr);
  EXPECT_EQ(cursor.formation_slot_count, static_cast<uint32_t>(preview.count)) << "the AI frame's preview";
  cursor.mode = kCursorOff;
  CAIManager::Get().UpdateFormationPreview();
  EXPECT_FALSE(CAIManager::Get().formation_preview.IsValid());
  EXPECT_EQ(cursor.formation_slot_count, 0u);
  CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  ReturnToShell();
  Quit();
}

// A soldier walking through the yard gate's gateway is listed with the gate
// while his walking clips play, the move keeps the answer in its flags, and
// a move cut short stops the character where he is.
TEST_F(TeamActionsSampleLevelTest, ASoldierMoveThroughTheGatewayListsHimWithTheGateAndACutStopsTheCharacter) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  auto* gate = dynamic_cast<CAnimGate*>(CWorldRegistry::Get().FindAnimProp(CrcString(0, "yard_gate")));
  ASSERT_NE(gate, nullptr);
  CAISoldier* walker = team->GetLeaderSoldier();
  ASSERT_NE(walker, nullptr);
  auto* character = static_cast<CSoldier*>(walker->GetUnit());
  ASSERT_TRUE(character->IsType(kTypeCSoldier));
  const uint32_t id = CSerializable::GetId(character);
  PlaceSampleSoldier(walker, Vector3{15.0f, 0.0f, -5.0f});
  Frame(5);
  auto queue_move = [&](const Vector3& to) {
    AIPointList points;
    points.PushBack(AIPoint{to.x, to.y, to.z});
    CAISoldierMoveActionRequest request(walker, Vector3{0, 0, -1}, points, 1, 0, nullptr, 0);
    const CAIActionHandle handle = CAISoldierMoveAction::Queue(request);
    walker->AddAction(handle, kChannelKindCode, nullptr, false);
    return handle;
  };
  const CAIActionHandle through = queue_move(Vector3{15.0f, 0.0f, -13.0f});
  auto* move = static_cast<CAISoldierMoveAction*>(CAIActionManager::Get().Find(through));
  ASSERT_NE(move, nullptr);
  bool listed_in_gateway = false;
  bool flagged_at_gate = false;
  bool cleared_past_gate = false;
  for (int frame = 0; frame < 200 && !move->IsFinished(); ++frame) {
    Frame();
    const bool in_region = gate->RegionContains(walker->GetPosition());
    if (in_region && move->HasFlag(CAISoldierMoveAction::kAtProp)) flagged_at_gate = true;
    if (gate->InGateway().Find(id) != nullptr) listed_in_gateway = true;
    if (flagged_at_gate && !in_region && character->IsMoving() && !move->HasFlag(CAISoldierMoveAction::kAtProp))
      cleared_past_gate = true;
  }
  EXPECT_TRUE(flagged_at_gate) << LogText();
  EXPECT_TRUE(listed_in_gateway);
  EXPECT_TRUE(cleared_past_gate);
  ASSERT_TRUE(move->IsFinished());
  EXPECT_LT(walker->GetPosition().z, -11.0f);

  // A long walk back, cut short while the character walks: he lets go of
  // the path at once and the move's flags end with him at rest.
  const CAIActionHandle back = queue_move(Vector3{15.0f, 0.0f, 10.0f});
  auto* cut = static_cast<CAISoldierMoveAction*>(CAIActionManager::Get().Find(back));
  ASSERT_NE(cut, nullptr);
  Frame(20);
  ASSERT_FALSE(cut->IsFinished());
  ASSERT_TRUE(character->IsMoving());
  ASSERT_NE(character->CurrentPathNode(), nullptr);
  EXPECT_TRUE(cut->Finish(kFinishInterrupted));
  EXPECT_FALSE(character->IsMoving());
  EXPECT_EQ(character->CurrentPathNode(), nullptr);
  EXPECT_NE(walker->flag_a & kSoldierSelfPreservationAllowed, 0u);
  const float stopped_z = walker->GetPosition().z;
  Frame(60);
  EXPECT_LT(walker->GetPosition().z - stopped_z, 1.5f) << "the character walked on after the cut";
  ReturnToShell();
  Quit();
}

}  // namespace
