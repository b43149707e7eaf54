// A soldier carrying a downed comrade on "outpost", saved as the player saves
// the game and started again from that saved game: the carry comes back
// with both soldiers joined (the carried body hanging from the carrier), and
// a put-down saved while its clips play lets go only once they have played
// out, at the frame the run that was never saved let go at.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_drop_action.h"
#include "ai/actions/soldier_pickup_action.h"
#include "ai/ai_soldier.h"
#include "app/saved_game_resume.h"
#include "app/saved_game_write.h"
#include "core/debug/console.h"
#include "core/time/clock.h"
#include "characters/soldier.h"
#include "world/game_object.h"

namespace {

class CarrySavedGameTest : public SavedGameResumeTest<SampleLevelLogTest> {
 protected:
  static CAISoldier* Named(const char* name) { return FindSampleSoldierNamed(name); }
  template <class Action>
  static Action* Find(const CAIActionHandle& handle) {
    return dynamic_cast<Action*>(CAIActionManager::Get().Find(handle));
  }
  // The outpost with `soldier_d` down and `soldier_b` carrying him, the
  // pickup over and a few frames walked on; false when the carry does not
  // come about.
  bool EnterWithTheCarry() {
    StartUp();
    EnterGame("outpost");
    CAISoldier* casualty = Named("soldier_d");
    CAISoldier* carrier = Named("soldier_b");
    if (casualty == nullptr || carrier == nullptr || !DownSampleSoldier(casualty, [this] { Frame(33); })) return false;
    CAISoldierPickupActionRequest request(carrier);
    request.object = casualty->GetUnit();
    request.mode = 0;
    const CAIActionHandle pickup = CAISoldierPickupAction::Queue(request);
    if (pickup.slot < 0) return false;
    carrier->AddAction(pickup, kChannelKindCode, nullptr, false);
    for (int frame = 0; frame < 900 && Logged("soldier pickup over") == 0; ++frame) Frame(33);
    if (Logged("soldier pickup over") != 1 || !carrier->IsCarrying()) return false;
    for (int frame = 0; frame < 10; ++frame) Frame(33);
    return carrier->IsCarrying();
  }
  // Both characters name each other and the carried body hangs from the
  // carrier in the physics world.
  static void ExpectJoined() {
    CAISoldier* carrier = Named("soldier_b");
    CAISoldier* casualty = Named("soldier_d");
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(casualty, nullptr);
    EXPECT_TRUE(carrier->IsCarrying());
    EXPECT_EQ(carrier->linked_object, casualty->GetUnit());
    EXPECT_NE(casualty->flag_a & kSoldierCarried, 0u);
    const CSoldier* body = casualty->SoldierCharacter();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Aider(), carrier->SoldierCharacter());
    EXPECT_TRUE(body->HasCarryLink());
  }
  // What the carry looks like after a frame: the carrier's place, pose and
  // clip, and whether he still carries.
  struct Step {
    uint32_t game_ms = 0;
    Vector3 carrier{0.0f, 0.0f, 0.0f};
    int32_t pose = -1;
    bool idle = false;
    bool carrying = false;
  };
  static Step Now() {
    CAISoldier* carrier = Named("soldier_b");
    Step step;
    step.game_ms = CClock::GetGameClock().GetTotal();
    if (carrier == nullptr) return step;
    step.carrier = carrier->GetPosition();
    step.pose = carrier->CharacterPose();
    step.idle = carrier->IsAnimationFrontIdle();
    step.carrying = carrier->IsCarrying();
    return step;
  }
  std::vector<Step> Steps(int frames) {
    std::vector<Step> steps;
    for (int frame = 0; frame < frames; ++frame) {
      Frame(33);
      steps.push_back(Now());
    }
    return steps;
  }
  // The frame (from 1) after which the carrier no longer carries; 0: never.
  static int FirstPutDown(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i)
      if (!steps[i].carrying) return static_cast<int>(i) + 1;
    return 0;
  }
  static void ExpectSameSteps(const std::vector<Step>& resumed, const std::vector<Step>& uninterrupted) {
    ASSERT_EQ(resumed.size(), uninterrupted.size());
    for (size_t i = 0; i < resumed.size(); ++i) {
      const Step& a = resumed[i];
      const Step& b = uninterrupted[i];
      const bool same = a.game_ms == b.game_ms && a.carrier.x == b.carrier.x && a.carrier.y == b.carrier.y &&
                        a.carrier.z == b.carrier.z && a.pose == b.pose && a.idle == b.idle &&
                        a.carrying == b.carrying;
      EXPECT_TRUE(same) << "frame " << i + 1 << " after the save: time " << a.game_ms << "/" << b.game_ms
                        << ", carrier at (" << a.carrier.x << ", " << a.carrier.z << ")/(" << b.carrier.x << ", "
                        << b.carrier.z << "), pose " << a.pose << "/" << b.pose << ", idle " << a.idle << "/"
                        << b.idle << ", carrying " << a.carrying << "/" << b.carrying;
      if (!same) break;
    }
  }
};

TEST_F(CarrySavedGameTest, ACarrySavedWithTheCasualtyOnTheShoulderComesBackJoinedAndGoesOnAsTheUnsavedRun) {
  ASSERT_TRUE(EnterWithTheCarry()) << LogText();
  ASSERT_NO_FATAL_FAILURE(ExpectJoined());
  ASSERT_NO_FATAL_FAILURE(SaveTheRunningGame());
  const std::vector<Step> uninterrupted = Steps(60);
  ASSERT_NO_FATAL_FAILURE(StartFromTheSavedGame("outpost"));
  ASSERT_NO_FATAL_FAILURE(ExpectJoined());
  std::vector<Step> resumed{Now()};
  for (const Step& step : Steps(59)) resumed.push_back(step);
  ExpectSameSteps(resumed, uninterrupted);
  ASSERT_NO_FATAL_FAILURE(ExpectJoined());
  ReturnToShell();
  Quit();
}

TEST_F(CarrySavedGameTest, APutDownSavedWhileItsClipsPlayLetsGoOnlyOnceTheyHavePlayed) {
  ASSERT_TRUE(EnterWithTheCarry()) << LogText();
  CAISoldier* carrier = Named("soldier_b");
  CAISoldierDropActionRequest request(carrier);
  const CAIActionHandle drop = CAISoldierDropAction::Queue(request);
  ASSERT_GE(drop.slot, 0);
  carrier->AddAction(drop, kChannelKindCode, nullptr, false);
  for (int frame = 0; frame < 10; ++frame) {
    const auto* putting = Find<CAISoldierDropAction>(drop);
    if (putting != nullptr && putting->state == CAISoldierDropAction::kClipsQueued) break;
    Frame(33);
  }
  Frame(33);
  const auto* putting = Find<CAISoldierDropAction>(drop);
  ASSERT_NE(putting, nullptr) << LogText();
  ASSERT_EQ(putting->state, CAISoldierDropAction::kClipsQueued) << LogText();
  // The put-down clips play: the carrier is not back at his idle yet.
  ASSERT_FALSE(carrier->IsAnimationFrontIdle()) << LogText();
  ASSERT_NO_FATAL_FAILURE(ExpectJoined());

  ASSERT_NO_FATAL_FAILURE(SaveTheRunningGame());
  const std::vector<Step> uninterrupted = Steps(60);
  ASSERT_NO_FATAL_FAILURE(StartFromTheSavedGame("outpost"));
  {
    // The put-down comes back with its clips still to play.
    const auto* read = Find<CAISoldierDropAction>(drop);
    ASSERT_NE(read, nullptr) << LogText();
    EXPECT_EQ(read->state, CAISoldierDropAction::kClipsQueued);
    EXPECT_FALSE(Named("soldier_b")->IsAnimationFrontIdle());
  }
  std::vector<Step> resumed{Now()};
  for (const Step& step : Steps(59)) resumed.push_back(step);
  const int let_go = FirstPutDown(uninterrupted);
  ASSERT_GT(let_go, 1) << "the unsaved run let go at once";
  EXPECT_EQ(FirstPutDown(resumed), let_go);
  ExpectSameSteps(resumed, uninterrupted);
  EXPECT_EQ(Logged("let go of unit"), 1u) << LogText();
  EXPECT_EQ(Named("soldier_d")->flag_a & kSoldierCarried, 0u);
  ReturnToShell();
  Quit();
}

// The console's put-down: a soldier who carries no one is told so and nothing
// is queued; the carrier is given the drop action, plays its clips and lets
// his man go, who is no longer carried.
TEST_F(CarrySavedGameTest, TheConsolesDropHasTheCarrierPutHisManDown) {
  ASSERT_TRUE(EnterWithTheCarry()) << LogText();
  CAISoldier* carrier = Named("soldier_b");
  CAISoldier* casualty = Named("soldier_d");
  CAISoldier* other = Named("soldier_c");
  ASSERT_NE(other, nullptr);
  ASSERT_FALSE(other->IsCarrying());
  const uint32_t carrier_id = CSerializable::GetId(carrier->GetUnit());
  const uint32_t other_id = CSerializable::GetId(other->GetUnit());
  const struct {
    std::string command;
    std::string answer;
  } refused[] = {{"AI.Drop", "AI.Drop: name a unit by its object id"},
                 {"AI.Drop 0.5", "AI.Drop: name a unit by its object id"},
                 {"AI.Drop " + std::to_string(other_id), "AI.Drop: unit " + std::to_string(other_id) + " carries no one"}};
  for (const auto& row : refused) {
    SCOPED_TRACE(row.command);
    log_.clear();
    CConsole::Get().Execute(row.command.c_str());
    EXPECT_EQ(Logged(row.answer.c_str()), 1u) << LogText();
    EXPECT_EQ(Logged("queued CAISoldierDropAction"), 0u) << LogText();
  }
  log_.clear();
  ASSERT_TRUE(CConsole::Get().Execute(("AI.Drop " + std::to_string(carrier_id)).c_str()));
  const std::string queued = "AI.Drop: unit " + std::to_string(carrier_id) + " queued CAISoldierDropAction";
  ASSERT_GE(Logged(queued.c_str()), 1u) << LogText();
  int frames = 0;
  while (frames < 300 && carrier->IsCarrying()) {
    Frame(33);
    ++frames;
  }
  EXPECT_FALSE(carrier->IsCarrying()) << LogText();
  // Not at once: the put-down clips play first.
  EXPECT_GT(frames, 1) << LogText();
  EXPECT_EQ(Logged("let go of unit"), 1u) << LogText();
  EXPECT_EQ(casualty->flag_a & kSoldierCarried, 0u);
  ReturnToShell();
  Quit();
}

}  // namespace
