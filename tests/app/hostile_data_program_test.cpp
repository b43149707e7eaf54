// The program on damaged data: a refused record of a level package keeps the
// level from starting and the front end goes on, a damaged front-end package
// stops on the disk-error screen, a damaged cache copy is made again, and
// every run ends with the status the README's rule gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/level/package_format.h"
#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class HostileDataProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("hostile_" + std::to_string(std::random_device{}()));
    fs::create_directories(home_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  // A copy of the build's sample data root that the test may damage.
  fs::path CopyData() {
    const fs::path data = home_ / "disc";
    fs::copy(GAME_TEST_BINARY_DIR "/data", data, fs::copy_options::recursive);
    return data;
  }
  ProgramRun Run(const fs::path& data, const std::string& launch, int frames, const std::string& script = "") {
    ProgramRunSetup setup;
    setup.home = home_;
    setup.data_root = data.string();
    setup.launch_command = launch;
    setup.frames = frames;
    setup.script = script;
    if (script.empty() && !launch.empty()) setup.script_path = (data / "pad.txt").string();
    return RunGame("hostile", setup);
  }

  fs::path home_;
};

// The first vertex of a soldier's skinned body in the package's graphics
// block: its blend data (two weights, three bone numbers) comes after the
// position and is followed by the normal and the body's colour.
size_t FirstSoldierBoneIndex(const std::vector<uint8_t>& package) {
  LevelPackageHeader header;
  std::copy(package.begin(), package.begin() + kPackageHeaderSize, header.bytes);
  EXPECT_FALSE(header.IsCompressed());
  const size_t graphics = kPackageSectorSize + header.ImageSize();
  const uint8_t colour[4] = {0x30, 0x5A, 0x4A, 0xFF};
  for (size_t p = graphics; p + 21 <= package.size(); ++p) {
    if (package[p] == 0xFF && package[p + 1] == 0 && package[p + 3] == 0 && package[p + 4] == 0 &&
        std::equal(colour, colour + 4, package.begin() + static_cast<std::ptrdiff_t>(p + 17)))
      return p + 2;
  }
  ADD_FAILURE() << "no skinned soldier vertex in the graphics block";
  return 0;
}

// The first bytes of the road pad script: from the logos through the menus
// to the first level of the campaign, loaded from the play menu.
std::string RoadIntoTheFirstLevel() {
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/road.txt", std::ios::binary);
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t level = script.find("# the level:");
  EXPECT_NE(level, std::string::npos);
  return script.substr(0, level);
}

TEST_F(HostileDataProgramTest, ARefusedRenderRecordKeepsTheLevelFromStartingAndTheFrontEndGoesOn) {
  const fs::path data = CopyData();
  const fs::path pak = data / "Chapters" / "outpost.pak";
  std::vector<uint8_t> bytes = ReadBytes(pak);
  const size_t bone = FirstSoldierBoneIndex(bytes);
  ASSERT_NE(bone, 0u);
  bytes[bone] = 16;  // the soldier's body has 13 bones
  WriteBytes(pak, bytes);

  // A start command: the level does not start and the run ends with 3.
  const ProgramRun launched = Run(data, "outpost", 0);
  EXPECT_EQ(launched.status, kExitLevelNotLoaded) << launched.log;
  EXPECT_NE(launched.log.find("outpost: section 5, record at "), std::string::npos) << launched.log;
  EXPECT_NE(launched.log.find("bone index 16 names none of its 13 bones"), std::string::npos) << launched.log;
  EXPECT_NE(launched.log.find("could not be loaded: records of it were refused"), std::string::npos) << launched.log;
  EXPECT_NE(launched.log.find("the start command's level 'outpost' could not be loaded: the run ends"),
            std::string::npos)
      << launched.log;
  EXPECT_EQ(launched.log.find("level 'outpost' initialised"), std::string::npos) << launched.log;

  // Chosen in the front end: the front end comes back, with its package and
  // its texts, and the run goes on to its frame limit.
  const ProgramRun chosen = Run(data, "", 400, RoadIntoTheFirstLevel());
  EXPECT_EQ(chosen.status, kExitLevelNotLoaded) << chosen.log;
  ExpectStepsInOrder(chosen.log, {"screen 58 LevelLoadingUI", "state Game entered",
                                  "could not be loaded: records of it were refused", "state Shell entered",
                                  "files: texts English.ui read", "menu layout menu.ui read: ", "frame 401: quit"});
}

TEST_F(HostileDataProgramTest, AStartCommandWhoseLevelCannotBeLoadedEndsTheRunWithStatusThree) {
  const fs::path data = home_ / "disc";
  fs::create_directory_symlink(GAME_TEST_BINARY_DIR "/data", data);
  struct Case {
    const char* command;
    const char* said;
  };
  const Case cases[] = {
      {"../../../../etc/passwd", "start command '../../../../etc/passwd' refused: not a plain package name"},
      {"nosuchlevel", "level package D:\\Chapters\\nosuchlevel.pak is missing or empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // No frame limit: the run ends by itself.
    const ProgramRun run = Run(data, c.command, 0);
    EXPECT_EQ(run.status, kExitLevelNotLoaded) << run.log;
    EXPECT_NE(run.log.find(c.said), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("could not be loaded: the run ends"), std::string::npos) << run.log;
  }
}

TEST_F(HostileDataProgramTest, ADamagedFrontEndPackageStopsOnTheDiskErrorScreen) {
  const fs::path data = CopyData();
  const fs::path pak = data / "Chapters" / "Shell.pak";
  std::vector<uint8_t> bytes = ReadBytes(pak);
  StoreLE32(bytes.data() + package_header::kImageSize, 0x7FFFFFFFu);
  WriteBytes(pak, bytes);
  // With a start command its level never starts: 3; without, the disc
  // cannot be read: 1.
  const ProgramRun launched = Run(data, "outpost", 300);
  EXPECT_EQ(launched.status, kExitLevelNotLoaded) << launched.log;
  EXPECT_NE(launched.log.find("level package D:\\Chapters\\Shell.pak refused: image size 2147483647 is too large"),
            std::string::npos)
      << launched.log;
  EXPECT_NE(launched.log.find("the front end's package D:\\Chapters\\Shell.pak cannot be used"), std::string::npos)
      << launched.log;
  EXPECT_NE(launched.log.find("disk error: 'D:\\Chapters\\Shell.pak' could not be read; stopping"),
            std::string::npos)
      << launched.log;
  const ProgramRun plain = Run(data, "", 300);
  EXPECT_EQ(plain.status, kExitInputUnreadable) << plain.log;
}

TEST_F(HostileDataProgramTest, ACacheCopyWhoseBytesChangedIsMadeAgainFromTheDisc) {
  const fs::path data = home_ / "disc";
  fs::create_directory_symlink(GAME_TEST_BINARY_DIR "/data", data);
  const ProgramRun first = Run(data, "", 30);
  ASSERT_EQ(first.status, kExitDone) << first.log;
  const fs::path copy = home_ / "cache" / "squad-tactics" / "Shell.pak";
  ASSERT_TRUE(fs::is_regular_file(copy));
  ASSERT_TRUE(fs::is_regular_file(copy.string() + ".sum"));
  // Bytes of the copy change, its size and time stay.
  const auto time = fs::last_write_time(copy);
  std::vector<uint8_t> bytes = ReadBytes(copy);
  ASSERT_GT(bytes.size(), 300000u);
  for (size_t at = 4096; at < bytes.size(); at += 8191) bytes[at] ^= 0x5A;
  WriteBytes(copy, bytes);
  fs::last_write_time(copy, time);

  const ProgramRun second = Run(data, "", 30);
  EXPECT_EQ(second.status, kExitDone) << second.log;
  EXPECT_NE(second.log.find("the cache copy Z:\\Shell.pak of D:\\Chapters\\Shell.pak does not match its checksum; "
                            "it is deleted and made again"),
            std::string::npos)
      << second.log;
  EXPECT_NE(second.log.find("menu layout menu.ui read: 41 pages"), std::string::npos) << second.log;
  EXPECT_EQ(ReadBytes(copy), ReadBytes(data / "Chapters" / "Shell.pak"));
}

TEST_F(HostileDataProgramTest, EmptyAndZeroByteBanksAreRefusedByName) {
  const fs::path data = CopyData();
  WriteBytes(data / "ui-mem.xwb", {});
  const ProgramRun run = Run(data, "", 30);
  EXPECT_EQ(run.status, kExitDone) << run.log;
  EXPECT_NE(run.log.find("wave bank D:\\ui-mem.xwb refused: the file is empty"), std::string::npos) << run.log;
}

TEST_F(HostileDataProgramTest, AnEmptyDataOptionIsABadOption) {
  const std::string command = "'" GAME_TEST_PROGRAM "' --data '' --video null --frames 1 > '" +
                              (home_ / "run.log").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitBadOption);
  std::ifstream in(home_ / "run.log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("option --data needs a value, not an empty text"), std::string::npos) << log;
}

}  // namespace
