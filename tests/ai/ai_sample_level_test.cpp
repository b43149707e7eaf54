// The AI in the program's own path: start-up, the front end, the sample
// level "outpost" through the real package request, a snapshot of the level
// read into a fresh load of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_graph_pools.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/threat_list.h"
#include "app/level/sample_level_log_test.h"
#include "app/world_snapshot.h"
#include "audio/vo_manager.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "input/order_cursors.h"
#include "render/debug/debug_overlay.h"
#include "rules/faction_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kAllies = CrcStringConst("Allies");
constexpr uint32_t kAxis = CrcStringConst("Axis");
constexpr uint32_t kAiSampleLevelAlpha = CrcStringConst("Echo");

// A registered probe of the sample level: counts its updates and the views
// the late update hands it.
class TProbeLevelAction final : public TAIAction<TProbeLevelAction, CAIActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "TestLevelProbeAction";
  bool Update(float dt) override {
    ++updates;
    return CAIAction::Update(dt);
  }
  void OnView(const VornCamera*) override { ++views; }
  int updates = 0;
  int views = 0;
};

class AISampleLevelTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    // Each stand-in says so once per run; this run is the test's.
    ClearStandInsNoted();
  }

  // A soldier of the Allies placed as the level places its objects: its unit
  // and its AI actor, flagged as level objects.
  CAISoldier* PlaceSoldier() {
    auto* unit = new CGameObject;
    unit->faction_hash = kAllies;
    unit->SetPosition(Vector3{4, 0, 2});
    auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
    soldier->SetUnit(unit);
    soldier->Init(CAIManager::Get().FindSquadByName(kAllies)->side);
    CSerializable::SetFlag(unit, true);
    CSerializable::SetFlag(soldier, true);
    // As the level's own objects are: the level's units made at its start
    // come before them, and a snapshot keeps the ids of all of them.
    CSerializable::MarkAllObjects();
    return soldier;
  }
};

TEST_F(AISampleLevelTest, EnteringTheSampleLevelResetsTheActionTableAndMakesASquadPerFaction) {
  StartUp();
  log_.clear();
  EnterGame("outpost");
  EXPECT_TRUE(Logged("ai: action table reset for the level: 53 action classes registered"));
  EXPECT_FALSE(Logged("stand-in: CAIThreatList::Update"));
  const CAIManager& ai = CAIManager::Get();
  // The records' two factions, then the defaults "Default" and
  // "SpectatorFaction"; the start units' "_TEMP" team.
  ASSERT_EQ(ai.Squads().Count(), 4);
  ASSERT_NE(ai.FindTeamByName(CrcStringConst("_TEMP")), nullptr);
  // The squads stand in reverse faction order, each with its faction's place.
  EXPECT_EQ(ai.Squads().Head()->value->name_hash, CrcStringConst("SpectatorFaction"));
  EXPECT_EQ(ai.FindSquadByName(kAllies)->side, 0);
  EXPECT_EQ(ai.FindSquadByName(kAxis)->side, 1);
  const uint32_t steps = ai.updates;
  Frame(33);
  Frame(33);
  EXPECT_EQ(ai.updates, steps + 2);
  ReturnToShell();
  EXPECT_TRUE(ai.Squads().IsEmpty());
  Quit();
}

TEST_F(AISampleLevelTest, ASnapshotWithATeamAndRunningActionsReadsIntoAFreshLevelWithTheSameChecksum) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* soldier = PlaceSoldier();
  CAIManager::Get().AddSoldierToTeam(soldier, kAiSampleLevelAlpha, true, false, true);
  CAITeam* team = CAIManager::Get().FindTeamByName(kAiSampleLevelAlpha);
  ASSERT_NE(team, nullptr);
  // A team action that runs on from its state (a stack waiting at a point)
  // stays running.
  CAITeamStackActionRequest turn(team);
  const CAIActionHandle turn_handle = CAITeamStackAction::Queue(turn);
  ASSERT_EQ(team->AddAction(turn_handle, kChannelKindCode, nullptr, false), 0);
  CAIActionHandle move_handle;
  {
    // The request's points live in the level's memory: it goes before the level.
    AIPointList points;
    points.PushBack(AIPoint{5, 0, 5});
    CAISoldierMoveActionRequest move(soldier, Vector3{0, 0, 1}, points, 1, 0, nullptr, 0);
    move_handle = CAISoldierMoveAction::Queue(move);
  }
  ASSERT_EQ(
      soldier->AddAction(move_handle, kChannelKindCode, CAIActionManager::Get().Find(turn_handle), false), 0);
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  ASSERT_NE(CAIActionManager::Get().Find(turn_handle), nullptr);
  EXPECT_TRUE(CAIActionManager::Get().Find(move_handle)->HasFlag(kActionStarted));
  const uint32_t checksum = CAIManager::Get().ComputeChecksum();

  // The bytes outlive the level's memory.
  std::vector<uint8_t> bytes(128 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  ReturnToShell();
  EnterGame("outpost");
  PlaceSoldier();
  const uint32_t fresh = CAIManager::Get().ComputeChecksum();
  EXPECT_NE(fresh, checksum);
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << [this] {
    std::string all;
    for (const std::string& line : log_) all += line + "\n";
    return all;
  }();
  EXPECT_EQ(CAIManager::Get().ComputeChecksum(), checksum);
  CAITeam* read_team = CAIManager::Get().FindTeamByName(kAiSampleLevelAlpha);
  ASSERT_NE(read_team, nullptr);
  EXPECT_EQ(read_team->CountMembers(false), 1);
  auto* read_move = dynamic_cast<CAISoldierMoveAction*>(CAIActionManager::Get().Find(move_handle));
  ASSERT_NE(read_move, nullptr);
  EXPECT_EQ(read_move->parent, turn_handle);
  EXPECT_EQ(read_move->GetRequest().points.Count(), 1);
  // The level plays on from the loaded state.
  Frame(33);
  EXPECT_NE(CAIActionManager::Get().Find(turn_handle), nullptr);
  Quit();
}

TEST_F(AISampleLevelTest, TheLevelStartReadsTheTuningReservesThePoolsAndStepsASquadPerFactionInThreePasses) {
  StartUp();
  log_.clear();
  EnterGame("outpost");
  // "ai.ini" of the outpost names every key, some off their defaults.
  EXPECT_TRUE(Logged("ai: ai.ini read: 76 AI tuning keys read, 0 defaulted"));
  EXPECT_TRUE(Logged("ai: ai.ini: MOVEMENT_LONGDISTANCE = 12 (read)"));
  const CAITuning& tuning = CAITuning::Get();
  EXPECT_EQ(tuning.Float(kAITuningMovementLongDistance), 12.0f);
  EXPECT_EQ(tuning.Int(kAITuningScanningGunScanFrequency), 45);
  // Converted once: 30 x 0.0333 and cos 45 degrees.
  EXPECT_EQ(FloatBits(tuning.Float(kAITuningScanningScanTime)), 0x3F7FBE77u);
  EXPECT_EQ(FloatBits(tuning.Float(kAITuningScanningFovDot)), 0x3F3504F3u);
  EXPECT_TRUE(Logged("ai: path-graph pools reserved: 8192 points, 8192 nodes, 65535 edges"));
  EXPECT_EQ(CAIGraphPools::Get().points.Capacity(), 8192u);
  EXPECT_EQ(CAIGraphPools::Get().edges.Capacity(), 65535u);
  EXPECT_TRUE(Logged("ai: AI set up for the level: 4 squads"));
  for (const auto& [faction, side] : {std::pair{kAllies, 0}, std::pair{kAxis, 1}}) {
    char line[64];
    std::snprintf(line, sizeof line, "AI squad %08X for its faction, side %d", faction, side);
    EXPECT_TRUE(Logged(line)) << line;
  }

  // A team of the Allies: its pending strength change is cleared by the
  // first pass before the update, its soldiers stepped by their squad.
  CAISoldier* soldier = PlaceSoldier();
  CAIManager::Get().AddSoldierToTeam(soldier, kAiSampleLevelAlpha, true, false, true);
  CAITeam* team = CAIManager::Get().FindTeamByName(kAiSampleLevelAlpha);
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(team->GetSquad(), CAIManager::Get().FindSquadByName(kAllies));
  CAIActionHandle handle;
  {
    CAIActionRequest request(soldier);
    handle = TProbeLevelAction::Queue(request);
  }
  ASSERT_EQ(soldier->AddAction(handle, kChannelKindCode, nullptr, false), 0);
  const uint32_t updates = CAIManager::Get().updates;
  const uint32_t late = CAIManager::Get().late_updates;
  Frame(33);
  Frame(33);
  EXPECT_EQ(CAIManager::Get().updates, updates + 2);
  EXPECT_EQ(CAIManager::Get().late_updates, late + 2);
  auto* probe = static_cast<TProbeLevelAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(probe, nullptr);
  EXPECT_GE(probe->updates, 1);
  EXPECT_EQ(probe->views, 2);
  // The test's soldier and the twelve units the level's start made (Alpha's
  // five with its squad leader, Bravo's two, the guard, the garrison's two
  // and the two villagers).
  EXPECT_EQ(CAIManager::Get().SoldierUnitArray().size(), 13u);
  ReturnToShell();
  // The fire team, its two buddy teams, the start units' "_TEMP" and the
  // player's fire teams Alpha and Bravo and the Axis garrison with theirs
  // (the vehicle's core took its unit off the unassigned units before).
  EXPECT_TRUE(Logged("ai: AI torn down: 4 squads, 13 teams and 0 unassigned units let go")) << LogText();
  EXPECT_EQ(CAIGraphPools::Get().points.Capacity(), 0u);
  Quit();
}

TEST_F(AISampleLevelTest, LevelFrontEndLevelLeavesNoHandleResolvingAndNoListHoldingANode) {
  StartUp();
  EnterGame("outpost");
  // What the level's own start makes (its units, their team and squad).
  const int32_t start_teams = CAIManager::Get().team_table.TeamCount();
  const int32_t start_squads = CAIManager::Get().Squads().Count();
  const int32_t start_unassigned = CAIManager::Get().UnassignedUnits().Count();
  std::vector<int32_t> start_tickets;
  for (int list = 1; list < CAIActionManager::kTurnLists; ++list)
    start_tickets.push_back(CAIActionManager::Get().Turns(list).tickets.Count());
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Team Echo 3 Allies"));
  EXPECT_TRUE(Logged("AI.Team: unit"));
  EXPECT_TRUE(Logged("slot 4 order word 3 (leader)"));
  EXPECT_TRUE(Logged("slot 3 order word 2"));
  EXPECT_TRUE(Logged("slot 2 order word 1"));
  CAITeam* team = CAIManager::Get().FindTeamByName(kAiSampleLevelAlpha);
  ASSERT_NE(team, nullptr);
  const uint32_t handle = CActorHandle::FromActor(team);
  const uint32_t buddy = CActorHandle::FromActor(team->buddy_teams[0]);
  EXPECT_EQ(team->members.Count(), 3);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.List"));
  // Echo, _TEMP, Alpha, Bravo and the garrison, each fire team with its two
  // buddy teams.
  EXPECT_TRUE(Logged("AI team table: 13 of 256 entries used")) << LogText();
  EXPECT_TRUE(Logged("squad"));
  EXPECT_TRUE(Logged("AI checksum"));
  Frame(33);
  ReturnToShell();
  EXPECT_EQ(CActorHandle::Resolve(handle), nullptr);
  EnterGame("outpost");
  EXPECT_EQ(CActorHandle::Resolve(handle), nullptr);
  EXPECT_EQ(CActorHandle::Resolve(buddy), nullptr);
  // Only what the level's own start makes again.
  EXPECT_EQ(CAIManager::Get().UnassignedUnits().Count(), start_unassigned);
  EXPECT_EQ(CAIManager::Get().team_table.TeamCount(), start_teams);
  EXPECT_EQ(CAIManager::Get().Squads().Count(), start_squads);
  for (int list = 1; list < CAIActionManager::kTurnLists; ++list)
    EXPECT_EQ(CAIActionManager::Get().Turns(list).tickets.Count(), start_tickets[static_cast<size_t>(list - 1)]) << list;
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Frame(33);
  Quit();
}

TEST_F(AISampleLevelTest, TheRangeRunsOnItsTwoKeysAndTheDefaults) {
  StartUp();
  log_.clear();
  EnterGame("range");
  EXPECT_TRUE(Logged("ai: ai.ini read: 2 AI tuning keys read, 74 defaulted"));
  EXPECT_EQ(CAITuning::Get().Float(kAITuningMovementShortDistance), 1.5f);
  EXPECT_EQ(CAITuning::Get().Float(kAITuningMovementLongDistance), 10.0f);
  Frame(33);
  ReturnToShell();
  // Back to the outpost: its own values again, not the range's.
  EnterGame("outpost");
  EXPECT_EQ(CAITuning::Get().Float(kAITuningMovementShortDistance), 1.0f);
  EXPECT_EQ(CAITuning::Get().Float(kAITuningMovementLongDistance), 12.0f);
  Quit();
}

TEST_F(AISampleLevelTest, TheConsoleListsTheUsedSlotsOfTheActionTable) {
  StartUp();
  EnterGame("outpost");
  CAISquad* squad = CAIManager::Get().FindSquadByName(kAllies);
  CAITeamHaltActionRequest halt(squad);
  const CAIActionHandle handle = CAITeamHaltAction::Queue(halt);
  squad->AddAction(handle, kChannelKindCode, nullptr, false);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Actions"));
  EXPECT_TRUE(Logged("AI actions: 1 of 128 slots used, next id 3"));
  EXPECT_TRUE(Logged("  4 CAITeamHaltAction"));
  EXPECT_TRUE(Logged("id 2 flags 001 holders 1"));

  // A cancel ends the action and tells the AI manager through the dispatcher.
  const size_t cancelled = Logged("AI manager took an actions-cancelled notice");
  ASSERT_TRUE(squad->CancelActions(true, nullptr, false, 0, kFinishInterrupted));
  EXPECT_TRUE(CAIActionManager::Get().Find(handle)->IsFinished());
  Frame(33);
  // The soldiers' own updates may end actions in the same frame.
  EXPECT_GE(Logged("AI manager took an actions-cancelled notice"), cancelled + 1);
  Quit();
}

// A special-action target the cursor keeps: counts its activations.
class SpokenTarget final : public CCursorTargetOwner {
 public:
  bool TargetAppliesTo(const CCore* owner) const override { return owner != nullptr; }
  int32_t TargetId() const override { return 5; }
  int32_t TargetPriority() const override { return 1; }
  uint32_t TargetKind() const override { return 11; }
  uint32_t TargetText(const CCore*) const override { return 0; }
  void ActivateTarget(CCore*) override { ++activations; }
  int activations = 0;
};

TEST_F(AISampleLevelTest, TheLevelsSoldiersAreFoundByNameAndFactionAndASpokenTargetIsAcknowledged) {
  StartUp();
  EnterGame("outpost");
  CCore* core = CSpawnManager::Get().FindCore(CrcStringConst("soldier_a"));
  ASSERT_NE(core, nullptr);
  auto* soldier = static_cast<CAISoldier*>(core->GetAISoldier());
  ASSERT_NE(soldier, nullptr);
  // The voice tables' look-up: the soldier character of the actor's name.
  EXPECT_EQ(CAIManager::Get().FindSoldierCharacterByName(CrcStringConst("soldier_a")), soldier->SoldierCharacter());
  EXPECT_EQ(CAIManager::Get().FindSoldierCharacterByName(CrcStringConst("Alpha")), nullptr);  // a team
  EXPECT_EQ(CAIManager::Get().FindSoldierCharacterByName(CrcStringConst("nobody")), nullptr);
  // A character's faction: through its core's soldier and that soldier's unit.
  const CFaction* faction = CFactionManager::Get().FindFactionOfCharacter(soldier->GetUnit());
  ASSERT_NE(faction, nullptr);
  EXPECT_EQ(faction->name, kAllies);
  EXPECT_EQ(CFactionManager::Get().FindFactionOfCharacter(nullptr), nullptr);
  CGameObject loose;
  EXPECT_EQ(CFactionManager::Get().FindFactionOfCharacter(&loose), nullptr);
  // A target of kind 11 makes the soldier acknowledge it by voice.
  SpokenTarget target;
  CCommandCursor& cursor = CCommandCursor::Get();
  const Vector3 at = soldier->GetPosition();
  cursor.AddTargetAt(&target, at, 2.0f, 2.0f, false);
  const uint32_t heard = CVOManager::Get().events_heard;
  log_.clear();
  EXPECT_TRUE(cursor.TriggerTarget(soldier, 5, at));
  EXPECT_EQ(target.activations, 1);
  Frame(33);
  EXPECT_GT(CVOManager::Get().events_heard, heard) << LogText();
  EXPECT_TRUE(Logged("special-action acknowledgement")) << LogText();
  cursor.RemoveTargetsWithKey(&target);
  ReturnToShell();
  Quit();
}

TEST_F(AISampleLevelTest, TheDebugSwitchDrawsTheSoldiersThreatLinesAndThePreviewSlots) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 10; ++i) Frame(33);
  // A soldier with a threat to draw a line to.
  CAISoldier* soldier = nullptr;
  for (CGameObject* unit : CAIManager::Get().SoldierUnitArray()) {
    auto* candidate = static_cast<CAISoldier*>(unit->GetAIActor()->AsSoldier());
    if (candidate != nullptr && soldier == nullptr) soldier = candidate;
  }
  ASSERT_NE(soldier, nullptr);
  CAIThreatEntry entry;
  entry.Init(soldier->core, soldier->core);
  entry.last_known = Vector3{1.0f, 0.0f, 1.0f};
  soldier->threat_list.Add(entry);
  BoundedRecordList<DebugSegmentRecord>& segments = DebugSegmentQueue(true);
  segments.Clear();
  CAIManager::Get().DrawDebug(nullptr);
  EXPECT_EQ(segments.Count(), 0u) << "off by default";
  ASSERT_TRUE(ExecuteConsoleCommand("AI.DrawDebug 1"));
  CAIManager::Get().DrawDebug(nullptr);
  EXPECT_GE(segments.Count(), 1u);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.DrawDebug 0"));
  segments.Clear();
  soldier->threat_list.Clear();
  ReturnToShell();
  Quit();
}

}  // namespace

// The character flag the mission scripts set on a soldier is the one the
// soldier queries answer with (it leaves him out of the casualty and panel
// counts); a civilian's character, no soldier, answers false whatever its
// script byte holds.
TEST_F(AISampleLevelTest, TheSoldiersCharacterFlagIsTheScriptsFlagOnItsCharacter) {
  StartUp();
  EnterGame("outpost");
  CCore* core = CSpawnManager::Get().FindCore(CrcStringConst("soldier_a"));
  ASSERT_NE(core, nullptr);
  auto* soldier = static_cast<CAISoldier*>(core->GetAISoldier());
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(soldier->SoldierCharacter(), nullptr);
  EXPECT_FALSE(soldier->GetCharacterFlag());
  soldier->SoldierCharacter()->SetScriptFlag(true);
  EXPECT_TRUE(soldier->GetCharacterFlag());
  soldier->SoldierCharacter()->SetScriptFlag(false);
  EXPECT_FALSE(soldier->GetCharacterFlag());
  CCore* villager = CSpawnManager::Get().FindCore(CrcStringConst("villager"));
  ASSERT_NE(villager, nullptr);
  auto* civilian = static_cast<CAISoldier*>(villager->GetAISoldier());
  if (civilian != nullptr && civilian->Character() != nullptr) {
    EXPECT_EQ(civilian->SoldierCharacter(), nullptr);
    civilian->Character()->SetScriptFlag(true);
    EXPECT_FALSE(civilian->GetCharacterFlag());
    civilian->Character()->SetScriptFlag(false);
  }
  ReturnToShell();
  Quit();
}
