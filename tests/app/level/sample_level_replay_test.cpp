#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "app/game_status.h"
#include "foundation/profile/save_store.h"
#include "app/recording.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "app/level/sample_level_driver.h"

namespace {

constexpr uint32_t kRecordedFrames = 300;
constexpr uint32_t kReplayRealMs = 20;

using LogicWords = std::array<uint32_t, CGameRandom::kLogicGeneratorCount>;

LogicWords LogicGenerators() {
  LogicWords words{};
  for (int g = 1; g <= CGameRandom::kLogicGeneratorCount; ++g) words[g - 1] = CGameRandom::Get().Generator(g).GetState();
  return words;
}

// What the game logic draws after frame `frame`: one number from one of the
// logic generators, so that their states move on and the synchronisation
// values differ from frame to frame.
void DrawLogicNumber(uint32_t frame) { CGameRandom::Get().Generator(1 + static_cast<int>(frame % 4)).NextU32(); }

// Real time between two frames of the recorded run: mostly 33 ms, with
// shorter and longer frames (one above the clock's 100 ms cap) so that the
// recording holds both record kinds.
uint32_t RecordedRealMs(uint32_t frame) {
  if (frame == 150) return 250;
  if (frame % 11 == 5) return 50;
  if (frame % 7 == 3) return 16;
  return 33;
}

// The frame records of a stored recording, read independently of the
// playback code.
struct RecordingScan {
  struct Sync {
    uint32_t frame;         // index of the frame record that holds it
    uint32_t checksum_bit;  // stream position of its 32-bit value
  };
  uint32_t frames = 0;
  uint32_t new_steps = 0;
  std::vector<Sync> syncs;
  bool ended = false;
};

RecordingScan ScanRecording(std::vector<uint8_t> bytes) {
  RecordingScan scan;
  CBitBuffer in(bytes.data(), bytes.size(), false);
  if (!in.SetPosition(static_cast<uint32_t>(kRecordingHeaderBytes * 8 + 8 * 32))) return scan;
  while (in.GetSize() - in.GetPosition() >= kRecordKindBits) {
    const uint32_t kind = in.ReadBits(kRecordKindBits);
    if (kind == kRecordEnd) {
      scan.ended = true;
      break;
    }
    if (kind == kRecordMessageBlock) break;
    if (kind == kRecordNewStep) {
      in.ReadBits(kRecordStepBits);
      ++scan.new_steps;
    }
    if (in.ReadBits(1) != 0) {
      in.ReadBits(16);
      scan.syncs.push_back({scan.frames, in.GetPosition()});
      in.ReadBits(32);
    }
    ++scan.frames;
  }
  return scan;
}

// Where a run stood after its last recorded frame.
struct RunEnd {
  uint32_t clock_total = 0;
  uint32_t frame_counter = 0;
  LogicWords logic{};
};

RunEnd CurrentRunEnd() {
  return {CClock::GetGameClock().GetTotal(), CGameStatus::Get().frame_counter, LogicGenerators()};
}

class SampleLevelReplayTest : public SeedKeepingTest<SampleLevelDriverTest> {
 protected:
  // Plays the sample level live for kRecordedFrames frames with its
  // recording running, stores the recording as "outpost_run" and returns to
  // the front end.
  RunEnd RecordRun() {
    RunEnd end;
    StartUp();
    CGameRandom::Get().SetSeed(0x5EED0001u);
    EnterGame("outpost", RecordedRealMs(0));
    EXPECT_TRUE(CGameStatus::Get().HasRecord());
    EXPECT_FALSE(CGameStatus::Get().HasPlayback());
    DrawLogicNumber(0);
    for (uint32_t frame = 1; frame < kRecordedFrames; ++frame) {
      Frame(RecordedRealMs(frame));
      DrawLogicNumber(frame);
    }
    end = CurrentRunEnd();
    EXPECT_TRUE(CGameStatus::Get().SaveRecordingAs(u"outpost_run", false));
    ReturnToShell();
    // The next level must take the recorded generators, not a new seed.
    CGameRandom::Get().SetSeed(0xBAD5EEDu);
    return end;
  }

  // Starts the level from the stored recording `name` and plays it while
  // the playback runs, for at most `frames` frames; the logic draws its
  // numbers as in the recorded run, except after frame `skip_draw`.
  // Returns the number of frames after which the playback still ran.
  uint32_t Replay(const char* name, uint32_t frames, uint32_t skip_draw = ~0u) {
    EnterGame((std::string("Default.") + name + ".replay").c_str(), kReplayRealMs);
    EXPECT_EQ(ReplayMode, 1);
    uint32_t played = 0;
    for (uint32_t frame = 0; frame < frames; ++frame) {
      if (frame > 0) Frame(kReplayRealMs);
      if (!CGameStatus::Get().HasPlayback()) break;
      played = frame + 1;
      if (frame != skip_draw) DrawLogicNumber(frame);
    }
    return played;
  }
};

TEST_F(SampleLevelReplayTest, TheRecordedLevelReplaysToItsEndWithEverySynchronisationRecordMatching) {
  const RunEnd recorded = RecordRun();
  const CProfileSaveStore::Replay* stored = CProfileSaveStore::Get().FindReplay(u"outpost_run");
  ASSERT_NE(stored, nullptr);
  const RecordingScan scan = ScanRecording(stored->bytes);
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.frames, kRecordedFrames);
  EXPECT_GE(scan.new_steps, 3u);
  // About ten seconds of game time: a synchronisation record a second.
  EXPECT_GE(scan.syncs.size(), 8u);
  EXPECT_EQ(recorded.frame_counter, kRecordedFrames);

  // Every frame record is played with the playback still running: no
  // synchronisation record took over.
  ASSERT_EQ(Replay("outpost_run", kRecordedFrames), kRecordedFrames);
  CGameStatus& status = CGameStatus::Get();
  ASSERT_TRUE(status.HasPlayback());
  EXPECT_FALSE(status.HasRecord());
  CBitBuffer& playback = *status.playback_buffer;
  const uint32_t position = playback.GetPosition();
  EXPECT_EQ(playback.ReadBits(kRecordKindBits), kRecordEnd) << "frame records left unplayed";
  playback.SetPosition(position);

  const RunEnd replayed = CurrentRunEnd();
  EXPECT_EQ(replayed.clock_total, recorded.clock_total);
  EXPECT_EQ(replayed.frame_counter, recorded.frame_counter);
  EXPECT_EQ(replayed.logic, recorded.logic);

  // The end: play goes on live and the played part becomes the recording.
  Frame(kReplayRealMs);
  EXPECT_FALSE(status.HasPlayback());
  EXPECT_TRUE(status.HasRecord());
  EXPECT_EQ(ReplayMode, 0);
  EXPECT_EQ(CGameState::Get().FramesSinceEnter(), kRecordedFrames + 1);
  ReturnToShell();
  Quit();
}

// The comparison is real: a replay that drifts takes over at the first
// synchronisation record after the drift, and not before.
TEST_F(SampleLevelReplayTest, AReplayThatDriftsTakesOverAtTheNextSynchronisationRecord) {
  RecordRun();
  const std::vector<uint8_t> good = CProfileSaveStore::Get().FindReplay(u"outpost_run")->bytes;
  const RecordingScan scan = ScanRecording(good);
  ASSERT_GE(scan.syncs.size(), 4u);

  // A stored synchronisation value that differs.
  {
    const RecordingScan::Sync& third = scan.syncs[2];
    CProfileSaveStore::Replay tampered = *CProfileSaveStore::Get().FindReplay(u"outpost_run");
    tampered.name = u"tampered";
    CBitBuffer bits(tampered.bytes.data(), tampered.bytes.size(), false);
    ASSERT_TRUE(bits.SetPosition(third.checksum_bit));
    const uint32_t value = bits.ReadBits(32);
    bits.SetPosition(third.checksum_bit);
    bits.WriteBits(value ^ 0x00010000u, 32);
    CProfileSaveStore::Get().PutReplay(tampered);
    EXPECT_EQ(Replay("tampered", kRecordedFrames), third.frame);
    EXPECT_FALSE(CGameStatus::Get().HasPlayback());
    EXPECT_TRUE(CGameStatus::Get().HasRecord());
    EXPECT_EQ(ReplayMode, 0);
    ReturnToShell();
  }

  // The logic draws one number fewer: the generators no longer match.
  {
    constexpr uint32_t kSkippedDraw = 100;
    uint32_t expected = 0;
    for (const RecordingScan::Sync& sync : scan.syncs) {
      if (sync.frame > kSkippedDraw) {
        expected = sync.frame;
        break;
      }
    }
    ASSERT_GT(expected, kSkippedDraw);
    EXPECT_EQ(Replay("outpost_run", kRecordedFrames, kSkippedDraw), expected);
    EXPECT_FALSE(CGameStatus::Get().HasPlayback());
    ReturnToShell();
  }
  Quit();
}

}  // namespace
