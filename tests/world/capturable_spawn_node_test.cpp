// Capturable spawn nodes on a level of one capture area: which action a unit
// sees (score zone before capture before despawn), who blocks a capture
// (an enemy up, in the capture group, within 1.5 of the area's height), and
// attrition once a second on nodes that are neither capturable nor held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_actor.h"
#include "content/mission_source.h"
#include "input/order_cursors.h"
#include "rules/faction_manager.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_member_script.h"
#include "script/script_manager.h"
#include "world/capturable_spawn_node.h"
#include "world/core.h"
#include "world/flag.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

// Places hand-made units around one spawn node and asks the zone object that wraps it what a unit
// may do there. The fixture compiles a box from mission text, lists its node with the spawn
// manager and ties the zone to node and box by name hash. Tests then write the list of live actors
// themselves and query the zone, or pass seconds to the manager and read the faction's reserves.
// The managers are singletons that outlive a test, so TearDown clears them.
constexpr uint32_t kAllies = CrcStringConst("Allies");
constexpr uint32_t kAxis = CrcStringConst("Axis");
constexpr uint32_t kGate = CrcStringConst("cap_gate");
constexpr uint32_t kArea = CrcStringConst("cap_box");

// Its position and its down state are plain fields that the overrides return, so a test moves or
// fells a unit by assignment.
class StandingActor final : public CAIActor {
 public:
  StandingActor() : CAIActor(0u) {}
  bool IsReady(uint32_t) const override { return true; }
  Vector3 GetPosition() const override { return at; }
  bool IsDown() const override { return down; }
  Vector3 at{0.0f, 0.0f, 0.0f};
  bool down = false;
};

// A unit of the faction with a member script and an actor at the point.
struct Unit {
  Unit(uint32_t faction, const Vector3& at) : core(CrcString(0, "unit") + faction, nullptr) {
    core.control_kind = kCoreControlSoldier;
    core.SetFaction(faction);
    core.SetScript(&script);
    actor.at = at;
    actor.core = &core;
    core.ai_actor = &actor;
  }
  // Runs before the members are destroyed, so the core is already unlinked from the actor when its
  // own destructor runs. The core is declared last and goes first, while its script still exists.
  ~Unit() { core.ai_actor = nullptr; }
  CGroupMemberScript script;
  StandingActor actor;
  CCore core;
};

class CapturableSpawnNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CScriptManager::Get().ResetLevelData();
    Registry().Reset();
    Registry().loading = 0;
    std::vector<MissionChunk> chunks;
    std::string error;
    // The box reaches 3 to each side of the origin, so x = 1 lies inside and x = 5 outside. A
    // failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(CompileMissionSource("box GPS cap_box centre 0 0 0 half 3 3\n", "cap", &chunks, &error)) << error;
    for (const MissionChunk& chunk : chunks) {
      if (chunk.tag != kMissionBoxTag) continue;
      ASSERT_TRUE(CScriptManager::Get().LoadLevelBox(chunk.payload.data(), uint32_t(chunk.payload.size())));
    }
    node_.name_hash = kGate;
    node_.capturable = true;
    node_.owner_faction = kAxis;
    CSpawnManager::Get().spawn_nodes.push_back(&node_);
    zone_ = static_cast<CCapturableSpawnNode*>(Registry().CreateObject(kModeCapturableNode));
    zone_->Setup(kGate, kArea, 0, 0);
  }
  void TearDown() override {
    auto& nodes = CSpawnManager::Get().spawn_nodes;
    std::erase(nodes, &node_);
    CSpawnManager::Get().live_actors.clear();
    Registry().Reset();
    CCommandCursor::Get().targets.clear();
    CFactionManager::Get().Reset();
    CScriptManager::Get().ResetLevelData();
  }
  static CGameModeRegistry& Registry() { return CScriptManager::Get().GameModeRegistry(); }
  CSpawnNode node_;
  CCapturableSpawnNode* zone_ = nullptr;
};

TEST_F(CapturableSpawnNodeTest, AnEnemyUpInTheAreaAndWithinTheHeightBlocksTheCapture) {
  Unit capturer(kAllies, Vector3{0.0f, 0.0f, 0.0f});
  EXPECT_EQ(zone_->TargetId(), kModeTargetIdBase + zone_->id);
  struct Case {
    const char* what;
    uint32_t faction;
    Vector3 at;
    bool down;
    bool can_capture;
  };
  // The rows differ from the first, which blocks, in one respect each: height, being down, place
  // or faction. Heights of 1.5 and 2.0 bracket the limit, and 1.5 itself still blocks.
  for (const Case& c : {Case{"an enemy in the area", kAxis, {1.0f, 0.0f, 1.0f}, false, false},
                        Case{"an enemy 1.5 above", kAxis, {1.0f, 1.5f, 1.0f}, false, false},
                        Case{"an enemy 2.0 above", kAxis, {1.0f, 2.0f, 1.0f}, false, true},
                        Case{"a downed enemy", kAxis, {1.0f, 0.0f, 1.0f}, true, true},
                        Case{"an enemy outside", kAxis, {5.0f, 0.0f, 0.0f}, false, true},
                        Case{"a friend in the area", kAllies, {1.0f, 0.0f, 1.0f}, false, true}}) {
    Unit other(c.faction, c.at);
    other.actor.down = c.down;
    // The list is replaced in each round and emptied at its end, because the other unit lives for
    // one round only.
    CSpawnManager::Get().live_actors = {&capturer.actor, &other.actor};
    EXPECT_EQ(zone_->CanCapture(&capturer.core), c.can_capture) << c.what;
    EXPECT_EQ(zone_->CanUse(&capturer.core), c.can_capture) << c.what;
    // GetTypeKey is given no unit, so the unit is put to CanUse first.
    EXPECT_EQ(zone_->GetTypeKey(), c.can_capture ? kCapSpawnKey : 0u) << c.what;
    CSpawnManager::Get().live_actors.clear();
  }
  // The owner's own units capture nothing; without a member script nobody
  // does; a held node offers no action at all.
  Unit owner(kAxis, Vector3{0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(zone_->CanCapture(&owner.core));
  capturer.core.SetScript(nullptr);
  EXPECT_FALSE(zone_->CanCapture(&capturer.core));
  // With the script back and no actor listed, the node's state is all that is left to refuse the
  // unit.
  capturer.core.SetScript(&capturer.script);
  node_.state = 1;
  EXPECT_FALSE(zone_->CanUse(&capturer.core));
  EXPECT_EQ(zone_->GetTypeKey(), 0u);
}

TEST_F(CapturableSpawnNodeTest, AFlagCarrierAtHisFactionsScoreZoneSeesTheScoreZoneFirst) {
  node_.owner_faction = kModeAnyFaction;  // capturable by anyone, and a score zone of everyone
  node_.score_zone = true;
  Unit carrier(kAllies, Vector3{0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(zone_->CanUse(&carrier.core));
  EXPECT_EQ(zone_->GetTypeKey(), kCapSpawnKey);
  auto* flag = static_cast<CFlag*>(Registry().CreateObject(kModeFlag));
  // From here the carrier meets the terms of both actions, so the key shows which one is
  // preferred.
  flag->PickUp(&carrier.core);
  EXPECT_TRUE(zone_->CanUse(&carrier.core));
  EXPECT_EQ(zone_->GetTypeKey(), kScoreZoneKey);
  EXPECT_EQ(zone_->TargetText(&carrier.core), kScoreZoneKey);
  // Without its area the node offers nothing.
  zone_->area = CrcStringConst("no_such_box");
  EXPECT_FALSE(zone_->CanUse(&carrier.core));
}

TEST_F(CapturableSpawnNodeTest, AttritionRunsOnceASecondOnNodesNeitherCapturableNorHeld) {
  const uint32_t none[kFireTeams] = {};
  CFactionManager::Get().CreateFaction(kAxis, CList<uint32_t>{}, 0u, none, 0, 0, 0, false)->SetReserves(10);
  node_.capturable = false;
  node_.reserves_faction = kAxis;
  node_.attrition_amount = 3;
  node_.attrition_delay = 2.0f;
  node_.attrition_timer = 2.0f;
  node_.check_timer = 1.0f;
  node_.SetCaptureArea(kModeNoneName);
  EXPECT_EQ(node_.capture_area, 0u);
  node_.SetCaptureArea(kArea);
  Unit attacker(kAllies, Vector3{1.0f, 0.0f, 0.0f});
  Unit defender(kAxis, Vector3{-1.0f, 0.0f, 0.0f});
  CFaction* axis = CFactionManager::Get().FindFaction(kAxis);
  struct Step {
    const char* what;
    std::vector<CAIActor*> actors;
    float seconds;
    int reserves_after;
  };
  // The order of the steps matters, since timers and reserves carry over from row to row. Each
  // payment takes 3: 10 becomes 7, then 4. The sixth step passes 2.0 seconds in one call, as long
  // as the whole delay, and still expects no payment until the step after.
  const std::vector<Step> steps = {
      {"half a second: no check yet", {&attacker.actor}, 0.5f, 10},
      {"the first check: the timer runs", {&attacker.actor}, 0.5f, 10},
      {"the second check: the faction pays", {&attacker.actor}, 1.0f, 7},
      {"a defender stops it", {&attacker.actor, &defender.actor}, 2.0f, 7},
      {"nobody in the area", {}, 2.0f, 7},
      {"the attacker again: the timer runs", {&attacker.actor}, 2.0f, 7},
      {"and the faction pays", {&attacker.actor}, 1.0f, 4},
  };
  for (const Step& s : steps) {
    CSpawnManager::Get().live_actors = s.actors;
    CSpawnManager::Get().UpdateNodes(s.seconds);
    EXPECT_EQ(axis->GetReserves(), s.reserves_after) << s.what;
  }
  // A capturable node and a held one take no attrition.
  for (const bool capturable : {true, false}) {
    node_.capturable = capturable;
    // Each pass leaves one reason against attrition: capturable and not held first, then held and
    // not capturable.
    node_.state = capturable ? 0 : CSpawnNode::kHeld;
    CSpawnManager::Get().live_actors = {&attacker.actor};
    CSpawnManager::Get().UpdateNodes(5.0f);
    EXPECT_EQ(axis->GetReserves(), 4) << capturable;
  }
  // Reserves never go below 0; unlimited ones stay unlimited.
  node_.capturable = false;
  node_.state = 0;
  // Less than the 3 taken at once: 1 - 3 would give -2, and the expected result is 0.
  axis->SetReserves(1);
  // Both timers are set to 0.5 so that a single update of 0.5 seconds reaches the check and the
  // payment together.
  node_.attrition_timer = 0.5f;
  node_.check_timer = 0.5f;
  CSpawnManager::Get().UpdateNodes(0.5f);
  EXPECT_EQ(axis->GetReserves(), 0);
  // -1 marks unlimited reserves, so neither the subtraction nor the floor of 0 may touch it.
  axis->SetReserves(-1);
  node_.attrition_timer = 0.5f;
  node_.check_timer = 0.5f;
  CSpawnManager::Get().UpdateNodes(0.5f);
  EXPECT_EQ(axis->GetReserves(), -1);
}

}  // namespace
