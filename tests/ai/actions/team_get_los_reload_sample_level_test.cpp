// The team reload and the team line-of-sight action in the program's own
// path: the sample level "outpost" entered through the real package
// request, the fire team "Delta" built by the AI manager's team command,
// the reload queued by its console command and the fire order by
// "AI.TeamFire", the AI frames stepping both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "world/weapon.h"
#include "world/ammo_pool.h"
#include "core/debug/console.h"
#include "core/serial/serializable.h"

namespace {

class TeamGetLOSReloadSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // The frame (counted from 1) of every log line holding the text.
  std::vector<int> frames_of(const std::string& text) const {
    std::vector<int> out;
    for (size_t i = 0; i < log_frames_.size(); ++i) {
      if (log_[i].find(text) != std::string::npos) out.push_back(log_frames_[i]);
    }
    return out;
  }
  void Step(int frame) {
    Frame(33);
    log_frames_.resize(log_.size(), frame);
  }
  std::vector<int> log_frames_;
};

TEST_F(TeamGetLOSReloadSampleLevelTest, TheReloadCommandReloadsTheTeamMemberByMember) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  // The new fire team's pool gets rounds of the four bullet kinds.
  for (int kind = 0; kind < 4; ++kind) team->GetAmmoPool()->Set(kind, 300);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamReload Delta"));
  ASSERT_TRUE(Logged("AI.TeamReload: team DEBB99F3 queued CAITeamReloadAction")) << LogText();
  log_frames_.assign(log_.size(), 0);
  auto* reload = FirstAction<CAITeamReloadAction>(team);
  ASSERT_NE(reload, nullptr);
  const CAIActionHandle handle = reload->GetHandle();
  // The members in the team's order, by unit id.
  std::vector<uint32_t> order;
  for (CGameObject* unit : team->members) order.push_back(CSerializable::GetId(unit));
  ASSERT_EQ(order.size(), 4u);
  for (int frame = 1; frame <= 90 && FirstAction<CAITeamReloadAction>(team) != nullptr; ++frame) Step(frame);
  EXPECT_EQ(FirstAction<CAITeamReloadAction>(team), nullptr) << LogText();
  // Each member was handled once, in team order, each in a frame of its
  // own; the riflemen with rounds in the team's pool reloaded.
  int last_frame = 0;
  int reloaded = 0;
  for (uint32_t id : order) {
    const std::string unit = "team reload: unit " + std::to_string(id) + " ";
    const std::vector<int> reloads = frames_of(unit + "reloads");
    const std::vector<int> passed = frames_of(unit + "passed over");
    ASSERT_EQ(reloads.size() + passed.size(), 1u) << unit << "\n" << LogText();
    const int at = reloads.empty() ? passed[0] : reloads[0];
    EXPECT_GT(at, last_frame) << unit;
    last_frame = at;
    reloaded += static_cast<int>(reloads.size());
  }
  EXPECT_GT(reloaded, 0) << LogText();
  // Its list lets the finished action go in the next frame, the table at
  // its step after that.
  Frame(33);
  Frame(33);
  EXPECT_EQ(CAIActionManager::Get().Find(handle), nullptr);
  Quit();
}

TEST_F(TeamGetLOSReloadSampleLevelTest, TheReloadOrderRunsTheReloadClipAndFillsTheMagazineAtItsEvent) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  for (int kind = 0; kind < 4; ++kind) team->GetAmmoPool()->Set(kind, 300);
  // A rifleman with an empty magazine.
  CSoldier* rifleman = nullptr;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    CSoldier* character = static_cast<CAISoldier*>(member)->SoldierCharacter();
    if (rifleman == nullptr && character != nullptr && character->Weapon() != nullptr &&
        character->Weapon()->GetWeaponClip(0) == 10)
      rifleman = character;
  });
  ASSERT_NE(rifleman, nullptr);
  CWeapon* weapon = rifleman->Weapon();
  weapon->magazineCount = 0;
  // The player's reload order, as the game messages carry it.
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 25 Delta"));
  int started = -1;
  int filled = -1;
  int ended = -1;
  for (int frame = 1; frame <= 150 && ended < 0; ++frame) {
    Frame(33);
    if (started < 0 && rifleman->IsReloading()) started = frame;
    if (filled < 0 && weapon->magazineCount > 0) {
      filled = frame;
      // The magazine fills inside the clip, at its event.
      EXPECT_TRUE(rifleman->IsReloading()) << LogText();
    }
    if (started >= 0 && ended < 0 && !rifleman->IsReloading()) ended = frame;
  }
  ASSERT_GT(started, 0) << LogText();
  ASSERT_GT(filled, started) << "the magazine waits for the clip: " << LogText();
  EXPECT_EQ(weapon->magazineCount, weapon->GetMagazineSize());
  // The clip runs its own time (2 s) and the event lies inside it, not at
  // its start.
  ASSERT_GT(ended, filled);
  EXPECT_GE((filled - started) * 33, 400);
  EXPECT_GE((ended - started) * 33, 1800);
  EXPECT_LE((ended - started) * 33, 2600);
  Quit();
}

TEST_F(TeamGetLOSReloadSampleLevelTest, ASnapshotTakenMidReloadGoesOnWithTheMembersLeft) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  // With the slots' stagger on, the members come a quarter second apart.
  team->team_flags &= ~kTeamNoStagger;
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamReload Delta"));
  auto* reload = FirstAction<CAITeamReloadAction>(team);
  ASSERT_NE(reload, nullptr);
  const CAIActionHandle handle = reload->GetHandle();
  // Until the reload has started and handled a member.
  int left = reload->members.Count();
  for (int frame = 0; frame < 60 && (left == 0 || left == 4); ++frame) {
    Frame(33);
    left = reload->members.Count();
  }
  ASSERT_GT(left, 0);
  ASSERT_LT(left, 4);
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  auto* read = dynamic_cast<CAITeamReloadAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->members.Count(), left);
  Quit();
}

TEST_F(TeamGetLOSReloadSampleLevelTest, TheTeamFireCommandGetsTheLineOfSightPlanReady) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  float x = -5.2f;
  team->ForEachMemberSoldier([&x](CAIActor* member) {
    PlaceSampleSoldier(member, Vector3{x, 0.0f, 2.8f});
    x -= 0.6f;
  });
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Delta -6 1.5 14"));
  // The fire order starts in the first frame and queues the line-of-sight
  // action behind the team's lists already stepped; it starts in the next.
  Frame(33);
  Frame(33);
  auto* sight = FirstAction<CAITeamGetLOSAction>(team);
  ASSERT_NE(sight, nullptr) << LogText();
  ASSERT_TRUE(sight->HasFlag(kActionStarted));
  // The corner pair goes to the wall corner without a line-of-sight action;
  // slots 1 and 4 each got one, under the team action.
  EXPECT_EQ(sight->GetRequest().unit_count, 2);
  ASSERT_EQ(sight->member_actions.Count(), 2);
  EXPECT_FALSE(team->IsLOSPlanReady());
  // The members report where they stand; the plan is ready once the team's
  // line-of-sight work is done.
  const CAIActionHandle handle = sight->GetHandle();
  int reported = 0;
  for (int frame = 0; frame < 60 && !team->IsLOSPlanReady(); ++frame) {
    Frame(33);
    auto* running = dynamic_cast<CAITeamGetLOSAction*>(CAIActionManager::Get().Find(handle));
    if (running == nullptr) continue;
    int now = 0;
    team->ForEachMemberSoldier([&](CAIActor* member) { now += running->IsReported(member) ? 1 : 0; });
    reported = now > reported ? now : reported;
  }
  EXPECT_TRUE(team->IsLOSPlanReady()) << LogText();
  EXPECT_EQ(reported, 2);
  Quit();
}

}  // namespace
