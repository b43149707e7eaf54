/*
 * Keeps save containers as folders under a mapped root, each holding a metadata file with a
 * sequence number, flags and display name. There is no index: creating, deleting and starting a
 * search each scan the root again through ListContainers, which passes over folders whose metadata
 * does not decode. FindUnreadableSaveContainers reports such folders when they are named like
 * containers, and CleanUpAfterStoppedRuns removes the empty ones. A search works on its own copy
 * of the list, held in a shared map without a lock, so searches must stay on one thread at a time.
 */
#include "platform/save/save_containers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/fs/drives.h"
#include "platform/fs/file_system.h"
#include "platform/save/save_file_write.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kMagic[4] = {'S', 'G', 'C', '1'};
// Magic, sequence, flags and the name's length in UTF-16 units come to 14 bytes; a three-unit name
// makes a file of 14 + 6 = 20.
constexpr size_t kMetadataHeader = 4 + 4 + 4 + 2;
constexpr size_t kMetadataMax = kMetadataHeader + 2 * kSaveContainerNameMax;

// A snapshot taken when the search starts, so containers made or deleted later do not change it;
// `next` indexes the result to hand out next.
struct Search {
  std::vector<SaveContainerInfo> results;
  size_t next = 0;
};
std::map<SaveContainerFind, Search>& Searches() {
  static std::map<SaveContainerFind, Search> searches;
  return searches;
}
SaveContainerFind g_next_find = 1;

// The length counts UTF-16 units, so a surrogate pair takes two. Decoding applies the same test,
// so a stored empty name counts as damage.
bool ValidName(std::u16string_view name) {
  if (name.empty() || name.size() > kSaveContainerNameMax) return false;
  return name.find(u'\0') == std::u16string_view::npos;
}

// The root as a console path ending in one backslash ("U:\").
std::string RootPrefix(std::string_view root) {
  // Trailing slashes go first, so "U:", "U:\" and "U:/" all give the same prefix.
  std::string out(root);
  while (!out.empty() && (out.back() == '\\' || out.back() == '/')) out.pop_back();
  out += '\\';
  return out;
}

// Writes every number low byte first by shifting, so the layout does not depend on the host; a
// length of 3 is stored as 3, 0. The name must already have passed ValidName.
std::vector<uint8_t> EncodeMetadata(const SaveContainerInfo& info) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  auto put32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(info.sequence);
  put32(info.flags);
  const auto units = static_cast<uint16_t>(info.displayName.size());
  out.push_back(static_cast<uint8_t>(units));
  out.push_back(static_cast<uint8_t>(units >> 8));
  for (char16_t c : info.displayName) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// Fields are filled in as they are decoded, so `info` may be partly overwritten when this returns
// false.
bool DecodeMetadata(const std::vector<uint8_t>& bytes, SaveContainerInfo* info) {
  if (bytes.size() < kMetadataHeader || !std::equal(kMagic, kMagic + 4, bytes.begin())) return false;
  auto get32 = [&bytes](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return v;
  };
  info->sequence = get32(4);
  info->flags = get32(8);
  const size_t units = bytes[12] | (static_cast<size_t>(bytes[13]) << 8);
  // The size must match exactly: a length of 3 needs 20 bytes, and both a cut-off name and
  // trailing bytes are refused. This also keeps the loop below inside the buffer.
  if (bytes.size() != kMetadataHeader + 2 * units) return false;
  info->displayName.clear();
  for (size_t i = 0; i < units; ++i) {
    info->displayName.push_back(
        static_cast<char16_t>(bytes[kMetadataHeader + 2 * i] | (bytes[kMetadataHeader + 2 * i + 1] << 8)));
  }
  return ValidName(info->displayName);
}

// Reads a container's metadata; `reason` (when given) says why it failed.
bool ReadMetadata(const fs::path& folder, SaveContainerInfo* info, std::string* reason = nullptr) {
  auto fail = [reason](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  std::error_code ec;
  const fs::path file = folder / kSaveContainerMetadataName;
  const fs::file_status st = fs::symlink_status(file, ec);
  if (ec || !fs::exists(st)) return fail("its metadata file is missing");
  if (!fs::is_regular_file(st)) return fail("its metadata is not a plain file");
  const auto size = fs::file_size(file, ec);
  // The limit also bounds the buffer allocated below, whatever the file claims to hold.
  if (ec || size > kMetadataMax) return fail("its metadata file has the wrong size");
  // O_NOFOLLOW makes the open fail if a link has taken the file's place since the check above.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail("its metadata cannot be read: " + DescribeFileError(errno));
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t done = 0;
  // A read may return less than asked, so this goes on until the buffer is full. An early end of
  // file leaves `done` short, which the check after the loop reports.
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != bytes.size()) return fail("its metadata cannot be read");
  if (!DecodeMetadata(bytes, info)) return fail("its metadata is damaged");
  return true;
}

// Only uppercase digits count, matching what HexName prints: "0000000A" passes, "0000000a" does
// not.
bool IsContainerFolderName(const std::string& name) {
  if (name.size() != 8) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Every container under the root, in creation order. False when the root is
// not a mapped folder.
bool ListContainers(std::string_view root, std::vector<SaveContainerInfo>* out) {
  out->clear();
  const std::string prefix = RootPrefix(root);
  const ResolvedPath resolved = Drives().Resolve(prefix);
  if (!resolved.ok) return false;
  std::error_code ec;
  fs::directory_iterator it(resolved.host, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code e2;
    if (!fs::is_directory(it->symlink_status(e2))) continue;  // plain files and links are not containers
    SaveContainerInfo info;
    if (!ReadMetadata(it->path(), &info)) continue;
    info.directoryName = it->path().filename().string();
    info.directoryPath = prefix + info.directoryName + "\\";
    out->push_back(std::move(info));
  }
  // Directory iteration has no set order. Equal sequence numbers fall back to the folder name, so
  // the result is the same on each scan.
  std::stable_sort(out->begin(), out->end(), [](const SaveContainerInfo& a, const SaveContainerInfo& b) {
    return a.sequence != b.sequence ? a.sequence < b.sequence : a.directoryName < b.directoryName;
  });
  return true;
}

std::string HexName(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

}  // namespace

bool CreateSaveContainer(std::string_view root, std::u16string_view displayName, SaveContainerMode mode,
                         uint32_t flags, std::string* path, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!ValidName(displayName)) return fail("the name cannot be a container name");
  std::vector<SaveContainerInfo> all;
  if (!ListContainers(root, &all)) return fail("the save storage cannot be read");
  for (const SaveContainerInfo& info : all) {
    // An existing container is returned with its stored flags; `flags` applies only to a new one.
    // This comes before the read-only check, so opening works on a read-only drive.
    if (info.displayName == displayName) {
      if (mode == SaveContainerMode::kCreateNew) return fail("a container of that name exists");
      if (path) *path = info.directoryPath;
      return true;
    }
  }
  if (mode == SaveContainerMode::kOpenExisting) return fail("there is no container of that name");

  const std::string prefix = RootPrefix(root);
  const ResolvedPath resolvedRoot = Drives().Resolve(prefix);
  if (!resolvedRoot.ok) return fail("the save storage is not mapped");
  if (Drives().IsReadOnly(resolvedRoot.drive)) return fail(DescribeFileError(EROFS));
  // Numbering goes on from the highest readable container: 1, 2 and 5 lead to 6, and an empty root
  // to 1.
  uint32_t sequence = 0;
  for (const SaveContainerInfo& info : all) sequence = std::max(sequence, info.sequence);
  // A folder left without metadata keeps its number; take the next free one.
  std::string name;
  for (int tries = 0; tries < 1000; ++tries) {
    if (sequence == 0xFFFFFFFFu) return fail("no container number is left");
    ++sequence;
    name = HexName(sequence);
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link makes the name taken.
    if (!fs::exists(fs::symlink_status(fs::path(resolvedRoot.host) / name, ec))) break;
    name.clear();
  }
  if (name.empty()) return fail("no container number is left");
  const fs::path folder = fs::path(resolvedRoot.host) / name;
  // mkdir fails if the name already exists, so a folder that appeared since the probe is never
  // taken over.
  if (::mkdir(folder.c_str(), S_IRWXU) != 0) return fail("cannot make its folder: " + DescribeFileError(errno));

  SaveContainerInfo info;
  info.sequence = sequence;
  info.flags = flags;
  info.displayName.assign(displayName);
  const std::vector<uint8_t> meta = EncodeMetadata(info);
  const std::string folderPath = prefix + name + "\\";
  std::string why;
  if (!WriteSaveFile(folderPath + kSaveContainerMetadataName, meta.data(), static_cast<uint32_t>(meta.size()),
                     &why)) {
    // Without this the failed attempt would leave a folder that keeps its number. The removal's
    // own error is dropped in favour of the write's.
    std::error_code ec;
    fs::remove_all(folder, ec);
    return fail("cannot write its metadata: " + why);
  }
  if (path) *path = folderPath;
  return true;
}

bool DeleteSaveContainer(std::string_view root, std::u16string_view displayName) {
  if (!ValidName(displayName)) return false;
  std::vector<SaveContainerInfo> all;
  if (!ListContainers(root, &all)) return false;
  for (const SaveContainerInfo& info : all) {
    if (info.displayName != displayName) continue;
    const ResolvedPath resolved = Drives().Resolve(info.directoryPath);
    if (!resolved.ok || Drives().IsReadOnly(resolved.drive)) return false;
    std::error_code ec;
    // Takes the folder with everything in it; on an error, part of it may already be gone.
    fs::remove_all(resolved.host, ec);
    return !ec;
  }
  return false;
}

SaveContainerFind FindFirstSaveContainer(std::string_view root, SaveContainerInfo* info) {
  Search search;
  // On failure or an empty root no search is stored, so there is no handle to close.
  if (!info || !ListContainers(root, &search.results) || search.results.empty()) {
    return kInvalidSaveContainerFind;
  }
  *info = search.results[0];
  search.next = 1;
  // Steps past the invalid value when the counter reaches it, so a successful search never returns
  // it.
  if (g_next_find == kInvalidSaveContainerFind) ++g_next_find;
  const SaveContainerFind handle = g_next_find++;
  Searches()[handle] = std::move(search);
  return handle;
}

// Running out of results does not end the search; its entry stays until CloseSaveContainerFind.
bool FindNextSaveContainer(SaveContainerFind find, SaveContainerInfo* info) {
  auto it = Searches().find(find);
  if (it == Searches().end() || !info || it->second.next >= it->second.results.size()) return false;
  *info = it->second.results[it->second.next++];
  return true;
}

bool CloseSaveContainerFind(SaveContainerFind find) { return Searches().erase(find) == 1; }

namespace {

// The folders under the root named like containers (eight hex digits), as
// host paths in name order.
std::vector<fs::path> ContainerFolders(const std::string& prefix) {
  std::vector<fs::path> out;
  const ResolvedPath resolved = Drives().Resolve(prefix);
  if (!resolved.ok) return out;
  std::error_code ec;
  for (fs::directory_iterator it(resolved.host, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (fs::is_directory(it->symlink_status(e2)) && IsContainerFolderName(it->path().filename().string())) {
      out.push_back(it->path());
    }
  }
  // Names are fixed-width uppercase hex, so name order is also number order: "00000009" comes
  // before "0000000A".
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// An unmapped root gives an empty list, the same as a root with nothing unreadable.
std::vector<UnreadableSaveContainer> FindUnreadableSaveContainers(std::string_view root) {
  std::vector<UnreadableSaveContainer> out;
  const std::string prefix = RootPrefix(root);
  for (const fs::path& folder : ContainerFolders(prefix)) {
    SaveContainerInfo info;
    std::string reason;
    if (!ReadMetadata(folder, &info, &reason)) {
      out.push_back({prefix + folder.filename().string() + "\\", reason});
    }
  }
  return out;
}

uint32_t CleanUpAfterStoppedRuns(std::string_view root) {
  const std::string prefix = RootPrefix(root);
  uint32_t removed = RemoveSaveTemporaryFiles(prefix);
  for (const fs::path& folder : ContainerFolders(prefix)) {
    // Temporary files must go before the emptiness test: a folder holding just one of them is then
    // empty and goes too, adding 2 to the count.
    removed += RemoveSaveTemporaryFiles(prefix + folder.filename().string() + "\\");
    // A folder without metadata that holds nothing is a container whose
    // making was stopped; anything else stays as it is.
    std::error_code ec;
    // rmdir refuses a folder that is not empty, so a file written after the test is kept.
    if (fs::is_empty(folder, ec) && !ec && ::rmdir(folder.c_str()) == 0) ++removed;
  }
  return removed;
}

uint64_t SaveStorageFreeBytes(std::string_view root) { return Files().GetDiskFreeSpace(root); }

}  // namespace platform
