// The cost of the faces of a frame: 20 heads each speaking a line of a
// listed speech bank (visemes and their blend) and blinking, and the line
// lookup the voice makes before each line.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "characters/face_bank.h"
#include "characters/human_head.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"

namespace {

// A bank of one 60-frame line: 16-byte header, one track entry, the data.
std::vector<uint8_t> OneLineBank(uint32_t cue) {
  std::vector<uint8_t> b(16 + 12, 0);
  b[4] = 1;
  for (int i = 0; i < 4; ++i) b[16 + i] = static_cast<uint8_t>(cue >> (8 * i));
  b.push_back(0);
  for (int f = 0; f < 60; ++f) b.push_back(static_cast<uint8_t>(0x10 + (f % 11) + ((f % 9) << 4)));
  b.push_back(0);
  return b;
}

void BM_UpdateFaceTwentyHeads(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  const uint32_t cue = CrcStringConst("vo_soldier_line");
  const std::vector<uint8_t> bank = OneLineBank(cue);
  LoadFaceBank("bench.pak", bank.data(), static_cast<uint32_t>(bank.size()), 0, nullptr);
  std::array<CHumanHead, 20> heads;
  for (size_t i = 0; i < heads.size(); ++i) heads[i].blink_timer = 0.1f * static_cast<float>(i);
  for (auto _ : state) {
    for (CHumanHead& head : heads) {
      if (head.CurrentFaceTrack() == nullptr) head.PlayFaceTrack(cue, 0.0f);
      head.UpdateFace(1.0f / 30.0f, false);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 20);
  ReleaseFaceBank(bank.data());
}
BENCHMARK(BM_UpdateFaceTwentyHeads);

void BM_FindLipSyncTrack(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  const uint32_t cue = CrcStringConst("vo_soldier_line");
  const std::vector<uint8_t> bank = OneLineBank(cue);
  LoadFaceBank("bench.pak", bank.data(), static_cast<uint32_t>(bank.size()), 0, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(FindLipSyncTrack(cue));
  ReleaseFaceBank(bank.data());
}
BENCHMARK(BM_FindLipSyncTrack);

}  // namespace
