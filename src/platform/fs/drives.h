#pragma once
// The console's drive letters mapped to host folders.
//
// "D:" is the read-only disc (the game's data root), "U:" the save storage,
// "T:" downloaded content and "Z:" the utility cache. A console path is a
// drive letter, a colon and components separated by backslashes or slashes.
// Components are matched without regard to case: when the exact name does not
// exist, the directory is scanned for a name that differs only in case. The
// save storage "U:" is the exception: its names are made by the storage layer
// and two stored names that differ only in case are two files, so there names
// match exactly. A path
// that would leave its root ("..", a host-absolute path, a colon inside a
// component, an unknown drive, a symbolic link pointing outside) is refused.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct ResolvedPath {
  bool ok = false;
  char drive = 0;        // upper-case drive letter when ok
  std::string host;      // host path when ok
  std::string error;     // why the path was refused when not ok
};

class DriveMap {
 public:
  DriveMap();

  // Maps `drive` (a letter, any case) to the host folder `hostRoot`.
  void SetRoot(char drive, const std::string& hostRoot);
  void ClearRoot(char drive);
  // Removes every mapping and restores the default attributes.
  void Reset();
  bool HasRoot(char drive) const;
  std::string Root(char drive) const;

  // "D:" starts read-only; a development overlay may lift it.
  void SetReadOnly(char drive, bool readOnly);
  bool IsReadOnly(char drive) const;

  // Names on the drive match exactly ("U:" starts so), not without regard to case.
  void SetExactCase(char drive, bool exact);
  bool IsExactCase(char drive) const;

  // Sector size reported for the drive root (2048 for "D:", 512 otherwise).
  void SetSectorSize(char drive, uint32_t bytes);
  uint32_t SectorSize(char drive) const;

  // Space the drive offers: 0 means the host's free space; otherwise the
  // quota minus the bytes of the files below the root.
  void SetQuota(char drive, uint64_t bytes);
  uint64_t Quota(char drive) const;

  // Maps a console path to a host path (see the file comment).
  ResolvedPath Resolve(std::string_view path) const;

 private:
  struct Drive {
    std::string root;
    bool mapped = false;
    bool readOnly = false;
    uint32_t sectorSize = 512;
    uint64_t quota = 0;
    bool exactCase = false;
  };
  static int Index(char drive);
  Drive drives_[26];
};

// The program's one drive map.
DriveMap& Drives();

// Upper-case drive letter of a console path ("d:\x" gives 'D'), or 0.
char DriveOf(std::string_view path);

}  // namespace platform
