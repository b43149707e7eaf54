// Hosted sessions, searches and statistics rows on the online service, with
// several players at once: only a session's creator changes it, private
// sessions are never found, the two queries' rules, and the checks of a
// statistics write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/online_service_fixture.h"
#include "online/raw_service_client.h"
#include "platform/online/match_wire.h"

namespace {

using online_wire::Attribute;
using online_wire::SessionRecord;
using online_wire::StatValue;

// Runs an online service for each test and talks to it with raw clients, so requests the game
// itself would not send, such as forged ones, can be tried. The helpers build the wire bytes and
// read the replies.
class MatchServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.ok());
    std::string error;
    // The accounts come from the running service's own store, so clients log on with what the
    // service knows. A fatal failure here skips the test body, which relies on a filled list.
    ASSERT_TRUE(platform::ReadAccountStore(service_.Accounts(), accounts_, error)) << error;
  }
  // Returns a reference into accounts_, which stays good because the list isn't changed after
  // SetUp.
  const platform::StoredAccount& Account(const char* name) {
    for (const platform::StoredAccount& a : accounts_)
      if (std::string(a.name) == name) return a;
    // An unknown name fails the test but doesn't stop it. The first account is returned only
    // because a reference must be, and that needs a list that isn't empty.
    ADD_FAILURE() << name;
    return accounts_[0];
  }
  bool Logon(RawServiceClient& client, const char* name) { return client.Logon(service_.port(), Account(name)); }

  // A session of level `level` with the option bits and joinable flag.
  static SessionRecord Session(uint64_t level, bool is_private, uint64_t recycle, uint64_t manual, uint64_t spectators,
                               uint64_t flag, uint64_t joinable) {
    SessionRecord s;
    // With zeros between them these two bytes make the loopback address 127.0.0.1.
    s.host[0] = 127;
    s.host[3] = 1;
    // A public session carries 3 in counts[1], which a search must bring back; a private one
    // carries its 3 in counts[3].
    if (is_private) {
      s.counts[2] = 1;
      s.counts[3] = 3;
    } else {
      s.counts[1] = 3;
      s.counts[2] = 1;
    }
    // The order matters: the joinable flag is last, at index 8, and a test below changes it
    // through that index.
    s.attributes = {{online_wire::kAttrLevel, false, level, {}},
                    {online_wire::kAttrCampaignFlag, false, flag, {}},
                    {online_wire::kAttrName, true, 0, u"alpha"},
                    {online_wire::kAttrCampaignOptions, false, 0, {}},
                    {online_wire::kAttrBuildTag, false, online_wire::kBuildTag, {}},
                    {online_wire::kAttrSpectators, false, spectators, {}},
                    {online_wire::kAttrManualSlots, false, manual, {}},
                    {online_wire::kAttrRecycle, false, recycle, {}},
                    {online_wire::kAttrJoinable, false, joinable, {}}};
    // Nineteen bytes with one that isn't zero; the search test expects the same length back.
    s.quality.assign(19, 0);
    s.quality[16] = 1;
    return s;
  }
  // Sends the record without an id, since the service gives it one. The caller gets its own record
  // back with the id and key from the reply filled in, ready for a later update or delete.
  static int32_t Create(RawServiceClient& client, const SessionRecord& s, SessionRecord& created) {
    online_wire::Writer w;
    online_wire::WriteSessionRecord(w, s, false);
    std::vector<uint8_t> data;
    const int32_t status = client.Request(online_wire::kCreateSession, w.bytes, &data);
    created = s;
    // The reply is 8 bytes of id and 16 of key. The length is checked before copying, so a short
    // reply can't be read past its end; id and key then stay as they were in s.
    if (status == 0 && data.size() == 24) {
      std::copy(data.begin(), data.begin() + 8, created.session_id.begin());
      std::copy(data.begin() + 8, data.end(), created.key.begin());
    }
    return status;
  }
  // The request is the query, a 16, the number of parameters in one byte, and 12 bytes for each
  // parameter: a 4-byte kind and an 8-byte value.
  static std::vector<SessionRecord> Search(RawServiceClient& client, uint32_t query,
                                           const std::vector<online_wire::SearchParameter>& params) {
    online_wire::Writer w;
    w.U32(query);
    w.U32(16);
    w.U8(static_cast<uint8_t>(params.size()));
    for (const online_wire::SearchParameter& p : params) {
      w.U32(p.kind);
      w.U64(p.value);
    }
    std::vector<uint8_t> data;
    std::vector<SessionRecord> found;
    // A refused request gives an empty list, just as a search without matches does, so a caller
    // that expects nothing can't tell the two apart.
    if (client.Request(online_wire::kSearchSessions, w.bytes, &data) != 0) return found;
    online_wire::Reader r(data.data(), data.size());
    const uint16_t count = r.U16();
    for (uint16_t i = 0; i < count; ++i) {
      SessionRecord s;
      // Stops at the first record that can't be read. The list is then shorter than announced,
      // which the callers' size checks show.
      if (!online_wire::ReadSessionRecord(r, s, true)) break;
      found.push_back(s);
    }
    return found;
  }
  // Kind 0 carries a value to compare. A parameter that accepts anything is marked by its kind,
  // not by a special value, so 0 stays usable as a real value.
  static online_wire::SearchParameter Int(uint64_t v) { return {0, v}; }
  static online_wire::SearchParameter Any() { return {static_cast<uint32_t>(online_wire::kAnyValue), 0}; }
  // Parameters carry no names; their place decides what they are compared with. The build tag is
  // third and the campaign flag fourth.
  static std::vector<online_wire::SearchParameter> Quick(uint64_t flag) {
    return {Any(), Int(1), Int(online_wire::kBuildTag), Int(flag)};
  }

  // The 17 values of a write: matches, feats, the rating sum, counters,
  // name, rating.
  static std::vector<StatValue> Row(uint64_t matches, uint64_t feat1 = 0, uint64_t counters7 = 0,
                                    size_t count = online_wire::kStatWriteValues) {
    // Builds a row that is right by default, so a test can spoil one thing at a time. Row(2) has 2
    // matches and a rating of 42.
    std::vector<StatValue> values;
    // A count below 17 leaves out the last values, which is how a test makes a row that is too
    // short.
    for (size_t i = 0; i < count; ++i) {
      StatValue v;
      v.id = online_wire::kStatIds[i];
      // The type follows from the id, so the types agree with the ids unless a test changes one
      // afterwards.
      v.type = online_wire::StatTypeOf(v.id);
      if (v.id == 0) v.value = matches;
      if (v.id == 1) v.value = feat1;
      if (v.id == 7) v.value = counters7;
      if (v.id == online_wire::kStatName) v.text = u"me";
      // The rating rises with the matches, 41 after one and 42 after two, so the order on the
      // leaderboard is known in advance.
      if (v.id == online_wire::kStatRating) v.value = 40 + matches;
      values.push_back(v);
    }
    return values;
  }
  // The owner's id goes into the request separately from the client that sends it. That lets one
  // player send a row in another's name.
  int32_t Write(RawServiceClient& client, const char* owner, const std::vector<StatValue>& values, uint32_t board = 1) {
    online_wire::Writer w;
    w.U64(Account(owner).user_id);
    w.U32(Account(owner).user_flags);
    w.U32(board);
    w.U8(static_cast<uint8_t>(values.size()));
    for (const StatValue& v : values) online_wire::WriteStatValue(w, v);
    return client.Request(online_wire::kWriteStats, w.bytes);
  }

  OnlineServiceRun service_;
  std::vector<platform::StoredAccount> accounts_;
};

TEST_F(MatchServiceTest, OnlyTheCreatorChangesItsSessionAndPrivateSessionsAreNeverFound) {
  RawServiceClient alice, bob;
  ASSERT_TRUE(Logon(alice, "alice"));
  ASSERT_TRUE(Logon(bob, "bob"));
  SessionRecord open_match, private_match;
  // Level 5, public, recycle 1, manual slots 0, spectators 1, campaign flag 0, joinable. The
  // private session beside it has the same attributes, so only being private can keep it out of
  // the results.
  ASSERT_EQ(Create(alice, Session(5, false, 1, 0, 1, 0, 1), open_match), 0);
  ASSERT_EQ(Create(alice, Session(5, true, 1, 0, 1, 0, 1), private_match), 0);
  EXPECT_NE(open_match.session_id, private_match.session_id);

  // Two sessions exist and one is found: the public one.
  std::vector<SessionRecord> found = Search(bob, online_wire::kQueryQuickMatch, Quick(0));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].session_id, open_match.session_id);
  // The key travels with the search result, so whoever finds a session has the same key its
  // creator was given.
  EXPECT_EQ(found[0].key, open_match.key);
  EXPECT_EQ(found[0].counts[1], 3u);
  ASSERT_EQ(found[0].attributes.size(), 9u);
  EXPECT_EQ(found[0].Find(online_wire::kAttrName)->text, u"alpha");
  EXPECT_EQ(found[0].quality.size(), 19u);

  // Bob can neither update nor delete alice's session.
  online_wire::Writer update;
  // A copy of the created record, with its id, that turns the joinable flag off.
  SessionRecord hijack = open_match;
  hijack.attributes[8].value = 0;
  online_wire::WriteSessionRecord(update, hijack, true);
  EXPECT_EQ(bob.Request(online_wire::kUpdateSession, update.bytes), online_wire::kCodeRefused);
  EXPECT_EQ(bob.Request(online_wire::kDeleteSession,
                        std::vector<uint8_t>(open_match.session_id.begin(), open_match.session_id.end())),
            online_wire::kCodeRefused);
  // The refused requests must also have changed nothing: the session still exists and is still
  // joinable, or QuickMatch would not return it.
  EXPECT_EQ(Search(bob, online_wire::kQueryQuickMatch, Quick(0)).size(), 1u);
  // Alice's own update (no longer joinable) hides it from QuickMatch.
  EXPECT_EQ(alice.Request(online_wire::kUpdateSession, update.bytes), 0);
  EXPECT_TRUE(Search(bob, online_wire::kQueryQuickMatch, Quick(0)).empty());
  // The request body is just the 8 bytes of the session id. A session that is no longer joinable
  // can still be deleted by its creator.
  EXPECT_EQ(alice.Request(online_wire::kDeleteSession,
                          std::vector<uint8_t>(open_match.session_id.begin(), open_match.session_id.end())),
            0);
  // Read after the last request, so it covers both refusals and the delete.
  const std::string log = service_.Log();
  EXPECT_NE(log.find("(bob): an update of a session not its own"), std::string::npos) << log;
  EXPECT_NE(log.find("(bob): a delete of a session not its own"), std::string::npos);
  EXPECT_NE(log.find(" deleted\n"), std::string::npos);
}

TEST_F(MatchServiceTest, TheQueriesCompareTheirParametersWithTheSessionAttributes) {
  RawServiceClient alice, bob;
  ASSERT_TRUE(Logon(alice, "alice"));
  ASSERT_TRUE(Logon(bob, "bob"));
  SessionRecord created;
  // Level 5, recycle 1, manual 0, spectators 1, campaign flag 0, joinable.
  ASSERT_EQ(Create(alice, Session(5, false, 1, 0, 1, 0, 1), created), 0);
  // Puts CustomMatch's parameters in their fixed order. Five vary by case; the build tag, an open
  // parameter and a 1 fill the last three places.
  const auto custom = [](online_wire::SearchParameter level, online_wire::SearchParameter recycle,
                         online_wire::SearchParameter manual, online_wire::SearchParameter spectators,
                         online_wire::SearchParameter type) {
    return std::vector<online_wire::SearchParameter>{level, recycle, manual, spectators, type,
                                                     Int(online_wire::kBuildTag), Any(), Int(1)};
  };
  struct Case {
    const char* name;
    uint32_t query;
    std::vector<online_wire::SearchParameter> params;
    size_t found;
  };
  // There is one session, so the expected number is 1 or 0. Apart from the last case, each 0 comes
  // from changing a single parameter of a search that does match, so that parameter alone must
  // cause the miss.
  const Case cases[] = {
      {"QuickMatch of unflagged campaigns", online_wire::kQueryQuickMatch, Quick(0), 1},
      {"QuickMatch of flagged campaigns", online_wire::kQueryQuickMatch, Quick(1), 0},
      {"QuickMatch of another build", online_wire::kQueryQuickMatch, {Any(), Int(1), Int(7), Int(0)}, 0},
      {"CustomMatch of the level", online_wire::kQueryCustomMatch, custom(Int(5), Any(), Any(), Any(), Any()), 1},
      {"CustomMatch of any level", online_wire::kQueryCustomMatch, custom(Any(), Any(), Any(), Any(), Any()), 1},
      {"CustomMatch of another level", online_wire::kQueryCustomMatch, custom(Int(6), Any(), Any(), Any(), Any()), 0},
      {"CustomMatch with every option as set", online_wire::kQueryCustomMatch,
       custom(Int(5), Int(1), Int(0), Int(1), Int(0)), 1},
      {"CustomMatch without recycling", online_wire::kQueryCustomMatch, custom(Any(), Int(0), Any(), Any(), Any()), 0},
      {"CustomMatch with manual slots", online_wire::kQueryCustomMatch, custom(Any(), Any(), Int(1), Any(), Any()), 0},
      {"CustomMatch without spectators", online_wire::kQueryCustomMatch, custom(Any(), Any(), Any(), Int(0), Any()), 0},
      {"CustomMatch of the other game type", online_wire::kQueryCustomMatch,
       custom(Any(), Any(), Any(), Any(), Int(1)), 0},
      {"a QuickMatch of CustomMatch's parameters", online_wire::kQueryQuickMatch,
       custom(Any(), Any(), Any(), Any(), Any()), 0},
  };
  // Bob searches for alice's session, and the case name tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(Search(bob, c.query, c.params).size(), c.found) << c.name;
}

TEST_F(MatchServiceTest, AStatisticsWriteTouchesOnlyTheCallersRowWithTheRightValues) {
  RawServiceClient alice, bob;
  ASSERT_TRUE(Logon(alice, "alice"));
  ASSERT_TRUE(Logon(bob, "bob"));
  struct Case {
    const char* name;
    RawServiceClient* client;
    const char* owner;
    std::vector<StatValue> values;
    int32_t status;
  };
  // A valid row in which only the eighth value's type is changed, so the refusal can't come from
  // anything else.
  std::vector<StatValue> wrong_type = Row(1);
  wrong_type[7].type = online_wire::kStat32;
  // The order matters, since the cases share one service and each accepted write changes what may
  // follow. Row(2) is refused as alice's first row but accepted after Row(1). The refused writes
  // before that must leave no row behind, or her first match would no longer count as the first.
  Case cases[] = {
      {"a first row not of one match", &alice, "alice", Row(2), online_wire::kCodeRefused},
      {"a feat count above 999", &alice, "alice", Row(1, 1000), online_wire::kCodeRefused},
      {"a counter above 999", &alice, "alice", Row(1, 0, 1000), online_wire::kCodeRefused},
      {"16 values", &alice, "alice", Row(1, 0, 0, 16), online_wire::kCodeRefused},
      {"a counter value of the wrong type", &alice, "alice", wrong_type, online_wire::kCodeRefused},
      {"bob forging alice's row", &bob, "alice", Row(1), online_wire::kCodeRefused},
      {"alice's first match", &alice, "alice", Row(1, 999, 999), 0},
      {"the same count again", &alice, "alice", Row(1), online_wire::kCodeRefused},
      {"alice's second match", &alice, "alice", Row(2), 0},
      {"bob's first match", &bob, "bob", Row(1), 0},
  };
  // The case's client sends and its owner is named in the row; only the forging case has them
  // differ.
  for (Case& c : cases) EXPECT_EQ(Write(*c.client, c.owner, c.values), c.status) << c.name;
  // The page: alice (rating 42) above bob (41), 18 values each.
  online_wire::Writer page;
  // The request is 25 bytes: one of 1, one of 8 and four of 4, written in the order the service
  // reads them.
  page.U8(0);
  page.U64(0);
  page.U32(0);
  page.U32(1);
  page.U32(16);
  page.U32(1);
  std::vector<uint8_t> data;
  ASSERT_EQ(bob.Request(online_wire::kLeaderboardPage, page.bytes, &data), 0);
  online_wire::Reader r(data.data(), data.size());
  // Both numbers are 2 because two players have an accepted row; bob's forged write added none.
  EXPECT_EQ(r.U32(), 2u);
  ASSERT_EQ(r.U16(), 2u);
  std::vector<StatValue> first, second;
  ASSERT_TRUE(online_wire::ReadStatRow(r, first));
  ASSERT_TRUE(online_wire::ReadStatRow(r, second));
  // Nothing may be left after the second row, so the two rows were read at their full length.
  EXPECT_TRUE(r.AtEnd());
  // The second write replaced the first: alice has one row, and it says 2 matches.
  EXPECT_EQ(first[0].value, 2u);
  // Index 16 is the last of the 17 values a client sends, the rating: 40 + 2 = 42.
  EXPECT_EQ(first[16].value, 42u);
  // Index 17 is beyond what clients write. The service adds the rank, 1 for alice with 42 and 2
  // for bob with 41.
  EXPECT_EQ(first[17].value, 1u);
  EXPECT_EQ(second[17].value, 2u);
  // The forged write is logged under the sender's name, not the owner's.
  EXPECT_NE(service_.Log().find("(bob): a statistics write of another's row"), std::string::npos);
}

}  // namespace
