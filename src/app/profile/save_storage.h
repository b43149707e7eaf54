#pragma once
// The profile files' storage: whole-file reads and writes, the save
// containers under "U:\" with their display names, container file names and
// the free-space check.
#include <cstddef>
#include <cstdint>
#include <string>

class ProfileRecord;

inline constexpr const char* kSaveRoot = "U:\\";
// Paths, with the file name appended, hold at most this many characters.
inline constexpr size_t kMaxSavePath = 260;

// Reads at most `capacity` bytes of the file into `buffer` and stores the count
// in `size`. False without a path or buffer, or when the file does not open (a
// failed open on the disc "D:" calls the disk-error handler).
bool ReadWholeFile(const char* path, void* buffer, uint32_t capacity, uint32_t* size);
// Writes the file whole, replacing an old one in one step; true when every
// byte was written.
bool WriteWholeFile(const char* path, const void* data, uint32_t size);

enum SaveGameMode : uint32_t {
  kSaveGameCreateNew = 0,
  kSaveGameOpenExisting = 1,
  kSaveGameOpenOrCreate = 2,  // any other value acts like this one
};

// Opens or creates the container with that display name; `path` receives its
// folder ending in a backslash. The no-copy flag counts only on creation.
bool OpenSaveGame(const char* root, const char16_t* displayName, uint32_t mode, bool noCopy,
                  std::string* path);
bool DeleteSaveGame(const char* root, const char16_t* displayName);

// One container found by the enumeration.
struct SaveGameEntry {
  std::string directoryName;
  std::string directoryPath;
  char16_t displayName[128] = {};
  // The folder followed by the display name narrowed (the settings file's
  // path for the settings container).
  std::string settingsPath;
};

using SaveGameFind = uint32_t;
inline constexpr SaveGameFind kNoSaveGameFind = 0;
SaveGameFind FindFirstSaveGame(const char* root, SaveGameEntry* entry);
bool FindNextSaveGame(SaveGameFind find, SaveGameEntry* entry);
bool CloseSaveGameFind(SaveGameFind find);
// Deletes every container under the root.
void DeleteAllSaveGames(const char* root);

// Whether `needed` 16 KB blocks are free on "U:\"; otherwise `missing` gets
// the shortfall, at most 50,000.
bool CheckFreeBlocks(uint32_t needed, uint32_t* missing);

// The console path of a file of a container: the folder and the file name's
// stored form (see platform/save/save_file_name.h). False for an empty name or
// when the result would pass kMaxSavePath characters.
bool ContainerFilePath(const std::string& folder, const char* fileName, std::string* path);
// The narrow file name of a wide name: its UTF-8 form (so different names stay
// different), at most 260 bytes.
std::string NarrowSaveName(const char16_t* name);

// Deletes a file from the container of the record's profile.
bool DeleteContainerFile(const ProfileRecord& record, const char* fileName);
bool DeleteContainerFileW(const char16_t* fileName, const ProfileRecord& record);
