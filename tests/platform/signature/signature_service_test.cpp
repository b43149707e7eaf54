/*
 * Checks the keyed signature service against published HMAC-SHA1 and SHA-1 results, and checks
 * what it refuses. Most tests go through Sign, which begins a computation for a kind, feeds it the
 * data whole or in runs, and ends it into a buffer of kContentSignatureSize bytes. The misuse test
 * drives a computation by hand, because there the order of Update and End calls is the point.
 * SignaturesMatch is tested on its own with plain byte arrays.
 */
#include "platform/signature/signature_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads two digits at a time, so "0b0c" gives 0x0b, 0x0c. A single digit left at the end is
// dropped, and an empty string gives no bytes.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function with a
// result. When Begin refuses the kind, the empty vector returned matches no expected signature.
std::vector<uint8_t> Sign(platform::ISignatureService& service, uint32_t kind, const std::vector<uint8_t>& data,
                          size_t piece = 0) {
  auto computation = service.Begin(kind);
  EXPECT_NE(computation, nullptr);
  if (!computation) return {};
  // One more than the size keeps the step above zero even for empty data, where a step of 0 would
  // be meaningless. Any other data then goes in one Update; empty data gets none, and End alone
  // makes the signature.
  if (piece == 0) piece = data.size() + 1;
  for (size_t at = 0; at < data.size(); at += piece) {
    // The last run is cut to what remains: 50 bytes in runs of 7 make seven full runs and one of a
    // single byte.
    EXPECT_TRUE(computation->Update(data.data() + at, std::min(piece, data.size() - at)));
  }
  std::vector<uint8_t> out(platform::kContentSignatureSize);
  EXPECT_TRUE(computation->End(out.data(), out.size()));
  return out;
}

struct HmacCase {
  std::vector<uint8_t> key;
  std::vector<uint8_t> data;
  const char* mac;
};

// RFC 2202, HMAC-SHA1 test cases 1 to 7 (case 5 truncates its output and is left out).
std::vector<HmacCase> Rfc2202Cases() {
  // The 80-byte keys are longer than SHA-1's 64-byte block, so HMAC hashes them first; the last
  // case also has data longer than a block.
  return {
      {std::vector<uint8_t>(20, 0x0b), Bytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {Bytes("Jefe"), Bytes("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<uint8_t>(50, 0xcd),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::vector<uint8_t>(80, 0xaa), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::vector<uint8_t>(80, 0xaa),
       Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
}

TEST(SignatureServiceTest, KeyedKindsAreHmacSha1OfRfc2202) {
  for (const HmacCase& c : Rfc2202Cases()) {
    platform::KeyedSignatureService service(c.key);
    // Both kinds must give the same bytes for the same key and data, so the kind itself must not
    // be mixed into what is signed.
    for (uint32_t kind : {platform::kSignatureKindSave, platform::kSignatureKindContent}) {
      EXPECT_EQ(Sign(service, kind, c.data), FromHex(c.mac)) << c.mac;
      // Fed in small runs, the result is the same.
      EXPECT_EQ(Sign(service, kind, c.data, 7), FromHex(c.mac)) << c.mac;
    }
  }
}

TEST(SignatureServiceTest, DigestKindIsPlainSha1AndNeedsNoKey) {
  platform::KeyedSignatureService without_key;
  EXPECT_EQ(Sign(without_key, platform::kSignatureKindDigest, Bytes("abc")),
            FromHex("a9993e364706816aba3e25717850c26c9cd0d89d"));
  // The key must make no difference here: the expected value is the SHA-1 of empty input.
  platform::KeyedSignatureService keyed(std::vector<uint8_t>(32, 1));
  EXPECT_EQ(Sign(keyed, platform::kSignatureKindDigest, {}), FromHex("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
}

TEST(SignatureServiceTest, SizesAndRefusedKinds) {
  platform::KeyedSignatureService keyed(std::vector<uint8_t>(32, 1));
  platform::KeyedSignatureService without_key;
  for (uint32_t kind : {0u, 2u, 4u}) EXPECT_EQ(keyed.SignatureSize(kind), platform::kContentSignatureSize);
  // A size is known for this kind even though Begin refuses it below, so a nonzero size does not
  // mean that the service can sign. An unknown kind such as 3 has size 0.
  EXPECT_EQ(keyed.SignatureSize(platform::kSignatureKindOnline), platform::kOnlineSignatureSize);
  EXPECT_EQ(keyed.SignatureSize(3), 0u);

  EXPECT_EQ(keyed.Begin(platform::kSignatureKindOnline), nullptr);  // only the online service signs these
  EXPECT_EQ(keyed.Begin(3), nullptr);
  // Without a key the keyed kinds are refused at Begin, so no signature is made with an empty key.
  EXPECT_EQ(without_key.Begin(platform::kSignatureKindSave), nullptr);
  EXPECT_EQ(without_key.Begin(platform::kSignatureKindContent), nullptr);
  EXPECT_FALSE(without_key.HasKey());
}

TEST(SignatureServiceTest, MisuseOfAComputationFailsWithoutWriting) {
  platform::KeyedSignatureService service(std::vector<uint8_t>(32, 7));
  auto computation = service.Begin(platform::kSignatureKindSave);
  ASSERT_NE(computation, nullptr);
  // A null pointer fails only when bytes are claimed behind it. The failure does not end the
  // computation, as the successful End further down shows.
  EXPECT_FALSE(computation->Update(nullptr, 4));
  EXPECT_TRUE(computation->Update(nullptr, 0));

  // One byte too small, and filled with 0xEE so that even a partial write would show. The refused
  // End leaves the computation open for a retry with a full-sized buffer.
  std::vector<uint8_t> small(platform::kContentSignatureSize - 1, 0xEE);
  EXPECT_FALSE(computation->End(small.data(), small.size()));
  EXPECT_EQ(small, std::vector<uint8_t>(platform::kContentSignatureSize - 1, 0xEE));

  std::vector<uint8_t> out(platform::kContentSignatureSize);
  EXPECT_TRUE(computation->End(out.data(), out.size()));
  // A successful End closes the computation for good: both Update and a second End now fail.
  EXPECT_FALSE(computation->Update("x", 1));
  std::vector<uint8_t> again(platform::kContentSignatureSize, 0xEE);
  EXPECT_FALSE(computation->End(again.data(), again.size()));
  EXPECT_EQ(again, std::vector<uint8_t>(platform::kContentSignatureSize, 0xEE));
}

TEST(SignatureServiceTest, DifferentKeysGiveDifferentSignatures) {
  platform::KeyedSignatureService a(std::vector<uint8_t>(32, 1));
  platform::KeyedSignatureService b(std::vector<uint8_t>(32, 2));
  EXPECT_NE(Sign(a, platform::kSignatureKindSave, Bytes("profile")), Sign(b, platform::kSignatureKindSave, Bytes("profile")));
}

TEST(SignaturesMatchTest, EqualNonZeroOnly) {
  std::vector<uint8_t> a(20, 0x5A);
  std::vector<uint8_t> b = a;
  EXPECT_TRUE(platform::SignaturesMatch(a.data(), b.data(), 20));
  // A single flipped bit in the last byte, then in the first, must be noticed, so the comparison
  // has to cover both ends. Repeating the same XOR restores the byte in between.
  b[19] ^= 0x01;
  EXPECT_FALSE(platform::SignaturesMatch(a.data(), b.data(), 20));
  b[19] ^= 0x01;
  b[0] ^= 0x80;
  EXPECT_FALSE(platform::SignaturesMatch(a.data(), b.data(), 20));

  const std::vector<uint8_t> zero(20, 0);
  // Equal bytes are not enough: an all-zero signature does not match even itself, so a buffer left
  // at zero cannot pass as signed. Zero length and a null pointer fail as well.
  EXPECT_FALSE(platform::SignaturesMatch(zero.data(), zero.data(), 20));
  EXPECT_FALSE(platform::SignaturesMatch(a.data(), a.data(), 0));
  EXPECT_FALSE(platform::SignaturesMatch(nullptr, a.data(), 20));
}

}  // namespace
