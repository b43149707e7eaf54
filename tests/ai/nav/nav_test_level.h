#pragma once
// A fixture that loads a navigation source into the navigation world the way
// a level does ("level.cell" from the data tool's compiler, then the level
// set-up's grid), and resets the world afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_services.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell_file.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/text/crc_string.h"

// The navigation world emptied and the built-in tuning, as a level starts.
inline void ResetNavWorldAndTuning() {
  CNavWorld::Reset(CNavWorld::Get());
  CAITuning::Get().SetDefaults();
  CAITuning::Get().PostProcess();
}

// Compiles the source, loads it into the navigation world and grids it;
// fails the test when any step does.
inline void LoadNavSourceIntoWorld(const std::string& source) {
  std::vector<uint8_t> bytes;
  std::vector<NavOutlineSource> outlines;
  std::string error;
  ASSERT_TRUE(CompileNavSource(source, "test", &bytes, &outlines, &error)) << error;
  ASSERT_EQ(CNavWorld::Get()->LoadCellFileFromMemory(bytes.data(), bytes.size()), CNavWorld::kLoaded);
  CNavWorld::BuildLevelData(CNavWorld::Get());
}

class NavLevelTest : public ::testing::Test {
 protected:
  // The tuning is the built-in one: a level run earlier in the process
  // leaves its "ai.ini" values loaded, and the graph's spacing follows them.
  void SetUp() override {
    CNavWorld::Reset(World());
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
  }
  void TearDown() override { CNavWorld::Reset(World()); }

  static CNavWorld* World() { return CNavWorld::Get(); }

  // Compiles, loads and grids the source; fails the test when any step does.
  void Load(const std::string& source, bool grid = true) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileNavSource(source, "test", &bytes, &outlines_, &error)) << error;
    ASSERT_EQ(World()->LoadCellFileFromMemory(bytes.data(), bytes.size()), CNavWorld::kLoaded);
    if (grid) CNavWorld::BuildLevelData(World());
  }
  // Loads bytes as they are (a hand-made file that the compiler would refuse).
  int LoadBytes(const std::vector<uint8_t>& bytes) {
    return World()->LoadCellFileFromMemory(bytes.data(), bytes.size());
  }

  static CNavRegion* Region(const char* name) {
    return CNavWorld::FindRegionById(World(), CrcString(0, name));
  }
  static CNavCell* Cell(const char* region, int index) { return Region(region)->GetCell(index); }
  static Vector4 P(float x, float y, float z) { return Vector4{x, y, z, 1.0f}; }

  std::vector<NavOutlineSource> outlines_;
};

// Two 10 x 10 rooms side by side, West (x 0..10) and East (x 10..20), joined
// by an open cell along x = 10.
inline constexpr const char* kTwoRooms = R"(
region West
  corner 0 0
  corner 10 0
  corner 10 10
  corner 0 10
end
region East
  corner 10 0
  corner 20 0
  corner 20 10
  corner 10 10
end
)";

// Two rooms joined by a doorway from z = 4 to 6 along x = 10; the rest of
// that line is wall.
inline constexpr const char* kDoorway = R"(
region A
  corner 0 0
  corner 10 0 wall
  corner 10 4
  corner 10 6 wall
  corner 10 10
  corner 0 10
end
region B
  corner 10 0
  corner 20 0
  corner 20 10
  corner 10 10
  corner 10 6
  corner 10 4
end
)";

// A square room S (1..3) whose four cells all lead into four rooms round it.
inline constexpr const char* kPinwheel = R"(
region S
  corner 1 1
  corner 3 1
  corner 3 3
  corner 1 3
end
region South
  corner 0 0
  corner 4 0
  corner 3 1
  corner 1 1
end
region East
  corner 4 0
  corner 4 4
  corner 3 3
  corner 3 1
end
region North
  corner 4 4
  corner 0 4
  corner 1 3
  corner 3 3
end
region West
  corner 0 4
  corner 0 0
  corner 1 1
  corner 1 3
end
)";
