// Hills and the hill-control module: who controls a hill under each control
// condition, the centre's and the area's height rule, held times and the
// captured trigger, and the module's modes with their tie rule.
#include "world/hill.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_actor.h"
#include "core/serial/bit_buffer.h"
#include "rules/faction_manager.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_test_support.h"
#include "world/core.h"
#include "world/mode_module.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kHillAllies = CrcStringConst("Allies");
constexpr uint32_t kHillAxis = CrcStringConst("Axis");

// An actor reduced to what these tests vary: a fixed position and a dead flag. Its faction comes
// from the core that Unit attaches.
class HillActor final : public CAIActor {
 public:
  explicit HillActor(Vector3 at) : CAIActor(0u), at_(at) {}
  bool IsReady(uint32_t) const override { return true; }
  Vector3 GetPosition() const override { return at_; }
  bool IsDead() const override { return dead_; }
  Vector3 at_;
  bool dead_ = false;
};

// An identity rotation with the position in elements 12 to 14; the empty braces zero the rest.
Matrix44 PointAt(float x, float y, float z) {
  Matrix44 matrix{};
  matrix.m[0] = matrix.m[5] = matrix.m[10] = matrix.m[15] = 1.0f;
  matrix.m[12] = x;
  matrix.m[13] = y;
  matrix.m[14] = z;
  return matrix;
}

class HillTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CFactionManager::Get().Reset();
    const uint32_t none[kFireTeams] = {};
    CFactionManager::Get().CreateFaction(kHillAllies, CList<uint32_t>{}, 1, none, 0, 0, 0, false);
    CFactionManager::Get().CreateFaction(kHillAxis, CList<uint32_t>{}, 1, none, 0, 0, 0, false);
    CScriptManager::Get().AddNamedPoint(PointAt(0.0f, 0.0f, 0.0f), CrcStringConst("top"));
    std::string error;
    // The box is centred on x 20 with half sizes of 2, so it spans x 18 to 22 and z -2 to 2, well
    // away from the point "top" at the origin.
    ASSERT_TRUE(LoadTestBoxes("box GPS yard centre 20 0 0 half 2 2\n", &error)) << error;
    AddManual("held");
  }
  void TearDown() override {
    // The list holds plain pointers to actors the fixture owns, so it is emptied before they are
    // destroyed with the fixture.
    CSpawnManager::Get().live_actors.clear();
    CFactionManager::Get().Reset();
    ScriptCoreTest::TearDown();
  }
  // Makes a living unit that the hills can see. Core ids start at 1 and stay distinct, because the
  // cores are kept for the whole test; clearing the live list between cases only takes the units
  // out of play.
  HillActor* Unit(uint32_t faction, Vector3 at) {
    cores_.push_back(std::make_unique<CCore>(static_cast<uint32_t>(cores_.size() + 1), nullptr));
    actors_.push_back(std::make_unique<HillActor>(at));
    cores_.back()->faction = faction;
    actors_.back()->core = cores_.back().get();
    CSpawnManager::Get().live_actors.push_back(actors_.back().get());
    return actors_.back().get();
  }
  static CHill* MakeHill(int32_t condition, bool centre = true, bool area = false) {
    HillSettings settings;
    // A zero hash means that the hill has no centre, and likewise no area below.
    settings.centre = centre ? CrcStringConst("top") : 0;
    settings.area = area ? CrcStringConst("yard") : 0;
    settings.radius = 5.0f;
    settings.condition = condition;
    settings.captured_trigger = CrcStringConst("held");
    return CScriptManager::Get().GameModeRegistry().AddHill(CrcStringConst("hill"), settings);
  }
  // An unknown trigger also reads as false, because the value starts out so and the lookup's
  // result is not checked.
  static bool Held() {
    bool value = false;
    CManualTrigger::GetValueByName(CrcStringConst("held"), value);
    return value;
  }
  // Declared before the actors and so destroyed after them: an actor's core pointer stays valid
  // for the actor's whole life.
  std::vector<std::unique_ptr<CCore>> cores_;
  std::vector<std::unique_ptr<HillActor>> actors_;
};

TEST_F(HillTest, ControlFollowsTheConditionAndOnlyTheHolderGainsTime) {
  struct Case {
    const char* what;
    int32_t condition;
    int allies, axis;
    uint32_t controller;
  };
  // Under conditions 0 and 2 a faction must be alone on the hill; under condition 1 the larger
  // number wins and a tie gives it to nobody.
  const Case cases[] = {
      {"one faction, condition 0", 0, 2, 0, kHillAllies},
      {"two factions contest, condition 0", 0, 2, 1, kModeNoFaction},
      {"one faction, condition 2", 2, 1, 0, kHillAllies},
      {"two factions contest, condition 2", 2, 1, 1, kModeNoFaction},
      {"three against two outnumber", 1, 3, 2, kHillAllies},
      {"two and two tie", 1, 2, 2, kModeNoFaction},
      {"nobody inside", 1, 0, 0, kModeNoFaction},
  };
  for (const Case& c : cases) {
    CScriptManager::Get().GameModeRegistry().Reset();
    CSpawnManager::Get().live_actors.clear();
    CHill* hill = MakeHill(c.condition);
    for (int i = 0; i < c.allies; ++i) Unit(kHillAllies, {1.0f * i, 0.0f, 0.0f});
    for (int i = 0; i < c.axis; ++i) Unit(kHillAxis, {0.0f, 0.0f, 1.0f * i + 0.5f});
    // If this unit were counted, three against two would become a tie, a lone faction would be
    // contested, and the empty hill would go to the Axis.
    Unit(kHillAxis, {9.0f, 0.0f, 0.0f});  // outside the radius
    hill->Update(0.25f);
    hill->Update(0.25f);
    EXPECT_EQ(hill->controller, c.controller) << c.what;
    EXPECT_EQ(Held(), c.controller != kModeNoFaction) << c.what;
    // Two updates of 0.25 give 0.5, so the first update already counts: control is settled before
    // the time is added. These values are exact in binary, so plain equality holds.
    EXPECT_EQ(hill->FindRecord(kHillAllies)->held_seconds, c.controller == kHillAllies ? 0.5f : 0.0f) << c.what;
    EXPECT_EQ(hill->FindRecord(kHillAxis)->held_seconds, 0.0f) << c.what;
  }
}

TEST_F(HillTest, UnitsMoreThanOneAndAHalfAboveOrBelowDoNotCountAndDownedUnitsNeither) {
  struct Case {
    bool centre, area;
    Vector3 at;
    bool inside;
  };
  // The height limit is inclusive: 1.5 counts and 1.6 does not, above or below. With both a centre
  // and an area set, the unit at x 21 stands inside the yard but 21 from the centre, beyond the
  // radius of 5, and is not counted.
  const Case cases[] = {
      {true, false, {3.0f, 1.5f, 0.0f}, true},   {true, false, {3.0f, 1.6f, 0.0f}, false},
      {true, false, {3.0f, -1.6f, 0.0f}, false}, {true, false, {5.5f, 0.0f, 0.0f}, false},
      {false, true, {21.0f, 1.5f, 1.0f}, true},  {false, true, {21.0f, -1.6f, 1.0f}, false},
      {false, true, {23.0f, 0.0f, 0.0f}, false},
      // The centre wins over the area.
      {true, true, {21.0f, 0.0f, 0.0f}, false},
      // Neither: never controlled.
      {false, false, {0.0f, 0.0f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    CScriptManager::Get().GameModeRegistry().Reset();
    CSpawnManager::Get().live_actors.clear();
    CHill* hill = MakeHill(0, c.centre, c.area);
    Unit(kHillAllies, c.at);
    hill->Update(0.1f);
    EXPECT_EQ(hill->controller == kHillAllies, c.inside) << c.at.x << " " << c.at.y << " " << c.centre << c.area;
  }
  CScriptManager::Get().GameModeRegistry().Reset();
  CSpawnManager::Get().live_actors.clear();
  CHill* hill = MakeHill(0);
  Unit(kHillAllies, {0.0f, 0.0f, 0.0f});
  // Standing within the radius, this unit would contest the hill under condition 0 if it were
  // alive; the Allies keep control only because the dead are skipped.
  Unit(kHillAxis, {1.0f, 0.0f, 0.0f})->dead_ = true;
  hill->Update(0.1f);
  EXPECT_EQ(hill->controller, kHillAllies);
}

TEST_F(HillTest, TheHillControlModuleSumsHeldTimeByMode) {
  struct Case {
    const char* what;
    int32_t mode;
    bool reset;
    std::vector<uint32_t> controllers;  // per hill
    float allies, axis;                 // held seconds after one update of 1.0 s, from 2.0 each
  };
  // In mode 1 a faction must hold every hill, which is true of both factions when there are none,
  // so both gain. In mode 2 a tie or no holder clears all times even with the reset switch off; in
  // the other modes a faction that gains nothing loses its time only when the switch is on.
  const Case cases[] = {
      {"mode 0: any hill", 0, false, {kHillAllies, kModeNoFaction}, 3.0f, 2.0f},
      {"mode 0 with reset", 0, true, {kHillAllies, kModeNoFaction}, 3.0f, 0.0f},
      {"mode 1: every hill", 1, false, {kHillAllies, kHillAxis}, 2.0f, 2.0f},
      {"mode 1: both held by one", 1, true, {kHillAxis, kHillAxis}, 0.0f, 3.0f},
      {"mode 1 without hills", 1, false, {}, 3.0f, 3.0f},
      {"mode 2: the most", 2, true, {kHillAxis, kHillAxis, kHillAllies}, 0.0f, 3.0f},
      {"mode 2: a tie clears all", 2, false, {kHillAxis, kHillAllies}, 0.0f, 0.0f},
      {"mode 2: none held clears all", 2, false, {kModeNoFaction}, 0.0f, 0.0f},
  };
  CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  for (const Case& c : cases) {
    registry.Reset();
    for (uint32_t controller : c.controllers) {
      CHill* hill = static_cast<CHill*>(registry.CreateObject(kModeHill));
      // Reset comes first so that it cannot undo the controller written next. The hills are not
      // updated here; the module works from the controllers as set.
      hill->Reset();
      hill->controller = controller;
    }
    auto* module = static_cast<CKOHModule*>(registry.CreateModule(kModuleHillControl));
    module->Start();
    // The mode, the switch and the records are filled in after Start, so its own set-up cannot
    // overwrite them.
    module->mode = c.mode;
    module->reset_when_not_holding = c.reset ? 1 : 0;
    // Starting from 2.0 keeps the three outcomes apart after one second: 3.0 gained, 2.0 kept, 0.0
    // cleared.
    for (HillControlRecord& record : module->records) record.held_seconds = 2.0f;
    module->Update(1.0f);
    EXPECT_EQ(module->FindRecord(kHillAllies)->held_seconds, c.allies) << c.what;
    EXPECT_EQ(module->FindRecord(kHillAxis)->held_seconds, c.axis) << c.what;
  }
}

TEST_F(HillTest, HillsAndModulesComeBackFromTheRegistrysShare) {
  CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  registry.loading = 0;
  CHill* hill = MakeHill(1);
  hill->settings.faction_control_message = 0x1234u;
  // Time held so far by each faction goes with the hill.
  hill->records[0].held_seconds = 2.5f;
  hill->records[1].held_seconds = 11.0f;
  auto* module = static_cast<CKOHModule*>(registry.CreateModule(kModuleHillControl));
  module->Start();
  module->mode = 2;
  module->records[1].held_seconds = 7.5f;
  CBitBuffer values(1024), references(256);
  // Passes 2 and 3 write and read the values, passes 4 and 5 the references. The values are read
  // back first, so the objects and modules exist again by the time the references are read.
  ASSERT_TRUE(registry.Serialize(values, 2));
  ASSERT_TRUE(registry.Serialize(references, 4));
  registry.Reset();
  registry.loading = 0;
  ASSERT_TRUE(values.SetPosition(0));
  ASSERT_TRUE(references.SetPosition(0));
  ASSERT_TRUE(registry.Serialize(values, 3));
  ASSERT_TRUE(registry.Serialize(references, 5));
  ASSERT_EQ(registry.ObjectCount(), 1u);
  ASSERT_EQ(registry.ModuleCount(), 1u);
  const auto* loaded = static_cast<const CHill*>(registry.FindById(0));
  ASSERT_EQ(loaded->type_id, kModeHill);
  EXPECT_EQ(loaded->settings.condition, 1);
  EXPECT_EQ(loaded->settings.radius, 5.0f);
  EXPECT_EQ(loaded->settings.faction_control_message, 0x1234u);
  ASSERT_EQ(loaded->records.size(), 2u);
  EXPECT_EQ(loaded->records[0].held_seconds, 2.5f);
  EXPECT_EQ(loaded->records[1].held_seconds, 11.0f);
  // The cast relies on the count checked above: the only module saved was the hill-control one.
  const auto* loaded_module = static_cast<const CKOHModule*>(registry.Modules()[0].get());
  EXPECT_EQ(loaded_module->mode, 2);
  EXPECT_EQ(loaded_module->records[1].held_seconds, 7.5f);
  // The owner must be the registry that did the loading, or the module could not reach its hills.
  EXPECT_EQ(loaded_module->owner, &registry);
  // A module type the registry cannot make refuses the load.
  CBitBuffer bad(256);
  bad.WriteBits(1, 32);
  bad.WriteBits(3, 32);
  bad.WriteBits(0, 32);
  bad.WriteBits(0, 32);
  ASSERT_TRUE(bad.SetPosition(0));
  // Emptied first, so the refusal is tested on a bare registry and not on the one just loaded.
  registry.Reset();
  EXPECT_FALSE(registry.Serialize(bad, 3));
}

}  // namespace
