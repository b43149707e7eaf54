// Feeds arbitrary bytes to the report list's snapshot read (pass 1, then
// pass 5 from where it ended): a read that does not fit is refused, and
// whatever it read keeps every text terminated within its capacity, every
// state known and the menu lines bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "rules/unit_reporting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CreateUnitReportingState();
  CReportList& list = CReportList::Get();
  list.Clear();
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  if (list.Serialize(stream, 1) && list.Serialize(stream, 5)) {
    for (const UnitReport& report : list.Reports()) {
      if (report.text[UnitReport::kTextCapacity - 1] != 0 || report.state > UnitReport::kPlayed) __builtin_trap();
    }
    list.UpdateReports();
    list.SelectNext();
    list.SelectPrevious();
  }
  list.Clear();
  return 0;
}
