// The turn steps of a game on one console: orders wait for a turn
// boundary, are stamped two turns ahead, applied at that turn and recorded;
// a replay feeds the recorded blocks back.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "app/game_status.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/bit_buffer.h"
#include "core/time/clock.h"
#include "net/game_message_kinds.h"
#include "net/game_order_messages.h"
#include "net/net_session.h"
#include "net/wire_bytes.h"

namespace {

class LocalTurnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitMessageDispatcher());
    CClock::GetGameClock().Init(0);
    session_.ResetGameMessageState();
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      log_.push_back(std::string(category) + ": " + text);
    });
    kept_level_ = GetLogLevel();
    SetLogLevel(LogLevel::Debug);
  }
  void TearDown() override {
    SetLogLevel(kept_level_);
    SetLogSink(nullptr);
    CGameStatus::Get().record_buffer = nullptr;
    CGameStatus::Get().playback_buffer = nullptr;
    CClock::GetGameClock().Init(0);
  }
  // One frame: the session's step with the clock as the last frame left
  // it, then the game clock's step.
  void Frame() {
    session_.StepGameMessages();
    CClock::GetGameClock().Step(33);
  }
  uint32_t Turn() const { return CNetSession::CurrentTurn(); }
  // Frames until the clock stands at the start of `frame`.
  void RunToFrame(uint32_t frame) {
    while (FrameOfTime(CClock::GetGameClock().GetTotal()) < frame) Frame();
  }
  void Order(uint32_t team, int32_t buddy = -1) {
    uint8_t record[9] = {kMsgTeamTakeCover};
    wire::PutU32(record + 1, team);
    wire::PutI32(record + 5, buddy);
    session_.QueueGameMessage(record, sizeof record);
  }
  static uint32_t TakeCovers() {
    return CAIManager::Get().OrderMessagesReceived(TeamTakeCoverMessageType().Id());
  }
  static uint32_t LastTeam() {
    const std::vector<uint8_t>* bytes = CAIManager::Get().LastOrderMessage(TeamTakeCoverMessageType().Id());
    return bytes != nullptr ? reinterpret_cast<const TeamTakeCoverMessage*>(bytes->data())->team : 0;
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  CNetSession session_{nullptr};
  std::vector<std::string> log_;
  LogLevel kept_level_ = LogLevel::Warning;
};

TEST_F(LocalTurnsTest, AnOrderIsStampedAtTheNextBoundaryAndAppliedTwoTurnsLater) {
  RunToFrame(95);
  Order(1);
  const uint32_t before = TakeCovers();
  RunToFrame(100);  // the block waits: frames 96 to 99 are no boundary
  EXPECT_EQ(TakeCovers(), before);
  EXPECT_EQ(session_.waiting_queue.CountNodes(), 1u);
  Frame();  // the step of frame 100 (3300 ms, turn 10) stamps it due at 12
  EXPECT_TRUE(Logged("net: block of 1 records stamped at turn 10, due at turn 12"));
  EXPECT_TRUE(session_.waiting_queue.IsEmpty());
  RunToFrame(120);
  EXPECT_EQ(TakeCovers(), before);
  Frame();
  EXPECT_EQ(TakeCovers(), before + 1);
  EXPECT_TRUE(Logged("net: turn 12: block of 1 records applied (first: team take cover)"));
  EXPECT_EQ(session_.blocks_recorded, 0u);  // no recording: applied, not recorded
}

TEST_F(LocalTurnsTest, OrdersOfOneKindInTwoFramesAreBothAppliedInOrder) {
  RunToFrame(1);
  const uint32_t before = TakeCovers();
  Order(0xA);
  Frame();
  Order(0xB);
  Frame();
  EXPECT_EQ(session_.waiting_queue.CountNodes(), 1u);  // merged, not replaced
  EXPECT_EQ(session_.waiting_queue.HeadBlock()->record_count, 2);
  RunToFrame(31);
  EXPECT_EQ(TakeCovers(), before + 2);
  EXPECT_EQ(LastTeam(), 0xBu);
}

TEST_F(LocalTurnsTest, TwoOrdersOfOneFrameTravelInOneBlockInTheOrderIssued) {
  RunToFrame(5);
  Order(0x1);
  uint8_t face[17] = {kMsgTeamFace};
  session_.QueueGameMessage(face, sizeof face);
  Frame();
  ASSERT_EQ(session_.waiting_queue.CountNodes(), 1u);
  const CGameMessageBlock* block = session_.waiting_queue.HeadBlock();
  EXPECT_EQ(block->record_count, 2);
  EXPECT_EQ(block->payload[0], kMsgTeamTakeCover);
  EXPECT_EQ(block->payload[9], kMsgTeamFace);
}

TEST_F(LocalTurnsTest, TwelveWaitingBlocksLeaveOnePerTurn) {
  // Blocks too large to merge: six fire orders each (1116 bytes).
  for (int i = 0; i < 12; ++i) {
    CGameMessageBlock block;
    block.Init(0);
    for (int j = 0; j < 6; ++j) {
      uint8_t record[186] = {kMsgFireOrder};
      block.AppendRecord(record, sizeof record);
    }
    ASSERT_TRUE(session_.waiting_queue.AppendOrMerge(block));
  }
  EXPECT_EQ(session_.waiting_queue.CountNodes(), 12u);
  std::vector<uint32_t> applied_turns;
  uint32_t applied = session_.blocks_applied;
  while (applied_turns.size() < 12 && Turn() < 40) {
    Frame();
    if (session_.blocks_applied != applied) {
      applied = session_.blocks_applied;
      applied_turns.push_back(Turn());
    }
  }
  ASSERT_EQ(applied_turns.size(), 12u);
  EXPECT_EQ(applied_turns.front(), 2u);  // stamped at the boundary of turn 0
  EXPECT_EQ(applied_turns.back(), applied_turns.front() + 11);
}

TEST_F(LocalTurnsTest, AppliedBlocksAreRecordedAndAReplayAppliesThemAtTheirTurns) {
  CBitBuffer recording(4096);
  CGameStatus::Get().record_buffer = &recording;
  RunToFrame(3);
  Order(0x11);
  Frame();
  RunToFrame(13);
  Order(0x22);
  Frame();
  // Frame markers stand between the frames, as the game status writes them.
  std::vector<uint32_t> applied_at;
  uint32_t applied = session_.blocks_applied;
  while (Turn() < 8) {
    Frame();
    recording.WriteBits(2, 2);
    recording.WriteBits(0, 1);
    if (session_.blocks_applied != applied) {
      applied = session_.blocks_applied;
      applied_at.push_back(Turn());
    }
  }
  ASSERT_EQ(session_.blocks_recorded, 2u);
  ASSERT_EQ(applied_at.size(), 2u);
  CGameStatus::Get().record_buffer = nullptr;
  const uint32_t recorded_bits = recording.GetPosition();

  // The replay: a fresh session fed from the recording.
  CClock::GetGameClock().Init(0);
  const uint32_t before = TakeCovers();
  CNetSession replay(nullptr);
  CBitBuffer playback(recording.Data(), (recorded_bits + 7) / 8, false);
  playback.SetPosition(0);
  CGameStatus::Get().playback_buffer = &playback;
  std::vector<uint32_t> replayed_at;
  applied = 0;
  while (Turn() < 8) {
    replay.StepGameMessages();
    CClock::GetGameClock().Step(33);
    playback.ReadBits(3);  // the frame marker
    if (replay.blocks_applied != applied) {
      applied = replay.blocks_applied;
      replayed_at.push_back(Turn());
    }
  }
  CGameStatus::Get().playback_buffer = nullptr;
  EXPECT_EQ(replayed_at, applied_at);
  EXPECT_EQ(TakeCovers(), before + 2);
  EXPECT_EQ(LastTeam(), 0x22u);
}

// A replay makes again what the recorded run made by itself (the level
// start's choice of the unit to control): the recording already holds that
// record, so it is applied once, as recorded, and never queued again.
TEST_F(LocalTurnsTest, ARecordTheReplayedGameMakesAgainIsAppliedOnceAsRecorded) {
  CBitBuffer recording(4096);
  CGameStatus::Get().record_buffer = &recording;
  const uint32_t before = TakeCovers();
  RunToFrame(3);
  Order(0x33);
  while (Turn() < 4) {
    Frame();
    recording.WriteBits(2, 2);
    recording.WriteBits(0, 1);
  }
  ASSERT_EQ(session_.blocks_recorded, 1u);
  ASSERT_EQ(TakeCovers(), before + 1);
  CGameStatus::Get().record_buffer = nullptr;
  const uint32_t recorded_bits = recording.GetPosition();

  CClock::GetGameClock().Init(0);
  CNetSession replay(nullptr);
  CBitBuffer playback(recording.Data(), (recorded_bits + 7) / 8, false);
  playback.SetPosition(0);
  CGameStatus::Get().playback_buffer = &playback;
  bool queued_again = true;
  while (Turn() < 4) {
    if (FrameOfTime(CClock::GetGameClock().GetTotal()) == 3) {
      uint8_t record[9] = {kMsgTeamTakeCover};
      wire::PutU32(record + 1, 0x33);
      wire::PutI32(record + 5, -1);
      queued_again = replay.QueueGameMessage(record, sizeof record);
    }
    replay.StepGameMessages();
    CClock::GetGameClock().Step(33);
    playback.ReadBits(3);  // the frame marker
  }
  CGameStatus::Get().playback_buffer = nullptr;
  EXPECT_FALSE(queued_again);
  EXPECT_EQ(replay.blocks_applied, 1u);
  EXPECT_EQ(TakeCovers(), before + 2);
  EXPECT_TRUE(Logged("a team take cover record made during a replay is not queued: the recording holds it"));
  // Once the replay is over, the game's own records are queued again.
  uint8_t record[9] = {kMsgTeamTakeCover};
  EXPECT_TRUE(replay.QueueGameMessage(record, sizeof record));
}

TEST_F(LocalTurnsTest, AReplayAppliesEveryRecordedBlockOfATurnInRecordedOrder) {
  // Two recorded blocks of one due turn (as a network game records them),
  // together more than one block could hold.
  CBitBuffer stream(8192);
  for (uint32_t team : {0x1u, 0x2u}) {
    CGameMessageBlock block;
    block.Init(0);
    for (int i = 0; i < 6; ++i) {
      uint8_t fire[186] = {kMsgFireOrder};
      block.AppendRecordBytes(sizeof fire, fire);
    }
    uint8_t cover[9] = {kMsgTeamTakeCover};
    wire::PutU32(cover + 1, team);
    block.AppendRecordBytes(sizeof cover, cover);
    block.due_turn = 2;
    RecordGameMessageBlock(stream, block);
  }
  stream.WriteBits(0, 2);
  const uint32_t bits = stream.GetPosition();
  CBitBuffer playback(stream.Data(), (bits + 7) / 8, false);
  CGameStatus::Get().playback_buffer = &playback;
  const uint32_t before = TakeCovers();
  const uint32_t fires = CAIManager::Get().OrderMessagesReceived(FireOrderMessageType().Id());
  CClock::GetGameClock().Init(2 * 330);
  session_.StepGameMessages();
  CGameStatus::Get().playback_buffer = nullptr;
  EXPECT_EQ(session_.blocks_applied, 2u);
  EXPECT_EQ(TakeCovers(), before + 2);
  EXPECT_EQ(LastTeam(), 0x2u);
  EXPECT_EQ(CAIManager::Get().OrderMessagesReceived(FireOrderMessageType().Id()), fires + 12);
}

TEST_F(LocalTurnsTest, ADamagedRecordedBlockEndsThePlaybackWithAnErrorNamingTheTurn) {
  std::vector<uint8_t> bytes(64, 0);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  stream.WriteBits(3, 2);
  stream.WriteBits(1300 + 19, 16);
  uint8_t header[19] = {};
  wire::PutU16(header, 1300);
  stream.WriteBytes(header, sizeof header);
  stream.SetPosition(0);
  auto* playback = new (MemAlloc(sizeof(CBitBuffer))) CBitBuffer(bytes.size());
  std::memcpy(playback->Data(), bytes.data(), bytes.size());
  CGameStatus::Get().playback_buffer = playback;
  CClock::GetGameClock().Init(5 * 330);
  session_.StepGameMessages();
  EXPECT_EQ(CGameStatus::Get().playback_buffer, nullptr);  // the playback ended
  EXPECT_TRUE(Logged("the replay's game-message block read at turn 5 is damaged; the playback ends"));
  EXPECT_EQ(session_.blocks_applied, 0u);
}

}  // namespace
