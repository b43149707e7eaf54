/*
 * Gates a named file's reading on shell state, then mounted packages.
 */
#include "shell/front_end_files.h"

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "shell/shell_state.h"

bool ShouldReadFrontEndFile(const char* name) {
  if (name == nullptr) return false;
  // An active shell skips the lookup, so unmounted names pass too.
  if (CShellState::Get().IsActive()) return true;
  return FindMountedEntry(CrcString(0, name)) != nullptr;
}
