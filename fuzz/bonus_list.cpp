// Feeds arbitrary bytes to the front end's list and text file readers as
// "bonus.dat", "battledrills.dat" and "credits.dat" in a mounted package:
// the lists never hold more than their 24 and 32 entries, every movie name
// ends inside its field, and the credits' lines stay inside the bytes read
// wherever the scroll stands.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "shell/bonus_movie_list.h"
#include "shell/credits_scroll.h"

namespace {

void CheckEntries(const BonusEntry& e) {
  if (std::memchr(e.movie, 0, sizeof e.movie) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  PackageEntry entries[3] = {
      {CrcString(0, "bonus.dat"), static_cast<uint32_t>(bytes.size()), bytes.data()},
      {CrcString(0, "battledrills.dat"), static_cast<uint32_t>(bytes.size()), bytes.data()},
      {CrcString(0, "credits.dat"), static_cast<uint32_t>(bytes.size()), bytes.data()},
  };
  PackageDirectory directory{3, entries};
  MountPackage(&directory);
  CBonusMovieList& list = CBonusMovieList::Get();
  list.Load("bonus.dat");
  CBattleDrillList& drills = CBattleDrillList::Get();
  drills.Load("battledrills.dat");
  CCreditsScroll& credits = CCreditsScroll::Get();
  LoadCreditsFile(credits);
  UnmountPackage(&directory);
  if (list.Count() > CBonusMovieList::kMaxEntries) std::abort();
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const BonusEntry& e = list.Entry(i);
    CheckEntries(e);
    if (list.Find(e.movie) < 0 || static_cast<uint32_t>(list.Find(e.movie)) > i) std::abort();
  }
  if (drills.Count() > CBattleDrillList::kMaxEntries) std::abort();
  for (uint32_t i = 0; i < drills.Count(); ++i) CheckEntries(drills.Entry(i));
  list.Find("chapter1bio");
  if (credits.HasText() && credits.size > size) std::abort();
  for (float at : {-480.0f, 0.0f, 7.5f, 200.0f, 100000.0f}) {
    credits.scroll = at;
    for (const CreditsDrawLine& line : LayOutCreditsLines(credits, 9))
      if (line.line >= credits.line_count) std::abort();
  }
  list.Clear();
  drills.Clear();
  FreeCreditsText(credits);
  return 0;
}
