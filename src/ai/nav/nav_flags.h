#pragma once
// Flag bits of navigation regions and cells, the log category of the
// navigation and the distances its searches share.
#include <cstdint>

inline constexpr const char* kNavLog = "nav";

// The height tolerance of the navigation's region searches by point, and the
// distance that stands for "none found yet".
inline constexpr float kNavRegionTolerance = 2.0f;
inline constexpr float kNavFar = 1e36f;

// Region flag word.
namespace nav_region_flag {
// The region's walls or nodes changed; the cell map must be rebuilt.
inline constexpr uint32_t kChanged = 0x1;
inline constexpr uint32_t kIndoor = 0x2;
inline constexpr uint32_t kFlag2 = 0x4;
// Doubles the height tolerance of the containment test.
inline constexpr uint32_t kFlag3 = 0x8;
inline constexpr uint32_t kFlag5 = 0x20;
inline constexpr uint32_t kFlag6 = 0x40;
// The HUD's reachability mark: console-local, so writing it never marks the
// region changed and nothing saved or checksummed includes it.
inline constexpr uint32_t kReachMark = 0x80;
// On an obstacle region: ignored while the world's obstacle bypass is on.
inline constexpr uint32_t kFlag9 = 0x200;
}  // namespace nav_region_flag

// Cell flag word (16 bits).
namespace nav_cell_flag {
// Passage bits: a cell with a neighbour is passable when its flag word is 0
// or carries one of them. An ordinary doorway carries bit 0.
inline constexpr uint16_t kPassageMask = 0x15;
// A passage that walks with the door option treat as closed. The path
// graphs are built with those walks, so they never route through it; a
// doorway meant for paths must not carry it.
inline constexpr uint16_t kClosedToGraphs = 0x4;
// Blocked by a barrier.
inline constexpr uint16_t kBarrier = 0x8;
inline constexpr uint16_t kWindow = 0x20;
// A low wall; the height value says how high (the cover it gives).
inline constexpr uint16_t kLowWall = 0x40;
// A stair portal: the opening between a floor and the staircase beyond. It
// sits beside kMark8 without a passage bit, so the cell counts as a wall to
// the nearest-wall searches and a move order can land on it; whether the
// stairs go up or down is the sign of the height step to the region beyond.
inline constexpr uint16_t kStair = 0x80;
// Tested by the corner test, the walks' door option and the room search (a
// stair portal carries it). The sighting test reads it as a sight-blocking
// wall.
inline constexpr uint16_t kMark8 = 0x100;
inline constexpr uint16_t kSightBlock = kMark8;
// Takes no part in the cell map.
inline constexpr uint16_t kNoCellMap = 0x200;
// End marks: 0x400 and 0x4000 at end A, 0x800 and 0x8000 at end B; the
// first of each pair wins.
inline constexpr uint16_t kEndA = 0x400;
inline constexpr uint16_t kEndB = 0x800;
inline constexpr uint16_t kEndAWeak = 0x4000;
inline constexpr uint16_t kEndBWeak = 0x8000;
// Point classes of the wall: bit 12 class 6, bit 13 class 1.
inline constexpr uint16_t kClass6 = 0x1000;
inline constexpr uint16_t kClass1 = 0x2000;
}  // namespace nav_cell_flag
