// The sample level "range" entered through the real package request: its
// two player fire teams and three enemies stand at the start, its cells hold
// a low wall, a doorway and a window, its rules file has its own shield
// values; each soldier's scans list the enemy across the yard and never the
// one behind the back wall; the console's AI.TeamFire has Alpha call out a
// friend in its line, then every member fire bursts through its weapon,
// staggered by its slot; a snapshot of the sensing soldiers reads back into a
// fresh range with the same AI checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_manager.h"
#include "net/game_order_messages.h"
#include "ai/core_registry.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/leader_record.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "rules/side_relations.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"
#include "ai/ai_manager.h"
#include "characters/human.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_body.h"

namespace {

constexpr uint32_t kRangeSampleLevelAlpha = CrcStringConst("Alpha");
constexpr uint32_t kBravo = CrcStringConst("Bravo");
constexpr uint32_t kEnemyYard = CrcStringConst("enemy_yard");
constexpr uint32_t kEnemyWindow = CrcStringConst("enemy_window");
constexpr uint32_t kEnemyHidden = CrcStringConst("enemy_hidden");

class RangeSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  static CAISoldier* Soldier(uint32_t name) {
    CCore* core = CSpawnManager::Get().FindCore(name);
    return core != nullptr ? static_cast<CAISoldier*>(core->GetAISoldier()) : nullptr;
  }
  static int32_t Rounds(CAITeam* team) {
    int32_t rounds = 0;
    team->ForEachMemberSoldier([&](CAIActor* member) {
      if (CWeapon* weapon = member->GetCurrentWeapon()) rounds += weapon->magazineCount;
    });
    return rounds;
  }
  static int Shots(CAITeam* team) {
    int shots = 0;
    team->ForEachMemberSoldier([&](CAIActor* member) {
      if (auto* fire = FirstAction<CAISoldierFireAction>(member)) shots += fire->shots_fired;
    });
    return shots;
  }
  // The team's members stand behind the back wall, out of Alpha's line of
  // fire to the yard.
  static void MoveBehindTheBackWall(CAITeam* team) {
    float x = -14.0f;
    team->ForEachMemberSoldier([&x](CAIActor* member) {
      PlaceSampleSoldier(member, Vector3{x, 0.0f, 18.0f});
      x -= 1.0f;
    });
  }
  // The range's start, Bravo behind the back wall and Alpha ordered to fire
  // at the enemy across the yard: Alpha, or null when a step fails.
  CAITeam* StartAlphaFiring() {
    StartUp();
    EnterGame("range");
    Frame(33);
    CAITeam* alpha = CAIManager::Get().FindTeamByName(kRangeSampleLevelAlpha);
    CAITeam* bravo = CAIManager::Get().FindTeamByName(kBravo);
    if (alpha == nullptr || bravo == nullptr) return nullptr;
    MoveBehindTheBackWall(bravo);
    Frame(33);
    return ExecuteConsoleCommand("AI.TeamFire Alpha 2 1.5 8") ? alpha : nullptr;
  }
  // The largest flat distance, over every living soldier, between where
  // the soldier stands and its ragdoll's hit bodies.
  static float WorstBodyDistance() {
    float worst = 0.0f;
    CList<CGameObject*> units;
    CAIManager::Get().CollectSoldierUnits(units);
    for (CGameObject* unit : units) {
      if (!unit->IsType(kTypeCHuman)) continue;
      auto* human = static_cast<CHuman*>(unit);
      const CHumanRagdoll* ragdoll = human->Ragdoll();
      if (ragdoll == nullptr || ragdoll->IsLimp()) continue;
      const Vector3 at = human->GetPosition();
      for (int i = 0; i < ragdoll->BodyCount(); ++i) {
        const CPhysicsBody* body = ragdoll->Body(i);
        if (body == nullptr) continue;
        const kit::Vec3 p = body->GetTransform().translation;
        const float d = std::hypot(p.x - at.x, p.z - at.z);
        if (d > worst) worst = d;
      }
    }
    units.Clear();
    return worst;
  }
  // The log line of the member's first shot (1-based), 0 when it has none.
  size_t FirstShotLine(const CAIActor* member) const {
    const std::string line =
        "soldier fire: unit " + std::to_string(CSerializable::GetId(member->GetUnit())) + " shot 1 at ";
    for (size_t i = 0; i < log_.size(); ++i)
      if (log_[i].find(line) != std::string::npos) return i + 1;
    return 0;
  }
};

TEST_F(RangeSampleLevelTest, TheRangeStartsTwoFireTeamsThreeEnemiesItsWallsAndItsOwnShieldRules) {
  StartUp();
  EnterGame("range");
  CAITeam* alpha = CAIManager::Get().FindTeamByName(kRangeSampleLevelAlpha);
  CAITeam* bravo = CAIManager::Get().FindTeamByName(kBravo);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(bravo, nullptr);
  EXPECT_EQ(alpha->CountMembers(false), 4);
  EXPECT_EQ(bravo->CountMembers(false), 2);
  for (uint32_t enemy : {kEnemyYard, kEnemyWindow, kEnemyHidden}) {
    CAISoldier* soldier = Soldier(enemy);
    ASSERT_NE(soldier, nullptr) << enemy;
    EXPECT_EQ(soldier->side, 1);
    EXPECT_TRUE(soldier->IsHostileToSide(0));
  }
  // Bravo's second carries the precision rifle of the level's record.
  CAISoldier* marksman = Soldier(CrcStringConst("bravo_2"));
  ASSERT_NE(marksman, nullptr);
  ASSERT_NE(marksman->GetCurrentWeapon(), nullptr);
  EXPECT_EQ(marksman->GetCurrentWeapon()->weaponId, CWeapon::kM82A1);
  EXPECT_EQ(marksman->GetCurrentWeapon()->record->magazineSize, 10);
  // The hut's south wall holds a doorway and a window, each 2 wide; the
  // yard's low wall is 0.9 high.
  struct CellCase {
    Vector4 inside;  // a point of the region holding the cell
    float x0, z0, x1, z1;
    uint16_t flag;
    float height;
  };
  for (const CellCase& c : {CellCase{{3, 0, 14, 1}, 2, 12, 4, 12, 0x1, 0.0f},
                            CellCase{{9, 0, 14, 1}, 8, 12, 10, 12, 0x20, 1.0f},
                            CellCase{{0, 0, -2, 1}, 4, 0, -4, 0, 0x40, 0.9f}}) {
    CNavRegion* region = CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &c.inside, nullptr, 2.0f);
    ASSERT_NE(region, nullptr) << c.x0;
    const CNavCell* found = nullptr;
    for (int i = 0; i < region->GetCellCount(); ++i) {
      const CNavCell* cell = region->GetCell(i);
      if (cell->A().x == c.x0 && cell->A().z == c.z0 && cell->B().x == c.x1 && cell->B().z == c.z1) found = cell;
    }
    ASSERT_NE(found, nullptr) << c.x0;
    EXPECT_NE(found->CellFlags() & c.flag, 0) << c.x0;
    EXPECT_FLOAT_EQ(found->HeightValue(), c.height) << c.x0;
  }
  // The shield keys of the range's own "rules.ini", both difficulties.
  const auto& rules = CSideRelations::Get().rules;
  EXPECT_FLOAT_EQ(rules.shield_damage_mult_engaged[0], 1.25f);
  EXPECT_FLOAT_EQ(rules.shield_damage_mult_engaged[3], 2.0f);
  EXPECT_FLOAT_EQ(rules.shield_damage_mult_engaged_easy[0], 1.0f);
  EXPECT_FLOAT_EQ(rules.shield_damage_short_easy, 0.6f);
  EXPECT_FLOAT_EQ(rules.shield_regeneration_easy, 0.15f);
  ReturnToShell();
  Quit();
}

// A move order reaches the AI through the game messages; while the enemy
// in the yard sees one of Alpha's members (its leader, over the low wall)
// the order is dropped (the log names the member) and nothing is queued;
// Bravo, south of the low wall and seen by nobody, moves.
TEST_F(RangeSampleLevelTest, AMoveOrderOfATeamAnEnemySeesIsDroppedAndTheUnseenTeamMoves) {
  StartUp();
  EnterGame("range");
  CAIManager& ai = CAIManager::Get();
  CAITeam* alpha = ai.FindTeamByName(kRangeSampleLevelAlpha);
  CAITeam* bravo = ai.FindTeamByName(kBravo);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(bravo, nullptr);
  // Alpha's leader steps over the low wall into the enemy's sight.
  PlaceSampleSoldier(alpha->GetLeaderSoldier(), Vector3{-2.0f, 0.0f, 4.0f});
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  bool seen = false;
  alpha->ForEachMemberSoldier([&](CAIActor* member) {
    seen = seen || CCoreRegistry::IsSeenByEnemy(static_cast<CAISoldier*>(member)->core);
  });
  ASSERT_TRUE(seen) << "the enemy across the yard sees Alpha";
  bool bravo_seen = false;
  bravo->ForEachMemberSoldier([&](CAIActor* member) {
    bravo_seen = bravo_seen || CCoreRegistry::IsSeenByEnemy(static_cast<CAISoldier*>(member)->core);
  });
  ASSERT_FALSE(bravo_seen);
  const uint32_t type = TeamMoveOrderMessageType().Id();
  auto send = [&](const char* command) {
    const uint32_t before = ai.OrderMessagesReceived(type);
    ai.last_move_order = CAIManager::MoveOrderRecord{};
    log_.clear();
    if (!ExecuteConsoleCommand(command)) return false;
    for (int frame = 0; frame < 100 && ai.OrderMessagesReceived(type) == before; ++frame) Frame(33);
    return ai.OrderMessagesReceived(type) == before + 1;
  };
  ASSERT_TRUE(send("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -10.0 0.0 -15.0 Alpha 0 -1 -1"));
  char dropped[64];
  std::snprintf(dropped, sizeof dropped, "move order of team %08X dropped: member ", kRangeSampleLevelAlpha);
  EXPECT_GT(Logged(dropped), 0u) << LogText();
  EXPECT_GT(Logged("is seen by an enemy"), 0u);
  EXPECT_EQ(CAIActionManager::Get().Find(ai.last_move_order.action), nullptr);
  ASSERT_TRUE(send("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 10.0 0.0 -14.0 Bravo 0 -1 -1"));
  std::snprintf(dropped, sizeof dropped, "move order of team %08X dropped", kBravo);
  EXPECT_EQ(Logged(dropped), 0u);
  EXPECT_NE(CAIActionManager::Get().Find(ai.last_move_order.action), nullptr) << LogText();
  ReturnToShell();
  Quit();
}

TEST_F(RangeSampleLevelTest, EachSoldierListsTheEnemyAcrossTheYardInRankOrderAndNeverTheOneBehindTheWall) {
  StartUp();
  EnterGame("range");
  CAITeam* alpha = CAIManager::Get().FindTeamByName(kRangeSampleLevelAlpha);
  ASSERT_NE(alpha, nullptr);
  for (int frame = 0; frame < 60; ++frame) Frame(33);
  int members = 0;
  alpha->ForEachMemberSoldier([&](CAIActor* member) {
    ++members;
    bool yard = false;
    float last = 0.0f;
    for (const CAIThreatEntry& entry : member->threat_list.Entries()) {
      EXPECT_NE(entry.target_id, kEnemyHidden) << "the enemy behind the back wall is out of sight";
      yard = yard || entry.target_id == kEnemyYard;
      EXPECT_GE(entry.SortKey(), last) << "best (lowest) first";
      last = entry.SortKey();
    }
    EXPECT_TRUE(yard) << static_cast<CAISoldier*>(member)->GetTeamSlot();
  });
  EXPECT_EQ(members, 4);
  // The console prints a soldier's list, the yard's enemy among it, and its
  // leader record.
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Threats soldier_a"));
  EXPECT_GT(Logged("threats of DE3D21C8: "), 0u) << LogText();
  EXPECT_GT(Logged(": 4CA85353 value "), 0u) << LogText();
  EXPECT_GT(Logged("leader record: state "), 0u) << LogText();
  // The enemy behind the wall sees none of the player's soldiers either.
  CAISoldier* hidden = Soldier(kEnemyHidden);
  ASSERT_NE(hidden, nullptr);
  for (const CAIThreatEntry& entry : hidden->threat_list.Entries())
    EXPECT_FALSE(entry.IsUsable() && entry.sight_result) << entry.target_id;
  ReturnToShell();
  Quit();
}

TEST_F(RangeSampleLevelTest, TheConsolesTeamFireHasAlphaCallOutBravoThenEveryMemberFireStaggered) {
  StartUp();
  EnterGame("range");
  CAITeam* alpha = CAIManager::Get().FindTeamByName(kRangeSampleLevelAlpha);
  CAITeam* bravo = CAIManager::Get().FindTeamByName(kBravo);
  CAISoldier* enemy = Soldier(kEnemyYard);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(bravo, nullptr);
  ASSERT_NE(enemy, nullptr);
  // Bravo steps into Alpha's line to the enemy, just short of the low wall.
  float bx = -3.0f;
  bravo->ForEachMemberSoldier([&bx](CAIActor* member) {
    PlaceSampleSoldier(member, Vector3{bx, 0.0f, -1.5f});
    bx += 1.0f;
  });
  Frame(33);
  const int32_t rounds_before = Rounds(alpha);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Alpha 2 1.5 8"));
  for (int frame = 0; frame < 150 && Logged("in its line") == 0; ++frame) Frame(33);
  EXPECT_GT(Logged("in its line"), 0u) << LogText();
  // Bravo goes behind the back wall, out of Alpha's line of fire: Alpha
  // fires.
  MoveBehindTheBackWall(bravo);
  // Every member fires, each fire action staggered by its slot's delay.
  const auto all_fired = [&] {
    bool all = true;
    alpha->ForEachMemberSoldier([&](CAIActor* member) { all = all && FirstShotLine(member) != 0; });
    return all;
  };
  for (int frame = 0; frame < 600 && !all_fired(); ++frame) Frame(33);
  EXPECT_TRUE(all_fired()) << Shots(alpha);
  alpha->ForEachMemberSoldier([&](CAIActor* member) {
    auto* fire = FirstAction<CAISoldierFireAction>(member);
    ASSERT_NE(fire, nullptr);
    EXPECT_FLOAT_EQ(fire->StaggerDelay(), static_cast<CAISoldier*>(member)->GetStaggerDelay());
  });
  // The bursts went through the characters' weapons.
  EXPECT_LT(Rounds(alpha), rounds_before);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

// A soldier's hit bodies follow its animated bones. They stand on the
// soldier from the first frame (not drawn in from the level's origin, where
// shots would strike them on the way). A snapshot taken mid-burst reads
// back to the same AI checksum, its shots strike no body in the yard, and
// its frames keep the unsaved run's checksums: the weapons' burst clocks,
// the soldiers' body yaw and the ragdoll bodies are saved.
TEST_F(RangeSampleLevelTest, HitBodiesStandOnTheSoldiersFromTheStartAndAfterAMidBurstSnapshot) {
  CAITeam* alpha = StartAlphaFiring();
  ASSERT_NE(alpha, nullptr);
  EXPECT_LT(WorstBodyDistance(), 0.6f);
  for (int frame = 0; frame < 600 && Shots(alpha) < 3; ++frame) Frame(33);
  ASSERT_GE(Shots(alpha), 3) << LogText();
  EXPECT_LT(WorstBodyDistance(), 0.6f);
  Snapshot snapshot;
  TakeSnapshot(snapshot);
  // The unsaved run goes on; the loaded one follows it frame for frame
  // (an enemy falls on the way).
  std::vector<uint32_t> unsaved;
  for (int frame = 0; frame < 90; ++frame) {
    Frame(33);
    unsaved.push_back(CAIManager::Get().ComputeChecksum());
  }
  log_.clear();
  ReloadSnapshot(snapshot, "range");
  Frame(33);
  EXPECT_LT(WorstBodyDistance(), 0.6f);
  // Nobody stands between Alpha and the enemy across the yard.
  EXPECT_EQ(Logged("bullet hits 489E7B37"), 0u) << LogText();
  std::vector<uint32_t> loaded{CAIManager::Get().ComputeChecksum()};
  for (int frame = 1; frame < 90; ++frame) {
    Frame(33);
    loaded.push_back(CAIManager::Get().ComputeChecksum());
  }
  for (size_t i = 0; i < unsaved.size(); ++i) ASSERT_EQ(loaded[i], unsaved[i]) << "frame " << i + 1 << " after the load";
  ReturnToShell();
  Quit();
}

// A member whose magazine runs dry in the middle of the team's fire reloads
// from the team's pool and fires on.
TEST_F(RangeSampleLevelTest, AMemberWhoseMagazineRunsDryReloadsFromTheTeamsPoolAndFiresOn) {
  CAITeam* alpha = StartAlphaFiring();
  ASSERT_NE(alpha, nullptr);
  // The reload clip takes its time: nobody falls meanwhile, so the fire
  // goes on after it.
  {
    CList<CGameObject*> units;
    CAIManager::Get().CollectSoldierUnits(units);
    for (CGameObject* unit : units)
      if (unit->IsType(kTypeCHuman)) static_cast<CHuman*>(unit)->SetInvincible(true);
  }
  CAISoldier* shooter = nullptr;
  for (int frame = 0; frame < 600 && shooter == nullptr; ++frame) {
    Frame(33);
    alpha->ForEachMemberSoldier([&](CAIActor* member) {
      auto* fire = FirstAction<CAISoldierFireAction>(member);
      if (shooter == nullptr && fire != nullptr && fire->shots_fired > 0) shooter = static_cast<CAISoldier*>(member);
    });
  }
  ASSERT_NE(shooter, nullptr) << LogText();
  CWeapon* weapon = shooter->GetCurrentWeapon();
  ASSERT_NE(weapon, nullptr);
  CAmmoPool* pool = alpha->GetAmmoPool();
  ASSERT_NE(pool, nullptr);
  ASSERT_NE(weapon->record, nullptr);
  const int kind = weapon->record->bulletAmmoKind;
  const int32_t pooled = pool->GetCount(kind);
  ASSERT_GT(pooled, 0);
  weapon->magazineCount = 0;
  auto* fire = FirstAction<CAISoldierFireAction>(shooter);
  ASSERT_NE(fire, nullptr);
  const int32_t shots = fire->shots_fired;
  for (int frame = 0; frame < 150 && weapon->magazineCount == 0; ++frame) Frame(33);
  // The magazine was filled from the pool: what the pool lost, less what
  // was fired since.
  EXPECT_GT(weapon->magazineCount, 0) << LogText();
  EXPECT_LT(pool->GetCount(kind), pooled);
  EXPECT_LE(weapon->magazineCount, weapon->GetMagazineSize());
  for (int frame = 0; frame < 150 && fire->shots_fired <= shots + 1; ++frame) Frame(33);
  EXPECT_GT(fire->shots_fired, shots + 1) << LogText();
  ReturnToShell();
  Quit();
}

// The enemy's team fires on Alpha through the firing code: its bursts wear
// the strength of Alpha's soldiers down.
TEST_F(RangeSampleLevelTest, TheEnemysBurstsWearAlphasStrengthDown) {
  StartUp();
  EnterGame("range");
  CAITeam* alpha = CAIManager::Get().FindTeamByName(kRangeSampleLevelAlpha);
  CAISoldier* enemy = Soldier(kEnemyYard);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(enemy->GetTeam(), nullptr);
  // Alpha bears the bursts without answering them: fired back at, the
  // enemy would fall before the bursts wear Alpha down.
  alpha->SetMembersNoSelfPreservation(true);
  if (CAITeam* bravo = CAIManager::Get().FindTeamByName(kBravo)) bravo->SetMembersNoSelfPreservation(true);
  Frame(33);
  char command[96];
  std::snprintf(command, sizeof(command), "AI.TeamFire 0x%08X -6 1.5 -10", enemy->GetTeam()->name_hash);
  ASSERT_TRUE(ExecuteConsoleCommand(command));
  float lowest = 1.0f;
  for (int frame = 0; frame < 300; ++frame) {
    Frame(33);
    // Teams are reached by handle, not kept across frames: the soldiers
    // are found by name each frame.
    for (const char* name : {"soldier_a", "soldier_b", "soldier_c", "soldier_d"}) {
      const CAISoldier* member = Soldier(CrcString(0, name));
      if (member == nullptr) continue;
      const CAILeaderRecord& record = member->GetLeaderRecord();
      lowest = std::min(lowest, record.strength);
    }
  }
  // The bursts wore Alpha down (suppression itself is not reached within
  // these frames).
  EXPECT_LT(lowest, 1.0f) << LogText();
  ReturnToShell();
  Quit();
}

// At the sight of the enemy across the yard Alpha's soldiers look after
// themselves on their own; Bravo, held from it, does not, and neither does
// the enemy, a soldier without a member script of his own.
TEST_F(RangeSampleLevelTest, TheSquadLooksAfterItselfAtTheSightOfTheEnemyButNotAHeldTeamOrAnUnscriptedSoldier) {
  StartUp();
  EnterGame("range");
  CAITeam* bravo = CAIManager::Get().FindTeamByName(kBravo);
  CAISoldier* enemy = Soldier(kEnemyYard);
  ASSERT_NE(bravo, nullptr);
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(enemy->core, nullptr);
  ASSERT_EQ(enemy->core->GetGroupMemberScript(), nullptr);
  bravo->SetMembersNoSelfPreservation(true);
  bool alpha = false, held = false, unscripted = false, enemy_sees = false;
  for (int frame = 0; frame < 90; ++frame) {
    Frame(33);
    for (const char* name : {"soldier_a", "soldier_b", "soldier_c", "soldier_d"}) {
      const CAISoldier* member = Soldier(CrcString(0, name));
      alpha = alpha || (member != nullptr && member->FindSelfPreservationAction() != nullptr);
    }
    for (const char* name : {"bravo_1", "bravo_2"}) {
      const CAISoldier* member = Soldier(CrcString(0, name));
      held = held || (member != nullptr && member->FindSelfPreservationAction() != nullptr);
    }
    unscripted = unscripted || enemy->FindSelfPreservationAction() != nullptr;
    enemy_sees = enemy_sees || enemy->threat_list.FindFirstHostile() != nullptr;
  }
  EXPECT_TRUE(alpha) << LogText();
  EXPECT_FALSE(held);
  EXPECT_TRUE(enemy_sees);
  EXPECT_FALSE(unscripted);
  ReturnToShell();
  Quit();
}

TEST_F(RangeSampleLevelTest, ASnapshotOfTheSensingSoldiersReadsIntoAFreshRangeWithTheSameChecksum) {
  StartUp();
  EnterGame("range");
  for (int frame = 0; frame < 60; ++frame) Frame(33);
  Snapshot snapshot;
  TakeSnapshot(snapshot);
  ReloadSnapshot(snapshot, "range");
  ReturnToShell();
  Quit();
}

// The enemy in the yard under Alpha's and Bravo's fire: every soldier whose
// burst is aimed at it is on its aimers list, its leader record counts them
// as its engaged level at the next frame, and the marksman's scoped rifle
// makes it call out that a sniper aims at it. The list is saved: a snapshot
// read into a fresh range gives back the same aimers, and the next frame
// counts them as the unsaved run did.
TEST_F(RangeSampleLevelTest, TheSoldiersFiringAtTheYardEnemyAreItsAimersCountedAndSaved) {
  StartUp();
  EnterGame("range");
  Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Alpha 2 1.5 8"));
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Bravo 2 1.5 8"));
  CAISoldier* enemy = Soldier(kEnemyYard);
  ASSERT_NE(enemy, nullptr);
  CAISoldier* marksman = Soldier(CrcStringConst("bravo_2"));
  ASSERT_NE(marksman, nullptr);
  ASSERT_NE(marksman->GetCurrentWeapon()->record->isScoped, 0);
  // The aimers by the name hashes of their AI soldiers.
  const auto aimer_names = [](const CAISoldier* soldier) {
    std::vector<uint32_t> names;
    for (uint32_t id : soldier->Aimers()) {
      const auto* core = dynamic_cast<const CCore*>(CSerializable::FindById(id));
      const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
      names.push_back(actor != nullptr ? actor->name_hash : 0);
    }
    return names;
  };
  const uint32_t marksman_name = marksman->name_hash;
  bool counted = false;
  bool marksman_aimed = false;
  for (int frame = 0; frame < 600 && !(counted && marksman_aimed) && !enemy->IsIncapacitated(); ++frame) {
    const std::vector<uint32_t> before = aimer_names(enemy);
    Frame(33);
    if (enemy->IsIncapacitated()) break;
    // The record counts the list the last update left.
    EXPECT_EQ(enemy->record.engaged_level, static_cast<int32_t>(before.size())) << "frame " << frame;
    if (!before.empty()) counted = true;
    const std::vector<uint32_t> now = aimer_names(enemy);
    EXPECT_EQ((enemy->flag_b & kSoldierAimedAt) != 0, !now.empty());
    for (uint32_t name : now) {
      const CAISoldier* aimer = nullptr;
      for (const char* team : {"Alpha", "Bravo"})
        CAIManager::Get().FindTeamByName(CrcString(0, team))->ForEachMemberSoldier([&](CAIActor* member) {
          if (member->name_hash == name) aimer = static_cast<CAISoldier*>(member);
        });
      ASSERT_NE(aimer, nullptr) << std::hex << name;
      EXPECT_TRUE(aimer->IsHostileTo(enemy));
      if (name == marksman_name) marksman_aimed = true;
    }
  }
  ASSERT_TRUE(counted) << LogText();
  ASSERT_TRUE(marksman_aimed) << LogText();
  Frame(33);
  char report[64];
  std::snprintf(report, sizeof(report), "soldier %08X is aimed at: report 57A84459", enemy->name_hash);
  EXPECT_TRUE(Logged(report)) << LogText();
  // Saved mid-fire with the list full.
  for (int frame = 0; frame < 60 && enemy->Aimers().Count() < 2; ++frame) Frame(33);
  const std::vector<uint32_t> saved = aimer_names(enemy);
  ASSERT_FALSE(saved.empty());
  Snapshot snapshot;
  TakeSnapshot(snapshot);
  Frame(33);
  const int32_t unsaved_level = Soldier(kEnemyYard)->record.engaged_level;
  EXPECT_EQ(unsaved_level, static_cast<int32_t>(saved.size()));
  ReloadSnapshot(snapshot, "range");
  enemy = Soldier(kEnemyYard);
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(aimer_names(enemy), saved);
  Frame(33);
  EXPECT_EQ(enemy->record.engaged_level, unsaved_level);
  ReturnToShell();
  Quit();
}

// Five of the two teams' members aiming at the yard enemy at once make
// more than four aimers: its engaged record turns suppressed.
TEST_F(RangeSampleLevelTest, MoreThanFourAimersSuppressTheYardEnemy) {
  StartUp();
  EnterGame("range");
  Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Alpha 2 1.5 8"));
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Bravo 2 1.5 8"));
  CAISoldier* enemy = Soldier(kEnemyYard);
  ASSERT_NE(enemy, nullptr);
  int32_t most = 0;
  bool suppressed_by_aimers = false;
  for (int frame = 0; frame < 600 && !suppressed_by_aimers && !enemy->IsIncapacitated(); ++frame) {
    const int32_t state_before = enemy->record.state;
    Frame(33);
    most = std::max(most, enemy->record.engaged_level);
    if (state_before == kCommandEngaged && enemy->record.state == kCommandSuppressed &&
        enemy->record.engaged_level > 4)
      suppressed_by_aimers = true;
  }
  EXPECT_GT(most, 4) << LogText();
  EXPECT_TRUE(suppressed_by_aimers) << LogText();
  ReturnToShell();
  Quit();
}

}  // namespace
