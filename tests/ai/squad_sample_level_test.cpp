// Squads, fire teams and the move order in the program's own path: the
// sample level "outpost" assembles its fire teams at the level start; a move
// record sent from the debug console goes through the game-message layer to
// the AI manager, which queues the team's move; the replay queues the same;
// a split team with reserved positions leaves nothing behind; a snapshot
// with teams built during play reads back to the same checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_region.h"
#include "foundation/class_table.h"
#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "foundation/profile/save_store.h"
#include "app/world_snapshot.h"
#include "audio/audio_services.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "input/order_cursors.h"
#include "net/game_order_messages.h"
#include "ai/nav/nav_cell.h"
#include "rules/cover_segment.h"
#include "rules/side_relations.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

constexpr uint32_t kSquadSampleLevelAllies = CrcStringConst("Allies");
constexpr uint32_t kSquadSampleLevelAlpha = CrcStringConst("Alpha");
constexpr uint32_t kSquadSampleLevelBravo = CrcStringConst("Bravo");
constexpr uint32_t kSquadSampleLevelAxis = CrcStringConst("Axis");
constexpr uint32_t kGarrison = CrcStringConst("Garrison");

class SquadSampleLevelTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    CProfileSaveStore::Get().Clear();
  }
  void TearDown() override {
    CProfileSaveStore::Get().Clear();
    SampleLevelLogTest::TearDown();
  }
  static uint32_t MoveOrders() {
    return CAIManager::Get().OrderMessagesReceived(TeamMoveOrderMessageType().Id());
  }
  // The fire-team slot of the named unit's soldier in the named team, or -1
  // when it is not a member there.
  static int32_t SlotIn(uint32_t team_name, const char* unit_name) {
    CAITeam* team = CAIManager::Get().FindTeamByName(team_name);
    if (team == nullptr) return -1;
    CList<CGameObject*> units;
    team->CollectSoldierUnits(units, false);
    int32_t slot = -1;
    for (CGameObject* unit : units) {
      CAISoldier* soldier = GetUnitAISoldier(unit);
      if (soldier != nullptr && soldier->name_hash == CrcString(0, unit_name)) slot = soldier->fire_team_slot;
    }
    units.Clear();
    return slot;
  }
  // Frames until the move orders received reach `count` (at most 100).
  void FramesUntilMoveOrders(uint32_t count) {
    for (int frame = 0; frame < 100 && MoveOrders() < count; ++frame) Frame(33);
  }
};

TEST_F(SquadSampleLevelTest, TheLevelAssemblesItsFireTeamsAndAMoveRecordQueuesTheTeamsMoveAndReplays) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  // Each placed soldier is in the team its group names, at the slot its
  // record gives, the slot-4 soldier leading.
  EXPECT_EQ(SlotIn(kSquadSampleLevelAlpha, "soldier_a"), 1);
  EXPECT_EQ(SlotIn(kSquadSampleLevelAlpha, "soldier_b"), 2);
  EXPECT_EQ(SlotIn(kSquadSampleLevelAlpha, "soldier_c"), 3);
  EXPECT_EQ(SlotIn(kSquadSampleLevelAlpha, "soldier_d"), 4);
  EXPECT_EQ(SlotIn(kSquadSampleLevelAlpha, "soldier_e"), 5);
  EXPECT_EQ(SlotIn(kSquadSampleLevelBravo, "bravo_1"), 3);
  EXPECT_EQ(SlotIn(kSquadSampleLevelBravo, "bravo_2"), 4);
  EXPECT_EQ(SlotIn(kGarrison, "garrison_1"), 3);
  EXPECT_EQ(SlotIn(kGarrison, "garrison_2"), 4);
  CAITeam* alpha = ai.FindTeamByName(kSquadSampleLevelAlpha);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(alpha->GetLeaderSoldier(), nullptr);
  EXPECT_EQ(alpha->GetLeaderSoldier()->name_hash, CrcStringConst("soldier_d"));
  // The squad lists the buddy teams before their fire team.
  const CAISquad* allies = alpha->GetSquad();
  ASSERT_NE(allies, nullptr);
  std::vector<uint32_t> names;
  for (uint32_t handle : allies->team_handles)
    if (CAITeam* team = CActorHandle::Resolve(handle)) names.push_back(team->name_hash);
  const std::vector<uint32_t> alpha_part = {CrcString(kSquadSampleLevelAlpha, "_BT0"), CrcString(kSquadSampleLevelAlpha, "_BT1"), kSquadSampleLevelAlpha};
  EXPECT_NE(std::search(names.begin(), names.end(), alpha_part.begin(), alpha_part.end()), names.end())
      << [&] {
           std::string all;
           for (uint32_t name : names) all += std::to_string(name) + " ";
           return all + " want " + std::to_string(alpha_part[0]) + " " + std::to_string(alpha_part[1]) + " " +
                  std::to_string(alpha_part[2]);
         }();
  EXPECT_GT(Logged("assembled: handle"), 0u);

  // A move of Alpha into the open south yard, through the game messages.
  const uint32_t before = MoveOrders();
  const uint32_t heard = CVOManager::Get().events_heard;
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -10.0 0.0 -2.0 Alpha 0 -1 -1"));
  FramesUntilMoveOrders(before + 1);
  ASSERT_EQ(MoveOrders(), before + 1);
  const CAIManager::MoveOrderRecord live = ai.last_move_order;
  EXPECT_EQ(live.kind, 2) << LogText();
  EXPECT_EQ(live.voice_event, 0x49b35599u);
  const CAIAction* move = CAIActionManager::Get().Find(live.action);
  ASSERT_NE(move, nullptr);
  EXPECT_STREQ(move->GetClassName(), "CAITeamMoveFormationAction");
  EXPECT_GE(alpha->GetActionChannel(move), 0);
  Frame(33);
  EXPECT_GE(CVOManager::Get().events_heard, heard + 2);
  EXPECT_GT(Logged("ai: move order: queued CAITeamMoveFormationAction"), 0u);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"squad_move", false));
  ReturnToShell();

  // The replay queues the same action in the same slot with the same id.
  EnterGame("Default.squad_move.replay", 20);
  for (int frame = 0; frame < 120 && CGameStatus::Get().HasPlayback() && MoveOrders() < before + 2; ++frame)
    Frame(20);
  ASSERT_EQ(MoveOrders(), before + 2);
  EXPECT_EQ(ai.last_move_order.kind, live.kind);
  EXPECT_EQ(ai.last_move_order.action.slot, live.action.slot);
  EXPECT_EQ(ai.last_move_order.action.id, live.action.id);
  ReturnToShell();
  Quit();
}

// The command cursor's areas under a move's destination: a no-go area
// refuses the order and reports its cinematic; a cursor zone takes it over
// (reported without the refusal flag); the area chain hears of the order and
// lets go of its area; outside them the order goes through and the
// voice-over triggers are told of it.
TEST_F(SquadSampleLevelTest, TheCursorsAreasUnderTheDestinationRefuseOrTakeOverTheMove) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CCommandCursor& cursor = CCommandCursor::Get();
  const char* kMove = "Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -10.0 0.0 -2.0 Alpha 0 -1 -1";
  CursorArea area;
  area.min = Vector3{-11.0f, -1.0f, -3.0f};
  area.max = Vector3{-9.0f, 2.0f, -1.0f};
  area.cinematic_hash = 0xC1A0u;
  area.event_flag = 1;
  area.value = 0x2Au;
  struct Case {
    const char* name;
    bool (CCommandCursor::*add)(const CursorArea&);
    bool queued;
    uint8_t refused;
    uint32_t word3;
  };
  const Case cases[] = {
      {"temporary no-go", &CCommandCursor::AddTemporaryNoGo, false, 1, 0xC1A0u},
      {"permanent no-go", &CCommandCursor::AddPermanentNoGo, false, 1, 0xC1A0u},
      {"zone", &CCommandCursor::AddZone, false, 0, 0u},
      {"area chain", &CCommandCursor::AddToAreaChain, true, 0, 0u},
      {"nothing", nullptr, true, 0, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cursor.temporary_no_go.clear();
    cursor.permanent_no_go.clear();
    cursor.zones.clear();
    cursor.area_chain.clear();
    if (c.add != nullptr) {
      ASSERT_TRUE((cursor.*c.add)(area));
    }
    ai.last_move_order = CAIManager::MoveOrderRecord{};
    const uint32_t events = CHUDController::Get().unit_events;
    const uint32_t before = MoveOrders();
    log_.clear();
    ASSERT_TRUE(ExecuteConsoleCommand(kMove));
    FramesUntilMoveOrders(before + 1);
    ASSERT_EQ(MoveOrders(), before + 1);
    const bool queued = CAIActionManager::Get().Find(ai.last_move_order.action) != nullptr;
    EXPECT_EQ(queued, c.queued) << LogText();
    if (!c.queued) {
      EXPECT_EQ(CHUDController::Get().unit_events, events + 1);
      EXPECT_GT(Logged(c.refused != 0 ? "is in a cursor no-go area" : "is in a cursor zone"), 0u);
    } else {
      char triggers[80];
      std::snprintf(triggers, sizeof triggers, "voice-over triggers: event F7F0AE5F of team handle 0x%08X",
                    CActorHandle::FromActor(ai.FindTeamByName(kSquadSampleLevelAlpha)));
      EXPECT_GT(Logged(triggers), 0u) << LogText();
    }
    if (c.add == &CCommandCursor::AddToAreaChain) {
      EXPECT_TRUE(cursor.area_chain.empty());
    }
    // A refusal plays the area's cinematic on the team's leader.
    char cinematic[64];
    std::snprintf(cinematic, sizeof cinematic, "unit event of team %08X: cinematic %08X", kSquadSampleLevelAlpha, c.word3);
    EXPECT_EQ(Logged(cinematic) > 0u, c.refused != 0) << LogText();
  }
  cursor.temporary_no_go.clear();
  cursor.permanent_no_go.clear();
  cursor.zones.clear();
  // The answers to the last orders play out before the level ends.
  for (int frame = 0; frame < 150; ++frame) Frame(33);
  ReturnToShell();
  Quit();
}

// A team sent beside a wall group longer than three spacings stays a little
// way in from the end it is sent near: four soldiers two spacings from end A
// and one from end B (1.6 and 0.8 at the default spacing of 0.8), two the
// other way round; between, the point only moves out from the wall. Any
// other size (Alpha's five) keeps one and a half spacings from either end.
// A shorter group takes the team at its middle.
TEST_F(SquadSampleLevelTest, ATeamBesideALongWallKeepsInFromTheEndItIsSentNear) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CAITuning::Get().SetDefaults();
  CAITuning::Get().PostProcess();
  const float w = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  const float d = CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance);
  ASSERT_FLOAT_EQ(w, 0.8f);
  // A team of four of the Allies besides the level's Alpha (five with its
  // squad leader) and Bravo (two).
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Team Delta 4 Allies"));
  CAITeam* four = ai.FindTeamByName(CrcStringConst("Delta"));
  CAITeam* alpha = ai.FindTeamByName(kSquadSampleLevelAlpha);
  CAITeam* bravo = ai.FindTeamByName(kSquadSampleLevelBravo);
  ASSERT_NE(four, nullptr);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(bravo, nullptr);
  ASSERT_EQ(four->CountMembers(true), 4);
  ASSERT_EQ(alpha->CountMembers(true), 5);
  ASSERT_EQ(bravo->CountMembers(true), 2);
  // The longest and the shortest wall group of the level's cell map on the
  // ground floor.
  const auto span_length = [](const CCoverSegment* g) {
    const float dx = g->end.x - g->start.x, dy = g->end.y - g->start.y, dz = g->end.z - g->start.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  CCoverSegment* longest = nullptr;
  CCoverSegment* shortest = nullptr;
  for (CCoverSegment* g : CSideRelations::Get().cover_segments) {
    if (g->edges.IsEmpty() || g->start.y != 0.0f || g->end.y != 0.0f) continue;
    if (longest == nullptr || span_length(g) > span_length(longest)) longest = g;
    if (shortest == nullptr || span_length(g) < span_length(shortest)) shortest = g;
  }
  ASSERT_NE(longest, nullptr);
  ASSERT_GT(span_length(longest), 3.0f * w + 2.0f);
  const Vector3 a = longest->start;
  const Vector3 b = longest->end;
  const float flat = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
  const Vector3 along{(b.x - a.x) / flat, 0.0f, (b.z - a.z) / flat};
  // Where a point lies along the span from A and how far out from it.
  const auto along_from_a = [&](const Vector3& p) { return (p.x - a.x) * along.x + (p.z - a.z) * along.z; };
  const auto out_from_span = [&](const Vector3& p) {
    return std::fabs((p.x - a.x) * along.z - (p.z - a.z) * along.x);
  };
  struct Case {
    const char* name;
    CAITeam* team;
    float q_from_a;  // where the nearest point lies along the span
    float expected_from_a;
  };
  const float length = flat;
  const Case cases[] = {
      {"four near A", four, 0.3f, 2.0f * w},
      {"two near A", bravo, 0.3f, w},
      {"five near A", alpha, 0.3f, 1.5f * w},
      {"four near B", four, length - 0.3f, length - w},
      {"two near B", bravo, length - 0.3f, length - 2.0f * w},
      {"five near B", alpha, length - 0.3f, length - 1.5f * w},
      {"four between", four, length * 0.5f, length * 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 q{a.x + along.x * c.q_from_a, a.y, a.z + along.z * c.q_from_a};
    const Vector4 at{q.x, q.y, q.z, 1.0f};
    CNavCell* cell = longest->FindNearestEdge(&at);
    ASSERT_NE(cell, nullptr);
    Vector3 p = q;
    ai.AdjustMoveDestination(nullptr, p, cell, q, 0, nullptr, c.team, false);
    EXPECT_NEAR(along_from_a(p), c.expected_from_a, 1e-4f);
    EXPECT_NEAR(out_from_span(p), d, 1e-4f);
    // Out on the side of the wall the cell's region lies.
    Vector4 inward;
    cell->InwardNormal(&inward);
    EXPECT_GT((p.x - q.x) * inward.x + (p.z - q.z) * inward.z, 0.0f);
  }
  // A group no longer than three spacings: its middle, out from it.
  ASSERT_NE(shortest, nullptr);
  if (span_length(shortest) <= 3.0f * w) {
    const Vector3 sa = shortest->start;
    const Vector3 sb = shortest->end;
    const Vector3 q{sa.x * 0.9f + sb.x * 0.1f, sa.y, sa.z * 0.9f + sb.z * 0.1f};
    CNavCell* cell = shortest->edges.Head()->value;
    Vector3 p = q;
    ai.AdjustMoveDestination(nullptr, p, cell, q, 0, nullptr, alpha, false);
    const float mx = (sa.x + sb.x) * 0.5f, mz = (sa.z + sb.z) * 0.5f;
    EXPECT_NEAR(std::sqrt((p.x - mx) * (p.x - mx) + (p.z - mz) * (p.z - mz)), d, 1e-3f) << "the middle";
  }
  ReturnToShell();
  Quit();
}

TEST_F(SquadSampleLevelTest, TheFireReactionCommandKeepsATeamFromClearingTheAreaAndLetsItAgain) {
  StartUp();
  EnterGame("outpost");
  CAITeam* alpha = CAIManager::Get().FindTeamByName(kSquadSampleLevelAlpha);
  ASSERT_NE(alpha, nullptr);
  ASSERT_EQ(alpha->team_flags & kTeamNoFireReaction, 0u);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.FireReaction Alpha off"));
  EXPECT_NE(alpha->team_flags & kTeamNoFireReaction, 0u);
  EXPECT_GT(Logged("AI.FireReaction: team 59D598FC off"), 0u) << LogText();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.FireReaction Alpha on"));
  EXPECT_EQ(alpha->team_flags & kTeamNoFireReaction, 0u);
  // A word other than on or off, or a team that is not there, changes nothing.
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.FireReaction Alpha maybe"));
  EXPECT_EQ(alpha->team_flags & kTeamNoFireReaction, 0u);
  EXPECT_GT(Logged("usage: AI.FireReaction TEAM on|off"), 0u) << LogText();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.FireReaction Nobody off"));
  EXPECT_GT(Logged("AI.FireReaction: no team Nobody"), 0u) << LogText();
}

TEST_F(SquadSampleLevelTest, ASplitTeamWithReservedPositionsLeavesNothingBehindAcrossTheFrontEnd) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 24 Alpha 1"));
  for (int frame = 0; frame < 100 && (ai.FindTeamByName(kSquadSampleLevelAlpha)->team_flags & kTeamSplit) == 0; ++frame)
    Frame(33);
  CAITeam* alpha = ai.FindTeamByName(kSquadSampleLevelAlpha);
  ASSERT_NE(alpha->team_flags & kTeamSplit, 0u);
  EXPECT_EQ(alpha->CountMembers(false), 0);
  // Five split into slots 4 and 3, then 2, 1 and the squad leader's 5.
  EXPECT_EQ(alpha->GetBuddyTeamSize(0), 2);
  EXPECT_EQ(alpha->GetBuddyTeamSize(1), 3);
  EXPECT_NE(alpha->buddy_teams[1]->FindMemberBySlot(5, false), nullptr);
  CAISquad* squad = alpha->GetSquad();
  ASSERT_NE(squad, nullptr);
  CAITeam::ReservePosition(squad, alpha->buddy_teams[0]->GetLeaderSoldier()->unique_id, Vector3{-6, 0, -2});
  EXPECT_EQ(squad->reserved_positions.Count(), 1);
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  ReturnToShell();
  EXPECT_TRUE(ai.Squads().IsEmpty());
  EXPECT_EQ(ai.team_table.TeamCount(), 0);

  EnterGame("outpost");
  CAITeam* again = ai.FindTeamByName(kSquadSampleLevelAlpha);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->team_flags & kTeamSplit, 0u);
  EXPECT_EQ(again->CountMembers(true), 5);
  EXPECT_EQ(again->GetSquad()->reserved_positions.Count(), 0);
  ReturnToShell();
  Quit();
}

TEST_F(SquadSampleLevelTest, ASnapshotWithTeamsBuiltDuringPlayReadsBackToTheSameChecksum) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Team Charlie 3"));
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 24 Alpha 1"));
  CAIManager& ai = CAIManager::Get();
  CAITeam* alpha = ai.FindTeamByName(kSquadSampleLevelAlpha);
  ASSERT_NE(alpha, nullptr);
  for (int frame = 0; frame < 100 && (alpha->team_flags & kTeamSplit) == 0; ++frame) Frame(33);
  ASSERT_NE(alpha->team_flags & kTeamSplit, 0u);
  std::vector<std::string> before;
  for (const CAISquad* squad : ai.Squads()) {
    before.push_back(std::to_string(squad->name_hash) + ":" + std::to_string(squad->GetSyncChecksum()));
    for (uint32_t handle : squad->team_handles)
      if (CAITeam* team = CActorHandle::Resolve(handle))
        before.push_back("  " + std::to_string(team->name_hash) + ":" + std::to_string(team->GetSyncChecksum()));
  }
  // One place held by a soldier of the squad, one under an id nobody holds.
  CAISoldier* holder = alpha->GetLeaderSoldier();
  ASSERT_NE(holder, nullptr);
  const uint32_t holder_name = holder->name_hash;
  const uint32_t holder_id_before = holder->unique_id;
  CAITeam::ReservePosition(alpha->GetSquad(), holder_id_before, Vector3{1, 0, 2});
  CAITeam::ReservePosition(alpha->GetSquad(), 77, Vector3{9, 0, 9});
  auto charlie_state = [&] {
    std::string out;
    CAITeam* charlie = ai.FindTeamByName(CrcStringConst("Charlie"));
    if (charlie == nullptr) return std::string("no Charlie");
    out += "members " + std::to_string(charlie->members.Count());
    for (CGameObject* unit : charlie->members) {
      CAIActor* actor = unit->GetAIActor();
      auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
      out += " slot " + std::to_string(soldier != nullptr ? soldier->fire_team_slot : -1) + " order " +
             std::to_string(soldier != nullptr ? soldier->order_word : 0) + " flags " +
             std::to_string(soldier != nullptr ? soldier->flag_a : 0) + " actor " +
             (actor != nullptr ? std::to_string(actor->GetSyncChecksum()) : std::string("none"));
    }
    return out;
  };
  const std::string charlie_before = charlie_state();
  const uint32_t checksum = ai.ComputeChecksum();
  std::vector<uint8_t> bytes(256 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  ReturnToShell();
  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  std::vector<std::string> after;
  for (const CAISquad* squad : ai.Squads()) {
    after.push_back(std::to_string(squad->name_hash) + ":" + std::to_string(squad->GetSyncChecksum()));
    for (uint32_t handle : squad->team_handles)
      if (CAITeam* team = CActorHandle::Resolve(handle))
        after.push_back("  " + std::to_string(team->name_hash) + ":" + std::to_string(team->GetSyncChecksum()));
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(charlie_state(), charlie_before);
  EXPECT_EQ(ai.ComputeChecksum(), checksum);
  CAITeam* read_alpha = ai.FindTeamByName(kSquadSampleLevelAlpha);
  ASSERT_NE(read_alpha, nullptr);
  EXPECT_NE(read_alpha->team_flags & kTeamSplit, 0u);
  // The place comes back under the holder's id as the load handed it out,
  // so he is not kept off his own place; the place nobody held is gone.
  auto* read_holder = static_cast<CAISoldier*>(ai.FindActorByName(holder_name));
  ASSERT_NE(read_holder, nullptr);
  EXPECT_NE(read_holder->unique_id, holder_id_before);
  CAISquad* read_squad = read_alpha->GetSquad();
  EXPECT_EQ(read_squad->reserved_positions.Count(), 1);
  Vector3 reserved{0, 0, 0};
  EXPECT_TRUE(CAITeam::GetReservedPosition(read_squad, read_holder->unique_id, reserved));
  EXPECT_EQ(reserved.x, 1.0f);
  EXPECT_EQ(reserved.z, 2.0f);
  EXPECT_FALSE(CAITeam::GetReservedPosition(read_squad, 77, reserved));
  EXPECT_FALSE(CAITeam::IsPositionReserved(read_squad, read_holder->unique_id, Vector3{1, 0, 2}, 0.5f));
  EXPECT_TRUE(CAITeam::IsPositionReserved(read_squad, read_holder->unique_id + 1000, Vector3{1, 0, 2}, 0.5f));
  CAITeam::ReleasePosition(read_squad, read_holder->unique_id);
  EXPECT_EQ(read_squad->reserved_positions.Count(), 0);
  ASSERT_NE(ai.FindTeamByName(CrcStringConst("Charlie")), nullptr);
  EXPECT_EQ(ai.FindTeamByName(CrcStringConst("Charlie"))->GetSquad(), ai.FindSquadByName(kSquadSampleLevelAllies));
  ReturnToShell();
  Quit();
}

// A point moved beside the wall nearest to it, without a team or soldier:
// open ground stays where it is (its height too); a point before the yard's
// window (x 3 to 5 on z = 4) goes to the window's middle, the snap distance
// out on the yard's side, wherever it was given, at the floor's height.
TEST_F(SquadSampleLevelTest, APointIsMovedBesideTheNearestWallByItsClass) {
  StartUp();
  EnterGame("outpost");
  const float snap = CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance);
  ASSERT_FLOAT_EQ(snap, 0.5f);
  Vector3 open{0.0f, 0.7f, -3.0f};
  AIAdjustPositionToRegion(open, nullptr);
  EXPECT_EQ(open.x, 0.0f);
  EXPECT_EQ(open.y, 0.7f);
  EXPECT_EQ(open.z, -3.0f);
  for (const Vector3& given : {Vector3{4.0f, 0.9f, 3.2f}, Vector3{3.4f, 0.0f, 3.0f}, Vector3{4.6f, 0.3f, 3.7f}}) {
    Vector3 point = given;
    AIAdjustPositionToRegion(point, nullptr);
    EXPECT_FLOAT_EQ(point.x, 4.0f) << given.x << " " << given.z;
    EXPECT_FLOAT_EQ(point.y, 0.0f);
    EXPECT_FLOAT_EQ(point.z, 4.0f - snap);
  }
  // Where the navigation finds no region the point stays.
  Vector3 outside{500.0f, 2.0f, 500.0f};
  AIAdjustPositionToRegion(outside, nullptr);
  EXPECT_EQ(outside.x, 500.0f);
  EXPECT_EQ(outside.z, 500.0f);
  Quit();
}

// The outpost's garrison holds the building: an Axis fire team of two, made
// from its group at the level start, in the east room, where nobody outside
// sees them nor they anyone outside (the rooms are a sight group). A move of
// Alpha in the yard is not dropped for them. Alpha's fifth soldier keeps
// slot 5 and is the Allies squad's leader, which gives Alpha and Bravo
// their labels; the Axis squad has none, so its team has no label.
TEST_F(SquadSampleLevelTest, TheGarrisonHoldsTheBuildingUnseenAndAlphasFifthSoldierLeadsTheSquad) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CAITeam* alpha = ai.FindTeamByName(kSquadSampleLevelAlpha);
  CAITeam* bravo = ai.FindTeamByName(kSquadSampleLevelBravo);
  CAITeam* garrison = ai.FindTeamByName(kGarrison);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(bravo, nullptr);
  ASSERT_NE(garrison, nullptr);
  EXPECT_EQ(alpha->CountMembers(true), 5);
  EXPECT_EQ(garrison->CountMembers(true), 2);
  ASSERT_NE(garrison->GetLeaderSoldier(), nullptr);
  EXPECT_EQ(garrison->GetLeaderSoldier()->name_hash, CrcStringConst("garrison_2"));
  EXPECT_EQ(garrison->GetSquad(), ai.FindSquadByName(kSquadSampleLevelAxis));
  EXPECT_NE(Logged("AI team " + [] {
              char hex[16];
              std::snprintf(hex, sizeof hex, "%08X", kGarrison);
              return std::string(hex);
            }() + " assembled"),
            0u);
  // The fifth-slot soldier leads the Allies' squad, the Axis has no leader.
  const CAISquad* allies = alpha->GetSquad();
  ASSERT_NE(allies, nullptr);
  ASSERT_NE(allies->squad_leader, nullptr);
  EXPECT_EQ(allies->squad_leader->name_hash, CrcStringConst("soldier_e"));
  EXPECT_EQ(allies->squad_leader->GetTeam(), alpha);
  EXPECT_EQ(garrison->GetSquad()->squad_leader, nullptr);
  EXPECT_STREQ(ai.GetTeamLabel(alpha), "alphateam");
  EXPECT_STREQ(ai.GetTeamLabel(bravo), "bravoteam");
  EXPECT_EQ(ai.GetTeamLabel(garrison), nullptr);
  // The squads' member cores: each fire team's once (the temporary team of
  // the start units is in the Allies' squad too), the garrison's among the
  // Axis'.
  CCore* cores[128] = {};
  int fire_team_members = 0;
  for (uint32_t handle : allies->team_handles) {
    CAITeam* team = CActorHandle::Resolve(handle);
    if (team != nullptr && team->GetFireTeam() == team) fire_team_members += team->CountMembers(true);
  }
  EXPECT_GE(fire_team_members, 7);
  EXPECT_EQ(allies->CollectMembers(cores, 128), fire_team_members);
  const int axis_count = garrison->GetSquad()->CollectMembers(cores, 128);
  int garrison_cores = 0;
  for (int i = 0; i < axis_count; ++i)
    if (cores[i]->entity_id == CrcStringConst("garrison_1") || cores[i]->entity_id == CrcStringConst("garrison_2"))
      ++garrison_cores;
  EXPECT_EQ(garrison_cores, 2);
  // Alpha's autorifleman carries the light machine gun (the flagged weapon
  // record), Bravo nobody; Alpha has rounds for every weapon.
  EXPECT_TRUE(alpha->AnyMemberWeaponFlag(false));
  EXPECT_FALSE(bravo->AnyMemberWeaponFlag(true));
  EXPECT_TRUE(alpha->DoAllMembersHaveAmmo());
  EXPECT_EQ(alpha->GetFireBonus(), 0.0f);
  // Indoors, and nobody of either side sees anybody of the other.
  auto each_soldier = [](CAITeam* team, auto visit) {
    team->ForEachMemberSoldier([&](CAIActor* member) { visit(static_cast<CAISoldier*>(member)); });
  };
  auto check_unseen = [&](const char* when) {
    SCOPED_TRACE(when);
    each_soldier(garrison, [](CAISoldier* soldier) {
      ASSERT_NE(soldier->nav_region, nullptr);
      EXPECT_TRUE(soldier->nav_region->IsIndoor()) << soldier->name_hash;
      EXPECT_FALSE(CCoreRegistry::IsSeenByEnemy(soldier->core)) << soldier->name_hash;
    });
    for (CAITeam* team : {alpha, bravo}) {
      each_soldier(team, [](CAISoldier* soldier) {
        EXPECT_FALSE(CCoreRegistry::IsSeenByEnemy(soldier->core)) << soldier->name_hash;
      });
    }
  };
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  check_unseen("at the start");
  // Alpha's move in the yard goes through: nobody sees a member.
  const uint32_t before = MoveOrders();
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -10.0 0.0 -2.0 Alpha 0 -1 -1"));
  FramesUntilMoveOrders(before + 1);
  ASSERT_EQ(MoveOrders(), before + 1);
  EXPECT_NE(CAIActionManager::Get().Find(ai.last_move_order.action), nullptr) << LogText();
  EXPECT_EQ(Logged("is seen by an enemy"), 0u) << LogText();
  // The move in formation holds the team's move sequencer (its plan).
  uint8_t built = 0;
  EXPECT_NE(alpha->GetActionMoveSequencer(&built), nullptr);
  EXPECT_EQ(built == 1, alpha->IsLOSPlanReady());
  for (int frame = 0; frame < 90; ++frame) Frame(33);
  check_unseen("after Alpha's move");
  ReturnToShell();
  Quit();
}

// A move record's cursor zone (its special index) is run for the team's
// leading soldier through the command cursor's special-action targets; with
// no target of that id listed, nothing takes the order over and the team
// moves. A record without a zone (-1) runs none.
TEST_F(SquadSampleLevelTest, AMoveRecordsCursorZoneIsRunForTheLeadingSoldier) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CCommandCursor& cursor = CCommandCursor::Get();
  struct Case {
    const char* record;
    uint32_t runs;
  };
  const Case cases[] = {
      {"Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -10.0 0.0 -2.0 Alpha 0 -1 7", 1},
      {"Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -9.0 0.0 -3.0 Alpha 0 -1 -1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    log_.clear();
    const uint32_t runs = cursor.target_triggers;
    const uint32_t before = MoveOrders();
    ai.last_move_order = CAIManager::MoveOrderRecord{};
    ASSERT_TRUE(ExecuteConsoleCommand(c.record));
    FramesUntilMoveOrders(before + 1);
    ASSERT_EQ(MoveOrders(), before + 1);
    EXPECT_EQ(cursor.target_triggers, runs + c.runs);
    EXPECT_EQ(Logged("cursor zone 7 takes nothing over"), c.runs) << LogText();
    EXPECT_NE(CAIActionManager::Get().Find(ai.last_move_order.action), nullptr) << LogText();
  }
  for (int frame = 0; frame < 150; ++frame) Frame(33);
  ReturnToShell();
  Quit();
}

}  // namespace
