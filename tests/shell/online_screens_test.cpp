// The online screens' input handlers, as a table of (screen, focus,
// presses, state) and the outcome the menu latches give, and the copies
// they make of accounts and friends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "input/input_map_table.h"
#include "online/online_manager.h"
#include "screen_handler_fixture.h"
#include "shell/online_screen_stand_ins.h"
#include "shell/online_screens.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"

namespace {

// Runs an online screen's handler for one frame at a time and checks its result, its choice and
// the copies it makes of the chosen friend or account. RunWith() calls through flow_.handlers, so
// the entry registered for a screen is tested along with the handler. Friends, stored accounts,
// recent players and the two stack depths are shared singleton state: Clean() empties them before
// and after a test, and the test fills in what its screen reads before calling RunWith().
class OnlineScreenInputTest : public ScreenHandlerTest {
 protected:
  void SetUp() override {
    ScreenHandlerTest::SetUp();
    Clean();
  }
  void TearDown() override {
    Clean();
    ScreenHandlerTest::TearDown();
  }
  // Zeroes the friend and account counts but leaves the old records in place, so a test must write
  // a record before relying on its contents. Create() has to run before a test sets the count
  // through CRecentPlayers::Get().
  void Clean() {
    COnlineManager& online = COnlineManager::Get();
    online.friend_list.count = 0;
    online.stored_count = 0;
    CUIManager::Get().return_depth = 0;
    CUIManager::Get().saved_depth = 0;
    CRecentPlayers::Create();
    AttachMode() = 0;
    CShellData::Get().current_friend = ShellFriend();
  }
  // Appends at the current count without checking the size of the array, so callers keep to a few
  // friends. A name that fills the field is stored without a terminator, and a longer one is cut.
  void AddFriend(uint64_t id, const char* name) {
    FriendRecord& record = COnlineManager::Get().friend_list.friends[COnlineManager::Get().friend_list.count++];
    record = FriendRecord();
    record.user_id = id;
    std::memcpy(record.name, name, std::min(sizeof record.name, std::strlen(name)));
  }
  void RunWith(uint32_t screen, int items, int focus, const std::vector<uint32_t>& presses) {
    if (items > 0) ListPage(items, focus);
    CUIManager::Get().current_screen = screen;
    // Looping tests call this once per round, so the presses of the round before must go first.
    latches_->Reset();
    for (uint32_t code : presses) latches_->RecordPress(code);
    Clear();
    flow_.page = items > 0 ? page_.get() : nullptr;
    flow_.screen = screen;
    // An entry pairs an object with a member function, so the call goes to that object, which need
    // not be flow_.
    const CShellFlowBase::Entry& entry = flow_.handlers[screen];
    (entry.object->*entry.handler)();
  }
};

struct OnlineCase {
  const char* what;
  uint32_t screen;
  int items;
  int focus;
  std::vector<uint32_t> presses;
  // State: friends listed, recent players, return-stack depth, stored accounts.
  uint32_t friends;
  uint32_t recent;
  // Above 0 the screen counts as called over another one, at 0 as a page of its own: LEFT on
  // screen 138 gives choice 3 at depth 1 and nothing at depth 0.
  uint32_t depth;
  // Item 0 of the account list is the new account, so stored ones start at item 1. With 2 stored,
  // item 3 is past the list and gives nothing.
  uint32_t accounts;
  uint32_t result;
  uint32_t choice;
};

// The "friend gone" row has no press: the current friend is not in the empty list, so the screen
// leaves by itself with choice 0. Confirming an empty friends or recent list goes back instead of
// choosing item 0. Item and choice are different numbers on the friend screen, where item 8 gives
// 7, item 3 gives 8 and item 10 gives 5.
const OnlineCase kOnlineCases[] = {
    {"create account A", 90, 0, 0, {kMenuAction}, 0, 0, 0, 0, kShellResultProceed, 0},
    {"create account B", 90, 0, 0, {kMenuBButton}, 0, 0, 0, 0, kShellResultBack, 0},
    {"content item 1", 91, 3, 1, {kMenuAction}, 0, 0, 0, 0, kShellResultBack, 0},
    {"content item 2 nothing", 91, 3, 2, {kMenuAction}, 0, 0, 0, 0, kShellResultNothing, 0},
    {"content BACK proceeds", 91, 3, 2, {kMenuBack}, 0, 0, 0, 0, kShellResultProceed, 0},
    {"account new", 92, 3, 0, {kMenuAction}, 0, 0, 0, 2, kShellResultProceed, 0},
    {"account listed", 92, 3, 1, {kMenuAction}, 0, 0, 0, 2, kShellResultProceed, 1},
    {"account past the list", 92, 4, 3, {kMenuAction}, 0, 0, 0, 2, kShellResultNothing, 0},
    {"account no list", 92, 3, 1, {kMenuStart}, 0, 0, 0, 0, kShellResultNothing, 0},
    {"passcode item 0", 93, 2, 0, {kMenuStart}, 0, 0, 0, 0, kShellResultProceed, 0},
    {"passcode item 1", 93, 2, 1, {kMenuAction}, 0, 0, 0, 0, kShellResultBack, 0},
    {"passcode back", 93, 2, 0, {kMenuBButton}, 0, 0, 0, 0, kShellResultBack, 0},
    {"players any of four", 138, 3, 0, {kMenuBButton}, 0, 0, 0, 0, kShellResultProceed, 0},
    {"players left in a call", 138, 3, 0, {kMenuLeft}, 0, 0, 1, 0, kShellResultProceed, 3},
    {"players right in a call", 138, 3, 0, {kMenuRight}, 0, 0, 1, 0, kShellResultProceed, 2},
    {"players left as a page", 138, 3, 0, {kMenuLeft}, 0, 0, 0, 0, kShellResultNothing, 0},
    {"friends empty confirm", 140, 1, 0, {kMenuAction}, 0, 0, 0, 0, kShellResultBack, 0},
    {"friends confirm", 140, 3, 1, {kMenuAction}, 3, 0, 0, 0, kShellResultProceed, 0},
    {"friends trigger in a call", 140, 3, 1, {kMenuLeftTrigger}, 3, 0, 1, 0, kShellResultProceed, 3},
    {"friends trigger as a page", 140, 3, 1, {kMenuLeftTrigger}, 3, 0, 0, 0, kShellResultNothing, 0},
    {"friend gone", 142, 11, 3, {}, 0, 0, 0, 0, kShellResultProceed, 0},
    {"friend remove asks", 142, 11, 8, {kMenuAction}, 2, 0, 0, 0, kShellResultProceed, 7},
    {"friend block asks", 142, 11, 3, {kMenuStart}, 2, 0, 0, 0, kShellResultProceed, 8},
    {"friend message", 142, 11, 10, {kMenuAction}, 2, 0, 0, 0, kShellResultProceed, 5},
    {"friend invite without voice", 142, 11, 6, {kMenuAction}, 2, 0, 0, 0, kShellResultProceed, 0},
    {"friend back", 142, 11, 6, {kMenuBack}, 2, 0, 0, 0, kShellResultProceed, 0},
    {"remove item 0", 143, 2, 0, {kMenuAction}, 2, 0, 0, 0, kShellResultBack, 0},
    {"remove back", 143, 2, 1, {kMenuBack}, 2, 0, 0, 0, kShellResultBack, 0},
    {"block item 0", 144, 2, 0, {kMenuAction}, 2, 0, 0, 0, kShellResultBack, 0},
    {"disk warning item 1", 146, 2, 1, {kMenuAction}, 2, 0, 0, 0, kShellResultBack, 0},
    {"recent empty confirm", 148, 1, 0, {kMenuAction}, 0, 0, 0, 0, kShellResultBack, 0},
    {"recent confirm", 148, 3, 2, {kMenuAction}, 0, 3, 0, 0, kShellResultProceed, 0},
    {"recent trigger in a call", 148, 3, 2, {kMenuRightTrigger}, 0, 3, 1, 0, kShellResultProceed, 2},
    {"recent trigger as a page", 148, 3, 2, {kMenuRightTrigger}, 0, 3, 0, 0, kShellResultNothing, 0},
    {"recent action item 1 stays", 149, 4, 1, {kMenuAction}, 0, 3, 0, 0, kShellResultNothing, 0},
    {"recent action item 3", 149, 4, 3, {kMenuAction}, 0, 3, 0, 0, kShellResultProceed, 1},
    {"recent action back", 149, 4, 0, {kMenuBButton}, 0, 3, 0, 0, kShellResultProceed, 0},
    {"feedback item 0 at once", 150, 7, 0, {kMenuAction}, 0, 3, 0, 0, kShellResultProceed, 0},
    {"feedback item 4 asks", 150, 7, 4, {kMenuAction}, 0, 3, 0, 0, kShellResultProceed, 1},
    {"feedback confirm item 0", 151, 2, 0, {kMenuAction}, 0, 3, 0, 0, kShellResultBack, 0},
    {"message feedback item 0", 165, 2, 0, {kMenuStart}, 0, 0, 0, 0, kShellResultProceed, 0},
    {"message feedback item 1", 165, 2, 1, {kMenuStart}, 0, 0, 0, 0, kShellResultNothing, 0},
    {"summary delete", 156, 0, 0, {kMenuDelete}, 0, 0, 0, 0, kShellResultProceed, 1},
    {"summary Y", 156, 0, 0, {kMenuYButton}, 0, 0, 0, 0, kShellResultProceed, 2},
    {"replayer item 1", 163, 2, 1, {kMenuAction}, 0, 0, 0, 0, kShellResultProceed, 1},
    {"player back", 164, 2, 1, {kMenuBack}, 0, 0, 0, 0, kShellResultBack, 0},
    // Without voice recording every voice screen leaves at once.
    {"recorder without voice", 161, 2, 0, {kMenuAction}, 0, 0, 0, 0, kShellResultBack, 0},
    {"attach without voice", 160, 2, 0, {kMenuAction}, 0, 0, 0, 0, kShellResultBack, 0},
};

class OnlineScreenInputCaseTest : public OnlineScreenInputTest, public ::testing::WithParamInterface<OnlineCase> {};

TEST_P(OnlineScreenInputCaseTest, AnswersByScreenFocusAndState) {
  const OnlineCase& c = GetParam();
  for (uint32_t i = 0; i < c.friends; ++i) AddFriend(100 + i, "friend");
  // The current friend: the second listed one.
  if (c.friends >= 2) CShellData::Get().current_friend.user_id = 101;
  // The added friends count up from 100, so this id is never listed.
  if (c.friends == 0) CShellData::Get().current_friend.user_id = 999;
  // Only the count is raised and no player is filled in, so these rows test focus and presses, not
  // what an entry holds.
  CRecentPlayers::Get()->count = c.recent;
  CUIManager::Get().return_depth = c.depth;
  COnlineManager& online = COnlineManager::Get();
  online.stored_count = c.accounts;
  for (uint32_t i = 0; i < c.accounts; ++i) {
    // Clean() resets only the count, so an account is blanked here to drop options that another
    // test set, such as the passcode one.
    online.stored[i] = OnlineAccount();
    std::strncpy(online.stored[i].name, i == 0 ? "first" : "second", sizeof online.stored[i].name);
  }
  RunWith(c.screen, c.items, c.focus, c.presses);
  EXPECT_EQ(flow_.result, c.result);
  EXPECT_EQ(flow_.choice, c.choice);
}

INSTANTIATE_TEST_SUITE_P(OnlineScreen, OnlineScreenInputCaseTest, ::testing::ValuesIn(kOnlineCases),
                         [](const ::testing::TestParamInfo<OnlineCase>& info) {
                           std::string name;
                           // Keeps letters and digits only, to give googletest a valid name:
                           // "create account A" becomes "createaccountA". The names must stay
                           // unique after this.
                           for (const char* c = info.param.what; *c != 0; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// The friends button calls the lists over the running screen through the
// saved stack alone: the shoulder and direction presses move between them
// there too.
TEST_F(OnlineScreenInputTest, ListsCalledOverARunningScreenMoveBetweenThemselves) {
  struct Case {
    uint32_t screen;
    uint32_t press;
    // Goes to saved_depth. Clean() leaves return_depth at 0, so the saved stack alone decides
    // whether the list counts as called.
    uint32_t saved;
    uint32_t result, choice;
  } cases[] = {
      {140, kMenuLeftTrigger, 1, kShellResultProceed, 3}, {140, kMenuLeftTrigger, 0, kShellResultNothing, 0},
      {148, kMenuRightTrigger, 1, kShellResultProceed, 2}, {138, kMenuRight, 1, kShellResultProceed, 2},
      {138, kMenuLeft, 1, kShellResultProceed, 3},
  };
  for (const Case& c : cases) {
    // AddFriend() appends, so without this the second round would list six friends instead of
    // three.
    Clean();
    for (uint32_t i = 0; i < 3; ++i) AddFriend(100 + i, "friend");
    CRecentPlayers::Get()->count = 3;
    CUIManager::Get().saved_depth = c.saved;
    RunWith(c.screen, 3, 1, {c.press});
    EXPECT_EQ(flow_.result, c.result) << c.screen << " saved " << c.saved;
    EXPECT_EQ(flow_.choice, c.choice) << c.screen << " saved " << c.saved;
  }
  Clean();
}

TEST_F(OnlineScreenInputTest, AChosenAccountIsCopiedItsPasscodeClearedAndHandedOnAsTheExtra) {
  COnlineManager& online = COnlineManager::Get();
  online.stored_count = 2;
  online.stored[1] = OnlineAccount();
  online.stored[1].user_id = 77;
  online.stored[1].options = 1;  // needs a passcode
  std::strncpy(online.stored[1].name, "second", sizeof online.stored[1].name);
  // Acts as the count left by an earlier passcode entry, which choosing an account must bring back
  // to 0.
  CShellData::Get().passcode_count = 3;
  // Item 2 is the account at index 1, because item 0 is the new account.
  RunWith(92, 3, 2, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 2u);
  // Has to stop the test on failure, since the next check reads through extra as an address.
  ASSERT_NE(flow_.extra, 0u);
  EXPECT_EQ(reinterpret_cast<const OnlineAccount*>(flow_.extra)->user_id, 77u);
  EXPECT_EQ(CShellData::Get().passcode_count, 0u);
  EXPECT_EQ(std::memcmp(CShellData::Get().chosen_account + 12, "second", 6), 0);
}

TEST_F(OnlineScreenInputTest, TheFriendsListRemembersTheFocusedFriendWithItsNameCutToSixteen) {
  AddFriend(100, "a");
  AddFriend(101, "abcdefghijklmnop");  // 16 characters, no terminator in the record
  RunWith(140, 3, 1, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(CShellData::Get().current_friend.user_id, 101u);
  // A string compare needs the terminator that the record lacks, so this also shows that the copy
  // adds one after the sixteenth character.
  EXPECT_STREQ(CShellData::Get().remembered_friend_name, "abcdefghijklmnop");
  EXPECT_EQ(CUIManager::Get().friend_copy.user_id, 101u);
  char out[kFriendNameChars + 1];
  // A null name must give an empty string. The buffer has one place more than kFriendNameChars for
  // the terminator.
  CopyFriendName(out, nullptr);
  EXPECT_STREQ(out, "");
}

TEST_F(OnlineScreenInputTest, AFriendWhoLeftGivesBackUnlessAPressOfTheFrameChoseOtherwise) {
  AddFriend(100, "a");
  CShellData::Get().current_friend.user_id = 555;  // not listed
  // The missing friend alone would give choice 0, as in the table; ACTION on item 8 in the same
  // frame gives 7 instead.
  RunWith(142, 11, 8, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 7u);
}

TEST_F(OnlineScreenInputTest, TheTypedSummaryIsPreparedForTheFriendAsAPlainMessageOrAnInvitation) {
  struct Case {
    uint32_t attach_mode;
    uint32_t kind;
  };
  // Only the invitation through the attach screen (mode 2) is one; any
  // other mode prepares a plain message, which the sending screen can send.
  const Case cases[] = {{0, CMessageList::kKindPlain}, {2, CMessageList::kKindInvite}, {1, CMessageList::kKindPlain}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attach_mode);
    Clean();
    AddFriend(100, "a");
    // Set on both the listed record and the current friend, so the recipient check holds whichever
    // of the two the handler copies.
    COnlineManager::Get().friend_list.friends[0].user_flags = 0x20;
    CShellData::Get().current_friend.user_id = 100;
    CShellData::Get().current_friend.user_flags = 0x20;
    AttachMode() = c.attach_mode;
    // With this flag set, screen 156 acts without a press. The handler must clear it, or the next
    // frame would prepare the message again.
    CShellData::Get().SetFlag(kShellFlagMessageEntered, true);
    const std::u16string text(kShellMessageChars, u'x');
    // Fills the whole buffer and copies no terminator, so the handler cannot rely on finding one
    // and has to cut by length.
    std::memcpy(CShellData::Get().message_text, text.c_str(), sizeof(char16_t) * kShellMessageChars);
    CMessageList& messages = COnlineManager::Get().GetMessageList();
    // Replaces the previous round's message with a blank recipient and empty text, so that old
    // values cannot satisfy this round's checks.
    messages.Compose(OnlineUser(), 0, u"", 0);
    RunWith(156, 0, 0, {});
    EXPECT_EQ(flow_.result, kShellResultProceed);
    EXPECT_FALSE(CShellData::Get().Flag(kShellFlagMessageEntered));
    EXPECT_EQ(CUIManager::Get().friend_copy.user_id, 100u);
    EXPECT_EQ(messages.recipient.user_id, 100u);
    EXPECT_EQ(messages.recipient.user_flags, 0x20u);
    EXPECT_EQ(messages.kind, c.kind);
    EXPECT_EQ(messages.value, 1u);
    // 255 of the 512 typed characters, then the terminator.
    EXPECT_EQ(std::char_traits<char16_t>::length(messages.text), CMessageList::kTextChars - 1);
    // Clean() does not reach the typed text, so it is wiped here.
    std::memset(CShellData::Get().message_text, 0, sizeof CShellData::Get().message_text);
  }
  AttachMode() = 0;
}

// Walks the whole screen table, so an online screen added there but still on HandleOwnScreen fails
// with its number. Screens of other kinds are skipped, as they may rightly use that handler.
TEST_F(OnlineScreenInputTest, NoOnlineScreenIsLeftOnTheLeastHandler) {
  for (uint32_t screen = 0; screen < kShellScreenCount; ++screen) {
    if (kShellScreens[screen].handler == ShellHandler::kOnline) {
      EXPECT_NE(flow_.handlers[screen].handler, &CShellFlowBase::HandleOwnScreen) << screen;
    }
  }
}

}  // namespace
