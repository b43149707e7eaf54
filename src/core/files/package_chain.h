#pragma once
// Mounted packages: directories of files held in memory, searched by name
// hash. The chain is ordered by mounting; a directory mounted earlier wins
// over a later one for the same hash. Streams opened from a directory read its
// memory directly, so a directory must not be unmounted or compacted while
// such a stream is open.
#include <cstdint>

// One file of a directory. A hash of 0 marks an entry that was given up.
struct PackageEntry {
  uint32_t nameHash = 0;  // CrcString of the file name
  uint32_t size = 0;      // bytes
  uint8_t* data = nullptr;
};

// A directory: `count` entries. A negative count is read as none.
struct PackageDirectory {
  int32_t count = 0;
  PackageEntry* entries = nullptr;
};

// Appends the directory at the tail of the chain.
void MountPackage(PackageDirectory* directory);
// Removes the first chain node holding the directory; nothing when absent.
void UnmountPackage(PackageDirectory* directory);
// Empties the chain (program exit).
void UnmountAllPackages();
// Number of mounted directories.
int MountedPackageCount();

// First entry of the directory with the hash, or null (hash 0 never matches).
PackageEntry* FindPackageEntry(PackageDirectory* directory, uint32_t nameHash);
// First entry with the hash in the chain, walking from its head.
PackageEntry* FindMountedEntry(uint32_t nameHash);
// Sets to 0 the hash of every entry that carries it.
void ForgetPackageEntry(PackageDirectory* directory, uint32_t nameHash);
// Removes given-up entries and slides the data of the others down, each to a
// 16-byte boundary from the first entry's data; returns the address just past
// the last file. Entries whose data are not in ascending, non-overlapping
// order are left where they are (only given-up entries are removed).
uint8_t* PackageDirectoryCompact(PackageDirectory* directory);
