// The recent-players list's operations and the friend screens' guards.
#include "shell/friend_screens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "core/text/crc_string.h"
#include "net/slot_table.h"
#include "online/online_manager.h"
#include "shell/online_screens.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "ui/ui_list.h"
#include "ui/ui_registry.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// Calls the recent-player list functions, the friend screens' update functions and the registered
// visibility predicates directly, then checks the records, row widgets and texts they leave
// behind. The recent players, the online manager's friend list and the shell data are shared by
// the whole process, so the tests start the recent list over or put back the values they changed.
// The friend list tests set up FriendListFixture first, then FriendsScreen, and call
// FriendsListUpdate before looking at any row, since that call builds the rows. Player derives
// each record field from one number, so a record can be rebuilt later for comparison.
RecentPlayerRecord Player(uint32_t n) {
  RecentPlayerRecord record;
  record.player_id = static_cast<int32_t>(n);
  // The id needs more than 32 bits: player 5 is 0x1000000005, stored lowest byte first as 05 00 00
  // 00 10, which the byte layout checks further down rely on.
  record.user_id = 0x1000000000ull + n;
  record.user_flags = n & 3u;
  std::snprintf(record.name, sizeof record.name, "player%u", n);
  return record;
}

TEST(FriendScreensTest, TheSeventeenthRecentPlayerDropsTheOldestAndAPlayerAgainMovesToTheTop) {
  CRecentPlayers* recent = CRecentPlayers::Create();
  ASSERT_NE(recent, nullptr);
  // Seventeen additions to a list that holds sixteen: player 1 falls out, so index 0 is player 17
  // and index 15 is player 2.
  for (uint32_t n = 1; n <= 17; ++n) AddRecentPlayer(*recent, Player(n));
  ASSERT_EQ(recent->count, 16u);
  EXPECT_EQ(ReadRecentPlayer(*recent, 0).user_id, Player(17).user_id);
  EXPECT_EQ(ReadRecentPlayer(*recent, 15).user_id, Player(2).user_id);
  // Player 5 again: to the top, the count unchanged, nobody twice.
  RecentPlayerRecord again = Player(5);
  again.user_flags |= 0x100;  // bits above the low two do not make another user
  // The flags are now 0x101, whose low two bits are still 1, so this matches the stored player 5
  // and moves that entry instead of adding one.
  AddRecentPlayer(*recent, again);
  EXPECT_EQ(recent->count, 16u);
  EXPECT_EQ(ReadRecentPlayer(*recent, 0).user_id, Player(5).user_id);
  EXPECT_EQ(ReadRecentPlayer(*recent, 1).user_id, Player(17).user_id);
  // Starts at 1 because entry 0 is player 5 himself; finding him further down would mean the old
  // entry had stayed.
  for (int32_t i = 1; i < 16; ++i) EXPECT_NE(ReadRecentPlayer(*recent, i).user_id, Player(5).user_id) << i;
  // Removal closes the gap.
  EXPECT_TRUE(RemoveRecentPlayer(*recent, OnlineUser{-1, Player(17).user_id, Player(17).user_flags}));
  EXPECT_EQ(recent->count, 15u);
  // Before the removal the order was 5, 17, 16, 15 and so on; with 17 gone, 16 moves up to index
  // 1.
  EXPECT_EQ(ReadRecentPlayer(*recent, 1).user_id, Player(16).user_id);
  // Removing somebody who is no longer listed answers false.
  EXPECT_FALSE(RemoveRecentPlayer(*recent, OnlineUser{-1, Player(17).user_id, Player(17).user_flags}));
  // The entry keeps its byte layout: player id, user id, flags, name.
  const RecentPlayerRecord top = ReadRecentPlayer(*recent, 0);
  EXPECT_EQ(top.player_id, 5);
  EXPECT_STREQ(top.name, "player5");
  EXPECT_EQ(recent->entries[0][0], 5);
  // The user id starts right after the four-byte player id. Its lowest byte, 5, is at offset 4 and
  // its fifth byte, 0x10, at offset 8; four bytes of flags at 12 then put the name at 16.
  EXPECT_EQ(recent->entries[0][4], 5);
  EXPECT_EQ(recent->entries[0][8], 0x10);
  EXPECT_EQ(std::memcmp(recent->entries[0] + 16, "player5", 7), 0);
  // Starts the list over so that these players do not carry into another test.
  CRecentPlayers::Create();
}

TEST(FriendScreensTest, FriendIndicesOutsideTheListAnswerNothing) {
  COnlineManager& online = COnlineManager::Get();
  const uint32_t saved = online.friend_list.count;
  // With twelve friends the last valid index is 11, so 12 is the first that must be refused.
  online.friend_list.count = 12;
  online.friend_list.friends[11].state = kFriendOnline;
  struct Case {
    int32_t index;
    bool found;
  };
  const Case cases[] = {{-1, false}, {-100, false}, {0, true}, {11, true}, {12, false}, {99, false}, {100, false}};
  for (const Case& c : cases) {
    // Filled with ones so that the check at index 11 passes only if FriendState really wrote the
    // state.
    uint32_t state = 0xFFFFFFFFu;
    EXPECT_EQ(FriendState(c.index, &state), c.found) << c.index;
    if (c.index == 11) {
      EXPECT_EQ(state, kFriendOnline);
    }
  }
  online.friend_list.friends[11].state = 0;
  online.friend_list.count = saved;
  // No widget gives -1, an index that FriendState refuses like the other negative ones.
  EXPECT_EQ(RowIndexOf(nullptr), -1);
}

TEST(FriendScreensTest, TheRecentPlayerRowsShowFifteenCharactersAndTheConfirmationNamesTheFriend) {
  CRecentPlayers* recent = CRecentPlayers::Create();
  RecentPlayerRecord longest = Player(1);
  // Writes sixteen letters and no terminator, so the row text must be cut by length; it keeps the
  // first fifteen.
  std::memcpy(longest.name, "ABCDEFGHIJKLMNOP", 16);
  AddRecentPlayer(*recent, Player(2));
  AddRecentPlayer(*recent, longest);
  // Fills the shell's name rows even without a widget. The player added last comes first, and the
  // row past the last player gets dashes.
  RecentPlayerListUpdate(0, nullptr, false, 0);
  CShellData& data = CShellData::Get();
  EXPECT_EQ(std::u16string(data.name_table.name_rows[0]), u"ABCDEFGHIJKLMNO");
  EXPECT_EQ(std::u16string(data.name_table.name_rows[1]), u"player2");
  EXPECT_EQ(std::u16string(data.name_table.name_rows[2]), u" ---- ");
  // The copy below brings five letters without a terminator, so the zeros written here end the
  // name.
  std::memset(data.remembered_friend_name, 0, sizeof data.remembered_friend_name);
  std::memcpy(data.remembered_friend_name, "carol", 5);
  FriendsRemoveConfirmUpdate(0, nullptr, false, 0);
  EXPECT_NE(std::u16string(data.message_text).find(u"carol"), std::u16string::npos);
  // Only the first call writes the text.
  data.message_text[0] = 0;
  // The last argument is the call number: 0 above wrote the message, while 1 must leave the
  // emptied text alone.
  FriendsBlockConfirmUpdate(0, nullptr, false, 1);
  EXPECT_EQ(data.message_text[0], 0);
  CRecentPlayers::Create();
}

}  // namespace

namespace {

// The friend list as the service last sent it: `count` friends named
// "friend00", "friend01", ... with `state`.
struct FriendListFixture {
  COnlineManager& online = COnlineManager::Get();
  // Members are initialised in the order they are declared, so the list is copied here before the
  // constructor body overwrites it. Moving the saving into the body after the loop would restore
  // the test's own friends.
  CFriendList saved = online.friend_list;
  uint32_t saved_position = CShellData::Get().remembered_list_position;
  explicit FriendListFixture(uint32_t count, uint32_t state = 0) {
    online.friend_list.count = count;
    // Fills the whole capacity, not just `count` records, so nothing from an earlier list remains
    // beyond the count.
    for (uint32_t i = 0; i < CFriendList::kCapacity; ++i) {
      FriendRecord& record = online.friend_list.friends[i];
      record = FriendRecord{};
      // Ids run upward from 0x2000, so each friend has his own and a small number such as 0x99
      // belongs to nobody.
      record.user_id = 0x2000 + i;
      record.state = state;
      std::snprintf(record.name, sizeof record.name, "friend%02u", i);
    }
  }
  ~FriendListFixture() {
    online.friend_list = saved;
    CShellData::Get().remembered_list_position = saved_position;
  }
};

// The friends screen as the layout holds it: child 0 keeps the row template
// at child 4 (its child 0 the name), child 1 is the list.
struct FriendsScreen {
  CUIWidget* page = CreateUIWidget(CUIWidget::kKindPage);
  CUIList* list = nullptr;
  FriendsScreen() {
    CUIWidget* holder = CreateUIWidget(CUIWidget::kKindWidget);
    // Four placeholders push the row template to child 4, where the update looks for it.
    for (int i = 0; i < 4; ++i) holder->AddChild(CreateUIWidget(CUIWidget::kKindWidget));
    CUIWidget* row = CreateUIWidget(CUIWidget::kKindWidget);
    row->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
    row->AddChild(CreateUIWidget(CUIWidget::kKindText));
    holder->AddChild(row);
    page->AddChild(holder);
    // The list has to hang under the same page as the template holder: a list with no parent finds
    // no template and builds no rows.
    list = static_cast<CUIList*>(CreateUIWidget(CUIWidget::kKindList));
    page->AddChild(list);
  }
  ~FriendsScreen() { delete page; }
  // Valid only for a row that FriendsListUpdate has built. The cast holds because the template's
  // child 0 is a bound text, and the row is made after that template.
  CUIBoundText* Name(int32_t row) const {
    return static_cast<CUIBoundText*>(CUIWidget::GetChild(CUIWidget::GetChild(list, row), 0));
  }
};

// Looks a predicate up by the hash of its registered name, so a misspelt name shows up only at run
// time; callers check for null before the first call.
UIVisibleCallback Predicate(const char* name) { return CUIRegistry::Get().FindVisible(CrcString(0, name)); }

TEST(FriendsListTest, TheRowsAreNamedFromNineAboveTheRememberedFriendAndTheFocusFindsHimByName) {
  struct Case {
    uint32_t friends;
    uint32_t position;       // remembered before the call
    int32_t remembered;      // whose name is remembered, -1 for a stranger's
    uint32_t call;
    int32_t focused;         // the row focused after the call
    uint32_t first_named;    // the first row bound to "Friend1"
    uint32_t named;
  } cases[] = {
      {12, 7, 5, 0, 0, 0, 12},     // entering afresh: the first friend
      {12, 0, 5, 3, 5, 0, 12},     // coming back: the same friend again
      {45, 30, 30, 3, 30, 21, 20}, // rows 21 to 40 named, the rest not
      {12, 4, -1, 3, 0, 0, 12},    // a friend who left: the first row
  };
  for (const Case& c : cases) {
    // Built anew for each case and declared before the screen, so the widgets are destroyed before
    // the friend list is put back.
    FriendListFixture friends(c.friends);
    CShellData& data = CShellData::Get();
    data.remembered_list_position = c.position;
    // The name is what identifies the friend on return; "stranger" matches none of the "friendNN"
    // names, which sends the focus to the first row.
    CopyFriendName(data.remembered_friend_name, c.remembered >= 0 ? friends.online.friend_list.friends[c.remembered].name
                                                                  : "stranger");
    FriendsScreen screen;
    FriendsListUpdate(0, screen.list, false, c.call);
    // Every friend gets a row, including those outside the named window. The test stops here on a
    // mismatch because the loop below reaches into each row.
    ASSERT_EQ(screen.list->ChildCount(), static_cast<int32_t>(c.friends)) << c.position;
    EXPECT_EQ(screen.list->GetSelection(), c.focused) << c.position;
    for (uint32_t r = 0; r < c.friends; ++r) {
      // The window begins nine rows above the remembered position, but not below row 0: position
      // 30 gives 21 and covers rows 21 to 40, while position 7 gives 0.
      const bool named = r >= c.first_named && r < c.first_named + c.named;
      char variable[16];
      // Numbering restarts at the window, so with 21 as the first row, row 21 is "Friend1" and row
      // 40 is "Friend20". For rows above the window the unsigned subtraction wraps, but that text
      // is then not used.
      std::snprintf(variable, sizeof variable, "Friend%u", r - c.first_named + 1);
      EXPECT_EQ(screen.Name(static_cast<int32_t>(r))->binding_hash,
                named ? CrcString(0, variable) : CrcStringConst("none"))
          << c.position << " row " << r;
    }
    char expected[16];
    // "Friend1" must hold the name of the window's first friend, for example "friend21" in the
    // case with 45 friends, not that of the list's first friend.
    std::snprintf(expected, sizeof expected, "friend%02u", c.first_named);
    const char16_t* first = CUIRegistry::Get().FindText(CrcString(0, "Friend1"));
    ASSERT_NE(first, nullptr);
    std::u16string wide;
    for (const char* e = expected; *e != 0; ++e) wide.push_back(static_cast<char16_t>(*e));
    EXPECT_EQ(std::u16string(first), wide);
    // The status line names the focused friend.
    const char16_t* state = CUIRegistry::Get().FindText(CrcString(0, "FriendsState"));
    ASSERT_NE(state, nullptr);
    std::snprintf(expected, sizeof expected, "friend%02d", c.focused);
    wide.clear();
    // The names are plain ASCII, so widening each character is enough to compare them with the
    // UTF-16 text.
    for (const char* e = expected; *e != 0; ++e) wide.push_back(static_cast<char16_t>(*e));
    EXPECT_NE(std::u16string(state).find(wide), std::u16string::npos) << c.position;
  }
}

TEST(FriendsListTest, AFriendOfSixteenCharactersShowsFifteenAndNoTemplateBuildsNoRows) {
  FriendListFixture friends(2);
  std::memcpy(friends.online.friend_list.friends[0].name, "ABCDEFGHIJKLMNOP", 16);
  FriendsScreen screen;
  FriendsListUpdate(0, screen.list, false, 0);
  ASSERT_EQ(screen.list->ChildCount(), 2);
  EXPECT_EQ(std::u16string(CUIRegistry::Get().FindText(CrcString(0, "Friend1"))), u"ABCDEFGHIJKLMNO");
  // The whole 16-byte name is remembered, and found again over 16 bytes.
  EXPECT_EQ(std::memcmp(CShellData::Get().remembered_friend_name, "ABCDEFGHIJKLMNOP", 16), 0);
  // A seventeenth byte of zero ends the remembered name even when all sixteen bytes before it are
  // letters.
  EXPECT_EQ(CShellData::Get().remembered_friend_name[16], 0);
  // A list without a parent has no template: no rows, and no crash.
  CUIList* lone = static_cast<CUIList*>(CreateUIWidget(CUIWidget::kKindList));
  FriendsListUpdate(0, lone, false, 0);
  EXPECT_EQ(lone->ChildCount(), 0);
  delete lone;
  // A missing list must be accepted too; getting past this call is the whole check.
  FriendsListUpdate(0, nullptr, false, 0);
}

TEST(FriendsListTest, NamesCompareOverSixteenBytesAtMost) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"alice\0\0\0\0\0\0\0\0\0\0\0", "alice\0zzzzzzzzzz", true},  // bytes after the end do not count
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", true},              // no terminator in 16 bytes
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOQ", false},
      {"alice\0\0\0\0\0\0\0\0\0\0\0", "alicE\0\0\0\0\0\0\0\0\0\0\0", false},
  };
  // The comparison stops at the first terminator or after sixteen bytes. The pair ending in P and
  // Q differs only in the last byte, so all sixteen must count, and "alice" against "alicE" shows
  // that case matters.
  for (const Case& c : cases) EXPECT_EQ(SameFriendName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(FriendsListTest, TheWindowShowsEightRowsEndingAtTheFocusAndTheArrowFromEightFriends) {
  FriendListFixture friends(12);
  FriendsScreen screen;
  FriendsListUpdate(0, screen.list, false, 0);
  UIVisibleCallback visible = Predicate("FriendVisible");
  ASSERT_NE(visible, nullptr);
  struct Case {
    int32_t focus, first, last;
  } cases[] = {{10, 3, 10}, {9, 2, 9}, {7, 0, 7}, {0, 0, 7}};
  for (const Case& c : cases) {
    // Moving the focus is enough to shift the window, with no further update. The first row shown
    // is the focus minus seven, but at least 0: focus 10 shows 3 to 10, focus 0 shows 0 to 7.
    CUIWidget::FocusChild(screen.list, c.focus);
    for (int32_t r = 0; r < 12; ++r)
      EXPECT_EQ(visible(0, CUIWidget::GetChild(screen.list, r)), r >= c.first && r <= c.last)
          << "focus " << c.focus << " row " << r;
  }
  UIVisibleCallback scroll = Predicate("FriendScrollVisible");
  ASSERT_NE(scroll, nullptr);
  for (auto [count, shown] : {std::pair<uint32_t, bool>{7, false}, {8, true}, {12, true}}) {
    // Only the friend count changes here; the screen keeps its twelve rows, so the arrow depends
    // on the count and not on the widgets.
    friends.online.friend_list.count = count;
    EXPECT_EQ(scroll(0, nullptr), shown) << count;
  }
}

TEST(FriendsListTest, TheActionMenuOffersWhatTheFriendsStateAllows) {
  const char* const names[] = {"FriendsActionWithdrawRequestVisible", "FriendsActionAcceptRequestVisible",
                               "FriendsActionBlockRequestVisible",    "FriendsActionRemoveVisible",
                               "FriendsActionAcceptGameInviteVisible", "FriendsActionWithdrawGameInviteVisible",
                               "FriendsActionJoinVisible"};
  struct Case {
    uint32_t state;
    // In the order of `names`. A request pending in either direction hides the remove item, and a
    // declined invitation can no longer be withdrawn.
    bool shown[7];
  } cases[] = {
      {0, {false, false, false, true, false, false, false}},
      {kFriendRequestSent, {true, false, false, false, false, false, false}},
      {kFriendRequestReceived, {false, true, true, false, false, false, false}},
      // an invitation from a joinable friend: accept, never join
      {kFriendInviteReceived | kFriendJoinable, {false, false, false, true, true, false, false}},
      {kFriendJoinable, {false, false, false, true, false, false, true}},
      {kFriendInviteSent, {false, false, false, true, false, true, false}},
      {kFriendInviteSent | kFriendInviteDeclined, {false, false, false, true, false, false, false}},
  };
  for (const Case& c : cases) {
    FriendListFixture friends(3, 0);
    // Only the third friend gets the state under test, so a predicate that read the first record
    // instead would give the wrong menu.
    friends.online.friend_list.friends[2].state = c.state;
    ShellFriend& current = CShellData::Get().current_friend;
    const ShellFriend saved = current;
    // The predicates find the current friend in the list by his id, so it must be the id of the
    // record changed above.
    current.user_id = friends.online.friend_list.friends[2].user_id;
    current.user_flags = 0;
    for (size_t i = 0; i < std::size(names); ++i) {
      UIVisibleCallback shown = Predicate(names[i]);
      ASSERT_NE(shown, nullptr) << names[i];
      EXPECT_EQ(shown(0, nullptr), c.shown[i]) << names[i] << " state 0x" << std::hex << c.state;
    }
    // A current friend who left the list offers nothing.
    current.user_id = 0x99;
    for (const char* name : names) EXPECT_FALSE(Predicate(name)(0, nullptr)) << name;
    current = saved;
  }
}

TEST(RecentPlayersTest, TheActionMenuFocusMovesOffHiddenItems) {
  struct Case {
    int32_t focused;
    bool item0, item1;
    // The item to focus next, or -1 to leave the focus alone. A hidden item 0 or 1 passes the
    // focus to the other if that one shows, otherwise to item 3; item 2 keeps it.
    int32_t expected;
  } cases[] = {
      {0, false, false, 3},  // already a friend, no request pending
      {0, false, true, 1},   {0, true, false, -1}, {1, false, false, 3},
      {1, true, false, 0},   {1, true, true, -1},  {2, false, false, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecentActionFocus(c.focused, c.item0, c.item1), c.expected)
        << c.focused << " " << c.item0 << " " << c.item1;
}

TEST(RecentPlayersTest, AnOnlineSessionsRemotePlayersJoinTheTopAndALocalLinkGameAddsNobody) {
  CRecentPlayers* recent = CRecentPlayers::Create();
  CNetSlotTable table;
  NetPlayerSlot local;
  std::memcpy(local.name, "me", 2);
  ASSERT_NE(table.AddPlayer(local, true), nullptr);
  NetPlayerSlot remote;
  remote.address.bytes[0] = 127;
  remote.address.bytes[3] = 2;
  // The slot keeps the id as bytes, lowest first: 0x10 to 0x17 read back as 0x1716151413121110.
  for (int i = 0; i < 8; ++i) remote.user_id[i] = static_cast<uint8_t>(0x10 + i);
  remote.user_flags = 2;
  std::memcpy(remote.name, "ABCDEFGHIJKLMNOP", 16);
  ASSERT_NE(table.AddPlayer(remote, false), nullptr);
  // The second argument marks a local link game, which must leave the list empty even though a
  // remote player is present.
  AddRemoteSessionPlayers(table, true);
  EXPECT_EQ(recent->count, 0u);
  AddRemoteSessionPlayers(table, false);
  // The table holds two players but only one is added: the local one is passed over.
  ASSERT_EQ(recent->count, 1u);
  const RecentPlayerRecord added = ReadRecentPlayer(*recent, 0);
  EXPECT_EQ(added.user_id, 0x1716151413121110ull);
  EXPECT_EQ(added.user_flags, 2u);
  EXPECT_EQ(std::memcmp(added.name, "ABCDEFGHIJKLMNOP", 16), 0);
  // The same players again: nobody twice.
  AddRemoteSessionPlayers(table, false);
  EXPECT_EQ(recent->count, 1u);
  CRecentPlayers::Create();
}

}  // namespace
