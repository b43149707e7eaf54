// The cost of the human's animation-event dispatch: the events of a frame of
// 20 characters (the door events selecting their rows by the front clip,
// the mover switches, and events no table holds), outside any vehicle.
#include <benchmark/benchmark.h>

#include <vector>

#include "characters/animation/anim_command.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"

namespace {

void BM_HumanEventDispatch(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  TrackRt track;
  track.id = CrcStringConst("sld1_m923_Driver_getIn");
  track.length = 1.0f;
  std::vector<CSoldier*> soldiers;
  for (int i = 0; i < 20; ++i) {
    auto* s = new CSoldier;
    s->QueueAnimation(anim_kind::kAction, 0, 0.0f, 0.0f, ClipHandle(&track), 0.0f, 1.0f, 1.0f, ClipHandle{});
    soldiers.push_back(s);
  }
  const uint32_t events[] = {kHumanEventOpenDoors, kHumanEventCloseDoors, 0xC6B3BFF4u, 0xBEC0F08Du, 0x12345678u};
  for (auto _ : state) {
    for (CSoldier* s : soldiers)
      for (uint32_t e : events) s->OnAnimationEvent(e, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 20 * 5);
  for (CSoldier* s : soldiers) {
    s->ClearAnimationQueue();
    s->Release();
  }
}
BENCHMARK(BM_HumanEventDispatch);

}  // namespace
