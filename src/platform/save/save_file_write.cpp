/*
 * Replaces whole save files by way of a temporary sibling. WriteSaveFile creates, fills, flushes
 * and closes that sibling through the FileSystem layer, then renames it on resolved host paths and
 * syncs the folder; MoveSaveFile shares the rename and sync steps. RemoveSaveTemporaryFiles sweeps
 * up leftovers, relying on IsSaveTemporaryName to accept exactly the shape that TemporaryPathFor
 * builds, so those two must change together.
 */
#include "platform/save/save_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/fs/drives.h"
#include "platform/fs/file_system.h"

namespace platform {
namespace {

constexpr std::string_view kTemporaryPrefix = ".tmp-";
// Must agree with the "%08X" in TemporaryPathFor, which sets the digits actually written.
constexpr size_t kTemporarySuffixDigits = 8;

// Index where the file name begins: "U:\a\b" gives 5, "U:b" gives 2 and a bare "b" gives 0.
size_t NameStart(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) return slash + 1;
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// Console path of a fresh temporary name beside `path`: storage-layer names
// begin with a dot (stored names never do), and the random tail keeps two
// writers of one file apart.
std::string TemporaryPathFor(std::string_view path) {
  // Seeded once, on the first call; the process id is mixed in to set the sequences of two running
  // processes apart.
  static std::mt19937 generator{std::random_device{}() ^ static_cast<uint32_t>(::getpid())};
  const size_t start = NameStart(path);
  // Room for the dot, eight digits and the terminator, 10 characters in all.
  char tail[kTemporarySuffixDigits + 2];
  std::snprintf(tail, sizeof tail, ".%08X", static_cast<unsigned>(generator()));
  std::string out(path.substr(0, start));
  out += kTemporaryPrefix;
  out += path.substr(start);
  out += tail;
  return out;
}

// Lower-case digits are refused because "%08X" writes upper case.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Flushes the folder's entries (the rename) to the storage device.
bool SyncFolder(const std::string& hostFile, int* error) {
  // A bare file name has an empty parent path, which stands for the current directory.
  const std::string folder = std::filesystem::path(hostFile).parent_path().string();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  // Saved before close, which may overwrite errno.
  if (!ok) *error = errno;
  ::close(fd);
  return ok;
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

bool IsSaveTemporaryName(std::string_view name) {
  // The shortest match has a one-character name: ".tmp-a.0000000F" is 5 + 1 + 1 + 8 = 15
  // characters.
  if (name.size() < kTemporaryPrefix.size() + 1 + kTemporarySuffixDigits + 1) return false;
  if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return false;
  // Taken from the end, so dots within the stored name do no harm: ".tmp-a.b.0000000F" still
  // yields ".0000000F".
  const std::string_view tail = name.substr(name.size() - kTemporarySuffixDigits - 1);
  if (tail[0] != '.') return false;
  for (size_t i = 1; i < tail.size(); ++i) {
    if (!IsHexDigit(tail[i])) return false;
  }
  return true;
}

bool WriteSaveFile(std::string_view path, const void* data, uint32_t size, std::string* error) {
  // A null buffer is accepted only with size 0, which writes an empty file.
  if (path.empty() || (data == nullptr && size != 0)) {
    SetError(error, "no file or no data");
    return false;
  }
  const ResolvedPath target = Drives().Resolve(path);
  if (!target.ok) {
    SetError(error, target.error.empty() ? "the path is refused" : target.error);
    return false;
  }
  if (Drives().IsReadOnly(target.drive)) {
    SetError(error, DescribeFileError(EROFS));
    return false;
  }

  FileSystem& files = Files();
  std::string temporary;
  FileHandle handle = kInvalidFileHandle;
  // Only a name collision (EEXIST) earns another random name, up to eight tries; a different error
  // would just repeat, so it ends the loop.
  for (int attempt = 0; attempt < 8 && handle == kInvalidFileHandle; ++attempt) {
    temporary = TemporaryPathFor(path);
    handle = files.CreateFile(temporary, kAccessRead | kAccessWrite, kShareNone, Disposition::kCreateNew,
                              kAttributeNormal);
    if (handle == kInvalidFileHandle && files.LastError() != EEXIST) break;
  }
  if (handle == kInvalidFileHandle) {
    SetError(error, "cannot make a temporary file: " + DescribeFileError(files.LastError()));
    return false;
  }
  // The rename below works on host paths, so the temporary's console path has to be resolved as
  // well.
  const ResolvedPath temp = Drives().Resolve(temporary);
  uint32_t written = 0;
  // Size 0 skips the write call; otherwise a short count is a failure even when the call itself
  // succeeds.
  bool ok = size == 0 || (files.WriteFile(handle, data, size, &written) && written == size);
  if (!ok) {
    SetError(error, files.LastError() != 0 ? DescribeFileError(files.LastError())
                                           : "only " + std::to_string(written) + " bytes were written");
  } else if (!files.FlushFileBuffers(handle)) {
    ok = false;
    SetError(error, "cannot flush the file: " + DescribeFileError(files.LastError()));
  }
  files.CloseHandle(handle);
  if (ok && temp.ok) {
    ::chmod(temp.host.c_str(), S_IRUSR | S_IWUSR);
    // Comes after the flush, so the target name never points at data not yet flushed, and after
    // the chmod, so the file takes its final name with its mode already set.
    if (std::rename(temp.host.c_str(), target.host.c_str()) != 0) {
      ok = false;
      SetError(error, "cannot replace the file: " + DescribeFileError(errno));
    }
  } else if (ok) {
    ok = false;
    SetError(error, "the temporary file cannot be found");
  }
  if (!ok) {
    // Failures after creation, up to and including the rename, meet here with the handle already
    // closed.
    files.DeleteFile(temporary);
    return false;
  }
  int syncError = 0;
  if (!SyncFolder(target.host, &syncError)) {
    // The new file is in place; only its durability over a power cut is in doubt.
    SetError(error, "cannot flush the folder: " + DescribeFileError(syncError));
    return false;
  }
  return true;
}

bool MoveSaveFile(std::string_view from, std::string_view to, std::string* error) {
  const ResolvedPath source = Drives().Resolve(from);
  const ResolvedPath target = Drives().Resolve(to);
  if (!source.ok || !target.ok) {
    SetError(error, "the path is refused");
    return false;
  }
  if (Drives().IsReadOnly(source.drive) || Drives().IsReadOnly(target.drive)) {
    SetError(error, DescribeFileError(EROFS));
    return false;
  }
  if (std::rename(source.host.c_str(), target.host.c_str()) != 0) {
    SetError(error, DescribeFileError(errno));
    return false;
  }
  int syncError = 0;
  // Syncing the target's folder alone is enough because both names are expected to lie in one
  // folder.
  if (!SyncFolder(target.host, &syncError)) {
    SetError(error, "cannot flush the folder: " + DescribeFileError(syncError));
    return false;
  }
  return true;
}

uint32_t RemoveSaveTemporaryFiles(std::string_view folder) {
  std::string prefix(folder);
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
  FileSystem& files = Files();
  FindData data;
  // The wildcard is only a coarse filter; the exact name check in the loop spares a file such as
  // ".tmp-notes".
  const FindHandle find = files.FindFirstFile(prefix + std::string(kTemporaryPrefix) + "*", &data);
  if (find == kInvalidFindHandle) return 0;
  uint32_t removed = 0;
  do {
    if (!data.directory && IsSaveTemporaryName(data.name) && files.DeleteFile(prefix + data.name)) ++removed;
  } while (files.FindNextFile(find, &data));
  files.FindClose(find);
  return removed;
}

}  // namespace platform
