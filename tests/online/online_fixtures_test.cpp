// The online service's fixture list: its reader's refusals, and the sample
// database and account store the data tool writes from it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "game_test_paths.h"
#include "platform/online/account_store.h"
#include "service_db.h"

namespace {

TEST(OnlineFixtureListTest, EveryLineReadsOrIsRefusedWithItsNumber) {
  struct Case {
    const char* text;
    bool ok;
    const char* error;
  };
  const Case cases[] = {
      {"# a comment\n\naccount alice\r\naccount bob passcode 1234 voice-banned\n", true, ""},
      {"account a\naccount b guest-of a\nfriends a b\nrequest b a\nmessages a\n", true, ""},
      {"account\n", false, "fixture line 1: an account needs its name"},
      {"account a\naccount b colour red\n", false, "fixture line 2: unknown account word 'colour'"},
      {"account a passcode\n", false, "fixture line 1: unknown account word 'passcode'"},
      {"friends a\n", false, "fixture line 1: friends names two accounts"},
      {"request a b c\n", false, "fixture line 1: request names two accounts"},
      {"messages\n", false, "fixture line 1: messages names one account"},
      {"# x\nparty a b\n", false, "fixture line 2: unknown line 'party'"},
  };
  for (const Case& c : cases) {
    online_service::FixtureList list;
    std::string error;
    EXPECT_EQ(online_service::ReadFixtureList(c.text, list, error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(error, c.error) << c.text;
    }
  }
  // Seventeen accounts are one too many for a console's store.
  std::string many;
  for (int i = 0; i < 17; ++i) many += "account p" + std::to_string(i) + "\n";
  online_service::FixtureList list;
  std::string error;
  EXPECT_FALSE(online_service::ReadFixtureList(many, list, error));
  EXPECT_EQ(error, "fixture line 17: more than 16 accounts");
  // What a good list holds.
  ASSERT_TRUE(online_service::ReadFixtureList(cases[1].text, list, error));
  ASSERT_EQ(list.accounts.size(), 2u);
  EXPECT_EQ(list.accounts[1].guest_of, "a");
  ASSERT_EQ(list.friends.size(), 1u);
  ASSERT_EQ(list.requests.size(), 1u);
  EXPECT_EQ(list.requests[0].first, "b");
  ASSERT_EQ(list.message_owners.size(), 1u);
}

// The data tool's sample store and database, from data/online/fixtures.txt.
TEST(SampleDataOnlineTest, TheDataToolWritesTheFixtureDatabaseAndAccountStore) {
  const std::string folder = GAME_TEST_BINARY_DIR "/data/online/";
  for (const char* name : {"service.db", "accounts.bin"}) {
    struct stat file {};
    ASSERT_EQ(::stat((folder + name).c_str(), &file), 0) << name;
    EXPECT_EQ(file.st_mode & 0777, 0600u) << name;
  }
  std::vector<platform::StoredAccount> stored;
  std::string error;
  ASSERT_TRUE(platform::ReadAccountStore(folder + "accounts.bin", stored, error)) << error;
  const std::vector<std::string> names = {"alice", "bob", "carol", "dave", "dave-1", "dave-2"};
  ASSERT_EQ(stored.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(std::string(stored[i].name), names[i]);
  // Bob's passcode is the console's gate; carol may not use voice; dave's
  // guests share his user id and number themselves in the low flag bits.
  EXPECT_NE(stored[1].options & platform::kAccountOptionPasscode, 0u);
  EXPECT_EQ(stored[1].passcode, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(stored[0].options & platform::kAccountOptionPasscode, 0u);
  EXPECT_NE(stored[2].user_flags & platform::kUserFlagVoiceBanned, 0u);
  EXPECT_EQ(stored[0].user_flags & platform::kUserFlagVoiceBanned, 0u);
  EXPECT_EQ(stored[4].user_id, stored[3].user_id);
  EXPECT_EQ(stored[5].user_id, stored[3].user_id);
  EXPECT_EQ(stored[4].user_flags & 3u, 1u);
  EXPECT_EQ(stored[5].user_flags & 3u, 2u);
  EXPECT_NE(stored[0].user_id, stored[1].user_id);

  // The database holds the same accounts with the same secrets, alice and
  // bob friends and carol's request to alice.
  online_service::Database db;
  ASSERT_TRUE(db.Open(folder + "service.db", error)) << error;
  for (const platform::StoredAccount& account : stored) {
    const auto row = db.AccountByName(account.name);
    ASSERT_TRUE(row.has_value()) << account.name;
    EXPECT_EQ(row->user_id, account.user_id);
    EXPECT_EQ(row->user_flags, account.user_flags);
    EXPECT_EQ(row->secret, account.secret) << account.name;
  }
  const auto alice = db.AccountByName("alice");
  const std::vector<online_wire::Friend> friends = db.Friends(alice->id);
  ASSERT_EQ(friends.size(), 2u);
  EXPECT_EQ(friends[0].name, "bob");
  EXPECT_EQ(friends[0].state, 0u);
  EXPECT_EQ(friends[1].name, "carol");
  EXPECT_EQ(friends[1].state, online_service::kStateRequestReceived);
}

}  // namespace
