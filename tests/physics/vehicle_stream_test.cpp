// Recorded drives: the ".stream" reader over files the data tool's writer
// makes (and over cut and broken ones), and the stream player on a rig over
// flat ground: the sample clock, the poses it drives to, the snap back, the
// preview, its saved share and its end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/vehicle_stream_writer.h"
#include "core/files/mounted_text_file.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "physics/vehicle_rig_runtime_fixture.h"
#include "physics/vehicle_stream.h"
#include "physics/vehicle_stream_player.h"
#include "platform/physics/kit_body.h"

namespace {

using kit::Vec3;

// Sample i of a straight run along +x, 0.1 m a sample, from (0, 0.8, 0).
VehicleStreamSample RunSample(int i) {
  // Position and steering both tell which sample this is: x is the index in tenths of a metre
  // (sample 20 lies at 2 m), and the steering steps through -3 to 3 with a period of seven, so
  // neighbouring samples differ and a blend of two can be told from either.
  VehicleStreamSample s;
  s.position = {0.1f * static_cast<float>(i), 0.8f, 0.0f};
  s.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
  s.command = DriveCommand::Make(i % 7 - 3, 10, false, false);
  s.steering = s.command.SteeringInput();
  return s;
}

std::vector<VehicleStreamSample> StraightRun(int count) {
  std::vector<VehicleStreamSample> samples;
  for (int i = 0; i < count; ++i) samples.push_back(RunSample(i));
  return samples;
}

// Gives a test's bytes a bit buffer of its own to read from. They go in through Data(), not
// through the buffer's write calls, so the position stays at bit 0 and the first read starts at
// the file's head. The copy also lets a caller pass a temporary list.
struct StreamOver {
  explicit StreamOver(const std::vector<uint8_t>& bytes) : buffer(bytes.size()) {
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), buffer.Data());
  }
  CBitBuffer buffer;
};

TEST(VehicleStreamReader, HeadersGiveTheVersionAndAFileWithoutOneIsVersionZeroFromItsFirstBit) {
  struct Case {
    int written;
    uint32_t first_sample_bit;
  } cases[] = {{0, 0}, {1, 48}, {2, 32}, {3, 32}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = WriteVehicleStream(c.written, StraightRun(2));
    // The bytes are pinned for the newest version: a round trip alone would still pass if the
    // writer and the reader changed the header together, while recordings already made would stop
    // reading.
    if (c.written == 3) {
      ASSERT_GE(bytes.size(), 4u);
      EXPECT_EQ(bytes[0], 0x34);
      EXPECT_EQ(bytes[1], 0x52);
      EXPECT_EQ(bytes[2], 0x54);
      EXPECT_EQ(bytes[3], 0x53);
    }
    StreamOver in(bytes);
    EXPECT_EQ(ReadVehicleStreamHeader(in.buffer), c.written);
    EXPECT_EQ(in.buffer.GetPosition(), c.first_sample_bit) << c.written;
    VehicleStreamSample s;
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(ReadVehicleStreamSample(in.buffer, c.written, &s)) << c.written << " sample " << i;
      EXPECT_EQ(s.position.x, RunSample(i).position.x);
      EXPECT_EQ(s.orientation.w, 1.0f);
      EXPECT_FLOAT_EQ(s.steering, RunSample(i).steering);
      // For versions 0 and 1 just the steering is compared; the whole packed command is expected
      // back from version 2 on.
      if (c.written >= 2) {
        EXPECT_EQ(s.command.Raw(), RunSample(i).command.Raw());
      }
    }
    // Whatever fills up the last byte must not read as a third sample. This matters in version 3,
    // where four 0 bits are a complete sample that repeats the one before.
    EXPECT_FALSE(ReadVehicleStreamSample(in.buffer, c.written, &s)) << c.written;
  }
  // A version-0 sample is 544 bits, 17 words.
  EXPECT_EQ(WriteVehicleStream(0, StraightRun(3)).size(), 3u * 68u);
}

TEST(VehicleStreamReader, AnAbsentFieldRepeatsTheSampleBeforeAndACueIsOnlyOnItsSample) {
  std::vector<VehicleStreamSample> samples = StraightRun(1);
  samples[0].cue = CrcStringConst("truck_horn");
  // The copy differs from the first sample in its cue alone, and that is then cleared, so none of
  // the four fields needs writing.
  samples.push_back(samples[0]);
  samples[1].cue = 0;
  const std::vector<uint8_t> bytes = WriteVehicleStream(3, samples);
  // The second sample is four presence bits, all 0.
  EXPECT_EQ(VehicleStreamSampleBits(3, samples[1], &samples[0]), 4u);
  StreamOver in(bytes);
  ASSERT_EQ(ReadVehicleStreamHeader(in.buffer), 3);
  VehicleStreamSample s;
  ASSERT_TRUE(ReadVehicleStreamSample(in.buffer, 3, &s));
  EXPECT_EQ(s.cue, CrcStringConst("truck_horn"));
  const uint32_t before = in.buffer.GetPosition();
  // The same s goes into both calls on purpose: a field whose presence bit is 0 keeps what s
  // already holds, so a caller must hand back the previous sample untouched. The cue is the
  // exception and is reset to 0, or the horn would sound again on each later sample.
  ASSERT_TRUE(ReadVehicleStreamSample(in.buffer, 3, &s));
  EXPECT_EQ(in.buffer.GetPosition() - before, 4u);
  EXPECT_EQ(s.cue, 0u);
  EXPECT_EQ(s.command.Raw(), samples[0].command.Raw());
  EXPECT_EQ(s.position.x, samples[0].position.x);
  EXPECT_EQ(s.position.y, 0.8f);
  EXPECT_EQ(s.orientation.w, 1.0f);
}

TEST(VehicleStreamReader, ACutOrBrokenSampleEndsTheStreamAndLeavesTheLastSample) {
  struct Case {
    const char* what;
    int version;
    size_t keep_bytes;  // of the second sample's file, 0: all
    bool poison;        // the second sample's x is not a number
  } cases[] = {
      {"v0 with 288 of 544 bits", 0, 68 + 36, false},
      {"v0 with 543 bits (a byte short)", 0, 68 + 67, false},
      {"v2 cut inside the position", 2, 4 + 31 + 8, false},
      {"v3 cut inside the position", 3, 4 + 31 + 8, false},
      {"v1 whose x is not a number", 1, 0, true},
      {"v3 whose x is not a number", 3, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<VehicleStreamSample> samples = StraightRun(2);
    if (c.poison) samples[1].position.x = std::nanf("");
    std::vector<uint8_t> bytes = WriteVehicleStream(c.version, samples);
    // The size counts from the start of the file, with the first sample and any header included.
    // In the first case 68 bytes are the whole of sample 0 and the other 36 are 288 bits of sample
    // 1. In the version 2 and 3 cases the 8 bytes at the end are fewer than the 12 that three
    // floats take.
    if (c.keep_bytes != 0) bytes.resize(c.keep_bytes);
    StreamOver in(bytes);
    ASSERT_EQ(ReadVehicleStreamHeader(in.buffer), c.version) << c.what;
    VehicleStreamSample s;
    ASSERT_TRUE(ReadVehicleStreamSample(in.buffer, c.version, &s)) << c.what;
    EXPECT_FALSE(ReadVehicleStreamSample(in.buffer, c.version, &s)) << c.what;
    // A failed read moves the position to the end, so a caller that tries again cannot pick up in
    // the middle of a sample and read shifted bits.
    EXPECT_EQ(in.buffer.GetPosition(), in.buffer.GetSize()) << c.what;
    // The output is still sample 0, whose x is 0. Had the failed read stored its fields as it
    // went, x would be 0.1 or not a number here.
    EXPECT_EQ(s.position.x, 0.0f) << c.what;
  }
  // Shorter than a header: version 0, and no sample.
  StreamOver tiny({0x34, 0x52});
  EXPECT_EQ(ReadVehicleStreamHeader(tiny.buffer), 0);
  VehicleStreamSample s;
  EXPECT_FALSE(ReadVehicleStreamSample(tiny.buffer, 0, &s));
  // A version-1 header without its 16 bits.
  StreamOver v1({0x46, 0x56, 0x53, 0x54, 0x00});
  EXPECT_EQ(ReadVehicleStreamHeader(v1.buffer), 1);
  EXPECT_EQ(v1.buffer.GetPosition(), v1.buffer.GetSize());
}

TEST(VehicleStreamReader, NamesStayInsideTheData) {
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {{"range_apc_run.stream", true}, {"drives/truck.stream", true}, {"", false},
               {"../truck.stream", false},     {"drives/../../x.stream", false}, {"/tmp/x.stream", false},
               {"\\x.stream", false},          {"D:vehicle.stream", false},      {"C:\\x.stream", false}};
  for (const auto& c : cases) EXPECT_EQ(IsAcceptableVehicleStreamName(c.name), c.accepted) << c.name;
  // The longest name is 255 characters, which is also the most that the 8-bit length before the
  // name in a player's saved share can count.
  EXPECT_TRUE(IsAcceptableVehicleStreamName(std::string(255, 'a').c_str()));
  EXPECT_FALSE(IsAcceptableVehicleStreamName(std::string(256, 'a').c_str()));
  EXPECT_FALSE(IsAcceptableVehicleStreamName(nullptr));
}

TEST(VehicleStreamSource, KeysBecomeSamplesAtThirtyASecondAndBadLinesNameTheirLine) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(CompileVehicleStreamSource("# a run\nversion 2\nkey 0 0 1 0 0 0 0\nkey 1 3 1 0 90 1 20\n", "run.txt",
                                         &bytes, &error))
      << error;
  StreamOver in(bytes);
  ASSERT_EQ(ReadVehicleStreamHeader(in.buffer), 2);
  std::vector<VehicleStreamSample> read;
  VehicleStreamSample s;
  while (ReadVehicleStreamSample(in.buffer, 2, &s)) read.push_back(s);
  // One second at thirty a second gives 30 steps, and with both ends that makes 31 samples; the
  // last falls exactly on the second key.
  ASSERT_EQ(read.size(), 31u);
  EXPECT_NEAR(read[15].position.x, 1.5f, 1e-5f);
  EXPECT_NEAR(read[30].position.x, 3.0f, 1e-5f);
  // A heading of 90 degrees is a turn about y, and a quaternion holds the sine of half the angle:
  // sin 45° = sqrt(0.5).
  EXPECT_NEAR(read[30].orientation.y, std::sqrt(0.5f), 1e-5f);
  EXPECT_EQ(read[30].command.Steering(), 60);
  // Positions are blended between keys but the command is held: sample 29 still has the first
  // key's throttle of 0, and the second key's command starts at sample 30.
  EXPECT_EQ(read[29].command.Throttle(), 0);
  // The third case repeats time 0 on its second key, so the times must rise from key to key as
  // well as start at 0; both breaches give the same message.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {{"version 4\n", "run.txt:1: the version is 0 to 3"},
             {"key 1 0 0 0 0 0 0\n", "run.txt:1: keys start at 0"},
             {"key 0 0 0 0 0 0 0\nkey 0 1 0 0 0 0 0\n", "run.txt:2: keys start at 0"},
             {"key 0 0 0 0 0 2 0\n", "run.txt:1: a key is"},
             {"wheel 0\n", "run.txt:1: unknown instruction 'wheel'"},
             {"# nothing\n", "run.txt: no key"}};
  for (const auto& c : bad) {
    EXPECT_FALSE(CompileVehicleStreamSource(c.text, "run.txt", &bytes, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// --- The player ---------------------------------------------------------------

class VehicleStreamPlayerTest : public VehicleRigRuntime {
 protected:
  void Mount(const char* name, const std::vector<uint8_t>& bytes) {
    // The string is built from a range because the recording holds zero bytes, at which a C string
    // would end.
    file_.Mount(name, std::string(bytes.begin(), bytes.end()));
  }
  // Building the player installs it on the rig, which owns it from then on, so the tests do not
  // delete it. The returned pointer is good just until the rig drops or replaces its controller.
  CVehicleStreamPlayer* Play(const std::vector<VehicleStreamSample>& samples, int version = 2) {
    Mount("run.stream", WriteVehicleStream(version, samples));
    auto* player = new CVehicleStreamPlayer(&rig_, "run.stream", true);
    EXPECT_TRUE(player->Installed());
    return player;
  }
  MountedTextFile file_;
};

TEST_F(VehicleStreamPlayerTest, AStreamThatDoesNotOpenTouchesNothingAndTheRigKeepsItsController) {
  rig_.DriveAlongPath({20.0f, 0.0f, 0.0f}, {});
  CVehicleController* drive = rig_.Controller();
  // An idle chassis and a lifted anchor are states that a started player would change, so a
  // constructor that touched the rig before its file had opened would show up below.
  chassis_->Deactivate();
  rig_.SetAnchored(false);
  for (const char* name : {"missing.stream", "../run.stream", "/run.stream"}) {
    auto* player = new CVehicleStreamPlayer(&rig_, name, false);
    EXPECT_FALSE(player->Installed()) << name;
    // A player that was not installed still belongs to whoever made it, and deleting it must leave
    // the rig's own controller in place.
    delete player;
    EXPECT_EQ(rig_.Controller(), drive) << name;
    EXPECT_EQ(chassis_->GetMotionType(), kit::MotionType::Dynamic) << name;
    EXPECT_FALSE(chassis_->IsActive()) << name;
    EXPECT_FALSE(rig_.Anchored()) << name;
  }
}

TEST_F(VehicleStreamPlayerTest, TheClockTakesOneOneAndTwoSamplesAtFortyFiveMillisecondsAndTheRigFollows) {
  CVehicleStreamPlayer* player = Play(StraightRun(60));
  EXPECT_EQ(rig_.Controller(), player);
  EXPECT_EQ(chassis_->GetMotionType(), kit::MotionType::Keyframed);
  // An update of 0.045 s is 1.35 sample periods and the remainder carries over: the totals are
  // 1.35, 2.7 and 4.05 periods, so 1, 2 and then 4 samples have been taken.
  const int expected[] = {1, 1, 2};
  for (int taken : expected) {
    rig_.Update(0.045f);
    EXPECT_EQ(player->SamplesLastUpdate(), taken);
  }
  // Four samples read (0 to 3), 0.0466 s over: between sample 3 and 4.
  const float t = player->Time() / player->Period();
  EXPECT_NEAR(player->TargetPosition().x, 0.3f + 0.1f * t, 1e-4f);
  const Vec3 at = chassis_->GetTransform().translation;
  EXPECT_NEAR(at.x, player->TargetPosition().x, 1e-4f);
  EXPECT_NEAR(at.y, 0.8f, 1e-4f);
  // Moving on to the next sample, 0.1 m a period; the steering as recorded.
  EXPECT_NEAR(chassis_->GetLinearVelocity().x, (0.4f - player->TargetPosition().x) / kVehicleStreamPeriod, 1e-2f);
  // The blended steering is cut towards zero to whole sixtieths, the steps a command can hold.
  // Samples 3 and 4 steer 0 and 1 steps, so the blend stays under one step and comes out as 0.
  EXPECT_NEAR(Input().steering, std::trunc((RunSample(3).steering * (1 - t) + RunSample(4).steering * t) * 60.0f) / 60.0f,
              1e-6f);
  // The recording has a throttle of 10, but the rig is given none: the player itself moves the
  // keyframed chassis.
  EXPECT_EQ(rig_.LastCommand().Throttle(), 0);
}

TEST_F(VehicleStreamPlayerTest, AChassisPushedSixMetresOffSnapsBackStill) {
  Play(StraightRun(60));
  rig_.Update(0.04f);
  auto* player = static_cast<CVehicleStreamPlayer*>(rig_.Controller());
  EXPECT_FALSE(player->SnappedLastUpdate());
  kit::Transform pushed = chassis_->GetTransform();
  pushed.translation.z += 6.0f;
  chassis_->SetTransform(pushed);
  // The sideways speed is there so that the snap has something to clear; if it put back the place
  // alone, the chassis would leave the path again at once.
  chassis_->SetLinearVelocity({0.0f, 0.0f, 9.0f});
  rig_.Update(0.04f);
  EXPECT_TRUE(player->SnappedLastUpdate());
  EXPECT_NEAR(chassis_->GetTransform().translation.z, 0.0f, 1e-5f);
  EXPECT_EQ(chassis_->GetLinearVelocity().z, 0.0f);
  EXPECT_EQ(chassis_->GetAngularVelocity().y, 0.0f);
}

TEST_F(VehicleStreamPlayerTest, ThePreviewHoldsEveryTwentiethSampleAheadAndTheLast) {
  CVehicleStreamPlayer* player = Play(StraightRun(51));
  // 0.034 s is just over one period, enough for a single sample.
  rig_.Update(0.034f);  // sample 0 read: 50 left
  Vec3 points[CVehicleStreamPlayer::kMaxPreviewPoints + 2];
  // Counted from sample 0, the points are samples 20 and 40 and then the last one, 50, though it
  // is just ten further on.
  ASSERT_EQ(player->GetPreviewPoints(points, 12), 3);
  EXPECT_NEAR(points[0].x, 2.0f, 1e-5f);
  EXPECT_NEAR(points[1].x, 4.0f, 1e-5f);
  EXPECT_NEAR(points[2].x, 5.0f, 1e-5f);
  EXPECT_EQ(player->GetPreviewPoints(points, 2), 2);
  // A long stream: nine points at most.
  rig_.SetController(nullptr);
  player = Play(StraightRun(400));
  rig_.Update(0.034f);
  EXPECT_EQ(player->GetPreviewPoints(points, 12), 9);
  // The ninth point is sample 9 × 20 = 180, at 18 m. With all nine places used, the last sample
  // (399, at 39.9 m) is not added.
  EXPECT_NEAR(points[8].x, 18.0f, 1e-4f);
}

TEST_F(VehicleStreamPlayerTest, AtItsEndThePlayerGoesTheChassisIsDynamicStillAndAnchored) {
  Play(StraightRun(3));
  // Three samples last 0.1 s, so the player ends within a few updates. The controller is looked up
  // afresh each time because an update may remove it, and the limit of five stops the loop if it
  // never goes.
  for (int i = 0; i < 5 && rig_.Controller() != nullptr; ++i) rig_.Update(0.05f);
  EXPECT_EQ(rig_.Controller(), nullptr);
  EXPECT_EQ(chassis_->GetMotionType(), kit::MotionType::Dynamic);
  EXPECT_NEAR(chassis_->GetTransform().translation.x, 0.2f, 1e-4f);
  // The run moves at 0.1 m a period, 3 m/s; a chassis made dynamic with that speed left on it
  // would roll on past the recording's end.
  EXPECT_EQ(chassis_->GetLinearVelocity().x, 0.0f);
  EXPECT_TRUE(rig_.Anchored());
  // A second player over a first: the chassis stays keyframed.
  Play(StraightRun(30));
  // The first player's leaving must not undo what the second has set up: the chassis neither turns
  // dynamic nor gets anchored in the change.
  Play(StraightRun(30));
  EXPECT_EQ(chassis_->GetMotionType(), kit::MotionType::Keyframed);
  EXPECT_FALSE(rig_.Anchored());
}

TEST_F(VehicleStreamPlayerTest, TheSavedShareIs306BitsAfterItsKindAndNameAndReadsBackWhereItWas) {
  CVehicleStreamPlayer* player = Play(StraightRun(60));
  for (int i = 0; i < 10; ++i) rig_.Update(0.05f);
  CBitBuffer stream(512);
  player->WriteKind(stream);
  const uint32_t kind_and_name = 8 + 8 + 8 * 10;  // "run.stream"
  EXPECT_EQ(stream.GetPosition(), kind_and_name);
  // The call names the base class so that its share alone is written and measured, without what an
  // override might add. Mode 4 writes and mode 5, used below, reads.
  ASSERT_TRUE(player->CVehicleStreamController::Serialize(stream, 4));
  EXPECT_EQ(stream.GetPosition(), kind_and_name + CVehicleStreamController::kSerializedBits);
  // The whole rig's share, read back into a fresh player.
  CBitBuffer saved(1024);
  ASSERT_TRUE(rig_.Serialize(saved, 4));
  const uint32_t saved_bits = saved.GetPosition();
  // These are copied out before the load, since reading the share replaces the rig's controller
  // and player must not be used after it.
  const float time = player->Time();
  const float x = player->LastSample().position.x;
  const uint32_t left = player->BitsLeft();
  saved.SetPosition(0);
  ASSERT_TRUE(rig_.Serialize(saved, 5));
  // The read must use up exactly as many bits as were written, or whatever follows the rig in a
  // save would be read from the wrong place.
  EXPECT_EQ(saved.GetPosition(), saved_bits);
  auto* restored = static_cast<CVehicleStreamPlayer*>(rig_.Controller());
  ASSERT_NE(restored, nullptr);
  EXPECT_NE(restored, player);
  EXPECT_EQ(restored->Kind(), CVehicleController::kKindStreamPlayer);
  EXPECT_EQ(restored->StreamName(), "run.stream");
  EXPECT_EQ(restored->Time(), time);
  EXPECT_EQ(restored->LastSample().position.x, x);
  EXPECT_EQ(restored->BitsLeft(), left);
  // A clock that never runs out, or a stream that is no longer there, is
  // refused.
  saved.SetPosition(0);
  ASSERT_TRUE(rig_.Serialize(saved, 4));
  CBitBuffer broken(1024);
  // The damage is done to a copy, so that saved stays good for the missing file case after it.
  std::copy(saved.Data(), saved.Data() + 128, broken.Data());
  // 52 bits come before the kind and name, those take 96, and 50 bits of the player's share
  // follow, which puts the period at bit 198.
  const uint32_t period_at = 18 + 1 + 32 + 1 + kind_and_name + 18 + 32;
  broken.SetPosition(period_at);
  broken.WriteFloat(0.0f);
  broken.SetPosition(0);
  EXPECT_FALSE(rig_.Serialize(broken, 5));
  file_.Unmount();
  saved.SetPosition(0);
  EXPECT_FALSE(rig_.Serialize(saved, 5));
  // A refused load leaves the rig with no controller, not with the earlier player or a half-read
  // one.
  EXPECT_EQ(rig_.Controller(), nullptr);
}

}  // namespace
