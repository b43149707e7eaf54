// Voice messages: recording into the message list's buffer, playing it,
// stopping, and one sent through the game's own service and played by its
// recipient; all on the headless voice library.
#include <gtest/gtest.h>

#include <string>

#include "core/memory/voice_busy.h"
#include "net/net_session.h"
#include "online/message_list.h"
#include "online/signed_in_service_test.h"
#include "online/voice_chat.h"
#include "platform/clock/clock.h"
#include "platform/voice/headless_voice.h"
#include "platform/voice/voice_message_format.h"

namespace {

// The program's voice chat with an engine of a library of the test's own.
class VoiceEngineOf {
 public:
  // The chat is the program's single instance, so the constructor stops whatever ran on it before
  // pointing it at this object's library. A constructor cannot report failure, so the result of
  // Create (0 on success) is kept for created(), which a test asserts before it uses the engine.
  VoiceEngineOf() : chat_(CVoiceChat::Get()) {
    chat_.Stop();
    chat_.library = &library_;
    const uint32_t block[9] = {8, 1, 8, 0, 0, 3, 10, 0, 0};
    chat_.notify.accepting = 1;
    created_ = chat_.engine.Create(library_, block, &chat_.notify, 0) == 0;
  }
  // The engine is stopped and released while library_ still exists, because members die only after
  // this body has run. The busy flag is shared too, and clearing it keeps one test's message from
  // showing as busy in the next.
  ~VoiceEngineOf() {
    chat_.Stop();
    chat_.engine.Release();
    chat_.library = nullptr;
    SetVoiceBusy(false);
  }
  bool created() const { return created_; }
  platform::HeadlessVoiceDevice& Device() { return library_.Device(); }
  CVoiceEngine& Engine() { return chat_.engine; }
  // Runs `frames` 20 ms steps of the engine on the manual clock.
  void Run(platform::ManualClock& clock, int frames) {
    for (int i = 0; i < frames; ++i) {
      // Time moves before the step, so 25 frames are 500 ms of voice time and each step sees
      // exactly one new 20 ms frame.
      clock.AdvanceMs(20);
      chat_.engine.ProcessStep();
    }
  }

 private:
  CVoiceChat& chat_;
  platform::HeadlessVoiceLibrary library_;
  bool created_ = false;
};

// Time stands still here except in VoiceEngineOf::Run, which makes frame counts exact. The message
// list belongs to the online manager and outlives each test, so its voice buffer is freed on both
// sides of a test.
class VoiceMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetClock(&clock_);
    list_.FreeVoiceBuffer();
  }
  void TearDown() override {
    list_.FreeVoiceBuffer();
    // clock_ dies with the fixture, so the earlier clock has to be back before then or the program
    // would hold a dangling pointer.
    platform::SetClock(previous_);
  }
  platform::ManualClock clock_{1000};
  platform::IClock* previous_ = nullptr;
  CMessageList& list_ = COnlineManager::Get().messages;
};

// No VoiceEngineOf is built, so there is no engine to use. A refused recording must not leave a
// buffer behind, and playing or stopping must neither crash nor raise a flag.
TEST_F(VoiceMessageTest, WithoutTheEngineNothingIsRecordedOrPlayed) {
  CVoiceChat::Get().Stop();
  EXPECT_FALSE(list_.RecordVoice());
  EXPECT_EQ(list_.voice_buffer, nullptr);
  list_.PlayVoice();
  list_.StopVoice();
  EXPECT_EQ(CVoiceChat::Get().engine.playing, 0u);
  EXPECT_FALSE(IsVoiceBusy());
}

TEST_F(VoiceMessageTest, RecordingEndsAtItsLimitWithTheRecordedLength) {
  VoiceEngineOf voice;
  ASSERT_TRUE(voice.created());
  voice.Device().SetCommunicator(0, true);
  voice.Device().Talk(0, 100);
  ASSERT_TRUE(list_.RecordVoice(400));
  EXPECT_TRUE(IsVoiceBusy());
  EXPECT_EQ(voice.Engine().recording, 1u);
  EXPECT_TRUE(voice.Device().MicrophoneOpen(0));
  // The limit of 400 ms is 400 / 20 = 20 frames; the 5 extra steps give the engine time to report
  // the end.
  voice.Run(clock_, 25);
  EXPECT_EQ(voice.Engine().recording, 0u) << "the end report stops it";
  EXPECT_FALSE(IsVoiceBusy());
  EXPECT_FALSE(voice.Device().MicrophoneOpen(0)) << "the microphone closes with the message";
  // The engine ended this recording by itself, without a StopVoice, so the list is asked to take
  // over the length before voice_size is compared.
  list_.TakeRecordedLength();
  EXPECT_EQ(list_.voice_size, platform::VoiceMessageLength(20));
  // Without a headset the message plays on the speakers.
  voice.Device().SetCommunicator(0, false);
  list_.PlayVoice();
  EXPECT_EQ(voice.Engine().playing, 1u);
  EXPECT_EQ(voice.Engine().speakers_flag, 1u);
  voice.Run(clock_, 25);
  EXPECT_EQ(voice.Engine().playing, 0u);
  EXPECT_EQ(voice.Device().Output(platform::kVoiceSpeakersOutput).frames, 20u);
  EXPECT_FALSE(IsVoiceBusy());
}

TEST_F(VoiceMessageTest, RecordingWhilePlayingStopsThePlaybackAndTakesAFreshBuffer) {
  VoiceEngineOf voice;
  ASSERT_TRUE(voice.created());
  voice.Device().SetCommunicator(0, true);
  voice.Device().Talk(0, 100);
  ASSERT_TRUE(list_.RecordVoice(200));
  // 200 ms are 10 frames, so 12 steps finish the first message. The playback below gets only 2
  // steps and is therefore still running when the second recording starts.
  voice.Run(clock_, 12);
  list_.PlayVoice();
  ASSERT_EQ(voice.Engine().playing, 1u);
  EXPECT_EQ(voice.Engine().speakers_flag, 0u) << "a headset: played on it";
  voice.Run(clock_, 2);
  ASSERT_TRUE(list_.RecordVoice());
  EXPECT_EQ(voice.Engine().playing, 0u);
  EXPECT_EQ(voice.Engine().recording, 1u);
  // During a recording voice_size is the buffer's whole capacity; it shrinks to the measured
  // length when the recording ends, here to that of 3 frames.
  EXPECT_EQ(list_.voice_size, CMessageList::kVoiceBytes);
  EXPECT_EQ(list_.voice_buffer[0], 0) << "the fresh buffer is zeroed";
  // A stop ends it within the bounded steps; the header holds what was made.
  voice.Run(clock_, 3);
  list_.StopVoice();
  EXPECT_EQ(voice.Engine().recording, 0u);
  EXPECT_FALSE(IsVoiceBusy());
  EXPECT_EQ(list_.voice_size, platform::VoiceMessageLength(3));
}

TEST_F(VoiceMessageTest, AStopWhileNothingRunsAnswers0AndAChatStopEndsAMessage) {
  VoiceEngineOf voice;
  ASSERT_TRUE(voice.created());
  // A stop with nothing to end counts as success. Both flags are unsigned, so their sum is 0 only
  // if each of them is 0.
  EXPECT_EQ(voice.Engine().StopVoiceMessage(), 0);
  EXPECT_EQ(voice.Engine().recording + voice.Engine().playing, 0u);
  voice.Device().SetCommunicator(0, true);
  ASSERT_TRUE(list_.RecordVoice());
  ASSERT_TRUE(IsVoiceBusy());
  // This stop also takes the engine down, as created shows. The destructor of VoiceEngineOf stops
  // the chat once more, so a second stop has to be harmless.
  CVoiceChat::Get().Stop();
  EXPECT_FALSE(IsVoiceBusy());
  EXPECT_EQ(voice.Engine().recording, 0u);
  EXPECT_EQ(voice.Engine().created, 0u);
  // Playing a message that holds no voice does nothing.
  list_.FreeVoiceBuffer();
  list_.PlayVoice();
  EXPECT_EQ(voice.Engine().playing, 0u);
}

// A sign-out while a message is recorded or played ends it: no flag stays
// set, the microphone closes, and what was recorded stays measured.
TEST_F(VoiceMessageTest, ASignOutEndsTheRecordingOrPlaybackAndLeavesNoFlagSet) {
  // Each pass builds and destroys its own engine, so the playing pass inherits nothing from the
  // recording pass.
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "recording");
    VoiceEngineOf voice;
    ASSERT_TRUE(voice.created());
    voice.Device().SetCommunicator(0, true);
    voice.Device().Talk(0, 100);
    // The limit of 2000 ms is 100 frames, so after 10 steps the recording is still under way with
    // 10 frames made.
    ASSERT_TRUE(list_.RecordVoice(2000));
    voice.Run(clock_, 10);
    if (playing) {
      list_.StopVoice();
      list_.PlayVoice();
      ASSERT_EQ(voice.Engine().playing, 1u);
    }
    ASSERT_TRUE(IsVoiceBusy());
    // No engine step runs between the sign-out and the checks, so the flags have to be down by the
    // time SignOut returns.
    COnlineManager::Get().sign_in.SignOut();
    EXPECT_EQ(voice.Engine().recording, 0u);
    EXPECT_EQ(voice.Engine().playing, 0u);
    EXPECT_FALSE(IsVoiceBusy());
    EXPECT_FALSE(voice.Device().MicrophoneOpen(0));
    // The length is 10 frames either way: the sign-out measures it in the recording pass,
    // StopVoice did so before the playback in the other.
    EXPECT_EQ(list_.voice_size, platform::VoiceMessageLength(10));
    list_.FreeVoiceBuffer();
  }
}

TEST_F(VoiceMessageTest, ARefusedPlaybackPutsThePortsModeBackAndIsNotBusy) {
  VoiceEngineOf voice;
  ASSERT_TRUE(voice.created());
  CVoiceEngine& engine = voice.Engine();
  // The port is put in chat mode first so that a restored mode can be told from the idle value
  // that mode starts with below.
  ASSERT_EQ(engine.handle->SetPortMode(0, platform::kVoiceModeChat), 0);
  // A zeroed buffer holds no voice message: the engine refuses it.
  ASSERT_NE(list_.TakeVoiceBuffer(), nullptr);
  list_.voice_size = 100;
  list_.PlayVoice();
  EXPECT_EQ(engine.playing, 0u);
  EXPECT_FALSE(IsVoiceBusy());
  uint32_t mode = platform::kVoiceModeIdle;
  ASSERT_EQ(engine.handle->GetPortMode(0, &mode), 0);
  EXPECT_EQ(mode, platform::kVoiceModeChat);
}

// These tests need accounts and the service. The manual clock is installed only around the voice
// steps, so signing in and pumping run on the ordinary clock.
class VoiceMessageServiceTest : public SignedInServiceTest {};

TEST_F(VoiceMessageServiceTest, AliceSendsARecordedVoiceMessageBobOpensAndPlaysIt) {
  COnlineManager& online = COnlineManager::Get();
  CMessageList& list = online.messages;
  platform::ManualClock clock(1000);
  {
    ASSERT_TRUE(SignIn("alice"));
    CFriendList& friends = online.GetFriendsList();
    ASSERT_TRUE(PumpUntil([&] { return friends.count == 2; }));
    // This engine lives until the end of the block and is gone before bob's is built; both would
    // otherwise drive the one CVoiceChat.
    VoiceEngineOf voice;
    ASSERT_TRUE(voice.created());
    voice.Device().SetCommunicator(0, true);
    voice.Device().Talk(0, 200);
    platform::IClock* previous = platform::SetClock(&clock);
    ASSERT_TRUE(list.RecordVoice(1000));
    // 1000 ms are 50 frames, and 60 steps run past the limit, so the recording ends by itself
    // before the message is composed.
    voice.Run(clock, 60);
    platform::SetClock(previous);
    ASSERT_EQ(voice.Engine().recording, 0u);
    OnlineUser bob;
    online.GetFriendUser(bob, online.FindFriendByName("bob"));
    list.Compose(bob, CMessageList::kKindPlain, u"hear this", 0);
    list.Send();
    ASSERT_TRUE(PumpUntil([&] { return list.send_state != CMessageList::kSendIdle; }));
    EXPECT_EQ(list.send_state, CMessageList::kSent);
    online.SignOut();
  }
  const uint32_t recorded = platform::VoiceMessageLength(50);
  // The text is 9 characters and a terminator in UTF-16, 10 x 2 = 20 bytes. The voice part must be
  // the length of 50 frames, not the whole buffer.
  EXPECT_NE(service_.Log().find("(type 1, 20 text bytes, " + std::to_string(recorded) + " voice bytes)"),
            std::string::npos)
      << service_.Log();

  ASSERT_TRUE(SignIn("bob"));
  online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return list.count >= 1; }));
  VoiceEngineOf voice;
  ASSERT_TRUE(voice.created());
  list.OpenMessage(0);
  // UpdateRead has to be called on each round to move the read along. States from kReadingDetails
  // up count as still reading; a lower one only means that it is over, so kReady is asserted
  // separately.
  ASSERT_TRUE(PumpUntil([&] {
    list.UpdateRead();
    return list.read_state < CMessageList::kReadingDetails;
  }));
  ASSERT_EQ(list.read_state, CMessageList::kReady);
  ASSERT_EQ(list.voice_size, recorded);
  platform::IClock* previous = platform::SetClock(&clock);
  list.PlayVoice();
  EXPECT_EQ(voice.Engine().playing, 1u);
  voice.Run(clock, 60);
  platform::SetClock(previous);
  EXPECT_EQ(voice.Engine().playing, 0u);
  EXPECT_EQ(voice.Device().Output(platform::kVoiceSpeakersOutput).frames, 50u);
  // Silent frames would satisfy the count above, so the mean energy per frame is checked as well.
  EXPECT_GT(voice.Device().Output(platform::kVoiceSpeakersOutput).energy / 50.0f, 0.0005f) << "the tone is heard";
}

}  // namespace
