/*
 * Checks the byte format of the online link and of the saved account store by handing good and
 * damaged bytes to their readers. AppendFrame builds a signed frame, a test changes one thing in
 * it, and TakeFrame must answer with the matching result and leave the buffer as expected. The
 * reader, the key derivations and the store parser are tried the same way: one input is altered
 * and a given refusal or difference must follow.
 */
#include "platform/online/online_wire.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/online/account_store.h"

namespace {

using online_wire::Frame;
using online_wire::Key;
using online_wire::ReadResult;

std::vector<uint8_t> OneFrame(const Key* key, uint16_t kind = online_wire::kGetFriends, uint32_t sequence = 7,
                              std::vector<uint8_t> payload = {1, 2, 3}) {
  Frame frame;
  frame.kind = kind;
  frame.sequence = sequence;
  frame.payload = std::move(payload);
  std::vector<uint8_t> bytes;
  online_wire::AppendFrame(bytes, frame, key);
  return bytes;
}

// Overwrites the first four bytes, the frame's length, in the machine's own byte order. The rest
// stays as AppendFrame wrote it, so `bytes` must already hold a frame.
void SetLength(std::vector<uint8_t>& bytes, uint32_t length) { std::memcpy(bytes.data(), &length, 4); }

TEST(OnlineWireTest, FramesAreTakenOnlyWholeAndSignedUnderTheirKey) {
  Key key{};
  key[0] = 9;
  Key other{};
  other[0] = 10;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const Key* read_key;
    ReadResult expected;
  };
  std::vector<uint8_t> cut = OneFrame(&key);
  cut.pop_back();
  std::vector<uint8_t> oversized = OneFrame(&key);
  // The buffer holds far fewer bytes than this length asks for. The limit therefore has to be
  // checked before completeness, or the answer would be kNeedMore.
  SetLength(oversized, online_wire::kMaxFrameBytes + 1);
  std::vector<uint8_t> too_short = OneFrame(&key);
  // The least a length can cover is 2 bytes of kind, 4 of sequence and 32 of tag, 38 in all; 37 is
  // one too few. More than 4 + 37 bytes are present, so this is a refusal and not a wait.
  SetLength(too_short, 2 + 4 + 31);
  std::vector<uint8_t> flipped = OneFrame(&key);
  flipped[8] ^= 1;  // the sequence, under the tag
  const Case cases[] = {
      {"whole and signed", OneFrame(&key), &key, ReadResult::kFrame},
      {"the empty key's frame", OneFrame(nullptr), nullptr, ReadResult::kFrame},
      {"one byte short", cut, &key, ReadResult::kNeedMore},
      {"three bytes", {1, 0, 0}, &key, ReadResult::kNeedMore},
      {"above 64 KiB", oversized, &key, ReadResult::kOversized},
      {"shorter than its tag", too_short, &key, ReadResult::kMalformed},
      {"another key", OneFrame(&other), &key, ReadResult::kBadTag},
      {"unsigned (empty key) on a live link", OneFrame(nullptr), &key, ReadResult::kBadTag},
      {"a changed byte", flipped, &key, ReadResult::kBadTag},
  };
  for (const Case& c : cases) {
    // TakeFrame removes what it takes, so it works on a copy and the case table stays constant.
    std::vector<uint8_t> buffer = c.bytes;
    Frame frame;
    EXPECT_EQ(online_wire::TakeFrame(buffer, c.read_key, frame), c.expected) << c.name;
    if (c.expected == ReadResult::kFrame) {
      EXPECT_EQ(frame.kind, online_wire::kGetFriends) << c.name;
      EXPECT_EQ(frame.sequence, 7u) << c.name;
      EXPECT_EQ(frame.payload, (std::vector<uint8_t>{1, 2, 3})) << c.name;
      EXPECT_TRUE(buffer.empty()) << c.name;
    }
    // A refused frame never leaves a partly read frame behind.
    if (c.expected == ReadResult::kBadTag) {
      EXPECT_TRUE(buffer.empty()) << c.name;
    }
  }
}

TEST(OnlineWireTest, ReadsPastTheEndFailAndReadZero) {
  const uint8_t bytes[] = {5, 'a', 'b'};  // a text of 5 with 2 bytes
  online_wire::Reader r(bytes, sizeof(bytes));
  // The length byte asks for 5 but 2 bytes remain: the text comes back empty, not as "ab", and the
  // read after it gives 0.
  EXPECT_EQ(r.Text(), "");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.U32(), 0u);
  online_wire::Friend f;
  online_wire::Writer w;
  f.name = "a-name-longer-than-fifteen";
  online_wire::WriteFriend(w, f);
  online_wire::Reader long_name(w.bytes.data(), w.bytes.size());
  // The name has 26 characters. Reading refuses it and does not cut it to fit.
  EXPECT_FALSE(online_wire::ReadFriend(long_name, f));
}

TEST(OnlineWireTest, TheLogonProofAndSessionKeyDependOnEveryInput) {
  Key secret{};
  secret[3] = 1;
  online_wire::Nonce a{}, b{};
  b[0] = 1;
  const Key proof = online_wire::LogonProof(secret, a, b, "alice");
  // The same two nonces in swapped places: their order counts, not just their values.
  EXPECT_FALSE(online_wire::SameKey(proof, online_wire::LogonProof(secret, b, a, "alice")));
  EXPECT_FALSE(online_wire::SameKey(proof, online_wire::LogonProof(secret, a, b, "alicf")));
  Key other = secret;
  other[3] = 2;
  EXPECT_FALSE(online_wire::SameKey(proof, online_wire::LogonProof(other, a, b, "alice")));
  EXPECT_FALSE(online_wire::SameKey(proof, online_wire::SessionKey(secret, a, b)));
}

TEST(AccountStoreTest, BadStoresAreRefusedWithTheirReason) {
  platform::StoredAccount account;
  account.user_id = 42;
  std::strcpy(account.name, "alice");
  const std::string path = ::testing::TempDir() + "accounts_store_test.bin";
  std::string error;
  // The same account twice: duplicates are neither merged nor refused.
  ASSERT_TRUE(platform::WriteAccountStore(path, {account, account}, error)) << error;
  std::vector<platform::StoredAccount> read;
  ASSERT_TRUE(platform::ReadAccountStore(path, read, error)) << error;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].user_id, 42u);
  EXPECT_STREQ(read[1].name, "alice");

  online_wire::Writer good;
  good.Bytes(reinterpret_cast<const uint8_t*>("OACC"), 4);
  good.U32(1);
  // One zeroed record of 68 bytes after the 8 bytes of magic and count, 76 in all.
  good.bytes.resize(good.bytes.size() + 68);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;  // empty: read
  };
  std::vector<uint8_t> bad_magic = good.bytes;
  bad_magic[0] = 'X';
  std::vector<uint8_t> seventeen = good.bytes;
  // Only the count changes; the size still fits one account. This reason comes out only if the
  // limit is checked before the size.
  seventeen[4] = 17;
  std::vector<uint8_t> cut = good.bytes;
  cut.pop_back();
  std::vector<uint8_t> unterminated = good.bytes;
  // The name starts 12 bytes into the record, after the 8-byte header. All 16 of its bytes become
  // 'x', with no zero to end it.
  std::memset(unterminated.data() + 8 + 12, 'x', 16);
  const Case cases[] = {
      {"one account", good.bytes, ""},
      {"a name without its end", unterminated, ""},
      {"not a store", bad_magic, "not an account store"},
      {"17 accounts", seventeen, "more than 16 accounts"},
      {"cut short", cut, "its size does not match its 1 account(s)"},
      {"empty", {}, "not an account store"},
  };
  for (const Case& c : cases) {
    std::vector<platform::StoredAccount> accounts;
    std::string why;
    const bool ok = platform::ParseAccountStore(c.bytes.data(), c.bytes.size(), accounts, why);
    EXPECT_EQ(ok, c.reason[0] == '\0') << c.name;
    if (!ok) {
      EXPECT_EQ(why, c.reason) << c.name;
      EXPECT_TRUE(accounts.empty()) << c.name;
    } else {
      ASSERT_EQ(accounts.size(), 1u) << c.name;
      EXPECT_LT(std::strlen(accounts[0].name), sizeof(accounts[0].name)) << c.name;
    }
  }
}

}  // namespace
