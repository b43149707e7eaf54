// The animation command queue of a human: blends, mixes, the loops giving
// way, the hold clip, trimming and the predicates.
#include <gtest/gtest.h>

#include "characters/soldier.h"

namespace {

// Commands are queued on a soldier with small hand-made tracks, and the tests then read the head,
// the tail and the predicates. Queueing settles a command's blends, mix and length at once, while
// loops give way and holds are added only when the queue is advanced. A track here needs just an
// id and a length, because no pose is decoded.
TrackRt Track(uint32_t id, float length) {
  TrackRt t;
  t.id = id;
  t.length = length;
  return t;
}

class AnimQueueTest : public ::testing::Test {
 protected:
  // The soldier is given up through Release, not delete. The queue holds pointers to the tracks
  // below, and TearDown runs before the fixture's members are destroyed, so they outlive it.
  void TearDown() override { human->Release(); }
  CSoldier* human = new CSoldier;
  TrackRt a = Track(1, 2.0f);
  TrackRt b = Track(2, 1.0f);
  TrackRt shortClip = Track(3, 0.3f);
};

TEST_F(AnimQueueTest, QueueingAppliesTheFlagBlendsTheMixLengthAndTheCaps) {
  // The cap comes after the flag: the short clip's blend in goes from 0.5 up to 2 and is then cut
  // to 4 x 0.3 = 1.2. A mix shortens the command only if it has a clip: 2.0 - 0.25 = 1.75.
  const struct {
    ClipHandle clip;
    float blendIn, blendOut, mix;
    ClipHandle mixClip;
    float wantIn, wantOut, wantLength, wantMix;
  } cases[] = {
      {ClipHandle(&a, 1), 0.5f, 0.5f, 0.0f, {}, 2.0f, 0.5f, 2.0f, 0.0f},  // bit 0: blend in at least 2
      {ClipHandle(&a, 2), 0.5f, 0.5f, 0.0f, {}, 0.5f, 2.0f, 2.0f, 0.0f},  // bit 1: blend out at least 2
      {ClipHandle(&shortClip, 1), 0.5f, 3.0f, 0.0f, {}, 1.2f, 1.2f, 0.3f, 0.0f},      // cut to 4 x length
      {ClipHandle(&a), 1.0f, 1.0f, 0.25f, ClipHandle(&b), 1.0f, 1.0f, 1.75f, 0.25f},  // mixed length
      {ClipHandle(&a), 1.0f, 1.0f, 0.25f, {}, 1.0f, 1.0f, 2.0f, 0.0f},                // no mix clip: mix 0
  };
  for (const auto& c : cases) {
    // Emptied first, so that the head is this case's command and not an earlier one.
    human->ClearAnimationQueue();
    human->QueueAnimation(1, 3, c.blendIn, c.blendOut, c.clip, c.mix, 1.0f, 1.0f, c.mixClip);
    const CAnimCommand* q = human->QueueHead();
    ASSERT_NE(q, nullptr);
    EXPECT_FLOAT_EQ(q->blend_in, c.wantIn);
    EXPECT_FLOAT_EQ(q->blend_out, c.wantOut);
    EXPECT_FLOAT_EQ(q->length, c.wantLength);
    EXPECT_FLOAT_EQ(q->mix, c.wantMix);
    EXPECT_EQ(q->clip, c.clip.track);
    EXPECT_EQ(q->weapon_transition, -1);
  }
  // A null clip, whatever its flag bits, queues nothing.
  human->ClearAnimationQueue();
  human->QueueAnimation(0, 0, 0, 0, ClipHandle(nullptr, 3), 0, 1, 1, {});
  EXPECT_EQ(human->QueueHead(), nullptr);
}

TEST_F(AnimQueueTest, ALoopGivesWayAndHandsOnItsLongerBlend) {
  human->QueueAnimation(anim_kind::kIdle, 0, 0.0f, 3.0f, ClipHandle(&a), 0, 1, 1, {});
  human->QueueAnimation(anim_kind::kTransition, 2, 1.0f, 0.0f, ClipHandle(&b), 0, 1, 1, {});
  // The idle loop leaves as soon as something waits behind it. Its blend out of 3 is longer than
  // the transition's blend in of 1, so the transition takes over the 3.
  human->AdvanceAnimationQueue();
  ASSERT_EQ(human->QueueLength(), 1);
  EXPECT_EQ(human->QueueHead()->kind, anim_kind::kTransition);
  EXPECT_FLOAT_EQ(human->QueueHead()->blend_in, 3.0f);
}

TEST_F(AnimQueueTest, ALoneActionGetsTheHoldLoopOnlyWithAHoldClip) {
  human->QueueAnimation(anim_kind::kAction, -1, 0, 0, ClipHandle(&a), 0, 1, 1, {});
  human->AdvanceAnimationQueue();
  EXPECT_EQ(human->QueueLength(), 1);
  // Setting the clip adds nothing by itself; the hold command appears at the next advance, behind
  // the action that is alone in the queue.
  human->SetHoldClip(ClipHandle(&b));
  human->AdvanceAnimationQueue();
  ASSERT_EQ(human->QueueLength(), 2);
  EXPECT_EQ(human->QueueTail()->kind, anim_kind::kHold);
  EXPECT_EQ(human->QueueTail()->id, -1);
  EXPECT_EQ(human->QueueTail()->clip, &b);
  EXPECT_TRUE(human->IsActionKind9());
  // The pop brings the hold to the front. The kind predicates follow the front, but a hold still
  // counts as playing an action.
  human->PopAnimationCommand();
  EXPECT_TRUE(human->IsActionKind10());
  EXPECT_TRUE(human->IsPlayingAction());
}

TEST_F(AnimQueueTest, TrimKeepsTheFrontAndPredicatesReadIt) {
  EXPECT_TRUE(human->IsPlayingClip(7));  // empty: true for any pose
  EXPECT_FALSE(human->IsActionKind4to7());
  EXPECT_FALSE(human->IsPlayingAction());
  for (int kind : {4, 6, 5}) human->QueueAnimation(kind, -1, 0, 0, ClipHandle(&a), 0, 1, 1, {});
  EXPECT_TRUE(human->IsActionKind4to7());
  // This asks about the second command, here kind 6, and the clip has to match too.
  EXPECT_TRUE(human->IsNextAnimationCommand(6, -1, 0, 0, ClipHandle(&a), {}));
  EXPECT_FALSE(human->IsNextAnimationCommand(6, -1, 0, 0, ClipHandle(&b), {}));
  human->TrimAnimationQueue();
  EXPECT_EQ(human->QueueLength(), 1);
  EXPECT_FALSE(human->IsNextAnimationCommand(4, -1, 0, 0, ClipHandle(&a), {}));  // only the front
  human->QueueAnimation(anim_kind::kWeaponAction, 1, 0, 0, ClipHandle(&b), 0, 1, 1, {});
  // Trimming must also move the tail back to the front command, or this new command would be
  // linked behind one that is gone.
  EXPECT_EQ(human->QueueHead()->next, human->QueueTail());
  human->QueueTail()->weapon_transition = 8;
  // The search looks past the front: the mark sits on the second command.
  EXPECT_TRUE(human->IsWeaponTransitionQueued(8));
  EXPECT_FALSE(human->IsWeaponTransitionQueued(9));
  human->ClearAnimationQueue();
  human->QueueAnimation(anim_kind::kIdle, 3, 0, 0, ClipHandle(&a), 0, 1, 1, {});
  EXPECT_TRUE(human->IsPlayingClip(3));
  EXPECT_FALSE(human->IsPlayingClip(2));
}

TEST_F(AnimQueueTest, RotatingWrapsTheHeadingAndTheFrontsHeadings) {
  human->QueueAnimation(anim_kind::kIdle, 0, 0, 0, ClipHandle(&a), 0, 1, 1, {});
  // 3.0 + 0.5 passes pi, so a full turn is taken off and about -2.78 remains. The target, -3.0 +
  // 0.5 = -2.5, is still in range and is not wrapped.
  human->SetHeading(3.0f);
  human->QueueHead()->start_heading = 3.0f;
  human->QueueHead()->target_heading = -3.0f;
  human->RotateAnimation(0.5f);
  EXPECT_NEAR(human->Heading(), 3.5f - 6.2831855f, 1e-5f);
  EXPECT_NEAR(human->QueueHead()->start_heading, 3.5f - 6.2831855f, 1e-5f);
  EXPECT_NEAR(human->QueueHead()->target_heading, -2.5f, 1e-5f);
}

TEST_F(AnimQueueTest, TheChecksumFollowsTheQueue) {
  const uint32_t empty = human->GetAnimationChecksum();
  human->QueueAnimation(anim_kind::kIdle, 0, 0, 0, ClipHandle(&a), 0, 1, 1, {});
  const uint32_t one = human->GetAnimationChecksum();
  EXPECT_NE(one, empty);
  // The time played is part of the checksum, so it changes even when the commands stay the same.
  human->QueueHead()->time = 0.5f;
  EXPECT_NE(human->GetAnimationChecksum(), one);
}

}  // namespace
