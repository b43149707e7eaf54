/*
 * Turns a list of online accounts into a small binary file and back. ReadAccountStore gathers the
 * bytes and leaves the checks to ParseAccountStore, which accepts a store whole or not at all:
 * accounts is cleared first and filled just before the true return. WriteAccountStore lays the
 * fields out in the order the parser reads them, so a change of field or size belongs in both and
 * in kRecordBytes.
 */
#include "platform/online/account_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/online/online_wire.h"

namespace platform {

namespace {
constexpr uint8_t kMagic[4] = {'O', 'A', 'C', 'C'};
// 68 bytes, so a store of two accounts is 8 + 2 * 68 = 144 bytes long.
constexpr size_t kRecordBytes = 8 + 4 + 16 + 4 + 4 + 32;
}  // namespace

bool ParseAccountStore(const uint8_t* data, size_t size, std::vector<StoredAccount>& accounts, std::string& error) {
  accounts.clear();
  online_wire::Reader r(data, size);
  uint8_t magic[4];
  r.Bytes(magic, 4);
  const uint32_t count = r.U32();
  if (!r.ok() || std::memcmp(magic, kMagic, 4) != 0) {
    error = "not an account store";
    return false;
  }
  // Bounds the count before it sizes the vector below.
  if (count > kMaxStoredAccounts) {
    error = "more than 16 accounts";
    return false;
  }
  if (size - 8 != count * kRecordBytes) {
    error = "its size does not match its " + std::to_string(count) + " account(s)";
    return false;
  }
  std::vector<StoredAccount> read(count);
  for (StoredAccount& account : read) {
    account.user_id = r.U64();
    account.user_flags = r.U32();
    r.Bytes(reinterpret_cast<uint8_t*>(account.name), sizeof(account.name));
    // A name that fills all 16 bytes loses its last one, so it can be used as a C string.
    account.name[sizeof(account.name) - 1] = '\0';
    account.options = r.U32();
    r.Bytes(account.passcode.data(), account.passcode.size());
    r.Bytes(account.secret.data(), account.secret.size());
  }
  if (!r.AtEnd()) {
    error = "cut short";
    return false;
  }
  accounts = std::move(read);
  return true;
}

bool ReadAccountStore(const std::string& path, std::vector<StoredAccount>& accounts, std::string& error) {
  accounts.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof(chunk));
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    // The largest valid store is 8 + 16 * 68 = 1096 bytes; a longer file needs no more reading, as
    // it fails the size check in ParseAccountStore.
    if (bytes.size() > 8 + kMaxStoredAccounts * kRecordBytes) break;
  }
  ::close(fd);
  return ParseAccountStore(bytes.data(), bytes.size(), accounts, error);
}

bool WriteAccountStore(const std::string& path, const std::vector<StoredAccount>& accounts, std::string& error) {
  if (accounts.size() > kMaxStoredAccounts) {
    error = "more than 16 accounts";
    return false;
  }
  online_wire::Writer w;
  w.Bytes(kMagic, 4);
  w.U32(static_cast<uint32_t>(accounts.size()));
  for (const StoredAccount& account : accounts) {
    w.U64(account.user_id);
    w.U32(account.user_flags);
    w.Bytes(reinterpret_cast<const uint8_t*>(account.name), sizeof(account.name));
    w.U32(account.options);
    w.Bytes(account.passcode.data(), account.passcode.size());
    w.Bytes(account.secret.data(), account.secret.size());
  }
  // The mode given to open applies to a new file alone, so fchmod sets it on an existing one too.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + path;
    return false;
  }
  ::fchmod(fd, 0600);
  const bool written = ::write(fd, w.bytes.data(), w.bytes.size()) == static_cast<ssize_t>(w.bytes.size());
  ::close(fd);
  if (!written) error = "cannot write " + path;
  return written;
}

}  // namespace platform
