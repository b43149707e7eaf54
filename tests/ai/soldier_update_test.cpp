// The soldier's per-frame update and health states, the team's update, and
// the pose, fidget and decision rules, on soldiers standing on plain units.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/ai_tuning.h"
#include "ai/free_positions.h"
#include "ai/soldier_voice_events.h"
#include "app/profile/campaign_list.h"
#include "audio/vo_manager.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "game_test_paths.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "rules/side_relations.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {

// Soldiers and teams are driven one call at a time here: a test places soldiers on units, sets
// their fields by hand, calls an update or rule with a chosen time step and reads the fields back.
// The fixture puts the tuning at its defaults first, because stress and boredom limits are read
// from it. Much of the state lives in singletons (side relations, the AI random generator, live
// projectiles, factions, scores), so a test that changes one puts it back or relies on the
// fixture's teardown. Where chance decides, the generator's state is set beforehand and compared
// afterwards, which shows how many draws were made.
constexpr uint32_t kSoldierUpdateAlpha = CrcStringConst("Alpha");
constexpr uint32_t kSoldierUpdateBravo = CrcStringConst("Bravo");

class SoldierUpdateTest : public AITest {
 protected:
  // The base class sets up first, then the tuning is refilled and post-processed, so values an
  // earlier test or a loaded file left behind cannot shift the expected numbers.
  void SetUp() override {
    AITest::SetUp();
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
  }
  // Faction and score rows live in singletons that outlast the test object. They are emptied
  // before the base teardown so that the next test starts without them.
  void TearDown() override {
    CFactionManager::Get().Reset();
    CScoreKeeper::Get().Reset();
    AITest::TearDown();
  }
  // The unit is moved before InitSoldier runs, so the soldier is initialised where the test wants
  // it and not at the unit's starting place.
  CAISoldier& Soldier(const Vector3& at, int32_t slot = 4) {
    CAISoldier& soldier = NewSoldier();
    soldier.GetUnit()->SetPosition(at);
    soldier.InitSoldier(0, slot);
    return soldier;
  }
  // The team's name hash is passed on as the starting value for the two suffixes, so teams with
  // different names also get different derived names.
  CAITeam* Team(uint32_t name) {
    return CAIManager::Get().CreateTeam(0, name, CrcString(name, "_BT0"), CrcString(name, "_BT1"), nullptr);
  }
  // Setting this generator's state makes a draw repeatable, and an unchanged state proves that no
  // draw took place.
  static CRandom& AIRandom() { return CGameRandom::Get().Generator(CGameRandom::kAI); }
};

TEST_F(SoldierUpdateTest, APendingChangeFallsDueAndEndsTheUpdateBeforeStressAndIdle) {
  // Two soldiers alike but for a pending death, stepped together.
  CAISoldier& pending = Soldier(Vector3{0.0f, 0.0f, 0.0f});
  CAISoldier& plain = Soldier(Vector3{5.0f, 0.0f, 0.0f});
  // With the delay flag set the call just records the change: the state still reads 0 until the
  // soldier's next update applies it.
  pending.SetHealthState(4, nullptr, true, 0);
  EXPECT_TRUE(pending.HasPendingHealthChange());
  EXPECT_EQ(pending.CharacterHealthState(), 0);
  // Both soldiers get the same stress, idle timer and time step, so any difference afterwards
  // comes from the pending change alone.
  for (CAISoldier* soldier : {&pending, &plain}) {
    soldier->stress = 50.0f;
    soldier->idle_timer = 1.0f;
    soldier->Update(0.1f);
  }
  EXPECT_EQ(pending.CharacterHealthState(), 4);
  EXPECT_FALSE(pending.HasPendingHealthChange());
  EXPECT_EQ(plain.CharacterHealthState(), 0);
  // Only the soldier without a change let its stress decay and grew bored.
  EXPECT_LT(plain.stress, pending.stress);
  // Exact equality is meant: the update that applies a pending change must leave the idle timer
  // untouched, not merely close to 1.
  EXPECT_EQ(pending.idle_timer, 1.0f);
  EXPECT_LT(plain.idle_timer, 1.0f);
}

// Grenades in flight: a friend's grenade is ignored while more than two
// seconds of its fuse are left and counts only within 7 m after that; any
// other within 10 m stresses the soldier and becomes its urgent grenade; a
// smoke grenade is never urgent.
TEST_F(SoldierUpdateTest, AFriendsGrenadeCountsOnlyInItsLastTwoSecondsAndAHostileOneWithinTenMetres) {
  CSideRelations& sides = CSideRelations::Get();
  const uint8_t relation_was = sides.relations[0][0];
  // The friendly rows need side 0 to be friendly to itself. The table is shared by the whole
  // program, so the old entry is kept and written back after the loop.
  sides.relations[0][0] = kRelationFriendly;
  struct Case {
    const char* what;
    bool friendly;
    float fuse_left;
    float distance;
    int32_t kind;
    bool stressed;
    bool urgent;
  };
  // Stress and urgency are separate results. The rows at 8 m (a friend's) and 10.5 m (hostile)
  // raise stress although the grenade is too far to become urgent, and the smoke grenade does the
  // same at 3 m. Only the friend's grenade with 2.5 s left is ignored altogether.
  const Case cases[] = {
      {"a friend's grenade with 2.5 s left", true, 2.5f, 3.0f, 1, false, false},
      {"a friend's grenade with 1.5 s left, 3 m away", true, 1.5f, 3.0f, 1, true, true},
      {"a friend's grenade with 1.5 s left, 8 m away", true, 1.5f, 8.0f, 1, true, false},
      {"a hostile grenade 9.5 m away", false, 3.0f, 9.5f, 1, true, true},
      {"a hostile grenade 10.5 m away", false, 3.0f, 10.5f, 1, true, false},
      {"a smoke grenade 3 m away", false, 3.0f, 3.0f, 5, true, false},
  };
  for (const Case& c : cases) {
    CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
    CAISoldier& thrower = Soldier(Vector3{20.0f, 0.0f, 0.0f});
    soldier.stress = 0.0f;
    const Vector3 eye = soldier.GetEyePosition();
    auto* grenade = new CProjectile;
    // A grenade without a holder has no friend behind it, which is how the hostile rows are made.
    grenade->holder = c.friendly ? thrower.GetUnit() : nullptr;
    // The grenade hangs at eye height and is shifted along x alone, so its distance from the eye
    // is exactly the one in the row.
    grenade->position = Vector3{eye.x + c.distance, eye.y, eye.z};
    grenade->kind = c.kind;
    grenade->life = c.fuse_left;
    grenade->id = 0x1234u;
    CProjectileManager::Get().live.push_back(grenade);
    soldier.ReactToProjectiles();
    // The list is emptied before the grenade is released, so it never holds a pointer to a
    // released object, and the next row sees just its own grenade.
    CProjectileManager::Get().live.clear();
    grenade->Release();
    EXPECT_EQ(soldier.stress > 0.0f, c.stressed) << c.what;
    EXPECT_EQ(soldier.urgent_grenade == 0x1234u, c.urgent) << c.what;
  }
  sides.relations[0][0] = relation_was;
}

TEST_F(SoldierUpdateTest, StressStaysWithinItsRange) {
  CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
  // Ten seconds of decay is far more than 0.01 of stress can absorb, so the result must stop at
  // exactly 0 instead of going negative.
  soldier.stress = 0.01f;
  soldier.Update(10.0f);
  EXPECT_EQ(soldier.stress, 0.0f);
  soldier.stress = 100.0f;
  soldier.Update(0.0f);
  EXPECT_LE(soldier.stress, 100.0f);
}

// SetHealthState is called twice per row. While a delayed change waits, a second delayed one is
// dropped together with its cause: a fall (2, cause 7) followed by a death (4, cause 1) stays a
// fall with cause 7. An immediate change instead takes effect and cancels the waiting one, yet the
// first cause, 2, is kept. A wound (1) is not held back by the delay flag, and repeating it does
// not replace cause 7.
TEST_F(SoldierUpdateTest, DelayedChangesWhileOneIsPendingAreIgnored) {
  struct Call {
    int32_t state;
    bool delayed;
    uint32_t cause;
  };
  struct Case {
    const char* what;
    Call calls[2];
    int32_t pending_state;
    int32_t state_now;
    uint32_t cause;
  };
  const Case cases[] = {
      {"two delayed deaths in a frame", {{4, true, 3}, {4, true, 5}}, 4, 0, 3},
      {"a delayed recovery waits for the pending death", {{4, true, 2}, {0, true, 7}}, 4, 0, 2},
      {"a delayed fall then a delayed death", {{2, true, 7}, {4, true, 1}}, 2, 0, 7},
      {"an immediate change clears the pending one", {{4, true, 2}, {1, false, 7}}, 4, 1, 2},
      {"a delayed wound goes on at once", {{1, true, 7}, {1, true, 4}}, 0, 1, 7},
  };
  for (const Case& c : cases) {
    CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
    for (const Call& call : c.calls) soldier.SetHealthState(call.state, nullptr, call.delayed, call.cause);
    // The pending state is compared just where a change should still be waiting. In the row where
    // an immediate change cancels it, the listed 4 names the cancelled change, and the other
    // branch checks that nothing is pending.
    if (c.pending_state != 0 && c.state_now == 0) {
      EXPECT_TRUE(soldier.HasPendingHealthChange()) << c.what;
      EXPECT_EQ(soldier.pending_health_state, c.pending_state) << c.what;
    } else {
      EXPECT_FALSE(soldier.HasPendingHealthChange()) << c.what;
    }
    EXPECT_EQ(soldier.CharacterHealthState(), c.state_now) << c.what;
    EXPECT_EQ(soldier.health_cause, c.cause) << c.what;
  }
}

// A gunner whose mount is attached to another object keeps its state while
// the campaign is not flagged; a soldier on a loose mount, or with no usable
// weapon, takes the change.
TEST_F(SoldierUpdateTest, AGunnerOnAnAttachedMountKeepsItsStateInAnUnflaggedCampaign) {
  // The gunner's exemption depends on the campaign not being flagged, so the rows would mean
  // nothing without this precondition.
  ASSERT_FALSE(CCampaignList::Get().IsCurrentCampaignFlagged());
  struct Case {
    const char* what;
    uint32_t attachment;
    bool usable;
    int32_t state_after;
  };
  const Case cases[] = {
      {"attached mount, usable weapon", 2, true, 0},
      {"loose mount", 0, true, 4},
      {"attached mount, weapon without a record", 2, false, 4},
  };
  for (const Case& c : cases) {
    CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
    CGameObject mount;
    mount.attachment = c.attachment;
    CWeapon weapon(1);
    ASSERT_NE(weapon.record, nullptr);
    // Taking the record away is what makes the weapon count as unusable. The mount stays attached,
    // so this row shows that both conditions are needed.
    if (!c.usable) weapon.record = nullptr;
    soldier.linked_object = &mount;
    soldier.GetUnit()->weapon = &weapon;
    // The predicate must agree with the outcome: it holds exactly in the row whose state stays 0
    // after the immediate death.
    EXPECT_EQ(soldier.UsesWeaponThroughAttachedMount(), c.state_after == 0) << c.what;
    soldier.SetHealthState(4, nullptr, false, 0);
    EXPECT_EQ(soldier.CharacterHealthState(), c.state_after) << c.what;
    // The mount and the weapon are locals of this iteration while the soldier lives on, so both
    // pointers must be cleared before they go out of scope.
    soldier.linked_object = nullptr;
    soldier.GetUnit()->weapon = nullptr;
  }
}

// Every event the soldier and team updates and the health states post has a
// row in both sample levels' voice-over tables.
TEST_F(SoldierUpdateTest, TheSampleVoiceTablesHaveARowForEverySoldierEvent) {
  for (const char* level : {"outpost", "range"}) {
    std::ifstream in(std::string(GAME_TEST_SOURCE_DIR) + "/data/levels/" + level + "/loading/VOAI.csv");
    ASSERT_TRUE(in) << level;
    std::stringstream text;
    text << in.rdbuf();
    CVOManager& vo = CVOManager::Get();
    // Rows of the level before must not satisfy a lookup for this one, so the table is emptied
    // before loading, and again afterwards for the tests that follow.
    vo.Reset();
    ASSERT_TRUE(vo.LoadFromText(text.str(), "VOAI.csv")) << vo.LoadError();
    for (const SoldierVOEvent& e : kSoldierVOEvents)
      EXPECT_NE(vo.FindEvent(e.hash), nullptr) << level << " " << e.name;
    vo.Reset();
  }
}

TEST_F(SoldierUpdateTest, CarryingSavesAndRestoresTheStateAndCountsForTheFaction) {
  // Adds the row of faction 0, whose count of aided soldiers is read below.
  CScoreKeeper::Get().AddFactionRow(0);
  CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
  soldier.SetHealthState(2, nullptr, false, 7);
  soldier.BeginCarried();
  EXPECT_EQ(soldier.CharacterHealthState(), 3);
  EXPECT_NE(soldier.flag_a & kSoldierCarried, 0u);
  EXPECT_EQ(CScoreKeeper::Get().GetStat(kStatSoldiersAided, 0), 1);
  // Setting the soldier down returns it to 2, the state it had when picked up, and takes the count
  // back as well: 0, then 1, then 0.
  soldier.EndCarried();
  EXPECT_EQ(soldier.CharacterHealthState(), 2);
  EXPECT_EQ(soldier.flag_a & kSoldierCarried, 0u);
  EXPECT_EQ(CScoreKeeper::Get().GetStat(kStatSoldiersAided, 0), 0);
}

// One immediate death has four effects on the team: the member is removed and loses its team
// handle, the teammate left gains the tuned stress, the spot where it fell is queued, and the
// two-second timer starts.
TEST_F(SoldierUpdateTest, AFallLeavesTheTeamQueuesItsPlaceAndStressesTheOthers) {
  CAITeam* team = Team(kSoldierUpdateAlpha);
  ASSERT_NE(team, nullptr);
  CAISoldier& leader = Soldier(Vector3{0.0f, 0.0f, 0.0f}, 4);
  CAISoldier& other = Soldier(Vector3{3.0f, 0.0f, 0.0f}, 3);
  team->AddMember(&leader, true);
  team->AddMember(&other, false);
  other.SetHealthState(4, nullptr, false, 0);
  EXPECT_EQ(team->members.Find(other.GetUnit()), nullptr);
  EXPECT_EQ(other.team_handle, 0u);
  EXPECT_EQ(leader.stress, CAITuning::Get().Float(kAITuningVoStressTeamDeath));
  ASSERT_EQ(team->casualty_positions.Count(), 1);
  EXPECT_EQ(team->casualty_positions.Head()->value.x, 3.0f);
  EXPECT_EQ(team->casualty_timer, 2.0f);
  // The same state again is ignored.
  other.SetHealthState(4, nullptr, false, 0);
  EXPECT_EQ(team->casualty_positions.Count(), 1);
}

// The percentage is rounded and not cut off: 5 of 30 is 16.7 and gives 17, 1 of 200 is 0.5 and
// gives 1, and 100 of 30 is held at 100. 17 still brings the low report while 20 brings none. The
// usable flag silences the report at 10 percent but the percentage is still handed back. A size of
// 0 counts as empty whatever the count.
TEST_F(SoldierUpdateTest, AmmunitionReportsFollowTheIntegerPercentage) {
  struct Case {
    int64_t count;
    int32_t size;
    bool usable;
    uint32_t event;
    int32_t percent;
  };
  const Case cases[] = {
      {3, 30, false, 0x704D85EEu, 10},  {3, 30, true, 0u, 10},  {5, 30, false, 0x704D85EEu, 17},
      {6, 30, false, 0u, 20},           {0, 30, false, 0x458C10F0u, 0}, {100, 30, false, 0u, 100},
      {1, 200, false, 0x704D85EEu, 1},  {4, 0, false, 0x458C10F0u, -1},
  };
  for (const Case& c : cases) {
    // The starting value matters for the row with size 0, where no percentage can be worked out
    // and -1 is expected after the call.
    int32_t percent = -1;
    EXPECT_EQ(AIAmmoReportEvent(c.count, c.size, c.usable, &percent), c.event) << c.count << "/" << c.size;
    EXPECT_EQ(percent, c.percent) << c.count << "/" << c.size;
  }
}

TEST_F(SoldierUpdateTest, AWanderingSoldierRejoinsItsFireTeamWithin15Metres) {
  CAITeam* team = Team(kSoldierUpdateAlpha);
  ASSERT_NE(team, nullptr);
  CAISoldier& leader = Soldier(Vector3{0.0f, 0.0f, 0.0f}, 4);
  team->AddMember(&leader, true);
  CAISoldier& straggler = Soldier(Vector3{15.5f, 0.0f, 0.0f}, 3);
  // The straggler is given the team's handle without being added as a member, so it knows its team
  // while the member list lacks it. Together with the flag, that is the state the update has to
  // resolve.
  straggler.SetTeamHandle(CActorHandle::FromActor(team));
  straggler.flag_a |= kSoldierRejoin;
  struct Step {
    float x;
    bool member;
  };
  // The far step has to come first: at 15.5 m the flag must survive the update so that the step at
  // 14.9 m still has something to act on. Joining clears it.
  for (const Step step : {Step{15.5f, false}, Step{14.9f, true}}) {
    straggler.GetUnit()->SetPosition(Vector3{step.x, 0.0f, 0.0f});
    straggler.Update(0.05f);
    EXPECT_EQ(team->members.Find(straggler.GetUnit()) != nullptr, step.member) << step.x;
    EXPECT_EQ((straggler.flag_a & kSoldierRejoin) == 0, step.member) << step.x;
  }
}

TEST_F(SoldierUpdateTest, TeamsAnnounceAContactOnceAndARejoinOnlyAfterMoreThanSixtySeconds) {
  // The order matters: Bravo is the second entry, so Alpha's time apart from it is read at index 1
  // below.
  const uint32_t fire_teams[kFireTeams] = {kSoldierUpdateAlpha, kSoldierUpdateBravo, 0, 0, 0};
  CList<uint32_t> slots;
  CFactionManager& factions = CFactionManager::Get();
  const uint32_t faction_name = CrcStringConst("Allies");
  ASSERT_NE(factions.CreateFaction(faction_name, slots, 0, fire_teams, 0, 0, 0, true), nullptr);
  factions.default_name = faction_name;
  // Both teams are of side 0, friends to each other whatever side table an
  // earlier test left (a side is hostile to all until its file is read).
  CSideRelations& sides = CSideRelations::Get();
  const uint8_t relation_was = sides.relations[0][0];
  sides.relations[0][0] = kRelationFriendly;
  struct Case {
    int periods_apart;
    uint32_t event;
  };
  // Each check adds its 2 s while the teams are apart: 31 checks make 62 s, enough for a rejoin,
  // while 30 make exactly 60 s, which is not more than sixty.
  for (const Case c : {Case{31, 0x098FD69Bu}, Case{30, 0u}}) {
    // Both rounds use the same team names, so the teams of the round before are removed first.
    // Otherwise their times apart and met teams could carry over.
    CAIManager::Get().TeardownLevel();
    CAITeam* alpha = Team(kSoldierUpdateAlpha);
    CAITeam* bravo = Team(kSoldierUpdateBravo);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(bravo, nullptr);
    CAISoldier& a = Soldier(Vector3{0.0f, 0.0f, 0.0f});
    CAISoldier& b = Soldier(Vector3{50.0f, 0.0f, 0.0f});
    alpha->AddMember(&a, true);
    bravo->AddMember(&b, true);
    // With the timer at zero the first call already performs a check, and each further step of 2 s
    // brings the next one, so calls and checks match one to one.
    alpha->contact_timer = 0.0f;
    for (int i = 0; i < c.periods_apart; ++i) alpha->UpdateContacts(2.0f);
    EXPECT_EQ(alpha->apart_time[1], 2.0f * static_cast<float>(c.periods_apart));
    // Cleared so that the event read below can only come from the check in which the teams meet.
    alpha->last_voice_event = 0;
    b.GetUnit()->SetPosition(Vector3{5.0f, 0.0f, 0.0f});
    alpha->UpdateContacts(2.0f);
    // Both the first contact and the rejoin come in the same check.
    EXPECT_EQ(alpha->contacts_posted, 1u) << c.periods_apart;
    // The field keeps just the latest event. After 62 s the rejoin is posted after the contact and
    // replaces it; after 60 s there is no rejoin and the contact event remains.
    EXPECT_EQ(alpha->last_voice_event, c.event != 0 ? c.event : 0xD14F42D0u) << c.periods_apart;
    EXPECT_EQ(alpha->apart_time[1], 0.0f);
    // Later checks announce nothing again.
    for (int i = 0; i < 5; ++i) alpha->UpdateContacts(2.0f);
    EXPECT_EQ(alpha->contacts_posted, 1u);
    EXPECT_EQ(alpha->met_teams.Count(), 1);
  }
  sides.relations[0][0] = relation_was;
}

// The timer starts at 2 s: after 1.9 s both places remain, and 0.2 s more handles the first. The
// overshoot is not carried over but a fresh 0.25 s begins, so the next 0.2 s leaves 0.05 s and the
// following 0.1 s handles the second. With the queue empty the timer rests at -1, and a long step
// does nothing.
TEST_F(SoldierUpdateTest, CasualtyPositionsAreHandledTwoSecondsAfterAFallThenAQuarterSecondApart) {
  CAITeam* team = Team(kSoldierUpdateAlpha);
  ASSERT_NE(team, nullptr);
  CAISoldier& member = Soldier(Vector3{1.0f, 0.0f, 0.0f});
  team->AddMember(&member, true);
  CList<Vector3> fallen;
  fallen.PushBack(Vector3{0.0f, 0.0f, 0.0f});
  fallen.PushBack(Vector3{2.0f, 0.0f, 0.0f});
  CAITeam::QueueCasualtyPosition(team, fallen);
  // The local list is emptied at once, so the two places counted in the first step must be the
  // team's own entries.
  fallen.Clear();
  struct Step {
    float dt;
    int left;
  };
  for (const Step step : {Step{1.9f, 2}, Step{0.2f, 1}, Step{0.2f, 1}, Step{0.1f, 0}, Step{5.0f, 0}}) {
    team->UpdateCasualtyReactions(step.dt);
    EXPECT_EQ(team->casualty_positions.Count(), step.left) << step.dt;
  }
  EXPECT_EQ(team->casualty_timer, -1.0f);
}

TEST_F(SoldierUpdateTest, LineOfFireClipsFollowThePose) {
  struct Case {
    int32_t pose;
    int32_t clip_pose;
    uint32_t clip;
  };
  // Poses 0 and 1 share one clip and 2 and 3 another, each reported under the higher pose of the
  // pair. 27 has its own, and a pose without a clip gives -1 and 0.
  const Case cases[] = {{0, 1, 0x588B0B58u},  {1, 1, 0x588B0B58u},   {2, 3, 0x055F5508u},
                        {3, 3, 0x055F5508u},  {27, 27, 0x3FB45BB4u}, {14, -1, 0u}};
  CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
  for (const Case& c : cases) {
    soldier.recorded_pose = c.pose;
    // Neither 99 is a valid answer, so the call must write both outputs, even when there is no
    // clip.
    int32_t pose = 99;
    uint32_t clip = 99;
    soldier.GetLineOfFireClip(pose, clip);
    EXPECT_EQ(pose, c.clip_pose) << c.pose;
    EXPECT_EQ(clip, c.clip) << c.pose;
  }
}

TEST_F(SoldierUpdateTest, BoredSoldiersFidgetOnThreeQuartersOfTheirDrawsAndTheTeamTimerGatesTheOthers) {
  CAITeam* team = Team(kSoldierUpdateAlpha);
  ASSERT_NE(team, nullptr);
  CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
  team->AddMember(&soldier, true);
  soldier.recorded_pose = 2;  // kneeling
  // From state 0 the first draw is 0.236: nothing plays and no team draw.
  AIRandom().SetState(0);
  soldier.idle_timer = 0.0f;
  soldier.UpdateIdleBehaviour(0.1f);
  EXPECT_EQ(soldier.fidgets_played, 0u);
  // This is the state one draw after 0. Divided by 2^32 it is 0.236, which lies in the lower
  // quarter where no fidget plays. Further draws, for a clip or the team's period, would have
  // moved it on.
  EXPECT_EQ(AIRandom().GetState(), 0x3C6EF35Fu);
  EXPECT_EQ(team->shared_idle_timer, 0.0f);
  // The next draw plays a kneeling fidget and sets the team's period.
  soldier.idle_timer = 0.0f;
  soldier.UpdateIdleBehaviour(0.1f);
  ASSERT_EQ(soldier.fidgets_played, 1u);
  // Which of the three plays depends on the draw, so the test accepts any clip of the kneeling set
  // but none from another pose.
  const uint32_t kneeling[] = {CrcStringConst("sld1_knl_rubNeck"), CrcStringConst("sld1_knl_rubNose"),
                               CrcStringConst("sld1_knl_wipeShoulder")};
  EXPECT_TRUE(soldier.last_fidget_clip == kneeling[0] || soldier.last_fidget_clip == kneeling[1] ||
              soldier.last_fidget_clip == kneeling[2]);
  const float bored = CAITuning::Get().Float(kAITuningBoredTime);
  EXPECT_GE(team->shared_idle_timer, 0.25f * bored);
  EXPECT_LE(team->shared_idle_timer, 0.75f * bored);
  // While the team's period runs no member fidgets.
  soldier.idle_timer = 0.0f;
  // Comparing the state shows that the team's period stops the soldier before it draws at all. A
  // draw that merely came out low would also leave the fidget count at 1.
  const uint32_t state = AIRandom().GetState();
  soldier.UpdateIdleBehaviour(0.1f);
  EXPECT_EQ(AIRandom().GetState(), state);
  EXPECT_EQ(soldier.fidgets_played, 1u);
}

TEST_F(SoldierUpdateTest, ASoldierWithATargetOrStandingWithoutTheIdleBitCountsDifferently) {
  struct Case {
    int32_t pose;
    float expected;
  };
  // Standing counts down three times as fast.
  for (const Case c : {Case{2, 0.9f}, Case{0, 0.7f}}) {
    CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
    soldier.recorded_pose = c.pose;
    soldier.idle_timer = 1.0f;
    soldier.UpdateIdleBehaviour(0.1f);
    EXPECT_NEAR(soldier.idle_timer, c.expected, 1e-6f) << c.pose;
  }
}

TEST_F(SoldierUpdateTest, TurnCodesFollowTheHeadingBands) {
  struct Case {
    float heading;
    int32_t code;
    int32_t single_code;
  };
  // Neighbouring values sit on either side of a band's edge: 0.51 is still no turn while 0.52 is
  // code 5, and 5.74 is code 11 while 5.75, nearly a full circle, is no turn again. The single
  // form differs just in the no-turn band, giving 12 instead of 14. A heading that is not a number
  // lands in that band too.
  const Case cases[] = {{0.0f, 14, 12},  {0.51f, 14, 12}, {0.52f, 5, 5},     {1.31f, 6, 6},    {1.83f, 7, 7},
                        {2.61f, 8, 8},   {3.67f, 9, 9},   {4.45f, 11, 11},   {5.74f, 11, 11},  {5.75f, 14, 12},
                        {NAN, 14, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(AITurnCodeForHeading(c.heading, false), c.code) << c.heading;
    EXPECT_EQ(AITurnCodeForHeading(c.heading, true), c.single_code) << c.heading;
  }
  // From (1, 0, 0) a quarter turn to (0, 0, -1) is a heading change of pi/2.
  EXPECT_EQ(AITurnCode(nullptr, Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, -1.0f}, false), 6);
  // A set flag changes the answer for the same quarter turn from 6 to 10. It does not override a
  // direction that is not a number, which still gives the no-turn code 12.
  const uint8_t flag = 1;
  EXPECT_EQ(AITurnCode(&flag, Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, -1.0f}, false), 10);
  EXPECT_EQ(AITurnCode(&flag, Vector3{NAN, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, -1.0f}, true), 12);
}

TEST_F(SoldierUpdateTest, APinnedSoldierTakesPostureFourteenAfterExactlyOneDraw) {
  CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
  soldier.flag_b |= kSoldierPinned;
  AIRandom().SetState(0);
  EXPECT_EQ(soldier.ChooseCoverPosture(1, nullptr, Vector3{0.0f, 0.0f, 0.0f}), 14);
  // The state has moved by exactly one draw from 0. The count matters because the AI shares this
  // generator, and an extra draw would shift the results that follow.
  EXPECT_EQ(AIRandom().GetState(), 0x3C6EF35Fu);
  // Without the navigation data the raised posture answers.
  soldier.flag_b &= ~kSoldierPinned;
  EXPECT_EQ(soldier.ChooseCoverPosture(1, nullptr, Vector3{0.0f, 0.0f, 0.0f}), 2);
}

TEST_F(SoldierUpdateTest, AFriendInTheLineOfFireBlocksByDistanceConeAndStance) {
  const Vector3 reference{0.0f, 0.0f, 0.0f};
  const Vector3 target{10.0f, 0.0f, 0.0f};
  struct Case {
    Vector3 eye;
    bool in_line;
  };
  // Distance is measured in space from the reference on the ground to an eye 1.9 up: 3.0 ahead is
  // 3.55 away and blocks, 4.4 ahead is 4.79 and does not. The eye 2.0 behind is just 2.76 away, so
  // its direction alone rules it out. At 0.05 the flat offset is too short to give a direction,
  // and the friend counts as blocking.
  const Case cases[] = {
      {{0.5f, 1.9f, 0.0f}, true},    // the nearest friend dead ahead
      {{3.0f, 1.9f, 0.0f}, true},    // ahead, within 4.5
      {{4.4f, 1.9f, 0.0f}, false},   // 4.79 away with the eye's height
      {{3.0f, 1.9f, 3.0f}, false},   // off to the side
      {{-2.0f, 1.9f, 0.0f}, false},  // behind
      {{0.05f, 1.9f, 0.0f}, true},   // too near for a cone: every direction
  };
  for (const Case& c : cases) EXPECT_EQ(AIIsInLineOfFire(reference, target, c.eye), c.in_line) << c.eye.x;
  // Stance classes: kneeling 1; standing 2; a standing cover sight 1.
  struct Stance {
    int32_t pose;
    int klass;
  };
  CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
  for (const Stance s : {Stance{0, 2}, Stance{2, 1}, Stance{11, 1}, Stance{12, 2}, Stance{14, 1}, Stance{31, 2}}) {
    soldier.recorded_pose = s.pose;
    EXPECT_EQ(soldier.GetStanceClass(), s.klass) << s.pose;
  }
}

TEST_F(SoldierUpdateTest, ViewConeCosineOverridesAndFloors) {
  CAISoldier& soldier = Soldier(Vector3{0.0f, 0.0f, 0.0f});
  struct Case {
    float fov;
    float given;
    float cone;
  };
  // A given value of -2 is no possible cosine and stands for no override, so the soldier's own
  // field of view applies, with a negative one raised to 0.001. A given 0.3 replaces it. -1 is a
  // real cosine, so it is taken as it is and the floor does not touch it.
  for (const Case c : {Case{0.5f, -2.0f, 0.5f}, Case{-0.5f, -2.0f, 0.001f}, Case{0.5f, 0.3f, 0.3f},
                       Case{0.5f, -1.0f, -1.0f}}) {
    soldier.sight.fov_cosine = c.fov;
    soldier.SetViewCone(c.given, Vector3{0.0f, 0.0f, 1.0f}, true);
    EXPECT_EQ(soldier.sight.cone_cosine, c.cone) << c.fov << " " << c.given;
    EXPECT_EQ(soldier.sight.flags & 0x3u, 0x3u);
  }
}

}  // namespace
