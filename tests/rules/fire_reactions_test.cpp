// The reactions to a burst of AI fire: one per fire team, only inside the
// fire sector, the shield damage and lethal hits, the squad mates in the
// line of fire, and the directly targeted actor's cover.
#include "rules/fire_reactions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "net/net_session.h"
#include "rules/rules_services.h"
#include "rules_test_support.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

constexpr uint32_t kPlayerFaction = CrcStringConst("PlayerFaction");

class FireReactionsTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    CAIManager::Get().TeardownLevel();
    LoadDefaultTuning();
    // The targets stand beyond the sighting reach, so that a shot takes its
    // weighted damage rather than the whole strength.
    CSideRelations::Get().rules.range_ldr = 4.0f;
    kept_mode_ = CNetSession::Get().mode;
    kept_faction_ = CFactionManager::Get().default_name;
    CNetSession::Get().mode = 0;
    CFactionManager::Get().default_name = kPlayerFaction;
    record_.shield_damage_factor = 2.0f;
    weapon_.record = &record_;
    shooter_ = &Place(1, 0, 0);
    shooter_unit_->weapon = &weapon_;
    shooter_unit_->faction_hash = kPlayerFaction;
    shooter_->fire_sector.direction = Vector3{1, 0, 0};
    shooter_->fire_sector.cosine = 0.9f;
    // The targets' fire team stands in a squad of its own.
    other_squad_ = std::make_unique<CAISquad>(CrcString(0, "Other"));
    targets_team_ = CAIManager::Get().CreateTeam(0, CrcString(0, "Targets"), 0, 0, other_squad_.get());
    shooter_team_ = CAIManager::Get().CreateTeam(1, CrcString(0, "Shooters"), 0, 0, nullptr);
    ASSERT_NE(targets_team_, nullptr);
    ASSERT_NE(shooter_team_, nullptr);
    shooter_team_->AddMember(shooter_, true);
  }
  void TearDown() override {
    // The teams let go of their members before the units go.
    CAIManager::Get().TeardownLevel();
    units_.clear();
    other_squad_.reset();
    CNetSession::Get().mode = kept_mode_;
    CFactionManager::Get().default_name = kept_faction_;
    RulesTest::TearDown();
  }
  CAISoldier& Place(uint32_t side, float x, float z) {
    units_.push_back(std::make_unique<RulesTestUnit>(side, Vector3{x, 0, z}));
    if (units_.size() == 1) shooter_unit_ = &units_.back()->unit;
    return units_.back()->soldier;
  }
  CAISoldier& Target(float x, float z) {
    CAISoldier& soldier = Place(0, x, z);
    targets_team_->AddMember(&soldier, false);
    targets_.PushBack(soldier.GetUnit());
    return soldier;
  }
  void Fire(bool suppressive, CAIActor* direct = nullptr) {
    ApplyFireReactions(targets_, shooter_, Rules(), direct, 0.5f, suppressive, Vector3{1, 0, 0}, 0.9f);
  }
  // The shield damage the soldier's command record took.
  static float Damage(const CAISoldier& soldier) { return -soldier.record.window_change; }
  // The damage of a shot of that weight at short range, beyond the sighting
  // reach, while the record in use is suppressed or not.
  static float Shot(float weight, bool suppressed) {
    const CombatTuning& rules = CSideRelations::Get().rules;
    return rules.shield_damage_short *
           (suppressed ? rules.shield_damage_mult_suppressed : rules.shield_damage_mult_normal) * weight;
  }

  CWeaponRecord record_;
  CWeapon weapon_{3};
  CAISoldier* shooter_ = nullptr;
  CGameObject* shooter_unit_ = nullptr;
  std::unique_ptr<CAISquad> other_squad_;
  CAITeam* targets_team_ = nullptr;
  CAITeam* shooter_team_ = nullptr;
  CList<CGameObject*> targets_;
  std::vector<std::unique_ptr<RulesTestUnit>> units_;
  uint32_t kept_mode_ = 0;
  uint32_t kept_faction_ = 0;
};

TEST_F(FireReactionsTest, OnlyTheFirstSoldierOfAFireTeamInsideTheSectorReactsToABurst) {
  CAISoldier& first = Target(10, 0);
  CAISoldier& second = Target(10, 1);
  Fire(true);
  EXPECT_FLOAT_EQ(Damage(first), Shot(2.0f * 0.5f, true));
  EXPECT_EQ(Damage(second), 0.0f);
  const CAILeaderRecord& team_record = targets_team_->record;
  EXPECT_EQ(team_record.state, kCommandSuppressed);
  EXPECT_EQ(team_record.suppressed_timer, 0.5f);
  EXPECT_NE(team_record.flags & kRecordAlerted, 0u);
  EXPECT_NE(targets_team_->team_flags & kTeamFireReacted, 0u);
  // The shooter's own record shows that its team is firing.
  EXPECT_NE(shooter_->GetLeaderRecord().flags & kRecordHeld, 0u);
  EXPECT_EQ(shooter_->GetLeaderRecord().hold_timer, 0.5f);

  // The next burst starts afresh: when the first is outside the sector, the
  // second reacts.
  units_[1]->unit.SetPosition(Vector3{-10, 0, 0});
  Fire(true);
  EXPECT_FLOAT_EQ(Damage(first), Shot(1.0f, true));
  EXPECT_FLOAT_EQ(Damage(second), Shot(1.0f, true));
}

TEST_F(FireReactionsTest, ATargetOutsideTheSectorGetsNothingNotEvenTheNotice) {
  CAISoldier& aside = Target(0, 10);
  Fire(true);
  EXPECT_EQ(Damage(aside), 0.0f);
  EXPECT_EQ(targets_team_->record.state, kCommandNormal);
  EXPECT_EQ(targets_team_->record.flags & kRecordAlerted, 0u);
  EXPECT_EQ(targets_team_->team_flags & kTeamFireReacted, 0u);
}

TEST_F(FireReactionsTest, AShooterThatDoesNotNoticeTheTargetSuppressesItWithoutDamage) {
  CAISoldier& target = Target(10, 0);
  shooter_->threat_list.curious_mask = 0;
  Fire(true);
  EXPECT_EQ(Damage(target), 0.0f);
  EXPECT_EQ(targets_team_->record.state, kCommandSuppressed);
  // Without the suppressive flag the notice leaves the state alone.
  targets_team_->record.state = kCommandNormal;
  Fire(false);
  EXPECT_EQ(targets_team_->record.state, kCommandNormal);
  EXPECT_NE(targets_team_->record.flags & kRecordAlerted, 0u);
}

TEST_F(FireReactionsTest, AMarkedTargetDiesOfAHitWhileTheShootersWeaponTimerRunsUnlessTheWeaponForbidsIt) {
  CAISoldier& target = Target(10, 0);
  target.soldier_flags |= CAISoldier::kFlagLethalVulnerable;
  Fire(true);
  EXPECT_FALSE(target.dead);  // the timer does not run
  weapon_.burstTimer = 1.0f;
  record_.no_lethal = 1;
  Fire(true);
  EXPECT_FALSE(target.dead);
  record_.no_lethal = 0;
  // The hit's death falls due on the target's next update.
  Fire(true);
  EXPECT_TRUE(target.HasPendingHealthChange());
  EXPECT_EQ(target.pending_health_state, 4);
}

TEST_F(FireReactionsTest, AShooterWithoutAWeaponFiresWithFactorOneAndNeverKills) {
  CAISoldier& target = Target(10, 0);
  target.soldier_flags |= CAISoldier::kFlagLethalVulnerable;
  shooter_unit_->weapon = nullptr;
  Fire(true);
  EXPECT_FLOAT_EQ(Damage(target), Shot(0.5f, true));
  EXPECT_FALSE(target.dead);
}

TEST_F(FireReactionsTest,
       TheShootersSquadMatesInItsLineOfFireSufferTheSuppressiveBurstInTheSinglePlayerGame) {
  CAISoldier& mate = Place(1, 5, 0);
  shooter_team_->AddMember(&mate, false);
  CAISoldier& mate_aside = Place(1, 0, 5);
  shooter_team_->AddMember(&mate_aside, false);
  Target(10, 0);
  Fire(true);
  EXPECT_FLOAT_EQ(Damage(mate), Shot(1.0f, false));
  EXPECT_EQ(Damage(mate_aside), 0.0f);
  EXPECT_EQ(Damage(*shooter_), 0.0f);

  struct Case {
    const char* what;
    uint32_t mode;
    uint32_t faction;
    bool suppressive;
    uint8_t no_lethal;
  };
  const Case cases[] = {
      {"network game 3", 3, kPlayerFaction, true, 0},
      {"network game 4", 4, kPlayerFaction, true, 0},
      {"network game 6", 6, kPlayerFaction, true, 0},
      {"another faction", 0, CrcStringConst("Enemy"), true, 0},
      {"not suppressive", 0, kPlayerFaction, false, 0},
      {"no lethal hits", 0, kPlayerFaction, true, 1},
  };
  for (const Case& c : cases) {
    mate.record.window_change = 0.0f;
    CNetSession::Get().mode = c.mode;
    CFactionManager::Get().default_name = c.faction;
    record_.no_lethal = c.no_lethal;
    Fire(c.suppressive);
    EXPECT_EQ(Damage(mate), 0.0f) << c.what;
  }
  CNetSession::Get().mode = 0;
  CFactionManager::Get().default_name = kPlayerFaction;
  record_.no_lethal = 0;
  // A shooter without a fire team has no squad mates to hit.
  shooter_team_->RemoveMember(shooter_unit_);
  shooter_->team_handle = 0;
  mate.record.window_change = 0.0f;
  Fire(true);
  EXPECT_EQ(Damage(mate), 0.0f);
}

TEST_F(FireReactionsTest, TheDirectTargetTakesNoDamageFromBehindFullCover) {
  // Beyond the sighting reach, with a record that wears under fire: the
  // short-range damage of the rules times the burst's weight (2 x 0.5).
  CAISoldier& direct = Place(0, 16, 0);
  direct.record.flags |= kRecordWearsUnderFire;
  Fire(false, &direct);
  EXPECT_FLOAT_EQ(Damage(direct), Rules().rules.shield_damage_short * Rules().rules.shield_damage_mult_normal);
  // Holding cover and facing the shooter.
  direct.state_word |= CAISoldier::kStateCoverPosture;
  direct.body_yaw = -90.0f * 0.017453292f;
  direct.record.window_change = 0.0f;
  Fire(false, &direct);
  EXPECT_EQ(Damage(direct), 0.0f);
  // Within the sighting reach a shot takes all of the strength at once.
  CAISoldier& near = Place(0, 3, 0);
  Fire(false, &near);
  EXPECT_EQ(Damage(near), 1000.0f);
  near.ApplyStrengthDelta();
  EXPECT_EQ(near.record.strength, 0.0f);
}

TEST_F(FireReactionsTest, TheNoticeNeedsASoldierTargetAndAShooterThatFires) {
  CAISoldier& target = Target(10, 0);
  NotifyUnderFire(nullptr, shooter_, true);
  NotifyUnderFire(&target, nullptr, true);
  NotifyUnderFire(targets_team_, shooter_, true);  // not a soldier
  EXPECT_EQ(targets_team_->record.state, kCommandNormal);
  // A suppressed shooter is no active one: no alert, but still suppressing.
  shooter_->GetLeaderRecord().state = kCommandSuppressed;
  NotifyUnderFire(&target, shooter_, true);
  EXPECT_EQ(targets_team_->record.flags & kRecordAlerted, 0u);
  EXPECT_EQ(targets_team_->record.state, kCommandSuppressed);
  // The record's own flag 0x80 keeps it from being suppressed.
  targets_team_->record.state = kCommandEngaged;
  targets_team_->record.flags |= kRecordSuppressionPending;
  NotifyUnderFire(&target, shooter_, true);
  EXPECT_EQ(targets_team_->record.state, kCommandEngaged);
}

}  // namespace
