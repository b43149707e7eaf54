#pragma once
// The platform's file services over the drive map: raw handles with blocking
// read, write, seek, size and times; overlapped reads and writes whose
// completion routines run on the main thread only inside AlertableSleep, in
// the order the requests were issued; directory search with wildcards;
// deletion, free space and sector sizes.
//
// The headless backend works over POSIX. Overlapped requests are queued and
// performed (pread/pwrite) when the main thread sleeps alertably; each sleep
// runs the requests that were queued before it began, so completions that
// issue new requests see them run in the next sleep. Every operation is
// virtual and the backend carries a fault plan, so tests make reads, writes
// and opens fail deterministically.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ResolvedPath;

using FileHandle = uint32_t;
inline constexpr FileHandle kInvalidFileHandle = 0xFFFFFFFFu;

// 100-nanosecond intervals since 1601-01-01 (the console's file time).
using FileTime = uint64_t;

enum FileAccess : uint32_t {
  kAccessRead = 0x80000000u,
  kAccessWrite = 0x40000000u,
};
enum FileShare : uint32_t {
  kShareNone = 0,
  kShareRead = 1,
  kShareWrite = 2,
};
enum class Disposition : uint32_t {
  kCreateNew = 1,
  kCreateAlways = 2,
  kOpenExisting = 3,
  kOpenAlways = 4,
  kTruncateExisting = 5,
};
enum FileFlags : uint32_t {
  kAttributeNormal = 0x00000080u,
  kFlagSequentialScan = 0x08000000u,
  kFlagNoBuffering = 0x20000000u,
  kFlagOverlapped = 0x40000000u,
};
enum class SeekOrigin { kBegin, kCurrent, kEnd };

// Error codes delivered to completion routines.
inline constexpr uint32_t kErrorNone = 0;
inline constexpr uint32_t kErrorReadFault = 30;
inline constexpr uint32_t kErrorWriteFault = 29;
inline constexpr uint32_t kErrorHandleEof = 38;
inline constexpr uint32_t kErrorOperationAborted = 995;

// The record of one overlapped request. `event` is free for the issuer (the
// platform never touches it); `owner` lets the completion routine find its
// object.
struct Overlapped {
  uint32_t offset = 0;
  uint32_t offsetHigh = 0;
  uintptr_t event = 0;
  void* owner = nullptr;
};
using CompletionRoutine = void (*)(uint32_t errorCode, uint32_t bytesTransferred, Overlapped* record);

struct FindData {
  std::string name;  // file name without its folder
  bool directory = false;
  uint64_t size = 0;
  FileTime creationTime = 0;
  FileTime lastWriteTime = 0;
};
using FindHandle = uint32_t;
inline constexpr FindHandle kInvalidFindHandle = 0xFFFFFFFFu;

// Deterministic failures for tests. Counters count down as they fire.
struct FaultPlan {
  // Opens of paths containing this text (ASCII, any case) fail; empty = none.
  std::string failOpenContaining;
  // The next N overlapped reads / writes are refused when issued.
  uint32_t refuseReadIssues = 0;
  uint32_t refuseWriteIssues = 0;
  // The next N overlapped reads / writes complete with an error code.
  uint32_t failReadCompletions = 0;
  uint32_t failWriteCompletions = 0;
  // The next N blocking reads fail.
  uint32_t failBlockingReads = 0;
  // The next N blocking writes fail with this error number (0: none); the
  // first `failWriteAfterBytes` bytes of the failing write are still stored.
  uint32_t failBlockingWrites = 0;
  int failWriteError = 0;
  uint32_t failWriteAfterBytes = 0;
};

class FileSystem {
 public:
  FileSystem() = default;
  virtual ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // Opens or creates a file on a mapped drive. Writing access, creation or
  // truncation on a read-only drive fails. kInvalidFileHandle on failure.
  virtual FileHandle CreateFile(std::string_view path, uint32_t access, uint32_t share,
                                Disposition disposition, uint32_t flags);
  // Closes a handle. Overlapped requests still queued on it complete with
  // kErrorOperationAborted at the next alertable sleep.
  virtual bool CloseHandle(FileHandle handle);
  // A second handle on the same file with the same access.
  virtual FileHandle DuplicateHandle(FileHandle handle);

  virtual bool ReadFile(FileHandle handle, void* buffer, uint32_t count, uint32_t* read);
  // Writes at the file position. On a drive with a quota, a write that would
  // pass it stores what fits and fails with ENOSPC.
  virtual bool WriteFile(FileHandle handle, const void* buffer, uint32_t count, uint32_t* written);
  // Waits until the file's data is on the storage device.
  virtual bool FlushFileBuffers(FileHandle handle);
  // Moves the file position; the new position, or -1 on error.
  virtual int64_t SetFilePointer(FileHandle handle, int64_t distance, SeekOrigin origin);
  // Ends the file at the current position.
  virtual bool SetEndOfFile(FileHandle handle);
  // File size, or -1 on error.
  virtual int64_t GetFileSize(FileHandle handle);
  virtual bool GetFileTime(FileHandle handle, FileTime* creation, FileTime* lastWrite);
  virtual bool SetFileTime(FileHandle handle, const FileTime* creation, const FileTime* lastWrite);

  // Overlapped transfers at the record's offset. False when refused (bad
  // handle, wrong access, fault plan); otherwise the routine runs later.
  virtual bool ReadFileEx(FileHandle handle, void* buffer, uint32_t count, Overlapped* record,
                          CompletionRoutine routine);
  virtual bool WriteFileEx(FileHandle handle, const void* buffer, uint32_t count,
                           Overlapped* record, CompletionRoutine routine);
  // Sleeps alertably: performs and completes the requests queued before the
  // call, in issue order, on the calling thread. With none queued and ms > 0
  // the platform clock sleeps. Returns the number of routines run.
  virtual uint32_t AlertableSleep(uint32_t ms);
  // Requests issued and not yet completed.
  size_t PendingRequests() const { return queue_.size(); }

  // Directory search; the pattern's last component may hold '*' and '?'
  // (matched without regard to case).
  virtual FindHandle FindFirstFile(std::string_view pattern, FindData* data);
  virtual bool FindNextFile(FindHandle find, FindData* data);
  virtual bool FindClose(FindHandle find);

  virtual bool DeleteFile(std::string_view path);
  // Deletes a file or a folder with everything below it (never a drive's
  // root, nothing on a read-only drive).
  virtual bool DeleteTree(std::string_view path);
  virtual bool SetFileAttributesNormal(std::string_view path);
  virtual bool FileExists(std::string_view path);
  // Bytes available on the drive of `path` (its quota or the host's).
  virtual uint64_t GetDiskFreeSpace(std::string_view path);
  virtual uint32_t GetSectorSize(std::string_view path);

  // The current time as a file time; tests may fix it.
  virtual FileTime SystemTimeNow();
  void SetFixedTime(std::optional<FileTime> now) { fixedNow_ = now; }

  // The host's error number of the last operation that failed (ENOSPC for a
  // quota, EROFS for a read-only drive, ENOENT for a refused path); the text
  // of DescribeFileError names it for messages.
  int LastError() const { return lastError_; }

  FaultPlan& Faults() { return faults_; }

 private:
  struct OpenFile {
    int fd = -1;
    char drive = 0;
    uint32_t access = 0;
    std::string host;
  };
  struct Request {
    FileHandle handle;
    bool write;
    void* buffer;
    uint32_t count;
    uint64_t offset;
    Overlapped* record;
    CompletionRoutine routine;
  };
  struct Search {
    std::vector<FindData> results;
    size_t next = 0;
  };
  OpenFile* Lookup(FileHandle handle);
  // Resolves a path that is to be changed: false (LastError set) when it is
  // refused or on a read-only drive.
  bool ResolveForChange(std::string_view path, ResolvedPath* resolved);
  FileHandle AddFile(OpenFile file);
  FileTime CreationTimeOf(const std::string& host, FileTime fallback) const;

  std::vector<OpenFile> files_;
  std::deque<Request> queue_;
  std::map<FindHandle, Search> searches_;
  FindHandle nextSearch_ = 1;
  // Creation times set through SetFileTime (the host keeps none we may set).
  std::map<std::string, FileTime> creationTimes_;
  std::optional<FileTime> fixedNow_;
  FaultPlan faults_;
  int lastError_ = 0;
};

// A message for a host error number ("No space left on device").
std::string DescribeFileError(int error);

// Makes a write past the process's file-size limit fail with EFBIG instead
// of ending the process, so that the writer can clean up and report it.
void KeepRunningAtFileSizeLimit();

// The file services in use; a POSIX-backed one exists by default.
FileSystem& Files();
// Installs `files` (not owned) and returns the previous one; null restores the
// default.
FileSystem* SetFiles(FileSystem* files);

// Wildcard match of a name against a pattern with '*' and '?', ASCII case
// ignored.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace platform
