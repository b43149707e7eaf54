#pragma once
// Whole-file writes for save storage. The bytes go to a temporary file of a
// name of its own beside the target (".tmp-<name>.<8 hex digits>"), are
// flushed to the storage device, and the temporary file then replaces the
// target in one step; the folder is flushed after the rename. A reader, a
// second writer or a power cut therefore sees the old file or the new one,
// never a torn or empty one. The file ends up readable and writable by its
// owner only.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Writes data[0, size) as the file `path` (a console path on a writable
// drive), replacing any old file. False when the path is refused, a step
// fails or the platform wrote fewer bytes; the old file is then unchanged,
// no temporary file stays behind and `error` (when given) says why.
bool WriteSaveFile(std::string_view path, const void* data, uint32_t size, std::string* error = nullptr);

// Renames the file `from` to `to` (console paths in one folder), replacing
// any file of that name, and flushes the folder. False, with `error` set, when
// either path is refused or the rename fails.
bool MoveSaveFile(std::string_view from, std::string_view to, std::string* error = nullptr);

// Whether a file name is one of the temporary names above.
bool IsSaveTemporaryName(std::string_view name);

// Deletes the temporary files that runs which were stopped in the middle of a
// write left in `folder` (a console path); only safe while no other writer
// uses the folder. Returns the number deleted.
uint32_t RemoveSaveTemporaryFiles(std::string_view folder);

}  // namespace platform
