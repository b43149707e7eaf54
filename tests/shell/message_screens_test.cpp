// The message screens' callbacks: the message rows, the summary entry, the
// voice progress marker and the texts of invitations that involve another
// title.
#include "shell/message_screens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/text/crc_string.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/shell_data.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_registry.h"
#include "ui/ui_widget.h"

namespace {

// Calls the message screens' callbacks directly, with hand-built widgets or none, and reads what
// they leave in the UI registry, the title name, the list selection or the marker's transform. The
// last argument of an update callback is its call count: 0 is the entry into the screen, where the
// warning, the summary and the recorder do their work, while the message rows and the progress
// markers are also refreshed on later calls. The online manager, UI manager and shell data are
// shared by the whole program, so tests put back or clear state they change there.
std::u16string Text(const char* name) {
  const char16_t* text = CUIRegistry::Get().FindText(CrcString(0, name));
  return text != nullptr ? std::u16string(text) : std::u16string(u"<unbound>");
}

// Row names count from 1 while summaries count from 0, so summary 0 is on MessageName1 and summary
// 31 on MessageName32.
std::u16string Row(uint32_t n) {
  char name[24];
  std::snprintf(name, sizeof name, "MessageName%u", n);
  return Text(name);
}

// The message list holding `count` summaries from senders "sender00",
// "sender01", ...; the manager's list is given back afterwards.
struct MessagesFixture {
  CMessageList& list = COnlineManager::Get().GetMessageList();
  // Members are initialised in the order declared, so this reads the manager's count through the
  // reference before the constructor body overwrites it.
  uint32_t saved_count = list.count;
  explicit MessagesFixture(uint32_t count) {
    list.count = count;
    for (uint32_t i = 0; i < count; ++i) {
      MessageSummary& summary = list.summaries[i];
      summary = MessageSummary{};
      summary.message_id = 100 + i;
      // 2004-03-05 14:07:09 UTC in 100 ns steps since 1601.
      summary.sent_time = (12734719629ull + i) * 10000000ull;
      char name[17];
      std::snprintf(name, sizeof name, "sender%02u", i);
      // The terminator is not copied; what follows the eight characters comes from the reset of
      // the summary above.
      std::memcpy(summary.sender_name.data(), name, std::strlen(name));
    }
  }
  ~MessagesFixture() { list.count = saved_count; }
};

TEST(MessageScreenCallbacksTest, FortySummariesFillTheThirtyTwoRowsAndNoneLeavesEveryRowEmpty) {
  {
    // The inner block ends this fixture, and so puts the old count back, before the empty one
    // below reads and replaces it.
    MessagesFixture messages(40);
    ConsoleMessageListUpdate(0, nullptr, false, 0);
    for (uint32_t i = 0; i < kMessageRows; ++i) {
      char16_t line[kMessageLineCapacity] = {};
      // The expected line comes from the formatter itself, so this checks which summary lands on
      // which row; the literal texts further down check the wording.
      CMessageList::FormatSummary(static_cast<int32_t>(i), messages.list.summaries, 40, line, kMessageLineCapacity);
      ASSERT_NE(line[0], 0);
      EXPECT_EQ(Row(i + 1), std::u16string(line)) << i;
      EXPECT_LE(Row(i + 1).size(), 63u);
    }
    // Senders 32 to 39 are on no row.
    for (uint32_t i = 1; i <= kMessageRows; ++i) EXPECT_EQ(Row(i).find(u"sender3" u"2"), std::u16string::npos);
    EXPECT_NE(Row(1).find(u"Message ID 100 from sender00"), std::u16string::npos) << std::string(Row(1).begin(), Row(1).end());
    EXPECT_NE(Row(32).find(u"sender31"), std::u16string::npos);
  }
  MessagesFixture none(0);
  // A call count of 5 still rewrites the rows, so the texts of the forty summaries give way to the
  // empty marker.
  ConsoleMessageListUpdate(0, nullptr, false, 5);
  for (uint32_t i = 1; i <= kMessageRows; ++i) EXPECT_EQ(Row(i), u" ---- ") << i;
}

TEST(MessageScreenCallbacksTest, AMessageRowShowsInsideTheWindowAndBelowTheSummaryCount) {
  MessagesFixture messages(10);
  CUIList* list = static_cast<CUIList*>(CreateUIWidget(CUIWidget::kKindList));
  // Two rows more than there are summaries, so row 10 exists as a widget but lies past the count.
  for (int i = 0; i < 12; ++i) {
    CUIWidget* row = CreateUIWidget(CUIWidget::kKindWidget);
    list->AddChild(row);
  }
  // The window is eight rows high. With selection 0 it covers rows 0 to 7; with selection 9 it has
  // moved to rows 2 to 9, so row 1 is hidden above it. Row 10 has no summary behind it.
  struct Case {
    int32_t selected;
    int32_t row;
    bool shown;
  } cases[] = {{0, 0, true}, {0, 7, true}, {0, 8, false}, {9, 2, true}, {9, 1, false}, {9, 9, true}, {9, 10, false}};
  for (const Case& c : cases) {
    CUIWidget::FocusChild(list, c.selected);
    EXPECT_EQ(ConsoleMessageVisible(0, CUIWidget::GetChild(list, c.row)), c.shown) << c.selected << " " << c.row;
  }
  EXPECT_FALSE(ConsoleMessageVisible(0, nullptr));
  delete list;
}

TEST(MessageScreenCallbacksTest, TheProgressMarkerRunsFromFifteenToOneHundredThirteen) {
  CUIManager& ui = CUIManager::Get();
  const uint32_t saved_screen = ui.current_screen;
  const float saved_progress = ui.progress;
  ui.current_screen = 158;  // the sending screen: the stored progress counts
  CUIWidget* marker = CreateUIWidget(CUIWidget::kKindImage);
  // The marker travels 98 units from 15, so a fraction of 0.5 gives 15 + 49 = 64 and a full one
  // 113.
  struct Case {
    float fraction;
    float x;
  } cases[] = {{0.0f, 15.0f}, {0.5f, 64.0f}, {1.0f, 113.0f}};
  for (const Case& c : cases) {
    ui.progress = c.fraction;
    VoiceRecordingSliderUpdate(0, marker, false, 3);
    EXPECT_FLOAT_EQ(marker->LocalTransform().Row(3)[0], c.x) << c.fraction;
    VoiceReplayerSliderUpdate(0, marker, false, 3);
    EXPECT_FLOAT_EQ(marker->LocalTransform().Row(3)[0], c.x) << c.fraction;
  }
  // The recorder puts it at the start on its first call only.
  VoiceRecorderSliderUpdate(0, marker, false, 0);
  EXPECT_FLOAT_EQ(marker->LocalTransform().Row(3)[0], 15.0f);
  // Moved away from the start by hand, so a later call that placed the marker again would show.
  marker->SetPosition(40.0f, 0.0f, 0.0f);
  VoiceRecorderSliderUpdate(0, marker, false, 1);
  EXPECT_FLOAT_EQ(marker->LocalTransform().Row(3)[0], 40.0f);
  // On the recording screen the voice timer's fraction counts.
  ui.current_screen = 157;
  ui.progress = 1.0f;
  // The timer has only just started, so its fraction is close to 0, while the stored progress of 1
  // would put the marker at 113. The limit of 20 leaves room for a fraction of about 0.05.
  ui.wait_timer.Start(60000);
  VoiceRecordingSliderUpdate(0, marker, false, 2);
  EXPECT_LT(marker->LocalTransform().Row(3)[0], 20.0f);
  delete marker;
  ui.current_screen = saved_screen;
  ui.progress = saved_progress;
}

TEST(MessageScreenCallbacksTest, TheWarningsHeadingFollowsTheFrontEndTheModeAndTheHost) {
  // In the front end the mode is looked at first: joining gives the plain heading whatever the
  // host flag says, and in hosting mode the flag picks host or client. Outside the front end the
  // flag alone separates the host from the in-game heading in these cases.
  struct Case {
    bool front_end;
    uint32_t mode;
    bool hosting;
    const char* key;
  } cases[] = {
      {true, CNetSession::kModeHosting, true, "UI.Shell.CrossInviteDiskWarning.HeadingHost"},
      {true, CNetSession::kModeJoining, false, "UI.Shell.CrossInviteDiskWarning.Heading"},
      {true, CNetSession::kModeJoining, true, "UI.Shell.CrossInviteDiskWarning.Heading"},
      {true, CNetSession::kModeHosting, false, "UI.Shell.CrossInviteDiskWarning.HeadingClient"},
      {false, CNetSession::kModeInSession, true, "UI.Shell.CrossInviteDiskWarning.HeadingHost"},
      {false, CNetSession::kModeInSession, false, "UI.Shell.CrossInviteDiskWarning.HeadingInGame"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(CrossGameWarningKey(c.front_end, c.mode, c.hosting), c.key) << c.front_end << c.mode << c.hosting;
}

TEST(MessageScreenCallbacksTest, AnOfflineFriendGivesBothCrossGameMessagesNoTitleAndTheSecondItemIsFocused) {
  COnlineManager& online = COnlineManager::Get();
  // The whole list and the current friend are copied by value, so the changes below can be undone
  // at the end.
  const CFriendList saved = online.friend_list;
  CShellData& data = CShellData::Get();
  const ShellFriend saved_friend = data.current_friend;
  online.friend_list.count = 1;
  online.friend_list.friends[0] = FriendRecord{};
  online.friend_list.friends[0].user_id = 0x4242;
  // A title id is present, but the state is still unset, and that alone must keep the name empty
  // in the first half of the test.
  online.friend_list.friends[0].title_id = 0x12345678;
  std::memcpy(online.friend_list.friends[0].name, "erin", 4);
  // The id 0x4242 is the one given to the list's only friend, which ties the current friend to
  // that entry.
  data.current_friend = ShellFriend{-1, 0x4242, 0};
  // The warning page: a list of two items under the widget's grandparent.
  CUIWidget* page = CreateUIWidget(CUIWidget::kKindPage);
  CUIWidget* holder = CreateUIWidget(CUIWidget::kKindWidget);
  CUIWidget* text = CreateUIWidget(CUIWidget::kKindText);
  holder->AddChild(text);
  page->AddChild(holder);
  CUIList* items = static_cast<CUIList*>(CreateUIWidget(CUIWidget::kKindList));
  for (int i = 0; i < 2; ++i) {
    CUIWidget* item = CreateUIWidget(CUIWidget::kKindWidget);
    items->AddChild(item);
  }
  // The list hangs beside the holder, so the callback, handed only the text, has to climb two
  // levels to the page to reach it.
  page->AddChild(items);

  ConsoleCrossInviteDiskWarningUpdate(0, text, false, 0);
  EXPECT_EQ(CrossGameTitleName()[0], 0);
  EXPECT_EQ(items->GetSelection(), 1);
  ConsoleCrossInviteInsertMsgUpdate(0, nullptr, false, 0);
  EXPECT_EQ(CrossGameTitleName()[0], 0);

  // Online, the friend's title is named, and the insert message keeps it.
  online.friend_list.friends[0].state = kFriendOnline;
  ConsoleCrossInviteDiskWarningUpdate(0, text, false, 0);
  // Copied into a string because the title name is a shared text that later calls may rewrite.
  const std::u16string title = CrossGameTitleName();
  EXPECT_FALSE(title.empty());
  ConsoleCrossInviteInsertMsgUpdate(0, nullptr, false, 0);
  EXPECT_EQ(std::u16string(CrossGameTitleName()), title);
  // Later calls leave the texts alone.
  online.friend_list.friends[0].state = 0;
  // With the friend offline again, an entry call would empty the title as it did at first; call
  // count 1 must leave it.
  ConsoleCrossInviteDiskWarningUpdate(0, text, false, 1);
  EXPECT_EQ(std::u16string(CrossGameTitleName()), title);

  delete page;
  online.friend_list = saved;
  data.current_friend = saved_friend;
}

TEST(MessageScreenCallbacksTest, TheSummaryEntryClearsItsTextAndTheFlagOnceAndTheActionSetsTheFlag) {
  CShellData& data = CShellData::Get();
  // Eighty characters reach past the part the entry clears: indexes 0 to 64 become zero, and the x
  // at 65 shows that the clearing stops there.
  for (uint32_t i = 0; i < 80; ++i) data.message_text[i] = u'x';
  data.SetFlag(kShellFlagMessageEntered, true);
  ConsoleMsgSummaryUpdate(0, nullptr, false, 0);
  for (uint32_t i = 0; i < 65; ++i) EXPECT_EQ(data.message_text[i], 0) << i;
  EXPECT_EQ(data.message_text[65], u'x');
  EXPECT_FALSE(data.Flag(kShellFlagMessageEntered));
  // This compares addresses, not characters: the registry is bound to the shell's own buffer, so
  // later edits to it show without binding again.
  EXPECT_EQ(CUIRegistry::Get().FindText(CrcString(0, "OnlineMessageSummary")), data.message_text);
  // The keyboard's action marks the message entered; later frames keep it.
  UITextEntryAction action = CUIRegistry::Get().FindTextEntryAction(CrcString(0, "OnlineMessageSend"));
  ASSERT_NE(action, nullptr);
  action();
  EXPECT_TRUE(data.Flag(kShellFlagMessageEntered));
  // A typed character and the raised flag stand for an entry in progress, which the call with
  // count 1 must not wipe.
  data.message_text[0] = u'H';
  ConsoleMsgSummaryUpdate(0, nullptr, false, 1);
  EXPECT_TRUE(data.Flag(kShellFlagMessageEntered));
  EXPECT_EQ(data.message_text[0], u'H');
  data.SetFlag(kShellFlagMessageEntered, false);
  std::memset(data.message_text, 0, sizeof data.message_text);
}

TEST(MessageScreenCallbacksTest, ThePlayAndRecordItemsShowAndThePauseItemNever) {
  struct Case {
    const char* name;
    bool shown;
  } cases[] = {{"ConsoleFriendsMessageVisible", true},
               {"ReplayerPlayVisible", true},
               {"RecordReplayVisible", true},
               {"ReplayerPauseVisible", false}};
  for (const Case& c : cases) {
    // The predicates are found by hashed name, as a layout would refer to them, and have to be
    // registered before this test runs; the assertion stops a call through null.
    UIVisibleCallback predicate = CUIRegistry::Get().FindVisible(CrcString(0, c.name));
    ASSERT_NE(predicate, nullptr) << c.name;
    EXPECT_EQ(predicate(0, nullptr), c.shown) << c.name;
  }
}

}  // namespace
