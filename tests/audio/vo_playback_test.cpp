// Voice-over playback: stimuli and firing, the per-frame update, an event
// played once per cooldown but always relayed, the chance draw, delayed
// lines, the speaker tests, the follow-up and the sound name resolution.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/actor_handle.h"
#include "audio/interactive_music.h"
#include "audio/vo_names.h"
#include "audio/vo_test_support.h"
#include "characters/character_speech.h"
#include "characters/human.h"
#include "characters/human_description.h"
#include "core/time/game_random.h"
#include "world/core.h"

namespace {

constexpr uint32_t kAlpha = CrcStringConst("Alpha");

// A relay subscriber that counts the messages it is given.
class CountingListener : public CMessageListener {
 public:
  int Receive(CMessage& message) override {
    ++count;
    last = static_cast<VOEventMessage&>(message).payload;
    return 4;
  }
  int count = 0;
  VOEventPayload last;
};

// The generator state whose next draw is `draw`.
constexpr uint32_t StateBefore(uint32_t draw) {
  // The inverse of the multiplier modulo 2^32 (Newton's iteration).
  uint32_t inverse = CRandom::kMultiplier;
  for (int i = 0; i < 5; ++i) inverse *= 2u - CRandom::kMultiplier * inverse;
  return (draw - CRandom::kIncrement) * inverse;
}
static_assert(CRandom(StateBefore(0u)).NextU32() == 0u);
static_assert(CRandom(StateBefore(0xFFFFFFFFu)).NextU32() == 0xFFFFFFFFu);

class VOPlaybackTest : public VOTest {
 protected:
  void SetUp() override {
    VOTest::SetUp();
    relay_id_ = 0xBEEF0001u;
    CMessageDispatcher::Get().RegisterReceiver(relay_listener_, relay_id_);
    Manager().Relay().Subscribe(relay_id_, false);
    Sound().SetState(1);
  }
  void TearDown() override {
    Manager().Relay().Unsubscribe(relay_id_);
    CMessageDispatcher::Get().UnregisterReceiver(relay_id_);
    VOTest::TearDown();
  }
  static CRandom& Sound() { return CGameRandom::Get().Generator(CGameRandom::kSound); }
  static std::string Table(const std::string& events, const std::string& lines) {
    return "Events\n" + events + "\nLines\n" + lines + "\nRelations\n";
  }
  // The payload of an event about the team, with a subject.
  static VOEventPayload About(uint32_t event, const CAITeam* team, const CAISoldier* subject) {
    VOEventPayload payload;
    payload.event = event;
    payload.actor = CActorHandle::FromActor(team);
    payload.subject = subject != nullptr ? CSerializable::GetId(subject->GetUnit()) : 0;
    return payload;
  }

  CountingListener relay_listener_;
  uint32_t relay_id_ = 0;
};

TEST_F(VOPlaybackTest, TwoMatchingStimuliReachingTheThresholdFireTheEventTwice) {
  ASSERT_TRUE(Load(Table("Twice,1,0,0,0,0,0,S:1;S:1;T:5\nHeld,2,0,0,0,0,0,S:3\n", "*soldier,Twice,none,a,1,100,0,0\n")));
  CVOEvent* twice = Manager().FindEventByName("Twice");
  CVOEvent* held = Manager().FindEventByName("Held");
  const uint32_t heard = Manager().events_heard;
  twice->Stimulate(CrcStringConst("S"));
  held->Stimulate(CrcStringConst("S"));
  EXPECT_FLOAT_EQ(twice->accumulator, 0.0f);
  // Without lines the accumulator is held at the threshold.
  EXPECT_FLOAT_EQ(held->accumulator, 2.0f);
  Deliver();
  EXPECT_EQ(Manager().events_heard, heard + 2);
  EXPECT_EQ(Manager().last_event, CrcStringConst("Twice"));
  // A stimulus of another name adds nothing; a cooling event takes none.
  twice->Stimulate(CrcStringConst("U"));
  EXPECT_FLOAT_EQ(twice->accumulator, 0.0f);
  twice->cooldown_timer = 1.0f;
  twice->Stimulate(CrcStringConst("T"));
  EXPECT_FLOAT_EQ(twice->accumulator, 0.0f);
}

// The voice-over triggers count the weights of the events they list for
// the team last told of one: nothing while switched off; an armed trigger
// posts its message at the threshold and starts again; another holds at
// the threshold; a delayed one counts nothing but still takes the team.
TEST_F(VOPlaybackTest, TriggersCountTheirEventsAndSpeakForTheTeamAtTheirThreshold) {
  constexpr uint32_t kOrder = 0xF7F0AE5Fu;
  CVOManager::Trigger armed;
  armed.message.event = CrcStringConst("Twice");
  armed.message.subject = 7;
  armed.message.object = 8;
  armed.events.push_back(CVOManager::Trigger::Row{kOrder, 0.5f});
  armed.events.push_back(CVOManager::Trigger::Row{0x1234u, 5.0f});
  armed.threshold = 1.0f;
  CVOManager::Trigger holding = armed;
  holding.armed = false;
  CVOManager::Trigger delayed = armed;
  delayed.delay = 2.0f;
  Manager().triggers.PushBack(armed);
  Manager().triggers.PushBack(holding);
  Manager().triggers.PushBack(delayed);
  auto trigger = [](int index) -> CVOManager::Trigger& {
    auto* node = Manager().triggers.Head();
    for (int i = 0; i < index; ++i) node = node->next;
    return node->value;
  };
  const uint32_t posted = Manager().trigger_messages_posted;
  // Switched off: nothing counted, nothing changed.
  Manager().NotifyTriggers(0x55u, kOrder);
  EXPECT_FLOAT_EQ(trigger(0).count, 0.0f);
  EXPECT_EQ(trigger(0).message.subject, 7u);
  Manager().trigger_flags = CVOManager::kTriggersEnabled;
  Manager().NotifyTriggers(0x55u, kOrder);
  EXPECT_FLOAT_EQ(trigger(0).count, 0.5f);
  EXPECT_EQ(trigger(0).message.actor, 0x55u);
  EXPECT_EQ(trigger(0).message.subject, 0u);
  EXPECT_EQ(trigger(0).message.object, 0u);
  Manager().NotifyTriggers(0x66u, CrcStringConst("Other"));
  EXPECT_FLOAT_EQ(trigger(0).count, 0.5f) << "an event the trigger does not list";
  Manager().NotifyTriggers(0x77u, kOrder);
  EXPECT_FLOAT_EQ(trigger(0).count, 0.0f) << "armed: posted and counting again";
  EXPECT_FLOAT_EQ(trigger(1).count, 1.0f) << "held at the threshold";
  EXPECT_FLOAT_EQ(trigger(2).count, 0.0f) << "delayed";
  EXPECT_EQ(trigger(2).message.actor, 0x77u);
  EXPECT_EQ(Manager().trigger_messages_posted, posted + 1);
  const uint32_t heard = Manager().events_heard;
  Deliver();
  EXPECT_EQ(Manager().events_heard, heard + 1);
  EXPECT_EQ(Manager().last_event, CrcStringConst("Twice"));
  // The level's end takes the triggers and switches them off.
  Manager().Reset();
  EXPECT_TRUE(Manager().triggers.IsEmpty());
  EXPECT_EQ(Manager().trigger_flags, 0u);
}

TEST_F(VOPlaybackTest, TheUpdateDecaysCoolsAndFiresAtTheThreshold) {
  ASSERT_TRUE(Load(Table("Decays,10,2,0,0,0,0\nGrows,1,-0.5,0,0,0,0\nCools,5,0,3,0,0,0\n", "")));
  CVOEvent* decays = Manager().FindEventByName("Decays");
  CVOEvent* grows = Manager().FindEventByName("Grows");
  CVOEvent* cools = Manager().FindEventByName("Cools");
  decays->accumulator = 3.0f;
  cools->cooldown_timer = 1.0f;
  Manager().Update(1.0f);
  EXPECT_FLOAT_EQ(decays->accumulator, 1.0f);
  EXPECT_FLOAT_EQ(grows->accumulator, 0.5f);
  EXPECT_FLOAT_EQ(cools->cooldown_timer, 0.0f);
  Manager().Update(1.0f);
  EXPECT_FLOAT_EQ(decays->accumulator, 0.0f);
  // It reaches its threshold without lines: held there.
  EXPECT_FLOAT_EQ(grows->accumulator, 1.0f);
  Manager().Update(1.0f);
  EXPECT_FLOAT_EQ(grows->accumulator, 1.0f);
  // Not loaded: the events stand still.
  Manager().flags = 0;
  decays->accumulator = 5.0f;
  Manager().Update(1.0f);
  EXPECT_FLOAT_EQ(decays->accumulator, 5.0f);
}

TEST_F(VOPlaybackTest, AnEventPlaysOncePerCooldownButEveryMessageIsRelayed) {
  CAISoldier& leader = Recruit("leader", kAlpha);
  ASSERT_TRUE(Load(Table("Order,1,0,5,2,0,16\n", "*leader_atdutk5,Order,none,ack,5,100,1,0\n")));
  VOEventPayload payload = About(CrcStringConst("Order"), leader.GetTeam(), nullptr);
  const uint32_t spoken = Manager().lines_spoken;
  EXPECT_EQ(Manager().OnVOMessage(payload), 4);
  EXPECT_EQ(Manager().OnVOMessage(payload), 4);
  EXPECT_EQ(Manager().lines_spoken, spoken + 1);
  EXPECT_EQ(Manager().last_line_speaker, CSerializable::GetId(leader.GetUnit()));
  EXPECT_STREQ(Manager().last_line, "ack");
  EXPECT_EQ(relay_listener_.count, 2);
  // The relayed payload carries the event's bonuses and its radio bit.
  EXPECT_FLOAT_EQ(relay_listener_.last.priority_bonus, 2.0f);
  EXPECT_EQ(relay_listener_.last.flags & kVOPayloadRadio, kVOPayloadRadio);
  // A message whose event is not in the table is relayed too.
  VOEventPayload unknown = About(CrcStringConst("Nothing"), nullptr, nullptr);
  Manager().OnVOMessage(unknown);
  EXPECT_EQ(relay_listener_.count, 3);
  // After the cooldown it plays again.
  Manager().Update(5.0f);
  Manager().OnVOMessage(payload);
  EXPECT_EQ(Manager().lines_spoken, spoken + 2);
}

TEST_F(VOPlaybackTest, TheSpeakerQueuesTheLineInItsOwnVoiceAtThePriorityWithTheBonus) {
  CAISoldier& leader = Recruit("leader", kAlpha);
  ASSERT_TRUE(Load(Table("Order,1,0,0,2,0,0\n", "*leader_atdutk5,Order,none,ack,5,100,0,0\n")));
  VOEventPayload payload = About(CrcStringConst("Order"), leader.GetTeam(), nullptr);
  const uint32_t unplayed = leader.voice.lines_unplayed;
  Manager().OnVOMessage(payload);
  // Without a sound bank the line is tried and not heard.
  EXPECT_EQ(leader.voice.lines_unplayed, unplayed + 1);
  EXPECT_FLOAT_EQ(leader.voice.current_priority, 7.0f);
  // Not interruptible: it holds its priority against equals.
  EXPECT_EQ(leader.voice.flags & CAIVoice::kSpeakingExclusive, CAIVoice::kSpeakingExclusive);
}

TEST_F(VOPlaybackTest, ChanceIsDrawnFromTheSoundGenerator) {
  CAISoldier& leader = Recruit("leader", kAlpha);
  ASSERT_TRUE(Load(Table("Never,1,0,0,0,0,0\nAlways,1,0,0,0,0,0\n",
                         "*leader_atdutk5,Never,none,a,5,0,0,0\n*leader_atdutk5,Always,none,b,5,100,0,0\n")));
  VOEventPayload never = About(CrcStringConst("Never"), leader.GetTeam(), nullptr);
  VOEventPayload always = About(CrcStringConst("Always"), leader.GetTeam(), nullptr);
  const uint32_t spoken = Manager().lines_spoken;
  Sound().SetState(12345);
  Manager().OnVOMessage(never);
  EXPECT_EQ(Manager().lines_spoken, spoken);
  // A chance of 0 passes only a draw of exactly 0.
  Sound().SetState(StateBefore(0u));
  Manager().FindEventByName("Never")->cooldown_timer = 0.0f;
  Manager().OnVOMessage(never);
  EXPECT_EQ(Manager().lines_spoken, spoken + 1);
  // The largest draw rounds to 100 and still passes a chance of 100.
  Sound().SetState(StateBefore(0xFFFFFFFFu));
  Manager().OnVOMessage(always);
  EXPECT_EQ(Manager().lines_spoken, spoken + 2);
}

TEST_F(VOPlaybackTest, ADelayedLinePlaysWhenItsDelayRunsOutWithTheStoredPayload) {
  CAISoldier& leader = Recruit("leader", kAlpha);
  ASSERT_TRUE(Load(Table("Later,1,0,10,3,0,0\n", "*leader_atdutk5,Later,none,late,5,100,1,1.5\n")));
  VOEventPayload payload = About(CrcStringConst("Later"), leader.GetTeam(), nullptr);
  const uint32_t spoken = Manager().lines_spoken;
  Manager().OnVOMessage(payload);
  EXPECT_EQ(Manager().lines_spoken, spoken);
  const CVOLine& line = Manager().FindEventByName("Later")->lines.Head()->value;
  EXPECT_FLOAT_EQ(line.delay_timer, 1.5f);
  EXPECT_FLOAT_EQ(line.stored.priority_bonus, 3.0f);
  Manager().Update(1.0f);
  EXPECT_EQ(Manager().lines_spoken, spoken);
  // It plays although the event cools down still.
  Manager().Update(0.5f);
  EXPECT_EQ(Manager().lines_spoken, spoken + 1);
  EXPECT_FLOAT_EQ(leader.voice.current_priority, 8.0f);
  Manager().Update(1.0f);
  EXPECT_EQ(Manager().lines_spoken, spoken + 1);
}

TEST_F(VOPlaybackTest, SpeakersFailingTheirTestsAreSkippedAndTheFollowUpIsPostedAnyway) {
  CAISoldier& leader = Recruit("leader", kAlpha);
  CAISoldier& other = Recruit("other", kAlpha);
  ASSERT_TRUE(Load(Table("About,1,0,0,0,0,0\nNext,1,0,0,0,0,0\n",
                         "*leader_atdutk5,About,none,rel,5,100,2,0,Next\n")));
  // Flag bit 1: the leader may speak about the other only with a relation.
  VOEventPayload payload = About(CrcStringConst("About"), leader.GetTeam(), &other);
  const uint32_t spoken = Manager().lines_spoken;
  const uint32_t heard = Manager().events_heard;
  Manager().OnVOMessage(payload);
  EXPECT_EQ(Manager().lines_spoken, spoken);
  Deliver();
  EXPECT_EQ(Manager().events_heard, heard + 2);
  EXPECT_EQ(Manager().last_event, CrcStringConst("Next"));
  // With a relation whose time has come it speaks.
  Manager().PushRelation(VORelation{&leader, &other, 0.0f});
  Manager().FindEventByName("About")->cooldown_timer = 0.0f;
  Manager().OnVOMessage(payload);
  EXPECT_EQ(Manager().lines_spoken, spoken + 1);
  // A relation whose time has not come keeps it silent.
  Manager().Reset();
  ASSERT_TRUE(Load(Table("About,1,0,0,0,0,0\n", "*leader_atdutk5,About,none,rel,5,100,2,0\n")));
  Manager().PushRelation(VORelation{&leader, &other, 1.0e6f});
  Manager().OnVOMessage(payload);
  EXPECT_EQ(Manager().lines_spoken, spoken + 1);
}

TEST_F(VOPlaybackTest, ALineWithoutSoundOrGestureAndAnInactiveSpeakerAreSilent) {
  CAISoldier& leader = Recruit("leader", kAlpha);
  ASSERT_TRUE(Load(Table("Empty,1,0,0,0,0,0\nPlain,1,0,0,0,0,0\n",
                         "*leader_atdutk5,Empty,none,none,5,100,0,0\n*leader_atdutk5,Plain,none,x,5,100,0,0\n")));
  const uint32_t spoken = Manager().lines_spoken;
  VOEventPayload empty = About(CrcStringConst("Empty"), leader.GetTeam(), nullptr);
  Manager().OnVOMessage(empty);
  EXPECT_EQ(Manager().lines_spoken, spoken);
  leader.actor_flags &= ~kActorActive;
  VOEventPayload plain = About(CrcStringConst("Plain"), leader.GetTeam(), nullptr);
  Manager().OnVOMessage(plain);
  EXPECT_EQ(Manager().lines_spoken, spoken);
}

TEST_F(VOPlaybackTest, TheSoldierNameLineSpeaksTheObjectsNameAndTheTextOtherwise) {
  CAISoldier& speaker = Recruit("speaker", kAlpha);
  CAISoldier& object = Recruit("object", kAlpha);
  // The object's record names him and his voice apart: the line is his
  // name, never the voice he speaks in.
  CHumanDescription record;
  std::snprintf(record.character_name, sizeof record.character_name, "%s", "Keller");
  record.SetSpeakerName("radioman");
  auto* body = dynamic_cast<CHuman*>(object.GetUnit());
  ASSERT_NE(body, nullptr);
  body->SetDescription(&record);
  char out[CVOLine::kSoundNameSize];
  for (const char* mark : {"*soldiername", "*SoldierName", "*SOLDIERNAME"}) {
    ResolveVOSoundName(out, mark, &object, &speaker);
    EXPECT_STREQ(out, "Keller") << mark;
  }
  // Only the whole mark is replaced.
  ResolveVOSoundName(out, "*SoldierNames", &object, &speaker);
  EXPECT_STREQ(out, "*SoldierNames");
  ResolveVOSoundName(out, "*SoldierName", nullptr, &speaker);
  EXPECT_STREQ(out, "*SoldierName");
  // An object without a record has no name text to speak.
  body->SetDescription(nullptr);
  ResolveVOSoundName(out, "*SoldierName", &object, &speaker);
  EXPECT_STREQ(out, "");
  // With face data that lacks the plain line and has the ".u" variant, the
  // variant is spoken; a line it has stays plain.
  LipSyncEntry variant;
  variant.line_hash = CrcString(0, "vo_soldier_hello.u");
  AddLipSyncTrack(variant);
  LipSyncEntry plain;
  plain.line_hash = CrcString(0, "vo_soldier_known");
  AddLipSyncTrack(plain);
  ResolveVOSoundName(out, "Hello", nullptr, &speaker);
  EXPECT_STREQ(out, "Hello.u");
  ResolveVOSoundName(out, "known", nullptr, &speaker);
  EXPECT_STREQ(out, "known");
  ResolveVOSoundName(out, "missing", nullptr, &speaker);
  EXPECT_STREQ(out, "missing");
  ClearLipSyncTracks();
}

TEST_F(VOPlaybackTest, TheStimulusBroadcastReachesEveryEventAboutTheCoresSoldier) {
  CAISoldier& soldier = Recruit("soldier_a", kAlpha);
  ASSERT_TRUE(Load(Table("Music,100,0,0,0,0,0,Hit:2\nOther,100,0,0,0,0,0,Hit:3;Miss:1\n", "")));
  CCore core(0, &soldier);
  Manager().UpdateVOLineTimers(&core, CrcStringConst("Hit"));
  EXPECT_FLOAT_EQ(Manager().FindEventByName("Music")->accumulator, 2.0f);
  EXPECT_FLOAT_EQ(Manager().FindEventByName("Other")->accumulator, 3.0f);
  EXPECT_EQ(Manager().FindEventByName("Other")->payload.subject, CSerializable::GetId(soldier.GetUnit()));
  // Without a core no unit is stimulated.
  Manager().UpdateVOLineTimers(nullptr, CrcStringConst("Hit"));
  EXPECT_FLOAT_EQ(Manager().FindEventByName("Music")->accumulator, 2.0f);
  // The music reads the intensity event's level.
  ASSERT_TRUE(Load(Table("InteractiveMusic_Intensity,40,0,0,0,0,0,Hit:10\n", "")));
  Manager().UpdateVOLineTimers(&core, CrcStringConst("Hit"));
  VOEventLevel level;
  ASSERT_TRUE(FindVOEventLevel(kVONameMusicIntensity.hash, &level));
  EXPECT_FLOAT_EQ(level.accumulator, 10.0f);
  EXPECT_FLOAT_EQ(level.threshold, 40.0f);
  EXPECT_FALSE(FindVOEventLevel(CrcStringConst("absent"), &level));
}

}  // namespace
