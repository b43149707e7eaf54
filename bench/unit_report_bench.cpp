// Speed of the report list's frame update over 64 reports (16 of them
// ending when their set trigger is true, which none is), with no unit
// controlled, and of the snapshot write of the same list.
#include <benchmark/benchmark.h>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "rules/unit_reporting.h"
#include "script/manual_trigger.h"

namespace {

void FillReports() {
  SetLogLevel(LogLevel::Off);
  CreateUnitReportingState();
  CReportList& list = CReportList::Get();
  list.Clear();
  for (uint32_t i = 0; i < 64; ++i) {
    const uint32_t set_trigger = i % 4 == 0 ? 0x5000u + i : 0;
    list.AddReport(nullptr, 0x100u + i, set_trigger, set_trigger != 0, {}, ReportOrder{}, i % 2 == 0 ? 0x77u : 0);
  }
}

void BM_ReportListUpdate64(benchmark::State& state) {
  FillReports();
  CReportList& list = CReportList::Get();
  for (auto _ : state) benchmark::DoNotOptimize(list.UpdateReports());
  list.Clear();
  CManualTrigger::ForgetAll();
}
BENCHMARK(BM_ReportListUpdate64);

void BM_ReportListSnapshotWrite64(benchmark::State& state) {
  FillReports();
  CReportList& list = CReportList::Get();
  CBitBuffer buffer(1 << 16);
  for (auto _ : state) {
    buffer.SetPosition(0);
    list.Serialize(buffer, 0);
    list.Serialize(buffer, 4);
    benchmark::DoNotOptimize(buffer.GetPosition());
  }
  list.Clear();
  CManualTrigger::ForgetAll();
}
BENCHMARK(BM_ReportListSnapshotWrite64);

}  // namespace
