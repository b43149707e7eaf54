// The cinematic files and the manager's frame: reading the sample outpost's
// ".CIN" table section with every block's checks, one frame of the
// manager's steps over full event lists (255 running, 255 queued cinematics
// that wait for the player's actor, 1000 finished-event records), the
// reading and linking of a 200-row command table, and a frame of a
// cinematic playing such a table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "characters/animation/anim_store.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_file_format.h"
#include "cinematics/cinematic_manager.h"
#include "content/cinematic_file_writer.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"

namespace {

std::vector<uint8_t> BenchCinematicFile() {
  CinematicFileContent content;
  for (int i = 0; i < 64; ++i) {
    CinematicBlockSource block;
    block.name = "cinematic_" + std::to_string(i);
    for (int row = 0; row < 20; ++row) block.command_text += "Root,ANIM,clip_" + std::to_string(row) + ",,,,,,,,,\n";
    block.triggers = {CrcStringConst("a"), CrcStringConst("b")};
    block.conditions = {{CrcStringConst("a"), CrcStringConst("!")}};
    block.languages.push_back(CinematicLanguageSource{"English", {u"one line", u"another line"}});
    content.blocks.push_back(block);
  }
  for (uint32_t i = 0; i < 200; ++i) {
    for (uint32_t w = 0; w < 5; ++w) content.soldier_a.push_back(i * 5 + w);
    for (uint32_t w = 0; w < 3; ++w) content.civilian_b.push_back(i * 3 + w);
  }
  return WriteCinematicFile(content);
}

void BM_CinematicFileRead(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  const std::vector<uint8_t> file = BenchCinematicFile();
  for (auto _ : state) {
    CinematicMemorySource source(file.data(), file.size());
    CinematicFileTables tables;
    std::string error;
    ReadCinematicTables(source, true, &tables, &error);
    for (const CinematicDirectoryEntry& entry : tables.directory) {
      CinematicBlockLayout layout;
      AnimSet a;
      AnimSet b;
      ParseCinematicBlock(file.data() + entry.block_position, entry.block_size, "bench", &layout, &a, &b, &error);
      AnimSet::Clear(&a);
      AnimSet::Clear(&b);
    }
    benchmark::DoNotOptimize(tables.directory.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_CinematicFileRead);

// An event that keeps running.
class BenchRunningEvent : public CCinematicEvent {
 public:
  void Update(float) override { ++updates; }
  bool IsKillCam() const override { return false; }
  uint32_t updates = 0;
};

void BM_CinematicManagerFrame(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CCinematicManager& manager = CCinematicManager::Get();
  manager.UnloadCinematics();
  manager.Reset();
  for (int i = 0; i < 255; ++i) manager.running.PushBack(new BenchRunningEvent());
  for (int i = 0; i < 255; ++i) {
    // Bound to an actor no console's player has: it waits in the queue.
    auto* request = new CCinematicRequest(nullptr, CrcStringConst("bench"), false, true, true, false, false, false,
                                          false, false, false, false, -1.0f, false, 0, false);
    auto* cinematic = new CCinematic(request);
    cinematic->SetName(CrcStringConst("bench"));
    manager.queued.PushBack(cinematic);
  }
  for (uint32_t i = 0; i < 1000; ++i) manager.AddFinishedRecord(CFinishedEventRecord{i, 0, i});
  for (auto _ : state) {
    manager.UpdateCurrent(0.033f);
    manager.ExpireEvents();
    manager.UpdateLoads();
    manager.UpdatePlaying(0.033f);
    manager.UpdateUnitCinematic(0.033f);
    manager.UpdateQueued(0.033f);
    manager.UpdateFade(0.033f);
    manager.UpdateOverlayBlend(0.033f);
    benchmark::DoNotOptimize(manager.IsFlagSet(999));
  }
  manager.UnloadCinematics();
  manager.Reset();
}
BENCHMARK(BM_CinematicManagerFrame);

// 200 rows of waits far longer than a benchmark runs: a chain of 150 in
// which each row starts after the one before it and and-links the one
// before that, and 50 roots of their own.
std::string BenchCommandTable() {
  std::string text;
  for (int row = 0; row < 150; ++row) {
    text += "r" + std::to_string(row) + ",WAIT,,,,,,";
    if (row > 1) text += "r" + std::to_string(row - 1) + "|&r" + std::to_string(row - 2);
    else if (row == 1) text += "r0";
    text += ",100000,,,\n";
  }
  for (int row = 0; row < 50; ++row) text += "w" + std::to_string(row) + ",WAIT,,,,,,,100000,,,\n";
  return text;
}

CCinematic* BenchCinematic() {
  auto* request = new CCinematicRequest(nullptr, CrcStringConst("bench"), false, true, false, false, false, false,
                                        false, false, false, false, -1.0f, false, 0, false);
  auto* cinematic = new CCinematic(request);
  cinematic->SetName(CrcStringConst("bench"));
  return cinematic;
}

void BM_CinematicCommandTableRead(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  const std::string text = BenchCommandTable();
  CCinematic* cinematic = BenchCinematic();
  for (auto _ : state) {
    cinematic->ReadCommandTable(text);
    benchmark::DoNotOptimize(cinematic->Roots().Count());
  }
  delete cinematic;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 200);
}
BENCHMARK(BM_CinematicCommandTableRead);

// One update of a cinematic playing that table: its 51 roots counting down
// their delays, the chain waiting behind the first.
void BM_CinematicRunningFrame(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CCinematic* cinematic = BenchCinematic();
  cinematic->ReadCommandTable(BenchCommandTable());
  cinematic->state_bits = CCinematic::kParsed;
  cinematic->Update(0.033f);
  for (auto _ : state) {
    cinematic->Update(0.033f);
    benchmark::DoNotOptimize(cinematic->Active().Count());
  }
  state.counters["active"] = static_cast<double>(cinematic->Active().Count());
  delete cinematic;
}
BENCHMARK(BM_CinematicRunningFrame);

}  // namespace
