/*
 * Checks the recording header's byte layout, then takes recordings through CGameStatus: started,
 * fed by frames, saved into the profile save store, opened again and played back. The replay tests
 * share a fixture whose Record leaves a named recording in the store and whose OpenReplay has to
 * succeed before frames are played from it. The cases cover what ends a playback, such as the end
 * record, a check record that does not match or a refused header, and what is left afterwards. The
 * state lives in singletons, so the fixture puts it back around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/profile/campaign_list.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_store.h"
#include "core/text/crc_string.h"
#include "app/recording.h"
#include "core/serial/bit_buffer.h"
#include "core/time/clock.h"
#include "core/time/game_random.h"
#include "hud/hud_services.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "platform/clock/clock.h"
#include "ui/state_sync_checksums.h"

namespace {

TEST(RecordingHeaderTest, AnEmptyHeaderSealsToTheChecksumOfItsZeroBytes) {
  RecordingHeader header;
  header.Init();
  header.Seal();
  EXPECT_EQ(header.checksum, 0x0C1A3A85u);
  EXPECT_TRUE(header.IsValid());
  uint8_t bytes[kRecordingHeaderBytes];
  header.Encode(bytes);
  EXPECT_EQ(bytes[0], 'R');
  EXPECT_EQ(bytes[1], 'P');
  EXPECT_EQ(bytes[2], 103);
  EXPECT_EQ(bytes[3], 0);
}

TEST(RecordingHeaderTest, FieldsRoundTripAtTheirOffsetsAndTheBlocksFollowTheirFlags) {
  RecordingHeader header;
  header.Init();
  header.level_id = 0x11223344u;
  header.start_time = 5;
  header.end_time = 6;
  uint8_t player[kRecordingFlaggedPlayerRecordBytes];
  // Byte i holds i + 1, so a value read back names its own position: the last of the 192 copied
  // bytes reads 192, and a zero means nothing was copied there.
  for (size_t i = 0; i < sizeof player; ++i) player[i] = static_cast<uint8_t>(i + 1);
  header.SetPlayerRecord(player, false);
  uint8_t slots[kRecordingSlotTableBytes];
  for (size_t i = 0; i < sizeof slots; ++i) slots[i] = static_cast<uint8_t>(i * 7);
  header.SetSlotTable(slots);
  header.Seal();
  uint8_t bytes[kRecordingHeaderBytes];
  header.Encode(bytes);
  // The words are stored low byte first: 0x11223344 puts 0x44 at offset 8 and 0x11 at offset 11.
  EXPECT_EQ(bytes[8], 0x44);
  EXPECT_EQ(bytes[11], 0x11);
  EXPECT_EQ(bytes[20], kRecordingHasPlayerRecord);
  EXPECT_EQ(bytes[21], 1);
  EXPECT_EQ(bytes[21 + 191], 192);
  EXPECT_EQ(bytes[21 + 192], 0);  // 192 bytes outside a flagged campaign
  EXPECT_EQ(bytes[277 + 1], 7);
  RecordingHeader copy;
  copy.Decode(bytes);
  EXPECT_TRUE(copy.IsValid());
  EXPECT_EQ(copy.level_id, header.level_id);
  ASSERT_NE(copy.GetPlayerRecord(), nullptr);
  EXPECT_EQ(copy.GetSessionBlock(), nullptr);
  // With the flagged form the longer record is copied, so index 195, left zero by the 192-byte
  // form, now holds 196.
  copy.SetPlayerRecord(player, true);
  EXPECT_EQ(copy.block[195], 196);
  // Clear keeps a flag bit that belongs to neither block, unlike Init, which zeroes the flags
  // whole.
  copy.flags |= 0x80;
  copy.Clear();
  EXPECT_EQ(copy.flags, 0x80);
  EXPECT_EQ(copy.level_id, 0u);
  EXPECT_EQ(copy.GetPlayerRecord(), nullptr);
  EXPECT_EQ(copy.slot_table[1], 0);
  // A changed byte in the checked range is seen.
  bytes[500] ^= 1;
  copy.Decode(bytes);
  EXPECT_FALSE(copy.IsValid());
}

// Gives each test an empty save store, a game clock at zero and known generator states. Frames are
// driven by hand through Frame, so the number of recorded steps is exactly the number of calls.
class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_clock_ = platform::SetClock(&clock_);
    // Restarts are allowed (the profile allows them) unless a test selects a
    // separate campaign.
    CreateProfileManager();
    CCampaignList::Get().Clear();
    CGameSetup::Create();
    status().Reset();
    CClock::GetGameClock().Init(0);
    CProfileSaveStore::Get().Clear();
    CNetSession::Get().mode = 3;  // 33 ms steps
    ReplayMode = 0;
    CReplayManager::Get().ended_flags[0] = CReplayManager::Get().ended_flags[1] = 0;
    // Each generator gets its own nonzero state, 0x100 for the first up to 0x800 for the eighth,
    // so mixed-up or missing words show when a replay restores them.
    for (int g = 1; g <= 8; ++g) CGameRandom::Get().Generator(g).SetState(0x100u * static_cast<uint32_t>(g));
  }
  void TearDown() override {
    status().Reset();
    CNetSession::Get().mode = 0;
    CProfileSaveStore::Get().Clear();
    CCampaignList::Get().Clear();
    CGameSetup::Create();
    // The fixture owns clock_, so the platform must stop using it before the fixture is destroyed.
    platform::SetClock(previous_clock_);
  }
  // Selects a separate (flagged) campaign, in which a replay cannot go on live.
  static void SelectSeparateCampaign() {
    ASSERT_TRUE(CCampaignList::Get().AddSingleLevelCampaign("solo"));
    // The flag is what makes the campaign a separate one; the last check confirms that CanRestart
    // now refuses, which the calling test depends on.
    CCampaignList::Get().FindCampaign(CrcStringConst("solo"))->flag = 1;
    CGameSetup::Get()->SelectCampaign(CrcStringConst("solo"));
    ASSERT_FALSE(status().CanRestart());
  }
  static CGameStatus& status() { return CGameStatus::Get(); }
  static void Frame() {
    status().Update();
    status().EndFrame();
  }
  // Records `frames` frames and stores the recording as `name`.
  static void Record(int frames, const char16_t* name) {
    ASSERT_TRUE(status().StartRecording());
    for (int i = 0; i < frames; ++i) Frame();
    ASSERT_TRUE(status().SaveRecordingAs(name, false));
  }
  // Starts a replay of `name` from a clean status and game clock.
  static bool OpenReplay(const char16_t* name) {
    // Playback compares the frame counter and the clock with recorded values, so both have to
    // start where the recording started. The header is read only if the recording could be opened;
    // false covers either failure.
    status().Reset();
    CClock::GetGameClock().Init(0);
    return status().OpenPlayback(name) && status().ReadPlaybackHeader();
  }

  // Nothing here moves this clock on; the 33 ms steps come from the session mode set in SetUp.
  platform::ManualClock clock_{1000};
  platform::IClock* previous_clock_ = nullptr;
};

TEST_F(RecordingTest, FrameRecordsCostTheirBitsAndTheFirstSyncIsInThe32ndFrame) {
  ASSERT_TRUE(status().StartRecording());
  CBitBuffer& out = *status().record_buffer;
  // The frame records begin after the header and eight 32-bit words.
  EXPECT_EQ(out.GetPosition(), kRecordingHeaderBytes * 8 + 8 * 32);
  std::vector<uint32_t> cost;
  for (int i = 0; i < 33; ++i) {
    const uint32_t before = out.GetPosition();
    Frame();
    cost.push_back(out.GetPosition() - before);
  }
  // The first frame costs 10 bits because it has to state its step; the following frames repeat
  // that step and cost 3.
  EXPECT_EQ(cost[0], 2u + 7u + 1u);  // a new step
  for (int i = 1; i < 31; ++i) EXPECT_EQ(cost[i], 3u) << i;
  // The 32nd frame adds 48 bits of check record: a frame byte, a clock byte and the 32-bit
  // combined value. After 30 frames the sum is 990, after 31 it is 1023, so the record falls into
  // the frame after the limit is passed.
  EXPECT_EQ(cost[31], 3u + 8u + 8u + 32u);  // 31 x 33 is the first sum above 1000
  EXPECT_EQ(cost[32], 3u);
  EXPECT_EQ(ReplayMode, 0);
}

TEST_F(RecordingTest, APausedFrameRecordsNothing) {
  ASSERT_TRUE(status().StartRecording());
  Frame();
  const uint32_t position = status().record_buffer->GetPosition();
  status().user_pause_request = 1;
  Frame();
  EXPECT_EQ(status().record_buffer->GetPosition(), position);
}

TEST_F(RecordingTest, ARecordingReplaysTheSameStepsAndAtItsEndPlayGoesOnLive) {
  Record(40, u"first");
  const uint32_t recorded_total = CClock::GetGameClock().GetTotal();
  // Taken after the recorded frames but compared with the words restored at the replay's start, so
  // this relies on bare frames drawing no random numbers.
  const auto recorded_random = CGameRandom::Get().GetRecordingWords();
  ASSERT_NE(CProfileSaveStore::Get().FindReplay(u"first"), nullptr);
  // Wiped so that the match below can only come from the words stored in the recording.
  for (int g = 1; g <= 8; ++g) CGameRandom::Get().Generator(g).SetState(0);
  ASSERT_TRUE(OpenReplay(u"first"));
  EXPECT_EQ(CGameRandom::Get().GetRecordingWords(), recorded_random);
  // Exactly the 40 recorded frames are played, which leaves the end record next and unread. That
  // is why playback must still be there after the last one.
  for (int i = 0; i < 40; ++i) {
    Frame();
    ASSERT_TRUE(status().HasPlayback()) << "took over at frame " << i;
  }
  EXPECT_EQ(CClock::GetGameClock().GetTotal(), recorded_total);
  // The end record: the played part becomes the recording and play goes on.
  ASSERT_TRUE(status().CanRestart());
  EXPECT_FALSE(status().PlaybackStep());
  EXPECT_FALSE(status().HasPlayback());
  EXPECT_TRUE(status().HasRecord());
}

TEST_F(RecordingTest, WhenPlayCannotGoOnLiveTheEndStaysNextAndTheControlsAreTold) {
  Record(3, u"solo");
  SelectSeparateCampaign();
  ASSERT_TRUE(OpenReplay(u"solo"));
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_TRUE(status().HasPlayback());
  const uint32_t at_end = status().playback_buffer->GetPosition();
  // Stepped twice on purpose: meeting the end again must give the same answer and leave the
  // position in front of the end record.
  EXPECT_FALSE(status().PlaybackStep());
  EXPECT_FALSE(status().PlaybackStep());
  ASSERT_TRUE(status().HasPlayback());
  EXPECT_EQ(status().playback_buffer->GetPosition(), at_end);
  EXPECT_EQ(CReplayManager::Get().ended_flags[0], 1);
  EXPECT_EQ(CReplayManager::Get().ended_flags[1], 1);
}

TEST_F(RecordingTest, ASyncMismatchTakesOverAndThePlayedPartBecomesTheRecording) {
  Record(40, u"drift");
  ASSERT_TRUE(OpenReplay(u"drift"));
  for (int i = 0; i < 10; ++i) Frame();
  // The shift goes unnoticed until the check record, since ordinary frame records carry no frame
  // number. The loop below therefore runs up to i = 31, the 32nd frame, where the record is read.
  status().frame_counter += 5;  // the replay no longer matches
  for (int i = 10; i < 32 && status().HasPlayback(); ++i) Frame();
  EXPECT_FALSE(status().HasPlayback());
  ASSERT_TRUE(status().HasRecord());
  EXPECT_EQ(ReplayMode, 0);
  // The recording goes on from the played part: its header is still valid.
  status().record_buffer->SetPosition(0);
  RecordingHeader header;
  // Reading needs the buffer rewound first, because its position stands where the next record
  // would be written.
  header.Read(*status().record_buffer);
  EXPECT_TRUE(header.IsValid());
}

// The check record of the 32nd frame: a changed frame or clock byte ends the
// playback before the combined value is computed; a changed logic stream
// ends it on the combined value; a presentation stream is not checked.
TEST_F(RecordingTest, TheCheckRecordComparesTheBytesFirstAndThenTheCombinedState) {
  struct Case {
    const char* what;
    void (*change)();
    bool ends;
    bool computes;
  };
  const Case cases[] = {
      {"the frame byte", [] { status().frame_counter += 1; }, true, false},
      {"the clock byte", [] { CClock::GetGameClock().Step(1); }, true, false},
      {"logic stream 2", [] { CGameRandom::Get().Generator(2).NextU32(); }, true, true},
      {"presentation stream 6", [] { CGameRandom::Get().Generator(6).NextU32(); }, false, true},
      {"nothing", [] {}, false, true},
  };
  Record(40, u"check");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reopening restores the clock, the frame counter and the generators, so one case's change
    // does not reach the next.
    ASSERT_TRUE(OpenReplay(u"check"));
    // Stops one frame short of the check record, so the change is the only difference that record
    // can find.
    for (int i = 0; i < 31; ++i) Frame();
    ASSERT_TRUE(status().HasPlayback());
    c.change();
    // The counter runs on across cases, so only its growth counts. It tells a mismatch in the
    // bytes from one in the combined value, which look the same from HasPlayback alone.
    const uint64_t computed = CombinedStateChecksumCount();
    Frame();  // the frame of the check record
    EXPECT_EQ(status().HasPlayback(), !c.ends);
    EXPECT_EQ(CombinedStateChecksumCount(), computed + (c.computes ? 1u : 0u));
    status().Reset();
  }
}

TEST_F(RecordingTest, APausedReplayReadsNothingAndTheClockStandsStill) {
  Record(5, u"pause");
  ASSERT_TRUE(OpenReplay(u"pause"));
  Frame();
  const uint32_t position = status().playback_buffer->GetPosition();
  const uint32_t total = CClock::GetGameClock().GetTotal();
  status().user_pause_request = 1;
  Frame();
  EXPECT_EQ(status().playback_buffer->GetPosition(), position);
  EXPECT_EQ(CClock::GetGameClock().GetTotal(), total);
}

TEST_F(RecordingTest, DamagedHeadersDropThePlaybackAndTheLevelPlaysLive) {
  Record(3, u"good");
  // A copy, because the store is cleared in the loop below and the stored replay goes with it.
  const std::vector<uint8_t> good = CProfileSaveStore::Get().FindReplay(u"good")->bytes;
  struct Case {
    const char* what;
    size_t offset;
    uint8_t flip;
  };
  // Each case flips one bit and does not seal again. The version case turns 103 into 102, and
  // offset 900 lies beyond the start of the slot table at 277, inside the checked range.
  for (const Case& c : {Case{"magic", 0, 0x01}, Case{"version", 2, 0x01}, Case{"checked byte", 900, 0x10},
                        Case{"checksum", 4, 0x80}}) {
    CProfileSaveStore::Replay replay;
    replay.name = u"bad";
    replay.bytes = good;
    replay.bytes[c.offset] ^= c.flip;
    CProfileSaveStore::Get().Clear();
    CProfileSaveStore::Get().PutReplay(replay);
    EXPECT_FALSE(OpenReplay(u"bad")) << c.what;
    EXPECT_FALSE(status().HasPlayback()) << c.what;
  }
  CProfileSaveStore::Replay tiny;
  tiny.name = u"tiny";
  tiny.bytes.assign(good.begin(), good.begin() + 16);  // cut before the end time
  CProfileSaveStore::Get().PutReplay(tiny);
  EXPECT_FALSE(OpenReplay(u"tiny"));
}

// The recording `name` as stored, its header holding the slot table of a
// session of `players` players (none: the empty table of a game without a
// session).
CProfileSaveStore::Replay WithRecordedSlotTable(const char16_t* name, int players) {
  const CProfileSaveStore::Replay* stored = CProfileSaveStore::Get().FindReplay(name);
  // An empty replay tells the caller that the name was not found; the test checks for it before
  // storing the result.
  if (stored == nullptr) return {};
  CProfileSaveStore::Replay replay = *stored;
  RecordingHeader header;
  header.Decode(replay.bytes.data());
  // Stays all zero when there are no players, which is the table of a game without a session.
  uint8_t image[CNetSlotTable::kBytes] = {};
  if (players > 0) {
    CNetSlotTable table;
    table.max_players = 8;
    NetPlayerSlot host;
    host.address.bytes[0] = 127;
    host.address.bytes[3] = 1;
    table.AddHostPlayer(host, true);
    for (int i = 1; i < players; ++i) {
      NetPlayerSlot joiner = host;
      joiner.address.bytes[3] = static_cast<uint8_t>(i + 1);
      table.AddPlayer(joiner, false);
    }
    table.WriteImage(image);
  }
  header.SetSlotTable(image);
  // The slot table is inside the checked range, so without a new seal the header would be refused.
  // Encode then overwrites just the header, and the frame records behind it stay as they were.
  header.Seal();
  header.Encode(replay.bytes.data());
  return replay;
}

TEST_F(RecordingTest, AReplayIsOfANetworkMatchWhileTheRecordingOfASessionIsWatched) {
  Record(3, u"recorded");
  CProfileSaveStore::Replay match = WithRecordedSlotTable(u"recorded", 2);
  match.name = u"match";
  CProfileSaveStore::Replay alone = WithRecordedSlotTable(u"recorded", 0);
  alone.name = u"alone";
  CProfileSaveStore::Replay damaged = match;
  damaged.name = u"damaged";
  // Changed after sealing, so the checksum no longer fits and opening must fail.
  damaged.bytes[900] ^= 0x10u;
  ASSERT_FALSE(match.bytes.empty());
  for (const CProfileSaveStore::Replay* replay : {&match, &alone, &damaged}) CProfileSaveStore::Get().PutReplay(*replay);
  struct Case {
    const char16_t* name;
    uint8_t replay_mode;
    bool watched;
  };
  // The watch ends with the replay mode (a take-over or a stop clears it).
  for (const Case& c : {Case{u"match", 1, true}, Case{u"match", 0, false}, Case{u"alone", 1, false}}) {
    ASSERT_TRUE(OpenReplay(c.name));
    ReplayMode = c.replay_mode;
    EXPECT_EQ(WatchingNetworkMatchRecording(), c.watched) << static_cast<int>(c.replay_mode);
  }
  // A taken-over match's replay runs live on this console.
  ASSERT_TRUE(OpenReplay(u"match"));
  ReplayMode = 1;
  // The mode is not cleared by hand here: the take-over itself has to bring it back to 0 and so
  // end the watch.
  ASSERT_TRUE(status().TakeOver(true));
  EXPECT_EQ(ReplayMode, 0);
  EXPECT_FALSE(WatchingNetworkMatchRecording());
  // A refused header leaves nothing of the match watched before it.
  ASSERT_TRUE(OpenReplay(u"match"));
  EXPECT_FALSE(OpenReplay(u"damaged"));
  // Replay mode is forced on so that the answer depends only on whether the earlier match's slot
  // table was left behind.
  ReplayMode = 1;
  EXPECT_FALSE(WatchingNetworkMatchRecording());
}

TEST_F(RecordingTest, NamesOf31CharactersAreTakenAnd32Refused) {
  ASSERT_TRUE(status().StartRecording());
  const std::u16string ok(31, u'a');
  const std::u16string too_long(32, u'b');
  // The refused name comes first, which also shows that a refusal leaves the recording in place to
  // be saved under another name.
  EXPECT_FALSE(status().SaveRecordingAs(too_long.c_str(), false));
  EXPECT_TRUE(status().SaveRecordingAs(ok.c_str(), false));
  EXPECT_NE(CProfileSaveStore::Get().FindReplay(ok.c_str()), nullptr);
}

TEST_F(RecordingTest, FinishingTwiceStoresTwoCopiesAndRecordingGoesOn) {
  ASSERT_TRUE(status().StartRecording());
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_TRUE(status().SaveRecordingAs(u"twice", false));
  RecordingHeader first;
  first.Decode(CProfileSaveStore::Get().FindReplay(u"twice")->bytes.data());
  const uint32_t position = status().record_buffer->GetPosition();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_GT(status().record_buffer->GetPosition(), position);  // the end record was written over
  // Emptied so that a replay found below can only come from FinishRecording, which is given no
  // name and has to reuse the one from the earlier save.
  CProfileSaveStore::Get().Clear();
  ASSERT_TRUE(status().FinishRecording(false));
  const CProfileSaveStore::Replay* second = CProfileSaveStore::Get().FindReplay(u"twice");
  ASSERT_NE(second, nullptr);
  RecordingHeader later;
  later.Decode(second->bytes.data());
  EXPECT_TRUE(later.IsValid());
  // Three steps of 33 ms give 99 and six give 198, so the later copy carries its own end time and
  // not the first one's.
  EXPECT_EQ(first.end_time, 3 * 33u);
  EXPECT_EQ(later.end_time, 6 * 33u);
  EXPECT_GT(second->bytes.size(), 0u);
}

TEST_F(RecordingTest, APlayedPartTooLargeToCopyIsNotTakenOverAndLeavesNoEmptyRecording) {
  status().playback_buffer = nullptr;
  ASSERT_TRUE(status().StartRecording());
  CBitBuffer* recorded = status().record_buffer;
  // The buffer is moved, not shared: the recording pointer is cleared before playback takes it, so
  // one pointer holds it and StartRecording finds a playback without a recording.
  status().record_buffer = nullptr;
  status().playback_buffer = recorded;
  // Puts the position at the full buffer size, as if all of it had been played, so the part to
  // copy into a new recording does not fit.
  ASSERT_TRUE(recorded->SetPosition(static_cast<uint32_t>(CGameStatus::kReplayBufferBytes * 8)));
  EXPECT_FALSE(status().StartRecording());
  EXPECT_FALSE(status().HasRecord());
  // The failed start must leave the playback as it was, with no half-made recording beside it.
  EXPECT_TRUE(status().HasPlayback());
}

}  // namespace
