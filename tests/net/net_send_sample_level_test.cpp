// The game messages in the program's own path: start-up, the front end and
// the sample level "outpost" through the real package request. A record
// sent from the debug console before the level runs is appended at the
// level's first frame, stamped, applied two turns later (the AI manager
// takes it) and recorded; the stored recording replays it at the same turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "app/game_status.h"
#include "app/level/sample_level_driver.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "foundation/profile/save_store.h"
#include "net/game_order_messages.h"
#include "net/net_session.h"

namespace {

class NetSendSampleLevelTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    CProfileSaveStore::Get().Clear();
    kept_level_ = GetLogLevel();
    SetLogLevel(LogLevel::Debug);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      log_.push_back(std::string(category) + ": " + text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
    CProfileSaveStore::Get().Clear();
    SampleLevelDriverTest::TearDown();
  }
  // The first logged line that starts with `prefix` after line `from`, or -1.
  int Find(const std::string& prefix, int from = 0) const {
    for (size_t i = static_cast<size_t>(from); i < log_.size(); ++i)
      if (log_[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }
  static uint32_t TakeCovers() {
    return CAIManager::Get().OrderMessagesReceived(TeamTakeCoverMessageType().Id());
  }

  std::vector<std::string> log_;
  LogLevel kept_level_ = LogLevel::Warning;
};

TEST_F(NetSendSampleLevelTest, ARecordFromTheConsoleIsAppliedRecordedAndReplayedAtTheSameTurn) {
  StartUp();
  EXPECT_NE(CConsole::Get().Find("Net.Send"), nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 5 Alpha -1"));
  EXPECT_GE(Find("net: Net.Send: a team take cover record waits for a level's first frame"), 0);
  const uint32_t before = TakeCovers();
  EnterGame("outpost");
  for (int frame = 0; frame < 100; ++frame) Frame(33);
  ASSERT_EQ(TakeCovers(), before + 1);
  const int appended = Find("net: Net.Send: a team take cover record appended at turn ");
  // The level start's choice of the unit to control (Sam, who carries his
  // member script) is a record of the same frame: the console's record
  // joins it in one block of two.
  EXPECT_GE(Find("hud: controlled unit Sam"), 0);
  const int stamped = Find("net: block of 2 records stamped at turn ", appended);
  ASSERT_GE(appended, 0);
  ASSERT_GT(stamped, appended);
  unsigned turn = 0, due = 0;
  ASSERT_EQ(std::sscanf(log_[stamped].c_str(), "net: block of 2 records stamped at turn %u, due at turn %u",
                        &turn, &due),
            2);
  EXPECT_EQ(due, turn + 2);
  const std::string applied = "net: turn " + std::to_string(due) + ": block of 2 records applied";
  const int recorded = Find("net: block due at turn " + std::to_string(due) + " recorded", stamped);
  const int live_applied = Find(applied, stamped);
  ASSERT_GT(recorded, stamped);
  ASSERT_GT(live_applied, recorded);
  EXPECT_GT(Find("ai: AI manager received TeamTakeCoverMessage", live_applied), live_applied);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"net_send", false));
  ReturnToShell();

  // The replay applies the recorded block at the same turn, and nothing is
  // sent or stamped again.
  log_.clear();
  EnterGame("Default.net_send.replay", 20);
  for (int frame = 0; frame < 99 && CGameStatus::Get().HasPlayback(); ++frame) Frame(20);
  EXPECT_EQ(TakeCovers(), before + 2);
  const int replayed = Find(applied);
  ASSERT_GE(replayed, 0) << "the replay did not apply the block at turn " << due;
  EXPECT_GT(Find("ai: AI manager received TeamTakeCoverMessage", replayed), replayed);
  for (const std::string& line : log_) EXPECT_EQ(line.find("records stamped"), std::string::npos) << line;
  EXPECT_EQ(Find("net: Net.Send"), -1);
  ReturnToShell();
  Quit();
}

}  // namespace
