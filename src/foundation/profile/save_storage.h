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

// Whether this run uses the save storage. Without a usable signature key, or
// while another copy of the game holds the storage, the run touches none of
// it: containers are neither found, read, made nor written, and every save
// fails. The reason is said once, when the storage is turned off.
bool IsSaveStorageOn();
const std::string& SaveStorageOffReason();
void TurnSaveStorageOff(const std::string& why);
// Back to a usable storage (tests, and each program start).
void TurnSaveStorageOn();

// Reads at most `capacity` bytes of the file into `buffer` and stores the count
// in `size`. False without a path or buffer, or when the file does not open (a
// failed open on the disc "D:" calls the disk-error handler); `error` (when
// given) then says why ("missing" for a file that does not exist).
bool ReadWholeFile(const char* path, void* buffer, uint32_t capacity, uint32_t* size,
                   std::string* error = nullptr);
// Writes the file whole, replacing an old one in one step; true when every
// byte was written. A failed save is logged with the file and the reason.
bool WriteWholeFile(const char* path, const void* data, uint32_t size);
// The host file behind a console path, for messages (the console path itself
// when it cannot be mapped).
std::string HostPathOf(const std::string& path);

enum SaveGameMode : uint32_t {
  kSaveGameCreateNew = 0,
  kSaveGameOpenExisting = 1,
  kSaveGameOpenOrCreate = 2,  // any other value acts like this one
};

// Opens or creates the container with that display name; `path` receives its
// folder ending in a backslash. The no-copy flag counts only on creation. A
// container that cannot be made is logged; `error` (when given) says why the
// call failed.
bool OpenSaveGame(const char* root, const char16_t* displayName, uint32_t mode, bool noCopy,
                  std::string* path, std::string* error = nullptr);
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

// The file that stores a saved game or carry-over file of a profile's lists:
// those lists find their names without regard to case, so the file's name is
// the listed name in lower case (ASCII letters).
std::string SavedGameFileName(const char* listedName);

// Deletes a file from the container of the record's profile.
bool DeleteContainerFile(const ProfileRecord& record, const char* fileName);
bool DeleteContainerFileW(const char16_t* fileName, const ProfileRecord& record);
