#pragma once
// The console's stored online accounts: a file of at most 16 accounts, each
// its user record, name, options, passcode and the secret its logon proves.
// The file is the owner's alone (mode 0600); the secret never leaves it
// except as a logon proof.
//
// Format (little-endian): "OACC", u32 count, then per account: u64 user
// id, u32 user flags, name (16 bytes, zero-padded), u32 options (bit 0: a
// passcode guards it), passcode (4 button codes), secret (32 bytes).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr size_t kMaxStoredAccounts = 16;
inline constexpr uint32_t kAccountOptionPasscode = 1u << 0;
// The user flag of an account that may not use voice.
inline constexpr uint32_t kUserFlagVoiceBanned = 0x10000u;

struct StoredAccount {
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
  char name[16] = {};
  uint32_t options = 0;
  std::array<uint8_t, 4> passcode{};
  std::array<uint8_t, 32> secret{};
};

// Reads `path`; false with `error` set on a missing, short or bad file
// (the list is then empty).
bool ReadAccountStore(const std::string& path, std::vector<StoredAccount>& accounts, std::string& error);
// Reads the store from memory (the file's bytes).
bool ParseAccountStore(const uint8_t* data, size_t size, std::vector<StoredAccount>& accounts, std::string& error);
// Writes the store with mode 0600 (at most 16 accounts).
bool WriteAccountStore(const std::string& path, const std::vector<StoredAccount>& accounts, std::string& error);

}  // namespace platform
