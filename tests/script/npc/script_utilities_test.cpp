// The script utilities over the units the script core knows: special unit
// names in the spawn manager's look-up, soldiers near a point, script ids of
// units and the characters behind script ids.
#include "script/script_utilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "foundation/class_table.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/messages/message_dispatcher.h"
#include "effects/effects_services.h"
#include "rules/unit_reporting.h"
#include "rules/faction_manager.h"
#include "script/npc/group_manager.h"
#include "script/npc/human_script.h"
#include "script/npc/soldier_script.h"
#include "script/npc/unit_script_test_support.h"
#include "script/recent_explosions.h"
#include "script/script_messages.h"
#include "script/script_records.h"

namespace {

bool StandInNoted(const char* name) {
  for (const std::string& noted : StandInsNoted())
    if (noted == name) return true;
  return false;
}

class ScriptUtilitiesTest : public UnitScriptTest {
 protected:
  // A soldier at the point, made known to the script core as its units are.
  CCore* AddListedUnit(const char* name, Vector3 at) {
    CCore* core = AddUnit(name);
    core->GetAISoldier()->GetUnit()->SetPosition(at);
    CUnitRegisteredMessage registered;
    registered.typeId = kUnitRegisteredMessageType.Id();
    registered.receiver = CScriptManager::Get().ListenerId();
    registered.unit = core->GetAISoldier()->GetUnit();
    CMessageDispatcher::Get().Dispatch(registered);
    return core;
  }
};

TEST_F(ScriptUtilitiesTest, TheSpawnManagerAsksForASpecialNameBeforeItsOwnCores) {
  CCore* own = AddUnit("rifleman");
  ClearStandInsNoted();
  // An ordinary name never reaches the voice-over speaker search.
  EXPECT_EQ(CSpawnManager::Get().FindCore(CrcStringConst("rifleman")), own);
  EXPECT_EQ(CSpawnManager::Get().FindCore(0), nullptr);
  EXPECT_FALSE(StandInNoted("FindVoiceSpeakers"));
  // A special name asks the speaker roles first; without a team of the
  // player's side no speaker answers, so the own cores are walked and none
  // carries that id.
  EXPECT_EQ(CSpawnManager::Get().FindCore(0x7824DFD9u), nullptr);
}

TEST_F(ScriptUtilitiesTest, SoldiersNearAPointCountOnlyTheLivingAndTheStrictlyInside) {
  CCore* far = AddListedUnit("far", Vector3{10, 0, 0});
  AddListedUnit("edge", Vector3{3, 0, 4});  // 5.0 from the origin
  ASSERT_EQ(CScriptManager::Get().ScriptUnits().size(), 2u);
  struct Case {
    float radius;
    bool stop_at_first;
    bool near;
  };
  const Case cases[] = {
      {5.0f, false, false},  // on the circle is outside
      {5.01f, false, true},  // the second unit is inside
      {5.01f, true, false},  // the walk ends at the first soldier, outside
      {10.01f, true, true},  // the first soldier is inside
      {0.0f, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScriptIsSoldierNear(0, 0, 0, c.radius, c.stop_at_first), c.near)
        << c.radius << " " << c.stop_at_first;
  // A dead soldier is passed over.
  static_cast<CAISoldier*>(far->GetAISoldier())->health_state = 4;
  EXPECT_TRUE(ScriptIsSoldierNear(0, 0, 0, 5.01f, true));

  int32_t id = -7;
  Vector3 at{};
  ASSERT_TRUE(ScriptFindNearestSoldier(9, 0, 0, &id, &at));
  EXPECT_EQ(id, FindScriptIdByName(CrcStringConst("edge")));  // the dead one is nearer
  EXPECT_EQ(at.x, 3.0f);
  EXPECT_EQ(at.z, 4.0f);
}

TEST_F(ScriptUtilitiesTest, NoListedSoldierMeansNoNearestSoldier) {
  int32_t id = -7;
  EXPECT_FALSE(ScriptFindNearestSoldier(0, 0, 0, &id, nullptr));
  EXPECT_EQ(id, -7);
  EXPECT_FALSE(ScriptIsSoldierNear(0, 0, 0, 1000.0f, false));
}

TEST_F(ScriptUtilitiesTest, AUnitsScriptIdIsAnsweredOnlyWhileItsScriptLives) {
  CCore* with = AddUnit("with_script");
  CCore* without = AddUnit("without_script", nullptr);
  const int32_t id = ScriptUnitScriptId(with);
  ASSERT_GE(id, 0);
  EXPECT_EQ(ScriptQueryUnitScriptId(with), id);
  EXPECT_EQ(ScriptUnitScriptId(without), -1);
  EXPECT_EQ(ScriptQueryUnitScriptId(without), -1);
  EXPECT_EQ(ScriptUnitScriptId(nullptr), -1);
  EXPECT_EQ(ScriptQueryUnitScriptId(nullptr), -1);
}

TEST_F(ScriptUtilitiesTest, TheCharacterBehindAScriptId) {
  auto* character = static_cast<CSoldier*>(CSoldier::Create());
  auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
  soldier->SetUnit(character);
  soldiers_.push_back(soldier);
  auto* script =
      static_cast<CHumanScript*>(CreateScriptByType(CrcStringConst("SoldierScript"), 7, soldier, 1));
  character->SetPositionAndHeading(Vector3{3.0f, 0.0f, 4.0f});
  const int32_t id = script->ScriptId();
  EXPECT_EQ(ScriptGetCharacterById(id), character);
  EXPECT_EQ(ScriptGetCharacterById(-1), nullptr);
  EXPECT_EQ(ScriptGetCharacterById(9999), nullptr);
  EXPECT_FALSE(ScriptIsCharacterWithinRadius(id, 0, 0, 0, 5.0f));
  EXPECT_TRUE(ScriptIsCharacterWithinRadius(id, 0, 0, 0, 5.01f));
  EXPECT_TRUE(ScriptIsCharacterWithinRadius(id, 3, 10, 4, 10.01f));  // in three dimensions
  EXPECT_FALSE(ScriptIsCharacterWithinRadius(id, 3, 10, 4, 10.0f));
  EXPECT_FALSE(ScriptIsCharacterWithinRadius(9999, 3, 0, 4, 100.0f));
  script->ReleaseByOwner();
  soldier->SetUnit(nullptr);
  DestroyClassTableObject(character);
}

TEST_F(ScriptUtilitiesTest, AMoveOrderByNameReachesTheAIOnlyForATeamItHas) {
  CTeamTable& teams = CAIManager::Get().team_table;
  const uint32_t handle = teams.GetOrCreateTeam(CrcStringConst("Delta"));
  ASSERT_NE(handle, 0u);
  std::vector<std::string> lines;
  const LogLevel kept = GetLogLevel();
  SetLogLevel(LogLevel::Debug);
  SetLogSink([&](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  const auto reached = [&] {
    for (const std::string& line : lines)
      if (line.find("move order for team handle") != std::string::npos) return true;
    return false;
  };
  // No team of that name: no order is given.
  EXPECT_FALSE(ScriptTeamMoveToByName(CrcStringConst("Echo"), Vector3{4, 0, 2}));
  EXPECT_FALSE(reached());
  // The named team's order goes to the AI manager's move order, which
  // refuses a team without a leading soldier.
  EXPECT_FALSE(ScriptTeamMoveToByName(CrcStringConst("Delta"), Vector3{4, 0, 2}));
  EXPECT_TRUE(reached());
  SetLogSink(nullptr);
  SetLogLevel(kept);
  teams.DeleteTeam(handle);
}

}  // namespace

namespace {

TEST_F(ScriptUtilitiesTest, TheNearestUnitPassesOverSoldiersOutOfActionAndAnswersItsDistance) {
  CCore* near = AddListedUnit("near", Vector3{1, 0, 0});
  AddListedUnit("farther", Vector3{0, 0, 6});
  int32_t id = -7;
  float distance = -1.0f;
  ASSERT_TRUE(ScriptFindNearestUnit(0, 0, 0, &id, &distance));
  EXPECT_EQ(id, ScriptUnitScriptId(near));
  EXPECT_EQ(distance, 1.0f);
  static_cast<CAISoldier*>(near->GetAISoldier())->down = true;  // down counts as out of action
  ASSERT_TRUE(ScriptFindNearestUnit(0, 0, 0, &id, &distance));
  EXPECT_EQ(id, FindScriptIdByName(CrcStringConst("farther")));
  EXPECT_EQ(distance, 6.0f);
}

TEST_F(ScriptUtilitiesTest, TheUtilitiesWithoutWhatTheyNeedAnswerFalseAndChangeNothing) {
  // No unit listed: no nearest unit, the outputs untouched.
  int32_t id = -7;
  float distance = -1.0f;
  EXPECT_FALSE(ScriptFindNearestUnit(0, 0, 0, &id, &distance));
  EXPECT_EQ(id, -7);
  EXPECT_EQ(distance, -1.0f);
  // No navigation data: ten misses, the point untouched.
  Vector3 point{7, 7, 7};
  EXPECT_FALSE(ScriptRandomPointOnRing(Vector3{0, 0, 0}, 2.0f, 4.0f, &point));
  EXPECT_EQ(point.x, 7.0f);
  // No scene node of the name; no cue.
  EXPECT_FALSE(ScriptShowNodeByName("no_such_node"));
  EXPECT_FALSE(ScriptShowNodeByName(nullptr));
  EXPECT_FALSE(ScriptPlayCueAtPoint(Vector3{0, 0, 0}, 0));
  EXPECT_FALSE(ScriptSetObjectFlagByName("no_such_prop", true));
  EXPECT_FALSE(ScriptSetObjectFlagByName(nullptr, false));
}

TEST_F(ScriptUtilitiesTest, ExplosionsAndUnitReportsGoToTheirManagers) {
  CEffectsManager& effects = CEffectsManager::Get();
  const uint32_t explosions = effects.explosions_spawned;
  const size_t records = RecentExplosionCount();
  ScriptSpawnExplosion(Vector3{1, 2, 3});
  ASSERT_EQ(effects.explosions_spawned, explosions + 1);
  ASSERT_EQ(RecentExplosionCount(), records + 1);
  const CRecentExplosion* made = RecentExplosion(records);
  EXPECT_EQ(made->kind, 0);
  EXPECT_EQ(made->position.y, 2.0f);
  EXPECT_EQ(made->source_id, 0u);
  // The utility names no report (id 0), so a pending report stays pending.
  CReportList& reports = CReportList::Get();
  reports.Clear();
  reports.AddReport(nullptr, CrcStringConst("report.pending"), 0, false, {}, ReportOrder{}, CrcStringConst("cine"));
  ScriptStartReportsOfUnit(42);
  EXPECT_EQ(reports.Reports()[0].state, UnitReport::kNew);
  reports.Clear();
}

}  // namespace

namespace {

// A soldier's script that keeps the points and facings it is given.
class PlacedSoldierScript : public CSoldierScript {
 public:
  void SetPosition(const Vector3& point) override { points.push_back(point); }
  void SetFacing(const Vector3& direction) override { facings.push_back(direction); }
  std::vector<Vector3> points;
  std::vector<Vector3> facings;
};

}  // namespace

REGISTER_SCRIPT_TYPE(PlacedSoldierScript, "PlacedSoldierScript")

namespace {

TEST_F(ScriptUtilitiesTest, FaceTwelvePlacesThePlayersFireTeamsBySlotThroughTheirScripts) {
  // The local player's faction with three fire teams of two soldiers each
  // (slots 1 and 4), one soldier in slot 2 of the third; a fourth team's
  // soldier is left alone.
  const uint32_t teams[kFireTeams] = {CrcStringConst("Able"), CrcStringConst("Baker"), CrcStringConst("Dog"),
                                      CrcStringConst("Easy"), 0};
  CFactionManager::Get().CreateFaction(CrcStringConst("FirstFaction"), CList<uint32_t>(), 0xFF0000FFu, teams, 0,
                                       0, 0, true);
  struct Member {
    const char* name;
    int team;
    int32_t slot;
  };
  const Member members[] = {{"able_1", 0, 1}, {"able_4", 0, 4}, {"baker_1", 1, 1}, {"baker_4", 1, 4},
                            {"dog_2", 2, 2},  {"easy_4", 3, 4}};
  std::vector<PlacedSoldierScript*> scripts;
  for (const Member& m : members) {
    CCore* core = AddUnit(m.name, "PlacedSoldierScript");
    static_cast<CAISoldier*>(core->GetAISoldier())->fire_team_slot = m.slot;
    CGroupManager::Get().GetOrCreateGroup(teams[m.team]).members.push_back(core->entity_id);
    scripts.push_back(dynamic_cast<PlacedSoldierScript*>(core->script));
    ASSERT_NE(scripts.back(), nullptr) << m.name;
  }
  const Vector3 point{5, 0, 6};
  const Vector3 facing{0, 0, 1};
  EXPECT_EQ(ScriptFaceTwelve(point, facing), 5);
  for (size_t i = 0; i < scripts.size(); ++i) {
    const bool placed = members[i].team < 3;
    ASSERT_EQ(scripts[i]->points.size(), placed ? 1u : 0u) << members[i].name;
    ASSERT_EQ(scripts[i]->facings.size(), placed ? 1u : 0u) << members[i].name;
    if (!placed) continue;
    EXPECT_EQ(scripts[i]->points[0].z, 6.0f);
    EXPECT_EQ(scripts[i]->facings[0].z, 1.0f);
  }
  // The script core's own point and facing commands reach a unit script's
  // character the same way.
  ScriptTurnTowardsById(scripts[0]->ScriptId(), 1, 2, 3);
  ScriptPositionCommandById(scripts[0]->ScriptId(), 0, 0, -1);
  ASSERT_EQ(scripts[0]->points.size(), 2u);
  EXPECT_EQ(scripts[0]->points[1].y, 2.0f);
  EXPECT_EQ(scripts[0]->facings[1].z, -1.0f);
  CGroupManager::Get().ClearLevel();
  CFactionManager::Get().Reset();
}

}  // namespace
