#pragma once
// Overlapped, sequential reads of a file whose completions run on the main
// thread inside alertable sleeps, with an optional copy on the utility drive
// ("Z:\" + the file's base name) that later loads read instead of the disc:
// either written alongside the ranges a caller reads (ReadThroughCache) or
// copied in the background through a 1 MB ring (BeginCacheCopy).
//
// Requests, buffers and sizes are whole sectors. Nothing reports a read error
// to the caller: repeated source errors call the disk-error handler.
//
// A copy is stamped current (its source's size and time, and the checksum of
// its bytes, core/files/cache_copy_check.h) only when every byte of it was
// written; a copy with a gap, one whose writing stopped, one that cannot be
// opened (a folder or an unreadable file in its place) or one whose bytes no
// longer match its checksum is deleted, and reading goes on from the source.
//
// A CAsyncFile is either a member or local of its user (Open ... Close) or a
// heap object from Create whose lifetime is its reference count: Open sets it
// to 1, each request holds one until its completion, Release drops one.
#include <cstddef>
#include <cstdint>

#include "platform/fs/file_system.h"

class CAsyncFile {
 public:
  static constexpr uint32_t kBusy = 1u << 0;
  static constexpr uint32_t kStalled = 1u << 1;
  static constexpr uint32_t kComplete = 1u << 2;
  static constexpr uint32_t kFromCache = 1u << 3;
  static constexpr uint32_t kStopRequested = 1u << 4;
  static constexpr uint32_t kPauseRequested = 1u << 5;

  static constexpr uint32_t kChunkSize = 524288;
  static constexpr uint32_t kRingSize = 1048576;
  static constexpr uint32_t kNearlyDoneBytes = 5242880;
  static constexpr uint32_t kWholeFile = 0xFFFF0000u;  // size argument: up to alignedSize
  static constexpr uint32_t kMaxErrors = 5;
  static constexpr size_t kPathCapacity = 260;

  CAsyncFile() = default;
  ~CAsyncFile();
  CAsyncFile(const CAsyncFile&) = delete;
  CAsyncFile& operator=(const CAsyncFile&) = delete;

  // A heap file object (engine allocator) freed by its last Release.
  static CAsyncFile* Create();

  // Opens for overlapped reading. The object is usable even when the open
  // failed (alignedSize 0, every request refused); a failed open of a "D:"
  // path calls the disk-error handler.
  void Open(const char* path);
  // Starts reading `size` bytes (kWholeFile: up to alignedSize) at `offset`
  // into `buffer` in chunks of at most kChunkSize. True when the first chunk
  // was issued. The range is clamped to alignedSize.
  bool Read(void* buffer, uint32_t offset, uint32_t size);
  // Like Read; on the first request reads from the utility-drive copy when it
  // is current, and otherwise writes everything it reads into the copy too.
  bool ReadThroughCache(void* buffer, uint32_t offset, uint32_t size);
  // Copies the whole file to the utility drive in the background. True when
  // the copy is already current (both handles are then closed) or started.
  bool BeginCacheCopy();
  // Sleeps alertably until the busy flag is clear (or the file is stalled by
  // a pause, which no completion can end).
  void WaitIdle();
  void SetPaused(bool paused);
  // Ends the request (at once when it is stalled); returns the complete flag.
  bool Stop();
  // Waits until idle (a stalled request is ended at once), closes the source
  // and the copy and frees the ring buffer.
  void Close();
  // Drops one reference; at 0 closes the file, frees a heap object and
  // returns 0; otherwise the remaining count.
  uint32_t Release();
  // Initialises this object on the same file as `source`, with its own
  // position and no copy.
  void Duplicate(const CAsyncFile& source);
  // Whether the utility-drive copy has the source's aligned size and a
  // last-write time not earlier than the source's. Creates an empty copy when
  // there is none.
  bool IsCacheCurrent();
  bool IsCacheNearlyDone() const;
  platform::FileTime GetLastWriteTime();
  void CloseSource();

  uint32_t Flags() const { return flags_; }
  bool IsBusy() const { return (flags_ & kBusy) != 0; }
  bool IsComplete() const { return (flags_ & kComplete) != 0; }
  bool IsFromCache() const { return (flags_ & kFromCache) != 0; }
  uint32_t ReferenceCount() const { return refs_; }
  uint32_t AlignedSize() const { return alignedSize_; }
  uint32_t ReadPosition() const { return readPos_; }
  uint32_t WritePosition() const { return writePos_; }
  uint32_t RangeEnd() const { return rangeEnd_; }
  int32_t ErrorCount() const { return errorCount_; }
  const char* Path() const { return path_; }
  bool IsSourceOpen() const { return handle_ != platform::kInvalidFileHandle; }
  // Whether every byte of the copy being written has been written so far.
  bool IsCopyWhole() const;
  bool IsCopyOpen() const { return cacheHandle_ != platform::kInvalidFileHandle; }
  // "Z:\" + the part of the path after its last separator.
  void GetCachePath(char* out, size_t size) const { CachePathFor(path_, out, size); }
  static void CachePathFor(const char* path, char* out, size_t size);

  // Completion routine of both records.
  static void OnIoComplete(uint32_t errorCode, uint32_t bytesTransferred, platform::Overlapped* record);

 private:
  bool OpenCopy(platform::FileTime* copyTime, int64_t* copySize);
  void NoteWritten(uint32_t start, uint32_t end);
  bool FillCopyTail();
  bool ReadNextChunk();
  bool WriteCacheChunk();
  bool CanReadChunk() const;
  bool CanWriteCache() const;
  bool ReserveCacheSpace();
  // Whether the stamped copy's bytes match its checksum; a copy that does
  // not is deleted (named in the log) and the handle is to a new, empty one.
  bool CopyMatches();
  void CloseCacheFile();
  void AbandonCopy();
  void EndStalled();
  bool IssueFirstRead(uint32_t count);
  // Drops a request's reference; true when the object was closed (and, for a
  // heap object, freed).
  bool DropReference();
  uint8_t* ReadTarget(uint32_t* count) const;

  uint32_t flags_ = 0;
  uint32_t refs_ = 0;
  char path_[kPathCapacity] = {};
  uint32_t alignedSize_ = 0;
  uint32_t fileSize_ = 0;  // the source's own size (alignedSize_ without the padding)
  uint32_t rangeStart_ = 0;
  uint32_t rangeEnd_ = 0xFFFFFFFFu;
  uint8_t* destination_ = nullptr;
  uint8_t* ringBuffer_ = nullptr;
  int32_t errorCount_ = 0;
  int32_t writeErrorCount_ = 0;
  platform::FileHandle handle_ = platform::kInvalidFileHandle;
  platform::FileTime sourceTime_ = 0;
  uint32_t readPos_ = 0;
  uint32_t sectorSize_ = 2048;
  platform::Overlapped readRecord_{};
  platform::FileHandle cacheHandle_ = platform::kInvalidFileHandle;
  uint32_t writePos_ = 0;
  uint32_t cacheSectorSize_ = 512;
  platform::Overlapped writeRecord_{};
  bool heap_ = false;
  // The ranges of the copy written so far, merged and in order; a copy that
  // would need more runs than this is never taken for whole.
  static constexpr uint32_t kMaxWrittenRuns = 16;
  uint32_t written_[kMaxWrittenRuns][2] = {};
  uint32_t writtenRuns_ = 0;
  bool writtenOverflow_ = false;
};

// Deletes the copy on "Z:\" matching `pattern` with the earliest creation time
// (directories and empty files are skipped); a ".pak" takes its ".cin"
// sibling with it. True when a file was deleted.
bool EvictOldestCacheFile(const char* pattern);
// Whether the file at `path` needs no copy (empty or missing) or its copy is
// current.
bool IsCachedCopyCurrent(const char* path);
// One alertable sleep with a time-out of 0.
void AsyncYield();
// The sector sizes of "D:\" and "Z:\" are queried once by the first Open;
// this forgets them (for tests that change the drives).
void ResetAsyncFileSectorSizes();

// Releases every file of a list of CAsyncFile pointers from its head; the
// list ends empty.
template <class List>
void AsyncFileListReleaseAll(List& list) {
  while (!list.empty()) {
    CAsyncFile* file = list.front();
    list.pop_front();
    if (file) file->Release();
  }
}
