#pragma once
// Save-game containers: the platform's grouping of a title's save files under
// a storage root ("U:\"). Each container has a display name (wide text, at most
// 127 code units) and a folder whose name the storage chooses (a sequence
// number in eight hex digits, never derived from the display name), so what a
// player types never becomes a path. The display name, the creation sequence
// and the flags live in the metadata file ".container" inside the folder.
//
// Display names match exactly, code unit by code unit. Enumeration returns the
// containers in creation order; plain files under the root and folders without
// valid metadata are not containers and are skipped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class SaveContainerMode : uint32_t {
  kCreateNew = 0,     // fails when a container of that name exists
  kOpenExisting = 1,  // fails when none exists
  kOpenOrCreate = 2,
};

// Creation flag: the platform should not offer the container for copying.
inline constexpr uint32_t kSaveContainerNoCopy = 1;

// Display names hold at most this many code units before the terminator.
inline constexpr size_t kSaveContainerNameMax = 127;

// Name of the metadata file inside each container folder.
inline constexpr const char* kSaveContainerMetadataName = ".container";

struct SaveContainerInfo {
  std::string directoryName;  // the folder's name ("0000000C")
  std::string directoryPath;  // the folder as a console path with a trailing backslash
  std::u16string displayName;
  uint32_t flags = 0;
  uint32_t sequence = 0;  // creation order
};

// Finds or creates the container named `displayName` under `root` ("U:\")
// and stores its folder path (e.g. "U:\00000003\") in `path`. The flags are
// stored when the container is created; opening an existing one ignores them.
// False for an empty or over-long name, an unmapped or read-only root, or when
// the mode's condition fails; `error` (when given) then says why.
bool CreateSaveContainer(std::string_view root, std::u16string_view displayName, SaveContainerMode mode,
                         uint32_t flags, std::string* path, std::string* error = nullptr);

// Deletes the container and every file in it. False when there is none.
bool DeleteSaveContainer(std::string_view root, std::u16string_view displayName);

using SaveContainerFind = uint32_t;
inline constexpr SaveContainerFind kInvalidSaveContainerFind = 0;

// Enumeration over a snapshot of the containers taken by FindFirst.
SaveContainerFind FindFirstSaveContainer(std::string_view root, SaveContainerInfo* info);
bool FindNextSaveContainer(SaveContainerFind find, SaveContainerInfo* info);
bool CloseSaveContainerFind(SaveContainerFind find);

// A folder under the root that looks like a container (eight hex digits) but
// whose metadata is missing or damaged; enumeration skips it and nothing
// deletes or reuses it.
struct UnreadableSaveContainer {
  std::string directoryPath;  // console path with a trailing backslash
  std::string reason;
};
std::vector<UnreadableSaveContainer> FindUnreadableSaveContainers(std::string_view root);

// Work left by runs that were stopped in the middle of a save: deletes the
// temporary files in the storage folder and in every container folder, and
// container folders that were made but never got their metadata and hold
// nothing. Call only while holding the storage's lock (save_root_lock.h).
// Returns the files and folders removed.
uint32_t CleanUpAfterStoppedRuns(std::string_view root);

// Bytes free to the caller on the drive of `root` (the drive's quota when it
// has one, else the host's free space); 0 when that cannot be found.
uint64_t SaveStorageFreeBytes(std::string_view root);

}  // namespace platform
