// Feeds arbitrary bytes to the bonus-movie list reader as "bonus.dat" in a
// mounted package: the list never holds more than its 24 entries and every
// movie name ends inside its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "shell/bonus_movie_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  PackageEntry entry{CrcString(0, "bonus.dat"), static_cast<uint32_t>(bytes.size()), bytes.data()};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  CBonusMovieList& list = CBonusMovieList::Get();
  list.Load("bonus.dat");
  UnmountPackage(&directory);
  if (list.Count() > CBonusMovieList::kMaxEntries) std::abort();
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const BonusEntry& e = list.Entry(i);
    if (std::memchr(e.movie, 0, sizeof e.movie) == nullptr) std::abort();
    if (list.Find(e.movie) < 0 || static_cast<uint32_t>(list.Find(e.movie)) > i) std::abort();
  }
  list.Find("chapter1bio");
  list.Clear();
  return 0;
}
