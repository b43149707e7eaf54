// The report list's share of the whole-world snapshot. Passes 0 and 1 carry
// the count and each report's triggers (a load makes the reports), passes 2
// and 3 the expressions the reports watch (a load watches the loaded ones
// again: expressions do not carry their watcher and reference counts),
// passes 4 and 5 the list's menu state and each report's order and values. Selection and visible count are not
// saved. A read that runs short, or whose counts reach beyond the stream,
// refuses the load and names the record.
#include <algorithm>
#include <vector>

#include "ai/actor_handle.h"
#include "ai/ai_stream.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "script/expression.h"
#include "rules/unit_reporting.h"

namespace {

constexpr uint32_t kHeaderBits = 32 + 1 + 32;
// The order: enabled, group, parameter and kind (32 bits each, so that no
// value is cut), has transform, the transform, the vector, the second
// parameter, has object, object, scale.
constexpr uint32_t kOrderBits = 1 + 32 + 32 + 32 + 1 + 16 * 32 + 3 * 32 + 32 + 1 + 32 + 32;
// The report's fixed fields after its text.
constexpr uint32_t kReportTailBits = 32 + 1 + 32 + 1 + 32 + 8 + 3 * 32 + 1 + 1 + 1 + 16;
constexpr uint32_t kListBits = 16 + 1 + 1 + 1 + 16 + 32 + 1 + 1;
// The reports a load replaces: they keep their watches until pass 3, which
// hands a watch over to the loaded report that watches the same expression
// (so that a load leaves the counts of expressions it keeps alone), and
// then lets the rest go.
std::vector<UnitReport> g_replaced;

void ReleaseReplaced() {
  for (UnitReport& report : g_replaced) {
    CReportList::UnwatchTrigger(report.set_watch);
    CReportList::UnwatchTrigger(report.entry_watch);
  }
  g_replaced.clear();
}

// Takes a replaced report's watch of `expression` when one holds it.
bool TakeReplacedWatch(CExpression* expression) {
  for (UnitReport& report : g_replaced) {
    for (CExpression** watch : {&report.set_watch, &report.entry_watch}) {
      if (*watch != expression) continue;
      *watch = nullptr;
      return true;
    }
  }
  return false;
}

// The matrix rows in their saved order.
constexpr int kRowOrder[4] = {0, 3, 2, 1};

uint32_t BitsLeft(const CBitStream& stream) { return StreamBitsLeft(stream); }

bool Refuse(const char* record, uint32_t index) {
  LOG_ERROR(logcat::kApp, "report list snapshot refused: %s of report %u runs short or counts beyond the stream",
            record, index);
  return false;
}

void SerializeOrder(ReportOrder& order, CBitStream& stream, bool write) {
  if (write) {
    stream.WriteBool(order.give_order != 0);
    stream.WriteBits(order.group, 32);
    stream.WriteBits(static_cast<uint32_t>(order.move_type), 32);
    stream.WriteBits(static_cast<uint32_t>(order.order), 32);
    stream.WriteBool(order.has_area != 0);
    for (int row : kRowOrder)
      for (int c = 0; c < 4; ++c) stream.WriteFloat(order.area.At(row, c));
    stream.WriteVector3(order.half_sizes);
    stream.WriteBits(order.path, 32);
    stream.WriteBool(order.set_turret != 0);
    stream.WriteBits(order.turret_vehicle, 32);
    stream.WriteFloat(order.turret_angle);
    return;
  }
  order.give_order = stream.ReadBool() ? 1 : 0;
  order.group = stream.ReadBits(32);
  order.move_type = static_cast<int32_t>(stream.ReadBits(32));
  order.order = static_cast<int32_t>(stream.ReadBits(32));
  order.has_area = stream.ReadBool() ? 1 : 0;
  for (int row : kRowOrder)
    for (int c = 0; c < 4; ++c) order.area.At(row, c) = stream.ReadFloat();
  order.half_sizes = stream.ReadVector3();
  order.path = stream.ReadBits(32);
  order.set_turret = stream.ReadBool() ? 1 : 0;
  order.turret_vehicle = stream.ReadBits(32);
  order.turret_angle = stream.ReadFloat();
}

}  // namespace

bool CReportList::SerializeReport(UnitReport& report, CBitStream& stream, int pass) {
  const uint32_t index = report.id;
  if (pass == 0) {
    stream.WriteBits(report.set_trigger, 32);
    stream.WriteBool(report.box_report != 0);
    stream.WriteBits(report.box_trigger, 32);
    return true;
  }
  if (pass == 1) {
    if (BitsLeft(stream) < kHeaderBits) return Refuse("the header", index);
    report.set_trigger = stream.ReadBits(32);
    report.box_report = stream.ReadBool() ? 1 : 0;
    report.box_trigger = stream.ReadBits(32);
    return true;
  }
  if (pass == 2) {
    WriteObjectRef(stream, report.set_watch);
    WriteObjectRef(stream, report.entry_watch);
    return true;
  }
  if (pass == 3) {
    for (CExpression** watch : {&report.set_watch, &report.entry_watch}) {
      CExpression* read = ReadObjectRefAs<CExpression>(stream);
      UnwatchTrigger(*watch);
      if (read != nullptr && !TakeReplacedWatch(read)) {
        read->AddWatcher();
        read->AddRef();
      }
      *watch = read;
    }
    return true;
  }
  if (pass == 4) {
    SerializeOrder(report.order, stream, true);
    const uint32_t teams = static_cast<uint32_t>(std::min<size_t>(report.entered_teams.size(), 255));
    stream.WriteBits(teams, 8);
    for (uint32_t i = 0; i < teams; ++i) CActorHandle::Write(stream, report.entered_teams[i]);
    const uint32_t groups = static_cast<uint32_t>(std::min<size_t>(report.groups.size(), 255));
    stream.WriteBits(groups, 8);
    for (uint32_t i = 0; i < groups; ++i) stream.WriteBits(report.groups[i], 32);
    uint32_t length = 0;
    while (length + 1 < UnitReport::kTextCapacity && report.text[length] != 0) ++length;
    stream.WriteBits(length + 1, 8);
    for (uint32_t i = 0; i <= length; ++i) {
      const char16_t c = i < length ? report.text[i] : u'\0';
      stream.WriteBits(static_cast<uint32_t>(c) & 0xFFu, 8);
      stream.WriteBits(static_cast<uint32_t>(c) >> 8, 8);
    }
    stream.WriteBits(report.text_key, 32);
    stream.WriteBool(report.remove_when_set != 0);
    stream.WriteBits(report.faction, 32);
    stream.WriteBool(report.visible != 0);
    stream.WriteBits(report.cinematic, 32);
    stream.WriteBits(report.state, 8);
    stream.WriteVector3(report.waypoint);
    stream.WriteBool(report.entered != 0);
    stream.WriteBool(report.must_stay_in_box != 0);
    stream.WriteBool(report.give_to_all != 0);
    stream.WriteBits(report.id, 16);
    return true;
  }
  if (pass != 5) return true;
  if (BitsLeft(stream) < kOrderBits + 8) return Refuse("the order", index);
  SerializeOrder(report.order, stream, false);
  const uint32_t teams = stream.ReadBits(8);
  if (uint64_t{teams} * 9 + 8 > BitsLeft(stream)) return Refuse("the entered teams", index);
  report.entered_teams.clear();
  for (uint32_t i = 0; i < teams; ++i) {
    uint32_t handle = 0;
    CActorHandle::Read(stream, handle);
    report.entered_teams.push_back(handle);
  }
  const uint32_t groups = stream.ReadBits(8);
  if (uint64_t{groups} * 32 + 8 > BitsLeft(stream)) return Refuse("the groups", index);
  report.groups.clear();
  for (uint32_t i = 0; i < groups; ++i) report.groups.push_back(stream.ReadBits(32));
  // Every character is consumed; the text keeps what its capacity holds.
  const uint32_t length = stream.ReadBits(8);
  if (uint64_t{length} * 16 + kReportTailBits > BitsLeft(stream)) return Refuse("the text", index);
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t low = stream.ReadBits(8);
    const uint32_t high = stream.ReadBits(8);
    if (i + 1 < UnitReport::kTextCapacity) report.text[i] = static_cast<char16_t>(low | (high << 8));
  }
  const uint32_t kept = std::min(length, UnitReport::kTextCapacity);
  report.text[kept > 0 ? kept - 1 : 0] = 0;
  report.text_key = stream.ReadBits(32);
  report.remove_when_set = stream.ReadBool() ? 1 : 0;
  report.faction = stream.ReadBits(32);
  report.visible = stream.ReadBool() ? 1 : 0;
  report.cinematic = stream.ReadBits(32);
  const uint32_t state = stream.ReadBits(8);
  report.state = state <= UnitReport::kPlayed ? state : UnitReport::kPlayed;
  report.waypoint = stream.ReadVector3();
  report.entered = stream.ReadBool() ? 1 : 0;
  report.must_stay_in_box = stream.ReadBool() ? 1 : 0;
  report.give_to_all = stream.ReadBool() ? 1 : 0;
  report.id = stream.ReadBits(16);
  return true;
}

bool CReportList::Serialize(CBitStream& stream, int pass) {
  TraceCall("CReportList::Serialize");
  if (pass == 0) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(reports_.size(), 0xFFFF));
    stream.WriteBits(n, 16);
    for (uint32_t i = 0; i < n; ++i) SerializeReport(reports_[i], stream, pass);
    return true;
  }
  if (pass == 1) {
    if (BitsLeft(stream) < 16) return Refuse("the report count", 0);
    const uint32_t n = stream.ReadBits(16);
    if (uint64_t{n} * kHeaderBits > BitsLeft(stream)) return Refuse("the report count", n);
    // The loaded list replaces what the level load made; their watches go
    // in pass 3.
    ReleaseReplaced();
    g_replaced = std::move(reports_);
    reports_.clear();
    next_report_id_ = 0;
    reports_.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      UnitReport report;
      report.state = UnitReport::kNew;
      SerializeReport(report, stream, pass);
      reports_.push_back(std::move(report));
    }
    return true;
  }
  if (pass == 2 || pass == 3) {
    for (UnitReport& report : reports_) SerializeReport(report, stream, pass);
    if (pass == 3) ReleaseReplaced();
    return true;
  }
  uint8_t* bytes = GetUnitReportingState() != nullptr ? GetUnitReportingState()->bytes : nullptr;
  static uint8_t no_bytes[3] = {0, 0, 0};
  if (bytes == nullptr) bytes = no_bytes;
  if (pass == 4) {
    stream.WriteBits(next_report_id_, 16);
    stream.WriteBool(close_requested != 0);
    stream.WriteBool(bytes[UnitReportingState::kShownAgain] != 0);
    stream.WriteBool(chosen != 0);
    stream.WriteBits(chosen_id & 0xFFFFu, 16);
    stream.WriteBits(chosen_entity, 32);
    stream.WriteBool(bytes[UnitReportingState::kRequest] != 0);
    stream.WriteBool(bytes[UnitReportingState::kShown] != 0);
    for (UnitReport& report : reports_) SerializeReport(report, stream, pass);
    return true;
  }
  if (pass != 5) return true;
  if (BitsLeft(stream) < kListBits) return Refuse("the list's menu state", 0);
  next_report_id_ = stream.ReadBits(16);
  close_requested = stream.ReadBool() ? 1 : 0;
  bytes[UnitReportingState::kShownAgain] = stream.ReadBool() ? 1 : 0;
  chosen = stream.ReadBool() ? 1 : 0;
  chosen_id = stream.ReadBits(16);
  chosen_entity = stream.ReadBits(32);
  bytes[UnitReportingState::kRequest] = stream.ReadBool() ? 1 : 0;
  bytes[UnitReportingState::kShown] = stream.ReadBool() ? 1 : 0;
  for (UnitReport& report : reports_)
    if (!SerializeReport(report, stream, pass)) return false;
  RefreshReportingText();
  return true;
}
