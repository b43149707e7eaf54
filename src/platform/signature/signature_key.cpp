/*
 * Loads the install's signature key from its file, creates that file on first use, and parses a
 * key given as hex text. LoadOrCreateSignatureKey tries to read first and generates random bytes
 * only when no file exists; it then tries to put them in place, and reads again if another process
 * got there first. The file helpers share one convention: 1 for done, 0 for an absent file or a
 * lost race, and -1 for a failure whose text is already in `error`.
 */
#include "platform/signature/signature_key.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

#include "core/debug/log.h"
#include "platform/system/random_bytes.h"

namespace platform {
namespace {

// Taking the errno value as an argument means it is read before the string building here can
// change it.
std::string Describe(const char* what, const std::filesystem::path& path, int error) {
  return std::string(what) + " '" + path.string() + "': " + std::strerror(error);
}

// Reads the whole key file. Returns 1 on success, 0 when the file does not
// exist, -1 on any other failure (with `error` set).
int ReadKeyFile(const std::filesystem::path& path, SignatureKey* key, std::string* error) {
  // With O_NOFOLLOW a symbolic link at this path fails to open with ELOOP, so it counts as a
  // failure and not as a missing file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file may return 0, because the caller answers 0 by generating a new key. A
    // permission or I/O error must stop it instead.
    if (errno == ENOENT) return 0;
    *error = Describe("cannot open the signature key", path, errno);
    return -1;
  }
  struct stat info {};
  // Examining the open descriptor, not the path, ties the type, size and mode checks to the very
  // file that is read below.
  if (::fstat(fd, &info) != 0) {
    *error = Describe("cannot examine the signature key", path, errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = "the signature key '" + path.string() + "' is not a regular file";
    ::close(fd);
    return -1;
  }
  if (info.st_size != static_cast<off_t>(kSignatureKeySize)) {
    *error = "the signature key '" + path.string() + "' has " + std::to_string(info.st_size) + " bytes, not " +
             std::to_string(kSignatureKeySize) + "; it is refused (move it away to make a new key, which " +
             "invalidates every signed save)";
    ::close(fd);
    return -1;
  }
  size_t done = 0;
  while (done < kSignatureKeySize) {
    // A read may return less than was asked for: after 20 of the 32 bytes, the next call asks for
    // 12 more at offset 20.
    const ssize_t got = ::read(fd, key->data() + done, kSignatureKeySize - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      *error = got < 0 ? Describe("cannot read the signature key", path, errno)
                       : "the signature key '" + path.string() + "' ended early";
      ::close(fd);
      // Earlier passes may already have stored part of the real key in the caller's buffer.
      explicit_bzero(key->data(), key->size());
      return -1;
    }
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    LOG_WARN(logcat::kPlatform, "the signature key '%s' can be read by other users", path.c_str());
  }
  return 1;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// Syncing a file does not make its directory entry durable, so the folder is synced too. This is
// best effort: a failure is not reported.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes `key` to a new owner-only temporary file and links it into place
// without replacing an existing key. Returns 1 when this key was placed, 0
// when another key file appeared meanwhile, -1 on failure.
int PlaceNewKey(const std::filesystem::path& folder, const std::filesystem::path& path, const SignatureKey& key,
                std::string* error) {
  // mkostemp overwrites the six X characters in place, so `temp` then holds the real name. The
  // file sits in the target folder because link and rename work only within one file system.
  std::string temp = (folder / (std::string(kSignatureKeyFileName) + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = Describe("cannot create a temporary key file in", folder, errno);
    return -1;
  }
  // The mode, the bytes and the sync must all succeed before the file gets its final name. The
  // chain stops at the first failure, so errno belongs to that step.
  const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  // Saved here because close may change errno.
  const int write_errno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    *error = Describe("cannot write the signature key", temp, write_errno);
    return -1;
  }
  // link() never replaces an existing file, so two instances starting at once
  // agree on one key; file systems without hard links fall back to rename().
  int placed = 1;
  if (::link(temp.c_str(), path.c_str()) != 0) {
    const int link_errno = errno;
    if (link_errno == EEXIST) {
      placed = 0;
    } else if (::rename(temp.c_str(), path.c_str()) != 0) {
      const int rename_errno = errno;
      ::unlink(temp.c_str());
      *error = Describe("cannot move the signature key into place at", path, rename_errno);
      return -1;
    } else {
      // The rename used up the temporary name, so this path returns without the unlink below.
      SyncFolder(folder);
      return 1;
    }
  }
  ::unlink(temp.c_str());
  if (placed == 1) SyncFolder(folder);
  return placed;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

SignatureKeyResult LoadOrCreateSignatureKey(const std::filesystem::path& folder) {
  SignatureKeyResult result;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    result.error = "cannot create the save storage folder '" + folder.string() + "': " + ec.message();
    return result;
  }
  const std::filesystem::path path = folder / kSignatureKeyFileName;

  // Two rounds at most: when another instance placed its key between our
  // first read and our link, the second read picks that key up.
  for (int round = 0; round < 2; ++round) {
    const int read = ReadKeyFile(path, &result.key, &result.error);
    if (read == 1) {
      result.ok = true;
      return result;
    }
    if (read < 0) return result;

    SignatureKey fresh{};
    if (!RandomBytes(fresh.data(), fresh.size())) {
      result.error = "the random generator could not make a signature key";
      return result;
    }
    const int placed = PlaceNewKey(folder, path, fresh, &result.error);
    if (placed == 1) {
      result.key = fresh;
      explicit_bzero(fresh.data(), fresh.size());
      result.ok = true;
      result.created = true;
      LOG_INFO(logcat::kPlatform, "made a new signature key in '%s'", path.c_str());
      return result;
    }
    explicit_bzero(fresh.data(), fresh.size());
    if (placed < 0) return result;
  }
  // Reached when both rounds found no file and yet lost the race to place one, which means the
  // file vanished again in between.
  result.error = "the signature key '" + path.string() + "' keeps changing";
  return result;
}

bool ParseSignatureKeyHex(std::string_view hex, SignatureKey* key, std::string* error) {
  if (hex.size() != 2 * kSignatureKeySize) {
    *error = "a signature key needs exactly " + std::to_string(2 * kSignatureKeySize) + " hex digits, not " +
             std::to_string(hex.size());
    return false;
  }
  // Decoding into a local leaves the caller's key untouched when a bad digit turns up halfway.
  SignatureKey parsed{};
  for (size_t i = 0; i < kSignatureKeySize; ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) {
      *error = "a signature key holds only hex digits";
      explicit_bzero(parsed.data(), parsed.size());
      return false;
    }
    // The first digit of a pair is the high half: "3f" gives 3 * 16 + 15 = 63.
    parsed[i] = static_cast<uint8_t>(high * 16 + low);
  }
  *key = parsed;
  explicit_bzero(parsed.data(), parsed.size());
  return true;
}

}  // namespace platform
