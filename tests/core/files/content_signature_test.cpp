/*
 * Checks the signing and verifying of byte blocks whose signature sits directly behind their data.
 * SignBuffer takes the block's total size and its data size and appends the signature, while
 * VerifyBuffer takes the total size alone and works out where the signature starts from its kind.
 * CContentSignature computes the same bytes without a block. The platform services behind these
 * calls are process-wide pointers, so the tests swap in fakes through the Set functions, which
 * return the previous pointer, and put that pointer back before the fake is destroyed. The online
 * kind is scripted through a request that is started, pumped until it finishes and then asked for
 * its results.
 */
#include "core/files/content_signature.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "platform/signature/online_signature_check.h"
#include "platform/signature/scoped_signature_service.h"
#include "platform/signature/signature_service.h"

namespace {

constexpr uint32_t kSaveKind = platform::kSignatureKindSave;
constexpr uint32_t kSigSize = platform::kContentSignatureSize;

// A block of `data_size` counting bytes with room for a signature.
std::vector<uint8_t> Block(uint32_t data_size, uint32_t room = kSigSize) {
  // The signature area starts as zeros, so a test that must notice zeros being written there has
  // to fill it with something else first.
  std::vector<uint8_t> block(data_size + room, 0);
  // The counter is a byte and wraps: after 255 comes 0, so a block of 777 bytes repeats its
  // pattern every 256 bytes.
  std::iota(block.begin(), block.begin() + data_size, uint8_t{1});
  return block;
}

class ContentSignatureTest : public ::testing::Test {
 protected:
  // Installs a keyed service for the duration of a test. A second one built in an inner scope
  // takes its place until that scope ends, which the test with another key relies on.
  ScopedSignatureService service_;
};

TEST_F(ContentSignatureTest, SignedBlocksVerifyForEveryLocalKind) {
  for (uint32_t kind : {0u, 2u, kContentSignatureKindDigest}) {
    // The sizes run from a single byte to several hundred. The block has no spare room here,
    // because VerifyBuffer expects the signature to end exactly at the total size it is given.
    for (uint32_t data_size : {1u, 20u, 777u}) {
      std::vector<uint8_t> block = Block(data_size);
      ASSERT_TRUE(SignBuffer(kind, static_cast<uint32_t>(block.size()), block.data(), data_size)) << kind;
      EXPECT_TRUE(VerifyBuffer(kind, block.data(), static_cast<uint32_t>(block.size()))) << kind << " " << data_size;
    }
  }
}

TEST_F(ContentSignatureTest, SignatureIsWrittenRightAfterTheDataOnly) {
  // Five bytes more than needed follow the signature. They show that its position comes from the
  // data size, 10, and not from the end of the buffer.
  std::vector<uint8_t> block = Block(10, kSigSize + 5);
  const std::vector<uint8_t> before = block;
  ASSERT_TRUE(SignBuffer(kSaveKind, static_cast<uint32_t>(block.size()), block.data(), 10));
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 10, before.begin()));
  EXPECT_TRUE(std::equal(block.end() - 5, block.end(), before.end() - 5));

  // Computing over the same 10 bytes directly has to give what SignBuffer stored from offset 10
  // on, so both paths must stay in step.
  CContentSignature signature;
  signature.Init(kSaveKind);
  ASSERT_TRUE(signature.Compute(block.data(), 10));
  EXPECT_TRUE(std::equal(signature.Bytes(), signature.Bytes() + kSigSize, block.begin() + 10));
  EXPECT_EQ(signature.Kind(), kSaveKind);
}

TEST_F(ContentSignatureTest, AnyFlippedBitFailsVerification) {
  std::vector<uint8_t> block = Block(40);
  ASSERT_TRUE(SignBuffer(kSaveKind, static_cast<uint32_t>(block.size()), block.data(), 40));
  // Walks over the data and the signature alike. Bit 9, for example, is in byte 9 / 8 = 1 with the
  // mask 1 << 1 = 2. The second XOR undoes the first, so exactly one bit is wrong at a time.
  for (size_t bit = 0; bit < block.size() * 8; ++bit) {
    block[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_FALSE(VerifyBuffer(kSaveKind, block.data(), static_cast<uint32_t>(block.size()))) << "bit " << bit;
    block[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
  }
  // The restored block verifies again, which shows that the failures above came from the flipped
  // bits and not from lasting damage to the block.
  EXPECT_TRUE(VerifyBuffer(kSaveKind, block.data(), static_cast<uint32_t>(block.size())));
}

TEST_F(ContentSignatureTest, SignatureOfAnotherKeyOrKindFails) {
  std::vector<uint8_t> block = Block(64);
  ASSERT_TRUE(SignBuffer(kSaveKind, static_cast<uint32_t>(block.size()), block.data(), 64));
  {
    // Replaces the fixture's key for this inner scope. The last check of the test needs the first
    // key back, so the scope must close before it.
    ScopedSignatureService other_key(0x77);
    EXPECT_FALSE(VerifyBuffer(kSaveKind, block.data(), static_cast<uint32_t>(block.size())));
  }
  // A plain digest anyone can compute does not pass for a keyed signature.
  EXPECT_FALSE(VerifyBuffer(kContentSignatureKindDigest, block.data(), static_cast<uint32_t>(block.size())));
  EXPECT_TRUE(VerifyBuffer(kSaveKind, block.data(), static_cast<uint32_t>(block.size())));
}

TEST_F(ContentSignatureTest, SizeChecksLeaveTheBufferUntouched) {
  // Sizes as SignBuffer receives them: the whole buffer and the data at its start.
  struct Case {
    uint32_t total;
    uint32_t data;
  };
  // The first two cases leave 19 bytes for the signature, which is too few. In the last two the
  // data is larger than the total, so a plain 32-bit subtraction would wrap: 10 - 11 gives
  // 0xFFFFFFFF and 0 - 0xFFFFFFFF gives 1. A size check has to compare before it subtracts.
  for (const Case& c : {Case{30, 11}, Case{19, 0}, Case{10, 11}, Case{0, 0xFFFFFFFFu}}) {
    // The real buffer has 40 bytes whatever the case claims, and the 0xAB filling reveals a write
    // at any place in it.
    std::vector<uint8_t> buffer(40, 0xAB);
    EXPECT_FALSE(SignBuffer(kSaveKind, c.total, buffer.data(), c.data)) << c.total << " " << c.data;
    EXPECT_EQ(buffer, std::vector<uint8_t>(40, 0xAB));
  }
  EXPECT_FALSE(SignBuffer(kSaveKind, 40, nullptr, 20));

  // Exactly room for the signature, with no data, signs; verifying needs data.
  std::vector<uint8_t> only_signature(kSigSize, 0);
  EXPECT_TRUE(SignBuffer(kSaveKind, kSigSize, only_signature.data(), 0));
  // A total of exactly kSigSize leaves zero data bytes, which VerifyBuffer refuses even though
  // SignBuffer has just produced that block.
  EXPECT_FALSE(VerifyBuffer(kSaveKind, only_signature.data(), kSigSize));
  EXPECT_FALSE(VerifyBuffer(kSaveKind, only_signature.data(), kSigSize - 1));
  EXPECT_FALSE(VerifyBuffer(kSaveKind, nullptr, 100));
}

TEST_F(ContentSignatureTest, ComputeRefusesNullDataAndUnknownKinds) {
  CContentSignature signature;
  signature.Init(kSaveKind);
  EXPECT_FALSE(signature.Compute(nullptr, 4));
  // Init may be called again on the same object to change its kind. Kind 3 is unknown: its size is
  // 0, and computing, signing and verifying with it all fail.
  signature.Init(3);
  const uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_FALSE(signature.Compute(data, 4));
  EXPECT_EQ(CContentSignature::GetSize(3), 0u);
  EXPECT_EQ(CContentSignature::GetSize(kSaveKind), kSigSize);
  EXPECT_EQ(CContentSignature::GetSize(kContentSignatureKindOnline), 100u);

  std::vector<uint8_t> block = Block(8);
  EXPECT_FALSE(SignBuffer(3, static_cast<uint32_t>(block.size()), block.data(), 8));
  EXPECT_FALSE(VerifyBuffer(3, block.data(), static_cast<uint32_t>(block.size())));
}

// A platform whose computations fail or succeed with a zero signature.
class FaultySignatureService final : public platform::ISignatureService {
 public:
  // The stage at which the computation goes wrong. ZeroSignature is the odd one: each call reports
  // success, but the resulting bytes are all zero.
  enum class Fault { BeginFails, UpdateFails, EndFails, ZeroSignature };
  explicit FaultySignatureService(Fault fault) : fault_(fault) {}
  // Reports the normal size, so that the callers' size checks pass and the fault is met in the
  // computation itself.
  size_t SignatureSize(uint32_t) override { return kSigSize; }
  std::unique_ptr<platform::ISignatureComputation> Begin(uint32_t) override {
    if (fault_ == Fault::BeginFails) return nullptr;
    return std::make_unique<Computation>(fault_);
  }

 private:
  class Computation final : public platform::ISignatureComputation {
   public:
    explicit Computation(Fault fault) : fault_(fault) {}
    bool Update(const void*, size_t) override { return fault_ != Fault::UpdateFails; }
    // Writes kSigSize bytes without looking at the size passed in, so the caller's buffer must
    // hold at least that many.
    bool End(uint8_t* out, size_t) override {
      if (fault_ == Fault::EndFails) return false;
      std::fill(out, out + kSigSize, uint8_t{0});
      return true;
    }

   private:
    Fault fault_;
  };
  Fault fault_;
};

// Runs the same checks for each fault. Signing must fail without touching the block, and a stored
// signature of zeros must not verify, although under ZeroSignature it equals the computed one byte
// for byte.
TEST(ContentSignatureFaultTest, FailedComputationIsReportedAndZeroSignaturesNeverVerify) {
  using Fault = FaultySignatureService::Fault;
  for (Fault fault : {Fault::BeginFails, Fault::UpdateFails, Fault::EndFails, Fault::ZeroSignature}) {
    FaultySignatureService faulty(fault);
    // The service is a local of this loop pass and is installed by address. The checks up to the
    // restoring call are therefore EXPECTs: an ASSERT would return early and leave a pointer to a
    // destroyed object.
    platform::ISignatureService* previous = platform::SetSignatureService(&faulty);

    std::vector<uint8_t> block = Block(16);
    // Block leaves zeros here, which would hide a zero signature being written, hence the 0xCD
    // filling.
    std::fill(block.begin() + 16, block.end(), uint8_t{0xCD});
    const std::vector<uint8_t> before = block;
    EXPECT_FALSE(SignBuffer(kSaveKind, static_cast<uint32_t>(block.size()), block.data(), 16));
    EXPECT_EQ(block, before);  // no zero bytes appended as if signed
    // A block ending in zero bytes, the mark a failed computation leaves, never verifies.
    std::fill(block.begin() + 16, block.end(), uint8_t{0});
    EXPECT_FALSE(VerifyBuffer(kSaveKind, block.data(), static_cast<uint32_t>(block.size())));

    CContentSignature signature;
    signature.Init(kSaveKind);
    EXPECT_FALSE(signature.Compute(block.data(), 16));
    // Compares the full capacity and not just kSigSize bytes, so a failed Compute has to clear the
    // whole storage.
    EXPECT_EQ(std::vector<uint8_t>(signature.Bytes(), signature.Bytes() + kContentSignatureCapacity),
              std::vector<uint8_t>(kContentSignatureCapacity, 0));
    platform::SetSignatureService(previous);
  }
}

TEST(ContentSignatureFaultTest, WithoutAKeyNothingSignsOrVerifies) {
  // Built without a key. It must refuse to compute instead of working with some default key.
  platform::KeyedSignatureService without_key;
  platform::ISignatureService* previous = platform::SetSignatureService(&without_key);
  std::vector<uint8_t> block = Block(16);
  const std::vector<uint8_t> before = block;
  EXPECT_FALSE(SignBuffer(kSaveKind, static_cast<uint32_t>(block.size()), block.data(), 16));
  EXPECT_EQ(block, before);
  EXPECT_FALSE(VerifyBuffer(kSaveKind, block.data(), static_cast<uint32_t>(block.size())));
  platform::SetSignatureService(previous);
}

// The online service's check, scripted.
class ScriptedOnlineCheck final : public platform::IOnlineSignatureCheck {
 public:
  // Once this list is used up, further pumps report completion, so an empty list means a request
  // that is done at the first pump.
  std::vector<int32_t> pumps;    // statuses returned by successive pumps
  std::vector<int32_t> results;  // results of the completed request
  bool can_start = true;
  // Counts attempts, including those refused because can_start is false.
  int starts = 0;
  int closes = 0;
  // Copies of what the last successful Start received, kept so that tests can compare them after
  // the request is gone.
  std::vector<uint8_t> digest;
  std::vector<uint8_t> signature;

  std::unique_ptr<platform::IOnlineSignatureRequest> Start(const uint8_t* d, size_t d_size, const uint8_t* s,
                                                           size_t s_size) override {
    ++starts;
    if (!can_start) return nullptr;
    digest.assign(d, d + d_size);
    signature.assign(s, s + s_size);
    return std::make_unique<Request>(this);
  }

 private:
  // Reads the script through a plain pointer to its owner, so the ScriptedOnlineCheck must outlive
  // its requests. The position in the pump list belongs to the request, so a new request begins at
  // the first status again.
  class Request final : public platform::IOnlineSignatureRequest {
   public:
    explicit Request(ScriptedOnlineCheck* owner) : owner_(owner) {}
    // Destroying the request is what counts as closing it, which lets the tests see that
    // VerifyBuffer lets go of it on success and on failure.
    ~Request() override { ++owner_->closes; }
    int32_t Pump() override {
      return next_ < owner_->pumps.size() ? owner_->pumps[next_++] : platform::kOnlineCheckDone;
    }
    uint32_t ResultCount() override { return static_cast<uint32_t>(owner_->results.size()); }
    // An index beyond the results throws through at(), so code that reads past ResultCount cannot
    // go unnoticed.
    int32_t Result(uint32_t index) override { return owner_->results.at(index); }

   private:
    ScriptedOnlineCheck* owner_;
    size_t next_ = 0;
  };
};

class OnlineSignatureTest : public ContentSignatureTest {
 protected:
  // The 100 bytes of room match the size of the online kind. The signature is filled with 0x5E
  // because one made of zeros is rejected before the service is asked.
  void SetUp() override {
    previous_ = platform::SetOnlineSignatureCheck(&check_);
    block_ = Block(50, 100);
    std::fill(block_.begin() + 50, block_.end(), uint8_t{0x5E});
  }
  // Runs before the fixture's members are destroyed, so the global pointer never refers to a dead
  // check_.
  void TearDown() override { platform::SetOnlineSignatureCheck(previous_); }
  bool Verify() { return VerifyBuffer(kContentSignatureKindOnline, block_.data(), static_cast<uint32_t>(block_.size())); }

  ScriptedOnlineCheck check_;
  platform::IOnlineSignatureCheck* previous_ = nullptr;
  std::vector<uint8_t> block_;
};

TEST_F(OnlineSignatureTest, ValidOnlyForExactlyOneZeroResult) {
  // Two pending statuses make the verification pump three times before it may read the results.
  check_.pumps = {platform::kOnlineCheckPending, platform::kOnlineCheckPending, platform::kOnlineCheckDone};
  check_.results = {0};
  EXPECT_TRUE(Verify());
  EXPECT_EQ(check_.closes, 1);
  // The service gets the data's plain digest and the stored 100 bytes.
  CContentSignature digest;
  digest.Init(kContentSignatureKindDigest);
  ASSERT_TRUE(digest.Compute(block_.data(), 50));
  EXPECT_EQ(check_.digest, std::vector<uint8_t>(digest.Bytes(), digest.Bytes() + kSigSize));
  EXPECT_EQ(check_.signature, std::vector<uint8_t>(100, 0x5E));

  // No result, two results, and a single result other than zero on either side. The request itself
  // completes in each case, so the refusal rests on the results alone.
  for (const std::vector<int32_t>& results : {std::vector<int32_t>{}, {0, 0}, {1}, {-1}}) {
    check_.pumps.clear();
    check_.results = results;
    EXPECT_FALSE(Verify()) << results.size();
  }
}

TEST_F(OnlineSignatureTest, FailuresGiveFalse) {
  check_.results = {0};
  // The results would be acceptable, so it is the status -5 in the second pump that has to fail
  // the verification.
  check_.pumps = {platform::kOnlineCheckPending, -5};
  EXPECT_FALSE(Verify());
  EXPECT_EQ(check_.closes, 1);  // a failed request is closed too

  check_.pumps.clear();
  check_.can_start = false;
  EXPECT_FALSE(Verify());

  check_.can_start = true;
  std::fill(block_.begin() + 50, block_.end(), uint8_t{0});
  const int starts = check_.starts;
  EXPECT_FALSE(Verify());
  EXPECT_EQ(check_.starts, starts);  // a zero signature is not even sent

  // Online signatures cannot be made locally.
  EXPECT_FALSE(SignBuffer(kContentSignatureKindOnline, static_cast<uint32_t>(block_.size()), block_.data(), 50));
}

TEST_F(ContentSignatureTest, OnlineKindFailsWithoutAnOnlineService) {
  // The block is laid out like the one the online tests accept, but this fixture installs no
  // online check, so verification has to fail without one.
  std::vector<uint8_t> block = Block(50, 100);
  std::fill(block.begin() + 50, block.end(), uint8_t{0x5E});
  EXPECT_FALSE(VerifyBuffer(kContentSignatureKindOnline, block.data(), static_cast<uint32_t>(block.size())));
}

}  // namespace
