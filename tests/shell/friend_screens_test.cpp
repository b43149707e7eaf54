// The recent-players list's operations and the friend screens' guards.
#include "shell/friend_screens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "online/online_manager.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"

namespace {

RecentPlayerRecord Player(uint32_t n) {
  RecentPlayerRecord record;
  record.player_id = static_cast<int32_t>(n);
  record.user_id = 0x1000000000ull + n;
  record.user_flags = n & 3u;
  std::snprintf(record.name, sizeof record.name, "player%u", n);
  return record;
}

TEST(FriendScreensTest, TheSeventeenthRecentPlayerDropsTheOldestAndAPlayerAgainMovesToTheTop) {
  CRecentPlayers* recent = CRecentPlayers::Create();
  ASSERT_NE(recent, nullptr);
  for (uint32_t n = 1; n <= 17; ++n) AddRecentPlayer(*recent, Player(n));
  ASSERT_EQ(recent->count, 16u);
  EXPECT_EQ(ReadRecentPlayer(*recent, 0).user_id, Player(17).user_id);
  EXPECT_EQ(ReadRecentPlayer(*recent, 15).user_id, Player(2).user_id);
  // Player 5 again: to the top, the count unchanged, nobody twice.
  RecentPlayerRecord again = Player(5);
  again.user_flags |= 0x100;  // bits above the low two do not make another user
  AddRecentPlayer(*recent, again);
  EXPECT_EQ(recent->count, 16u);
  EXPECT_EQ(ReadRecentPlayer(*recent, 0).user_id, Player(5).user_id);
  EXPECT_EQ(ReadRecentPlayer(*recent, 1).user_id, Player(17).user_id);
  for (int32_t i = 1; i < 16; ++i) EXPECT_NE(ReadRecentPlayer(*recent, i).user_id, Player(5).user_id) << i;
  // Removal closes the gap.
  EXPECT_TRUE(RemoveRecentPlayer(*recent, OnlineUser{-1, Player(17).user_id, Player(17).user_flags}));
  EXPECT_EQ(recent->count, 15u);
  EXPECT_EQ(ReadRecentPlayer(*recent, 1).user_id, Player(16).user_id);
  EXPECT_FALSE(RemoveRecentPlayer(*recent, OnlineUser{-1, Player(17).user_id, Player(17).user_flags}));
  // The entry keeps its byte layout: player id, user id, flags, name.
  const RecentPlayerRecord top = ReadRecentPlayer(*recent, 0);
  EXPECT_EQ(top.player_id, 5);
  EXPECT_STREQ(top.name, "player5");
  EXPECT_EQ(recent->entries[0][0], 5);
  EXPECT_EQ(recent->entries[0][4], 5);
  EXPECT_EQ(recent->entries[0][8], 0x10);
  EXPECT_EQ(std::memcmp(recent->entries[0] + 16, "player5", 7), 0);
  CRecentPlayers::Create();
}

TEST(FriendScreensTest, FriendIndicesOutsideTheListAnswerNothing) {
  COnlineManager& online = COnlineManager::Get();
  const uint32_t saved = online.friend_list.count;
  online.friend_list.count = 12;
  online.friend_list.friends[11].state = kFriendOnline;
  struct Case {
    int32_t index;
    bool found;
  };
  const Case cases[] = {{-1, false}, {-100, false}, {0, true}, {11, true}, {12, false}, {99, false}, {100, false}};
  for (const Case& c : cases) {
    uint32_t state = 0xFFFFFFFFu;
    EXPECT_EQ(FriendState(c.index, &state), c.found) << c.index;
    if (c.index == 11) {
      EXPECT_EQ(state, kFriendOnline);
    }
  }
  online.friend_list.friends[11].state = 0;
  online.friend_list.count = saved;
  EXPECT_EQ(RowIndexOf(nullptr), -1);
}

TEST(FriendScreensTest, TheRecentPlayerRowsShowFifteenCharactersAndTheConfirmationNamesTheFriend) {
  CRecentPlayers* recent = CRecentPlayers::Create();
  RecentPlayerRecord longest = Player(1);
  std::memcpy(longest.name, "ABCDEFGHIJKLMNOP", 16);
  AddRecentPlayer(*recent, Player(2));
  AddRecentPlayer(*recent, longest);
  RecentPlayerListUpdate(0, nullptr, false, 0);
  CShellData& data = CShellData::Get();
  EXPECT_EQ(std::u16string(data.name_table.name_rows[0]), u"ABCDEFGHIJKLMNO");
  EXPECT_EQ(std::u16string(data.name_table.name_rows[1]), u"player2");
  EXPECT_EQ(std::u16string(data.name_table.name_rows[2]), u" ---- ");
  std::memset(data.remembered_friend_name, 0, sizeof data.remembered_friend_name);
  std::memcpy(data.remembered_friend_name, "carol", 5);
  FriendsRemoveConfirmUpdate(0, nullptr, false, 0);
  EXPECT_NE(std::u16string(data.message_text).find(u"carol"), std::u16string::npos);
  // Only the first call writes the text.
  data.message_text[0] = 0;
  FriendsBlockConfirmUpdate(0, nullptr, false, 1);
  EXPECT_EQ(data.message_text[0], 0);
  CRecentPlayers::Create();
}

}  // namespace
