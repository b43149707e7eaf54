// The console's message screens through the screen-flow driver: signed out
// each of them turns back at once; signed in to the game's own online
// service, the sending screen sends the prepared message, the receiving
// screen reads the chosen friend's message, the leave-for-a-friend screen
// leaves the match, and the choice after a recording throws a turned-down
// recording away.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/debug/log.h"
#include "net/net_session.h"
#include "online/voice_chat.h"
#include "online/online_service_fixture.h"
#include "platform/online/online_library.h"
#include "ui/screen_flow_fixture.h"

namespace {

class MessageScreensTest : public ScreenFlowFixture {
 protected:
  void SetUp() override {
    ScreenFlowFixture::SetUp();
    kept_level_ = GetLogLevel();
    SetLogLevel(LogLevel::Info);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      log_ += std::string(category) + ": " + text + "\n";
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
    COnlineManager::Get().SignOut();
    platform::OnlineLibrary::Get().Configure({});
    ui_->status_flags = 0;
    ui_->lan_mode = 0;
    ui_->lobby_state = 2;
    ui_->chosen_friend = FriendRecord{};
    ScreenFlowFixture::TearDown();
  }
  void Connect() {
    ASSERT_TRUE(service_.ok());
    platform::OnlineConfig config;
    config.host = "127.0.0.1";
    config.port = service_.port();
    config.accounts_path = service_.Accounts();
    config.online_setting = 1;
    platform::OnlineLibrary::Get().Configure(config);
    ClearOnlineError();
  }
  // Pumps the online manager (and the UI manager's screen when `screen`
  // is set) until `done` holds, at most about 5 s of the service's time.
  template <typename Done>
  bool PumpUntil(Done done, bool screen = false) {
    for (int i = 0; i < 1000; ++i) {
      COnlineManager::Get().Update();
      if (screen) ui_->Update(kUIEventFrame, 0, 0);
      if (done()) return true;
      clock_.AdvanceMs(5);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  bool SignIn(const char* name) {
    COnlineManager& online = COnlineManager::Get();
    const uint32_t count = online.RefreshStoredAccounts(true);
    for (uint32_t i = 0; i < count; ++i) {
      if (std::strcmp(online.stored[i].name, name) != 0) continue;
      if (!online.SignInAccount(online.stored[i])) return false;
      return PumpUntil([&] { return online.IsSignedIn() || online.IsSignedOut(); }) && online.IsSignedIn();
    }
    return false;
  }
  static std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) out += static_cast<char>(*text);
    return out;
  }
  OnlineServiceRun service_;
  std::string log_;
  LogLevel kept_level_ = LogLevel::Info;
};

TEST_F(MessageScreensTest, SignedOutEachMessageScreenTurnsBackAtOnce) {
  struct Case {
    uint32_t screen, state, back_screen, back_state;
  };
  const Case cases[] = {
      {145, 557, 142, 554},  // leave for a friend
      {153, 549, 154, 550},  // receiving
      {155, 548, 156, 546},  // playing
      {157, 547, 156, 546},  // recording
      {158, 568, 159, 570},  // sending
      {162, 567, 160, 564},  // after a recording
      {164, 561, 163, 560},  // playing a friend's voice message
  };
  for (const Case& c : cases) {
    Place(c.screen, c.state);
    if (c.screen != 145) {
      EXPECT_EQ(ui_->Result(), kUIResultBack) << c.screen;
    }
    log_.clear();
    ui_->Update(kUIEventFrame, 0, 0);
    // The first step is the back of the screen (the friends screens it leads
    // to turn back as well while signed out).
    const std::string line = "screen " + std::to_string(c.back_screen) + " ";
    const std::string step =
        ", state " + std::to_string(c.back_state) + " (result 0 of screen " + std::to_string(c.screen) + ")";
    const size_t at = log_.find(line);
    ASSERT_NE(at, std::string::npos) << log_;
    EXPECT_EQ(log_.find(step, at), log_.find('\n', at) - step.size()) << log_;
  }
}

TEST_F(MessageScreensTest, SignedInTheScreensSendReadLeaveAndThrowATurnedDownRecordingAway) {
  Connect();
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(SignIn("alice"));
  CFriendList& friends = online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return friends.count == 2; }));
  OnlineUser bob;
  online.GetFriendUser(bob, online.FindFriendByName("bob"));

  // The sending screen sends the message the screens prepared; sent, it
  // reports 4 (its flow returns to where the friends screens pushed).
  ui_->SetInvitationDetails(bob, 0, 9, u"meet at the gate");
  Place(158, 568);
  ASSERT_NE(online.GetMessageList().send_task, 0u);
  ASSERT_TRUE(PumpUntil([&] { return ui_->Result() == kUIResultDone; }, true));
  EXPECT_EQ(online.GetMessageList().send_state, CMessageList::kSendIdle) << "the sender is reset";
  EXPECT_NE(service_.Log().find("alice: stored message"), std::string::npos) << service_.Log();

  // With no voice engine the recording screen cannot start.
  CVoiceChat::Get().Stop();
  ASSERT_FALSE(CVoiceChat::Get().engine.Exists());
  Place(157, 547);
  EXPECT_EQ(ui_->Result(), kUIResultBack);

  // The choice after a recording: a back throws the recording away, a
  // choice keeps it.
  CMessageList& list = online.GetMessageList();
  // Nothing is composed now: the sending screen the choice leads to sends
  // nothing.
  list.kind = 0;
  ASSERT_NE(list.TakeVoiceBuffer(), nullptr);
  Place(162, 567);
  ui_->Update(kUIEventSelect, 0, 0);
  Expect(158, 568);
  EXPECT_NE(list.voice_buffer, nullptr);
  Place(162, 567);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(160, 564);
  EXPECT_EQ(list.voice_buffer, nullptr);
  list.CloseTasks();
  list.ClearComposed();

  // Leaving for a friend: a back forgets the friend chosen; a confirm leaves
  // the match, clears LAN mode and the lobby state and marks the leave.
  ui_->status_flags = CConsoleUIManager::kStatusFriendChosen;
  Place(145, 557);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(142, 554);
  EXPECT_EQ(ui_->status_flags & CConsoleUIManager::kStatusFriendChosen, 0);
  ui_->lan_mode = 1;
  ui_->lobby_state = 3;
  Place(145, 557);
  ui_->Update(kUIEventSelect, 0, 0);
  Expect(141, 556);
  EXPECT_EQ(ui_->lan_mode, 0);
  EXPECT_EQ(ui_->lobby_state, 0u);
  EXPECT_NE(ui_->status_flags & CConsoleUIManager::kStatusLeaveConfirmed, 0);
  online.SignOut();

  // Bob's receiving screen reads alice's message once she is his chosen
  // friend; a friend who sent nothing is nothing to read.
  ASSERT_TRUE(SignIn("bob"));
  online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return online.GetMessageList().count >= 1 && friends.count >= 1; }));
  ASSERT_TRUE(ui_->ChooseFriend(online.FindFriendByName("alice")));
  Place(153, 549);
  ASSERT_EQ(ui_->chosen_message, 0);
  ASSERT_TRUE(PumpUntil([&] { return ui_->Result() == kUIResultDone; }, true));
  EXPECT_EQ(Narrow(online.GetMessageList().text), "meet at the gate");
  EXPECT_NE(service_.Log().find("bob: read message"), std::string::npos);
  ui_->chosen_friend = FriendRecord{};
  ui_->chosen_friend.user_id = 0x1234;
  Place(153, 549);
  EXPECT_EQ(ui_->chosen_message, -1);
  EXPECT_EQ(ui_->Result(), kUIResultBack);
}

}  // namespace
