/*
 * Holds the save storage through an exclusive flock on a file inside it. The open descriptor in
 * fd_ is the only state: Acquire sets it once the lock is won, and Release or the destructor gives
 * it up.
 */
#include "platform/save/save_root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/fs/drives.h"
#include "platform/fs/file_system.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

}  // namespace

SaveRootLock::~SaveRootLock() { Release(); }

SaveRootLock::Result SaveRootLock::Acquire(std::string_view root, std::string* error) {
  // Needed before relocking: flock treats a second open of the same file as a rival, even within
  // one process.
  Release();
  std::string prefix(root);
  while (!prefix.empty() && (prefix.back() == '\\' || prefix.back() == '/')) prefix.pop_back();
  const ResolvedPath folder = Drives().Resolve(prefix + "\\");
  if (!folder.ok) {
    if (error) *error = "the save storage is not mapped";
    return Result::kFailed;
  }
  const std::string path = (fs::path(folder.host) / kSaveRootLockName).string();
  // O_CLOEXEC keeps a program started by the game from inheriting the descriptor, and with it the
  // lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    if (error) *error = "cannot open '" + path + "': " + DescribeFileError(errno);
    return Result::kFailed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close may change errno.
    const int lockError = errno;
    ::close(fd);
    if (lockError == EWOULDBLOCK) {
      if (error) *error = "the save storage '" + folder.host + "' is in use by another copy of the game";
      return Result::kInUse;
    }
    if (error) *error = "cannot lock '" + path + "': " + DescribeFileError(lockError);
    return Result::kFailed;
  }
  fd_ = fd;
  return Result::kLocked;
}

void SaveRootLock::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
