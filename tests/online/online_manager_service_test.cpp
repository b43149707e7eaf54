// The online manager against the game's own online service, started by the
// test on a free loopback port with the fixture accounts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "input/active_controller_port.h"
#include "net/net_session.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "online/online_service_fixture.h"
#include "online/signed_in_service_test.h"
#include "platform/launch/launch_data.h"
#include "platform/online/account_store.h"
#include "platform/online/online_library.h"

namespace {

// Calls COnlineManager the way the game does and judges the result by its fields, by the pending
// online error and by the service's log. Most cases sign in, take the friend list and run
// PumpUntil until the service's answer shows, since a list or state read earlier may still be the
// old one. The manager, the pending error, the kicked list and the launch data outlive a case, so
// what a case changes there has to be put back. Connect picks the account store and must come
// before the sign-in that uses it. The OnlineUserRecordTest cases check the record rules without a
// service.
class OnlineManagerServiceTest : public SignedInServiceTest {};

TEST_F(OnlineManagerServiceTest, AliceSignsInPublishesPresenceAndSeesBobAndCarolsRequest) {
  COnlineManager& online = COnlineManager::Get();
  // Presence before sign-in publishes nothing and keeps the flags.
  const uint32_t before = online.PresenceFlags();
  // True comes back even while signed out, so a caller cannot take it as proof that a presence was
  // published.
  EXPECT_TRUE(online.SetPresenceFlag(kPresencePlaying, true));
  EXPECT_EQ(online.PresenceFlags(), before);
  ASSERT_TRUE(SignIn("alice"));
  EXPECT_STREQ(online.sign_in.account.name, "alice");
  // Three bits are masked and exactly one may be left: the playing flag asked for before the
  // sign-in was dropped, not kept for later.
  EXPECT_EQ(online.PresenceFlags() & (kPresenceOnline | kPresencePlaying | kPresenceJoinable), kPresenceOnline);
  EXPECT_FALSE(IsOnlineErrorPending());
  CFriendList& list = online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return list.count == 2; }));
  const int32_t bob = online.FindFriendByName("bob");
  const int32_t carol = online.FindFriendByName("carol");
  // These stop the test rather than only report, because a name that is not found gives -1 and
  // both indexes are used as subscripts below.
  ASSERT_GE(bob, 0);
  ASSERT_GE(carol, 0);
  EXPECT_EQ(list.friends[bob].state, 0u);  // a friend, offline
  EXPECT_EQ(list.friends[carol].state, kFriendRequestReceived);
  // GetFriendUser and FindFriend: the user record rule (low 2 flag bits).
  OnlineUser user;
  online.GetFriendUser(user, bob);
  // A user taken from the friend list carries player id -1. The match below still works because
  // the rule leaves the player id out.
  EXPECT_EQ(user.player_id, -1);
  // Bit 16 lies above the two bits that count, so bob is still found. Flipping bit 0 afterwards
  // changes who is meant: with flags 0 the record goes to 0x10000 (found) and then to 0x10001 (not
  // found).
  user.user_flags |= 0x10000;
  EXPECT_EQ(online.FindFriend(user), bob);
  user.user_flags ^= 1;
  EXPECT_EQ(online.FindFriend(user), -1);
  // The manager's own fields only show what this side believes; the service's log shows that the
  // logon and the presence arrived there.
  EXPECT_NE(service_.Log().find("logon alice"), std::string::npos);
  EXPECT_NE(service_.Log().find("alice: presence 0x1"), std::string::npos);
}

TEST_F(OnlineManagerServiceTest, FriendActionsOutsideTheListAskTheServiceNothing) {
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(SignIn("alice"));
  CFriendList& list = online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return list.count == 2; }));
  // Taken once the list is complete, so that the comparison at the end covers the refused actions
  // and not the sign-in.
  const std::string log_before = service_.Log();
  // With two friends, -1 lies below the list and 2 is the first index past it. 100 and 150 address
  // the last record only when the list is full, so here they address none.
  for (int32_t index : {-1, 2, 100, 150}) {
    EXPECT_FALSE(online.RemoveFriend(index)) << index;
    EXPECT_FALSE(online.AcceptFriendRequest(index)) << index;
    EXPECT_FALSE(online.DeclineFriendRequest(index, true)) << index;
    EXPECT_FALSE(online.InviteFriendToGame(index)) << index;
    EXPECT_FALSE(online.IsFriendOnline(index)) << index;
  }
  EXPECT_FALSE(IsOnlineErrorPending());
  // A request sent by mistake would reach the log a little later; without this pause the logs
  // could be compared before it was written.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(service_.Log(), log_before);
}

TEST_F(OnlineManagerServiceTest, TheThreeAnswersToAFriendRequest) {
  struct Case {
    const char* answer;
    bool block;
    bool accept;
    // Bob is in the list throughout, so 2 means carol stayed as a friend and 1 means that her row
    // is gone.
    uint32_t alice_count_after;
  };
  const Case cases[] = {{"accept", false, true, 2}, {"decline", false, false, 1}, {"block", true, false, 1}};
  for (const Case& c : cases) {
    // A fresh request from carol each time.
    const std::string request = std::string("'" GAME_TEST_ONLINE_SERVICE "' --request carol alice --db '") +
                                service_.Db() + "' 2>/dev/null";
    // The service's program writes the request straight into the database, so carol need not sign
    // in. It runs before alice's sign-in so that her list already holds the row. In the first
    // round the fixtures hold carol's request too, and the command must still end with 0.
    ASSERT_EQ(std::system(request.c_str()), 0);
    COnlineManager& online = COnlineManager::Get();
    ASSERT_TRUE(SignIn("alice")) << c.answer;
    CFriendList& list = online.GetFriendsList();
    ASSERT_TRUE(PumpUntil([&] { return list.count == 2; })) << c.answer;
    const int32_t carol = online.FindFriendByName("carol");
    ASSERT_GE(carol, 0);
    // DeclineFriendRequest gives two of the answers: its second argument tells a block (true) from
    // a plain refusal (false).
    const bool answered = c.accept ? online.AcceptFriendRequest(carol) : online.DeclineFriendRequest(carol, c.block);
    EXPECT_TRUE(answered) << c.answer;
    // The true above does not mean that the list has changed yet. For an acceptance the count is 2
    // before and after, so it proves nothing and the request bit must be gone as well; for the
    // other two answers the drop from 2 to 1 is enough.
    ASSERT_TRUE(PumpUntil([&] {
      return list.count == c.alice_count_after &&
             (!c.accept || (list.friends[online.FindFriendByName("carol")].state & kFriendRequestReceived) == 0);
    })) << c.answer;
    // The three rounds share one database. Without this removal carol would still be a friend when
    // the next round's request is made.
    if (c.accept) {
      ASSERT_TRUE(online.RemoveFriend(online.FindFriendByName("carol")));
    }
    online.SignOut();
  }
}

TEST_F(OnlineManagerServiceTest, AnInvitationIsStoredAndBobAnswersIt) {
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(SignIn("alice"));
  CFriendList& list = online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return list.count == 2; }));
  ASSERT_TRUE(online.InviteFriendToGame(online.FindFriendByName("bob")));
  // The bit shows in alice's own list, so the service's view of the invitation has come back to
  // her. Bob's index is looked up again in each pass instead of being kept while new lists arrive.
  ASSERT_TRUE(PumpUntil([&] { return (list.friends[online.FindFriendByName("bob")].state & kFriendInviteSent) != 0; }));
  // The sign-out's wait on the notification task ends at once, without an
  // error (it waited out its deadline while a friend-list answer was kept).
  const auto before = std::chrono::steady_clock::now();
  online.SignOut();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_FALSE(IsOnlineErrorPending());

  // Bob's passcode is the console's own gate; the service checks his secret.
  ASSERT_TRUE(SignIn("bob"));
  CFriendList& bobs = online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return bobs.count == 1; }));
  // Alice is the only row in bob's list, so index 0 is hers here and in the answer below, where 1
  // accepts.
  EXPECT_NE(bobs.friends[0].state & kFriendInviteReceived, 0u);
  ASSERT_TRUE(online.AnswerGameInvite(0, 1));
  online.SignOut();

  ASSERT_TRUE(SignIn("alice"));
  CFriendList& again = online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return again.count == 2; }));
  // This list comes from a new sign-in, so the state is what the service stored. Accepting
  // replaces the sent bit; the two are not set together.
  const uint32_t state = again.friends[online.FindFriendByName("bob")].state;
  EXPECT_NE(state & kFriendInviteAccepted, 0u);
  EXPECT_EQ(state & kFriendInviteSent, 0u);
}

TEST_F(OnlineManagerServiceTest, AutomaticSignInCases) {
  COnlineManager& online = COnlineManager::Get();
  // The online setting off: nothing starts, no failure shown.
  Connect(service_.Accounts(), 0);
  // The argument is the controller port that the signed-in user will belong to.
  EXPECT_FALSE(online.StartAutoSignIn(2));
  EXPECT_EQ(online.sign_in.automatic_failed, 0);
  EXPECT_EQ(online.sign_in.state, COnlineSignIn::kSignedOut);
  // No stored account.
  Connect((service_.folder() / "none.bin").string());
  std::string error;
  // Writing an empty list has to succeed, as a store without accounts is a valid file. With nobody
  // to sign in, the automatic start counts as nothing to do and not as a failure.
  ASSERT_TRUE(platform::WriteAccountStore((service_.folder() / "none.bin").string(), {}, error));
  EXPECT_FALSE(online.StartAutoSignIn(2));
  EXPECT_EQ(online.sign_in.automatic_failed, 0);
  // A first account with a passcode: only the passcode-needed byte.
  std::vector<platform::StoredAccount> accounts;
  ASSERT_TRUE(platform::ReadAccountStore(service_.Accounts(), accounts, error));
  // The automatic sign-in takes the first stored account, and bob is the one with a passcode. The
  // swapped list goes into a file of its own, so the fixture store is unchanged when alice's turn
  // comes below.
  std::swap(accounts[0], accounts[1]);  // bob first
  const std::string bob_first = (service_.folder() / "bob_first.bin").string();
  ASSERT_TRUE(platform::WriteAccountStore(bob_first, accounts, error));
  Connect(bob_first);
  EXPECT_FALSE(online.StartAutoSignIn(2));
  EXPECT_EQ(online.sign_in.passcode_needed, 1);
  EXPECT_EQ(online.sign_in.state, COnlineSignIn::kSignedOut);
  EXPECT_FALSE(IsOnlineErrorPending());
  // Alice first: the logon runs at port 2, whose index is set before it.
  Connect(service_.Accounts());
  ASSERT_TRUE(online.StartAutoSignIn(2));
  EXPECT_EQ(online.user_index, 2u);
  // Read before any pumping: the state moves on once the service has answered.
  EXPECT_EQ(online.sign_in.state, COnlineSignIn::kAutoLogon);
  ASSERT_TRUE(PumpUntil([&] { return online.IsSignedIn(); }));
  EXPECT_EQ(online.sign_in.automatic_failed, 0);
}

TEST_F(OnlineManagerServiceTest, StoredAccountsAreAskedForOnceWithin1000Ms) {
  COnlineManager& online = COnlineManager::Get();
  online.RefreshStoredAccounts(true);
  // The count is taken after the first refresh, which starts the 1000 ms. The two refreshes that
  // follow must fall inside that time, so nothing slow may be put between them.
  const uint64_t reads = online.library_account_reads;
  online.RefreshStoredAccounts(false);
  online.RefreshStoredAccounts(false);
  EXPECT_EQ(online.library_account_reads, reads);
  // Alice, bob, carol and dave, and dave's two guests, who are stored as accounts of their own.
  EXPECT_EQ(online.stored_count, 6u);
  // Carol's account may not use voice: her presence never carries it.
  ASSERT_TRUE(SignIn("carol"));
  online.PublishVoicePresence(true);
  EXPECT_EQ(online.PresenceFlags() & kPresenceVoice, 0u);
}

TEST_F(OnlineManagerServiceTest, ASecondLogonOfTheAccountEndsTheFirst) {
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(SignIn("alice"));
  // Another console logs alice on: this one's logon stops holding.
  std::vector<platform::StoredAccount> accounts;
  std::string error;
  // The raw client needs alice's secret for its proof, and she is the first account in the store.
  ASSERT_TRUE(platform::ReadAccountStore(service_.Accounts(), accounts, error));
  // A raw second logon over its own socket.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(service_.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  online_wire::Nonce client{};
  // The nonce may hold anything, but the proof below has to be worked out over the same bytes that
  // the hello carries.
  client[0] = 5;
  online_wire::Writer hello;
  hello.Text("alice");
  hello.Bytes(client.data(), client.size());
  std::vector<uint8_t> out;
  // Frames are numbered by their sender: the hello is 1 and the proof 2. A repeated number counts
  // as a replay, as the case on replayed frames shows.
  online_wire::AppendFrame(out, {online_wire::kHello, 1, hello.bytes}, nullptr);
  ASSERT_EQ(::send(fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
  std::vector<uint8_t> in;
  online_wire::Frame challenge;
  // TCP keeps no frame borders, so the challenge may come in pieces. Each pass adds what arrived
  // and tries again; the first pass finds the buffer empty and asks for more. A closed or failed
  // connection gives 0 or less and ends the test instead of looping for ever.
  while (online_wire::TakeFrame(in, nullptr, challenge) == online_wire::ReadResult::kNeedMore) {
    uint8_t chunk[256];
    const ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
    ASSERT_GT(got, 0);
    in.insert(in.end(), chunk, chunk + got);
  }
  online_wire::Nonce service{};
  // The challenge's payload starts with the service's nonce.
  std::memcpy(service.data(), challenge.payload.data(), service.size());
  // The proof is made from the secret, both nonces and the name, so the secret itself is not sent,
  // and a proof made for one logon does not fit another with different nonces.
  const online_wire::Key proof = online_wire::LogonProof(accounts[0].secret, client, service, "alice");
  // The buffer still holds the hello; without clearing it the hello would go out a second time
  // ahead of the proof.
  out.clear();
  online_wire::AppendFrame(out, {online_wire::kProof, 2, std::vector<uint8_t>(proof.begin(), proof.end())}, nullptr);
  ASSERT_EQ(::send(fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
  // The raw socket stays open until the manager has noticed, so the second logon still stands
  // while the first one ends.
  EXPECT_TRUE(PumpUntil([&] { return online.IsSignedOut(); }));
  EXPECT_EQ(PendingOnlineError(), static_cast<uint32_t>(online_wire::kCodeKicked));
  ::close(fd);
}

// Raw clients that break the rules: each is refused, named in the log.
TEST_F(OnlineManagerServiceTest, AWrongSecretAReplayedFrameAndAnotherUsersRequestAreRefused) {
  // A wrong secret: the logon fails with its code and signs out.
  std::vector<platform::StoredAccount> accounts;
  std::string error;
  ASSERT_TRUE(platform::ReadAccountStore(service_.Accounts(), accounts, error));
  // Flipping all eight bits changes the byte whatever its value was, so the secret is surely
  // wrong.
  accounts[0].secret[0] ^= 0xFF;
  const std::string wrong = (service_.folder() / "wrong.bin").string();
  ASSERT_TRUE(platform::WriteAccountStore(wrong, accounts, error));
  Connect(wrong);
  COnlineManager& online = COnlineManager::Get();
  // True only means that the logon was started; the refusal arrives while the next line pumps.
  ASSERT_TRUE(online.SignInAccount(accounts[0]));
  ASSERT_TRUE(PumpUntil([&] { return online.IsSignedOut(); }));
  // The failed logon closed its own task.
  EXPECT_EQ(online.sign_in.logon_task, 0u);
  EXPECT_FALSE(online.IsSignedIn());
  EXPECT_EQ(PendingOnlineError(), static_cast<uint32_t>(online_wire::kCodeBadLogon));
  // The client's port stands between the address and the name and differs from run to run, so the
  // line is matched in two pieces.
  EXPECT_NE(service_.Log().find("refused 127.0.0.1"), std::string::npos);
  EXPECT_NE(service_.Log().find("(alice): wrong logon proof"), std::string::npos);

  // Carol cannot answer alice's own request to bob, nor answer for alice.
  Connect(service_.Accounts());
  // This request is from alice to dave, so carol, who signs in next, is neither its sender nor its
  // receiver.
  const std::string request = std::string("'" GAME_TEST_ONLINE_SERVICE "' --request alice dave --db '") +
                              service_.Db() + "' 2>/dev/null";
  ASSERT_EQ(std::system(request.c_str()), 0);
  ASSERT_TRUE(SignIn("carol"));
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  std::vector<platform::StoredAccount> stored;
  library.GetStoredAccounts(stored);
  const platform::StoredAccount& dave = stored[3];
  // The library is called directly because the manager takes an index into the signed-in user's
  // own list, and dave is not in carol's. The service must refuse by itself and not count on the
  // manager to hold such a call back.
  EXPECT_EQ(library.AnswerFriendRequest(dave.user_id, dave.user_flags, 1), online_wire::kCodeRefused);
  EXPECT_NE(service_.Log().find("(carol): request 14 answered 0x80151202"), std::string::npos);

  // A replayed frame: the service drops the connection and says why.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(service_.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  online_wire::Writer hello;
  hello.Text("bob");
  // The nonce is a temporary that lives until the end of this statement, which is long enough for
  // Bytes to read it.
  hello.Bytes(online_wire::Nonce{}.data(), online_wire::kNonceBytes);
  std::vector<uint8_t> out;
  online_wire::AppendFrame(out, {online_wire::kHello, 1, hello.bytes}, nullptr);
  // The same frame again with the same number 1, put into the same send, so the service meets the
  // second right behind the first.
  online_wire::AppendFrame(out, {online_wire::kHello, 1, hello.bytes}, nullptr);
  ASSERT_EQ(::send(fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
  // An unauthenticated request gets no more bytes back than it carried.
  std::vector<uint8_t> answer;
  // Reads until the service drops the connection. That may show as 0 for an orderly close or as -1
  // for a reset, and both end the loop.
  for (;;) {
    uint8_t chunk[512];
    const ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
    if (got <= 0) break;
    answer.insert(answer.end(), chunk, chunk + got);
  }
  ::close(fd);
  // The buffer holds two equal hellos, so half of it is one hello. If each took 40 bytes, out
  // would be 80 and the answer at most 40.
  EXPECT_LE(answer.size(), out.size() / 2);
  EXPECT_TRUE(PumpUntil([&] { return service_.Log().find("replayed frame") != std::string::npos; }));
}

TEST_F(OnlineManagerServiceTest, TheServiceKeepsItsFilesToItsOwner) {
  struct stat db{}, accounts{};
  ASSERT_EQ(::stat(service_.Db().c_str(), &db), 0);
  ASSERT_EQ(::stat(service_.Accounts().c_str(), &accounts), 0);
  // The mask takes off the file type bits. 0600 lets the owner read and write and gives nobody
  // else any access.
  EXPECT_EQ(db.st_mode & 0777, 0600u);
  EXPECT_EQ(accounts.st_mode & 0777, 0600u);
  // No secret in the service's log.
  std::vector<platform::StoredAccount> stored;
  std::string error;
  ASSERT_TRUE(platform::ReadAccountStore(service_.Accounts(), stored, error));
  ASSERT_TRUE(SignIn("alice"));
  const std::string log = service_.Log();
  // Built with a length, so a zero byte in the secret does not cut the searched text short.
  const std::string secret(reinterpret_cast<const char*>(stored[0].secret.data()), 8);
  EXPECT_EQ(log.find(secret), std::string::npos);
}

}  // namespace

namespace {

// The user-record rule: the same user id and the same low 2 flag bits; the
// player id and the higher flag bits do not count.
TEST(OnlineUserRecordTest, TheUserIdAndTheLowTwoFlagBitsMakeTheUser) {
  struct Case {
    OnlineUser a, b;
    bool same;
  };
  const uint64_t u = 0x0009000000000123ull;
  // Only the value modulo 4 counts in the flags: 0x07 and 0xFFFF0003 both leave 3, 0xFFFFFFFC and
  // 0x10000 leave 0 like plain 0, while 2 and 1 differ. The player ids -1 and 5 in the first case
  // must not matter.
  const Case cases[] = {
      {{-1, u, 0x07}, {5, u, 0xFFFF0003}, true},  {{-1, u, 2}, {-1, u, 1}, false},
      {{-1, u, 0x10000}, {-1, u, 0}, true},       {{-1, u, 0}, {-1, u + 1, 0}, false},
      {{3, u, 0xFFFFFFFC}, {4, u, 0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameOnlineUser(c.a, c.b), c.same) << c.a.user_flags << " " << c.b.user_flags;
    EXPECT_EQ(SameOnlineUser(c.b, c.a), c.same);
  }
  // FindFriend with an empty list finds nobody.
  COnlineManager& online = COnlineManager::Get();
  // This suite has no set-up of its own and uses the same manager as the cases above, so it relies
  // on no friends being left in it.
  ASSERT_EQ(online.GetFriendCount(), 0u);
  EXPECT_EQ(online.FindFriend(cases[0].a), -1);
  // A logon asks for the services 4, 6, 7, 8, 15 and 12, in that order.
  EXPECT_EQ(std::vector<uint32_t>(std::begin(COnlineSignIn::kServices), std::end(COnlineSignIn::kServices)),
            (std::vector<uint32_t>{4, 6, 7, 8, 15, 12}));
}

// A friend-list index of 100 or more addresses the last record; below 0 or
// not below the count addresses none.
TEST(OnlineUserRecordTest, AnIndexAddressesAListedRecordOrNone) {
  struct Case {
    uint32_t count;
    int32_t index;
    int32_t listed;
  };
  // 150 first becomes 99 and then has to lie below the count: it is a record when the count is 100
  // and none when it is 2.
  const Case cases[] = {{100, 150, 99}, {100, 100, 99}, {100, 99, 99}, {100, 0, 0}, {100, -1, -1},
                        {2, 150, -1},   {2, 2, -1},     {2, 1, 1},     {0, 0, -1},   {0, 150, -1}};
  CFriendList list;
  list.started = 1;
  for (const Case& c : cases) {
    list.count = c.count;
    EXPECT_EQ(list.ListedIndex(c.index), c.listed) << c.count << " " << c.index;
  }
  list.count = 100;
  // A list that was not started has no records to address, even if its count is still 100.
  list.started = 0;
  EXPECT_EQ(list.ListedIndex(5), -1);
}

TEST_F(OnlineManagerServiceTest, TheLinkDownInALogonReportsItAndSignsOut) {
  // State 1 (the automatic logon) and state 2 (a chosen account's logon).
  for (const bool automatic : {true, false}) {
    // Connects again in each round, because the previous one ended with the link taken away.
    Connect(service_.Accounts());
    COnlineManager& online = COnlineManager::Get();
    if (automatic)
      ASSERT_TRUE(online.StartAutoSignIn(0));
    else
      ASSERT_TRUE(online.SignInAccount(Stored("alice")));
    const uint32_t state = automatic ? COnlineSignIn::kAutoLogon : COnlineSignIn::kLogon;
    EXPECT_EQ(online.sign_in.state, state);
    // During a logon the manager is neither signed in nor signed out, so one of these being false
    // does not make the other true.
    EXPECT_FALSE(online.IsSignedIn());
    EXPECT_FALSE(online.IsSignedOut());
    // The link goes down before the service answers.
    platform::OnlineLibrary::Get().Configure({});
    // Clears what was pending, so that the error found below can only come from this Update.
    ClearOnlineError();
    EXPECT_TRUE(online.sign_in.Update()) << automatic;
    EXPECT_EQ(PendingOnlineError(), static_cast<uint32_t>(platform::kOnlineLinkDown)) << automatic;
    EXPECT_TRUE(online.IsSignedOut());
    EXPECT_EQ(online.sign_in.logon_task, 0u);
  }
}

TEST_F(OnlineManagerServiceTest, CompleteLogonKeepsTheSignInOnTheTwoKeptCodesOnly) {
  struct Case {
    int32_t code;
    bool answer;
    bool still_signed_in;
  };
  // The answer and the sign-in are separate results: the first code returns false and yet leaves
  // alice signed in. A caller must not read false as signed out.
  const Case cases[] = {{COnlineSignIn::kLogonKeptCode, false, true},
                        {platform::kTaskLogonHolds, true, true},
                        {platform::kOnlineNoService, false, false},
                        {platform::kTaskFinished, false, false}};
  COnlineManager& online = COnlineManager::Get();
  for (const Case& c : cases) {
    // Each code needs a live logon, and the last two end theirs, so every round signs in afresh.
    ASSERT_TRUE(SignIn("alice"));
    ClearOnlineError();
    EXPECT_EQ(online.sign_in.CompleteLogon(c.code), c.answer) << std::hex << c.code;
    EXPECT_EQ(online.IsSignedIn(), c.still_signed_in) << std::hex << c.code;
    EXPECT_EQ(online.sign_in.logon_task != 0, c.still_signed_in) << std::hex << c.code;
    online.SignOut();
  }
}

TEST_F(OnlineManagerServiceTest, TheDownloadersLaunchSignsInItsUserAtItsPortOnly) {
  std::vector<platform::StoredAccount> accounts;
  std::string error;
  ASSERT_TRUE(platform::ReadAccountStore(service_.Accounts(), accounts, error));
  const platform::StoredAccount& alice = accounts[0];
  struct Case {
    const char* name;
    uint32_t type;
    const char* marker;
    uint8_t port;
    uint64_t user_id;
    bool answer;
    bool logon;
  };
  // The answer tells whether the launch was the downloader's, by type and marker; logon tells
  // whether a sign-in started. Ports 0 to 3 exist, so 4 and 255 are recognised but sign nobody in,
  // and so is a user id that the store does not hold.
  const Case cases[] = {
      {"alice at port 2", platform::kLaunchFromTitle, "10ld", 2, alice.user_id, true, true},
      {"alice at port 3", platform::kLaunchFromTitle, "10ld", 3, alice.user_id, true, true},
      {"port 4: a normal start", platform::kLaunchFromTitle, "10ld", 4, alice.user_id, true, false},
      {"port 255: a normal start", platform::kLaunchFromTitle, "10ld", 255, alice.user_id, true, false},
      {"nobody stored", platform::kLaunchFromTitle, "10ld", 1, 0x42, true, false},
      {"another marker", platform::kLaunchFromTitle, "10le", 1, alice.user_id, false, false},
      {"a command line", platform::kLaunchWithCommandLine, "10ld", 1, alice.user_id, false, false},
  };
  COnlineManager& online = COnlineManager::Get();
  const int chosen_port = ChosenControllerPort();
  for (const Case& c : cases) {
    // 24 bytes: the marker at 0 to 3, the port at 8, the user id at 12 to 19 and the flags at 20
    // to 23, the rest zero. memcpy is used because offset 12 is not aligned for a 64-bit value.
    std::string bytes(24, '\0');
    std::memcpy(bytes.data(), c.marker, 4);
    bytes[8] = static_cast<char>(c.port);
    std::memcpy(bytes.data() + 12, &c.user_id, sizeof(c.user_id));
    std::memcpy(bytes.data() + 20, &alice.user_flags, sizeof(alice.user_flags));
    platform::FixedLaunchData launch = platform::FixedLaunchData::Raw(c.type, bytes);
    platform::SetLaunchData(&launch);
    // No case uses port 0, so a changed index is always visible.
    online.user_index = 0;
    EXPECT_EQ(online.ResumeDownloaderSignIn(), c.answer) << c.name;
    EXPECT_EQ(online.sign_in.state == COnlineSignIn::kLogon, c.logon) << c.name;
    if (c.logon) {
      EXPECT_EQ(online.user_index, c.port) << c.name;
      EXPECT_TRUE(PumpUntil([&] { return online.IsSignedIn(); })) << c.name;
      EXPECT_STREQ(online.sign_in.account.name, "alice");
    } else {
      EXPECT_EQ(online.user_index, 0u) << c.name;
    }
    // The launch data is a local of this round, so it is taken back before that object goes away.
    platform::SetLaunchData(nullptr);
    online.SignOut();
  }
  SetActiveControllerPort(chosen_port);
}

TEST_F(OnlineManagerServiceTest, RemoveFriend150OnAFullListRemovesTheLastRecord) {
  ASSERT_TRUE(service_.AddBoardFixtures());
  Connect(service_.Accounts());
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(SignIn("alice"));
  CFriendList& list = online.GetFriendsList();
  // 122 rows on the service: the list keeps 100.
  ASSERT_TRUE(PumpUntil([&] { return list.count == CFriendList::kCapacity; }));
  // Copied as a string, because the record's place is filled by another friend after the removal.
  const std::string last = list.friends[99].name;
  ASSERT_FALSE(last.empty());
  ASSERT_TRUE(online.RemoveFriend(150));
  EXPECT_TRUE(PumpUntil([&] { return service_.Log().find("alice: request 13 on " + last) != std::string::npos; }))
      << service_.Log();
  // The list the service sends after the removal holds the next row in the
  // place the removed friend left (a list asked for before the removal may
  // come first and still name it).
  EXPECT_TRUE(PumpUntil([&] {
    // The count stays at its capacity because 121 of the 122 rows remain, more than the list can
    // hold, so a missing name alone would not show that the place was filled again.
    return online.FindFriendByName(last.c_str()) == -1 && list.count == CFriendList::kCapacity;
  })) << list.count << " friends, " << last << " at " << online.FindFriendByName(last.c_str());
  EXPECT_EQ(online.FindFriendByName("bob") >= 0, true);
}

TEST_F(OnlineManagerServiceTest, AnInvitationLetsAKickedFriendBackInAndNoOtherUser) {
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(SignIn("alice"));
  CFriendList& list = online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return list.count == 2; }));
  const FriendRecord bob = list.friends[online.FindFriendByName("bob")];
  CNetSession& session = CNetSession::Get();
  // The player id is the slot plus one, so it is never 0, the value that an emptied entry shows in
  // the checks below.
  const auto kick = [&](int slot, uint64_t user_id, uint32_t flags) {
    session.kicked_list[slot] = {};
    session.kicked_list[slot].player_id = static_cast<uint32_t>(slot + 1);
    std::memcpy(session.kicked_list[slot].user_id, &user_id, sizeof(user_id));
    session.kicked_list[slot].user_flags = flags;
  };
  // Bob (whatever his higher flag bits), his guest and somebody else.
  kick(0, bob.user_id, bob.user_flags | 0x10000);
  // Keeps the higher bits and moves the low two on by one, wrapping from 3 to 0, so the result
  // names another user under the same id whatever bob's flags are.
  kick(1, bob.user_id, (bob.user_flags & ~3u) | ((bob.user_flags + 1) & 3u));
  kick(2, bob.user_id + 1, bob.user_flags);
  ASSERT_TRUE(online.InviteFriendToGame(online.FindFriendByName("bob")));
  EXPECT_EQ(session.kicked_list[0].player_id, 0u);
  EXPECT_EQ(session.kicked_list[1].player_id, 2u);
  EXPECT_EQ(session.kicked_list[2].player_id, 3u);
  for (int slot = 0; slot < 3; ++slot) session.kicked_list[slot] = {};
}

}  // namespace
