// The trigger-making and trigger-control kinds: one AI trigger's detection
// over a turn's full block of recorded orders (none of them its unit's, so
// every record is read), and one script step with fifty of these
// behaviours waiting (detectors, counters, durations, status triggers,
// edge restarters and change-counter records).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/actions/ai_order_trigger.h"
#include "script/recorded_orders.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script_bench_level.h"

namespace {


// Builds script triggers and behaviours from records made in memory and times the script code over
// them. Manual triggers are loaded before the text records that refer to them by name; each text
// record is packed into bytes and handed to the script loader. One benchmark times a single
// trigger's detection over a filled block of orders, the other times whole manager steps, and both
// start from a fresh bench level.
void AddManual(CScriptManager& manager, const std::string& name) {
  uint8_t bytes[44] = {};
  const uint32_t words[] = {CrcStringConst("Manual"), CrcString(0, name.c_str())};
  // Words go in least significant byte first: the type hash in bytes 0 to 3, the name hash in
  // bytes 4 to 7. The other 36 bytes stay zero.
  for (int w = 0; w < 2; ++w)
    for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  manager.LoadLevelTrigger(bytes, sizeof bytes);
}

// Each line is closed by a zero byte, so "Enabled = 0" takes 12 bytes. The buffer lives just for
// the call, so the returned script must not depend on pointers into it.
CScript* Load(const std::vector<std::string>& lines) {
  std::vector<uint8_t> bytes;
  for (const std::string& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back(0);
  }
  return ScriptLoadRecord(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void BM_AITriggerDetectionOverAFullBlockOfOrders(benchmark::State& state) {
  CScriptManager& manager = FreshScriptBenchLevel();
  AddManual(manager, "driven");
  // The cast gives null both when nothing was loaded and when the script is of another type, so
  // one check covers both.
  auto* trigger = dynamic_cast<CCreateAITrigger*>(Load({"[CCreateAITriggerDescriptor]", "Name = watch", "Enabled = 0",
                                                         "ManualTrigger = driven", "AIAction = Firing",
                                                         "Character = nobody"}));
  if (trigger == nullptr) {
    state.SkipWithError("the AI trigger was not made");
    return;
  }
  // The record says "Enabled = 0", so the trigger is activated by hand here.
  trigger->Activate(true);
  // A full block: fire orders (kind 2) of a team nobody is in.
  CRecordedOrders& orders = CRecordedOrders::Get();
  uint8_t message[64] = {2};
  for (size_t i = 0; i < CRecordedOrders::kMaxRecords; ++i) {
    // Byte 9 changes from one record to the next; the cast keeps the low eight bits, so index 256
    // would give 0 again.
    message[9] = static_cast<uint8_t>(i);
    orders.Record(message, sizeof message);
  }
  for (auto _ : state) benchmark::DoNotOptimize(trigger->DetectAction());
  // Multiplying by the number of records held makes the rate one per order, not one per detection
  // call.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(orders.Records().size()));
  manager.ResetLevelData();
}
BENCHMARK(BM_AITriggerDetectionOverAFullBlockOfOrders)->Unit(benchmark::kMicrosecond);

void BM_ScriptStepWithFiftyTriggerBehaviours(benchmark::State& state) {
  CScriptManager& manager = FreshScriptBenchLevel();
  for (const char* name : {"cond", "other"}) AddManual(manager, name);
  int made = 0;
  // Ten rounds of five records make the fifty. Each round has three manual triggers of its own,
  // while "cond" and "other" are shared by all rounds.
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    for (const std::string& name : {"driven" + n, "held" + n, "status" + n}) AddManual(manager, name);
    const std::vector<std::vector<std::string>> records = {
        {"[CCreateMoveCursorTriggerDescriptor]", "Name = cursor" + n, "Enabled = 1", "ManualTrigger = driven" + n},
        {"[CCreateCounterTriggerDescriptor]", "Name = count" + n, "Enabled = 1", "ManualTrigger = driven" + n,
         "CounterType = Counter", "CompareType = >=", "Value = 3"},
        {"[CTriggerDurationDescriptor]", "Name = duration" + n, "Enabled = 1", "WatchTrigger = cond",
         "SetTrigger = held" + n, "IsTrue = 1", "Duration = 5", "Update = 1"},
        {"[CCreateStatusTriggerDescriptor]", "Name = status" + n, "Enabled = 1", "ManualTrigger = status" + n,
         "crcSoldier = nobody", "bIncapacitated = 1"},
        {"[CReactivateDescriptor]", "Name = again" + n, "Enabled = 1", "Trigger = other 0",
         "GenericString = count" + n},
    };
    for (const std::vector<std::string>& record : records) made += Load(record) != nullptr ? 1 : 0;
  }
  if (made != 50) {
    state.SkipWithError("not every behaviour was made");
    return;
  }
  // Enabled as the level start enables them, activated and waiting.
  manager.RestartDisabledScripts();
  // Two steps run untimed, so work done just once after the restart stays out of the measurement.
  manager.Update(0.033f);
  manager.Update(0.033f);
  for (auto _ : state) manager.Update(0.033f);
  // Read before the level data is reset, so it shows the callbacks pending after the last timed
  // step.
  state.counters["pending"] = static_cast<double>(manager.PendingCallbackCount());
  manager.ResetLevelData();
}
BENCHMARK(BM_ScriptStepWithFiftyTriggerBehaviours)->Unit(benchmark::kMicrosecond);

}  // namespace
