/*
 * Exercises how a signing key is made, kept on disk and read back, and how a key is parsed from
 * hex text. Each file test works in its own temporary folder: it leaves the key path absent or
 * puts something there, calls LoadOrCreateSignatureKey, then checks the result's fields and what
 * is left on disk. The hex test touches no files, so it does without the fixture.
 */
#include "platform/signature/signature_key.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class SignatureKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("signature_key_test_" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The error_code overload reports a failed removal instead of throwing, so a folder that
    // cannot be deleted does not fail the test.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path KeyPath() const { return folder_ / platform::kSignatureKeyFileName; }
  void WriteKeyFile(size_t size, char fill) {
    // The stream is a temporary, flushed and closed at the end of this statement, so the file is
    // complete before a test loads it. A size of 0 still creates an empty file.
    std::ofstream(KeyPath(), std::ios::binary) << std::string(size, fill);
  }

  fs::path folder_;
};

TEST_F(SignatureKeyTest, MadeOnceOwnerOnlyAndReusedByLaterInstances) {
  const fs::path save_root = folder_ / "U";  // made when missing
  const platform::SignatureKeyResult first = platform::LoadOrCreateSignatureKey(save_root);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_TRUE(first.created);
  EXPECT_NE(first.key, platform::SignatureKey{});

  const fs::path path = save_root / platform::kSignatureKeyFileName;
  EXPECT_EQ(fs::file_size(path), platform::kSignatureKeySize);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Only the key file is left behind, no temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(save_root), fs::directory_iterator()), 1);

  const platform::SignatureKeyResult second = platform::LoadOrCreateSignatureKey(save_root);
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_FALSE(second.created);
  EXPECT_EQ(second.key, first.key);
}

TEST_F(SignatureKeyTest, InstallsGetDifferentKeys) {
  const auto a = platform::LoadOrCreateSignatureKey(folder_ / "a");
  const auto b = platform::LoadOrCreateSignatureKey(folder_ / "b");
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_NE(a.key, b.key);
}

TEST_F(SignatureKeyTest, KeyFileOfWrongSizeIsRefusedAndKept) {
  for (size_t size : {size_t{0}, platform::kSignatureKeySize - 1, platform::kSignatureKeySize + 1, size_t{4096}}) {
    WriteKeyFile(size, 'k');
    const platform::SignatureKeyResult result = platform::LoadOrCreateSignatureKey(folder_);
    EXPECT_FALSE(result.ok) << size;
    EXPECT_NE(result.error.find("refused"), std::string::npos) << result.error;
    EXPECT_EQ(fs::file_size(KeyPath()), size);  // never replaced
  }
}

TEST_F(SignatureKeyTest, KeyPathThatIsNoFileIsRefused) {
  fs::create_directory(KeyPath());
  EXPECT_FALSE(platform::LoadOrCreateSignatureKey(folder_).ok);
  // Frees the name again; the folder is empty, so a plain remove is enough.
  fs::remove(KeyPath());

  WriteKeyFile(platform::kSignatureKeySize, 'k');
  fs::rename(KeyPath(), folder_ / "elsewhere");
  // The link leads to a regular file of the right size, so only the link itself can be the reason
  // for refusal.
  fs::create_symlink(folder_ / "elsewhere", KeyPath());
  const platform::SignatureKeyResult through_link = platform::LoadOrCreateSignatureKey(folder_);
  EXPECT_FALSE(through_link.ok);
  EXPECT_FALSE(through_link.error.empty());
}

TEST_F(SignatureKeyTest, ExistingKeyIsReadBackExactly) {
  WriteKeyFile(platform::kSignatureKeySize, '\x42');
  const platform::SignatureKeyResult result = platform::LoadOrCreateSignatureKey(folder_);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_FALSE(result.created);
  platform::SignatureKey expected;
  expected.fill(0x42);
  EXPECT_EQ(result.key, expected);
}

TEST(SignatureKeyHexTest, ParsesExactlyOneKey) {
  platform::SignatureKey key{};
  std::string error;
  std::string hex;
  // Even bytes are "0f" and odd ones "A0", which covers digits and letters in both cases: byte 0
  // is 0x0f, bytes 1 and 31 are 0xa0.
  for (int i = 0; i < 32; ++i) hex += (i % 2 == 0) ? "0f" : "A0";
  ASSERT_TRUE(platform::ParseSignatureKeyHex(hex, &key, &error)) << error;
  EXPECT_EQ(key[0], 0x0f);
  EXPECT_EQ(key[1], 0xa0);
  EXPECT_EQ(key[31], 0xa0);

  const platform::SignatureKey before = key;
  // One byte short, one byte long, the right length with a bad last digit, and empty. In the
  // third, 31 good pairs come before the "g", so a parser that wrote into the key as it went would
  // fail the comparison with before.
  for (const std::string& bad : {hex.substr(2), hex + "00", std::string(63, '0') + "g", std::string()}) {
    EXPECT_FALSE(platform::ParseSignatureKeyHex(bad, &key, &error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(key, before);
  }
}

}  // namespace
