/*
 * Finds in-memory files by name hash through an ordered list of borrowed directory pointers;
 * nothing here frees a directory or its data. A lookup scans each directory from the front of the
 * list and stops at the first match. Forgetting an entry only zeroes its hash, which hides it from
 * lookups while its slot and bytes stay, until compaction drops the slot and closes the gaps.
 */
#include "core/files/package_chain.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/debug/log.h"

namespace {

// The chain lives for the whole program run.
std::vector<PackageDirectory*>& Chain() {
  static std::vector<PackageDirectory*> chain;
  return chain;
}

// Gives 0 for a null directory, a null entry array or a negative count, so the loops below need no
// checks of their own.
int32_t CountOf(const PackageDirectory* directory) {
  return (directory && directory->entries && directory->count > 0) ? directory->count : 0;
}

// Rounds up to a multiple of 16: 33 becomes 48, and 48 stays 48.
uintptr_t Round16(uintptr_t v) { return (v + 15) & ~uintptr_t{15}; }

}  // namespace

// Duplicates are kept, so a directory mounted twice needs two unmounts.
void MountPackage(PackageDirectory* directory) {
  if (directory) Chain().push_back(directory);
}

void UnmountPackage(PackageDirectory* directory) {
  auto& chain = Chain();
  const auto it = std::find(chain.begin(), chain.end(), directory);
  if (it != chain.end()) chain.erase(it);
}

void UnmountAllPackages() { Chain().clear(); }

int MountedPackageCount() { return static_cast<int>(Chain().size()); }

PackageEntry* FindPackageEntry(PackageDirectory* directory, uint32_t nameHash) {
  // Given-up entries carry hash 0, so a search for 0 would otherwise return one of them.
  if (nameHash == 0) return nullptr;
  const int32_t count = CountOf(directory);
  for (int32_t i = 0; i < count; ++i) {
    if (directory->entries[i].nameHash == nameHash) return &directory->entries[i];
  }
  return nullptr;
}

PackageEntry* FindMountedEntry(uint32_t nameHash) {
  for (PackageDirectory* directory : Chain()) {
    if (PackageEntry* entry = FindPackageEntry(directory, nameHash)) return entry;
  }
  return nullptr;
}

void ForgetPackageEntry(PackageDirectory* directory, uint32_t nameHash) {
  const int32_t count = CountOf(directory);
  for (int32_t i = 0; i < count; ++i) {
    if (directory->entries[i].nameHash == nameHash) directory->entries[i].nameHash = 0;
  }
}

uint8_t* PackageDirectoryCompact(PackageDirectory* directory) {
  int32_t count = CountOf(directory);
  if (count == 0) return nullptr;
  PackageEntry* entries = directory->entries;
  uint8_t* dest = entries[0].data;

  // Moving data down is safe only when the live files lie in ascending order
  // without overlapping and none starts before the first entry's data.
  bool ordered = dest != nullptr;
  uintptr_t previousEnd = reinterpret_cast<uintptr_t>(dest);
  for (int32_t i = 0; i < count && ordered; ++i) {
    if (entries[i].nameHash == 0) continue;
    const uintptr_t at = reinterpret_cast<uintptr_t>(entries[i].data);
    if (!entries[i].data || at < previousEnd) ordered = false;
    previousEnd = at + entries[i].size;
  }

  uint8_t* end = dest;
  int32_t i = 0;
  while (i < count) {
    PackageEntry& entry = entries[i];
    if (entry.nameHash == 0) {
      // The next entry now sits at index i, so i must not advance.
      std::memmove(&entries[i], &entries[i + 1], sizeof(PackageEntry) * static_cast<size_t>(count - i - 1));
      --count;
      continue;
    }
    if (ordered) {
      if (entry.data != dest) std::memmove(dest, entry.data, entry.size);
      entry.data = dest;
      // With dest at 0x1000 and a size of 100, the file ends at 0x1064 and the next one goes to
      // 0x1070.
      dest = reinterpret_cast<uint8_t*>(Round16(reinterpret_cast<uintptr_t>(dest) + entry.size));
      end = dest;
    } else if (entry.data) {
      uint8_t* fileEnd = reinterpret_cast<uint8_t*>(Round16(reinterpret_cast<uintptr_t>(entry.data) + entry.size));
      // Out of order, the last entry need not lie highest, so the largest rounded end is kept.
      if (!end || fileEnd > end) end = fileEnd;
    }
    ++i;
  }
  if (!ordered) LOG_WARN(logcat::kFiles, "package directory not in file order; data left in place");
  directory->count = count;
  return end;
}
