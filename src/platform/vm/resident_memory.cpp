/*
 * Reads the process's own memory figures from the kernel's status file, opened afresh for each
 * query; 0 also stands for a figure that could not be read.
 */
#include "platform/vm/resident_memory.h"

#include <cstdio>
#include <cstring>

namespace platform::vm {
namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
size_t StatusKilobytes(const char* name) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  const size_t length = std::strlen(name);
  char line[256];
  size_t bytes = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    // The colon test keeps a name from matching a longer one that starts the same.
    if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
      unsigned long long kilobytes = 0;
      if (std::sscanf(line + length + 1, "%llu", &kilobytes) == 1)
        bytes = static_cast<size_t>(kilobytes) * 1024;
      break;
    }
  }
  std::fclose(status);
  return bytes;
}

}  // namespace

size_t ResidentBytes() { return StatusKilobytes("VmRSS"); }

size_t PeakResidentBytes() { return StatusKilobytes("VmHWM"); }

size_t ResidentAnonymousBytes() { return StatusKilobytes("RssAnon"); }

size_t ResidentFileBytes() { return StatusKilobytes("RssFile"); }

bool ResetPeakResident() {
  std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (refs == nullptr) return false;
  // Writing 5 makes the kernel set the peak back to the present resident size.
  const bool ok = std::fputs("5", refs) >= 0;
  // The text is buffered, so a refused write may show only when fclose flushes it.
  return std::fclose(refs) == 0 && ok;
}

}  // namespace platform::vm
