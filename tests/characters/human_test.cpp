// The human base: the clip step (events, root motion, turn), placement, the
// levels of detail, the saved state and the speaker name.
#include "characters/human.h"

#include <cmath>

#include "anim_test_sets.h"
#include "characters/character_speech.h"
#include "characters/human_description.h"
#include "characters/human_head.h"
#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"

namespace {

class HumanTest : public AnimStoreFixture {
 protected:
  void SetUp() override {
    AnimStoreFixture::SetUp();
    set = AddSet(MakeTestSet("soldier"));
    human = new CSoldier;
    human->InitBody(kSoldierSetHash, 0, CrcStringConst("soldier"), "", "");
  }
  void TearDown() override {
    human->Release();
    AnimStoreFixture::TearDown();
  }
  ClipHandle Clip(const char* name) { return human->FindClip(CrcString(0, name)); }

  AnimSet* set = nullptr;
  CSoldier* human = nullptr;
};

TEST_F(HumanTest, EventsFireFromTheOldFractionUpToButNotAtTheNewOne) {
  human->QueueAnimation(anim_kind::kAction, -1, 0, 0, Clip("swing"), 0, 1, 1, {});
  human->AdvanceClipTime(0.5f);  // 0 -> 0.25: the event at 0.25 waits
  EXPECT_EQ(human->EventsSeen(), 0u);
  human->AdvanceClipTime(1.0f);  // 0.25 -> 0.5: it fires now, the one at 0.5 waits
  EXPECT_EQ(human->EventsSeen(), 1u);
  EXPECT_EQ(human->LastEvent(), CrcStringConst("Step"));
  // The event at 0.5 is the soldier's own "Grenade_Toss": the soldier's
  // table takes it (nothing in hand, so nothing happens) and the human's
  // handler does not see it.
  human->AdvanceClipTime(1.2f);
  EXPECT_EQ(human->EventsSeen(), 1u);
  EXPECT_EQ(human->LastEvent(), CrcStringConst("Step"));
  // A step that takes no time gives a speed of 0.
  human->AdvanceClipTime(1.20005f);
  EXPECT_EQ(human->Speed(), 0.0f);
}

TEST_F(HumanTest, RootMotionMovesTheCharacterAndAHeadingCrossingPiWraps) {
  human->SetHeading(3.0f);
  human->QueueAnimation(anim_kind::kMoveCycle, -1, 0, 0, Clip("walk"), 0, 1, 1, {});
  float sum = 0.0f;
  float before = human->Heading();
  for (int i = 1; i <= 10; ++i) {
    human->AdvanceClipTime(0.1f * static_cast<float>(i));
    float d = human->Heading() - before;
    if (d < -3.14159f) d += 6.2831855f;
    sum += d;
    before = human->Heading();
  }
  EXPECT_LT(human->Heading(), 0.0f);  // past pi onto the negative side
  EXPECT_NEAR(sum, 0.5f, 1e-3f);      // the clip's root turn
  EXPECT_NEAR(human->Heading(), 3.5f - 6.2831855f, 1e-3f);
  // The root travels 1.0 along the start heading (3.0).
  EXPECT_NEAR(human->Position().x, std::sin(3.0f), 1e-3f);
  EXPECT_NEAR(human->Position().z, std::cos(3.0f), 1e-3f);
  EXPECT_GT(human->Speed(), 0.0f);
}

TEST_F(HumanTest, PlacementPosesAndTheCentrePoint) {
  human->ClearAnimationQueue();
  human->SetPositionAndHeading(Vector3{1.0f, 2.0f, 3.0f});
  EXPECT_FLOAT_EQ(human->CentrePoint().y, 3.0f);  // empty queue: raised by 1
  human->SetPose(5);
  EXPECT_EQ(human->Pose(), 5);
  human->SetPose(-1);
  EXPECT_EQ(human->Pose(), 5);
  human->SetPendingPose(2);
  human->SetPose(7);
  EXPECT_EQ(human->Pose(), 5);
  EXPECT_EQ(human->PendingPose(), 7);
}

TEST_F(HumanTest, TheDetailLevelHasHysteresis) {
  const struct {
    float d;
    int32_t current, want;
  } cases[] = {{12.0f, 0, 0}, {12.25f, 0, 1}, {10.0f, 1, 1}, {8.9f, 1, 0},
               {42.8f, 1, 1}, {42.9f, 1, 2},  {37.0f, 2, 2}, {35.9f, 2, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(CHuman::DetailLevelFor(c.d, c.current), c.want) << c.d << " " << c.current;
}

bool Shown(const VornObject* node) { return node != nullptr && (node->flags & VornObject::kFlagHidden) == 0; }

TEST_F(HumanTest, TheNodesOfTheDetailLevelAreShown) {
  // A lone us01_body_lod1 serves every level.
  auto* body = new VornObject(CrcStringConst("us01_body_lod1"));
  body->AttachTo(human);
  body->Release();
  human->FindBodyNodes();
  for (int level : {0, 1, 2}) {
    human->SetDetailLevel(level);
    human->UpdateBodyDetail(0.0f, false);
    EXPECT_TRUE(Shown(body)) << level;
  }
  // A full head with the helmet: the helmet goes with the far heads.
  VornObject* heads[3];
  const char* names[3] = {"us01_lod1_head", "us01_lod2_head", "us01_lod3_head"};
  for (int i = 0; i < 3; ++i) {
    heads[i] = new VornObject(CrcString(0, names[i]));
    heads[i]->AttachTo(human);
    heads[i]->Release();
  }
  auto* helmet = new VornObject(CrcStringConst("us01_lod1_helmet"));
  helmet->AttachTo(human);
  helmet->Release();
  human->FindHeadNodes();
  const struct {
    int level;
    bool full;
    int shown;
    bool helmetShown;
  } cases[] = {{0, false, 0, true}, {1, false, 1, false}, {2, false, 2, false}, {2, true, 0, true}};
  for (const auto& c : cases) {
    human->SetDetailLevel(c.level);
    human->SetFullDetail(c.full);
    human->UpdateBodyDetail(0.0f, false);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Shown(heads[i]), i == c.shown) << c.level << " head " << i;
    EXPECT_EQ(Shown(helmet), c.helmetShown) << c.level;
  }
}

TEST_F(HumanTest, TheSavedStateReadsBackAndBadRecordsAreRefused) {
  human->QueueAnimation(anim_kind::kIdle, 0, 1.0f, 0.5f, Clip("swing"), 0.25f, 1, 1, Clip("still"));
  human->QueueAnimation(anim_kind::kTransition, 2, 0.0f, 0.0f, Clip("walk"), 0, 1, 1, {});
  human->QueueHead()->time = 0.75f;
  const float path[7] = {1, 2, 3, 4, 5, 6, 7};
  human->AppendPathRecord(path);
  human->AppendPathRecord(path);
  human->SetHeading(1.25f);
  human->SetPositionAndHeading(Vector3{4.0f, 0.5f, -2.0f});
  human->SetHoldClip(Clip("still"));
  CBitBuffer buffer(8192);
  human->Serialize(buffer, 4);
  const uint32_t bits = buffer.GetPosition();

  auto* copy = new CSoldier;
  copy->InitBody(kSoldierSetHash, 0, CrcStringConst("soldier"), "", "");
  ASSERT_TRUE(buffer.SetPosition(0));
  copy->Serialize(buffer, 5);
  EXPECT_EQ(buffer.GetPosition(), bits);
  EXPECT_EQ(copy->GetAnimationChecksum(), human->GetAnimationChecksum());
  EXPECT_EQ(copy->QueueLength(), 2);
  EXPECT_FLOAT_EQ(copy->QueueHead()->time, 0.75f);
  EXPECT_FLOAT_EQ(copy->QueueHead()->mix, 0.25f);
  EXPECT_EQ(copy->QueueHead()->mix_clip, Clip("still").track);
  EXPECT_EQ(copy->PathCount(), 2);
  EXPECT_EQ(copy->HoldClip().track, Clip("still").track);
  EXPECT_FLOAT_EQ(copy->Position().z, -2.0f);
  EXPECT_FLOAT_EQ(copy->Local().m[14], -2.0f);

  // A clip this build lacks drops its command; an emptied queue gets the
  // pose's idle back (the test set has none, so it stays empty).
  human->ClearAnimationQueue();
  TrackRt foreign;
  foreign.id = CrcStringConst("not_in_this_build");
  foreign.length = 1.0f;
  human->QueueAnimation(anim_kind::kIdle, 0, 0, 0, ClipHandle(&foreign), 0, 1, 1, {});
  CBitBuffer other(8192);
  human->Serialize(other, 4);
  ASSERT_TRUE(other.SetPosition(0));
  copy->Serialize(other, 5);
  EXPECT_EQ(copy->QueueLength(), 0);
  EXPECT_TRUE(Logged("cut short or out of range"));

  // A stream cut in the middle stops without reading past its end.
  CBitBuffer cut(8192);
  human->Serialize(cut, 4);
  const uint32_t half = cut.GetPosition() / 2;
  CBitBuffer shortBuffer(half / 8);
  std::memcpy(const_cast<uint8_t*>(shortBuffer.Data()), cut.Data(), half / 8);
  ASSERT_TRUE(shortBuffer.SetPosition(0));
  copy->Serialize(shortBuffer, 5);
  EXPECT_LE(shortBuffer.GetPosition(), shortBuffer.GetSize());
  copy->Release();
}

TEST_F(HumanTest, AHeadLeavesTheLiveListAndSavesItsFace) {
  CSerializable::ResetIds();
  const bool ids_were_on = CSerializable::SetIdsOn(true);
  human->SetHead(CrcStringConst("no_model"));
  ASSERT_NE(human->Head(), nullptr);
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o))
    EXPECT_NE(o, static_cast<CSerializable*>(human->Head()));
  EXPECT_EQ(human->Head()->Parent(), human);
  CBitBuffer buffer(256);
  human->Head()->Serialize(buffer, 4);
  EXPECT_EQ(buffer.GetPosition(), 96u);
  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(buffer.ReadBits(32), 0u);  // no face track
  CSerializable::SetIdsOn(ids_were_on);
  CSerializable::ResetIds();
}

TEST_F(HumanTest, TheSpeakerNameIsTheDescriptionsVoiceAndTheSoldierVoiceWithoutOne) {
  // No description: the default voice.
  EXPECT_STREQ(human->GetSpeakerName(), "soldier");
  struct Case {
    const char* text;
    const char* voice;
  } cases[] = {
      {"sergeant", "sergeant"},
      {"", "soldier"},
      {nullptr, "soldier"},
      // At most 31 characters are kept.
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01234"},
  };
  for (const Case& c : cases) {
    CHumanDescription description;
    description.SetSpeakerName(c.text);
    human->SetDescription(&description);
    EXPECT_STREQ(human->GetSpeakerName(), c.voice) << (c.text != nullptr ? c.text : "null");
    EXPECT_STREQ(GetSpeakerName(human), c.voice);
    human->SetDescription(nullptr);
  }
  // A description that never named a voice speaks with the default one.
  CHumanDescription blank;
  human->SetDescription(&blank);
  EXPECT_STREQ(human->GetSpeakerName(), "soldier");
  human->SetDescription(nullptr);
  // An object that is no character has the default voice too.
  EXPECT_STREQ(GetSpeakerName(nullptr), "soldier");
}

}  // namespace
