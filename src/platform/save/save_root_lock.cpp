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
#include "platform/save/save_containers.h"
#include "platform/save/save_file_write.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string RootPrefix(std::string_view root) {
  std::string out(root);
  while (!out.empty() && (out.back() == '\\' || out.back() == '/')) out.pop_back();
  return out + "\\";
}

bool IsContainerFolderName(const std::string& name) {
  if (name.size() != 8) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

SaveRootLock::~SaveRootLock() { Release(); }

SaveRootLock::Result SaveRootLock::Acquire(std::string_view root, std::string* error) {
  Release();
  const ResolvedPath folder = Drives().Resolve(RootPrefix(root));
  if (!folder.ok) {
    if (error) *error = "the save storage is not mapped";
    return Result::kFailed;
  }
  const std::string path = (fs::path(folder.host) / kSaveRootLockName).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    if (error) *error = "cannot open '" + path + "': " + DescribeFileError(errno);
    return Result::kFailed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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

uint32_t CleanUpAfterStoppedRuns(std::string_view root) {
  const std::string prefix = RootPrefix(root);
  uint32_t removed = RemoveSaveTemporaryFiles(prefix);
  const ResolvedPath folder = Drives().Resolve(prefix);
  if (!folder.ok) return removed;
  std::error_code ec;
  for (fs::directory_iterator it(folder.host, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!fs::is_directory(it->symlink_status(e2))) continue;
    const std::string name = it->path().filename().string();
    if (!IsContainerFolderName(name)) continue;
    removed += RemoveSaveTemporaryFiles(prefix + name + "\\");
    // A folder without metadata that holds nothing is a container whose
    // making was stopped; anything else stays as it is.
    if (fs::is_empty(it->path(), e2) && !e2 && ::rmdir(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace platform
