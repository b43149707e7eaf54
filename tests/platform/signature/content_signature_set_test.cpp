/*
 * Checks the signed file that maps content names to signatures, from both the writing and the
 * opening side. A fixture gives every test a folder of its own and a keyed signature service. Sets
 * are either written through the platform's writer or assembled byte by byte and then signed, so
 * layout errors can be tested apart from signature errors. After the refusals, several tests open
 * or write a good set to show that the refusals came from the fault they planted.
 */
#include "platform/signature/content_signature_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/signature/scoped_signature_service.h"
#include "platform/signature/signature_service.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Signature(uint8_t fill, size_t size = platform::kContentSignatureSize) {
  return std::vector<uint8_t>(size, fill);
}

class ContentSignatureSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // Two random numbers in the name keep test runs that share the temporary directory apart.
    folder_ = fs::temp_directory_path() / ("content_sig_test_" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path SetPath() const { return folder_ / platform::kContentSignatureSetFileName; }
  std::vector<uint8_t> ReadSet() const {
    std::ifstream file(SetPath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
  }
  void WriteRaw(const std::vector<uint8_t>& bytes) const {
    // The unnamed stream truncates the old file, and it is flushed and closed at the end of this
    // statement, so the set can be opened right after.
    std::ofstream(SetPath(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
  }
  // Writes `body` followed by its valid content signature: the checks after
  // the signature are then the only thing that can refuse it.
  void WriteSignedRaw(const std::vector<uint8_t>& body) const {
    // Signs the body with the service installed at the moment, then appends the signature, the
    // same layout the reader expects: the signature covers everything before it.
    auto computation = platform::SignatureService().Begin(platform::kSignatureKindContent);
    ASSERT_NE(computation, nullptr);
    ASSERT_TRUE(computation->Update(body.data(), body.size()));
    std::vector<uint8_t> bytes = body;
    bytes.resize(body.size() + platform::kContentSignatureSize);
    ASSERT_TRUE(computation->End(bytes.data() + body.size(), platform::kContentSignatureSize));
    WriteRaw(bytes);
  }

  // Constructed before SetUp runs and destroyed after TearDown, so a key is in place for the whole
  // test.
  ScopedSignatureService service_;
  fs::path folder_;
};

TEST_F(ContentSignatureSetTest, WrittenSetOpensAndLocatesByName) {
  const std::vector<platform::ContentSignatureEntry> entries = {
      {"campaign.cam", Signature(1)}, {"Level01.pak", Signature(2)}, {"odd.bin", Signature(3, 7)}};
  std::string error;
  ASSERT_TRUE(platform::WriteContentSignatureSet(folder_, entries, &error)) << error;

  platform::ContentSignatureSet set;
  ASSERT_TRUE(set.Open(folder_, &error)) << error;
  EXPECT_TRUE(set.IsOpen());
  const auto cam = set.Locate("campaign.cam");
  // The located bytes are copied into a vector so that they can be compared with the expected
  // signature.
  EXPECT_EQ(std::vector<uint8_t>(cam.begin(), cam.end()), Signature(1));
  const auto level = set.Locate("LEVEL01.PAK");  // case-blind like the console's names
  EXPECT_EQ(std::vector<uint8_t>(level.begin(), level.end()), Signature(2));
  EXPECT_EQ(set.Locate("odd.bin").size(), 7u);  // callers check the 20-byte size themselves
  EXPECT_TRUE(set.Locate("missing.pak").empty());
  EXPECT_TRUE(set.Locate("").empty());

  set.Close();
  EXPECT_FALSE(set.IsOpen());
  EXPECT_TRUE(set.Locate("campaign.cam").empty());
}

TEST_F(ContentSignatureSetTest, AnyAlteredByteOrAnotherKeyRefusesTheSet) {
  std::string error;
  ASSERT_TRUE(platform::WriteContentSignatureSet(folder_, {{{"a.pak", Signature(9)}}}, &error)) << error;
  const std::vector<uint8_t> good = ReadSet();
  // Flips one bit in every byte in turn, so the header, the entries and the trailing signature are
  // all shown to be covered.
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bad = good;
    bad[i] ^= 0x04;
    WriteRaw(bad);
    platform::ContentSignatureSet set;
    EXPECT_FALSE(set.Open(folder_, &error)) << i;
    EXPECT_FALSE(set.IsOpen());
  }

  WriteRaw(good);
  {
    // The unchanged file must fail under another key. The inner scope ends that key's service, and
    // the same bytes then open under the fixture's key.
    ScopedSignatureService other_key(0x99);
    platform::ContentSignatureSet set;
    EXPECT_FALSE(set.Open(folder_, &error));
  }
  platform::ContentSignatureSet set;
  EXPECT_TRUE(set.Open(folder_, &error)) << error;
}

TEST_F(ContentSignatureSetTest, MissingShortOrTruncatedSetIsRefused) {
  platform::ContentSignatureSet set;
  std::string error;
  // The folder exists but holds no set yet. The same object is used again after each refusal
  // below.
  EXPECT_FALSE(set.Open(folder_, &error));
  EXPECT_FALSE(error.empty());

  WriteRaw({});
  EXPECT_FALSE(set.Open(folder_, &error));
  ASSERT_TRUE(platform::WriteContentSignatureSet(folder_, {{{"a.pak", Signature(9)}}}, &error)) << error;
  std::vector<uint8_t> bytes = ReadSet();
  // The last byte belongs to the trailing signature, so this leaves the body whole and the
  // signature one byte short.
  bytes.pop_back();
  WriteRaw(bytes);
  EXPECT_FALSE(set.Open(folder_, &error));
}

// Bodies that carry a valid signature but break the layout.
TEST_F(ContentSignatureSetTest, SignedButMalformedSetsAreRefused) {
  // Builds the 12-byte header: four magic bytes, then version and count as 32-bit values with the
  // low byte first. A count of 2 becomes 02 00 00 00.
  auto header = [](uint32_t version, uint32_t count) {
    std::vector<uint8_t> b = {'C', 'S', 'I', 'G'};
    for (uint32_t v : {version, count}) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    return b;
  };
  // Appends one entry: name length, name, signature size, signature bytes. For "a.pak" with 20
  // bytes that is 1 + 5 + 1 + 20 = 27. The buffer is taken by value and returned, so nested calls
  // chain entries.
  auto entry = [](std::vector<uint8_t> b, const std::string& name, uint8_t sig_size) {
    b.push_back(static_cast<uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(sig_size);
    b.insert(b.end(), sig_size, 0x11);
    return b;
  };
  std::vector<uint8_t> wrong_magic = entry(header(1, 1), "a.pak", 20);
  wrong_magic[0] = 'X';
  // Each body departs from a valid set in one respect. The count is wrong in both directions: 2
  // declared with one entry present, and 1 declared with two present. The last case declares its
  // two entries correctly, but their names differ only in case and so clash in a case-blind
  // lookup.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"wrong magic", wrong_magic},
      {"wrong version", entry(header(2, 1), "a.pak", 20)},
      {"count beyond the entries", entry(header(1, 2), "a.pak", 20)},
      {"count beyond the limit", header(1, 0xFFFFFFFFu)},
      {"fewer entries than bytes", entry(entry(header(1, 1), "a.pak", 20), "b.pak", 20)},
      {"empty name", entry(header(1, 1), "", 20)},
      {"path in a name", entry(header(1, 1), "../a.pak", 20)},
      {"drive in a name", entry(header(1, 1), "T:a.pak", 20)},
      {"parent name", entry(header(1, 1), "..", 20)},
      {"empty signature", entry(header(1, 1), "a.pak", 0)},
      {"signature too long", entry(header(1, 1), "a.pak", 101)},
      {"same name twice", entry(entry(header(1, 2), "a.pak", 20), "A.PAK", 20)},
  };
  for (const auto& [what, body] : cases) {
    WriteSignedRaw(body);
    platform::ContentSignatureSet set;
    std::string error;
    EXPECT_FALSE(set.Open(folder_, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
  // The same helpers with nothing broken must give a set that opens; otherwise the refusals above
  // could stem from the helpers.
  WriteSignedRaw(entry(header(1, 1), "a.pak", 20));
  platform::ContentSignatureSet set;
  std::string error;
  EXPECT_TRUE(set.Open(folder_, &error)) << error;
}

TEST_F(ContentSignatureSetTest, WriterRefusesBadEntriesAndUnkeyedService) {
  std::string error;
  // The writer must refuse what the reader would refuse. A 256-character name also cannot be
  // stored, since the length byte ends at 255.
  const std::vector<std::vector<platform::ContentSignatureEntry>> bad = {
      {{"dir/a.pak", Signature(1)}},
      {{"a\\b.pak", Signature(1)}},
      {{std::string(256, 'a'), Signature(1)}},
      {{"a.pak", {}}},
      {{"a.pak", Signature(1, 101)}},
      {{"a.pak", Signature(1)}, {"A.pak", Signature(2)}},
  };
  for (const auto& entries : bad) {
    EXPECT_FALSE(platform::WriteContentSignatureSet(folder_, entries, &error));
    // A refusal must leave no file at all, not even a partial one.
    EXPECT_FALSE(fs::exists(SetPath()));
  }

  platform::KeyedSignatureService without_key;
  // The service without a key is a local object, so the previous service is put back before it
  // goes out of scope.
  platform::ISignatureService* previous = platform::SetSignatureService(&without_key);
  EXPECT_FALSE(platform::WriteContentSignatureSet(folder_, {{{"a.pak", Signature(1)}}}, &error));
  platform::SetSignatureService(previous);
  EXPECT_FALSE(fs::exists(SetPath()));
}

}  // namespace
