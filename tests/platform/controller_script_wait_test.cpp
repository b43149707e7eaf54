// Controller scripts that wait: a "wait TEXT" line holds the script until
// the log writes a line holding the text; the later events keep their
// distance from the wait, and the polls held are counted for the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/debug/log_watch.h"
#include "platform/controller/controller_script.h"

namespace {

// Keeps the log's level and output as they were.
class ControllerScriptWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    level_ = GetLogLevel();
    SetLogLevel(LogLevel::Info);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      lines_.push_back(std::string(category) + ": " + text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(level_);
  }

  static platform::ControllerScript Read(const char* text) {
    platform::ControllerScript script;
    std::vector<std::string> messages;
    platform::ParseControllerScript(text, "walk.txt", &script, &messages);
    EXPECT_TRUE(messages.empty()) << messages.front();
    return script;
  }
  // Polls until the port is plugged in; answers the poll it came at (0: not
  // within `limit` polls).
  static uint32_t PollUntilPlugged(platform::ScriptedControllerDevices* devices, uint32_t port, uint32_t limit) {
    for (uint32_t i = 0; i < limit; ++i) {
      devices->GetDeviceChanges(nullptr, nullptr);
      if (devices->IsPlugged(port)) return devices->Polls();
    }
    return 0;
  }

  bool Logged(const std::string& line) const {
    for (const std::string& written : lines_)
      if (written == line) return true;
    return false;
  }

  LogLevel level_ = LogLevel::Info;
  std::vector<std::string> lines_;
};

TEST_F(ControllerScriptWaitTest, AWaitLineReadsTheRestOfTheLineAsItsText) {
  platform::ControllerScript script = Read(
      "1 0 insert\n"
      "40 2 wait   friends list: 1 friend(s), 1 named   # once alice shows\n"
      "40 0 down ACTION\n");
  ASSERT_EQ(script.events.size(), 3u);
  EXPECT_EQ(script.events[1].kind, platform::ControllerScriptEvent::kWait);
  EXPECT_EQ(script.events[1].frame, 40u);
  EXPECT_EQ(script.events[1].text, "friends list: 1 friend(s), 1 named");
  // Events of one frame keep their file order: the press comes after the wait.
  EXPECT_EQ(script.events[2].kind, platform::ControllerScriptEvent::kDown);

  struct Case {
    const char* line;
    const char* why;
  };
  const Case refused[] = {
      {"40 0 wait", "walk.txt:1: 'wait' needs a text"},
      {"40 0 wait    # only a comment", "walk.txt:1: 'wait' needs a text"},
      {"40 4 wait screen 99", "walk.txt:1: bad port '4'"},
      {"0 0 wait screen 99", "walk.txt:1: bad frame '0'"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.line);
    platform::ControllerScript none;
    std::vector<std::string> messages;
    EXPECT_EQ(platform::ParseControllerScript(c.line, "walk.txt", &none, &messages), 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.why);
  }
}

TEST_F(ControllerScriptWaitTest, TheScriptStandsStillUntilTheLogShowsTheTextAndLaterEventsKeepTheirDistance) {
  platform::ScriptedControllerDevices devices(Read(
      "1 0 insert\n"
      "5 1 wait screen 99 MPMainMenuUI\n"
      "5 1 insert\n"
      "8 2 insert\n"));
  // Nothing that holds the text: the script holds at frame 5, whatever else
  // the log writes (its own line naming the text among them).
  LOG_INFO(logcat::kUI, "screen 95 MPLoggingInUI, state 3");
  for (uint32_t poll = 1; poll <= 30; ++poll) devices.GetDeviceChanges(nullptr, nullptr);
  EXPECT_TRUE(devices.IsPlugged(0));
  EXPECT_FALSE(devices.IsPlugged(1));
  EXPECT_EQ(devices.HeldPolls(), 26u);  // polls 5 to 30
  EXPECT_EQ(devices.EventsLeft(), 3u);
  EXPECT_TRUE(Logged("input: input script: frame 5 waits for \"screen 99 MPMainMenuUI\""));

  LOG_INFO(logcat::kUI, "screen 99 MPMainMenuUI, state 7");
  // The next poll passes the wait and makes the press of its frame; the one
  // of frame 8 comes three polls later.
  EXPECT_EQ(PollUntilPlugged(&devices, 1, 5), 31u);
  EXPECT_EQ(devices.HeldPolls(), 26u);
  EXPECT_EQ(PollUntilPlugged(&devices, 2, 10), 34u);
  EXPECT_EQ(devices.EventsLeft(), 0u);
  EXPECT_TRUE(Logged("input: input script: frame 5 waited 26 poll(s) for \"screen 99 MPMainMenuUI\""));
}

TEST_F(ControllerScriptWaitTest, ATextShownBeforeItsWaitIsReachedHoldsNothing) {
  platform::ScriptedControllerDevices devices(Read(
      "3 0 wait bob signed in\n"
      "3 0 insert\n"));
  devices.GetDeviceChanges(nullptr, nullptr);
  LOG_INFO("online", "bob signed in (user 0000000000000002, flags 0x0) at port 0");
  EXPECT_EQ(PollUntilPlugged(&devices, 0, 5), 3u);
  EXPECT_EQ(devices.HeldPolls(), 0u);
}

TEST_F(ControllerScriptWaitTest, WaitsSeeTheirTextsInTurnAndTheCategoryCounts) {
  platform::ScriptedControllerDevices devices(Read(
      "2 0 wait online: friend list: 2 friend(s)\n"
      "2 0 wait ui: screen 140\n"
      "2 0 insert\n"));
  // The second text before the first does not count for it; a line of
  // another category does not hold the first.
  LOG_INFO(logcat::kUI, "screen 140 FriendsListUI, state 1");
  LOG_INFO(logcat::kUI, "friend list: 2 friend(s)");
  LOG_INFO("online", "friend list: 2 friend(s)");
  EXPECT_EQ(PollUntilPlugged(&devices, 0, 10), 0u);
  EXPECT_EQ(devices.HeldPolls(), 9u);
  LOG_INFO(logcat::kUI, "screen 140 FriendsListUI, state 1");
  EXPECT_EQ(PollUntilPlugged(&devices, 0, 2), 11u);
}

TEST_F(ControllerScriptWaitTest, ALineBelowTheLogsLevelIsNotSeen) {
  platform::ScriptedControllerDevices devices(Read(
      "1 0 wait friend list: 1 friend(s)\n"
      "1 0 insert\n"));
  LOG_DEBUG("online", "friend list: 1 friend(s)");
  EXPECT_EQ(PollUntilPlugged(&devices, 0, 3), 0u);
  SetLogLevel(LogLevel::Debug);
  LOG_DEBUG("online", "friend list: 1 friend(s)");
  EXPECT_EQ(PollUntilPlugged(&devices, 0, 3), 4u);
}

TEST_F(ControllerScriptWaitTest, AWaitGivesUpAtItsLimitAndTheNextWaitLooksForItsOwnText) {
  platform::ScriptedControllerDevices devices(Read(
      "1 0 wait never written\n"
      "1 0 wait the second text\n"
      "1 0 insert\n"));
  LOG_INFO(logcat::kApp, "the second text, before the first wait gave up");
  for (uint32_t poll = 0; poll < platform::kControllerScriptWaitLimit; ++poll)
    devices.GetDeviceChanges(nullptr, nullptr);
  EXPECT_EQ(devices.HeldPolls(), platform::kControllerScriptWaitLimit);
  // The poll at the limit gives up; the second wait then holds (its text came
  // too early) until its text is written.
  devices.GetDeviceChanges(nullptr, nullptr);
  EXPECT_FALSE(devices.IsPlugged(0));
  EXPECT_TRUE(Logged("input: input script: frame 1 gave up waiting for \"never written\" after 10000 polls"));
  LOG_INFO(logcat::kApp, "the second text");
  devices.GetDeviceChanges(nullptr, nullptr);
  EXPECT_TRUE(devices.IsPlugged(0));
}

TEST(LogWatchTest, TextsAreSeenInTurnAndASkipMovesOn) {
  CLogWatch watch;
  watch.Watch({"alpha", "beta"});
  ShowLogWatches("app", "beta first");
  EXPECT_EQ(watch.SeenCount(), 0u);
  ShowLogWatches("app", "then alpha");
  EXPECT_EQ(watch.SeenCount(), 1u);
  watch.Pause(true);
  ShowLogWatches("app", "beta while paused");
  EXPECT_EQ(watch.SeenCount(), 1u);
  watch.Pause(false);
  watch.SkipTo(5);  // held to the texts there are
  EXPECT_EQ(watch.SeenCount(), 2u);
  ShowLogWatches(nullptr, "beta");
  EXPECT_EQ(watch.SeenCount(), 2u);
}

}  // namespace
