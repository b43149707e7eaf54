// Reads untrusted bytes as a block of report messages (9 bytes each: the
// kind, chosen from the first byte's low bit, 27 a report chosen or 28 a
// report announced, then the report id and the entity) applied to a list of
// three reports, as every console applies them: ids that name no report do
// nothing, entities without a core play no cinematic, every report keeps a
// known state, choosing removes none, and the teardown leaves nothing.
#include <cstdint>
#include <cstring>

#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/text/crc_string.h"
#include "net/game_message_kinds.h"
#include "net/game_message_queue.h"
#include "net/game_messages.h"
#include "rules/unit_reporting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  static const bool dispatcher = InitMessageDispatcher();
  (void)dispatcher;
  CreateUnitReportingState();
  CReportList& list = CReportList::Get();
  list.Clear();
  ReportOrder order;
  order.give_order = 1;
  order.group = CrcStringConst("fuzz_report_group");
  order.order = 5;
  uint32_t ids[3] = {
      list.AddReport(nullptr, CrcStringConst("fuzz_report_a"), CrcStringConst("fuzz_report_a_set"), true, {}, order,
                     CrcStringConst("fuzz_report_cinematic")),
      list.AddReport(nullptr, CrcStringConst("fuzz_report_b"), 0, false, {}, ReportOrder{}, 0),
      list.AddFactionReport(nullptr, CrcStringConst("fuzz_report_c"), CrcStringConst("fuzz_report_c_set"), false,
                            CrcStringConst("fuzz_faction"), CrcStringConst("fuzz_report_cinematic")),
  };
  CGameMessageBlock block;
  block.Init(0);
  for (size_t at = 0; at + 9 <= size; at += 9) {
    uint8_t record[9];
    std::memcpy(record, data + at, sizeof record);
    record[0] = (record[0] & 1u) != 0 ? kMsgStartUnitReports : kMsgScriptUnitEvent;
    // A high bit in the id's first byte names one of the listed reports.
    if ((record[1] & 0x80u) != 0) {
      const uint32_t id = ids[record[1] % 3];
      for (int i = 0; i < 4; ++i) record[1 + i] = static_cast<uint8_t>(id >> (8 * i));
    }
    if (!block.AppendRecordBytes(sizeof record, record)) break;
  }
  CGameMessageBlock gated = GateGameMessageBlock(block, GameMessageApplyContext{});
  ApplyGameMessageBlock(CNetGameMessages::Get(), gated);
  if (list.Reports().size() != 3) __builtin_trap();
  for (const UnitReport& report : list.Reports())
    if (report.state > UnitReport::kPlayed) __builtin_trap();
  list.UpdateReports();
  list.Clear();
  if (!list.Reports().empty() || list.NextId() != 0) __builtin_trap();
  return 0;
}
