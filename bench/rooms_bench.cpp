// The level set-up's room build on a floor of 200 indoor regions (20 x 10
// squares of 4): each row's regions joined by open walls into one room,
// the rows by a doorway in each shared wall, so the build fills ten rooms
// of twenty regions and lays out the places inside 360 doorway cells.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ai/ai_rooms.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/debug/log.h"

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr float kSide = 4.0f;

std::string FloorSource() {
  std::string text;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const float x0 = kSide * static_cast<float>(column);
      const float z0 = kSide * static_cast<float>(row);
      const float x1 = x0 + kSide;
      const float z1 = z0 + kSide;
      auto corner = [&text](float x, float z, bool door) {
        text += "  corner " + std::to_string(x) + " " + std::to_string(z) + (door ? " flags 0x1\n" : "\n");
      };
      text += "region R" + std::to_string(row) + "_" + std::to_string(column) + " flags 0x2\n";
      corner(x0, z0, row > 0);
      corner(x1, z0, false);
      corner(x1, z1, row + 1 < kRows);
      corner(x0, z1, false);
      text += "end\n";
    }
  }
  return text;
}

void BuildRoomsOn200Regions(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  CAITuning::Get().SetDefaults();
  CAITuning::Get().PostProcess();
  std::vector<uint8_t> cells;
  std::vector<NavOutlineSource> outlines;
  std::string error;
  CNavWorld* world = CNavWorld::Get();
  CNavWorld::Reset(world);
  if (!CompileNavSource(FloorSource(), "rooms_bench", &cells, &outlines, &error) ||
      world->LoadCellFileFromMemory(cells.data(), cells.size()) != CNavWorld::kLoaded) {
    state.SkipWithError(("the floor did not load: " + error).c_str());
    return;
  }
  CNavWorld::BuildLevelData(world);
  CAIRoomManager& rooms = CAIRoomManager::Get();
  for (auto _ : state) {
    rooms.BuildRooms();
    benchmark::DoNotOptimize(rooms.RoomCount());
  }
  if (rooms.RoomCount() != kRows) state.SkipWithError("the floor did not make one room a row");
  rooms.Clear();
  CNavWorld::Reset(world);
}
BENCHMARK(BuildRoomsOn200Regions)->Unit(benchmark::kMicrosecond);

}  // namespace
