#pragma once
// One run's exclusive hold on the save storage. Two copies of the game
// writing one storage folder would interleave their container numbers,
// metadata and files; the copy that takes the lock first owns the storage
// for its whole run, and a second copy learns that the storage is in use.
//
// The lock is an advisory lock on the file ".lock" in the storage folder; the
// host drops it when the process ends, however it ends.
#include <string>
#include <string_view>

namespace platform {

class SaveRootLock {
 public:
  enum class Result {
    kLocked,  // this run owns the storage
    kInUse,   // another process holds the lock
    kFailed,  // the lock file cannot be made or locked (read-only storage, for example)
  };

  SaveRootLock() = default;
  ~SaveRootLock();
  SaveRootLock(const SaveRootLock&) = delete;
  SaveRootLock& operator=(const SaveRootLock&) = delete;

  // Takes the lock of the storage whose console root is `root` ("U:\").
  // `error` says why when the result is not kLocked.
  Result Acquire(std::string_view root, std::string* error);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Name of the lock file in the storage folder.
inline constexpr const char* kSaveRootLockName = ".lock";

}  // namespace platform
