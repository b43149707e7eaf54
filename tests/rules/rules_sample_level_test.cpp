// The combat rules in the program's own path: the sample level "outpost"
// loads its "Sides.csv" and "rules.ini" through the real level start, builds
// its cover segments from its navigation, answers the console's questions,
// and, with AI soldiers placed in it, judges their cover and their reactions
// to a burst of fire, whose voice-over reaches the voice-over manager; the
// change back to the front end leaves nothing of the level in the rules.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell.h"
#include "app/level/level_start.h"
#include "app/level/sample_level_log_test.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "rules/cover_evaluation.h"
#include "rules/cover_segment.h"
#include "rules/fire_reactions.h"
#include "rules/rules_services.h"
#include "world/core.h"
#include "world/ammo_pool.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

constexpr uint32_t kRulesSampleLevelAllies = CrcStringConst("Allies");
constexpr uint32_t kRulesSampleLevelAxis = CrcStringConst("Axis");

class RulesSampleLevelTest : public SampleLevelLogTest {
 protected:
  RulesSampleLevelTest() : SampleLevelLogTest(LogLevel::Info) {}
  std::string Console(const char* command) {
    const size_t before = log_.size();
    EXPECT_TRUE(ExecuteConsoleCommand(command)) << command;
    std::string printed;
    for (size_t i = before; i < log_.size(); ++i)
      if (log_[i] != std::string("console: ") + command) printed += log_[i] + "\n";
    return printed;
  }
  // A soldier of the faction placed as the level places its objects, in a
  // fire team of the faction's squad.
  CAISoldier* PlaceSoldier(uint32_t faction, float x, float z, const char* team) {
    auto* unit = new (MemAlloc(sizeof(CGameObject))) CGameObject;
    unit->faction_hash = faction;
    unit->unit_kind = kUnitSoldier;
    unit->SetPosition(Vector3{x, 0, z});
    auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
    soldier->SetUnit(unit);
    soldier->Init(CAIManager::Get().FindSquadByName(faction)->side);
    CAIManager::Get().AddSoldierToTeam(soldier, CrcString(0, team), true, false, false);
    return soldier;
  }
  // The soldier's core (threat entries name their units by core).
  CCore* CoreOf(CAISoldier* soldier) {
    if (soldier->core == nullptr) {
      cores_.push_back(std::make_unique<CCore>(0x7E570000u + static_cast<uint32_t>(cores_.size()), soldier));
      soldier->core = cores_.back().get();
      soldier->core->control_kind = kCoreControlSoldier;
    }
    return soldier->core;
  }
  // The tracker keeps the target in its list, lost from sight or not.
  void Track(CAISoldier* tracker, CAISoldier* target) {
    CAIThreatEntry entry;
    entry.Init(CoreOf(tracker), CoreOf(target));
    entry.value = 1.0f;
    tracker->threat_list.sensing_flags |= kSenseTrackLostExactly;
    tracker->threat_list.Add(entry);
  }
  // Every AI soldier of the level stops sensing and forgets what it sensed,
  // so that only the voice events of the fire reactions and cover are heard.
  static void Blind() {
    for (CGameObject* unit : CAIManager::Get().SoldierUnitArray()) {
      CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
      if (actor == nullptr) continue;
      actor->threat_list.Entries().Clear();
      actor->threat_list.sensing_flags &= ~uint32_t{kSensePeople | kSenseVehicles};
      // Nor do they report their cover or (with full pools) their rounds.
      CAISoldier* soldier = GetUnitAISoldier(unit);
      if (soldier == nullptr) continue;
      soldier->cover_state = 1;
      CAITeam* team = soldier->GetTeam();
      for (CAmmoPool* pool : {team != nullptr ? team->GetAmmoPool() : nullptr,
                              soldier->GetCurrentWeapon() != nullptr ? soldier->GetCurrentWeapon()->ammoPool : nullptr})
        if (pool != nullptr)
          for (int kind = 0; kind < 4; ++kind) pool->Add(kind, 300);
    }
  }
  std::vector<std::unique_ptr<CCore>> cores_;
};

TEST_F(RulesSampleLevelTest, TheProgramReadsTheLevelsSidesAndRulesBuildsItsCoverAndDropsItAtTheEnd) {
  launch_ = platform::FixedLaunchData::CommandLine("outpost");
  EXPECT_EQ(RunProgram(8), 0);
  EXPECT_TRUE(
      Logged("rules: Sides.csv: 3 rows; hostile masks of sides 0-2: 0xFFFFFFFA 0xFFFFFFF9 0xFFFFFFF8"));
  EXPECT_TRUE(Logged("rules: rules.ini: 34 tuning keys read, 39 defaulted"));
  // The walls' segments and the stair opening's two, one on each side
  // (bit 8 without a passage bit counts as a wall).
  EXPECT_TRUE(Logged("rules: 38 cover segments built"));
  EXPECT_FALSE(Logged("is not in the level"));
  // The relations and the tuning stay as the level left them; its cover
  // segments and every cached answer are gone.
  const CSideRelations& rules = CSideRelations::Get();
  EXPECT_EQ(rules.GetHostileMask(0), 0xFFFFFFFAu);
  EXPECT_EQ(rules.GetRulesSet(2), 2);
  EXPECT_TRUE(rules.HasSlowDeath(0));
  EXPECT_EQ(rules.rules.range_ldr, 20.0f);
  // The fire phases by engagement level.
  EXPECT_EQ(rules.rules.engaged_uptime[0], 3.0f);
  EXPECT_EQ(rules.rules.engaged_ducktime[3], 3.0f);
  EXPECT_EQ(rules.rules.suppressed_recoverytime, 2.0f);
  EXPECT_EQ(rules.rules.cover_protection_verticalanglemed, 20.0f * kDegreesToRadians);
  EXPECT_EQ(rules.cover_segments.Count(), 0);
  for (const PointRegionCacheEntry& entry : GetPointRegionCaches().first) EXPECT_EQ(entry.region, nullptr);
  for (int i = 0; i < CCoverQueryCache::kExposureRecords; ++i)
    EXPECT_FALSE(CCoverQueryCache::Get().Exposure(i).used);
}

TEST_F(RulesSampleLevelTest, TheConsoleAnswersSightAndCoverBetweenPointsOfTheSampleLevel) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  const CSideRelations& rules = CSideRelations::Get();
  EXPECT_EQ(rules.cover_segments.Count(), 38);
  // Every wall cell of the building's south face took a segment.
  const Vector4 south_of_building{6.5f, 0, 3.4f, 1};
  CNavCell* cell = nullptr;
  const CCoverSegment* face = FindCoverSegmentAtPoint(&south_of_building, 0.0f, &cell);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(cell->HasTallCover());

  const std::string sides = Console("Rules.Sides");
  EXPECT_NE(sides.find("side 0: hostile 0xFFFFFFFA, curious 0xFFFFFFFC, rules set 0, slow death"),
            std::string::npos)
      << sides;
  EXPECT_NE(sides.find("side 2: hostile 0xFFFFFFF8, curious 0xFFFFFFF8, rules set 2"), std::string::npos)
      << sides;
  EXPECT_NE(sides.find("38 cover segments, reach 20"), std::string::npos) << sides;

  // Across the yard; into the west room, a sight group of its own; within
  // the room.
  EXPECT_NE(Console("Rules.Sight -15 0 -4 -15 0 10").find(": sensed"), std::string::npos);
  EXPECT_NE(Console("Rules.Sight -6 0 2 -6 0 6").find(": not sensed"), std::string::npos);
  EXPECT_NE(Console("Rules.Sight -6 0 6 -2 0 10").find(": sensed"), std::string::npos);
  // Beyond the reach of 20.
  EXPECT_NE(Console("Rules.Sight -15 0 -4 10 0 -4").find(": not sensed"), std::string::npos);
  // Next to the stair, whose portal blocks sight within 3 of it, and 5 away.
  EXPECT_NE(Console("Rules.Sight 18.5 0 -16 10 0 -16").find(": not sensed"), std::string::npos);
  EXPECT_NE(Console("Rules.Sight 15 0 -16 10 0 -16").find(": sensed"), std::string::npos);

  // South of the building: covered from a threat inside it, not from one in
  // the yard.
  const std::string covered = Console("Rules.Cover 6.5 0 3.4 6.5 0 10");
  EXPECT_NE(covered.find("level 4 behind the segment"), std::string::npos) << covered;
  const std::string exposed = Console("Rules.Cover 6.5 0 3.4 6.5 0 -5");
  EXPECT_NE(exposed.find("level 1"), std::string::npos) << exposed;
  // Behind the sandbags from the field, and from the field's stair top,
  // which looks down over them.
  EXPECT_NE(Console("Rules.Cover -12 0 -7.4 -12 0 -18").find("level 4"), std::string::npos);
  EXPECT_NE(Console("Rules.Cover -12 0 -7.4 -12 5 -18").find("level 1"), std::string::npos);
  // The console asks as a preview: nothing went into the cache.
  for (int i = 0; i < CCoverQueryCache::kExposureRecords; ++i)
    EXPECT_FALSE(CCoverQueryCache::Get().Exposure(i).used);
  Quit();
}

TEST_F(RulesSampleLevelTest, SoldiersInTheLevelAreJudgedByTheirCoverAndReactToABurstOfFire) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* ally = PlaceSoldier(kRulesSampleLevelAllies, 6.5f, 3.4f, "Alpha");
  CAISoldier* indoors = PlaceSoldier(kRulesSampleLevelAxis, 6.5f, 10, "Enemy");
  CAISoldier* yard = PlaceSoldier(kRulesSampleLevelAxis, 6.5f, -5, "EnemyYard");
  // The sides of the squads are the factions' places: Allies 0, Axis 1.
  EXPECT_TRUE(ally->IsEnemyOf(indoors));
  EXPECT_FALSE(ally->IsEnemyOf(ally));
  Frame(1);  // the AI's frame lists the units
  Blind();
  Track(indoors, ally);
  Frame(33);  // the AI's frame lists the units

  // Covered from the enemy in the building (in a sight group of its own).
  const CSideRelations& rules = CSideRelations::Get();
  CCoverSegment* segment = nullptr;
  EXPECT_EQ(GetSoldierCoverLevel(rules, ally, nullptr, &segment, false), 4);
  EXPECT_NE(segment, nullptr);
  // Exposed to the one in the yard, once it tracks the soldier too.
  Track(yard, ally);
  EXPECT_EQ(GetSoldierCoverLevel(rules, ally, nullptr, nullptr, false), 1);

  // A burst from the yard at the ally, with a bystander of the civilians' side
  // (whom the enemy is curious about) in the line of fire: both hear it; the
  // bystander calls it out through the voice-over manager and takes the
  // burst's shield damage; the ally, fired at directly and exposed, takes it
  // as the burst's target.
  CAISoldier* bystander = static_cast<CAISoldier*>(CAISoldier::Create());
  auto* bystander_unit = new (MemAlloc(sizeof(CGameObject))) CGameObject;
  bystander_unit->unit_kind = kUnitSoldier;
  bystander_unit->SetPosition(Vector3{7, 0, 2});
  bystander->SetUnit(bystander_unit);
  bystander->Init(2);
  bystander->threat_list.sensing_flags = 0;
  yard->fire_sector.direction = Vector3{0, 0, 1};
  CVOManager& vo = CVOManager::Get();
  const uint32_t heard = vo.events_heard;
  {
    // The list's nodes live in the level's memory.
    CList<CGameObject*> targets;
    targets.PushBack(ally->GetUnit());
    targets.PushBack(bystander_unit);
    ApplyFireReactions(targets, yard, rules, ally, 1.0f, true, Vector3{0, 0, 1}, 0.9f);
  }
  EXPECT_EQ(ally->GetLeaderRecord().state, kCommandSuppressed);
  EXPECT_EQ(bystander->GetLeaderRecord().state, kCommandSuppressed);
  EXPECT_LT(ally->record.window_change, 0.0f);
  EXPECT_LT(bystander->record.window_change, 0.0f);
  Frame(33);
  EXPECT_EQ(vo.events_heard, heard + 1) << std::hex << vo.last_event;
  EXPECT_EQ(vo.last_event, kVOUnderFire);
  EXPECT_EQ(vo.last_speaker, CSerializable::GetId(yard->GetUnit()));

  // Behind the sandbags, a threat high above looks over them: the soldier
  // says so; a preview says nothing.
  ally->GetUnit()->SetPosition(Vector3{-12, 0, -7.4f});
  const Vector4 spot{-12, 0, -7.4f, 1}, above{-12, 5, -18, 1};
  EXPECT_EQ(EvaluatePointExposure(&spot, rules, &above, ally, nullptr, false, true), 1);
  Frame(33);
  EXPECT_EQ(vo.events_heard, heard + 1);
  EXPECT_EQ(EvaluatePointExposure(&spot, rules, &above, ally, nullptr, false, false), 1);
  Frame(33);
  EXPECT_EQ(vo.events_heard, heard + 2);
  EXPECT_EQ(vo.last_event, kVOCoverOverlooked);
  EXPECT_EQ(vo.last_speaker, CSerializable::GetId(ally->GetUnit()));

  ReturnToShell();
  EXPECT_EQ(rules.cover_segments.Count(), 0);
  Quit();
}

}  // namespace
