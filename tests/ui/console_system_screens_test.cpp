// The console's system screens through the screen-flow driver: each online
// error code's reason and way on, the title update and dashboard hand-offs
// (their records logged, the program ending with their statuses), the
// passcode, the silent sign-in at start-up and back from the downloader,
// the friend-index bounds, and the records copied across to the platform.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/exit_status.h"
#include "core/debug/log.h"
#include "input/active_controller_port.h"
#include "net/net_session.h"
#include "online/voice_chat.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "platform/launch/launch_data.h"
#include "platform/system/system_library.h"
#include "platform/voice/headless_voice.h"
#include "ui/console_records.h"
#include "ui/online_error_ways.h"
#include "ui/screen_flow_fixture.h"

namespace {

// Runs the console's system screens and judges them by the log, the program's exit status and the
// screen and state they end on. A test places the flow on a screen, sends a frame, select or back
// event through ui_->Update and reads what came of it. SetUp routes the log into log_, which
// Logged searches, so a hand-off can be counted by its line. The online error, the launch data and
// the app state outlive a test, so TearDown clears them before the base fixture closes. Two
// further subjects, the voice talker queries and the copied records, are checked directly on their
// own objects.
class ConsoleSystemScreensTest : public ScreenFlowFixture {
 protected:
  void SetUp() override {
    ScreenFlowFixture::SetUp();
    kept_level_ = GetLogLevel();
    // The hand-off and error lines are looked for in the log, so the level is set here whatever it
    // was before, and TearDown puts the old one back.
    SetLogLevel(LogLevel::Info);
    // The sink captures this fixture, so it must be removed before the fixture is destroyed;
    // TearDown does that first.
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      log_.push_back(std::string(category) + ": " + text);
    });
    CAppStateManager::Get().ResetForTest();
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
    platform::SetLaunchData(nullptr);
    ClearOnlineError();
    CAppStateManager::Get().ResetForTest();
    ScreenFlowFixture::TearDown();
  }
  // Counts lines, not occurrences: a line holding the text twice adds 1. Tests compare with 1 to
  // show that something was logged and was not repeated.
  size_t Logged(const std::string& text) const {
    size_t n = 0;
    for (const std::string& line : log_) n += line.find(text) != std::string::npos;
    return n;
  }
  // Joins the captured lines into one text, used as the message of a failed expectation.
  std::string LogText() const {
    std::string all;
    for (const std::string& line : log_) all += line + "\n";
    return all;
  }
  std::vector<std::string> log_;
  LogLevel kept_level_ = LogLevel::Info;
};

TEST_F(ConsoleSystemScreensTest, EachErrorCodeHasItsReasonAndWayOn) {
  struct Case {
    uint32_t code;
    // LAN mode changes the outcome for the same code: 0x80151005 stops the tasks and restarts the
    // network without it, and does neither with it.
    bool lan;
    // False for a code that is not listed: the handler then answers kUIResultBack and the error is
    // no longer pending.
    bool shown;
    // The dashboard reason, 6 or 8 in this table, or -1 where the way on is not the dashboard, as
    // for the title update.
    int32_t reason;
    bool title_update;
    bool stops_tasks;  // the online manager's tasks stop before the network restarts
    // Separate from stops_tasks because the two do not go together: 0x80151200 restarts the
    // network with the tasks left running, and 0x001512F0 has the same reason 8 but restarts
    // nothing.
    bool restarts;     // the network restarts at all
  };
  const Case cases[] = {
      {0x80151200u, false, true, 8, false, false, true},  {0x80151000u, false, true, 6, false, true, true},
      {0x80151001u, false, true, 6, false, true, true},   {0x80151004u, false, true, 6, false, true, true},
      {0x80151002u, false, true, -1, true, true, true},   {0x80151003u, false, true, -1, false, true, true},
      {0x80151005u, false, true, -1, false, true, true},  {0x80151005u, true, true, -1, false, false, false},
      {0x80151006u, false, true, 8, false, false, true},  {0xF0000001u, false, true, -1, false, true, true},
      {0xF0000002u, false, true, -1, false, true, true},  {0x001512F0u, false, true, 8, false, false, false},
      {0x80151007u, false, false, -1, false, false, false}, {0x12345678u, false, false, -1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << (c.lan ? " in LAN mode" : ""));
    // An empty log and a reset flow per code make the counts below belong to this code alone.
    log_.clear();
    ui_->ResetFlow();
    ui_->lan_mode = c.lan ? 1 : 0;
    RecordOnlineError(c.code);
    ui_->HandleOnlineError();
    EXPECT_EQ(ui_->dashboard_reason, c.reason);
    EXPECT_EQ((ui_->status_flags & CConsoleUIManager::kStatusTitleUpdate) != 0, c.title_update);
    EXPECT_EQ(ui_->error_result, c.shown ? kUIResultDone : kUIResultBack);
    EXPECT_EQ(IsOnlineErrorPending(), c.shown) << "an unlisted code clears itself";
    const OnlineErrorWay way = ClassifyOnlineError(c.code, c.lan);
    char line[64];
    std::snprintf(line, sizeof line, "online error %08X: ", c.code);
    // The expected line is put together from ClassifyOnlineError and DescribeWayOn, so this checks
    // that the handler logs what the classification says; the table above checks the outcome
    // itself.
    EXPECT_EQ(Logged(std::string(line) + way.reason + "; way on: " + DescribeWayOn(way)), 1u) << LogText();
    EXPECT_EQ(Logged("the online tasks stop"), c.stops_tasks ? 1u : 0u) << LogText();
    EXPECT_EQ(Logged("the network restarts"), c.restarts ? 1u : 0u) << LogText();
    // It runs once per error.
    ui_->HandleOnlineError();
    EXPECT_EQ(Logged(line), 1u);
    // A listed error is still pending at this point. It is cleared so that the next code starts
    // with none.
    ClearOnlineError();
  }
}

TEST_F(ConsoleSystemScreensTest, AListedErrorShowsTheErrorScreenAndAnUnlistedOneNever) {
  Place(19, 26);
  RecordOnlineError(0x12345678u);
  // The frame handles the pending error. For an unlisted code that means clearing it with the
  // player left on screen 19.
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(19, 26);
  EXPECT_FALSE(IsOnlineErrorPending());

  RecordOnlineError(0xF0000001u);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(2, 577);
  // The screen that was interrupted is kept on the saved stack, which is how leaving the error
  // screen can return to 19, state 26.
  EXPECT_EQ(ui_->SavedDepth(), 1u);
  // Leaving it: no hand-off for a lost link, back where the player was.
  ui_->Update(kUIEventSelect, 0, 0);
  Expect(19, 26);
  EXPECT_FALSE(IsOnlineErrorPending());
  EXPECT_FALSE(CAppStateManager::Get().QuitRequested());
  EXPECT_EQ(Logged("hand-off"), 0u) << LogText();
}

// Confirming the error screen: the title update instead of the dashboard
// for 0x80151002, the dashboard with reason 6 for 0x80151000; each hand-off
// logs its record and ends the program with its status.
TEST_F(ConsoleSystemScreensTest, ConfirmingTheErrorScreenHandsOffWithTheRecordAndItsExitStatus) {
  struct Case {
    uint32_t code;
    const char* logged;
    int status;
  };
  const Case cases[] = {
      {0x80151002u, "title update hand-off (argument 0)", kExitTitleUpdate},
      {0x80151000u, "dashboard hand-off, reason 6: 3072-byte record, words 00000006 (the rest 0)", kExitDashboard},
      {0x80151200u, "dashboard hand-off, reason 8: 3072-byte record, words 00000008 (the rest 0)", kExitDashboard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    log_.clear();
    // Clears the quit request of the case before, which would otherwise satisfy the check below
    // without any new hand-off.
    CAppStateManager::Get().ResetForTest();
    Place(19, 26);
    RecordOnlineError(c.code);
    ui_->Update(kUIEventFrame, 0, 0);
    Expect(2, 577);
    ui_->Update(kUIEventSelect, 0, 0);
    EXPECT_EQ(Logged(c.logged), 1u) << LogText();
    // The two kinds are summed, so a code that started both the title update and the dashboard
    // would give 2 and fail.
    EXPECT_EQ(Logged("dashboard hand-off") + Logged("title update hand-off"), 1u) << "one hand-off only";
    EXPECT_TRUE(CAppStateManager::Get().QuitRequested());
    EXPECT_EQ(CAppStateManager::Get().ExitStatus(), c.status);
  }
  // Backing out of the error screen hands off nothing.
  log_.clear();
  CAppStateManager::Get().ResetForTest();
  Place(19, 26);
  // This code would open the dashboard if confirmed, so the missing quit request is due to the
  // back event and not to the code.
  RecordOnlineError(0x80151000u);
  ui_->Update(kUIEventFrame, 0, 0);
  ui_->Update(kUIEventBack, 0, 0);
  EXPECT_FALSE(CAppStateManager::Get().QuitRequested());
  Expect(19, 26);
}

TEST_F(ConsoleSystemScreensTest, AccountCreationOpensTheDashboardWithReasonSeven) {
  Place(90, 537);
  ui_->Update(kUIEventSelect, 0, 0);
  EXPECT_EQ(Logged("dashboard hand-off, reason 7: 3072-byte record, words 00000007"), 1u) << LogText();
  EXPECT_EQ(CAppStateManager::Get().ExitStatus(), kExitDashboard);
  // Back goes to the account chooser and hands off nothing.
  CAppStateManager::Get().ResetForTest();
  Place(90, 537);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(92, 536);
  EXPECT_FALSE(CAppStateManager::Get().QuitRequested());
}

TEST_F(ConsoleSystemScreensTest, TheDownloaderRecordAndItsHandOff) {
  const platform::DashboardRecord record = MakeDownloaderRecord(2);
  // The marker is the bytes of "10ld" and four of 0xFF, followed by the port. Read as
  // little-endian words the first two are 646C3031 and FFFFFFFF, the same as in the log line
  // below.
  const uint8_t head[9] = {0x31, 0x30, 0x6C, 0x64, 0xFF, 0xFF, 0xFF, 0xFF, 2};
  EXPECT_EQ(std::memcmp(record.data(), head, sizeof head), 0);
  for (size_t i = 9; i < kDownloaderDescriptionOffset; ++i) EXPECT_EQ(record[i], 0) << i;
  // Word 4, counted from 0 in four-byte words, covers bytes 16 to 19, which puts the title id
  // directly before the image name at byte 20.
  EXPECT_EQ(platform::DashboardRecordWord(record, 4), platform::kHostTitleId);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 20), platform::kHostTitleImage);

  Place(91, 119);
  // The player's index travels in the record: 1 here becomes the third word, 00000001, in the log
  // line.
  COnlineManager::Get().user_index = 1;
  ui_->Update(kUIEventBack, 0, 0);
  EXPECT_EQ(Logged("downloader hand-off \"d:\\downloader.xbe\": 3072-byte record, words 646C3031 FFFFFFFF 00000001"),
            1u)
      << LogText();
  EXPECT_EQ(CAppStateManager::Get().ExitStatus(), kExitDownloader);
  // The online manager is shared between tests, so the index goes back to 0.
  COnlineManager::Get().user_index = 0;
}

TEST_F(ConsoleSystemScreensTest, AWrongPasscodeGivesFiveAndTheRightOneSignsIn) {
  OnlineAccount account;
  std::strcpy(account.name, "guarded");
  // The account has to carry this option as well as the digits; it marks the account as guarded by
  // a passcode.
  account.options = platform::kAccountOptionPasscode;
  account.passcode = {1, 2, 3, 4};
  struct Case {
    uint8_t entered[4];
    uint32_t screen, state;
    const char* logged;
  };
  // The second entry has the right digits in reverse, which shows that their order counts as well
  // as their values.
  const Case cases[] = {
      {{1, 2, 3, 5}, 94, 543, "passcode of \"guarded\": wrong (result 5)"},
      {{4, 3, 2, 1}, 94, 543, "passcode of \"guarded\": wrong (result 5)"},
      {{1, 2, 3, 4}, 95, 538, "passcode of \"guarded\": right"},
  };
  for (const Case& c : cases) {
    log_.clear();
    ui_->chosen_account = account;
    ui_->SetPasscodeEntry(c.entered);
    Place(93, 542);
    ui_->Update(kUIEventSelect, 0, 0);
    // Two outcomes are accepted, since the error screen may have come up within the same update.
    // The wanted screen is then on the saved stack instead of being the current one.
    if (ui_->CurrentScreen() == 2) {
      // The service refused the account's logon: the error screen shows over
      // the screen the passcode led to.
      ASSERT_EQ(ui_->SavedDepth(), 1u);
      EXPECT_EQ(ui_->SavedStackEntry(0).screen, static_cast<int32_t>(c.screen));
      EXPECT_EQ(ui_->SavedStackEntry(0).state, static_cast<int32_t>(c.state));
      // Leaves no pending error and no saved screen behind, as either would disturb the next
      // entry.
      ClearOnlineError();
      ui_->ResetFlow();
      ui_->session_frame = CAppStateManager::Get().Steps();
    } else {
      EXPECT_EQ(ui_->CurrentScreen(), c.screen);
      EXPECT_EQ(ui_->State(), c.state);
    }
    // Holds on both paths above, because the passcode is judged before any error screen can cover
    // the result.
    EXPECT_EQ(Logged(c.logged), 1u) << LogText();
    // The screen line names the result that led to it.
    if (c.screen == 94) {
      EXPECT_EQ(Logged("screen 94 ConsolePasscodeInvalidUI, state 543 (result 5 of screen 93)"), 1u) << LogText();
    }
  }
  // Back returns to the chooser whatever was entered.
  Place(93, 542);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(92, 536);
}

// Screen 173 passes through on a normal start and runs the sign-in only
// when the launch record carries the downloader's marker with a port 0 to 3.
TEST_F(ConsoleSystemScreensTest, TheStartUpSignInPassesOnANormalStartAndResumesFromTheDownloader) {
  struct Case {
    const char* what;
    std::string data;
    uint32_t screen, state;
    // The controller port the downloader hands back, or -1 where the start-up must pass straight
    // through.
    int port;
  };
  // Eight bytes, the same as those heading the record made for the downloader, so the port is the
  // ninth. It is tried at 2 and 3, then just past the range at 4 and at the byte's maximum.
  const std::string marker = std::string("10ld") + std::string(4, '\xFF');
  const Case cases[] = {
      {"no launch data", "", 6, 15, -1},
      {"another title's data", "abcd", 6, 15, -1},
      {"the downloader with port 2", marker + std::string(1, '\x02'), 185, 108, 2},
      {"the downloader with port 3", marker + std::string(1, '\x03'), 185, 108, 3},
      {"the downloader with port 4", marker + std::string(1, '\x04'), 6, 15, -1},
      {"the downloader with port 255", marker + std::string(1, '\xFF'), 6, 15, -1},
  };
  for (const Case& c : cases) {
    // The launch object lives for one pass of the loop, and SetLaunchData is given its address. It
    // is therefore unset at the end of the pass, before the object goes.
    SCOPED_TRACE(c.what);
    platform::FixedLaunchData launch =
        c.data.empty() ? platform::FixedLaunchData() : platform::FixedLaunchData::FromTitle(c.data);
    platform::SetLaunchData(&launch);
    ui_->ResetFlow();
    ui_->session_frame = CAppStateManager::Get().Steps();
    // Starts from port 0, which differs from the ports 2 and 3 the downloader gives, so a change
    // of the chosen port is visible, and so is the lack of one on a normal start.
    SetActiveControllerPort(0);
    // The boot screen's select leads to 173 (state 6).
    Place(4, 1);
    ui_->Update(kUIEventSelect, 0, 0);
    if (c.port >= 0) {
      // The downloader's player's pad is the active one, the front end
      // resumes and the screen shows while that player signs in again; the
      // sign-in's end (here its time-out) gives a result, which becomes 4.
      Expect(173, 6);
      EXPECT_EQ(ChosenControllerPort(), c.port);
      // One millisecond beyond 30 seconds, which is enough for the sign-in to time out on the next
      // frame.
      clock_.AdvanceMs(30001);
      ui_->Update(kUIEventFrame, 0, 0);
    }
    EXPECT_EQ(ui_->CurrentScreen(), c.screen);
    EXPECT_EQ(ui_->State(), c.state);
    if (c.port < 0) {
      EXPECT_EQ(ChosenControllerPort(), 0);
    }
    // A sign-in that ran out may leave an error behind, and it must not reach the next case.
    ClearOnlineError();
    platform::SetLaunchData(nullptr);
  }
  SetActiveControllerPort(-1);
}

// Indices pass two tests: ClampFriendIndex brings them into 0 to 99, and the clamped entry must
// then lie below the list's count. With 3 friends, -7 becomes 0 and is accepted, while 3 stays 3
// and is refused.
TEST_F(ConsoleSystemScreensTest, FriendIndicesAreBoundedAndNoActionGoesPastTheCount) {
  struct Clamp {
    int32_t index, entry;
  };
  for (const Clamp& c : {Clamp{-5, 0}, Clamp{-1, 0}, Clamp{0, 0}, Clamp{42, 42}, Clamp{99, 99}, Clamp{100, 99},
                         Clamp{1 << 30, 99}})
    EXPECT_EQ(CConsoleUIManager::ClampFriendIndex(c.index), c.entry) << c.index;

  CFriendList& list = COnlineManager::Get().friend_list;
  // The list belongs to the shared online manager, so its count is put back at the end.
  const uint32_t kept = list.count;
  list.count = 0;
  // Index 0 needs no clamping, yet it is not below a count of 0, so an empty list offers nobody.
  EXPECT_FALSE(ui_->ChooseFriend(0));
  EXPECT_FALSE(ui_->InviteChosenFriend());
  list.count = 3;
  for (int i = 0; i < 3; ++i) {
    list.friends[i] = FriendRecord{};
    list.friends[i].user_id = 100u + static_cast<uint64_t>(i);
    // Friend 2 alone gets bits 30 and 3, so the flag queries below can tell it from friend 1, who
    // has none.
    list.friends[i].state = i == 2 ? (1u << 30) | (1u << 3) : 0u;
    std::snprintf(list.friends[i].name, sizeof list.friends[i].name, "friend%d", i);
  }
  EXPECT_TRUE(ui_->ChooseFriend(2));
  EXPECT_EQ(ui_->chosen_friend.user_id, 102u);
  EXPECT_STREQ(ui_->chosen_friend.name, "friend2");
  EXPECT_NE(ui_->status_flags & CConsoleUIManager::kStatusFriendChosen, 0);
  EXPECT_TRUE(ui_->FriendFlagsSet(2, (1u << 30) | (1u << 3)));
  EXPECT_FALSE(ui_->FriendFlagsSet(1, 1u << 30));
  EXPECT_FALSE(ui_->ChooseFriend(3));
  EXPECT_FALSE(ui_->ChooseFriend(150)) << "entry 99 is past the count";
  EXPECT_TRUE(ui_->ChooseFriend(-7));
  EXPECT_EQ(ui_->chosen_friend.user_id, 100u);
  list.count = kept;
}

TEST_F(ConsoleSystemScreensTest, TalkerQueriesAskTheSessionsVoiceTableAndBuildItFirstWhenEmpty) {
  CNetSession& session = CNetSession::Get();
  CVoiceChat& chat = session.voice_chat;
  const OnlineUser peer{-1, static_cast<uint64_t>(0x0A000202u) << 32, 0};
  const OnlineUser stranger{-1, static_cast<uint64_t>(0x0A000203u) << 32, 0};
  // No voice engine: nobody is a talker, and storing flags changes nothing.
  chat.Stop();
  ASSERT_FALSE(chat.engine.Exists());
  EXPECT_FALSE(ui_->IsTalkerRegistered(peer));
  // The answer is true even though there is nobody to store flags for, so it must not be read as
  // proof that they were stored.
  EXPECT_TRUE(ui_->SetTalkerFlags(peer, CConsoleUIManager::kTalkerFlagMuted));
  EXPECT_FALSE(ui_->IsLocalPlayerTalking());

  // The engine works on this local library, so it has to be released before the test returns; the
  // session and its chat object live on after it.
  platform::HeadlessVoiceLibrary library;
  const uint32_t block[9] = {CVoiceEngine::kTalkers, 1, 8, 0, 0, 3, 10, 0, 0};
  // Made as the session's start makes it: the notifications take frames.
  chat.notify.accepting = 1;
  ASSERT_GE(chat.engine.Create(library, block, &chat.notify, 0), 0);
  chat.started = 1;
  // The session holds the peer; the empty table is built from it first.
  NetPlayerSlot record;
  record.player_id = 2;
  record.address = platform::MakeAddress(10, 0, 2, 2);
  ASSERT_NE(session.slots.AddPlayer(record, false), nullptr);
  // Makes sure the table is still empty after the player joined; otherwise the next query would
  // not show that it builds the table.
  ASSERT_EQ(chat.engine.talker_count, 0u);
  EXPECT_TRUE(ui_->IsTalkerRegistered(peer));
  EXPECT_EQ(chat.engine.talker_count, 1u);
  EXPECT_FALSE(ui_->IsTalkerRegistered(stranger));

  const platform::VoiceTalkerId id = TalkerIdOfAddress(0x0A000202u);
  EXPECT_TRUE(ui_->SetTalkerFlags(peer, CConsoleUIManager::kTalkerFlagMuted));
  EXPECT_TRUE(chat.engine.IsTalkerMuted(id));
  // The flags given replace the old ones, so passing 0 lifts the mute.
  EXPECT_TRUE(ui_->SetTalkerFlags(peer, 0));
  EXPECT_FALSE(chat.engine.IsTalkerMuted(id));
  EXPECT_TRUE(ui_->SetTalkerFlags(stranger, CConsoleUIManager::kTalkerFlagMuted)) << "no talker: nothing stored";
  EXPECT_EQ(chat.engine.talker_count, 1u);

  // The local talker talks while its frames wait to be sent, and only with a
  // communicator at its port.
  uint8_t cell[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  library.Device().SetCommunicator(chat.engine.user_port, true);
  EXPECT_FALSE(ui_->IsLocalPlayerTalking());
  // Gives the notifier one frame of 10 bytes at the engine's own port, which turns the answer from
  // no to yes.
  chat.notify.OnLocalVoiceData(chat.engine.user_port, 10, cell);
  EXPECT_TRUE(ui_->IsLocalPlayerTalking());
  // The frame is still waiting, so the answer falls back to no because of the missing communicator
  // alone.
  library.Device().SetCommunicator(chat.engine.user_port, false);
  EXPECT_FALSE(ui_->IsLocalPlayerTalking());

  // Undoes the setup on the shared session: the waiting frame is dropped, the chat is marked as
  // not started and the engine lets go of the library, and then the reset removes the player.
  chat.notify.queued = 0;
  chat.started = 0;
  chat.engine.Release();
  session.Reset();
}

TEST_F(ConsoleSystemScreensTest, InvitationDetailsBecomeTheOnlineManagersMessageToSend) {
  const OnlineUser bob{-1, 0x0009000000000B0Bull, 1};
  // Longer than the message can hold: of 300 characters 255 are kept, as the last case expects.
  std::u16string long_text(300, u'x');
  struct Case {
    // Decides the kind of message: 2 makes an invitation and 0 a plain message. The value beside
    // it is passed on unchanged either way.
    uint32_t attach_mode, value;
    const char16_t* text;
    uint32_t kind;
    size_t length;
  };
  const Case cases[] = {
      {2, 7, u"come and play", CMessageList::kKindInvite, 13},
      {0, 1, u"hello", CMessageList::kKindPlain, 5},
      {2, 3, long_text.c_str(), CMessageList::kKindInvite, 255},  // 255 characters kept
  };
  // Taken once, because the calls below rewrite this same message; a case sees the latest
  // recipient, kind, value and text.
  CMessageList& message = COnlineManager::Get().GetMessageList();
  for (const Case& c : cases) {
    ui_->SetInvitationDetails(bob, c.attach_mode, c.value, c.text);
    EXPECT_EQ(message.recipient.user_id, bob.user_id);
    EXPECT_EQ(message.kind, c.kind) << c.attach_mode;
    EXPECT_EQ(message.value, c.value);
    EXPECT_EQ(std::u16string(message.text).size(), c.length);
  }
}

TEST(ConsoleRecordsTest, FriendAndAccountCopiesRoundTripFieldByFieldAndShortOnesAreRefused) {
  FriendRecord record;
  // The bytes of this value all differ, so finding 0x08 at byte 0 and 0x01 at byte 7 proves that
  // the low byte comes first.
  record.user_id = 0x0102030405060708ull;
  record.user_flags = 0xA1B2C3D4u;
  std::strcpy(record.name, "Sentry");
  record.state = 0x40000008u;
  for (int i = 0; i < 8; ++i) record.session_id[i] = static_cast<uint8_t>(0x90 + i);
  record.title_id = 0x11223344u;
  record.host_address = 0x7F000001u;
  record.host_port = 0xBEEF;
  uint8_t image[kFriendCopyBytes];
  WriteFriendCopy(record, image);
  EXPECT_EQ(image[0], 0x08);
  EXPECT_EQ(image[7], 0x01);
  EXPECT_EQ(image[8], 0xD4);
  EXPECT_EQ(image[12], 'S');
  // The state fills bytes 28 to 31 with its high byte last, so 0x40000008 leaves 0x40 here, just
  // ahead of the session id at 32.
  EXPECT_EQ(image[31], 0x40);
  EXPECT_EQ(image[32], 0x90);
  EXPECT_EQ(image[44], 0x01);
  // The port 0xBEEF is stored low byte first: 0xEF at 84, then 0xBE.
  EXPECT_EQ(image[84], 0xEF);
  EXPECT_EQ(image[85], 0xBE);
  FriendRecord copy;
  ASSERT_TRUE(ReadFriendCopy(image, sizeof image, &copy));
  EXPECT_EQ(copy.user_id, record.user_id);
  EXPECT_EQ(copy.host_port, record.host_port);
  EXPECT_STREQ(copy.name, "Sentry");
  // One byte short of a full copy is enough for a refusal.
  EXPECT_FALSE(ReadFriendCopy(image, sizeof image - 1, &copy));
  // A name that fills its field still ends within it.
  std::memset(image + 12, 'x', 16);
  ASSERT_TRUE(ReadFriendCopy(image, sizeof image, &copy));
  EXPECT_EQ(std::strlen(copy.name), 15u);

  OnlineAccount account;
  account.user_id = 77;
  std::strcpy(account.name, "guarded");
  account.options = platform::kAccountOptionPasscode;
  account.passcode = {4, 3, 2, 1};
  account.secret[0] = 0x5A;
  uint8_t bytes[kAccountCopyBytes];
  WriteAccountCopy(account, bytes);
  EXPECT_EQ(bytes[28], 1);
  // The passcode starts here and the secret four bytes later; from byte 68 on the copy holds
  // zeros.
  EXPECT_EQ(bytes[32], 4);
  EXPECT_EQ(bytes[36], 0x5A);
  for (size_t i = 68; i < kAccountCopyBytes; ++i) EXPECT_EQ(bytes[i], 0) << i;
  OnlineAccount back;
  ASSERT_TRUE(ReadAccountCopy(bytes, sizeof bytes, &back));
  EXPECT_EQ(back.user_id, 77u);
  EXPECT_EQ(back.passcode, account.passcode);
  EXPECT_EQ(back.secret, account.secret);
  EXPECT_FALSE(ReadAccountCopy(bytes, 111, &back));
}

}  // namespace
