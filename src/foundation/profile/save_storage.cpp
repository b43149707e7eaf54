/*
 * Gives the profile code its files and save containers on top of the platform layer, behind one
 * run-wide on/off switch. Calls that touch "U:" check the switch themselves or go through one that
 * does, so turning it off makes saves fail without reaching the platform. Container work starts
 * with OpenSaveGame or the find calls, which yield a folder, and ContainerFilePath then joins a
 * file name to it. Wide names become file names through NarrowSaveName. Paths longer than
 * kMaxSavePath are refused, not cut.
 */
#include "foundation/profile/save_storage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/debug/log.h"
#include "core/files/disk_error.h"
#include "foundation/profile/profile_record.h"
#include "platform/fs/drives.h"
#include "platform/fs/file_system.h"
#include "platform/save/save_containers.h"
#include "platform/save/save_file_name.h"
#include "platform/save/save_file_write.h"

namespace {

struct StorageState {
  bool on = true;
  std::string reason;
};
// A function-local static is built on first use, so the switch works even when it is asked during
// static initialisation.
StorageState& Storage() {
  static StorageState state;
  return state;
}

// Tells whether the switch applies to a path; files on other drives stay readable and writable
// while the storage is off.
bool IsSavePath(const char* path) {
  return path && (path[0] == 'U' || path[0] == 'u') && path[1] == ':';
}

}  // namespace

bool IsSaveStorageOn() { return Storage().on; }

const std::string& SaveStorageOffReason() { return Storage().reason; }

void TurnSaveStorageOff(const std::string& why) {
  StorageState& state = Storage();
  // The first reason wins: a later call neither replaces it nor logs again.
  if (!state.on) return;
  state.on = false;
  state.reason = why;
  LOG_ERROR(logcat::kApp, "nothing will be saved in this run: %s", why.c_str());
}

void TurnSaveStorageOn() {
  Storage().on = true;
  Storage().reason.clear();
}

std::string HostPathOf(const std::string& path) {
  const platform::ResolvedPath resolved = platform::Drives().Resolve(path);
  return resolved.ok ? resolved.host : path;
}

// A file longer than `capacity` still gives true with `size` equal to `capacity`. A caller that
// must notice a longer file passes a buffer one byte larger than it expects and compares the size.
bool ReadWholeFile(const char* path, void* buffer, uint32_t capacity, uint32_t* size, std::string* error) {
  if (size) *size = 0;
  if (!path || !buffer) return false;
  if (IsSavePath(path) && !IsSaveStorageOn()) {
    if (error) *error = "the save storage is not used in this run";
    return false;
  }
  platform::FileSystem& files = platform::Files();
  const platform::FileHandle handle =
      files.CreateFile(path, platform::kAccessRead, platform::kShareRead,
                       platform::Disposition::kOpenExisting, platform::kAttributeNormal);
  if (handle == platform::kInvalidFileHandle) {
    if (error) {
      *error = files.LastError() == ENOENT ? std::string("missing")
                                           : "cannot be opened: " + platform::DescribeFileError(files.LastError());
    }
    if (IsDiscPath(path)) CallDiskErrorHandler(path);
    return false;
  }
  uint32_t total = 0;
  bool failed = false;
  // A read may return fewer bytes than asked, so reading goes on until the buffer is full or a
  // read of 0 bytes marks the end of the file.
  while (total < capacity) {
    uint32_t got = 0;
    if (!files.ReadFile(handle, static_cast<uint8_t*>(buffer) + total, capacity - total, &got)) {
      failed = true;
      break;
    }
    if (got == 0) break;
    total += got;
  }
  // The error is fetched before the handle is closed, so that closing cannot replace it.
  if (failed && error) *error = "cannot be read: " + platform::DescribeFileError(files.LastError());
  files.CloseHandle(handle);
  // After a failed read `size` holds the bytes that did arrive, so the return value must be
  // checked and not the size alone.
  if (size) *size = total;
  return !failed;
}

bool WriteWholeFile(const char* path, const void* data, uint32_t size) {
  if (!path || !data) return false;
  // Fails without a log line of its own, because the reason was logged when the storage was turned
  // off.
  if (IsSavePath(path) && !IsSaveStorageOn()) return false;
  std::string why;
  if (platform::WriteSaveFile(path, data, size, &why)) return true;
  LOG_ERROR(logcat::kApp, "could not save %s ('%s'): %s", path, HostPathOf(path).c_str(), why.c_str());
  if (IsDiscPath(path)) CallDiskErrorHandler(path);
  return false;
}

bool OpenSaveGame(const char* root, const char16_t* displayName, uint32_t mode, bool noCopy,
                  std::string* path, std::string* error) {
  if (!root || !displayName) return false;
  if (!IsSaveStorageOn()) {
    if (error) *error = "the save storage is not used in this run";
    return false;
  }
  // The default covers kSaveGameOpenOrCreate and unknown values; the two lines below only single
  // out the other modes.
  platform::SaveContainerMode m = platform::SaveContainerMode::kOpenOrCreate;
  if (mode == kSaveGameCreateNew) m = platform::SaveContainerMode::kCreateNew;
  if (mode == kSaveGameOpenExisting) m = platform::SaveContainerMode::kOpenExisting;
  const uint32_t flags = (noCopy && mode != kSaveGameOpenExisting) ? platform::kSaveContainerNoCopy : 0;
  std::string folder;
  std::string why;
  if (!platform::CreateSaveContainer(root, displayName, m, flags, &folder, &why)) {
    // A container missing on a plain open, or already there on kCreateNew, is an ordinary answer
    // that goes to the caller through `error` only. The second test compares the platform's
    // message text, so the two wordings must stay the same.
    if (m != platform::SaveContainerMode::kOpenExisting && why != "a container of that name exists") {
      LOG_ERROR(logcat::kApp, "could not make the save container '%s' in '%s': %s",
                NarrowSaveName(displayName).c_str(), HostPathOf(root).c_str(), why.c_str());
    }
    if (error) *error = why;
    return false;
  }
  // Checked before `path` is set, so the caller's string stays unchanged on each failure.
  if (folder.size() > kMaxSavePath) {
    if (error) *error = "its path is too long";
    return false;
  }
  if (path) *path = folder;
  return true;
}

bool DeleteSaveGame(const char* root, const char16_t* displayName) {
  return root && displayName && IsSaveStorageOn() && platform::DeleteSaveContainer(root, displayName);
}

namespace {

// Turns the platform's description of a container into the fixed limits of SaveGameEntry. False
// means that the settings path would be too long; the entry is then partly filled and must not be
// used.
bool FillEntry(const platform::SaveContainerInfo& info, SaveGameEntry* entry) {
  entry->directoryName = info.directoryName.substr(0, kMaxSavePath);
  entry->directoryPath = info.directoryPath.substr(0, kMaxSavePath);
  std::memset(entry->displayName, 0, sizeof entry->displayName);
  // At most 127 units are copied into the 128, so the zeros set above always leave a terminator.
  const size_t units = std::min<size_t>(info.displayName.size(), 127);
  std::copy_n(info.displayName.data(), units, entry->displayName);
  const std::string narrow = NarrowSaveName(entry->displayName);
  // This tests the plain name and the last line tests the encoded one, as encoding can change the
  // length. With a 200-character folder, a narrow name of 60 bytes is refused here and one of 59
  // goes on to the second test.
  if (narrow.size() + entry->directoryPath.size() >= kMaxSavePath) return false;
  entry->settingsPath = entry->directoryPath + platform::EncodeSaveFileName(narrow);
  return entry->settingsPath.size() <= kMaxSavePath;
}

}  // namespace

SaveGameFind FindFirstSaveGame(const char* root, SaveGameEntry* entry) {
  if (!root || !entry || !IsSaveStorageOn()) return kNoSaveGameFind;
  platform::SaveContainerInfo info;
  const platform::SaveContainerFind find = platform::FindFirstSaveContainer(root, &info);
  if (find == platform::kInvalidSaveContainerFind) return kNoSaveGameFind;
  if (!FillEntry(info, entry)) {
    // The caller gets no handle in this case and so could not close the search itself.
    platform::CloseSaveContainerFind(find);
    return kNoSaveGameFind;
  }
  return find;
}

bool FindNextSaveGame(SaveGameFind find, SaveGameEntry* entry) {
  if (!entry) return false;
  platform::SaveContainerInfo info;
  return platform::FindNextSaveContainer(find, &info) && FillEntry(info, entry);
}

bool CloseSaveGameFind(SaveGameFind find) { return platform::CloseSaveContainerFind(find); }

void DeleteAllSaveGames(const char* root) {
  SaveGameEntry entry;
  const SaveGameFind find = FindFirstSaveGame(root, &entry);
  if (find == kNoSaveGameFind) return;
  do {
    DeleteSaveGame(root, entry.displayName);
  } while (FindNextSaveGame(find, &entry));
  CloseSaveGameFind(find);
}

bool CheckFreeBlocks(uint32_t needed, uint32_t* missing) {
  // Set first, so a false result with `missing` still 0 tells a storage that is off from one that
  // is short of space.
  if (missing) *missing = 0;
  if (!IsSaveStorageOn()) return false;
  const uint64_t bytes = platform::SaveStorageFreeBytes(kSaveRoot);
  // A shift by 14 divides by 16,384 and drops a part block: 40,000 free bytes are 2 blocks, so a
  // need of 5 reports 3 missing.
  const auto blocks = static_cast<uint32_t>(bytes >> 14);
  if (blocks >= needed) return true;
  if (missing) *missing = std::min<uint32_t>(needed - blocks, 50000);
  return false;
}

// Adds no separator, so `folder` must already end in a backslash, as the one from OpenSaveGame
// does. `path` may be null when only the check is wanted.
bool ContainerFilePath(const std::string& folder, const char* fileName, std::string* path) {
  if (!fileName || !fileName[0] || folder.empty()) return false;
  const std::string component = platform::EncodeSaveFileName(fileName);
  if (folder.size() + component.size() > kMaxSavePath) return false;
  if (path) *path = folder + component;
  return true;
}

std::string NarrowSaveName(const char16_t* name) {
  // UTF-8, so that different wide names never give the same file name.
  std::string out;
  if (!name) return out;
  for (size_t i = 0; name[i] != 0 && out.size() < kMaxSavePath; ++i) {
    uint32_t c = name[i];
    // Looking at name[i + 1] stays inside the string, because name[i] is not the terminator. An
    // unpaired surrogate fails this test and is encoded by itself in three bytes, which keeps it
    // distinct from other names.
    if (c >= 0xD800 && c < 0xDC00 && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
      // Joins the ten low bits of each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
      // written below as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      ++i;
    }
    char bytes[4];
    size_t n = 0;
    if (c < 0x80) {
      bytes[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    // Stops before a character that does not fit whole, so the result never ends in the middle of
    // a UTF-8 sequence.
    if (out.size() + n > kMaxSavePath) break;
    out.append(bytes, n);
  }
  return out;
}

bool DeleteContainerFile(const ProfileRecord& record, const char* fileName) {
  std::string folder;
  std::string path;
  // Opens with kSaveGameOpenExisting so that a delete never creates the container, and it fails
  // here when the storage is off.
  if (!OpenSaveGame(kSaveRoot, record.NameText(), kSaveGameOpenExisting, false, &folder)) return false;
  if (!ContainerFilePath(folder, fileName, &path)) return false;
  return platform::Files().DeleteFile(path);
}

std::string SavedGameFileName(const char* listedName) {
  std::string name = listedName ? listedName : "";
  for (char& c : name) {
    // Only A to Z change; the bytes of multi-byte UTF-8 characters are all above 0x7F and pass
    // through as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

bool DeleteContainerFileW(const char16_t* fileName, const ProfileRecord& record) {
  // A null name becomes an empty string, which ContainerFilePath then refuses.
  const std::string narrow = NarrowSaveName(fileName);
  return DeleteContainerFile(record, narrow.c_str());
}
