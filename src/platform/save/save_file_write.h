#pragma once
// Whole-file writes for save storage. The bytes go to a temporary file beside
// the target, which then replaces the target in one step, so a reader sees
// the old file or the new one, never a torn write. The file ends up readable
// and writable by its owner only.
#include <cstdint>
#include <string_view>

namespace platform {

// Writes data[0, size) as the file `path` (a console path on a writable
// drive), replacing any old file. False when the path is refused, a step
// fails or the platform wrote fewer bytes; the old file is then unchanged.
bool WriteSaveFile(std::string_view path, const void* data, uint32_t size);

}  // namespace platform
