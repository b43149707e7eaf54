// The 14 context gates against the state they read: the HUD's flags and
// controlled unit, the controlled fire team's cinematic hold, the script
// manager's ended flag, the local player's faction, the session mode and
// the spectator state.
#include "input/input_action_gates.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_test_support.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "hud/hud_services.h"
#include "world/core.h"
#include "input/input_action_registry.h"
#include "net/net_session.h"
#include "rules/faction_manager.h"
#include "script/script_manager.h"
#include "shell/shell_services.h"

namespace {

using Gate = bool (*)();
// Pairs a gate with the name it is registered under, so one table serves both the registry lookup
// by hashed name and the direct calls made by Answers.
struct NamedGate {
  const char* name;
  Gate gate;
};
// The order is part of the tests: Answers writes one character per entry in this sequence, so
// moving or inserting a gate shifts the expected strings in AnswersFollowTheTableOfConditions.
constexpr NamedGate kGates[] = {
    {"Action", &Action},
    {"ActionNoBlock", &ActionNoBlock},
    {"CineractiveAction", &CineractiveAction},
    {"CursorAction", &CursorAction},
    {"UnitCursorAction", &UnitCursorAction},
    {"UnitAction", &UnitAction},
    {"UnitActionNoBlock", &UnitActionNoBlock},
    {"TeamAction", &TeamAction},
    {"VehicleAction", &VehicleAction},
    {"SquadAction", &SquadAction},
    {"OpForAction", &OpForAction},
    {"MultiplayerAction", &MultiplayerAction},
    {"SoloAction", &SoloAction},
    {"PermanentSpectatorAction", &PermanentSpectatorAction},
};

// A vehicle's actor: answers as a vehicle, not as a soldier.
struct TestVehicleActor final : CAISoldier {
  // The base class is a soldier, so that answer has to be withdrawn here for the actor to count as
  // a vehicle and nothing else.
  CAIActor* AsSoldier() override { return nullptr; }
  CAIActor* AsVehicle() override { return this; }
};

class InputGatesTest : public AITest {
 protected:
  // The gates read process-wide singletons, so the values found there are kept before anything is
  // overwritten, and each test then starts from no unit, no HUD flags, mode 0 and no factions. The
  // current faction is only kept, not changed; a test that depends on it sets its own.
  void SetUp() override {
    AITest::SetUp();
    hud_ = &CHUDController::Get();
    kept_flags_ = hud_->flag_word;
    kept_spectator_ = hud_->spectator_state;
    kept_mode_ = CNetSession::Get().mode;
    kept_faction_ = CPlayerManager::Get().current_faction;
    hud_->flag_word = 0;
    hud_->SetControlledUnit(nullptr, 0, false, false, true);
    hud_->spectator_state = CHUDController::kPlaying;
    CNetSession::Get().mode = 0;
    CScriptManager::Get().endedFlag = 0;
    CFactionManager::Get().Reset();
  }
  // Control is released before cores_ is cleared, because the HUD was handed raw pointers to those
  // cores. The base class is torn down last, mirroring SetUp.
  void TearDown() override {
    hud_->SetControlledUnit(nullptr, 0, false, false, true);
    hud_->flag_word = kept_flags_;
    cores_.clear();
    hud_->spectator_state = kept_spectator_;
    CNetSession::Get().mode = kept_mode_;
    CScriptManager::Get().endedFlag = 0;
    CPlayerManager::Get().current_faction = kept_faction_;
    CFactionManager::Get().Reset();
    AITest::TearDown();
  }
  // A controlled soldier in the fire team "Alpha", whose hold bit is `free`.
  CAITeam* ControlSoldierInTeam(bool free) {
    // Each call makes a new soldier but reuses the team "Alpha", so a second call changes the hold
    // bit for the soldiers already in it as well. A set kTeamFlag9 means free, a cleared one means
    // held.
    CAISoldier& soldier = NewSoldier();
    CAIManager::Get().AddSoldierToTeam(&soldier, CrcStringConst("Alpha"), true, false, true);
    CAITeam* team = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
    if (team != nullptr) {
      if (free)
        team->GetFireTeam()->team_flags |= kTeamFlag9;
      else
        team->GetFireTeam()->team_flags &= ~uint32_t{kTeamFlag9};
    }
    Control(soldier);
    return team;
  }
  // The HUD controls the actor through a registered core of its own.
  void Control(CAIActor& actor, uint32_t kind = kCoreControlSoldier) {
    // Adding the number of cores made so far gives each core in a test its own name hash: the
    // first gets the base value, the second the base plus 1.
    auto core = std::make_unique<CCore>(CrcStringConst("gate_unit") + static_cast<uint32_t>(cores_.size()), &actor);
    core->control_kind = kind;
    hud_->SetControlledUnit(core.get(), 0, false, false, true);
    // Moving the unique_ptr leaves the core at the same address, so the pointer given to the HUD
    // stays good until TearDown.
    cores_.push_back(std::move(core));
  }
  std::vector<std::unique_ptr<CCore>> cores_;
  static std::string Answers() {
    std::string text;
    for (const NamedGate& g : kGates) text += g.gate() ? '1' : '0';
    return text;
  }

  CHUDController* hud_ = nullptr;
  uint32_t kept_flags_ = 0;
  uint8_t kept_spectator_ = 0;
  uint32_t kept_mode_ = 0;
  uint32_t kept_faction_ = 0;
};

TEST_F(InputGatesTest, TheRegistryFindsEachGateUnderItsName) {
  const CInputActionRegistry& registry = CInputActionRegistry::Get();
  for (const NamedGate& g : kGates) EXPECT_EQ(registry.FindGate(CrcString(0, g.name)), g.gate) << g.name;
  // The lower-case spelling must reach the same entry, which also ties CrcStringConst to the
  // CrcString(0, ...) hashes used above.
  EXPECT_EQ(registry.FindGate(CrcStringConst("action")), &Action);
}

TEST_F(InputGatesTest, AnswersFollowTheTableOfConditions) {
  // Gate order: Action, ActionNoBlock, Cineractive, Cursor, UnitCursor, Unit,
  // UnitNoBlock, Team, Vehicle, Squad, OpFor, Multiplayer, Solo, Spectator.
  EXPECT_EQ(Answers(), "11110000001010") << "no controlled unit";
  hud_->flag_word = CHUDController::kWeaponUnusable;
  EXPECT_EQ(Answers(), "11100000001010") << "weapon unusable";
  hud_->flag_word = CHUDController::kInputBlocked;
  EXPECT_EQ(Answers(), "00100000000010") << "input blocked";
  // Cleared first, so that the next row shows the ended flag closing the gates by itself.
  hud_->flag_word = 0;
  CScriptManager::Get().endedFlag = 1;
  EXPECT_EQ(Answers(), "00100000000010") << "mission over";
  CScriptManager::Get().endedFlag = 0;

  ASSERT_NE(ControlSoldierInTeam(true), nullptr);
  EXPECT_EQ(Answers(), "11111111001010") << "a free soldier";
  // Compared with the free soldier, positions 0, 4, 5, 7 and 10 drop to 0: Action,
  // UnitCursorAction, UnitAction, TeamAction and OpForAction.
  ControlSoldierInTeam(false);
  // The cinematic hold closes the gates that test it, not the NoBlock ones.
  EXPECT_EQ(Answers(), "01110010000010") << "a soldier held by a cinematic";

  TestVehicleActor vehicle;
  CGameObject vehicle_unit;
  vehicle.SetUnit(&vehicle_unit);
  Control(vehicle, kCoreControlVehicle);
  EXPECT_EQ(Answers(), "11111110101010") << "a vehicle";
  // Both objects are locals and vehicle_unit is destroyed first, so the HUD lets go and the actor
  // drops its unit before the scope ends.
  hud_->SetControlledUnit(nullptr, 0, false, false, true);
  vehicle.SetUnit(nullptr);
}

// The two gates are opposites here, but not in general: with input blocked or a held soldier, both
// answer 0 in the table above.
TEST_F(InputGatesTest, TheSquadInterfaceComesFromTheLocalPlayersFaction) {
  const uint32_t teams[kFireTeams] = {CrcStringConst("Alpha"), 0, 0, 0, 0};
  CFactionManager::Get().CreateFaction(CrcStringConst("Allies"), CList<uint32_t>{}, kDefaultFactionColour, teams, 0,
                                       0, 0, true);
  CPlayerManager::Get().current_faction = CrcStringConst("Allies");
  EXPECT_TRUE(SquadAction());
  EXPECT_FALSE(OpForAction());
  CPlayerManager::Get().current_faction = CrcStringConst("Axis");  // no such faction, no "FirstFaction"
  EXPECT_FALSE(SquadAction());
  EXPECT_TRUE(OpForAction());
}

TEST_F(InputGatesTest, ExactlyOneOfMultiplayerAndSoloForEveryModeAndSpectatingForGood) {
  for (uint32_t mode = 0; mode <= 7; ++mode) {
    CNetSession::Get().mode = mode;
    const bool multiplayer = mode == 3 || mode == 4 || mode == 6;
    EXPECT_EQ(MultiplayerAction(), multiplayer) << mode;
    // Together with the line above this makes SoloAction the exact complement; mode 5, for
    // instance, lies between two multiplayer modes and must still count as solo.
    EXPECT_NE(MultiplayerAction(), SoloAction()) << mode;
  }
  for (uint8_t state = 0; state <= 2; ++state) {
    hud_->spectator_state = state;
    EXPECT_EQ(PermanentSpectatorAction(), state == CHUDController::kPermanentSpectator);
  }
}

}  // namespace
