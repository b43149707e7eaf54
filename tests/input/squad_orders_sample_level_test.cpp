// The player's orders on the program's own path: the sample level "outpost"
// packs its controls file as the state starts, the HUD's context dispatches
// the pad through "GAMEPLAY_COMMON", the D-pad picks Alpha, the left stick
// moves the command cursor, ACTION appends a move record that is stamped,
// applied two turns later (the AI takes the team's move) and recorded; X, Y,
// B and the right shoulder append their own kinds; and a change of state and
// back reads the file again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_pad_test.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_team_records.h"
#include "hud/move_selection.h"
#include "hud/precision_cursor.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "input/controller_input.h"
#include "input/input_action_handlers.h"
#include "input/input_context.h"
#include "input/input_dispatch.h"
#include "input/input_map_table.h"
#include "input/order_cursors.h"
#include "input/precision_shot.h"
#include "input/squad_orders.h"
#include "net/net_object_ids.h"
#include "net/net_session.h"
#include "platform/controller/controller_devices.h"
#include "platform/controller/pad_inputs.h"
#include "world/core.h"

namespace {

class SquadOrdersSampleLevelTest : public SampleLevelPadTest {
 protected:
  // The turn of the first kept line "order NAME: kind K appended at turn T".
  int AppendedTurn(const std::string& order, int kind) const {
    return FirstNumberAfter("order " + order + ": kind " + std::to_string(kind) + " appended at turn ");
  }
  int FirstNumberAfter(const std::string& head) const {
    for (const std::string& line : log_) {
      const size_t at = line.find(head);
      if (at != std::string::npos) return std::atoi(line.c_str() + at + head.size());
    }
    return -1;
  }
  std::string TurnLines() const {
    std::string all;
    for (const std::string& line : log_)
      if (line.find("turn") != std::string::npos || line.find("order") != std::string::npos ||
          line.find("Input") != std::string::npos || line.find("cue") != std::string::npos)
        all += line + "\n";
    return all;
  }
};

TEST_F(SquadOrdersSampleLevelTest, PadOrdersGoThroughTheTurnsIntoTheRecording) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  // The state's entry read and packed the level's controls file.
  ASSERT_TRUE(ControllerMapsPacked());
  EXPECT_GE(Logged("console_controls.ini: 24 input maps"), 1u) << LogText();
  EXPECT_GE(Logged("input maps packed: 24 maps"), 1u);
  EXPECT_GE(Logged("110 button and 20 axis bindings, 0 lines refused"), 1u);
  // The HUD's context dispatches through the map chain ending in GAMEPLAY_COMMON.
  CInputContext& context = HUDInputContext();
  ASSERT_EQ(CInputSystem::Get().Stacks().main.Top(), &context);
  EXPECT_EQ(context.GetDigitalHandler(), &GameplayDigitalInputHandler);
  EXPECT_EQ(context.GetAnalogHandler(), &GameplayAnalogInputHandler);
  ASSERT_NE(context.GetInputMap(), nullptr);
  ASSERT_NE(context.GetInputMap()->next_map, nullptr);
  EXPECT_EQ(context.GetInputMap()->next_map->name_hash, CrcStringConst("GAMEPLAY_COMMON"));

  // B before any order: no order runs, the team speaks its refusal (kind 15).
  Press("CANCEL");
  for (int frame = 0; frame < 20; ++frame) Frame(33);
  EXPECT_EQ(AppendedTurn("cancel", 6), -1) << TurnLines();
  EXPECT_GE(Logged("records applied (first: team report)"), 1u) << TurnLines();

  // Right picks Bravo, up Alpha again.
  Press("RIGHT");
  ASSERT_NE(GetSelectedTeam(), nullptr);
  EXPECT_EQ(GetSelectedTeam()->GetNameHash(), CrcStringConst("Bravo"));
  Press("UP");
  ASSERT_NE(GetSelectedTeam(), nullptr);
  EXPECT_EQ(GetSelectedTeam()->GetNameHash(), CrcStringConst("Alpha"));
  EXPECT_GE(Logged("InputActionSelectTeam arm 0"), 1u);

  // The left stick pushes the command cursor away from the leader.
  CCommandCursor& cursor = CCommandCursor::Get();
  const Vector3 start = cursor.committed_position;
  platform::GamepadState stick;
  stick.axes[platform::kPadLeftY] = 32767;
  Hold(stick, 20);
  Hold(platform::GamepadState{}, 2);
  const Vector3 moved = cursor.committed_position;
  EXPECT_GT(std::hypot(moved.x - start.x, moved.z - start.z), 0.5f);
  ASSERT_EQ(cursor.on_navigation, 1);

  // ACTION: one move record appended at turn T, stamped with the waiting
  // blocks at the next turn boundary S (T or T + 1) due at S + 2, applied
  // then (the AI takes Alpha's move to the cursor) and recorded.
  CNetSession& session = CNetSession::Get();
  const uint32_t recorded = session.blocks_recorded;
  log_.clear();
  Press("ACTION");
  const int turn = AppendedTurn("move", 1);
  ASSERT_GE(turn, 0) << TurnLines();
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  const int stamped = FirstNumberAfter("records stamped at turn ");
  EXPECT_TRUE(stamped == turn || stamped == turn + 1) << TurnLines();
  char due[96];
  std::snprintf(due, sizeof due, "due at turn %d", stamped + 2);
  EXPECT_GE(Logged(due), 1u) << TurnLines();
  std::snprintf(due, sizeof due, "turn %d: block of 1 records applied (first: team move)", stamped + 2);
  EXPECT_GE(Logged(due), 1u) << TurnLines();
  EXPECT_GE(Logged("move order: team " +
                   [] {
                     char hex[16];
                     std::snprintf(hex, sizeof hex, "%08X", CrcStringConst("Alpha"));
                     return std::string(hex);
                   }()),
            1u);
  EXPECT_GT(session.blocks_recorded, recorded);
  EXPECT_GE(Logged("cue Menu::hud_confirm"), 1u);

  // The team walks to the cursor: its record marks an order running, so B
  // cancels it (kind 6) instead of refusing.
  ASSERT_NE(GetSelectedTeam(), nullptr);
  EXPECT_TRUE(SelectedTeamHasOrderFlag(kTeamRecordBusy)) << TurnLines();
  EXPECT_TRUE(SelectedTeamCanTakeOrders());
  Press("CANCEL");
  EXPECT_GE(AppendedTurn("cancel", 6), turn) << TurnLines();

  // X fires, the right shoulder faces the view, Y takes cover (last: the
  // team refuses other orders while it takes cover, which nothing cancels).
  const struct {
    const char* input;
    const char* order;
    int kind;
  } orders[] = {{"X", "fire", 2}, {"XTRA0", "face", 9}, {"Y", "take cover", 5}};
  for (const auto& o : orders) {
    Press(o.input);
    for (int frame = 0; frame < 20; ++frame) Frame(33);
    EXPECT_GE(AppendedTurn(o.order, o.kind), turn) << o.input << "\n" << TurnLines();
  }
  ASSERT_TRUE(CConsole::Get().Execute("input"));
  EXPECT_GE(Logged("map "), 19u);

  // The change of state frees the packed maps; the next entry reads them again.
  ReturnToShell();
  EXPECT_EQ(context.GetInputMap() != nullptr ? context.GetInputMap()->digital : nullptr, nullptr);
  const size_t reads = Logged("console_controls.ini: ");
  EnterGame("outpost");
  EXPECT_GT(Logged("console_controls.ini: "), reads);
  ASSERT_TRUE(ControllerMapsPacked());
  EXPECT_NE(CInputMapTable::Find(CrcStringConst("GAMEPLAY_COMMON")), nullptr);
  Quit();
}

TEST_F(SquadOrdersSampleLevelTest, OrdersRefuseWhatTheTeamOrCursorCannotTake) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  CAITeam* bravo = CAIManager::Get().FindTeamByName(CrcStringConst("Bravo"));
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(bravo, nullptr);
  ASSERT_EQ(GetSelectedTeam(), alpha);
  ASSERT_GE(alpha->CountMembers(true), 2);
  const uint32_t handle = CActorHandle::FromActor(alpha);
  CNetSession& session = CNetSession::Get();
  CCommandCursor& cursor = CCommandCursor::Get();
  const struct {
    const char* what;
    uint8_t on_navigation;
    bool talk;
    bool sent;
    uint8_t kind;
    const char* cue;
  } moves[] = {
      {"off the navigation data", 0, false, false, 0, "cue Menu::hud_deny"},
      {"on a talk target", 1, true, true, 11, nullptr},
      {"on the ground", 1, false, true, 1, "cue Menu::hud_confirm"},
  };
  for (const auto& m : moves) {
    session.outgoing.Init(0);
    log_.clear();
    cursor.on_navigation = m.on_navigation;
    cursor.talk_unit_id = m.talk ? bravo->GetLeaderSoldier()->unique_id : 0;
    EXPECT_EQ(IssueMoveOrder(-1, handle, kMoveTight), m.sent) << m.what;
    EXPECT_EQ(session.outgoing.record_count, m.sent ? 1u : 0u) << m.what;
    if (m.sent) {
      EXPECT_EQ(session.outgoing.payload[0], m.kind) << m.what;
    }
    EXPECT_EQ(Logged("input: cue "), m.cue != nullptr ? 1u : 0u) << m.what << TurnLines();
    if (m.cue != nullptr) {
      EXPECT_EQ(Logged(m.cue), 1u) << m.what;
    }
  }
  cursor.talk_unit_id = 0;
  session.outgoing.Init(0);
  // Regroup only a split team, split only a whole one.
  EXPECT_FALSE(IssueRegroupOrder(false));
  EXPECT_EQ(session.outgoing.record_count, 0u);
  EXPECT_TRUE(IssueRegroupOrder(true));
  ASSERT_EQ(session.outgoing.record_count, 1u);
  EXPECT_EQ(session.outgoing.payload[0], 24);
  // Cancel: kind 6 for the selected team, the confirm cue.
  session.outgoing.Init(0);
  EXPECT_TRUE(IssueCancelOrder());
  ASSERT_EQ(session.outgoing.record_count, 1u);
  EXPECT_EQ(session.outgoing.payload[0], 6);
  // "bothbuddies": the first buddy team's fire order, then the second's.
  session.outgoing.Init(0);
  InputActionTeamFireOrder(kButtonX, 10, 73, CrcStringConst("bothbuddies"), false, 0.0f);
  ASSERT_EQ(session.outgoing.record_count, 2u);
  const uint8_t* first = session.outgoing.payload;
  const uint8_t* second = session.outgoing.payload + 186;
  EXPECT_EQ(first[0], 2);
  EXPECT_EQ(first[1], 0);
  EXPECT_EQ(second[0], 2);
  EXPECT_EQ(second[1], 1);
  // The group move: the team alone while its leader is not in the roster's
  // group; with Bravo's leader grouped too, Alpha's move and a mode-4 move of
  // Bravo's leader alone (no team).
  const auto word = [](const uint8_t* record, int at) {
    uint32_t v = 0;
    std::memcpy(&v, record + at, 4);
    return v;
  };
  CUnitRoster& roster = CUnitRoster::Get();
  CCore* alpha_leader = CHUDController::Get().ControlledUnit();
  CCore* bravo_leader = FindCoreOfActor(bravo->GetLeaderSoldier());
  ASSERT_NE(alpha_leader, nullptr);
  ASSERT_NE(bravo_leader, nullptr);
  ASSERT_EQ(alpha_leader->GetAIActor(), alpha->GetLeaderSoldier());
  for (auto& slot : roster.slots) slot = CUnitRoster::Slot{};
  session.outgoing.Init(0);
  cursor.on_navigation = 1;
  EXPECT_TRUE(IssueMoveOrderToTeams(handle, kMoveTight));
  ASSERT_EQ(session.outgoing.record_count, 1u);
  EXPECT_EQ(word(session.outgoing.payload, 37), CrcStringConst("Alpha"));
  roster.AddUnit(alpha_leader);
  roster.AddUnit(bravo_leader);
  session.outgoing.Init(0);
  EXPECT_TRUE(IssueMoveOrderToTeams(handle, kMoveTight));
  ASSERT_EQ(session.outgoing.record_count, 2u);
  const uint8_t* member = session.outgoing.payload + 62;
  EXPECT_EQ(word(session.outgoing.payload, 37), CrcStringConst("Alpha"));
  EXPECT_EQ(member[0], 1);
  EXPECT_EQ(word(member, 37), 0u);
  EXPECT_EQ(word(member, 41), static_cast<uint32_t>(kMoveGroupMember));
  EXPECT_EQ(word(member, 54), CNetObjectIds::Get().NetIdOf(bravo->GetLeaderSoldier()));
  for (auto& slot : roster.slots) slot = CUnitRoster::Slot{};

  // The precision shot along the aim with the default spread's cone.
  session.outgoing.Init(0);
  EXPECT_FLOAT_EQ(PrecisionShotCosine(kDefaultPrecisionSpread), 0.99955028f);
  RequestPrecisionShot(2, Vector3{0.0f, 0.0f, 1.0f});
  ASSERT_EQ(session.outgoing.record_count, 1u);
  const uint8_t* shot = session.outgoing.payload;
  EXPECT_EQ(shot[0], 30);
  float direction_z = 0.0f;
  float cosine = 0.0f;
  uint32_t kind = 0;
  std::memcpy(&direction_z, shot + 21, 4);
  std::memcpy(&kind, shot + 29, 4);
  std::memcpy(&cosine, shot + 33, 4);
  EXPECT_EQ(direction_z, 1.0f);
  EXPECT_EQ(kind, 2u);
  EXPECT_EQ(cosine, PrecisionShotCosine(kDefaultPrecisionSpread));
  session.outgoing.Init(0);
  Quit();
}

TEST_F(SquadOrdersSampleLevelTest, AFireOrderToTheOtherHalfOfASplitHoldingTeamHasItsLeaderFire) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  // Split and holding, as the regroup order leaves a team it splits.
  CAIManager::Get().OnRegroupOrder(CrcStringConst("Alpha"), true);
  ASSERT_NE(alpha->buddy_teams[0], nullptr);
  ASSERT_NE(alpha->buddy_teams[1], nullptr);
  CCore* controlled = CHUDController::Get().ControlledUnit();
  ASSERT_NE(controlled, nullptr);
  auto* soldier = static_cast<CAISoldier*>(controlled->GetAIActor());
  ASSERT_NE(soldier, nullptr);
  const int own = soldier->GetBuddyTeamIndex();
  ASSERT_TRUE(own == 0 || own == 1);
  CAISoldier* other_leader = alpha->buddy_teams[1 - own]->GetLeaderSoldier();
  ASSERT_NE(other_leader, nullptr);
  ASSERT_NE(other_leader, soldier);
  const auto word = [](const uint8_t* record, int at) {
    uint32_t v = 0;
    std::memcpy(&v, record + at, 4);
    return v;
  };
  const auto vector = [](const uint8_t* record, int at) {
    Vector3 v;
    std::memcpy(&v.x, record + at, 4);
    std::memcpy(&v.y, record + at + 4, 4);
    std::memcpy(&v.z, record + at + 8, 4);
    return v;
  };
  CNetSession& session = CNetSession::Get();
  CNetObjectIds& ids = CNetObjectIds::Get();
  // Entry 0 (from byte 26): its unit, its position and its direction.
  struct Case {
    const char* what;
    int buddy;
    const CAISoldier* firer;
  } cases[] = {{"the controlled soldier's own half", own, soldier},
               {"the other half: its leader fires", 1 - own, other_leader}};
  Vector3 view{0.0f, 0.0f, 0.0f};
  for (const Case& c : cases) {
    session.outgoing.Init(0);
    log_.clear();
    ASSERT_TRUE(IssueFireOrder(c.buddy, false)) << c.what;
    ASSERT_EQ(session.outgoing.record_count, 1u) << c.what;
    const uint8_t* record = session.outgoing.payload;
    EXPECT_EQ(record[0], 2) << c.what;
    EXPECT_EQ(word(record, 26), ids.NetIdOf(c.firer)) << c.what;
    const Vector3 at = vector(record, 30);
    if (c.firer == soldier) {
      // The order of the own half starts at the view.
      view = at;
      EXPECT_EQ(Logged("order fire: the leader of team"), 0u) << c.what;
      continue;
    }
    // The leader's aim starts where the view stands from him as it stands
    // from the controlled soldier, and points along a unit vector.
    const Vector3 leader = other_leader->GetPosition();
    const Vector3 own_position = soldier->GetPosition();
    EXPECT_NEAR(at.x, leader.x + (view.x - own_position.x), 1e-3f) << c.what;
    EXPECT_NEAR(at.y, leader.y + (view.y - own_position.y), 1e-3f) << c.what;
    EXPECT_NEAR(at.z, leader.z + (view.z - own_position.z), 1e-3f) << c.what;
    const Vector3 direction = vector(record, 42);
    EXPECT_NEAR(std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z), 1.0f,
                1e-4f)
        << c.what;
    EXPECT_EQ(Logged("order fire: the leader of team"), 1u) << c.what;
  }
  // Split but no longer holding: both halves are of the controlled soldier's
  // squad, so the other half's own soldiers fire.
  ASSERT_EQ(alpha->buddy_teams[1 - own]->GetSquad(), soldier->GetTeam()->GetSquad());
  alpha->team_flags &= ~uint32_t{kTeamHold};
  session.outgoing.Init(0);
  log_.clear();
  ASSERT_TRUE(IssueFireOrder(1 - own, false));
  ASSERT_EQ(session.outgoing.record_count, 1u);
  EXPECT_EQ(word(session.outgoing.payload, 26), ids.NetIdOf(soldier));
  EXPECT_EQ(Logged("order fire: the leader of team"), 0u);
  session.outgoing.Init(0);
  Quit();
}

// X's "team" fire order and ACTION's move name the buddy team the team's
// flags and the held buddy button ask for: a fire order goes to the
// controlled soldier's half only while the team is split with its halves
// acting apart (bit 0x400 alone is the mark a formation move leaves), and a
// move with the buddy button held goes to that buddy team even before any
// team was chosen for moves.
TEST_F(SquadOrdersSampleLevelTest, TheFireAndMoveInputsNameTheBuddyTeamTheFlagsAndTheButtonAskFor) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  ASSERT_EQ(GetSelectedTeam(), alpha);
  CCore* controlled = CHUDController::Get().ControlledUnit();
  ASSERT_NE(controlled, nullptr);
  auto* soldier = static_cast<CAISoldier*>(controlled->GetAIActor());
  ASSERT_NE(soldier, nullptr);
  CNetSession& session = CNetSession::Get();
  const auto buddy_at = [&session](int at) {
    int32_t v = 0;
    std::memcpy(&v, session.outgoing.payload + at, 4);
    return v;
  };
  const uint32_t team = CrcStringConst("team");
  // The fire order: the record's buddy index (byte 1).
  struct FireCase {
    const char* what;
    uint32_t flags;
    bool own_half;
  } fire_cases[] = {{"whole and idle", 0u, false},
                    {"whole, marked by a formation move", kTeamHold, false},
                    {"split, the halves together", kTeamSplit, false},
                    {"split, the halves apart", kTeamSplit | kTeamHold, true}};
  for (const FireCase& c : fire_cases) {
    if ((c.flags & kTeamSplit) != 0) {
      CAIManager::Get().OnRegroupOrder(CrcStringConst("Alpha"), true);
      ASSERT_NE(alpha->buddy_teams[0], nullptr) << c.what;
    } else {
      alpha->MergeBuddyTeams();
    }
    alpha->team_flags = (alpha->team_flags & ~uint32_t{kTeamSplit | kTeamHold}) | c.flags;
    session.outgoing.Init(0);
    InputActionTeamFireOrder(0, 0, 0, team, false, 0.0f);
    ASSERT_EQ(session.outgoing.record_count, 1u) << c.what;
    ASSERT_EQ(session.outgoing.payload[0], 2) << c.what;
    EXPECT_EQ(buddy_at(1), c.own_half ? soldier->GetBuddyTeamIndex() : -1) << c.what;
  }
  alpha->MergeBuddyTeams();
  alpha->team_flags &= ~uint32_t{kTeamSplit | kTeamHold};
  // The move: the record's buddy index (byte 45), with no team chosen for
  // moves (the selection's handle resolves to nothing).
  CCommandCursor::Get().on_navigation = 1;
  struct MoveCase {
    const char* what;
    int32_t held;
  } move_cases[] = {{"no buddy button", -1}, {"first buddy button", 0}, {"second buddy button", 1}};
  for (const MoveCase& c : move_cases) {
    HUDMoveSelection& selection = GetMoveSelection();
    selection.team_handle = 0;
    selection.buddy = c.held;
    session.outgoing.Init(0);
    InputActionTeamMoveOrder(0, 0, 0, CrcStringConst("tight"), false, 0.0f);
    ASSERT_EQ(session.outgoing.record_count, 1u) << c.what;
    ASSERT_EQ(session.outgoing.payload[0], 1) << c.what;
    EXPECT_EQ(buddy_at(45), c.held) << c.what;
  }
  session.outgoing.Init(0);
  ResetMoveSelection();
  Quit();
}

TEST_F(SquadOrdersSampleLevelTest, FallBackPrecisionShotRosterCursorPingAndVehicleHandlers) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  ASSERT_EQ(GetSelectedTeam(), alpha);
  CNetSession& session = CNetSession::Get();
  CCommandCursor& cursor = CCommandCursor::Get();
  CHUDTeamRecord* record = HUDTeamRecordOf(alpha);
  ASSERT_NE(record, nullptr);
  record->fall_back_set = 0;

  // No fall-back point yet: refused.
  session.outgoing.Init(0);
  log_.clear();
  InputActionFallBack(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(session.outgoing.record_count, 0u);
  EXPECT_EQ(Logged("cue Menu::hud_deny"), 1u) << TurnLines();
  // The leader's place is kept; the fall-back puts the cursor there, the
  // team reports and moves (kind 1).
  InputActionSetFallBackPos(0, 0, 0, 0, false, 0.0f);
  ASSERT_EQ(record->fall_back_set, 1);
  const Vector3 leader = alpha->GetLeaderSoldier()->GetPosition();
  EXPECT_EQ(record->fall_back.x, leader.x);
  EXPECT_EQ(record->fall_back.z, leader.z);
  cursor.committed_position = Vector3{leader.x + 5.0f, leader.y, leader.z};
  cursor.on_navigation = 1;
  log_.clear();
  InputActionFallBack(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(cursor.committed_position.x, leader.x);
  EXPECT_EQ(cursor.committed_position.z, leader.z);
  // The team's report (kind 15), then its move (kind 1).
  ASSERT_EQ(session.outgoing.record_count, 2u) << TurnLines();
  EXPECT_EQ(session.outgoing.payload[0], 15);
  EXPECT_EQ(Logged("order move: kind 1 appended"), 1u) << TurnLines();
  EXPECT_EQ(Logged("InputActionFallBack: team"), 1u) << TurnLines();

  // The roster's in-group mark of the controlled soldier toggles.
  CUnitRoster& roster = CUnitRoster::Get();
  CCore* unit = CHUDController::Get().ControlledUnit();
  ASSERT_NE(unit, nullptr);
  roster.AddUnit(unit);
  const bool grouped = roster.IsInGroup(unit);
  InputActionToggleInGroup(0, 0, 0, 0, false, 0.0f);
  EXPECT_NE(roster.IsInGroup(unit), grouped);
  InputActionToggleInGroup(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(roster.IsInGroup(unit), grouped);

  // The command cursor opens at the soldier: the movement-cursor state, the
  // first flag back down.
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  InputActionOpenCursorAtSoldier(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(machine.Current(), &machine.team_movement_cursor);
  EXPECT_EQ(cursor.open_at_soldier[0], 0);
  machine.SetInactive();

  // The precision shot: taken while aiming (kind 30), refused once taken.
  CPrecisionCursor& precision = CPrecisionCursor::Get();
  const uint32_t shots = PrecisionShotRequestCounts().shots;
  precision.mode = CPrecisionCursor::kAimed;
  session.outgoing.Init(0);
  InputActionPrecisionFireShot(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(precision.mode, CPrecisionCursor::kFired);
  EXPECT_NE(precision.options & CPrecisionCursor::kShotSent, 0);
  EXPECT_EQ(PrecisionShotRequestCounts().shots, shots + 1);
  ASSERT_EQ(session.outgoing.record_count, 1u);
  EXPECT_EQ(session.outgoing.payload[0], 30);
  log_.clear();
  InputActionPrecisionFireShot(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(PrecisionShotRequestCounts().shots, shots + 1);
  EXPECT_EQ(Logged("cue Menu::hud_deny"), 1u);
  precision.Clear();

  // A ping: nothing in a single-player game; in a session, kind 7 at the
  // command cursor's point raised 1.0.
  session.outgoing.Init(0);
  cursor.on_navigation = 1;
  cursor.committed_position = Vector3{2.0f, 0.5f, -3.0f};
  EXPECT_FALSE(InputActionSendPing(0, 0, 0, 0, false, 0.0f));
  EXPECT_EQ(session.outgoing.record_count, 0u);
  const uint32_t mode = session.mode;
  session.mode = CNetSession::kModeInSession;
  const bool pinged = InputActionSendPing(0, 0, 0, 0, false, 0.0f);
  session.mode = mode;
  EXPECT_TRUE(pinged);
  ASSERT_EQ(session.outgoing.record_count, 1u);
  EXPECT_EQ(session.outgoing.payload[0], 7);
  float height = 0.0f;
  std::memcpy(&height, session.outgoing.payload + 13, 4);
  EXPECT_EQ(height, 1.5f);

  // Vehicle orders without a controlled vehicle are refused.
  session.outgoing.Init(0);
  log_.clear();
  InputActionVehicleMoveOrder(0, 0, 0, 0, false, 0.0f);
  InputActionVehicleFireOrder(0, 0, 0, CrcStringConst("smoke"), false, 0.0f);
  EXPECT_EQ(session.outgoing.record_count, 0u);
  EXPECT_EQ(Logged("cue Menu::hud_deny"), 2u);
  Quit();
}

}  // namespace
