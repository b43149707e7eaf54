#include "platform/vm/read_only_images.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform::vm {
namespace {

// Whether an object's code or read-only data were patched at load time.
bool HasTextRelocations(const dl_phdr_info* info) {
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_DYNAMIC) continue;
    const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + header.p_vaddr);
    for (; entry->d_tag != DT_NULL; ++entry) {
      if (entry->d_tag == DT_TEXTREL) return true;
      if (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0) return true;
    }
  }
  return false;
}

struct PageRelease {
  uintptr_t page = 4096;
  size_t bytes = 0;
};

int ReleaseObject(dl_phdr_info* info, size_t, void* data) {
  auto& release = *static_cast<PageRelease*>(data);
  if (info->dlpi_phdr == nullptr || HasTextRelocations(info)) return 0;
  // The range the loader relocates and then makes read-only holds written
  // pages: never given back, whichever segment it lies in.
  uintptr_t relro_begin = 0, relro_end = 0;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_GNU_RELRO) continue;
    relro_begin = info->dlpi_addr + header.p_vaddr;
    relro_end = relro_begin + header.p_memsz;
  }
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || header.p_flags != PF_R || header.p_memsz != header.p_filesz) continue;
    // Whole pages inside the segment only: a page shared with a neighbour
    // stays.
    const uintptr_t start = info->dlpi_addr + header.p_vaddr;
    const uintptr_t begin = (start + release.page - 1) & ~(release.page - 1);
    const uintptr_t end = (start + header.p_memsz) & ~(release.page - 1);
    // A segment that holds part of the relocated range (no linker lays one
    // out so) stays whole.
    if (relro_end > relro_begin && relro_begin < start + header.p_memsz && relro_end > start) continue;
    if (end <= begin) continue;
    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0) release.bytes += end - begin;
  }
  return 0;
}

}  // namespace

size_t ReleaseReadOnlyImagePages() {
  PageRelease release;
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) release.page = static_cast<uintptr_t>(page);
  dl_iterate_phdr(ReleaseObject, &release);
  return release.bytes;
}

}  // namespace platform::vm
