// The group-order record fill: a group-order record of a level read into
// its behaviour (keywords, modes, path, area of control) and the order
// given to its script group, over and over.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "content/mission_source.h"
#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/actions/group_order_behaviours.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "script/script_records.h"

namespace {

// Times loading one text record into a CGroupOrderScript and switching it on. Record builds the
// bytes once; StartLevel gives the global script and group managers a fresh level with the area
// and group the record names, so it must run before the first load. The loop then loads the same
// bytes repeatedly and calls StartLevel again after every 512 loads, with the clock stopped.
void StartLevel() {
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.InitLevel();
  std::vector<MissionChunk> chunks;
  std::string error;
  CompileMissionSource("box GPS guard_area centre 10 0 11 half 4 3\n", "bench", &chunks, &error);
  for (const MissionChunk& chunk : chunks)
    manager.LoadLevelBox(chunk.payload.data(), static_cast<uint32_t>(chunk.payload.size()));
  CGroupManager::Get().ClearLevel();
  CGroupManager::Get().GetOrCreateGroup(CrcStringConst("AxisGroup"));
}

// Builds the record as lines that each end in a zero byte, the class name in brackets first. The
// length leaves out the literal's own terminator, so the zero is added by hand: "Name = axis_hold"
// takes 16 + 1 bytes.
std::vector<uint8_t> Record() {
  const char* lines[] = {"[CGroupOrderScriptDescriptor]", "Name = axis_hold", "Enabled = 0", "Group = AxisGroup",
                         "Order = HOLD",                  "MoveType = SlowAdvance", "AreaOfControl = guard_area",
                         "Path = patrol",                 "HostileLocator = spawn_north", "UseEmplacedWeapon = 1"};
  std::vector<uint8_t> bytes;
  for (const char* line : lines) {
    bytes.insert(bytes.end(), line, line + std::char_traits<char>::length(line));
    bytes.push_back(0);
  }
  return bytes;
}

void BM_GroupOrderRecordFill(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  InitMessageDispatcher();
  StartLevel();
  const std::vector<uint8_t> bytes = Record();
  uint64_t given = 0;
  int loaded = 0;
  for (auto _ : state) {
    // The cast gives null both when nothing was loaded and when the object is of another class;
    // such a round still counts towards the 512.
    auto* order = dynamic_cast<CGroupOrderScript*>(ScriptLoadRecord(bytes.data(), static_cast<uint32_t>(bytes.size())));
    if (order != nullptr) {
      // The record itself says Enabled = 0, so enabling is a separate step and is timed with the
      // load.
      order->SetEnabled(true);
      given += order->Order().hasArea;
    }
    // The loop frees nothing it loads, so a restart keeps the scripts from piling up and slowing
    // later rounds. A run of 1200 iterations restarts twice, after 512 and 1024.
    if (++loaded == 512) {
      state.PauseTiming();
      StartLevel();
      loaded = 0;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(given);
  state.SetItemsProcessed(state.iterations());
  CScriptManager::Get().ResetLevelData();
  CGroupManager::Get().ClearLevel();
  SetLogLevel(LogLevel::Info);
}
BENCHMARK(BM_GroupOrderRecordFill);

}  // namespace
