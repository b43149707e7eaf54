/*
 * Turns console paths into host paths through a table of 26 drive slots, one per letter. Index
 * converts a letter to its slot for the setters and getters, so letter case does not matter and a
 * non-letter is ignored or answered with a default. Resolve does the main work: it splits the
 * path, follows the components on the host from the drive's root, and checks the result against
 * that root once links are resolved. A drive needs a root before it resolves anything.
 */
#include "platform/fs/drives.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Converts ASCII letters only, so other bytes, such as those of accented letters in UTF-8, must be
// identical to match.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

ResolvedPath Refuse(std::string why) {
  ResolvedPath r;
  r.error = std::move(why);
  return r;
}

// Whether `path` lies at or below `root` (both canonical).
bool IsBeneath(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  // Comparing whole components keeps "/data2" from counting as below "/data", which a plain string
  // prefix test would accept.
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // trailing separator of the root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

DriveMap::DriveMap() { Reset(); }

int DriveMap::Index(char drive) {
  const char d = Upper(drive);
  return (d >= 'A' && d <= 'Z') ? d - 'A' : -1;
}

void DriveMap::Reset() {
  for (auto& d : drives_) d = Drive{};
  drives_['D' - 'A'].readOnly = true;
  drives_['D' - 'A'].sectorSize = 2048;
  drives_['U' - 'A'].exactCase = true;
}

void DriveMap::SetRoot(char drive, const std::string& hostRoot) {
  const int i = Index(drive);
  if (i < 0) return;
  drives_[i].root = hostRoot;
  drives_[i].mapped = true;
}

// Only the mapping goes away; the read-only flag, sector size, quota and case rule stay for the
// next root.
void DriveMap::ClearRoot(char drive) {
  const int i = Index(drive);
  if (i < 0) return;
  drives_[i].root.clear();
  drives_[i].mapped = false;
}

bool DriveMap::HasRoot(char drive) const {
  const int i = Index(drive);
  return i >= 0 && drives_[i].mapped;
}

std::string DriveMap::Root(char drive) const {
  const int i = Index(drive);
  return i >= 0 ? drives_[i].root : std::string();
}

void DriveMap::SetReadOnly(char drive, bool readOnly) {
  const int i = Index(drive);
  if (i >= 0) drives_[i].readOnly = readOnly;
}

bool DriveMap::IsReadOnly(char drive) const {
  const int i = Index(drive);
  return i >= 0 && drives_[i].readOnly;
}

void DriveMap::SetSectorSize(char drive, uint32_t bytes) {
  const int i = Index(drive);
  if (i >= 0 && bytes != 0) drives_[i].sectorSize = bytes;
}

uint32_t DriveMap::SectorSize(char drive) const {
  const int i = Index(drive);
  return i >= 0 ? drives_[i].sectorSize : 512;
}

void DriveMap::SetQuota(char drive, uint64_t bytes) {
  const int i = Index(drive);
  if (i >= 0) drives_[i].quota = bytes;
}

void DriveMap::SetExactCase(char drive, bool exact) {
  const int i = Index(drive);
  if (i >= 0) drives_[i].exactCase = exact;
}

bool DriveMap::IsExactCase(char drive) const {
  const int i = Index(drive);
  return i >= 0 && drives_[i].exactCase;
}

uint64_t DriveMap::Quota(char drive) const {
  const int i = Index(drive);
  return i >= 0 ? drives_[i].quota : 0;
}

ResolvedPath DriveMap::Resolve(std::string_view path) const {
  if (path.size() < 2 || path[1] != ':') return Refuse("no drive letter in path");
  const int index = Index(path[0]);
  if (index < 0) return Refuse("bad drive letter");
  const Drive& drive = drives_[index];
  if (!drive.mapped) return Refuse(std::string("drive ") + Upper(path[0]) + ": is not mapped");

  // Split into components; empty ones (doubled separators) and "." are dropped.
  std::vector<std::string_view> parts;
  size_t start = 2;
  // Runs one step past the last character so that the end of the path closes the final component
  // as a separator does. "D:\a\\b" yields "a" and "b"; "D:" yields none and resolves to the root.
  for (size_t i = 2; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      std::string_view part = path.substr(start, i - start);
      start = i + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") return Refuse("path leaves its drive");
      for (char c : part) {
        if (c == '\0') return Refuse("NUL in path");
        if (c == ':') return Refuse("drive inside path");
      }
      parts.push_back(part);
    }
  }

  std::error_code ec;
  fs::path current(drive.root);
  bool scanning = !drive.exactCase;  // false once a component does not exist
  for (std::string_view part : parts) {
    fs::path exact = current / std::string(part);
    // symlink_status looks at the entry itself, so a link counts as existing even when its target
    // is missing.
    if (scanning && fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) {
      current = std::move(exact);
      continue;
    }
    ec.clear();
    std::string found;
    if (scanning && fs::is_directory(current, ec)) {
      // Several names may differ only in case: take the smallest, so the
      // result does not depend on the host's listing order.
      for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // For "save.dat" with "Save.dat" and "SAVE.DAT" on disk, "SAVE.DAT" wins because
        // upper-case letters sort first.
        if (EqualNoCase(name, part) && (found.empty() || name < found)) found = name;
      }
    }
    ec.clear();
    if (found.empty()) {
      // Nothing can exist below a missing component, so the rest is appended as spelled. This lets
      // the path of a file that is yet to be created resolve.
      scanning = false;
      current /= std::string(part);
    } else {
      current /= found;
    }
  }

  // Symbolic links below the root must not lead out of it.
  const fs::path root = fs::weakly_canonical(fs::path(drive.root), ec);
  if (ec) return Refuse("drive root cannot be resolved");
  // weakly_canonical resolves the part that exists and keeps the missing tail, so paths of new
  // files can be checked too.
  const fs::path real = fs::weakly_canonical(current, ec);
  if (ec || !IsBeneath(real, root)) return Refuse("path leaves its drive");

  ResolvedPath r;
  r.ok = true;
  r.drive = Upper(path[0]);
  // The path as walked is returned, not the link-resolved one used for the check.
  r.host = current.string();
  return r;
}

DriveMap& Drives() {
  static DriveMap map;
  return map;
}

char DriveOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  const char d = Upper(path[0]);
  return (d >= 'A' && d <= 'Z') ? d : 0;
}

}  // namespace platform
