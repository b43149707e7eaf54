// The team reload on a team of test soldiers with characters and rifles,
// without a level: the members one stagger delay apart, a busy member
// holding the rest back, a member that is gone by its turn, when a soldier
// reloads at all, and the saved form with the values a read refuses.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "ai/actions/team_actions.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "world/ammo_pool.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

constexpr uint32_t kTeamReloadActionAlpha = CrcStringConst("Alpha");
constexpr float kStep = 0.25f;

// A soldier character, released when it goes.
struct Character {
  Character() : body(new CSoldier) {}
  ~Character() {
    body->weapon = nullptr;
    body->Release();
  }
  CSoldier* body;
};

// An AI soldier driving a soldier character that holds a weapon. The AI
// soldier goes first, while its character still stands.
struct ArmedSoldier {
  explicit ArmedSoldier(int weapon_id) : weapon(weapon_id), body(character.body) {
    body->weapon = &weapon;
    soldier.SetUnit(body);
    soldier.Init(0);
  }
  CWeapon weapon;
  Character character;
  CSoldier* body;
  CAISoldier soldier;
};

class TeamReloadActionTest : public AITest {
 public:
  void SetUp() override {
    AITest::SetUp();
    ids_were_on_ = CSerializable::SetIdsOn(true);
  }
  void TearDown() override {
    if (squad_ != nullptr) squad_->team_handles.Clear();
    members_.clear();
    AITest::TearDown();
    squad_.reset();
    if (pool_ != nullptr) DeleteAmmoPool(pool_);
    pool_ = nullptr;
    CSerializable::SetIdsOn(ids_were_on_);
  }
  // A fire team with rifle-armed members in the slots (added in that order,
  // so the member list holds them the other way round), its pool holding
  // rifle rounds, the slots' stagger delays on.
  CAITeam* TeamOf(std::initializer_list<int32_t> slots) {
    squad_ = std::make_unique<CAISquad>(CrcStringConst("Allies"));
    team_ = CAIManager::Get().CreateTeam(0, kTeamReloadActionAlpha, CrcString(kTeamReloadActionAlpha, "_BT0"), CrcString(kTeamReloadActionAlpha, "_BT1"),
                                         squad_.get());
    team_->team_flags &= ~kTeamNoStagger;
    pool_ = NewAmmoPool();
    pool_->Set(0, 120);
    team_->SetAmmoPool(pool_, false);
    for (int32_t slot : slots) {
      members_.push_back(std::make_unique<ArmedSoldier>(FindWeaponIdByName(CrcStringConst("M4"))));
      CAISoldier& soldier = members_.back()->soldier;
      soldier.fire_team_slot = slot;
      team_->AddMember(&soldier, slot == 4);
    }
    return team_;
  }
  ArmedSoldier* Member(int32_t slot) {
    for (auto& member : members_) {
      if (member->soldier.fire_team_slot == slot) return member.get();
    }
    return nullptr;
  }
  CAITeamReloadAction* QueueReload() {
    CAITeamReloadActionRequest request(team_);
    const CAIActionHandle handle = CAITeamReloadAction::Queue(request);
    team_->AddAction(handle, kChannelKindCode, nullptr, false);
    return static_cast<CAITeamReloadAction*>(Table().Find(handle));
  }
  // Updates the action in steps of 0.25 s until it is done (at most 40) and
  // notes the update at which each slot's soldier started its reload.
  std::map<int32_t, int> Run(CAITeamReloadAction* action, int* done_at,
                             void (*before)(TeamReloadActionTest&, int) = nullptr) {
    std::map<int32_t, int> reloaded;
    for (int update = 1; update <= 40 && !action->IsFinished(); ++update) {
      if (before != nullptr) before(*this, update);
      action->Update(kStep);
      for (auto& member : members_) {
        if (member->soldier.reload_timer > 0.0f && reloaded.count(member->soldier.fire_team_slot) == 0)
          reloaded[member->soldier.fire_team_slot] = update;
      }
      if (action->IsFinished()) *done_at = update;
    }
    return reloaded;
  }

  std::unique_ptr<CAISquad> squad_;
  CAITeam* team_ = nullptr;
  CAmmoPool* pool_ = nullptr;
  std::vector<std::unique_ptr<ArmedSoldier>> members_;
  bool ids_were_on_ = false;
  TrackRt clip_{};
};

TEST_F(TeamReloadActionTest, MembersReloadOneAfterTheOtherEachAfterThePreviousMembersOwnDelay) {
  // Member order 4, 3, 2, 1 with delays 0, 0.25, 0.5 and 0.75 s.
  TeamOf({1, 2, 3, 4});
  CAITeamReloadAction* action = QueueReload();
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->Start());
  EXPECT_EQ(action->members.Count(), 4);
  int done_at = 0;
  const std::map<int32_t, int> reloaded = Run(action, &done_at);
  // Slot 4 at the first update (its delay is 0), slot 3 one update later
  // (slot 4's delay, 0, still takes an update), slot 2 after slot 3's 0.25 s,
  // slot 1 after slot 2's 0.5 s; done at the next update.
  EXPECT_EQ(reloaded, (std::map<int32_t, int>{{4, 1}, {3, 2}, {2, 3}, {1, 5}}));
  EXPECT_EQ(done_at, 6);
  // Each reload timer holds the tactical reload time.
  for (auto& member : members_) EXPECT_FLOAT_EQ(member->soldier.reload_timer, 2.0f);
}

TEST_F(TeamReloadActionTest, ABusyMemberDelaysTheRest) {
  TeamOf({1, 2, 3, 4});
  // Slot 3's character plays a clip through updates 2 and 3.
  clip_.id = 1;
  clip_.length = 5.0f;
  Member(3)->body->QueueAnimation(2, 0, 0.0f, 0.0f, ClipHandle(&clip_), 0.0f, 1.0f, 1.0f, {});
  ASSERT_FALSE(Member(3)->soldier.IsAnimationFrontIdle());
  CAITeamReloadAction* action = QueueReload();
  ASSERT_TRUE(action->Start());
  int done_at = 0;
  const std::map<int32_t, int> reloaded = Run(action, &done_at, [](TeamReloadActionTest& test, int update) {
    if (update == 4) test.Member(3)->body->ClearAnimationQueue();
  });
  // Slot 3 waits for its character (tried again after each of its own
  // delays), and slots 2 and 1 come two updates later than without it.
  EXPECT_EQ(reloaded, (std::map<int32_t, int>{{4, 1}, {3, 4}, {2, 5}, {1, 7}}));
  EXPECT_EQ(done_at, 8);
}

TEST_F(TeamReloadActionTest, AMemberThatIsGoneByItsTurnIsPassedOver) {
  TeamOf({1, 2, 3, 4});
  CAITeamReloadAction* action = QueueReload();
  ASSERT_TRUE(action->Start());
  // Slot 3's soldier and character go before its turn: the action holds its
  // id only.
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if ((*it)->soldier.fire_team_slot == 3) {
      members_.erase(it);
      break;
    }
  }
  EXPECT_EQ(action->members.Count(), 4);
  int done_at = 0;
  const std::map<int32_t, int> reloaded = Run(action, &done_at);
  EXPECT_EQ(reloaded, (std::map<int32_t, int>{{4, 1}, {2, 3}, {1, 5}}));
  EXPECT_EQ(done_at, 6);
}

TEST_F(TeamReloadActionTest, ASoldierReloadsOnlyWithRoundsOfItsMagazinesKindAndNoShotRunning) {
  struct Case {
    const char* name;
    const char* weapon;
    int32_t fire_mode;
    int32_t second_loaded;
    int32_t pool_rounds;
    bool in_team;
    bool burst;
    bool reloads;
  } cases[] = {
      {"FullMagazineInModeOne", "M4", 1, 0, 120, true, false, true},
      {"PoolWithoutTheKind", "M4", 1, 0, 0, true, false, false},
      {"NoTeamSkipsThePool", "M4", 1, 0, 0, false, false, true},
      {"ShotRunning", "M4", 1, 0, 120, true, true, false},
      {"LauncherWithARoundLoaded", "M4_M203", 3, 1, 120, true, false, false},
      {"LauncherEmpty", "M4_M203", 3, 0, 120, true, false, true},
      // The rifle's launcher mode has ammunition kind -1: nothing to load.
      {"ModeWithoutAmmunition", "M4", 3, 0, 120, true, false, false},
      {"ModeWithoutAmmunitionNoTeam", "M4", 3, 0, 120, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TeamOf({});
    ArmedSoldier armed(FindWeaponIdByName(CrcStringConst(c.weapon)));
    if (c.in_team) team_->AddMember(&armed.soldier, true);
    armed.weapon.SetFireMode(c.fire_mode);
    armed.weapon.launcherLoaded = c.second_loaded;
    if (c.burst) armed.weapon.burstTimer = 0.5f;
    for (int kind = 0; kind < CAmmoPool::kKinds; ++kind) pool_->Set(kind, c.pool_rounds);
    EXPECT_EQ(CAITeamReloadAction::CanStartReload(&armed.soldier), c.reloads);
    if (c.in_team) team_->RemoveMember(armed.soldier.GetUnit());
  }
}

TEST_F(TeamReloadActionTest, TheSavedActionGoesOnWithTheMembersNotYetHandled) {
  TeamOf({1, 2, 3, 4});
  CAITeamReloadAction* action = QueueReload();
  ASSERT_TRUE(action->Start());
  action->Update(kStep);
  action->Update(kStep);
  ASSERT_EQ(action->members.Count(), 2);
  CBitBuffer writer(4096);
  for (int pass : {0, 2, 4}) ASSERT_TRUE(action->Serialize(writer, pass));
  const uint32_t end = writer.GetPosition();

  struct Case {
    const char* name;
    uint32_t spare;
    size_t cut;
    bool read;
  } cases[] = {{"AsWritten", 0, 0, true}, {"SpareWordNotZero", 7, 0, false}, {"CutShort", 0, 6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writer.SetPosition(end - 32);
    writer.WriteBits(c.spare, 32);
    CBitBuffer reader(writer.Data(), (end + 7) / 8 - c.cut, false);
    auto* copy = static_cast<CAITeamReloadAction*>(Table().CreateByHash(CAITeamReloadAction::ClassHash()));
    bool read = true;
    for (int pass : {1, 3, 5}) read = read && copy->Serialize(reader, pass);
    EXPECT_EQ(read, c.read);
    if (c.read) {
      EXPECT_EQ(copy->members.Count(), 2);
      EXPECT_EQ(copy->members.Head()->value, action->members.Head()->value);
      EXPECT_EQ(copy->stagger_timer, action->stagger_timer);
    }
    CAIActionManager::DestroyAction(copy);
  }
}

}  // namespace
