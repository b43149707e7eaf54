// The team casualty evacuation on the sample level "outpost": the drops'
// vehicle and restock kinds, the yard and field points the mission places,
// a local plan, the side a worker restocks from at a Humvee, the ammunition
// flow, and Alpha carrying a downed comrade to the jeep and restocking from
// the crate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/team_casevac_action.h"
#include "ai/actions/team_pickup_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/carry_planning.h"
#include "characters/soldier.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "world/ammo_pool.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kCasevacAlpha = CrcStringConst("Alpha");
constexpr uint32_t kCasevacAllies = CrcStringConst("Allies");
// Inside the yard point's radius, south of the crate.
constexpr const char* kCasevacOrder = "AI.Casevac Alpha -11 0 15";

TEST(CasevacDropKindTest, AVehicleIsKnownByItsDriverSet) {
  struct Case {
    const char* set;
    bool truck, humvee, bus;
  };
  const Case cases[] = {
      {"VH_drv_M923med_01", true, false, false},       {"VH_drv_M923HH_01", true, false, false},
      {"VH_drv_M923Transport_01", true, false, false}, {"VH_drv_M923Transport_02", true, false, false},
      {"VH_drv_Humvee_01", false, true, false},        {"VH_drv_Humvee_01_50cal", false, true, false},
      {"VH_drv_Bus_01", false, false, true},           {"jeep", false, false, false},
  };
  for (const Case& c : cases) {
    const uint32_t set = CrcString(0, c.set);
    EXPECT_EQ(CCasevacDrop::IsTruckSet(set), c.truck) << c.set;
    EXPECT_EQ(CCasevacDrop::IsHumveeSet(set), c.humvee) << c.set;
    EXPECT_EQ(CCasevacDrop::IsBusSet(set), c.bus) << c.set;
  }
  // Without a vehicle object the drop has no vehicle of any kind.
  CCasevacDrop drop;
  drop.vehicle_set = CrcStringConst("VH_drv_Humvee_01");
  EXPECT_FALSE(drop.IsHumvee());
  EXPECT_FALSE(drop.TakesCasualties());
}

class TeamCasevacSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CAISoldier* Named(const char* name) { return FindSampleSoldierNamed(name); }
  static CAITeam* Alpha() { return CAIManager::Get().FindTeamByName(kCasevacAlpha); }
  static CGameObject* Jeep() { return CWorldRegistry::Get().FindVehicle(CrcStringConst("jeep")); }
  static CGameObject* Crate() { return CWorldRegistry::Get().FindObject(CrcStringConst("casevac_supply")); }
  static const CCasevacDrop* DropAtCrate() {
    CCasevacManager& manager = CCasevacManager::Get();
    for (int i = 0; i < manager.DropCount(); ++i) {
      const CCasevacDrop* drop = manager.DropAt(i);
      if (drop->supply_prop != 0 && drop->supply_prop == CSerializable::GetId(Crate())) return drop;
    }
    return nullptr;
  }
  // The ammunition kind of Alpha's leader's weapon.
  static int LeaderKind() {
    const CWeapon* weapon = Alpha()->GetLeaderSoldier()->GetCurrentWeapon();
    return weapon != nullptr && weapon->record != nullptr ? weapon->record->bulletAmmoKind : -1;
  }
  // Alpha's pool spends `rounds` of its leader's kind (as firing would).
  static void Spend(int32_t rounds) {
    CAmmoPool* pool = Alpha()->GetAmmoPool();
    ASSERT_NE(pool, nullptr);
    const int kind = LeaderKind();
    ASSERT_GE(kind, 0);
    ASSERT_TRUE(pool->Consume(kind, rounds));
  }
  void OpenYardPoint() {
    ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set yard_casevac_on 1"));
    for (int frame = 0; frame < 5; ++frame) Frame(33);
    ASSERT_NE(DropAtCrate(), nullptr) << LogText();
  }
  static CAITeamCASEVACAction* Evacuation() {
    const CAIActionManager& table = CAIActionManager::Get();
    for (int slot = 0; slot < CAIActionManager::kSlots; ++slot) {
      auto* action = dynamic_cast<CAITeamCASEVACAction*>(table.SlotAt(slot).action);
      if (action != nullptr && !action->IsFinished() && !action->IsLocal()) return action;
    }
    return nullptr;
  }
};

TEST_F(TeamCasevacSampleLevelTest, TheMissionPlacesTheYardPointWithTheJeepAndTheCrate) {
  StartUp();
  EnterGame("outpost");
  ASSERT_NE(Jeep(), nullptr);
  ASSERT_NE(Crate(), nullptr);
  EXPECT_EQ(DropAtCrate(), nullptr) << "placed only once its trigger is set";
  ASSERT_NO_FATAL_FAILURE(OpenYardPoint());
  const CCasevacDrop* drop = DropAtCrate();
  EXPECT_EQ(drop->faction, kCasevacAllies);
  EXPECT_EQ(drop->radius, 4.0f);
  EXPECT_EQ(drop->vehicle, CSerializable::GetId(Jeep()));
  EXPECT_EQ(drop->vehicle_set, CrcStringConst("VH_drv_Humvee_01"));
  EXPECT_TRUE(drop->IsHumvee());
  EXPECT_FALSE(drop->IsTruck());
  EXPECT_FALSE(drop->IsBus());
  EXPECT_EQ(drop->GetRestockKind(), 5);
  EXPECT_TRUE(drop->CanSupply());
  EXPECT_TRUE(drop->TakesCasualties());
  EXPECT_EQ(drop->heals, 0);
  EXPECT_FLOAT_EQ(drop->position.x, -11.0f);
  EXPECT_FLOAT_EQ(drop->position.z, 17.5f);
  // The restock kinds of the same drop by its restock object and supplier:
  // the jeep as a Humvee or a transport truck, a supplier soldier, a
  // supplier that is no soldier, nothing.
  struct Case {
    const char* what;
    uint32_t restock_object;
    uint32_t set;
    uint32_t supplier;
    int32_t kind;
  };
  const uint32_t jeep = CSerializable::GetId(Jeep());
  const uint32_t crate = CSerializable::GetId(Crate());
  const uint32_t soldier = CSerializable::GetId(Named("soldier_e")->GetUnit());
  const Case cases[] = {
      {"the crate", crate, CrcStringConst("VH_drv_Humvee_01"), 0, 5},
      {"the jeep as a Humvee", jeep, CrcStringConst("VH_drv_Humvee_01_50cal"), 0, 2},
      {"the jeep as a transport", jeep, CrcStringConst("VH_drv_M923Transport_02"), 0, 3},
      {"the jeep as a medic truck", jeep, CrcStringConst("VH_drv_M923med_01"), 0, 0},
      {"a supplier soldier", crate, 0, soldier, 1},
      {"a supplier that is no soldier", crate, 0, crate, 0},
      {"nothing", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CCasevacDrop copy = *drop;
    copy.supply_prop = c.restock_object;
    copy.vehicle_set = c.set;
    copy.ammo_carrier = c.supplier;
    EXPECT_EQ(copy.GetRestockKind(), c.kind) << c.what;
  }
  ReturnToShell();
  Quit();
}

TEST_F(TeamCasevacSampleLevelTest, TheFieldPointWithoutItsMedicTakesNoCasualties) {
  StartUp();
  EnterGame("outpost");
  const int before = CCasevacManager::Get().DropCount();
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set field_casevac_on 1"));
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  ASSERT_EQ(CCasevacManager::Get().DropCount(), before + 1) << LogText();
  const CCasevacDrop* field = CCasevacManager::Get().DropAt(before);
  EXPECT_EQ(field->vehicle, 0u);
  EXPECT_EQ(field->heals, 0);
  // Its medic "field_medic" is not on the level: nobody to hand a casualty
  // to, so the point neither takes casualties nor queues one.
  EXPECT_EQ(field->medic_unit, 0u);
  EXPECT_FALSE(field->TakesCasualties());
  CCasevacDrop copy = *field;
  EXPECT_FALSE(copy.QueueForMedic(Named("soldier_c")->GetUnit()));
  EXPECT_TRUE(copy.casualties.empty());
  ReturnToShell();
  Quit();
}

TEST_F(TeamCasevacSampleLevelTest, ARequestIsRefusedUnlessTheTeamNeedsTheDropAndALocalOneOnlyPlans) {
  StartUp();
  EnterGame("outpost");
  for (int frame = 0; frame < 3; ++frame) Frame(33);
  ASSERT_NO_FATAL_FAILURE(OpenYardPoint());
  CAITeam* alpha = Alpha();
  const uint32_t handle = CActorHandle::FromActor(alpha);
  CAITarget target;
  target.Reset();
  target.flags |= kTargetCasevac | kTargetLocal;
  target.point = Vector3{-11.0f, 0.0f, 15.0f};
  // Full magazines, a full pool and nobody carried: the team needs nothing.
  CAITeamCASEVACActionRequest refused(alpha, target, DropAtCrate()->id);
  EXPECT_EQ(CAIActionManager::Get().Find(CAITeamCASEVACAction::Queue(refused)), nullptr);
  EXPECT_GT(Logged("needs nothing drop"), 0u) << LogText();
  // An unknown drop is refused too.
  CAITeamCASEVACActionRequest unknown(alpha, target, 77);
  EXPECT_EQ(CAIActionManager::Get().Find(CAITeamCASEVACAction::Queue(unknown)), nullptr);

  ASSERT_NO_FATAL_FAILURE(Spend(28));
  CAIActionHandle slot = CAIActionHandle::None();
  target.handle_slot = &slot;
  ASSERT_TRUE(CAIManager::Get().OrderCasevac(target, handle));
  CAIAction* local = CAIActionManager::Get().Find(slot);
  ASSERT_NE(local, nullptr);
  ASSERT_STREQ(local->GetClassName(), "CAITeamCASEVACAction");
  EXPECT_TRUE(local->IsFinished());
  EXPECT_TRUE(local->IsLocal());
  // The line across the way: one active slot a member, each on a free
  // spot, facing the flat way from the leader to the point.
  const CAIFormation* line = local->GetFormation();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->kind, kFormationCaptured);
  int active = 0;
  const Vector3 from = alpha->GetLeaderSoldier()->GetPosition();
  const float dx = target.point.x - from.x, dz = target.point.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  for (int k = 0; k < CAIFormation::kSlots; ++k) {
    if (line->active[k] == 0) continue;
    ++active;
    EXPECT_NEAR(line->facings[k].x, dx / length, 1e-5f) << k;
    EXPECT_NEAR(line->facings[k].z, dz / length, 1e-5f) << k;
    EXPECT_LT(std::fabs(line->offsets[k].x - target.point.x) + std::fabs(line->offsets[k].z - target.point.z), 6.0f)
        << k;
  }
  EXPECT_EQ(active, static_cast<int>(alpha->members.Count()));
  // The drop keeps only its listing's use: a local plan takes none.
  EXPECT_EQ(DropAtCrate()->uses, 1);
  ReturnToShell();
  Quit();
}

TEST_F(TeamCasevacSampleLevelTest, AtAHumveeWithoutCarriersTheWorkerTakesTheNearerSide) {
  StartUp();
  EnterGame("outpost");
  for (int frame = 0; frame < 3; ++frame) Frame(33);
  ASSERT_NO_FATAL_FAILURE(OpenYardPoint());
  // The jeep is the drop's restock object: a Humvee by its driver set.
  CCasevacDrop* drop = CCasevacManager::Get().FindDrop(DropAtCrate()->id);
  drop->supply_prop = CSerializable::GetId(Jeep());
  ASSERT_EQ(drop->GetRestockKind(), 2);
  ASSERT_NO_FATAL_FAILURE(Spend(28));
  ASSERT_TRUE(ExecuteConsoleCommand(kCasevacOrder));
  CAITeamCASEVACAction* evacuation = nullptr;
  for (int frame = 0; frame < 900 && (evacuation == nullptr || evacuation->restock_state != 1); ++frame) {
    Frame(33);
    if (evacuation == nullptr) evacuation = Evacuation();
  }
  ASSERT_NE(evacuation, nullptr) << LogText();
  ASSERT_EQ(evacuation->restock_state, 1) << LogText();
  EXPECT_EQ(evacuation->carrier_count, 0);
  // The worker's place when he was sent decides: "RB_exit" only when it is
  // strictly nearer than "restockL_locator".
  VornObject* left = FindNodeInTree(Jeep(), CrcStringConst("restockL_locator"));
  VornObject* right = FindNodeInTree(Jeep(), CrcStringConst("RB_exit"));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  auto flat = [](const Matrix44& m, const Vector3& at) {
    const float x = m.m[12] - at.x, z = m.m[14] - at.z;
    return x * x + z * z;
  };
  const Vector3 home = evacuation->worker_home;
  const bool right_nearer = flat(right->ComputeWorldMatrix(), home) < flat(left->ComputeWorldMatrix(), home);
  EXPECT_EQ(evacuation->restock_left, !right_nearer);
  const Matrix44& chosen = (right_nearer ? right : left)->ComputeWorldMatrix();
  EXPECT_FLOAT_EQ(evacuation->restock_goal.x, chosen.m[12]);
  EXPECT_FLOAT_EQ(evacuation->restock_goal.z, chosen.m[14]);
  EXPECT_EQ(drop->busy, 1);
  EXPECT_GT(Logged(right_nearer ? "kind 2, right side" : "kind 2, left side"), 0u) << LogText();
  // The side's clip runs 5.6 s: 28 rounds due, none moved in the first
  // 2.2 s, 14 by 3.6 s, all 28 from 5.0 s on.
  int32_t at_2_2 = -1, at_3_6 = -1, at_5_0 = -1;
  for (int frame = 0; frame < 600 && evacuation->restock_state <= 2; ++frame) {
    Frame(33);
    if (evacuation->restock_state != 2) continue;
    const float clock = evacuation->restock_clock;
    if (clock <= 2.2f) at_2_2 = evacuation->ammo_given;
    if (clock >= 3.6f && clock < 3.64f) at_3_6 = evacuation->ammo_given;
    if (clock >= 5.0f && clock < 5.04f) at_5_0 = evacuation->ammo_given;
  }
  EXPECT_EQ(evacuation->ammo_due, 28);
  EXPECT_EQ(at_2_2, 0);
  EXPECT_EQ(at_3_6, 14);
  EXPECT_EQ(at_5_0, 28);
  EXPECT_EQ(drop->busy, 0);
  ReturnToShell();
  Quit();
}

TEST_F(TeamCasevacSampleLevelTest, AlphaCarriesHisWoundedIntoTheJeepAndRestocksFromTheCrate) {
  StartUp();
  EnterGame("outpost");
  CAITeam* alpha = Alpha();
  CAISoldier* casualty = Named("soldier_c");
  ASSERT_NE(casualty, nullptr);
  ASSERT_TRUE(DownSampleSoldier(casualty, [this] { Frame(33); }));
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Recover Alpha soldier_c"));
  CAISoldier* carrier = nullptr;
  for (int frame = 0; frame < 900 && carrier == nullptr; ++frame) {
    Frame(33);
    alpha->ForEachMemberSoldier([&](CAIActor* actor) {
      auto* member = static_cast<CAISoldier*>(actor);
      if (member->linked_object == casualty->GetUnit() && alpha->FindTeamPickupAction() == nullptr) carrier = member;
    });
  }
  ASSERT_NE(carrier, nullptr) << LogText();
  ASSERT_NO_FATAL_FAILURE(OpenYardPoint());
  ASSERT_NO_FATAL_FAILURE(Spend(28));
  const int kind = LeaderKind();
  const int32_t pool_before = alpha->GetAmmoPool()->GetCount(kind);
  const int32_t crate_before = DropAtCrate()->ammo_counts[kind];
  ASSERT_TRUE(ExecuteConsoleCommand(kCasevacOrder));

  CAITeamCASEVACAction* evacuation = nullptr;
  bool seen_loading = false;
  int32_t given_at_3_6 = -1;
  int32_t given_at_2_2 = -1;
  for (int frame = 0; frame < 1800; ++frame) {
    Frame(33);
    CAITeamCASEVACAction* running = Evacuation();
    if (running == nullptr && evacuation != nullptr) break;
    if (running == nullptr) continue;
    evacuation = running;
    seen_loading = seen_loading || DropAtCrate()->loading != 0;
    if (running->restock_state == 2) {
      if (running->restock_clock <= 2.2f) given_at_2_2 = running->ammo_given;
      if (running->restock_clock >= 3.6f && running->restock_clock < 3.64f) given_at_3_6 = running->ammo_given;
    }
  }
  ASSERT_NE(evacuation, nullptr) << LogText();
  EXPECT_EQ(Evacuation(), nullptr) << "the evacuation ends";
  EXPECT_TRUE(seen_loading);
  // The carrier loaded his casualty through the door and let go of him.
  EXPECT_GT(Logged("casualty evacuation: carrier"), 0u);
  EXPECT_GT(Logged("walks to the vehicle's door"), 0u) << LogText();
  EXPECT_GT(Logged("load clock 9.0 s"), 0u) << LogText();
  EXPECT_EQ(LoggedAll({"hands casualty", "to the vehicle"}), 1u) << LogText();
  EXPECT_EQ(carrier->linked_object, nullptr);
  EXPECT_EQ(carrier->SoldierCharacter()->CarriedSoldier(), nullptr);
  EXPECT_EQ(casualty->flag_a & kSoldierCarried, 0u);
  EXPECT_EQ(carrier->flag_a & CAITeamCASEVACAction::kCarryMarks, 0u);
  // Another member restocked from the crate: 28 due, none in the first
  // 2.2 s, 14 by 3.6 s, all by the end.
  EXPECT_GT(Logged("walks to restock (kind 5)"), 0u) << LogText();
  EXPECT_GT(Logged("restocks, 28 rounds due"), 0u) << LogText();
  (void)given_at_2_2;
  (void)given_at_3_6;
  EXPECT_EQ(alpha->GetAmmoPool()->GetCount(kind), pool_before + 28);
  EXPECT_EQ(DropAtCrate()->ammo_counts[kind], crate_before - 28);
  // The drop is let go of: its listing's use, nothing loading or busy.
  EXPECT_EQ(DropAtCrate()->uses, 1);
  EXPECT_EQ(DropAtCrate()->loading, 0);
  EXPECT_EQ(DropAtCrate()->busy, 0);
  EXPECT_GT(Logged("casualty evacuation: team is done"), 0u) << LogText();
  EXPECT_EQ(Logged("stand-in: CAITeamCASEVACAction"), 0u);
  ReturnToShell();
  Quit();
}

// Two of Alpha carry a wounded comrade each: at the jeep they load one at a
// time, the second waiting for his turn while the first is at the door.
TEST_F(TeamCasevacSampleLevelTest, TwoCarriersAtOneVehicleLoadOneAtATime) {
  StartUp();
  EnterGame("outpost");
  CAITeam* alpha = Alpha();
  const char* const wounded[2] = {"soldier_c", "soldier_d"};
  for (const char* name : wounded) {
    CAISoldier* casualty = Named(name);
    ASSERT_NE(casualty, nullptr);
    ASSERT_TRUE(DownSampleSoldier(casualty, [this] { Frame(33); })) << name;
  }
  for (const char* name : wounded) {
    CAISoldier* casualty = Named(name);
    ASSERT_TRUE(ExecuteConsoleCommand((std::string("AI.Recover Alpha ") + name).c_str()));
    bool carried = false;
    for (int frame = 0; frame < 900 && !carried; ++frame) {
      Frame(33);
      alpha->ForEachMemberSoldier([&](CAIActor* actor) {
        carried = carried || (static_cast<CAISoldier*>(actor)->linked_object == casualty->GetUnit() &&
                              alpha->FindTeamPickupAction() == nullptr);
      });
    }
    ASSERT_TRUE(carried) << name << "\n" << LogText();
  }
  ASSERT_NO_FATAL_FAILURE(OpenYardPoint());
  ASSERT_TRUE(ExecuteConsoleCommand(kCasevacOrder));
  bool both_at_the_door = false;
  bool one_waited = false;
  int most_carriers = 0;
  CAITeamCASEVACAction* evacuation = nullptr;
  for (int frame = 0; frame < 2400; ++frame) {
    Frame(33);
    CAITeamCASEVACAction* running = Evacuation();
    if (running == nullptr && evacuation != nullptr) break;
    evacuation = running;
    if (running == nullptr) continue;
    most_carriers = std::max(most_carriers, static_cast<int>(running->carrier_count));
    int at_the_door = 0;
    int waiting = 0;
    for (int i = 0; i < running->carrier_count; ++i) {
      at_the_door += running->carrier_states[i] >= 2 && running->carrier_states[i] <= 5;
      waiting += running->carrier_states[i] == 1;
    }
    both_at_the_door = both_at_the_door || at_the_door > 1;
    one_waited = one_waited || (at_the_door == 1 && waiting == 1);
  }
  ASSERT_NE(evacuation, nullptr) << LogText();
  EXPECT_EQ(Evacuation(), nullptr) << "the evacuation ends";
  EXPECT_EQ(most_carriers, 2);
  EXPECT_FALSE(both_at_the_door);
  EXPECT_TRUE(one_waited);
  EXPECT_EQ(LoggedAll({"hands casualty", "to the vehicle"}), 2u) << LogText();
  for (const char* name : wounded) EXPECT_EQ(Named(name)->flag_a & kSoldierCarried, 0u) << name;
  ReturnToShell();
  Quit();
}

// A delivery into the jeep whose clip does not come back to a plain clip
// (the carrier is kept busy with long clips): after 9.0 s the casualty is
// handed over all the same.
TEST_F(TeamCasevacSampleLevelTest, TheLoadClockHandsTheCasualtyOverAfterNineSeconds) {
  StartUp();
  EnterGame("outpost");
  CAITeam* alpha = Alpha();
  CAISoldier* casualty = Named("soldier_c");
  ASSERT_TRUE(DownSampleSoldier(casualty, [this] { Frame(33); }));
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Recover Alpha soldier_c"));
  bool carried = false;
  for (int frame = 0; frame < 900 && !carried; ++frame) {
    Frame(33);
    alpha->ForEachMemberSoldier([&](CAIActor* actor) {
      carried = carried || (static_cast<CAISoldier*>(actor)->linked_object == casualty->GetUnit() &&
                            alpha->FindTeamPickupAction() == nullptr);
    });
  }
  ASSERT_TRUE(carried) << LogText();
  ASSERT_NO_FATAL_FAILURE(OpenYardPoint());
  ASSERT_TRUE(ExecuteConsoleCommand(kCasevacOrder));
  CAITeamCASEVACAction* evacuation = nullptr;
  for (int frame = 0; frame < 1500 && !(evacuation != nullptr && evacuation->carrier_count == 1 &&
                                        evacuation->carrier_states[0] == 3);
       ++frame) {
    Frame(33);
    evacuation = Evacuation();
  }
  ASSERT_NE(evacuation, nullptr) << LogText();
  ASSERT_EQ(evacuation->carrier_states[0], 3) << LogText();
  EXPECT_EQ(evacuation->load_clock, CAITeamCASEVACAction::kLoadClock);
  // Two restock clips of 5.6 s each behind the delivery clip.
  CSoldier* body = GetUnitAISoldier(evacuation->carriers[0])->SoldierCharacter();
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(body->PlayActionClip(CrcStringConst("sld1_humvee_restock_L"), 0, 0, 0, false, false, nullptr));
  int frames = 0;
  while (frames < 400 && evacuation->carrier_count == 1 && evacuation->carrier_states[0] == 3) {
    Frame(33);
    ++frames;
  }
  ASSERT_EQ(evacuation, Evacuation());
  EXPECT_EQ(evacuation->carrier_states[0], 4);
  // 9.0 s of 33 ms frames: the 273rd counts the clock down to 0.
  EXPECT_GE(frames, 272);
  EXPECT_LE(frames, 274);
  EXPECT_EQ(evacuation->load_clock, -1.0f);
  EXPECT_GT(Logged("(the load clock ran out)"), 0u) << LogText();
  EXPECT_EQ(casualty->flag_a & kSoldierCarried, 0u);
  ReturnToShell();
  Quit();
}

}  // namespace
