// Reads untrusted bytes as the online service's search results and
// statistics rows: every record is read in bounds, the results taken into a
// search stay within its capacity with terminated names, and a row's name
// is held to 16 characters and terminated.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "online/match_search.h"
#include "online/stats_board.h"
#include "platform/online/match_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace online_wire;
  Reader r(data, size);
  const uint8_t what = r.U8();
  if (what % 2 == 0) {
    const uint16_t count = r.U16();
    std::vector<SessionRecord> records;
    for (uint16_t i = 0; i < count && r.ok() && records.size() < 64; ++i) {
      SessionRecord s;
      if (!ReadSessionRecord(r, s, true)) break;
      if (s.attributes.size() > kSessionAttributes || s.quality.size() > kMaxQualityReply) std::abort();
      for (const Attribute& a : s.attributes)
        if (a.text.size() > kMaxAttributeChars) std::abort();
      records.push_back(std::move(s));
    }
    static CMatchSearch search(CMatchSearch::kQuickMatch);
    search.TakeResults(records);
    search.Cancel();
    if (search.result_count > search.capacity) std::abort();
    for (uint32_t i = 0; i < CMatchSearch::kMaxResults; ++i)
      if (search.results[i].name[MatchResult::kNameChars] != 0) std::abort();
  } else {
    const uint16_t rows = r.U16();
    for (uint16_t i = 0; i < rows && r.ok() && i < 128; ++i) {
      std::vector<StatValue> row;
      if (!ReadStatRow(r, row)) break;
      if (row.size() != kStatValues) std::abort();
      CStatsBoard::Row filled;
      CStatsBoard::FillRow(filled, row);
      if (filled.name[CStatsBoard::kNameChars] != 0) std::abort();
    }
  }
  return 0;
}
