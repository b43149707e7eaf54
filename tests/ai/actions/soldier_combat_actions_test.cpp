// The soldier's combat actions on a small navigation level without a
// running game: the self-preservation cover cycle and its engage choices,
// use of cover, the step back after corner fire, the grenade throw, the map
// and the cover window read back from a saved table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/actions/action_geometry.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_vehicle.h"
#include "ai/ai_graph_pools.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/nav/nav_test_level.h"
#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "net/net_session.h"
#include "rules/cover_segment.h"
#include "rules/rules_test_support.h"
#include "rules/side_relations.h"
#include "world/core.h"
#include "world/mounted_weapon.h"
#include "ui/ui_manager.h"

namespace {

// A courtyard with a low wall (0.9) along its south side and a window cell
// (flag 0x20) on its north side; the east side is a tall wall.
constexpr const char* kCourt = R"(
region Court height 0
  corner 0 0 flags 0x40 height 0.9
  corner 6 0 flags 0x40 height 12
  corner 6 6 flags 0x20
  corner 0 6 flags 0x40 height 12
end
)";

// An AI soldier on a soldier character.
struct Trooper {
  Trooper() {
    body.unit_kind = kUnitSoldier;
    soldier.SetUnit(&body);
    soldier.Init(0);
  }
  ~Trooper() { soldier.SetUnit(nullptr); }
  CSoldier body;
  CAISoldier soldier;
};

class SoldierCombatActionsTest : public NavLevelTest {
 protected:
  virtual const char* Level() const { return kCourt; }
  void SetUp() override {
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    NavLevelTest::SetUp();
    ResetCombatRules();
    LoadDefaultTuning();
    ASSERT_TRUE(CAIGraphPools::Get().CreateForLevel(0));
    Load(Level());
    BuildCoverSegments(CSideRelations::Get());
    saved_random_ = CGameRandom::Get().Generator(CGameRandom::kAI).GetState();
  }
  void TearDown() override {
    CGameRandom::Get().Generator(CGameRandom::kAI).SetState(saved_random_);
    CNetSession::Get().mode = 0;
    ResetCombatRules();
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    troopers_.clear();
    CAIGraphPools::Get().Release();
    NavLevelTest::TearDown();
  }
  CAISoldier& Soldier(Vector3 at) {
    troopers_.push_back(std::make_unique<Trooper>());
    troopers_.back()->body.SetPosition(at);
    return troopers_.back()->soldier;
  }
  CSoldier& Body(CAISoldier& soldier) { return *soldier.SoldierCharacter(); }
  template <class Action>
  Action* Find(CAIActionHandle handle) {
    return static_cast<Action*>(CAIActionManager::Get().Find(handle));
  }
  template <class Action, class Request>
  Action* QueueOn(CAISoldier& soldier, Request& request) {
    const CAIActionHandle handle = Action::Queue(request);
    soldier.AddAction(handle, kChannelKindCode, nullptr, false);
    return Find<Action>(handle);
  }

  // The soldier's self-preservation action queued and started, then set to
  // engage its threat and updated once (null when it could not be queued).
  CAISoldierSelfPreservationAction* EngageOnce(CAISoldier& soldier) {
    CAISoldierSelfPreservationActionRequest request(&soldier, 0, 0, 0, 0, nullptr);
    auto* action = QueueOn<CAISoldierSelfPreservationAction>(soldier, request);
    if (action == nullptr) return nullptr;
    EXPECT_TRUE(action->Start());
    action->state = CAISoldierSelfPreservationAction::kEngage;
    action->Update(0.1f);
    return action;
  }

  std::vector<std::unique_ptr<Trooper>> troopers_;
  uint32_t saved_random_ = 0;
};

using SelfPreservation = CAISoldierSelfPreservationAction;
using SelfPreservationRequest = CAISoldierSelfPreservationActionRequest;

TEST(SoldierCombatClipsTest, TheCoverClipsAndPoseFollowThePostureClass) {
  struct Case {
    int posture_class;
    const char* idle;
    const char* into;
    const char* out;
    int32_t pose;
  };
  for (const Case& c : {Case{1, "sld1_knlCov_idle", "sld1_knl_toKnlCov", "sld1_knlCov_toKnl", 2},
                        Case{2, "sld1_stdCov_idle", "sld1_std_toStdCov", "sld1_stdCov_toStd", 0}}) {
    const SelfPreservation::CoverClips clips = SelfPreservation::ClipsFor(c.posture_class);
    EXPECT_EQ(clips.idle, CrcString(0, c.idle)) << c.posture_class;
    EXPECT_EQ(clips.into, CrcString(0, c.into)) << c.posture_class;
    EXPECT_EQ(clips.out, CrcString(0, c.out)) << c.posture_class;
    EXPECT_EQ(clips.pose, c.pose);
  }
  // The name hashes as the data tool writes them.
  EXPECT_EQ(SelfPreservation::ClipsFor(1).idle, 0x3A064794u);
  EXPECT_EQ(SelfPreservation::ClipsFor(1).into, 0x0B825F3Bu);
  EXPECT_EQ(CAISoldierEndFireAction::kRecoverClip, 0x225318EDu);
}

TEST_F(SoldierCombatActionsTest, AFiredUponSoldierDucksDrawsItsWaitOnceAPerCycleAndRisesWithoutLoopingAgain) {
  CAISoldier& soldier = Soldier(Vector3{3, 0, 1});
  CAISoldier& enemy = Soldier(Vector3{3, 0, -20});
  soldier.recorded_attacker_id = CSerializable::GetId(enemy.GetUnit());
  CGameRandom::Get().Generator(CGameRandom::kAI).SetState(0);
  SelfPreservationRequest request(&soldier, 0, 0, 0, 0, nullptr);
  SelfPreservation* action = QueueOn<SelfPreservation>(soldier, request);
  ASSERT_NE(action, nullptr);
  // Fired upon outside a network game: the cycle may not be cut.
  EXPECT_TRUE(action->HasFlag(kActionNoCancel));
  ASSERT_TRUE(action->Start());
  action->Update(0.1f);
  EXPECT_EQ(action->state, SelfPreservation::kIntoCover);
  action->Update(0.1f);
  EXPECT_EQ(action->state, SelfPreservation::kInCover);
  action->Update(0.1f);
  // 1 + (2 x 1013904223 / 2^32 - 1), less the frame.
  EXPECT_NEAR(action->cover_timer, 0.47214f - 0.1f, 1e-4f);
  EXPECT_EQ(soldier.recorded_attacker_id, 0u);
  int frames = 0;
  while (action->state == SelfPreservation::kInCover && frames++ < 20) action->Update(0.1f);
  EXPECT_EQ(frames, 4);
  // Risen, it watches again: with the attacker forgotten there is no new
  // duck.
  for (int i = 0; i < 5; ++i) action->Update(0.1f);
  EXPECT_EQ(action->state, SelfPreservation::kWatch);
  // Fired upon again, the next duck draws its wait anew.
  soldier.recorded_attacker_id = CSerializable::GetId(enemy.GetUnit());
  const uint32_t before = CGameRandom::Get().Generator(CGameRandom::kAI).GetState();
  for (int i = 0; i < 3; ++i) action->Update(0.1f);
  EXPECT_EQ(action->state, SelfPreservation::kInCover);
  EXPECT_NE(CGameRandom::Get().Generator(CGameRandom::kAI).GetState(), before);
  EXPECT_GT(action->cover_timer, -1.0f);
}

TEST_F(SoldierCombatActionsTest, AFinishFromOutsideInCoverStillRisesAndACycleWithTheEndFlagFinishes) {
  // Waits of 0.47 and 0.56 seconds.
  CGameRandom::Get().Generator(CGameRandom::kAI).SetState(0);
  CAISoldier& soldier = Soldier(Vector3{3, 0, 1});
  CAISoldier& enemy = Soldier(Vector3{3, 0, -20});
  for (bool finish_when_clear : {false, true}) {
    soldier.recorded_attacker_id = CSerializable::GetId(enemy.GetUnit());
    SelfPreservationRequest request(&soldier, 0, finish_when_clear ? 1u : 0u, 0, 0, nullptr);
    SelfPreservation* action = QueueOn<SelfPreservation>(soldier, request);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->Start());
    for (int i = 0; i < 3; ++i) action->Update(0.1f);
    ASSERT_EQ(action->state, SelfPreservation::kInCover);
    if (!finish_when_clear) {
      action->Finish(kFinishInterrupted);
      EXPECT_EQ(action->state, SelfPreservation::kRecover);
      EXPECT_TRUE(action->IsFinished());
      continue;
    }
    for (int i = 0; i < 30 && !action->IsFinished(); ++i) action->Update(0.1f);
    EXPECT_TRUE(action->IsFinished());
  }
}

TEST_F(SoldierCombatActionsTest, InAMultiplayerGameTheRecordedAttackerNeverStartsTheCycle) {
  CNetSession::Get().mode = CNetSession::kModeInSession;
  ASSERT_TRUE(IsMultiplayerGame());
  CAISoldier& soldier = Soldier(Vector3{3, 0, 1});
  CAISoldier& enemy = Soldier(Vector3{3, 0, -20});
  soldier.recorded_attacker_id = CSerializable::GetId(enemy.GetUnit());
  SelfPreservationRequest request(&soldier, 0, 0, 0, 0, nullptr);
  SelfPreservation* action = QueueOn<SelfPreservation>(soldier, request);
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(action->HasFlag(kActionNoCancel));
  ASSERT_TRUE(action->Start());
  for (int i = 0; i < 4; ++i) action->Update(0.1f);
  EXPECT_EQ(action->state, SelfPreservation::kWatch);
}

TEST_F(SoldierCombatActionsTest, TheSelfPreservationCastAnswersWithTheExposingFlagOrFromTheLookStateOn) {
  CAISoldier& soldier = Soldier(Vector3{3, 0, 1});
  struct Case {
    uint32_t exposing;
    uint32_t state;
    bool answers;
  };
  for (const Case& c : {Case{0, 0, false}, Case{0, 2, false}, Case{0, 3, true}, Case{0, 9, true}, Case{1, 0, true}}) {
    SelfPreservationRequest request(&soldier, c.exposing, 0, 0, 0, nullptr);
    SelfPreservation* action = Find<SelfPreservation>(SelfPreservation::Queue(request));
    ASSERT_NE(action, nullptr);
    action->state = c.state;
    EXPECT_EQ(action->AsSoldierSelfPreservation() != nullptr, c.answers) << c.exposing << " " << c.state;
  }
}

TEST_F(SoldierCombatActionsTest, ATeamFiresMemberAskedToKeepItsPlaceEndsAsItStarts) {
  CAISoldier& soldier = Soldier(Vector3{3, 0, 1});
  const Vector3 at{3, 0, 1};
  SelfPreservationRequest request(&soldier, 1, 0, 0, 0, &at);
  request.flags |= SelfPreservationRequest::kKeepPlace;
  EXPECT_EQ(request.flags, SelfPreservationRequest::kExposingThreat | SelfPreservationRequest::kKeepPlace |
                               SelfPreservationRequest::kPositionGiven);
  SelfPreservation* action = QueueOn<SelfPreservation>(soldier, request);
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->Start());
  EXPECT_TRUE(action->IsFinished());
}

// Engaging its threat, a soldier alone in its fire team slips away from it
// (a take-cover search away from the threat) and fires no shot; with no
// hidden place within 5 of him here the search has nowhere to go. A soldier
// on a mounted weapon with a mate fires at once, in the sector -1.5 (the
// rules' firing sector).
TEST_F(SoldierCombatActionsTest, ALoneSoldierSlipsAwayFromItsThreatAndAMountedOneFiresInTheWidestSector) {
  for (bool mounted : {false, true}) {
    SCOPED_TRACE(mounted);
    CAISoldier& soldier = Soldier(Vector3{3, 0, 1.5f});
    CAISoldier& enemy = Soldier(Vector3{3, 0, 5.5f});
    CCore soldier_core(0x7E570301u, &soldier);
    CCore enemy_core(0x7E570302u, &enemy);
    // Aboard a vehicle with a mounted gun in hand.
    CGameObject vehicle_body;
    CAIVehicle vehicle;
    CMountedWeapon gun;
    // Whatever the test's outcome, nothing keeps the test's own objects.
    struct Restore {
      CAISoldier& soldier;
      CAISoldier& enemy;
      CAIVehicle& vehicle;
      ~Restore() {
        soldier.linked_object = nullptr;
        soldier.SoldierCharacter()->weapon = nullptr;
        soldier.threat_list.Clear();
        vehicle.SetUnit(nullptr);
        soldier.core = nullptr;
        enemy.core = nullptr;
      }
    } restore{soldier, enemy, vehicle};
    soldier.core = &soldier_core;
    enemy.core = &enemy_core;
    soldier_core.control_kind = kCoreControlSoldier;
    enemy_core.control_kind = kCoreControlSoldier;
    const uint32_t team_name = mounted ? CrcStringConst("Gunner") : CrcStringConst("Lone");
    CAIManager::Get().AddSoldierToTeam(&soldier, team_name, true, false, true);
    // The gunner has a mate: not alone, he engages.
    if (mounted) CAIManager::Get().AddSoldierToTeam(&Soldier(Vector3{1, 0, 1}), team_name, true, false, true);
    ASSERT_NE(soldier.GetTeam(), nullptr);
    ASSERT_EQ(soldier.GetTeam()->CountMembers(true), mounted ? 2 : 1);
    CAIThreatEntry entry;
    entry.Init(&soldier_core, &enemy_core);
    soldier.threat_list.Add(entry);
    ASSERT_NE(soldier.threat_list.GetPrimaryTargetInRange(), nullptr);
    vehicle.SetUnit(&vehicle_body);
    vehicle.Init(1);
    if (mounted) {
      soldier.linked_object = &vehicle_body;
      Body(soldier).weapon = &gun;
      ASSERT_TRUE(soldier.IsOnMountedWeapon());
    }
    SelfPreservation* action = EngageOnce(soldier);
    ASSERT_NE(action, nullptr);
    if (!mounted) {
      EXPECT_EQ(action->state, SelfPreservation::kMovedAway);
      EXPECT_TRUE(action->fire.IsNone());
      EXPECT_EQ(soldier.FindFireAction(), nullptr);
    } else {
      EXPECT_EQ(action->state, SelfPreservation::kFiring);
      auto* fire = Find<CAISoldierFireAction>(action->fire);
      ASSERT_NE(fire, nullptr);
      // The sector -1.5 it asks for is the fire action's mark for the rules'
      // "FIRING_SECTORDOT", which its start puts in its place.
      EXPECT_EQ(fire->GetRequest().sector_dot, CSideRelations::Get().rules.firing_sectordot);
      EXPECT_EQ(fire->GetRequest().kind, CAISoldierFireActionRequest::kExposed);
      EXPECT_NE(fire->GetRequest().options & CAISoldierFireActionRequest::kHoldFire, 0u);
      EXPECT_TRUE(action->take_cover.IsNone());
    }
    action->Finish(kFinishInterrupted);
  }
}

// A walled yard with a nook east of it, open to the yard only by a gap in
// the yard's east wall (z 4 to 6); every other wall is tall.
constexpr const char* kYardAndNook = R"(
region Yard height 0
  corner -20 0 flags 0x40 height 12
  corner 10 0 flags 0x40 height 12
  corner 10 4
  corner 10 6 flags 0x40 height 12
  corner 10 10 flags 0x40 height 12
  corner -20 10 flags 0x40 height 12
end
region Nook height 0
  corner 10 0 flags 0x40 height 12
  corner 14 0 flags 0x40 height 12
  corner 14 10 flags 0x40 height 12
  corner 10 10 flags 0x40 height 12
  corner 10 6
  corner 10 4 flags 0x40 height 12
end
)";

class SoldierCombatNookTest : public SoldierCombatActionsTest {
 protected:
  const char* Level() const override { return kYardAndNook; }
};

// Alone by the yard's gap with his threat far across the yard, a soldier
// slips away into the nook: the search he asks for is a circle of 20 round
// him, at most 5 away, hidden (flag 0x400), away from the threat (mode 1),
// and here it finds a place the threat cannot see (more than 16.5 from the
// threat, as every cover search wants).
TEST_F(SoldierCombatNookTest, ALoneSoldiersSlipAwayAsksForAHiddenPlaceAwayFromTheThreatAndFindsOne) {
  // The threat within the rules' leader range (15) of him, so it is his
  // primary target in range; the nook's west wall hides him from it.
  CAISoldier& soldier = Soldier(Vector3{9.8f, 0, 5});
  CAISoldier& enemy = Soldier(Vector3{-4, 0, 9.5f});
  CCore soldier_core(0x7E570311u, &soldier);
  CCore enemy_core(0x7E570312u, &enemy);
  struct Restore {
    CAISoldier& soldier;
    CAISoldier& enemy;
    ~Restore() {
      soldier.threat_list.Clear();
      soldier.core = nullptr;
      enemy.core = nullptr;
    }
  } restore{soldier, enemy};
  soldier.core = &soldier_core;
  enemy.core = &enemy_core;
  soldier_core.control_kind = kCoreControlSoldier;
  enemy_core.control_kind = kCoreControlSoldier;
  CAIManager::Get().AddSoldierToTeam(&soldier, CrcStringConst("Lone"), true, false, true);
  ASSERT_EQ(soldier.GetTeam()->CountMembers(true), 1);
  CAIThreatEntry entry;
  entry.Init(&soldier_core, &enemy_core);
  soldier.threat_list.Add(entry);
  ASSERT_NE(soldier.threat_list.GetPrimaryTargetInRange(), nullptr);

  SelfPreservation* action = EngageOnce(soldier);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->state, SelfPreservation::kMovedAway);
  EXPECT_TRUE(action->fire.IsNone());
  auto* cover = Find<CAISoldierTakeCoverAction>(action->take_cover);
  ASSERT_NE(cover, nullptr);
  const CAISoldierTakeCoverActionRequest& asked = cover->GetRequest();
  EXPECT_EQ(asked.region.radius, SelfPreservation::kAwayRadius);
  EXPECT_EQ(SelfPreservation::kAwayRadius, 20.0f);
  EXPECT_EQ(asked.max_distance, 5.0f);
  EXPECT_TRUE(asked.Has(CAISoldierTakeCoverActionRequest::kHidden));
  EXPECT_EQ(asked.mode, CAISoldierTakeCoverActionRequest::kModeAway);
  EXPECT_TRUE(asked.Has(CAISoldierTakeCoverActionRequest::kFromGiven));
  EXPECT_EQ(asked.from.x, 9.8f);
  EXPECT_EQ(asked.threat.x, -4.0f);
  EXPECT_EQ(asked.threat.z, 9.5f);
  // The place found: in the nook, within reach, behind the wall from the
  // threat.
  ASSERT_NE(cover->state & CAISoldierTakeCoverAction::kCoverFound, 0u);
  EXPECT_GT(cover->cover_point.x, 10.0f);
  EXPECT_LE(std::hypot(cover->cover_point.x - 9.8f, cover->cover_point.z - 5.0f), 5.0f);
  EXPECT_LT(cover->cover_point.z, 4.0f);
  EXPECT_GT(std::hypot(cover->cover_point.x + 4.0f, cover->cover_point.z - 9.5f), 16.5f);
  action->Finish(kFinishInterrupted);
}

TEST_F(SoldierCombatActionsTest, UseCoverWithoutTakeCoverNeverQueuesATakeCoverAndFiresInTheModeOfItsScreen) {
  struct Case {
    Vector3 at;        // where the soldier stands
    Vector3 watch;     // the point it watches
    int32_t mode;      // the first fire action's mode
  };
  // In the open of the court with the point inside it: a clear view, mode
  // 0. Behind the low wall against a point beyond it: screened by low
  // cover, mode 2. Behind the tall east wall: screened, not low, mode 1.
  for (const Case& c : {Case{Vector3{3, 0, 3}, Vector3{3, 0, 5}, CAISoldierFireActionRequest::kPlain},
                        Case{Vector3{3, 0, 0.6f}, Vector3{3, 0, -25}, CAISoldierFireActionRequest::kExposed},
                        Case{Vector3{5.4f, 0, 3}, Vector3{25, 0, 3}, CAISoldierFireActionRequest::kCorner}}) {
    CAISoldier& soldier = Soldier(c.at);
    CAISoldierUseCoverActionRequest request(&soldier, &c.watch, 0, 0, 0, 1, 0, 0, 0, -1);
    auto* action = QueueOn<CAISoldierUseCoverAction>(soldier, request);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->Start());
    EXPECT_NE(soldier.state_word & CAISoldierUseCoverAction::kWorksFromCover, 0u);
    for (int i = 0; i < 3; ++i) action->Update(0.1f);
    EXPECT_TRUE(action->take_cover.IsNone());
    auto* fire = Find<CAISoldierFireAction>(action->fire);
    ASSERT_NE(fire, nullptr) << c.at.z;
    EXPECT_EQ(fire->GetRequest().kind, c.mode) << c.at.z;
    EXPECT_EQ(fire->GetRequest().shots_left, -1);
    action->Finish(kFinishInterrupted);
    EXPECT_EQ(soldier.state_word & CAISoldierUseCoverAction::kWorksFromCover, 0u);
  }
}

TEST_F(SoldierCombatActionsTest, UseCoverWaitingOnATakeCoverThatIsGoneFightsOn) {
  CAISoldier& soldier = Soldier(Vector3{3, 0, 3});
  const Vector3 watch{3, 0, 5};
  CAISoldierUseCoverActionRequest request(&soldier, &watch, 0, 0, 0, 0, 0, 0, 0, -1);
  auto* action = QueueOn<CAISoldierUseCoverAction>(soldier, request);
  ASSERT_NE(action, nullptr);
  action->state = CAISoldierUseCoverAction::kWaitForCover;
  action->take_cover = CAIActionHandle{40, 12345};
  action->Update(0.1f);
  EXPECT_EQ(action->state, CAISoldierUseCoverAction::kFight);
}

TEST(SoldierCombatRequestsTest, RequestsReadBackAndTheUseCoverShotCountSurvives) {
  CAISoldierUseCoverActionRequest cover;
  cover.cover_kind = 2;
  cover.point = Vector3{1, 2, 3};
  cover.options = CAISoldierUseCoverActionRequest::kNoTakeCover | CAISoldierUseCoverActionRequest::kPointValid;
  cover.shots = 7;
  std::vector<uint8_t> bytes(512);
  CBitBuffer out(bytes.data(), bytes.size(), false);
  for (int pass : {2, 4}) ASSERT_TRUE(cover.Serialize(out, pass));
  CBitBuffer in(bytes.data(), bytes.size(), false);
  CAISoldierUseCoverActionRequest read;
  for (int pass : {3, 5}) ASSERT_TRUE(read.Serialize(in, pass));
  EXPECT_EQ(read.shots, 7);
  EXPECT_EQ(read.cover_kind, 2u);
  EXPECT_EQ(read.options, cover.options);
  EXPECT_EQ(read.point.z, 3.0f);
  // Bad values are refused.
  struct Bad {
    uint32_t kind;
    uint32_t options;
    int32_t shots;
  };
  for (const Bad& bad : {Bad{3, 0, -1}, Bad{0, 0x100, -1}, Bad{0, 0, -2}}) {
    cover.cover_kind = bad.kind;
    cover.options = bad.options;
    cover.shots = bad.shots;
    std::vector<uint8_t> buffer(512);
    CBitBuffer w(buffer.data(), buffer.size(), false);
    for (int pass : {2, 4}) ASSERT_TRUE(cover.Serialize(w, pass));
    CBitBuffer r(buffer.data(), buffer.size(), false);
    CAISoldierUseCoverActionRequest refused;
    bool ok = true;
    for (int pass : {3, 5}) ok = ok && refused.Serialize(r, pass);
    EXPECT_FALSE(ok) << bad.kind << " " << bad.options << " " << bad.shots;
  }
  const Vector3 first{1, 1, 1};
  CAISoldierGrenadeActionRequest grenade(nullptr, 1, Vector3{4, 1, 3}, &first, nullptr, -1, 2);
  EXPECT_EQ(grenade.options, CAISoldierGrenadeActionRequest::kThrowFlag | CAISoldierGrenadeActionRequest::kFirstPointGiven);
  std::vector<uint8_t> g(512);
  CBitBuffer gw(g.data(), g.size(), false);
  for (int pass : {2, 4}) ASSERT_TRUE(grenade.Serialize(gw, pass));
  CBitBuffer gr(g.data(), g.size(), false);
  CAISoldierGrenadeActionRequest back;
  for (int pass : {3, 5}) ASSERT_TRUE(back.Serialize(gr, pass));
  EXPECT_EQ(back.throw_mode, -1);
  EXPECT_EQ(back.grenade_kind, 2);
  EXPECT_EQ(back.target.x, 4.0f);
  EXPECT_EQ(back.options, grenade.options);
}

TEST(SoldierGrenadeRulesTest, VariantsFacingToleranceAndTheCallOut) {
  struct Variant {
    int32_t mode;
    int32_t variant;
  };
  for (const Variant& v : {Variant{-1, 2}, Variant{5, 3}, Variant{0, 1}})
    EXPECT_EQ(CAISoldierGrenadeAction::ThrowVariant(v.mode), v.variant) << v.mode;
  struct Facing {
    float off;
    bool reached;
  };
  for (const Facing& f : {Facing{0.05f, true}, Facing{0.0501f, false}, Facing{0.0f, true}}) {
    EXPECT_EQ(AIFacingReached(Vector3{f.off, 0, 1}, Vector3{0, 0, 1}), f.reached) << f.off;
    EXPECT_EQ(AIFacingReached(Vector3{0, -f.off, 1}, Vector3{0, 0, 1}), f.reached) << f.off;
  }
  struct Call {
    int32_t kind;
    bool leader;
    bool calls;
  };
  for (const Call& c : {Call{2, true, true}, Call{2, false, false}, Call{1, true, false}, Call{1, false, false}})
    EXPECT_EQ(CAISoldierGrenadeAction::CallsOut(c.kind, c.leader), c.calls) << c.kind << c.leader;
}

TEST_F(SoldierCombatActionsTest, AGrenadeTurnsKneelsThrowsAndAFinishAskedBeforeTheThrowEndsItWithoutOne) {
  CAISoldier& soldier = Soldier(Vector3{3, 0, 3});
  for (bool finish_first : {false, true}) {
    CAISoldierGrenadeActionRequest request(&soldier, 1, Vector3{0, 0, 8}, nullptr, nullptr, 0, 2);
    auto* action = QueueOn<CAISoldierGrenadeAction>(soldier, request);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->Start());
    EXPECT_EQ(Body(soldier).WantedPose(), CAISoldierGrenadeAction::kPoseKneel);
    EXPECT_TRUE(AIFacingReached(soldier.GetFacing(), Vector3{0, 0, 1}));
    if (finish_first) {
      // At rest the finish ends it at once; the facing goes back.
      EXPECT_TRUE(action->Finish(kFinishNormal));
      EXPECT_TRUE(action->IsFinished());
      EXPECT_EQ(action->throw_bits, CAISoldierGrenadeAction::kFacingRestored);
      continue;
    }
    action->Update(0.1f);
    EXPECT_EQ(action->throw_bits & CAISoldierGrenadeAction::kThrown, CAISoldierGrenadeAction::kThrown);
    // No grenade in a pool: the character refuses, and the action ends.
    EXPECT_FALSE(action->throw_accepted);
    action->Update(0.1f);
    EXPECT_TRUE(action->IsFinished());
  }
}

TEST_F(SoldierCombatActionsTest, AGrenadeWaitsWhileItsThrowerWalksAPathAndThrowsOnceHeStands) {
  // A corner fire's step to its spot, or a formation's, still walks the
  // thrower: his locomotion would drop a throw queued behind its clips.
  CAISoldier& soldier = Soldier(Vector3{3, 0, 3});
  AIPointList points;
  points.PushBack(AIPoint{3.0f, 0.0f, 5.0f});
  ASSERT_TRUE(soldier.StartMove(points, 0, 0, Vector3{0, 0, 1}, 0));
  ASSERT_TRUE(soldier.IsWalkingPath());
  CAISoldierGrenadeActionRequest request(&soldier, 1, Vector3{0, 0, 8}, nullptr, nullptr, 0, 2);
  auto* action = QueueOn<CAISoldierGrenadeAction>(soldier, request);
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->Start());
  ASSERT_TRUE(AIFacingReached(soldier.GetFacing(), soldier.GetLookDirection()));
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_TRUE(action->Update(0.1f));
    EXPECT_EQ(action->throw_bits, 0u) << frame;
  }
  // Standing again: the throw is handed over.
  Body(soldier).StopMoving();
  ASSERT_FALSE(soldier.IsWalkingPath());
  action->Update(0.1f);
  EXPECT_EQ(action->throw_bits & CAISoldierGrenadeAction::kThrown, CAISoldierGrenadeAction::kThrown);
  action->Finish(kFinishInterrupted);
}

TEST_F(SoldierCombatActionsTest, TheMapKneelsInPose36OrTheCarryPoseAndLeavesAnotherPoseAlone) {
  CAISoldier& soldier = Soldier(Vector3{3, 0, 3});
  CAISoldierMapActionRequest request(&soldier);
  auto* action = QueueOn<CAISoldierMapAction>(soldier, request);
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->Start());
  action->Update(0.1f);
  EXPECT_EQ(Body(soldier).WantedPose(), CAISoldierMapAction::kPoseMap);
  EXPECT_EQ(action->map_bits, CAISoldierMapAction::kPoseAsked);
  action->Finish(kFinishInterrupted);
  EXPECT_EQ(Body(soldier).WantedPose(), CAISoldierMapAction::kPoseKneel);
  // Another pose asked for meanwhile stays.
  auto* second = QueueOn<CAISoldierMapAction>(soldier, request);
  ASSERT_NE(second, nullptr);
  second->Update(0.1f);
  Body(soldier).SetWantedPose(0);
  second->Finish(kFinishNormal);
  EXPECT_EQ(Body(soldier).WantedPose(), 0);
}

TEST_F(SoldierCombatActionsTest, TheEndOfFireDucksAtOnceWithoutStandingAndWalksBackFromAStandingCornerThatFails) {
  CAISoldier& soldier = Soldier(Vector3{5.9f, 0, 3});
  CNavCell* wall = Cell("Court", 1);
  ASSERT_NE(wall, nullptr);
  for (bool standing : {false, true}) {
    CAISoldierFireActionRequest fire_request(&soldier);
    fire_request.kind = CAISoldierFireActionRequest::kPlain;
    fire_request.aim_point = Vector3{3, 0, -20};
    fire_request.stand_point = soldier.GetPosition();
    fire_request.corner_cell = wall;
    // The corner point lies against the tall wall: closer than 0.2 to it.
    fire_request.corner_point = Vector3{5.95f, 0, 3};
    if (standing) fire_request.options |= CAISoldierFireActionRequest::kStanding;
    const CAIActionHandle fire_handle = CAISoldierFireAction::Queue(fire_request);
    auto* fire = Find<CAISoldierFireAction>(fire_handle);
    ASSERT_NE(fire, nullptr);
    soldier.AddAction(fire_handle, kChannelKindCode, nullptr, false);
    fire->edge_direction = Vector3{0, 0, 1};
    CAISoldierEndFireActionRequest request(&soldier);
    const CAIActionHandle handle = CAISoldierEndFireAction::Queue(request);
    soldier.AddAction(handle, kChannelKindCode, fire, true);
    auto* end = Find<CAISoldierEndFireAction>(handle);
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->FireAction(), fire);
    end->Update(0.1f);
    EXPECT_EQ(end->state, CAISoldierEndFireAction::kRecover);
    if (!standing) {
      EXPECT_TRUE(end->corner_path.IsNone());
      EXPECT_EQ(Body(soldier).WantedPose(), 22);
    } else {
      auto* path = Find<CAISoldierPathAction>(end->corner_path);
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(path->GetRequest().arrival_pose, 22);
      EXPECT_NEAR(path->GetRequest().destination.z, 2.5f, 1e-5f);
    }
    end->Finish(kFinishInterrupted);
    fire->Finish(kFinishInterrupted);
  }
}

TEST_F(SoldierCombatActionsTest, AFireHaltedInPositionHandsOverToItsEndOfFireOnlyWhenAskedTo) {
  struct Case {
    bool queue_end_fire;
    bool in_position;
    int result;
    bool hands_over;
  };
  for (const Case& c : {Case{true, true, kFinishHandOver, true}, Case{true, true, kFinishInterrupted, false},
                        Case{false, true, kFinishHandOver, false}, Case{true, false, kFinishHandOver, false}}) {
    CAISoldier& soldier = Soldier(Vector3{5.5f, 0, 3});
    CAISoldierFireActionRequest request(&soldier);
    request.aim_point = Vector3{3, 0, -20};
    request.stand_point = soldier.GetPosition();
    if (c.queue_end_fire) request.options |= CAISoldierFireActionRequest::kQueueEndFire;
    const CAIActionHandle handle = CAISoldierFireAction::Queue(request);
    auto* fire = Find<CAISoldierFireAction>(handle);
    ASSERT_NE(fire, nullptr);
    const int list = soldier.AddAction(handle, kChannelKindCode, nullptr, false);
    if (c.in_position) fire->state_flags |= CAISoldierFireAction::kInPosition;
    EXPECT_TRUE(fire->Finish(c.result));
    EXPECT_TRUE(fire->IsFinished());
    CAIAction* head = CAIActionManager::Get().Find(soldier.List(list).Head()->value);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->AsSoldierEndFire() != nullptr, c.hands_over) << c.queue_end_fire << c.in_position << c.result;
    if (!c.hands_over) continue;
    // In front of the fire action, its child, not to be cancelled.
    EXPECT_TRUE(head->HasFlag(kActionNoCancel));
    EXPECT_EQ(static_cast<const CAISoldierEndFireAction*>(head)->FireAction(), fire);
    EXPECT_EQ(fire->children.Count(), 1);
  }
}

TEST_F(SoldierCombatActionsTest, ACoverWindowReadBackPlacesItsPointAtTheSoldierOnAWindowCellAndWaitsForItsWalk) {
  CAISoldier& soldier = Soldier(Vector3{3, 0, 5.8f});
  CNavCell* window = Cell("Court", 2);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->CellFlags() & 0x20, 0);
  soldier.nav_cell = window;
  Vector3 point;
  CNavCell* cell = nullptr;
  ASSERT_TRUE(CAISoldierCoverWindowAction::ComputeWindowPoint(&soldier, point, cell));
  EXPECT_EQ(cell, window);
  EXPECT_EQ(point.z, 5.8f);
  // Made by the factory as a saved table makes it: not started, it cannot
  // be finished.
  CAIAction* made = CAISoldierCoverWindowAction::Create();
  ASSERT_NE(made, nullptr);
  auto* action = static_cast<CAISoldierCoverWindowAction*>(made);
  CAISoldierCoverWindowActionRequest request(&soldier);
  request.target.cell = window;
  action->Init(request);
  action->window_bits = CAISoldierCoverWindowAction::kNotStarted;
  EXPECT_TRUE(action->Finish(kFinishInterrupted));
  EXPECT_FALSE(action->IsFinished());
  CAIActionManager::DestroyAction(made);
  // Queued for real, it walks and then uses cover behind the walk.
  CAIActionManager& table = CAIActionManager::Get();
  const int slot = table.FindFreeSlot(false);
  CAIAction* stored = CAISoldierCoverWindowAction::Create();
  const uint32_t id = table.TakeId(false);
  table.Store(slot, stored, id);
  auto* live = static_cast<CAISoldierCoverWindowAction*>(stored);
  request.id = id;
  live->Init(request);
  live->formation.anchor = Vector3{3, 0, 5};
  const CAIActionHandle handle = table.MakeHandle(live);
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
  ASSERT_TRUE(live->Start());
  EXPECT_EQ(live->window_bits, 0u);
  ASSERT_NE(table.Find(live->path), nullptr);
  EXPECT_EQ(live->children.Count(), 1);
  // The soldier stands at its slot already, yet the walk still exists.
  EXPECT_FALSE(live->IsSettled());
  // A saved NO_CANCEL stays while the walk resolves and goes once it does
  // not.
  live->flags |= kActionNoCancel;
  live->Update(0.1f);
  EXPECT_TRUE(live->HasFlag(kActionNoCancel));
  live->path = CAIActionHandle{live->path.slot, live->path.id + 1000};
  live->Update(0.1f);
  EXPECT_FALSE(live->HasFlag(kActionNoCancel));
}

}  // namespace
