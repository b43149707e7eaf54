// The civilian actions on the sample level "outpost": the villager mourns
// near a point (a finish asked for during a clip waits for its end), keeps
// out of a line of fire by running and crouching until calm, and throws a
// rock that leaves the hand a second into the throw; each class's saved
// share reads back and refuses a bad state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/actions/civilian_self_preservation_action.h"
#include "ai/actions/civilian_sorrow_action.h"
#include "ai/actions/civilian_throw_action.h"
#include "ai/actions/sample_delta_team.h"
#include "characters/animation/anim_command.h"
#include "characters/civilian.h"
#include "core/serial/bit_buffer.h"
#include "world/projectile.h"

namespace {

// The manager looks actors up by the hash of their name, so the name is hashed once here at
// compile time.
constexpr uint32_t kVillager = CrcStringConst("villager");

// Adds two helpers to the sample-level fixture: one enters the level and fetches the villager, the
// other runs frames until a condition holds. The tests look inside the live action object between
// frames, so the order is always to enter, queue, fetch the action and only then step.
class CivilianActionsSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // The result is null when no actor has that name, so each caller asserts on it before going on.
  // The villager is handled through the soldier type.
  CAISoldier* EnterWithVillager() {
    StartUp();
    EnterGame("outpost");
    CAIActor* actor = CAIManager::Get().FindActorByName(kVillager);
    return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  }
  // The condition is tested before each frame and once more after the last one, so a condition
  // that already holds costs no frame and one met by the final frame still counts. A frame is 33
  // ms, which makes a limit of 300 about 9.9 s.
  template <class Action, class Done>
  bool RunUntil(int limit, Done done) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frame(33);
    }
    return done();
  }
};

TEST(CivilianThrowVelocityTest, TheAimRisesBeyondEightMetresAndTheSpeedGrowsWithTheDistance) {
  struct Case {
    Vector3 to;
    float speed;
    float rise;  // the vertical part before normalising
  };
  // The speeds fit 8 plus 0.2 for each metre: 20 m gives 12, 8 m gives 9.6 and 4 m gives 8.8. The
  // 8 m row pins the edge where the aim is still level.
  const Case cases[] = {
      {Vector3{20, 0, 0}, 12.0f, 2.0f},
      {Vector3{8, 0, 0}, 9.6f, 0.0f},
      {Vector3{0, 0, 4}, 8.8f, 0.0f},
      {Vector3{0, 0, 0}, 8.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const Vector3 v = CAICivilianThrowAction::ThrowVelocity(Vector3{0, 0, 0}, c.to);
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float horizontal = std::sqrt(c.to.x * c.to.x + c.to.z * c.to.z);
    // With no horizontal distance the expected ratio below would be 0/0, so that row makes the
    // call and compares nothing.
    if (horizontal > 0.0f) {
      EXPECT_NEAR(speed, c.speed, 1e-4f) << c.to.x;
      // Dividing by the speed leaves the vertical part of the unit direction. For 20 m the aim is
      // (20, 2, 0), of length about 20.1, so the ratio is about 0.0995.
      EXPECT_NEAR(v.y / speed, c.rise / std::sqrt(horizontal * horizontal + c.rise * c.rise), 1e-5f) << c.to.x;
    }
  }
}

TEST_F(CivilianActionsSampleLevelTest, TheVillagerMournsAndAFinishDuringAClipWaitsForItsEnd) {
  CAISoldier* villager = EnterWithVillager();
  ASSERT_NE(villager, nullptr);
  const std::string said = Console("AI.Queue villager CAICivilianSorrowAction 6 0 10");
  ASSERT_NE(said.find("queued CAICivilianSorrowAction"), std::string::npos) << said;
  auto* sorrow = FirstAction<CAICivilianSorrowAction>(villager);
  ASSERT_NE(sorrow, nullptr);
  // The command gives only the point and no fourth number, so the mourning has no time limit yet.
  EXPECT_FALSE(sorrow->timed);
  // To the clip: it walks first, then plays one of the nine.
  ASSERT_TRUE(RunUntil<CAICivilianSorrowAction>(300, [&] { return sorrow->state == CAICivilianSorrowAction::kClip; }))
      << LogText();
  const auto* character = static_cast<const CHuman*>(villager->GetUnit());
  // The loops below read the head of the queue without a check of their own, so it has to exist
  // here.
  ASSERT_NE(character->QueueHead(), nullptr);
  // The clip is queued as an action, behind the change into its pose when
  // the civilian stands in another, and comes to the front after it.
  bool queued = false;
  for (const CAnimCommand* c = character->QueueHead(); c != nullptr; c = c->next)
    queued = queued || c->kind == anim_kind::kAction;
  EXPECT_TRUE(queued);
  // Waits at most 60 frames, about 2 s, for the pose change to leave the front of the queue.
  for (int frame = 0; frame < 60 && character->QueueHead()->kind == anim_kind::kTransition; ++frame) Frame(33);
  EXPECT_EQ(character->QueueHead()->kind, anim_kind::kAction);
  EXPECT_TRUE(character->Pose() == CAICivilianSorrowAction::kKneelPose ||
              character->Pose() == CAICivilianSorrowAction::kStandPose)
      << character->Pose();
  // Told to stop mid-clip: it goes on until the next pause starts.
  EXPECT_FALSE(sorrow->Finish(kFinishNormal));
  EXPECT_FALSE(sorrow->IsFinished());
  // The refused finish is remembered as a time limit that has already run out: the action becomes
  // timed and its duration drops to -1, which ends it once the clip is over.
  EXPECT_TRUE(sorrow->timed);
  EXPECT_FLOAT_EQ(sorrow->GetRequest().duration, -1.0f);
  int frames = 0;
  // The state is read before every frame, so the clip has to lead straight to the end without a
  // pause ever being visible between frames.
  while (!sorrow->IsFinished() && frames < 200) {
    EXPECT_NE(sorrow->state, CAICivilianSorrowAction::kPause);
    Frame(33);
    ++frames;
  }
  EXPECT_TRUE(sorrow->IsFinished());
  EXPECT_EQ(sorrow->state, CAICivilianSorrowAction::kDone);
  EXPECT_EQ(character->Pose(), 0);
  EXPECT_GE(Logged("civilian sorrow: unit"), 3u);
}

TEST_F(CivilianActionsSampleLevelTest, ACancelledSorrowStillStandsTheCivilianUp) {
  CAISoldier* villager = EnterWithVillager();
  ASSERT_NE(villager, nullptr);
  Console("AI.Queue villager CAICivilianSorrowAction 6 0 10 30");
  auto* sorrow = FirstAction<CAICivilianSorrowAction>(villager);
  ASSERT_NE(sorrow, nullptr);
  ASSERT_TRUE(RunUntil<CAICivilianSorrowAction>(300, [&] { return sorrow->state == CAICivilianSorrowAction::kClip; }));
  // A forced end of the action (the base finish) runs the class's end too.
  sorrow->CAIAction::Finish(kFinishInterrupted);
  // The qualified call skips the class's own Finish, which would have waited for the clip. No
  // frame runs in between, so the pose must be reset within the call itself.
  EXPECT_TRUE(sorrow->IsFinished());
  EXPECT_EQ(static_cast<const CHuman*>(villager->GetUnit())->Pose(), 0);
}

TEST_F(CivilianActionsSampleLevelTest, AFrightenedVillagerCrouchesOrRunsThenCalmsDown) {
  CAISoldier* villager = EnterWithVillager();
  ASSERT_NE(villager, nullptr);
  // A line of fire along +x a metre south of the villager.
  const std::string said = Console("AI.Queue villager CAICivilianSelfPreservationAction 0 0 5 1 0 0");
  ASSERT_NE(said.find("queued CAICivilianSelfPreservationAction"), std::string::npos) << said;
  auto* self = FirstAction<CAICivilianSelfPreservationAction>(villager);
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(self->HasFlag(kActionNoCancel));
  // The calm time is not fixed by the command, so only its range can be checked.
  EXPECT_GE(self->calm_time, 8.0f);
  EXPECT_LE(self->calm_time, 16.0f);
  // The given line of fire is taken once.
  EXPECT_TRUE(RunUntil<CAICivilianSelfPreservationAction>(5, [&] { return !self->GetRequest().points_given; }));
  // The second triple is taken as a direction, not as a second point: the normalised difference of
  // the two triples, (1, 0, -5), would give an x of about 0.2 instead of 1.
  EXPECT_FLOAT_EQ(self->threat_direction.x, 1.0f);
  const auto* character = static_cast<const CHuman*>(villager->GetUnit());
  bool crouched = false;
  int frames = 0;
  // The cap of 900 frames is about 29.7 s, well above the longest calm time of 16 s. The lower
  // bound checked afterwards is 8 / 0.033, cut to 242 frames.
  while (!self->IsFinished() && frames < 900) {
    // The crouch is latched while the frames run, because the villager is back in pose 0 by the
    // time the loop ends.
    crouched = crouched || character->Pose() == CAICivilianSelfPreservationAction::kCrouchPose;
    Frame(33);
    ++frames;
  }
  EXPECT_TRUE(crouched) << LogText();
  EXPECT_TRUE(self->IsFinished()) << LogText();
  // Calm for 8 to 16 s (the decision and crouches come first).
  EXPECT_GE(frames, static_cast<int>(8.0f / 0.033f));
  EXPECT_EQ(character->Pose(), 0);
  EXPECT_GE(Logged("civilian self-preservation: unit"), 2u);
  EXPECT_EQ(Logged("calms down"), 1u);
}

TEST_F(CivilianActionsSampleLevelTest, ACancelledSelfPreservationLeavesNobodyCrouched) {
  CAISoldier* villager = EnterWithVillager();
  ASSERT_NE(villager, nullptr);
  // Nothing around: the villager crouches briefly where it is.
  Console("AI.Queue villager CAICivilianSelfPreservationAction");
  auto* self = FirstAction<CAICivilianSelfPreservationAction>(villager);
  ASSERT_NE(self, nullptr);
  const auto* character = static_cast<const CHuman*>(villager->GetUnit());
  ASSERT_TRUE(RunUntil<CAICivilianSelfPreservationAction>(
      30, [&] { return character->Pose() == CAICivilianSelfPreservationAction::kCrouchPose; }));
  EXPECT_EQ(self->state, CAICivilianSelfPreservationAction::kCrouching);
  // The lower bound leaves room for a 33 ms frame to carry the timer a little past zero.
  EXPECT_GE(self->hold_time, -0.05f);
  EXPECT_LE(self->hold_time, 0.7f);
  // A forced end stands it up again.
  self->CAIAction::Finish(kFinishInterrupted);
  EXPECT_EQ(character->Pose(), 0);
}

TEST_F(CivilianActionsSampleLevelTest, TheRockLeavesTheHandASecondIntoTheThrow) {
  CAISoldier* villager = EnterWithVillager();
  ASSERT_NE(villager, nullptr);
  CAISoldier* guard = FindSampleGuard();
  ASSERT_NE(guard, nullptr);
  // The target is passed as the serial id of the guard's unit, not as a name.
  const std::string command =
      "AI.Queue villager CAICivilianThrowAction " + std::to_string(CSerializable::GetId(guard->GetUnit()));
  const std::string said = Console(command.c_str());
  ASSERT_NE(said.find("queued CAICivilianThrowAction"), std::string::npos) << said;
  auto* thrown = FirstAction<CAICivilianThrowAction>(villager);
  ASSERT_NE(thrown, nullptr);
  EXPECT_FLOAT_EQ(thrown->target_position.x, guard->GetPosition().x);
  ASSERT_TRUE(RunUntil<CAICivilianThrowAction>(60, [&] { return thrown->state == CAICivilianThrowAction::kThrow; }))
      << LogText();
  // The action keeps the rock as an id, with 0 for none. The copy is needed because the field is
  // cleared at the release, and the projectile is looked up again after that.
  const uint32_t rock_id = thrown->rock;
  ASSERT_NE(rock_id, 0u);
  CProjectile* rock = CProjectileManager::Get().FindById(rock_id);
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->kind, kProjectileRock);
  // A set anchor node means the rock is still attached.
  EXPECT_NE(rock->anchorNode, nullptr);
  // Still held at 0.9 s, gone from the hand by 1.0 s.
  for (int i = 0; i < 27; ++i) Frame(33);
  EXPECT_EQ(thrown->rock, rock_id);
  // The first 27 frames make 891 ms and these four bring it to 1023 ms, so the release at one
  // second falls between the two checks.
  for (int i = 0; i < 4; ++i) Frame(33);
  EXPECT_EQ(thrown->rock, 0u);
  rock = CProjectileManager::Get().FindById(rock_id);
  // The thrown rock may already have left the manager, and that is accepted. If it is still there,
  // it must be detached.
  if (rock != nullptr) {
    EXPECT_EQ(rock->anchorNode, nullptr);
  }
  EXPECT_EQ(Logged("lets the rock"), 1u);
  // The clip over, the action ends.
  ASSERT_TRUE(RunUntil<CAICivilianThrowAction>(120, [&] { return thrown->IsFinished(); }));
}

TEST_F(CivilianActionsSampleLevelTest, EachClassSavedShareReadsBackAndRefusesABadState) {
  CAISoldier* villager = EnterWithVillager();
  ASSERT_NE(villager, nullptr);
  CAIActionManager& table = CAIActionManager::Get();
  // Even passes write and the following odd ones read, so the pairs are 2 with 3 and 4 with 5. The
  // fields are compared only for the second pair; the first need only succeed.
  const auto round_trip = [&](CAIAction* written, uint32_t hash, auto check) {
    for (int pass = 2; pass <= 4; pass += 2) {
      CBitBuffer buffer(8192);
      ASSERT_TRUE(written->Serialize(buffer, pass));
      const uint32_t end = buffer.GetPosition();
      CAIAction* copy = table.CreateByHash(hash);
      ASSERT_NE(copy, nullptr);
      // The bit count is rounded up to whole bytes so that the last partly filled byte is
      // included: 81 bits need 11 bytes.
      CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
      EXPECT_TRUE(copy->Serialize(reader, pass + 1)) << pass;
      if (pass == 4) check(copy);
      CAIActionManager::DestroyAction(copy);
      // Cut short, the read is refused.
      if (pass == 4) {
        CAIAction* cut = table.CreateByHash(hash);
        // Drops five or six bytes from the end: 400 bits become 45 bytes instead of 50. The
        // subtraction is unsigned, so a share must hold at least 40 bits.
        CBitBuffer short_reader(buffer.Data(), (end - 40) / 8, false);
        EXPECT_FALSE(cut->Serialize(short_reader, 5)) << written->GetClassName();
        CAIActionManager::DestroyAction(cut);
      }
    }
  };
  CAICivilianSorrowActionRequest mourn(villager, Vector3{1, 2, 3}, 4.5f);
  auto* sorrow = static_cast<CAICivilianSorrowAction*>(table.Find(CAICivilianSorrowAction::Queue(mourn)));
  ASSERT_NE(sorrow, nullptr);
  // The fields are set by hand, and no frame runs before the write, so the action cannot change
  // them.
  sorrow->state = CAICivilianSorrowAction::kPause;
  sorrow->timed = true;
  sorrow->pause = 1.25f;
  round_trip(sorrow, CAICivilianSorrowAction::ClassHash(), [](CAIAction* copy) {
    const auto* read = static_cast<CAICivilianSorrowAction*>(copy);
    EXPECT_EQ(read->state, CAICivilianSorrowAction::kPause);
    EXPECT_TRUE(read->timed);
    EXPECT_FLOAT_EQ(read->pause, 1.25f);
    EXPECT_FLOAT_EQ(read->GetRequest().point.z, 3.0f);
    EXPECT_FLOAT_EQ(read->GetRequest().duration, 4.5f);
  });
  const Vector3 t{1, 0, 1};
  const Vector3 b{0, 0, 2};
  CAICivilianSelfPreservationActionRequest fear(villager, &t, &b);
  auto* self = static_cast<CAICivilianSelfPreservationAction*>(
      table.Find(CAICivilianSelfPreservationAction::Queue(fear)));
  ASSERT_NE(self, nullptr);
  self->state = CAICivilianSelfPreservationAction::kCrouching;
  self->hold_time = 0.7f;
  self->projectile_seen = true;
  self->projectile_velocity = Vector3{0, -3, 1};
  self->destination = Vector3{5, 0, 6};
  round_trip(self, CAICivilianSelfPreservationAction::ClassHash(), [&](CAIAction* copy) {
    const auto* read = static_cast<CAICivilianSelfPreservationAction*>(copy);
    EXPECT_EQ(read->state, CAICivilianSelfPreservationAction::kCrouching);
    EXPECT_FLOAT_EQ(read->hold_time, 0.7f);
    // The action picked this value itself, so the copy is compared with the original and not with
    // a constant.
    EXPECT_FLOAT_EQ(read->calm_time, self->calm_time);
    EXPECT_TRUE(read->projectile_seen);
    EXPECT_FLOAT_EQ(read->projectile_velocity.y, -3.0f);
    EXPECT_FLOAT_EQ(read->destination.z, 6.0f);
    EXPECT_TRUE(read->GetRequest().points_given);
    EXPECT_FLOAT_EQ(read->GetRequest().point_b.z, 2.0f);
  });
  CAISoldier* guard = FindSampleGuard();
  ASSERT_NE(guard, nullptr);
  CAICivilianThrowActionRequest aim(villager, guard->GetUnit());
  auto* thrown = static_cast<CAICivilianThrowAction*>(table.Find(CAICivilianThrowAction::Queue(aim)));
  ASSERT_NE(thrown, nullptr);
  thrown->state = CAICivilianThrowAction::kThrow;
  thrown->release_timer = 0.4f;
  // This id is only written and read back; no projectile is created for it here.
  thrown->rock = 0x524F5599u;
  round_trip(thrown, CAICivilianThrowAction::ClassHash(), [&](CAIAction* copy) {
    const auto* read = static_cast<CAICivilianThrowAction*>(copy);
    EXPECT_EQ(read->state, CAICivilianThrowAction::kThrow);
    EXPECT_FLOAT_EQ(read->release_timer, 0.4f);
    EXPECT_EQ(read->rock, 0x524F5599u);
    EXPECT_FLOAT_EQ(read->target_position.x, thrown->target_position.x);
  });
  // Back to the value for no rock, so the made-up id does not outlive the round trip.
  thrown->rock = 0;
  // A state no class knows is refused: the class's own share starts with
  // it, after the base and the request.
  const auto refuses_state = [&](CAIAction* action, auto& request) {
    CBitBuffer head(8192);
    ASSERT_TRUE(action->CAIAction::Serialize(head, 4));
    ASSERT_TRUE(request.Serialize(head, 4));
    // Writing the base and the request alone gives the bit offset at which the class's own share
    // begins. This holds only while each class writes in that order with its state first, as 32
    // bits.
    const uint32_t own = head.GetPosition();
    CBitBuffer full(8192);
    ASSERT_TRUE(action->Serialize(full, 4));
    // The end is taken before the position moves back, since the overwrite would leave it just
    // past the state.
    const uint32_t end = full.GetPosition();
    full.SetPosition(own);
    full.WriteBits(77u, 32);
    uint32_t hash = 0;
    CAIAction* copy = table.CreateByHash(action->GetTypeHash(hash));
    // The reader gets the full length, so a refusal comes from the state 77 and not from missing
    // data.
    CBitBuffer reader(full.Data(), (end + 7) / 8, false);
    EXPECT_FALSE(copy->Serialize(reader, 5)) << action->GetClassName();
    CAIActionManager::DestroyAction(copy);
  };
  refuses_state(sorrow, sorrow->GetRequest());
  refuses_state(self, self->GetRequest());
  refuses_state(thrown, thrown->GetRequest());
}

}  // namespace
