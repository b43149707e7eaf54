#pragma once
// The save storage at the start of a run.
namespace platform {
class SaveRootLock;
}

// Name of the file in the storage folder that identifies the signature key
// its files were signed with (a signature of a fixed text, not the key).
inline constexpr const char* kSaveKeyIdFileName = ".key-id";

// Makes the save storage "U:\" ready for this run, or turns it off with the
// reason (said once): without a usable signature key nothing is touched;
// otherwise the storage's lock is taken (and held by `lock`), what stopped
// runs left is removed, and the storage's key identity is checked, so that
// files signed with another key are reported as such and left alone instead
// of being taken for damaged. True when the storage is on.
bool StartSaveStorage(platform::SaveRootLock& lock);
