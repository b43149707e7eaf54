// The navigation and the static collision describe the same place: the
// sample levels' sources agree (the data tool builds them), and every way
// they can disagree (a wall of the navigation with nothing solid, a doorway
// or a floor blocked, a window without its sill, a low wall built too high,
// a region without its floor) is found, named by region and place; the data
// tool refuses such a level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "content/nav_collision_agreement.h"
#include "app/level/sample_source_copy.h"
#include "content/level_collision_source.h"
#include "content/level_load_data_root.h"
#include "content/nav_source.h"
#include "game_test_paths.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Disagreements(const std::string& navigation, const std::string& collision) {
  NavSource nav;
  LevelCollisionSource solids;
  std::string error;
  EXPECT_TRUE(ParseNavSource(navigation, "navigation.txt", &nav, &error)) << error;
  EXPECT_TRUE(ParseLevelCollisionSource(collision, "collision.mesh", &solids, &error)) << error;
  std::vector<std::string> findings;
  CheckNavAgainstCollision(nav.cells, solids, &findings);
  return findings;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// A room of 6 by 4 with a doorway of 2 in its south wall, its walls a full
// wall's height, and the yard before it behind a low wall of 0.9 with a
// window of sill 1 in the room's east wall; the collision that matches.
constexpr const char* kNavigation = R"(region Yard height 0
  corner 0 -4 flags 0x40 height 0.9 wall
  corner 6 -4 flags 0x40 height 12 wall
  corner 6 0
  corner 4 0 flags 0x1
  corner 2 0
  corner 0 0 flags 0x40 height 12 wall
end
region Room height 0
  corner 0 0 flags 0x40 height 12 wall
  corner 2 0 flags 0x1
  corner 4 0 flags 0x40 height 12 wall
  corner 6 0 flags 0x20 height 1 wall
  corner 6 4 flags 0x40 height 12 wall
  corner 0 4 flags 0x40 height 12 wall
end
)";

constexpr const char* kCollision = R"(mesh 1
object ground
material 12
grid -10 -10 16 16 0 4
object walls
material 10
box -0.2 -0.5 -0.2 2 3 0.2
box 2 2.4 -0.2 4 3 0.2
box 4 -0.5 -0.2 6.2 3 0.2
box 5.8 -0.5 0.2 6.2 1 4.2
box 5.8 2.2 0.2 6.2 3 4.2
box -0.2 -0.5 3.8 5.8 3 4.2
box -0.2 -0.5 0.2 0.2 3 3.8
box -0.2 -0.5 -4.2 6.2 0.9 -3.8
box 5.8 -0.5 -3.8 6.2 3 -0.2
box -0.2 -0.5 -3.8 0.2 3 -0.2
)";

TEST(NavCollisionAgreementTest, AMatchingRoomYardAndWindowAgree) {
  const std::vector<std::string> findings = Disagreements(kNavigation, kCollision);
  EXPECT_TRUE(findings.empty()) << Joined(findings);
}

TEST(NavCollisionAgreementTest, EveryWayOfDisagreeingIsFoundAndNamed) {
  struct Case {
    const char* what;
    const char* from;  // in the collision (or, with a navigation edit, the navigation)
    const char* to;
    bool navigation;
    const char* finding;
  } cases[] = {
      {"a wall of the navigation with nothing solid", "box -0.2 -0.5 3.8 5.8 3 4.2\n", "", false,
       "region 'Room', wall from (6.00, 4.00) to (0.00, 4.00): nothing solid"},
      {"a doorway blocked", "box 2 2.4 -0.2 4 3 0.2\n", "box 2 -0.5 -0.2 4 3 0.2\n", false,
       "passage from (4.00, 0.00) to (2.00, 0.00): something solid"},
      {"a region blocked inside", "object walls\n", "object walls\nbox 2 -0.5 2 2.5 2 2.5\n", false,
       "region 'Room' is blocked"},
      {"a window without its sill", "box 5.8 -0.5 0.2 6.2 1 4.2\n", "", false, "no sill"},
      {"a window filled up", "box 5.8 2.2 0.2 6.2 3 4.2\n", "box 5.8 0.9 0.2 6.2 3 4.2\n", false, "no opening"},
      {"a low wall built high", "box -0.2 -0.5 -4.2 6.2 0.9 -3.8\n", "box -0.2 -0.5 -4.2 6.2 2 -3.8\n", false,
       "more than the wall's height"},
      {"a wall out of its line", "box 5.8 -0.5 -3.8 6.2 3 -0.2\n", "box 6.8 -0.5 -3.8 7.2 3 -0.2\n", false,
       "region 'Yard', wall from (6.00, -4.00) to (6.00, 0.00): nothing solid"},
      {"a region above its floor", "region Room height 0\n", "region Room height 5\n", true,
       "region 'Room' has no floor near its height 5.00"},
      // A damaged corner far away: reported, not sampled point by point.
      {"a region too large to check", "  corner 6 4 flags 0x40", "  corner 60000 4 flags 0x40", true,
       "region 'Room' is too large to check"},
      {"an edge too long to check", "  corner 6 4 flags 0x40", "  corner 60000 4 flags 0x40", true,
       "region 'Room' has an edge too long to check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string navigation = kNavigation, collision = kCollision;
    std::string& edited = c.navigation ? navigation : collision;
    const size_t at = edited.find(c.from);
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, std::string(c.from).size(), c.to);
    const std::vector<std::string> findings = Disagreements(navigation, collision);
    ASSERT_FALSE(findings.empty());
    EXPECT_NE(Joined(findings).find(c.finding), std::string::npos) << Joined(findings);
  }
}

TEST(NavCollisionAgreementTest, ManyFindingsAreCutShortWithACount) {
  // No collision at all: no floor anywhere, and nothing of any wall.
  NavSource nav;
  std::string error;
  ASSERT_TRUE(ParseNavSource(kNavigation, "navigation.txt", &nav, &error)) << error;
  std::vector<std::string> findings;
  CheckNavAgainstCollision(nav.cells, LevelCollisionSource{}, &findings, 5);
  ASSERT_EQ(findings.size(), 6u);
  EXPECT_EQ(findings.back().rfind("... and ", 0), 0u) << findings.back();
}

// The sample levels' navigation and collision sources agree: what the
// picture draws from the collision is where the soldiers walk and take
// cover.
TEST(NavCollisionAgreementTest, TheSampleLevelsAgree) {
  for (const char* level : {"outpost", "range"}) {
    SCOPED_TRACE(level);
    const std::filesystem::path folder = std::filesystem::path(GAME_TEST_SOURCE_DIR) / "data" / "levels" / level;
    const std::vector<std::string> findings =
        Disagreements(ReadFile(folder / "navigation.txt"), ReadFile(folder / "collision.mesh"));
    EXPECT_TRUE(findings.empty()) << Joined(findings);
  }
}

// The outpost with its farmhouse's east wall a metre out of place: the
// data tool refuses to build it, naming the navigation's walls left bare.
TEST(NavCollisionAgreementTest, TheDataToolRefusesAnOutpostWhoseWallIsOutOfPlace) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("agreement_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(root);
  ASSERT_TRUE(CopySampleSourcesWithEdit(root / "data", "levels/outpost/collision.mesh",
                                        "box 7.8 -0.5 4.2 8.2 3.2 11.8", "box 8.8 -0.5 4.2 9.2 3.2 11.8"));
  std::string error;
  const bool built = BuildLevelDataRoot(root / "data", root / "out", nullptr, &error);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  EXPECT_FALSE(built);
  EXPECT_NE(error.find("navigation.txt and collision.mesh disagree"), std::string::npos) << error;
  EXPECT_NE(error.find("region 'RoomEast', wall from (8.00, 4.00) to (8.00, 12.00): nothing solid"),
            std::string::npos)
      << error;
}

}  // namespace
