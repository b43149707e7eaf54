/*
 * Drives a codec-based voice engine on a headless device, under a clock that the tests move by
 * hand. A fixture creates the engine through the library, attaches a communicator to port 0 and
 * registers a recorder for the callbacks. Capture, playback and reports depend on the engine's
 * step, so a test advances the clock, steps, and then reads the recorder, the talker statistics or
 * the device's output counters. Frames captured from the local talker are later submitted as those
 * of a remote one. Two tests need no engine and check the codec and the message header alone.
 */
#include "platform/voice/codec_voice_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/voice/headless_voice.h"
#include "platform/voice/tone_fixture.h"
#include "platform/voice/voice_codec.h"
#include "platform/voice/voice_message_format.h"

namespace {

using namespace platform;

// Records what the engine calls back.
struct RecordingNotify final : IVoiceNotify {
  int32_t OnLocalVoiceData(uint32_t port, uint32_t size, const uint8_t* frame) override {
    // Copies the bytes, so a test can submit a captured frame again long after this callback has
    // returned.
    frames.emplace_back(frame, frame + size);
    ports.push_back(port);
    return 0;
  }
  int32_t OnCommunicatorStatus(uint32_t port, uint32_t status) override {
    // Packs port and status into one number: status 1 on port 0 is stored as 1, on port 2 it would
    // be 21.
    statuses.push_back(port * 10 + status);
    return 0;
  }
  int32_t OnVoiceMessageStop() override {
    ++stops;
    return 0;
  }
  int32_t OnVoiceMessageClear() override {
    ++clears;
    return 0;
  }
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint32_t> ports;
  std::vector<uint32_t> statuses;
  int stops = 0;
  int clears = 0;
};

class VoiceEngineTest : public ::testing::Test {
 protected:
  // Installs the manual clock before the engine is created. The communicator is attached before
  // the closing step, and the tests begin with no status in the recorder.
  void SetUp() override {
    previous_ = SetClock(&clock_);
    const uint32_t block[9] = {8, 1, 8, 0, 0, 3, 10, 0, 0};
    IVoiceEngine* made = nullptr;
    ASSERT_EQ(library_.CreateEngine(block, 9, &made), kVoiceOk);
    engine_ = library_.Engine();
    ASSERT_EQ(made, engine_);
    engine_->RegisterNotify(&notify_);
    for (uint32_t mode : {kVoiceModeLoopback, kVoiceModeChat, kVoiceModeMessage}) engine_->EnableMode(mode);
    library_.Device().SetCommunicator(0, true);
    ASSERT_EQ(engine_->RegisterLocalTalker(0), kVoiceOk);
    engine_->ProcessStep();  // the first step only takes the time
  }
  // Releases the engine while the manual clock and the recorder it was given still exist; the
  // previous clock comes back after that.
  void TearDown() override {
    library_.ReleaseEngine(engine_);
    SetClock(previous_);
  }
  // Runs `frames` 20 ms frames, one step each.
  void Run(uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) {
      // The clock has to move before the step, because a step without elapsed time captures
      // nothing.
      clock_.AdvanceMs(kVoiceFrameMs);
      engine_->ProcessStep();
    }
  }

  ManualClock clock_{1000};
  IClock* previous_ = nullptr;
  HeadlessVoiceLibrary library_;
  CodecVoiceEngine* engine_ = nullptr;
  RecordingNotify notify_;
};

// Encodes with one codec object and decodes with another, as a sender and a receiver would.
TEST(VoiceCodecTest, TheToneSurvivesCodec2AndSilenceStaysSilent) {
  VoiceCodec encoder;
  VoiceCodec decoder;
  ASSERT_TRUE(encoder.Ok());
  float tone_energy = 0.0f;
  for (int frame = 0; frame < 20; ++frame) {
    int16_t in[kVoiceFrameSamples];
    // The start sample grows by one frame length per pass, so the tone continues across frame
    // borders without a jump in phase.
    FillToneFixture(static_cast<uint64_t>(frame) * kVoiceFrameSamples, in, kVoiceFrameSamples);
    uint8_t bytes[kVoiceCodecBytes];
    int16_t out[kVoiceFrameSamples];
    ASSERT_TRUE(encoder.Encode(in, bytes));
    ASSERT_TRUE(decoder.Decode(bytes, out));
    // Codec2 carries state from frame to frame, so the first four frames, while it settles, are
    // left out. Frames 4 to 19 remain, hence the division by 16.
    if (frame >= 4) tone_energy = tone_energy + FrameEnergy(out, kVoiceFrameSamples);
  }
  EXPECT_GT(tone_energy / 16.0f, CodecVoiceEngine::kActivityEnergy);
  int16_t silence[kVoiceFrameSamples] = {};
  EXPECT_EQ(FrameEnergy(silence, kVoiceFrameSamples), 0.0f);
}

// A sound header has version 1, at least one frame, a length of 8 header bytes plus 8 per frame,
// and a length that fits the buffer: three frames give 8 + 3 x 8 = 32. The reader returns null for
// a sound header and something else for a refused one.
TEST(VoiceMessageFormatTest, UntrustedHeadersByCase) {
  struct Case {
    const char* name;
    uint16_t version;
    uint16_t frames;
    uint32_t length;
    size_t size;
    bool sound;
  };
  const Case cases[] = {
      {"a sound message", 1, 3, 32, 40, true},
      {"exactly filling its buffer", 1, 3, 32, 32, true},
      {"another version", 2, 3, 32, 40, false},
      {"no frames", 1, 0, 8, 40, false},
      {"a length that is not its frames'", 1, 3, 40, 40, false},
      {"frames past the buffer", 1, 100, 808, 40, false},
      {"the largest count, past the buffer", 1, 0xFFFF, 8 + 0xFFFFu * 8, 18842, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.size < 8 ? 8 : c.size, 0);
    VoiceMessageHeader header;
    header.version = c.version;
    header.frames = c.frames;
    header.recorded_length = c.length;
    WriteVoiceMessageHeader(header, bytes.data());
    VoiceMessageHeader read;
    EXPECT_EQ(ReadVoiceMessageHeader(bytes.data(), c.size, &read) == nullptr, c.sound) << c.name;
    if (c.sound) {
      EXPECT_EQ(read.frames, c.frames) << c.name;
    }
  }
  uint8_t four[4] = {1, 0, 1, 0};
  // Four bytes cannot hold the 8-byte header, so the size alone must cause the refusal.
  EXPECT_NE(ReadVoiceMessageHeader(four, sizeof four, nullptr), nullptr);
  // (18842 - 8) / 8 is 2354.25, rounded down to whole frames.
  EXPECT_EQ(VoiceMessageCapacity(18842), 2354u);
}

// Elapsed time, not the number of steps, decides how many frames are captured. The ten frames of
// talk are used up as 1 + 3 + 6, so the last ten steps add just six.
TEST_F(VoiceEngineTest, ChatCaptureIsTimeDrivenAndSendsOnlySpeech) {
  ASSERT_EQ(engine_->SetPortMode(0, kVoiceModeChat), kVoiceOk);
  EXPECT_TRUE(library_.Device().MicrophoneOpen(0));
  Run(5);
  EXPECT_TRUE(notify_.frames.empty()) << "silence is not sent";
  library_.Device().Talk(0, 10);
  // Steps without time passing capture nothing more.
  clock_.AdvanceMs(kVoiceFrameMs);
  engine_->ProcessStep();
  engine_->ProcessStep();
  engine_->ProcessStep();
  ASSERT_EQ(notify_.frames.size(), 1u);
  // 60 ms in one step: three frames.
  clock_.AdvanceMs(3 * kVoiceFrameMs);
  engine_->ProcessStep();
  ASSERT_EQ(notify_.frames.size(), 4u);
  Run(10);
  ASSERT_EQ(notify_.frames.size(), 10u) << "the talk lasted ten frames";
  for (size_t i = 0; i < notify_.frames.size(); ++i) {
    ASSERT_EQ(notify_.frames[i].size(), kVoiceCellBytes);
    // The silent frames before the talk used up no sequence numbers, so the first frame sent
    // carries 0.
    EXPECT_EQ(notify_.frames[i][8], static_cast<uint8_t>(i)) << "sequence byte";
    EXPECT_EQ(notify_.frames[i][9], 0) << "reserved byte";
    EXPECT_EQ(notify_.ports[i], 0u);
  }
  // Back to idle: the microphone closes.
  engine_->SetPortMode(0, kVoiceModeIdle);
  EXPECT_FALSE(library_.Device().MicrophoneOpen(0));
}

// Captures 40 frames on the local port, then feeds the first 20 back under a remote talker's id.
// The later parts rely on the earlier ones, since the statistics add up over the whole test.
TEST_F(VoiceEngineTest, ARemoteTalkerIsDecodedPlayedOnItsOutputAndTalkingOver200Ms) {
  const VoiceTalkerId bob{0x0A00000200000000ull, 0};
  ASSERT_EQ(engine_->SetPortMode(0, kVoiceModeChat), kVoiceOk);
  library_.Device().Talk(0, 40);
  Run(40);
  ASSERT_EQ(notify_.frames.size(), 40u);
  EXPECT_EQ(engine_->SubmitFrame(bob, notify_.frames[0].data(), kVoiceCellBytes), kVoiceFail) << "not registered";
  ASSERT_EQ(engine_->RegisterRemoteTalker(bob), kVoiceOk);
  ASSERT_EQ(engine_->SetPlaybackPriority(bob, kVoiceSpeakersOutput, kVoicePriorityPlay), kVoiceOk);
  EXPECT_FALSE(engine_->IsTalking(bob));
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(engine_->SubmitFrame(bob, notify_.frames[i].data(), kVoiceCellBytes), kVoiceOk);
    // One step per submitted frame keeps the jitter buffer from filling up.
    Run(1);
  }
  EXPECT_TRUE(engine_->IsTalking(bob));
  VoiceTalkerStats stats;
  ASSERT_TRUE(engine_->TalkerStats(bob, &stats));
  EXPECT_EQ(stats.frames_submitted, 20u);
  // The bound of 19 allows for one submitted frame that is not decoded yet.
  EXPECT_GE(stats.frames_decoded, 19u);
  EXPECT_GE(library_.Device().Output(kVoiceSpeakersOutput).frames, 19u);
  EXPECT_EQ(library_.Device().Output(0).frames, 0u) << "not routed to the headset";
  // 200 ms without frames: quiet again.
  Run(11);
  // Eleven frames are 220 ms, just past the 200 ms limit.
  EXPECT_FALSE(engine_->IsTalking(bob));
  // A full jitter buffer drops its oldest frames.
  for (int i = 0; i < 20; ++i) engine_->SubmitFrame(bob, notify_.frames[i].data(), kVoiceCellBytes);
  ASSERT_TRUE(engine_->TalkerStats(bob, &stats));
  EXPECT_EQ(stats.frames_dropped, 4u);
  EXPECT_EQ(engine_->SubmitFrame(bob, notify_.frames[0].data(), 7), kVoiceInvalidArgument) << "a short frame";
}

TEST_F(VoiceEngineTest, CommunicatorChangesAreReportedFromTheStep) {
  library_.Device().SetCommunicator(0, false);
  engine_->ProcessStep();
  library_.Device().SetCommunicator(0, true);
  engine_->ProcessStep();
  engine_->ProcessStep();
  // Removal gives 1 and insertion gives 0; the third step saw no change and adds nothing.
  EXPECT_EQ(notify_.statuses, (std::vector<uint32_t>{1, 0}));
  VoiceCommunicatorStatus status;
  ASSERT_EQ(engine_->GetCommunicatorStatus(0, &status), kVoiceOk);
  EXPECT_EQ(status.words[0], 0u);
  // Port 2 has no communicator, which is an ordinary answer with a nonzero word, while port 4 is
  // refused as an argument.
  ASSERT_EQ(engine_->GetCommunicatorStatus(2, &status), kVoiceOk);
  EXPECT_NE(status.words[0], 0u);
  EXPECT_EQ(engine_->GetCommunicatorStatus(4, &status), kVoiceInvalidArgument);
}

TEST_F(VoiceEngineTest, AMessageIsRecordedToItsLimitAndPlayedBack) {
  std::vector<uint8_t> buffer(18842, 0);
  EXPECT_EQ(engine_->RecordMessage(0, 1000, 18842, buffer.data()), kVoiceFail) << "the port is not in message mode";
  ASSERT_EQ(engine_->SetPortMode(0, kVoiceModeMessage), kVoiceOk);
  library_.Device().Talk(0, 100);
  ASSERT_EQ(engine_->RecordMessage(0, 200, 18842, buffer.data()), kVoiceOk);
  EXPECT_EQ(engine_->RecordMessage(0, 200, 18842, buffer.data()), kVoiceFail) << "one operation at a time";
  // Ten steps cover the recording; the two extra ones leave time for the report and would reveal a
  // second one.
  Run(12);
  // Ten frames (200 ms), then the end is reported once.
  EXPECT_EQ(notify_.stops, 1);
  VoiceMessageHeader header;
  ASSERT_EQ(ReadVoiceMessageHeader(buffer.data(), buffer.size(), &header), nullptr);
  EXPECT_EQ(header.frames, 10u);
  // 8 header bytes + 10 frames x 8 = 88. The bytes after that must still be the zeros the buffer
  // was created with.
  EXPECT_EQ(header.recorded_length, 88u);
  EXPECT_TRUE(std::all_of(buffer.begin() + 88, buffer.end(), [](uint8_t b) { return b == 0; }));

  ASSERT_EQ(engine_->PlayMessage(0, header.recorded_length, buffer.data(), 1), kVoiceOk);
  Run(12);
  EXPECT_EQ(library_.Device().Output(kVoiceSpeakersOutput).frames, 10u);
  EXPECT_GT(library_.Device().Output(kVoiceSpeakersOutput).energy / 10.0f, CodecVoiceEngine::kActivityEnergy);
  EXPECT_EQ(notify_.stops, 2);

  // A stop is reported as a clear in the next step.
  ASSERT_EQ(engine_->PlayMessage(0, header.recorded_length, buffer.data(), 0), kVoiceOk);
  // No step runs between play and stop, so the stop arrives before the message has been stepped at
  // all.
  ASSERT_EQ(engine_->StopMessage(0), kVoiceOk);
  engine_->ProcessStep();
  EXPECT_EQ(notify_.clears, 1);
  // A message whose header lies about its frames is refused.
  buffer[2] = 0xFF;
  // The length is still 88, which fits ten frames, but the changed count no longer agrees with it.
  EXPECT_EQ(engine_->PlayMessage(0, header.recorded_length, buffer.data(), 0), kVoiceInvalidArgument);
}

TEST_F(VoiceEngineTest, TheTalkerTableHoldsItsCapacity) {
  for (uint32_t i = 0; i < 8; ++i)
    EXPECT_EQ(engine_->RegisterRemoteTalker({uint64_t{i + 1} << 32, 0}), kVoiceOk) << i;
  // This succeeds although the table is full: the flag 4 is ignored in the comparison, so the id
  // matches the first talker and needs no new entry.
  EXPECT_EQ(engine_->RegisterRemoteTalker({uint64_t{1} << 32, 4}), kVoiceOk) << "flags beyond the low two bits";
  EXPECT_EQ(engine_->RegisterRemoteTalker({uint64_t{9} << 32, 0}), kVoiceFail);
  EXPECT_EQ(engine_->UnregisterRemoteTalker({uint64_t{3} << 32, 0}), kVoiceOk);
  EXPECT_EQ(engine_->UnregisterRemoteTalker({uint64_t{3} << 32, 0}), kVoiceFail);
  // The talker refused above fits now, because removing talker 3 freed one place.
  EXPECT_EQ(engine_->RegisterRemoteTalker({uint64_t{9} << 32, 0}), kVoiceOk);
  EXPECT_EQ(engine_->SetPlaybackPriority({uint64_t{9} << 32, 0}, 5, 0), kVoiceInvalidArgument);
}

}  // namespace
