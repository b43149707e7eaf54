/*
 * Moves a file in overlapped chunks: a request method fixes the range, sets kBusy, takes a
 * reference and issues one read, and OnIoComplete, or SetPaused on resuming, issues what follows.
 * readPos_ advances as source data arrives and writePos_ follows as it reaches the copy on Z:, so
 * the gap between them is data held only in memory. A request completes once each side has reached
 * rangeEnd_ or lost its handle and nothing is in flight. Open or Duplicate must come before any
 * request, and the caller must keep sleeping alertably or no completion runs. CloseCacheFile
 * finally decides whether the copy is stamped as current or deleted.
 */
#include "core/files/async_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/files/cache_copy_check.h"
#include "core/files/disk_error.h"
#include "core/memory/mem_alloc.h"

using platform::Files;
using platform::FileTime;
using platform::kInvalidFileHandle;

namespace {

// Stored in a record's event field while its transfer is in flight, and 0 otherwise. The same
// value tells OnIoComplete which of the two records finished.
constexpr uintptr_t kReadTag = 1;
constexpr uintptr_t kWriteTag = 2;
constexpr uint32_t kAsyncOpenFlags = platform::kFlagOverlapped | platform::kFlagNoBuffering |
                                     platform::kFlagSequentialScan | platform::kAttributeNormal;
constexpr uint32_t kReserveSlack = 2048;

// Shared by all objects; 0 means not queried yet.
uint32_t g_discSectorSize = 0;
uint32_t g_cacheSectorSize = 0;

// Rounds up to a whole number of units: 5000 with a unit of 2048 gives 6144. A unit of 0 leaves
// the value as it is, and a result beyond 32 bits is clamped to 0xFFFFFFFF.
uint32_t RoundUp(uint64_t value, uint32_t unit) {
  if (unit == 0) return static_cast<uint32_t>(value);
  const uint64_t r = (value + unit - 1) / unit * unit;
  return r > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(r);
}

// Folds only ASCII letters; a text shorter than the tail does not match.
bool EndsWithNoCase(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = text[text.size() - n + i];
    char b = tail[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

void ResetAsyncFileSectorSizes() {
  g_discSectorSize = 0;
  g_cacheSectorSize = 0;
}

void AsyncYield() { Files().AlertableSleep(0); }

// The count stays 0 until Open, and Release does nothing on a count of 0, so Open has to come
// before the Release that frees the object.
CAsyncFile* CAsyncFile::Create() {
  void* memory = MemAlloc(sizeof(CAsyncFile));
  if (!memory) return nullptr;
  CAsyncFile* file = new (memory) CAsyncFile();
  file->heap_ = true;
  return file;
}

CAsyncFile::~CAsyncFile() { Close(); }

// Drops the folders, so "D:\data\a.pak" becomes "Z:\a.pak", and sources with the same base name
// share one copy. A null path counts as empty.
void CAsyncFile::CachePathFor(const char* path, char* out, size_t size) {
  if (!out || size == 0) return;
  if (!path) path = "";
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  std::snprintf(out, size, "Z:\\%s", base);
}

void CAsyncFile::Open(const char* path) {
  if (handle_ != kInvalidFileHandle || cacheHandle_ != kInvalidFileHandle || ringBuffer_) Close();
  refs_ = 1;
  flags_ = 0;
  if (g_discSectorSize == 0) g_discSectorSize = Files().GetSectorSize("D:\\");
  if (g_cacheSectorSize == 0) g_cacheSectorSize = Files().GetSectorSize("Z:\\");
  readRecord_ = platform::Overlapped{};
  writeRecord_ = platform::Overlapped{};
  // OnIoComplete is static and finds its object only through this pointer.
  readRecord_.owner = this;
  writeRecord_.owner = this;
  std::snprintf(path_, sizeof path_, "%s", path ? path : "");
  alignedSize_ = 0;
  ringBuffer_ = nullptr;
  // Marks that no request was made yet; ReadThroughCache tests for this value to choose between
  // copy and source once per Open.
  rangeEnd_ = 0xFFFFFFFFu;
  errorCount_ = 0;
  writeErrorCount_ = 0;
  handle_ = path ? Files().CreateFile(path_, platform::kAccessRead, platform::kShareRead,
                                      platform::Disposition::kOpenExisting, kAsyncOpenFlags)
                 : kInvalidFileHandle;
  if (handle_ == kInvalidFileHandle && IsDiscPath(path_)) CallDiskErrorHandler(path_);
  sectorSize_ = g_discSectorSize;
  cacheSectorSize_ = g_cacheSectorSize;
  cacheHandle_ = kInvalidFileHandle;
  fileSize_ = 0;
  if (handle_ != kInvalidFileHandle) {
    const int64_t size = Files().GetFileSize(handle_);
    // A source of 5000 bytes with 2048-byte sectors gets an alignedSize_ of 6144 and a fileSize_
    // of 5000. Requests are clamped to the first, while the checksum and the test for a whole copy
    // use the second.
    alignedSize_ = size > 0 ? RoundUp(static_cast<uint64_t>(size), sectorSize_) : 0;
    fileSize_ = size > 0 ? static_cast<uint32_t>(std::min<int64_t>(size, alignedSize_)) : 0;
  }
}

// The caller must already have set kBusy and taken the request's reference, because a failed issue
// gives both back here: no completion will come to do it.
bool CAsyncFile::IssueFirstRead(uint32_t count) {
  readRecord_.offset = readPos_;
  readRecord_.offsetHigh = 0;
  readRecord_.event = kReadTag;
  if (!Files().ReadFileEx(handle_, destination_, count, &readRecord_, &CAsyncFile::OnIoComplete)) {
    readRecord_.event = 0;
    flags_ &= ~kBusy;
    DropReference();
    return false;
  }
  return true;
}

bool CAsyncFile::Read(void* buffer, uint32_t offset, uint32_t size) {
  if (handle_ == kInvalidFileHandle || IsBusy() || !buffer) return false;
  // A range outside the file would read nothing and never finish.
  if (offset >= alignedSize_) return false;
  // Computed in 64 bits so that a large offset plus size cannot wrap before it is clamped to
  // alignedSize_.
  const uint64_t end = size == kWholeFile ? alignedSize_ : uint64_t{offset} + size;
  rangeStart_ = offset;
  rangeEnd_ = static_cast<uint32_t>(std::min<uint64_t>(end, alignedSize_));
  if (rangeEnd_ <= offset) return false;
  // With the write position already at the end, CanWriteCache stays false and this request writes
  // no copy.
  writePos_ = rangeEnd_;
  flags_ = (flags_ | kBusy) & ~(kStalled | kComplete | kStopRequested | kPauseRequested);
  // Held until the request ends, so an owner that calls Release early does not free the object
  // under a pending transfer.
  ++refs_;
  readPos_ = offset;
  destination_ = static_cast<uint8_t*>(buffer);
  Files().GetFileTime(handle_, nullptr, &sourceTime_);
  return IssueFirstRead(std::min(rangeEnd_ - offset, kChunkSize));
}

// On success cacheHandle_ is open for reading and writing and the record of written runs is empty.
// The time and size returned are those of what was found, and the caller judges by them whether to
// reuse or rebuild; a copy created just now has size 0. On failure cacheHandle_ stays invalid.
bool CAsyncFile::OpenCopy(FileTime* copyTime, int64_t* copySize) {
  char cachePath[kPathCapacity + 4];
  GetCachePath(cachePath, sizeof cachePath);
  auto open = [&] {
    return Files().CreateFile(cachePath, platform::kAccessRead | platform::kAccessWrite, platform::kShareRead,
                              platform::Disposition::kOpenAlways, kAsyncOpenFlags);
  };
  writtenRuns_ = 0;
  writtenOverflow_ = false;
  cacheHandle_ = open();
  if (cacheHandle_ == kInvalidFileHandle) {
    // Something unusable sits where the copy goes (a folder, a file that
    // cannot be opened): the copy is only a copy, so it goes, and a new one
    // is made from the source.
    const std::string reason = platform::DescribeFileError(Files().LastError());
    if (Files().DeleteTree(cachePath)) cacheHandle_ = open();
    if (cacheHandle_ == kInvalidFileHandle) {
      LOG_WARN(logcat::kFiles, "the cache copy %s of %s cannot be used (%s); reading from the source", cachePath,
               path_, reason.c_str());
      return false;
    }
    LOG_WARN(logcat::kFiles, "the cache copy %s of %s could not be opened (%s); it was deleted and is made again",
             cachePath, path_, reason.c_str());
  }
  Files().GetFileTime(handle_, nullptr, &sourceTime_);
  *copyTime = 0;
  Files().GetFileTime(cacheHandle_, nullptr, copyTime);
  *copySize = Files().GetFileSize(cacheHandle_);
  cacheSectorSize_ = g_cacheSectorSize;
  return true;
}

bool CAsyncFile::CopyMatches() {
  char cachePath[kPathCapacity + 4];
  GetCachePath(cachePath, sizeof cachePath);
  if (CheckCacheCopy(cachePath, path_, fileSize_)) return true;
  // The copy went with its checksum; the handle is to a new, empty one.
  Files().CloseHandle(cacheHandle_);
  cacheHandle_ =
      Files().CreateFile(cachePath, platform::kAccessRead | platform::kAccessWrite, platform::kShareRead,
                         platform::Disposition::kOpenAlways, kAsyncOpenFlags);
  return false;
}

bool CAsyncFile::ReadThroughCache(void* buffer, uint32_t offset, uint32_t size) {
  if (handle_ == kInvalidFileHandle || IsBusy() || !buffer) return false;
  if (offset >= alignedSize_) return false;
  // Only the first request after Open or Duplicate gets here with this value. Later requests keep
  // the choice it made, so ranges read one after another add to the same copy.
  if (rangeEnd_ == 0xFFFFFFFFu) {
    FileTime copyTime = 0;
    int64_t copySize = -1;
    if (!OpenCopy(&copyTime, &copySize)) {
      // No copy this time; the source serves.
      cacheHandle_ = kInvalidFileHandle;
    } else if (copySize == int64_t{alignedSize_} && sourceTime_ <= copyTime && !CopyMatches()) {
      // A stamped copy whose bytes changed is made again from the source.
      ReserveCacheSpace();
    } else if (copySize == int64_t{alignedSize_} && sourceTime_ <= copyTime) {
      // The copy takes the place of the source: it becomes handle_ with its own sector size, and
      // cacheHandle_ is emptied so that nothing is written back to it.
      Files().CloseHandle(handle_);
      handle_ = cacheHandle_;
      sectorSize_ = g_cacheSectorSize;
      cacheHandle_ = kInvalidFileHandle;
      flags_ |= kFromCache;
      // A fresh creation time marks the copy as recently used.
      const FileTime now = Files().SystemTimeNow();
      Files().SetFileTime(handle_, &now, nullptr);
    } else {
      ReserveCacheSpace();
    }
  }
  const uint64_t end = size == kWholeFile ? alignedSize_ : uint64_t{offset} + size;
  rangeStart_ = offset;
  rangeEnd_ = static_cast<uint32_t>(std::min<uint64_t>(end, alignedSize_));
  if (rangeEnd_ <= offset) return false;
  flags_ = (flags_ | kBusy) & ~(kStalled | kComplete | kStopRequested | kPauseRequested);
  ++refs_;
  readPos_ = offset;
  // Without a copy to write, nothing waits to be written.
  writePos_ = cacheHandle_ != kInvalidFileHandle ? offset : rangeEnd_;
  destination_ = static_cast<uint8_t*>(buffer);
  uint32_t count = rangeEnd_ - offset;
  // With a copy to write and differing sector sizes, the first read is capped at one chunk, so
  // writing can start after it. In the other cases the whole range goes out as a single read.
  if (g_discSectorSize != g_cacheSectorSize && cacheHandle_ != kInvalidFileHandle) {
    count = std::min(count, kChunkSize);
  }
  return IssueFirstRead(count);
}

bool CAsyncFile::BeginCacheCopy() {
  if (handle_ == kInvalidFileHandle || IsBusy()) return false;
  flags_ &= ~(kStalled | kComplete | kStopRequested | kPauseRequested);
  FileTime copyTime = 0;
  int64_t copySize = -1;
  if (!OpenCopy(&copyTime, &copySize)) return false;
  if (copySize == int64_t{alignedSize_} && sourceTime_ <= copyTime && CopyMatches()) {
    // Nothing is left to transfer, so the object ends up complete with no handle open and no
    // request reference taken.
    Files().CloseHandle(handle_);
    Files().CloseHandle(cacheHandle_);
    handle_ = cacheHandle_ = kInvalidFileHandle;
    flags_ |= kComplete;
    return true;
  }
  ReserveCacheSpace();
  flags_ |= kBusy;
  rangeStart_ = 0;
  rangeEnd_ = alignedSize_;
  readPos_ = writePos_ = 0;
  // From here on a non-null ring marks the object as a background copy: it selects ring
  // addressing, and it makes losing the copy end the reading as well. Close frees it.
  if (!ringBuffer_) ringBuffer_ = static_cast<uint8_t*>(MemAlloc(kRingSize));
  destination_ = ringBuffer_;
  ++refs_;
  if (alignedSize_ == 0) {
    // An empty source: the copy is complete as it is.
    flags_ = (flags_ & ~kBusy) | kComplete;
    DropReference();
    return true;
  }
  return IssueFirstRead(std::min(alignedSize_, kChunkSize));
}

uint8_t* CAsyncFile::ReadTarget(uint32_t* count) const {
  if (ringBuffer_) {
    // With rangeStart_ 0, readPos_ 1572864 and writePos_ 1048576, the slot is 524288. There are
    // 524288 bytes left to the ring's end and 524288 already free again, so a full chunk fits.
    const uint32_t at = (readPos_ - rangeStart_) % kRingSize;
    // Never past the ring's end, never over bytes not yet written to the copy.
    const uint32_t unwritten = readPos_ - writePos_;
    *count = std::min({*count, kRingSize - at, kRingSize - std::min(unwritten, kRingSize)});
    return ringBuffer_ + at;
  }
  return destination_ + (readPos_ - rangeStart_);
}

// Returns whether a read is now in flight. Call it only when CanReadChunk holds, since a count of
// 0 takes the same path as a failed issue. Failures are retried at once.
bool CAsyncFile::ReadNextChunk() {
  for (;;) {
    uint32_t count = std::min(kChunkSize, rangeEnd_ - readPos_);
    uint8_t* target = ReadTarget(&count);
    readRecord_.event = kReadTag;
    readRecord_.offset = readPos_;
    readRecord_.offsetHigh = 0;
    if (count > 0 &&
        Files().ReadFileEx(handle_, target, count, &readRecord_, &CAsyncFile::OnIoComplete)) {
      return true;
    }
    readRecord_.event = 0;
    // Starting from 0 errors, the sixth failed attempt gives up. Closing the source lets
    // OnIoComplete count the reading as finished instead of waiting for a range that cannot be
    // filled.
    if (errorCount_++ >= static_cast<int32_t>(kMaxErrors)) {
      Files().CloseHandle(handle_);
      handle_ = kInvalidFileHandle;
      return false;
    }
  }
}

bool CAsyncFile::WriteCacheChunk() {
  for (;;) {
    // Without a ring everything read so far goes out in one write. With a ring, a write stops at a
    // chunk or at the ring's end: at writePos_ 786432 and readPos_ 1310720 only 262144 bytes are
    // written, and the next write continues from the ring's start.
    uint32_t count = readPos_ - writePos_;
    const uint8_t* source;
    if (ringBuffer_) {
      const uint32_t at = (writePos_ - rangeStart_) % kRingSize;
      source = ringBuffer_ + at;
      count = std::min({count, kChunkSize, kRingSize - at});
    } else {
      source = destination_ + (writePos_ - rangeStart_);
    }
    writeRecord_.event = kWriteTag;
    writeRecord_.offset = writePos_;
    writeRecord_.offsetHigh = 0;
    if (Files().WriteFileEx(cacheHandle_, source, count, &writeRecord_, &CAsyncFile::OnIoComplete)) {
      return true;
    }
    writeRecord_.event = 0;
    if (writeErrorCount_++ >= static_cast<int32_t>(kMaxErrors)) {
      AbandonCopy();
      return false;
    }
  }
}

// Allows one read in flight at a time. A stop or pause request blocks new chunks only, so the
// transfers already issued run out by themselves. A full ring has to wait for a write to free
// space.
bool CAsyncFile::CanReadChunk() const {
  if (readRecord_.event == kReadTag || readPos_ >= rangeEnd_ || handle_ == kInvalidFileHandle) return false;
  if (flags_ & (kStopRequested | kPauseRequested)) return false;
  if (ringBuffer_ && readPos_ - writePos_ >= kRingSize) return false;
  if (ringBuffer_ && cacheHandle_ == kInvalidFileHandle) return false;  // the copy was given up
  return true;
}

// The counterpart for writes: it needs data that was read but not yet written, and no write
// already in flight.
bool CAsyncFile::CanWriteCache() const {
  if (writeRecord_.event == kWriteTag || writePos_ >= rangeEnd_ || cacheHandle_ == kInvalidFileHandle) {
    return false;
  }
  if (flags_ & (kStopRequested | kPauseRequested)) return false;
  if (readPos_ <= writePos_) return false;
  if (ringBuffer_ && readPos_ - writePos_ > kRingSize) return false;
  return true;
}

void CAsyncFile::AbandonCopy() {
  // A failing utility drive only costs the copy; reading the disc goes on.
  // A background copy has no other purpose, so its reading ends too.
  LOG_WARN(logcat::kFiles, "giving up the utility-drive copy of %s", path_);
  if (cacheHandle_ != kInvalidFileHandle) {
    Files().CloseHandle(cacheHandle_);
    cacheHandle_ = kInvalidFileHandle;
    char cachePath[kPathCapacity + 4];
    GetCachePath(cachePath, sizeof cachePath);
    DeleteCacheCopy(cachePath);
  }
  // A read still in flight keeps using the handle, so it is left open here and OnIoComplete closes
  // it after that read has returned.
  if (ringBuffer_ && handle_ != kInvalidFileHandle && readRecord_.event != kReadTag) {
    Files().CloseHandle(handle_);
    handle_ = kInvalidFileHandle;
  }
}

void CAsyncFile::OnIoComplete(uint32_t errorCode, uint32_t bytesTransferred, platform::Overlapped* record) {
  if (!record || !record->owner) return;
  CAsyncFile* file = static_cast<CAsyncFile*>(record->owner);
  // The tag has to be read before the next line clears it to mark the record idle.
  const bool isRead = record->event == kReadTag;
  record->event = 0;
  bool readPending = file->readRecord_.event == kReadTag;
  bool writePending = file->writeRecord_.event == kWriteTag;

  if (isRead) {
    if (errorCode != 0) {
      ++file->errorCount_;
    } else {
      // The last read of a file can be short: 5000 bytes of a 5000-byte file count as 6144, which
      // is rangeEnd_. Without the rounding, readPos_ would never reach the end of the range. After
      // an error the position stays put and the same bytes are asked for again.
      const uint32_t rounded = RoundUp(bytesTransferred, file->sectorSize_);
      file->readPos_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{file->readPos_} + rounded, file->rangeEnd_));
    }
  } else {
    if (errorCode != 0) {
      if (++file->writeErrorCount_ >= static_cast<int32_t>(kMaxErrors)) file->AbandonCopy();
    } else {
      const uint32_t rounded = RoundUp(bytesTransferred, file->cacheSectorSize_);
      const uint32_t from = file->writePos_;
      file->writePos_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{file->writePos_} + rounded, file->rangeEnd_));
      file->NoteWritten(from, file->writePos_);
    }
  }

  const bool canWrite = file->CanWriteCache();
  if (file->CanReadChunk()) readPending = file->ReadNextChunk();
  if (canWrite) writePending = file->WriteCacheChunk();

  // The count takes in failed completions as well as failed attempts to issue a read. Open and
  // Duplicate reset it; a new request does not.
  if (file->errorCount_ >= static_cast<int32_t>(kMaxErrors)) CallDiskErrorHandler(file->path_);

  // A background copy whose copy was given up has nothing left to read for.
  if (file->ringBuffer_ && file->cacheHandle_ == kInvalidFileHandle && file->handle_ != kInvalidFileHandle &&
      !readPending) {
    Files().CloseHandle(file->handle_);
    file->handle_ = kInvalidFileHandle;
  }

  // A closed handle counts as finished on either side, so giving up the source or the copy cannot
  // leave the request busy for good.
  const bool readDone = file->handle_ == kInvalidFileHandle || file->readPos_ >= file->rangeEnd_;
  const bool writeDone = file->cacheHandle_ == kInvalidFileHandle || file->writePos_ >= file->rangeEnd_;
  if (readDone && writeDone && !readPending && !writePending) {
    // kComplete says that no more transfers will follow; it is also set when the source was given
    // up. Dropping the reference may free the object, so nothing may touch it afterwards.
    file->flags_ = (file->flags_ & ~kBusy) | kComplete;
    file->DropReference();
    return;
  }
  // The range is unfinished but nothing was issued, as happens after a stop or pause request.
  if (!readPending && !writePending) {
    if (file->flags_ & kStopRequested) {
      // The flags go first, because CloseCacheFile keeps only the copy of a complete request and
      // deletes this one.
      file->flags_ &= ~(kBusy | kComplete);
      file->CloseCacheFile();
      file->DropReference();
    } else {
      // The pause has now taken effect. The request stays busy and keeps its reference until it is
      // resumed or ended.
      file->flags_ = (file->flags_ & ~kPauseRequested) | kStalled;
    }
  }
}

void CAsyncFile::WaitIdle() {
  while (IsBusy() && !(flags_ & kStalled)) {
    // Completions run inside this sleep. If it returns 0 and no request is pending, nothing can
    // clear the busy flag any more, so waiting on would never end.
    if (Files().AlertableSleep(0) == 0 && Files().PendingRequests() == 0) break;
  }
}

void CAsyncFile::SetPaused(bool paused) {
  if (IsComplete()) return;
  const bool pausedNow = (flags_ & (kPauseRequested | kStalled)) != 0;
  if (pausedNow == paused) return;
  if (paused) {
    flags_ |= kPauseRequested;
    return;
  }
  // The pause has not taken effect yet and a transfer is still in flight, so withdrawing the
  // request is enough.
  if (flags_ & kPauseRequested) {
    flags_ &= ~kPauseRequested;
    return;
  }
  // A stalled request has no completion to carry it on, so the next read and write are issued from
  // here.
  flags_ &= ~kStalled;
  const bool canWrite = CanWriteCache();
  if (CanReadChunk()) ReadNextChunk();
  if (canWrite) WriteCacheChunk();
}

// Does what OnIoComplete does for a stopped request. Dropping the reference comes last because it
// may free the object.
void CAsyncFile::EndStalled() {
  // A stalled request has nothing in flight that could end it.
  flags_ &= ~(kBusy | kComplete | kStalled | kPauseRequested);
  CloseCacheFile();
  DropReference();
}

bool CAsyncFile::Stop() {
  if (!IsBusy()) return IsComplete();
  flags_ |= kStopRequested;
  if (flags_ & kStalled) {
    EndStalled();  // may free a heap object whose last reference this was
    return false;
  }
  // If the last transfer was already in flight, the request still completes and Stop returns true.
  WaitIdle();
  return IsComplete();
}

// May run more than once, as when DropReference closes a heap object and its destructor closes it
// again; each step first checks that there is something to release.
void CAsyncFile::Close() {
  if (IsBusy() && (flags_ & kStalled)) {
    flags_ &= ~(kBusy | kComplete | kStalled | kPauseRequested);
    CloseCacheFile();
    // Counted down directly, because DropReference would call Close again and could free the
    // object while this call is still using it.
    if (refs_ > 0) --refs_;  // the ended request's reference
  }
  WaitIdle();
  CloseCacheFile();  // while the source is open: the copy's tail may come from it
  if (handle_ != kInvalidFileHandle) {
    Files().CloseHandle(handle_);
    handle_ = kInvalidFileHandle;
  }
  // Freed only after the wait and after the handles are closed, since transfers in flight use this
  // memory.
  if (ringBuffer_) {
    MemFree(ringBuffer_);
    ringBuffer_ = nullptr;
  }
}

// After true, a heap object no longer exists and the caller must not touch it. A count already at
// 0 is not lowered further.
bool CAsyncFile::DropReference() {
  if (refs_ > 0) --refs_;
  if (refs_ != 0) return false;
  Close();
  if (heap_) {
    this->~CAsyncFile();
    MemFree(this);
  }
  return true;
}

// Releasing during a request is allowed: Open makes the count 1, Read 2, Release 1, and the final
// completion brings it to 0, which closes the file and frees a heap object.
uint32_t CAsyncFile::Release() {
  if (refs_ == 0) return 0;
  if (DropReference()) return 0;
  return refs_;
}

// Unlike Open, this does not close first, so the object must hold no handle, ring or running
// request when it is called.
void CAsyncFile::Duplicate(const CAsyncFile& source) {
  refs_ = 1;
  flags_ = 0;
  readRecord_ = platform::Overlapped{};
  writeRecord_ = platform::Overlapped{};
  readRecord_.owner = this;
  writeRecord_.owner = this;
  std::memcpy(path_, source.path_, sizeof path_);
  ringBuffer_ = nullptr;
  errorCount_ = 0;
  writeErrorCount_ = 0;
  alignedSize_ = source.alignedSize_;
  fileSize_ = source.fileSize_;
  sectorSize_ = source.sectorSize_;
  cacheSectorSize_ = source.cacheSectorSize_;
  rangeEnd_ = 0xFFFFFFFFu;
  handle_ = source.handle_ != kInvalidFileHandle ? Files().DuplicateHandle(source.handle_) : kInvalidFileHandle;
  cacheHandle_ = kInvalidFileHandle;
}

// Works on a handle of its own and leaves cacheHandle_ alone. The checksum is tested last, so it
// is computed only for a copy whose size and time already fit.
bool CAsyncFile::IsCacheCurrent() {
  char cachePath[kPathCapacity + 4];
  GetCachePath(cachePath, sizeof cachePath);
  const platform::FileHandle copy = Files().CreateFile(cachePath, platform::kAccessRead, platform::kShareRead,
                                                       platform::Disposition::kOpenAlways, platform::kAttributeNormal);
  if (copy == kInvalidFileHandle) return false;
  FileTime sourceTime = 0, copyTime = 0;
  Files().GetFileTime(handle_, nullptr, &sourceTime);
  Files().GetFileTime(copy, nullptr, &copyTime);
  const int64_t copySize = Files().GetFileSize(copy);
  Files().CloseHandle(copy);
  return handle_ != kInvalidFileHandle && copySize == int64_t{alignedSize_} && sourceTime <= copyTime &&
         CacheCopyMatchesSum(cachePath, fileSize_);
}

// Also true when there is no request or no copy to wait for. With a rangeEnd_ of 20971520 it turns
// true once writePos_ passes 15728640.
bool CAsyncFile::IsCacheNearlyDone() const {
  if (!IsBusy() || cacheHandle_ == kInvalidFileHandle) return true;
  return rangeEnd_ - writePos_ < kNearlyDoneBytes;
}

FileTime CAsyncFile::GetLastWriteTime() {
  FileTime t = 0;
  if (handle_ != kInvalidFileHandle) Files().GetFileTime(handle_, nullptr, &t);
  return t;
}

void CAsyncFile::CloseSource() {
  if (handle_ == kInvalidFileHandle) return;
  Files().CloseHandle(handle_);
  handle_ = kInvalidFileHandle;
}

// Discards what the copy held. Both callers go on whatever this returns; if space is short,
// failing writes lead to AbandonCopy.
bool CAsyncFile::ReserveCacheSpace() {
  const uint32_t needed = RoundUp(uint64_t{alignedSize_} + kReserveSlack, cacheSectorSize_);
  // Cut the copy first, so that its own old space counts as free.
  Files().SetFilePointer(cacheHandle_, 0, platform::SeekOrigin::kBegin);
  Files().SetEndOfFile(cacheHandle_);
  uint64_t available = Files().GetDiskFreeSpace("Z:\\");
  bool ok = true;
  // Eviction skips empty files, so it passes over the copy just cut to 0 bytes.
  while (available <= needed) {
    if (!EvictOldestCacheFile("??_*.pak") && !EvictOldestCacheFile("??_*.cin")) {
      ok = false;
      break;
    }
    available = Files().GetDiskFreeSpace("Z:\\");
  }
  // An unfinished copy is longer than alignedSize_, 8192 bytes for an aligned size of 6144, so one
  // left behind by an interrupted run fails the size comparison when it is next opened.
  Files().SetFilePointer(cacheHandle_, int64_t{alignedSize_} + kReserveSlack, platform::SeekOrigin::kBegin);
  Files().SetEndOfFile(cacheHandle_);
  return ok;
}

void CAsyncFile::NoteWritten(uint32_t start, uint32_t end) {
  if (end <= start) return;
  // Insert [start, end) and merge it with the runs it touches.
  uint32_t runs[kMaxWrittenRuns + 1][2];
  uint32_t count = 0;
  bool placed = false;
  for (uint32_t i = 0; i < writtenRuns_; ++i) {
    const uint32_t a = written_[i][0];
    const uint32_t b = written_[i][1];
    // Strict comparisons let runs that merely touch merge too: adding [2048, 4096) to [0, 2048)
    // and [4096, 6144) leaves the single run [0, 6144). The list stays sorted and without overlap.
    if (b < start || a > end) {
      if (!placed && a > end) {
        runs[count][0] = start;
        runs[count][1] = end;
        ++count;
        placed = true;
      }
      runs[count][0] = a;
      runs[count][1] = b;
      ++count;
    } else {
      start = std::min(start, a);
      end = std::max(end, b);
    }
  }
  if (!placed) {
    runs[count][0] = start;
    runs[count][1] = end;
    ++count;
  }
  // One insertion can add at most one run, which is why the local array has one spare entry. The
  // overflow mark stays until OpenCopy clears it.
  if (count > kMaxWrittenRuns) {
    writtenOverflow_ = true;
    count = kMaxWrittenRuns;
  }
  for (uint32_t i = 0; i < count; ++i) {
    written_[i][0] = runs[i][0];
    written_[i][1] = runs[i][1];
  }
  writtenRuns_ = count;
}

bool CAsyncFile::IsCopyWhole() const {
  if (writtenOverflow_) return false;
  if (fileSize_ == 0) return true;
  // Every byte of the source; the padding up to the aligned size is not its.
  return writtenRuns_ == 1 && written_[0][0] == 0 && written_[0][1] >= fileSize_;
}

bool CAsyncFile::FillCopyTail() {
  // Callers read exact sizes, so the padding that ends a file (less than a
  // sector after the last byte read) is never asked for: it is copied here.
  if (writtenOverflow_ || writtenRuns_ != 1 || written_[0][0] != 0 || handle_ == kInvalidFileHandle) return false;
  const uint32_t end = written_[0][1];
  // With 5000 bytes, 2048-byte sectors and a run ending at 4096, the missing 904 bytes qualify. A
  // run ending at 2048 lacks 2952, more than a sector, and is refused.
  if (end >= fileSize_ || fileSize_ - end >= sectorSize_) return false;
  std::vector<uint8_t> tail(fileSize_ - end);
  uint32_t got = 0;
  uint32_t put = 0;
  if (Files().SetFilePointer(handle_, end, platform::SeekOrigin::kBegin) != int64_t{end} ||
      !Files().ReadFile(handle_, tail.data(), static_cast<uint32_t>(tail.size()), &got) || got != tail.size() ||
      Files().SetFilePointer(cacheHandle_, end, platform::SeekOrigin::kBegin) != int64_t{end} ||
      !Files().WriteFile(cacheHandle_, tail.data(), got, &put) || put != got) {
    return false;
  }
  NoteWritten(end, fileSize_);
  return IsCopyWhole();
}

void CAsyncFile::CloseCacheFile() {
  if (cacheHandle_ == kInvalidFileHandle) return;
  // Only a copy whose every byte was written may pass for the source later.
  const bool whole = IsComplete() && (IsCopyWhole() || FillCopyTail());
  if (IsComplete() && !whole) {
    char cachePath[kPathCapacity + 4];
    GetCachePath(cachePath, sizeof cachePath);
    LOG_INFO(logcat::kFiles, "the cache copy %s of %s was not written whole; it is deleted", cachePath, path_);
  }
  // Trims the reserved extra from a whole copy, giving it the exact size later comparisons expect;
  // any other copy is emptied before it is deleted.
  Files().SetFilePointer(cacheHandle_, whole ? int64_t{alignedSize_} : 0, platform::SeekOrigin::kBegin);
  Files().SetEndOfFile(cacheHandle_);
  // Set after the last write, since writing changes the time. An equal time passes the later test
  // that the copy is not older than the source.
  if (whole) Files().SetFileTime(cacheHandle_, &sourceTime_, &sourceTime_);
  Files().CloseHandle(cacheHandle_);
  cacheHandle_ = kInvalidFileHandle;
  char cachePath[kPathCapacity + 4];
  GetCachePath(cachePath, sizeof cachePath);
  // The copy is current only with the checksum of what it holds.
  if (!whole || !WriteCacheCopySum(cachePath, fileSize_)) DeleteCacheCopy(cachePath);
}

// ReadThroughCache renews the creation time of a copy it reads from, so the earliest one is the
// least recently used; a copy not yet read carries its source's time.
bool EvictOldestCacheFile(const char* pattern) {
  if (!pattern) return false;
  const std::string folder = "Z:\\";
  platform::FindData data;
  const platform::FindHandle find = Files().FindFirstFile(folder + pattern, &data);
  if (find == platform::kInvalidFindHandle) return false;
  bool found = false;
  std::string oldest;
  FileTime oldestTime = 0;
  do {
    if (data.directory || data.size == 0) continue;
    if (!found || data.creationTime <= oldestTime) {
      found = true;
      oldest = data.name;
      oldestTime = data.creationTime;
    }
  } while (Files().FindNextFile(find, &data));
  Files().FindClose(find);
  if (!found) return false;
  // A read-only file could not be deleted.
  Files().SetFileAttributesNormal(folder + oldest);
  const bool deleted = Files().DeleteFile(folder + oldest);
  Files().DeleteFile(CacheCopySumPath((folder + oldest).c_str()));
  // "ab_x.pak" takes "ab_x.cin" with it. Whether that sibling existed does not affect the result.
  if (EndsWithNoCase(oldest, ".pak")) {
    const std::string sibling = oldest.substr(0, oldest.size() - 4) + ".cin";
    Files().SetFileAttributesNormal(folder + sibling);
    Files().DeleteFile(folder + sibling);
    Files().DeleteFile(CacheCopySumPath((folder + sibling).c_str()));
  }
  return deleted;
}

bool IsCachedCopyCurrent(const char* path) {
  CAsyncFile* file = CAsyncFile::Create();
  if (!file) return false;
  file->Open(path);
  // A missing or empty file has an aligned size of 0 and needs no copy, so it counts as current.
  const bool current = file->AlignedSize() == 0 || file->IsCacheCurrent();
  file->Release();
  return current;
}
