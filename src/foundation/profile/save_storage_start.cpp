/*
 * Decides at program start whether this run may use the save storage. The steps depend on their
 * order: prove that a key works, take the lock, clear leftovers, then compare the key identity
 * file with a signature computed now. Where that file is missing or damaged, the settings file
 * decides instead, and only then is a new identity written. Each failure turns the storage off
 * with a reason, and a lock already taken is released again.
 */
#include "foundation/profile/save_storage_start.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/debug/log.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/save_storage.h"
#include "platform/save/save_containers.h"
#include "platform/save/save_root_lock.h"
#include "platform/signature/signature_service.h"

namespace {

constexpr const char kKeyIdText[] = "save storage key identity";

std::string KeyIdPath() { return std::string(kSaveRoot) + kSaveKeyIdFileName; }

// Whether the storage's settings file is there, whole, and does not verify
// under the key in use: then the storage was signed with another key.
bool SettingsSignedWithAnotherKey() {
  SaveGameEntry entry;
  const SaveGameFind find = FindFirstSaveGame(kSaveRoot, &entry);
  // An empty storage has nothing signed with another key, so a new identity may be written to it.
  if (find == kNoSaveGameFind) return false;
  bool other = false;
  do {
    // In a do-while loop `continue` goes to the condition, so the next container is fetched and
    // not the same one again.
    if (std::u16string_view(entry.displayName) != kSettingsContainerName) continue;
    // The extra byte lets a file that is too long show up as a wrong size instead of passing as a
    // whole one.
    uint8_t image[CProfileManager::kSettingsFileSize + 1];
    uint32_t size = 0;
    // Only a file of the exact size with a wrong signature counts as foreign. An unreadable, short
    // or long one is taken for damage and gives false. The signature comes first in the image and
    // covers the bytes after it.
    other = ReadWholeFile(entry.settingsPath.c_str(), image, sizeof image, &size) &&
            size == CProfileManager::kSettingsFileSize &&
            !ContentSignatureMatches(image, image + kContentSignatureBytes, size - kContentSignatureBytes);
    break;
  } while (FindNextSaveGame(find, &entry));
  CloseSaveGameFind(find);
  return other;
}

void TurnOffForAnotherKey(platform::SaveRootLock& lock) {
  // This run will not use the storage, so the lock is given up for another that may.
  lock.Release();
  TurnSaveStorageOff("the saved data in '" + HostPathOf(kSaveRoot) +
                     "' was signed with another key; it is left as it is (start with the key it was made with "
                     "to use it)");
}

}  // namespace

bool StartSaveStorage(platform::SaveRootLock& lock) {
  if (!IsSaveStorageOn()) return false;
  uint8_t id[kContentSignatureBytes];
  // The text is signed without its terminator. Changing the text or this length would make each
  // stored identity look like that of another key.
  if (!ComputeContentSignature(kKeyIdText, sizeof kKeyIdText - 1, id)) {
    TurnSaveStorageOff("there is no usable signature key");
    return false;
  }

  std::string error;
  switch (lock.Acquire(kSaveRoot, &error)) {
    case platform::SaveRootLock::Result::kLocked:
      break;
    case platform::SaveRootLock::Result::kInUse:
      TurnSaveStorageOff(error);
      return false;
    case platform::SaveRootLock::Result::kFailed:
      TurnSaveStorageOff("the save storage cannot be used: " + error);
      return false;
  }

  // Must come after the lock is held: before that, the unfinished files could belong to a copy of
  // the game that is still writing them.
  if (const uint32_t removed = platform::CleanUpAfterStoppedRuns(kSaveRoot)) {
    LOG_INFO(logcat::kApp, "removed %u unfinished files and folders of an earlier run from the save storage",
             removed);
  }

  const std::string path = KeyIdPath();
  uint8_t stored[kContentSignatureBytes + 1];
  uint32_t size = 0;
  std::string why;
  if (ReadWholeFile(path.c_str(), stored, sizeof stored, &size, &why)) {
    if (size == sizeof id && platform::SignaturesMatch(stored, id, sizeof id)) return true;
    // A full-length identity that differs means another key, while any other length means damage
    // and goes on to the settings check.
    if (size == sizeof id) {
      TurnOffForAnotherKey(lock);
      return false;
    }
    LOG_WARN(logcat::kApp, "the key identity '%s' is damaged; it is written again", HostPathOf(path).c_str());
  } else if (why != "missing") {
    LOG_WARN(logcat::kApp, "the key identity '%s' %s; it is written again", HostPathOf(path).c_str(),
             why.c_str());
  }
  // Without an identity (a storage older than it, or one whose identity was
  // lost) the settings file tells: a whole one that does not verify was
  // signed with another key.
  if (SettingsSignedWithAnotherKey()) {
    TurnOffForAnotherKey(lock);
    return false;
  }
  // The identity is written only after the settings check; writing it earlier would mark files of
  // another key as belonging to this one.
  if (!WriteWholeFile(path.c_str(), id, sizeof id)) {
    lock.Release();
    TurnSaveStorageOff("the save storage '" + HostPathOf(kSaveRoot) + "' cannot be written");
    return false;
  }
  return true;
}
