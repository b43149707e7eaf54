/*
 * Offers console-style file calls on top of POSIX descriptors. Paths go through the drive map
 * first; an opened file then lives in a slot of files_, and its handle is the slot's index.
 * Blocking reads and writes act at once, while ReadFileEx and WriteFileEx only queue a request
 * that AlertableSleep later carries out and reports through its routine. Creation times are kept
 * in memory by host path, and the counters in faults_ make chosen calls fail. Several calls leave
 * the reason for a failure in lastError_.
 */
#include "platform/fs/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/clock/clock.h"
#include "platform/fs/drives.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// File time of the Unix epoch.
constexpr FileTime kUnixEpochFileTime = 116444736000000000ull;

// File times count units of 100 nanoseconds: one second and 500 ns after the Unix epoch becomes
// the epoch value plus 10000005. Times before the epoch become 0.
FileTime ToFileTime(const struct timespec& ts) {
  if (ts.tv_sec < 0) return 0;
  return kUnixEpochFileTime + static_cast<FileTime>(ts.tv_sec) * 10000000ull +
         static_cast<FileTime>(ts.tv_nsec) / 100;
}

struct timespec FromFileTime(FileTime t) {
  struct timespec ts{};
  if (t <= kUnixEpochFileTime) return ts;
  const FileTime u = t - kUnixEpochFileTime;
  ts.tv_sec = static_cast<time_t>(u / 10000000ull);
  // The remainder is below ten million, so the nanoseconds stay below one billion as timespec
  // requires.
  ts.tv_nsec = static_cast<long>((u % 10000000ull) * 100);
  return ts;
}

char PathUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool ContainsNoCase(std::string_view text, std::string_view part) {
  // An empty part matches nothing, unlike the usual substring rule.
  if (part.empty() || part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    size_t j = 0;
    while (j < part.size() && PathUpper(text[i + j]) == PathUpper(part[j])) ++j;
    if (j == part.size()) return true;
  }
  return false;
}

FileSystem& DefaultFiles() {
  static FileSystem files;
  return files;
}
// While this is null, Files() answers with the default instance.
FileSystem* g_files = nullptr;

}  // namespace

// Matches greedily and remembers only the latest star. On a mismatch that star takes in one more
// character and matching resumes behind it. For "*.sav" and "a.b.sav" the first dot matches but
// "s" meets "b", so the star grows until it covers "a.b". Letter case is ignored.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || PathUpper(pattern[p]) == PathUpper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so only trailing stars may remain in the pattern.
  return p == pattern.size();
}

FileSystem::~FileSystem() {
  for (auto& f : files_) {
    if (f.fd >= 0) ::close(f.fd);
  }
}

// A negative fd marks a closed slot, so its handle is refused until AddFile gives the slot to
// another file; from then on the same number names the new file.
FileSystem::OpenFile* FileSystem::Lookup(FileHandle handle) {
  if (handle >= files_.size() || files_[handle].fd < 0) return nullptr;
  return &files_[handle];
}

// Takes the lowest closed slot before growing the table. Slots are not shifted, so handles that
// are still open keep their meaning.
FileHandle FileSystem::AddFile(OpenFile file) {
  for (size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].fd < 0) {
      files_[i] = std::move(file);
      return static_cast<FileHandle>(i);
    }
  }
  files_.push_back(std::move(file));
  return static_cast<FileHandle>(files_.size() - 1);
}

FileHandle FileSystem::CreateFile(std::string_view path, uint32_t access, uint32_t /*share*/,
                                  Disposition disposition, uint32_t /*flags*/) {
  // Tested on the console path before it is resolved, so a planned failure reports EIO even for a
  // path that would not resolve.
  if (!faults_.failOpenContaining.empty() && ContainsNoCase(path, faults_.failOpenContaining)) {
    lastError_ = EIO;
    return kInvalidFileHandle;
  }
  const ResolvedPath resolved = Drives().Resolve(path);
  if (!resolved.ok) {
    // Whatever the drive map's reason for refusing was, the caller sees "not found".
    lastError_ = ENOENT;
    return kInvalidFileHandle;
  }
  const bool wantsWrite = (access & kAccessWrite) != 0;
  const bool mayCreate = disposition != Disposition::kOpenExisting;
  // Truncation changes the file even when only read access was asked for, so the read-only check
  // below counts it as a write.
  const bool truncates =
      disposition == Disposition::kCreateAlways || disposition == Disposition::kTruncateExisting;
  if (Drives().IsReadOnly(resolved.drive) && (wantsWrite || truncates)) {
    lastError_ = EROFS;
    return kInvalidFileHandle;
  }

  // O_NOFOLLOW makes the open fail if the last component is a symbolic link.
  int oflags = O_CLOEXEC | O_NOFOLLOW;
  // Write access opens for both directions; whether reading is allowed is decided later from the
  // stored access bits.
  oflags |= wantsWrite ? O_RDWR : O_RDONLY;
  switch (disposition) {
    case Disposition::kCreateNew: oflags |= O_CREAT | O_EXCL; break;
    case Disposition::kCreateAlways: oflags |= O_CREAT | O_TRUNC; break;
    case Disposition::kOpenExisting: break;
    case Disposition::kOpenAlways: oflags |= O_CREAT; break;
    case Disposition::kTruncateExisting: oflags |= O_TRUNC; break;
  }
  // Write requests were refused above, so what arrives here is a read-only open. With kOpenAlways
  // it still opens an existing file, but a missing one now fails instead of being created.
  if (mayCreate && !wantsWrite && Drives().IsReadOnly(resolved.drive)) {
    oflags &= ~O_CREAT;  // a read-only drive never gains files
  }
  const int fd = ::open(resolved.host.c_str(), oflags, 0644);
  if (fd < 0) {
    lastError_ = errno;
    return kInvalidFileHandle;
  }
  struct stat st{};
  // A directory can be opened for reading, so the type has to be checked on the descriptor. If
  // fstat fails, st is still zeroed and the error becomes EINVAL.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    lastError_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return kInvalidFileHandle;
  }
  if (truncates || (oflags & O_CREAT)) {
    // A file created now (or rewritten) starts a new life.
    if (st.st_size == 0) creationTimes_.erase(resolved.host);
  }
  OpenFile file;
  file.fd = fd;
  file.drive = resolved.drive;
  file.access = access;
  file.host = resolved.host;
  return AddFile(std::move(file));
}

bool FileSystem::CloseHandle(FileHandle handle) {
  OpenFile* f = Lookup(handle);
  if (!f) return false;
  ::close(f->fd);
  f->fd = -1;
  return true;
}

// Both descriptors share one file position, so reading or seeking through one handle moves the
// other. Each handle has to be closed on its own.
FileHandle FileSystem::DuplicateHandle(FileHandle handle) {
  OpenFile* f = Lookup(handle);
  if (!f) return kInvalidFileHandle;
  const int fd = ::fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return kInvalidFileHandle;
  OpenFile copy = *f;
  copy.fd = fd;
  return AddFile(std::move(copy));
}

bool FileSystem::ReadFile(FileHandle handle, void* buffer, uint32_t count, uint32_t* read) {
  if (read) *read = 0;
  OpenFile* f = Lookup(handle);
  if (!f || !(f->access & kAccessRead) || (count > 0 && !buffer)) return false;
  // Placed after the argument checks, so an invalid call does not use up a planned failure.
  if (faults_.failBlockingReads > 0) {
    --faults_.failBlockingReads;
    lastError_ = EIO;
    return false;
  }
  uint32_t total = 0;
  // read may deliver less than asked, so it is repeated until the count is reached or the file
  // ends. An interrupted call is simply tried again.
  while (total < count) {
    const ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      lastError_ = errno;
      if (read) *read = total;
      return false;
    }
    // End of file is a success: the caller learns of it from a count smaller than requested.
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  if (read) *read = total;
  return true;
}

bool FileSystem::WriteFile(FileHandle handle, const void* buffer, uint32_t count, uint32_t* written) {
  if (written) *written = 0;
  OpenFile* f = Lookup(handle);
  if (!f || !(f->access & kAccessWrite) || (count > 0 && !buffer)) {
    lastError_ = EBADF;
    return false;
  }
  // What may be stored before the write fails: a fault plan's cut, or the
  // drive's quota (only the growth of the file counts against it).
  uint32_t allowed = count;
  int failure = 0;
  if (faults_.failBlockingWrites > 0) {
    --faults_.failBlockingWrites;
    // The write stores this many bytes and then fails. It fails even when the whole buffer fits
    // within the limit.
    allowed = std::min(count, faults_.failWriteAfterBytes);
    failure = faults_.failWriteError != 0 ? faults_.failWriteError : EIO;
  }
  // Quota 0 means no limit of its own. Otherwise each write measures the whole drive through
  // GetDiskFreeSpace, which walks every folder below the root.
  if (Drives().Quota(f->drive) != 0) {
    struct stat st{};
    const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos >= 0 && ::fstat(f->fd, &st) == 0) {
      const uint64_t end = static_cast<uint64_t>(pos) + count;
      const uint64_t size = static_cast<uint64_t>(st.st_size);
      const uint64_t growth = end > size ? end - size : 0;
      const uint64_t free = GetDiskFreeSpace(std::string(1, f->drive) + ":\\");
      if (growth > free) {
        // With a 100-byte file, position 90, count 50 and 10 bytes free, the growth is 40, so 50 -
        // (40 - 10) = 20 bytes are written: 10 over old data and 10 new.
        allowed = std::min<uint64_t>(allowed, count - (growth - free));
        failure = ENOSPC;
      }
    }
  }
  uint32_t total = 0;
  while (total < allowed) {
    const ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + total, allowed - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      lastError_ = errno;
      if (written) *written = total;
      return false;
    }
    total += static_cast<uint32_t>(n);
  }
  if (written) *written = total;
  // The permitted part is already on disk and counted in written when the failure is reported.
  if (failure != 0) {
    lastError_ = failure;
    return false;
  }
  return true;
}

bool FileSystem::FlushFileBuffers(FileHandle handle) {
  OpenFile* f = Lookup(handle);
  if (!f) {
    lastError_ = EBADF;
    return false;
  }
  if (::fsync(f->fd) != 0) {
    lastError_ = errno;
    return false;
  }
  return true;
}

int64_t FileSystem::SetFilePointer(FileHandle handle, int64_t distance, SeekOrigin origin) {
  OpenFile* f = Lookup(handle);
  if (!f) return -1;
  const int whence = origin == SeekOrigin::kBegin ? SEEK_SET : origin == SeekOrigin::kCurrent ? SEEK_CUR : SEEK_END;
  // Returns the new position from the start of the file, whichever origin was used.
  const off_t r = ::lseek(f->fd, static_cast<off_t>(distance), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool FileSystem::SetEndOfFile(FileHandle handle) {
  OpenFile* f = Lookup(handle);
  if (!f || !(f->access & kAccessWrite)) return false;
  // A move by zero only reads the position, which then becomes the file's length: the file is cut
  // there, or extended with zero bytes.
  const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  return pos >= 0 && ::ftruncate(f->fd, pos) == 0;
}

int64_t FileSystem::GetFileSize(FileHandle handle) {
  OpenFile* f = Lookup(handle);
  struct stat st{};
  if (!f || ::fstat(f->fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Without a recorded creation time the caller's fallback is used, which is the last write time in
// both callers.
FileTime FileSystem::CreationTimeOf(const std::string& host, FileTime fallback) const {
  const auto it = creationTimes_.find(host);
  return it != creationTimes_.end() ? it->second : fallback;
}

bool FileSystem::GetFileTime(FileHandle handle, FileTime* creation, FileTime* lastWrite) {
  OpenFile* f = Lookup(handle);
  struct stat st{};
  if (!f || ::fstat(f->fd, &st) != 0) return false;
  const FileTime write = ToFileTime(st.st_mtim);
  if (lastWrite) *lastWrite = write;
  if (creation) *creation = CreationTimeOf(f->host, write);
  return true;
}

bool FileSystem::SetFileTime(FileHandle handle, const FileTime* creation, const FileTime* lastWrite) {
  OpenFile* f = Lookup(handle);
  if (!f || !(f->access & kAccessWrite)) return false;
  if (lastWrite) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time untouched.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = FromFileTime(*lastWrite);
    if (::futimens(f->fd, times) != 0) return false;
  }
  // futimens cannot set a creation time, so it is kept in memory only. It is recorded last, so a
  // failed call changes neither time.
  if (creation) creationTimes_[f->host] = *creation;
  return true;
}

// Only queues the request. Buffer and record must stay valid until AlertableSleep has run the
// routine; when false is returned, the routine will not be called.
bool FileSystem::ReadFileEx(FileHandle handle, void* buffer, uint32_t count, Overlapped* record,
                            CompletionRoutine routine) {
  OpenFile* f = Lookup(handle);
  if (!f || !(f->access & kAccessRead) || !record || !routine || (count > 0 && !buffer)) return false;
  if (faults_.refuseReadIssues > 0) {
    --faults_.refuseReadIssues;
    return false;
  }
  // The two halves form one 64-bit offset: high 1 and low 0x10 give 0x100000010.
  const uint64_t offset = (uint64_t{record->offsetHigh} << 32) | record->offset;
  queue_.push_back(Request{handle, false, buffer, count, offset, record, routine});
  return true;
}

bool FileSystem::WriteFileEx(FileHandle handle, const void* buffer, uint32_t count,
                             Overlapped* record, CompletionRoutine routine) {
  OpenFile* f = Lookup(handle);
  if (!f || !(f->access & kAccessWrite) || !record || !routine || (count > 0 && !buffer)) return false;
  if (faults_.refuseWriteIssues > 0) {
    --faults_.refuseWriteIssues;
    return false;
  }
  const uint64_t offset = (uint64_t{record->offsetHigh} << 32) | record->offset;
  // The data is read from the buffer when the request runs, not now, so the caller must not change
  // it before then. The cast only fits the shared Request type; a write request's buffer is just
  // read.
  queue_.push_back(Request{handle, true, const_cast<void*>(buffer), count, offset, record, routine});
  return true;
}

uint32_t FileSystem::AlertableSleep(uint32_t ms) {
  // Only requests queued at entry are due. If two are waiting and the first routine issues a
  // third, this call runs two and the third waits for the next call.
  size_t due = queue_.size();
  if (due == 0) {
    if (ms > 0) Clock().Sleep(ms);
    return 0;
  }
  uint32_t ran = 0;
  // The empty test covers a routine that calls AlertableSleep itself and drains the queue.
  while (due-- > 0 && !queue_.empty()) {
    const Request req = queue_.front();
    // The request is copied and removed before its routine runs, so the routine may queue new ones
    // freely.
    queue_.pop_front();
    uint32_t error = kErrorNone;
    uint32_t bytes = 0;
    OpenFile* f = Lookup(req.handle);
    // The file was closed after the request was issued; the routine still runs, with zero bytes,
    // so the caller hears about it.
    if (!f) {
      error = kErrorOperationAborted;
    } else if (!req.write && faults_.failReadCompletions > 0) {
      --faults_.failReadCompletions;
      error = kErrorReadFault;
    } else if (req.write && faults_.failWriteCompletions > 0) {
      --faults_.failWriteCompletions;
      error = kErrorWriteFault;
    } else {
      // pread and pwrite use the request's own offset and leave the handle's file position alone.
      uint32_t done = 0;
      while (done < req.count) {
        const ssize_t n =
            req.write ? ::pwrite(f->fd, static_cast<const char*>(req.buffer) + done, req.count - done,
                                 static_cast<off_t>(req.offset + done))
                      : ::pread(f->fd, static_cast<char*>(req.buffer) + done, req.count - done,
                                static_cast<off_t>(req.offset + done));
        if (n < 0) {
          if (errno == EINTR) continue;
          error = req.write ? kErrorWriteFault : kErrorReadFault;
          break;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
      }
      bytes = done;
      // Only a read that got nothing counts as end of file; a partial read succeeds with its
      // smaller count, and so does a request for zero bytes.
      if (error == kErrorNone && !req.write && done == 0 && req.count > 0) error = kErrorHandleEof;
    }
    req.routine(error, bytes, req.record);
    ++ran;
  }
  return ran;
}

FindHandle FileSystem::FindFirstFile(std::string_view pattern, FindData* data) {
  size_t cut = pattern.find_last_of("\\/");
  std::string folder;
  std::string_view mask;
  // Without a separator the mask follows the colon directly: "D:*.sav" becomes folder "D:" and
  // mask "*.sav".
  if (cut == std::string_view::npos) {
    if (pattern.size() < 2 || pattern[1] != ':') return kInvalidFindHandle;
    folder = std::string(pattern.substr(0, 2));
    mask = pattern.substr(2);
  } else {
    folder = std::string(pattern.substr(0, cut + 1));
    mask = pattern.substr(cut + 1);
  }
  const ResolvedPath resolved = Drives().Resolve(folder);
  if (!resolved.ok) return kInvalidFindHandle;
  Search search;
  std::error_code ec;
  for (fs::directory_iterator it(resolved.host, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!WildcardMatch(mask, name)) continue;
    struct stat st{};
    // Entries that vanish during the listing are skipped, and a symbolic link is described as
    // itself, not as its target.
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    FindData d;
    d.name = name;
    d.directory = S_ISDIR(st.st_mode);
    d.size = d.directory ? 0 : static_cast<uint64_t>(st.st_size);
    d.lastWriteTime = ToFileTime(st.st_mtim);
    d.creationTime = CreationTimeOf(it->path().string(), d.lastWriteTime);
    search.results.push_back(std::move(d));
  }
  // Host listings come in no fixed order; the console's came sorted by name.
  std::sort(search.results.begin(), search.results.end(),
            [](const FindData& a, const FindData& b) { return a.name < b.name; });
  if (search.results.empty()) return kInvalidFindHandle;
  if (data) *data = search.results[0];
  // Result 0 has just been handed out. The list is a snapshot, so later changes in the folder do
  // not show up in FindNextFile.
  search.next = 1;
  const FindHandle handle = nextSearch_++;
  searches_[handle] = std::move(search);
  return handle;
}

// At the end of the list it returns false, but the search keeps its results until FindClose.
bool FileSystem::FindNextFile(FindHandle find, FindData* data) {
  auto it = searches_.find(find);
  if (it == searches_.end() || it->second.next >= it->second.results.size()) return false;
  if (data) *data = it->second.results[it->second.next];
  ++it->second.next;
  return true;
}

bool FileSystem::FindClose(FindHandle find) { return searches_.erase(find) > 0; }

bool FileSystem::ResolveForChange(std::string_view path, ResolvedPath* resolved) {
  *resolved = Drives().Resolve(path);
  if (!resolved->ok) {
    lastError_ = ENOENT;
    return false;
  }
  if (Drives().IsReadOnly(resolved->drive)) {
    lastError_ = EROFS;
    return false;
  }
  return true;
}

bool FileSystem::DeleteFile(std::string_view path) {
  ResolvedPath resolved;
  if (!ResolveForChange(path, &resolved)) return false;
  struct stat st{};
  // lstat does not follow links, so deleting a link removes the link and leaves its target.
  if (::lstat(resolved.host.c_str(), &st) != 0) {
    lastError_ = errno;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    lastError_ = EISDIR;
    return false;
  }
  if (::unlink(resolved.host.c_str()) != 0) {
    lastError_ = errno;
    return false;
  }
  // Otherwise a later file of the same name would inherit the old creation time.
  creationTimes_.erase(resolved.host);
  return true;
}

bool FileSystem::DeleteTree(std::string_view path) {
  ResolvedPath resolved;
  if (!ResolveForChange(path, &resolved)) return false;
  std::error_code ec;
  // Compares the entries themselves rather than their spelling, so the drive root is protected
  // from deletion however the path names it.
  if (fs::equivalent(resolved.host, Drives().Root(resolved.drive), ec)) {
    lastError_ = EPERM;
    return false;
  }
  // For a path that does not exist the comparison may set an error. It is dropped, and remove_all
  // treats a missing path as success.
  ec.clear();
  fs::remove_all(resolved.host, ec);
  if (ec) {
    lastError_ = ec.value();
    return false;
  }
  creationTimes_.erase(resolved.host);
  return true;
}

// Changes nothing on the host; it reports whether the path names an existing entry.
bool FileSystem::SetFileAttributesNormal(std::string_view path) {
  const ResolvedPath resolved = Drives().Resolve(path);
  if (!resolved.ok) return false;
  struct stat st{};
  return ::lstat(resolved.host.c_str(), &st) == 0;
}

bool FileSystem::FileExists(std::string_view path) {
  const ResolvedPath resolved = Drives().Resolve(path);
  if (!resolved.ok) return false;
  struct stat st{};
  return ::stat(resolved.host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// With a quota of 1000 and 300 bytes of files the answer is 700. An unmapped drive or a failed
// query gives 0.
uint64_t FileSystem::GetDiskFreeSpace(std::string_view path) {
  const char drive = DriveOf(path);
  if (!drive || !Drives().HasRoot(drive)) return 0;
  const std::string root = Drives().Root(drive);
  const uint64_t quota = Drives().Quota(drive);
  if (quota == 0) {
    struct statvfs sv{};
    if (::statvfs(root.c_str(), &sv) != 0) return 0;
    return static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
  }
  uint64_t used = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_regular_file(e2)) used += it->file_size(e2);
  }
  // The comparison comes first because the unsigned subtraction would wrap to a huge value when
  // the files exceed the quota.
  return used >= quota ? 0 : quota - used;
}

uint32_t FileSystem::GetSectorSize(std::string_view path) {
  const char drive = DriveOf(path);
  return drive ? Drives().SectorSize(drive) : 512;
}

FileTime FileSystem::SystemTimeNow() {
  // A fixed time, when set, replaces the host clock.
  if (fixedNow_) return *fixedNow_;
  struct timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return ToFileTime(ts);
}

FileSystem& Files() { return g_files ? *g_files : DefaultFiles(); }

std::string DescribeFileError(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// By default this signal ends the process. Ignored, a write beyond the size limit fails with EFBIG
// instead and reaches the normal error path. The setting holds for the whole process.
void KeepRunningAtFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

// Null switches back to the default instance. The result is the instance that was active, not
// null, so passing it back restores the earlier state. The caller keeps ownership and must keep
// the object alive while it is set.
FileSystem* SetFiles(FileSystem* files) {
  FileSystem* previous = g_files ? g_files : &DefaultFiles();
  g_files = files;
  return previous;
}

}  // namespace platform
