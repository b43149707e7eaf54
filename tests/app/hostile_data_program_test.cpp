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
#include "app/level/sample_source_copy.h"
#include "content/level_load_data_root.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "foundation/profile/profile_signature.h"
#include "game_test_paths.h"
#include "platform/signature/signature_service.h"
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
  ProgramRun Run(const fs::path& data, const std::string& launch, int frames, const std::string& script = "",
                 const std::vector<std::string>& consoles = {}) {
    ProgramRunSetup setup;
    setup.home = home_;
    setup.data_root = data.string();
    setup.launch_command = launch;
    setup.frames = frames;
    setup.script = script;
    setup.consoles = consoles;
    setup.signature_key = kKeyText;
    if (script.empty() && !launch.empty()) setup.script_path = (data / "pad.txt").string();
    return RunGame("hostile", setup);
  }
  // The sample data, shared with the build.
  fs::path SampleData() {
    const fs::path data = home_ / "disc";
    fs::create_directory_symlink(GAME_TEST_BINARY_DIR "/data", data);
    return data;
  }
  // The first file of that name below the run's save storage.
  fs::path SavedFile(const std::string& name) const {
    for (const auto& entry : fs::recursive_directory_iterator(home_ / "data"))
      if (entry.is_regular_file() && entry.path().filename() == name) return entry.path();
    return {};
  }

  static constexpr const char* kKeyText = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

  fs::path home_;
};

// The first vertex of a soldier's skinned body in the package's graphics
// block: its blend data (two weights, three bone numbers) comes after the
// position and is followed by the normal and the body's colour (white, so
// that its texture shows as painted).
size_t FirstSoldierBoneIndex(const std::vector<uint8_t>& package) {
  LevelPackageHeader header;
  std::copy(package.begin(), package.begin() + kPackageHeaderSize, header.bytes);
  EXPECT_FALSE(header.IsCompressed());
  const size_t graphics = kPackageSectorSize + header.ImageSize();
  const uint8_t colour[4] = {0xFF, 0xFF, 0xFF, 0xFF};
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
  EXPECT_NE(launched.log.find("could not be loaded: records of it were refused"), std::string::npos)
      << launched.log;
  EXPECT_NE(launched.log.find("the start command's level 'outpost' could not be loaded: the run ends"),
            std::string::npos)
      << launched.log;
  EXPECT_EQ(launched.log.find("level 'outpost' initialised"), std::string::npos) << launched.log;

  // Chosen in the front end: the front end comes back, with its package and
  // its texts, and the run goes on to its frame limit. The pad's road starts
  // with no profile, as on a fresh machine.
  fs::remove_all(home_ / "data");
  const ProgramRun chosen = Run(data, "", 400, RoadIntoTheFirstLevel());
  EXPECT_EQ(chosen.status, kExitLevelNotLoaded) << chosen.log;
  ExpectStepsInOrder(chosen.log,
                     {"screen 58 LevelLoadingUI", "state Game entered",
                      "could not be loaded: records of it were refused", "state Shell entered",
                      "files: texts English.ui read", "menu layout menu.ui read: ", "frame 401: quit"});
}

// A damaged level object file keeps its fatal screen; the run's status is
// that of a level that could not be loaded.
TEST_F(HostileDataProgramTest, ADamagedLevelObjectFileShowsTheFatalScreenAndEndsWithStatusThree) {
  const fs::path data = CopyData();
  const fs::path pak = data / "Chapters" / "outpost.pak";
  std::vector<uint8_t> bytes = ReadBytes(pak);
  LevelPackageHeader header;
  std::copy(bytes.begin(), bytes.begin() + kPackageHeaderSize, header.bytes);
  // The loading directory: a count, then {name hash, size, data} entries.
  const size_t directory = kPackageSectorSize + header.LoadingDirectory();
  const uint32_t count = LoadLE32(bytes.data() + directory);
  size_t file = 0;
  for (uint32_t i = 0; i < count && file == 0; ++i) {
    const uint8_t* entry = bytes.data() + directory + 4 + kPackageDirectoryEntrySize * i;
    if (LoadLE32(entry) == CrcString(0, "outpost")) file = kPackageSectorSize + LoadLE32(entry + 8);
  }
  ASSERT_NE(file, 0u);
  StoreLE32(bytes.data() + file + 4, 0x7FFFFFFFu);  // its name count
  WriteBytes(pak, bytes);
  const ProgramRun run = Run(data, "outpost", 60);
  EXPECT_EQ(run.status, kExitLevelNotLoaded) << run.log;
  EXPECT_NE(run.log.find("FATAL EXCEPTION"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("Mission load failed"), std::string::npos) << run.log;
}

TEST_F(HostileDataProgramTest, AStartCommandWhoseLevelCannotBeLoadedEndsTheRunWithStatusThree) {
  const fs::path data = SampleData();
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
  EXPECT_NE(
      launched.log.find("level package D:\\Chapters\\Shell.pak refused: image size 2147483647 is too large"),
      std::string::npos)
      << launched.log;
  EXPECT_NE(launched.log.find("the front end's package D:\\Chapters\\Shell.pak cannot be used"),
            std::string::npos)
      << launched.log;
  EXPECT_NE(launched.log.find("disk error: 'D:\\Chapters\\Shell.pak' could not be read; stopping"),
            std::string::npos)
      << launched.log;
  const ProgramRun plain = Run(data, "", 300);
  EXPECT_EQ(plain.status, kExitInputUnreadable) << plain.log;
}

TEST_F(HostileDataProgramTest, ACacheCopyWhoseBytesChangedIsMadeAgainFromTheDisc) {
  const fs::path data = SampleData();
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
  EXPECT_NE(
      second.log.find("the cache copy Z:\\Shell.pak of D:\\Chapters\\Shell.pak does not match its checksum; "
                      "it is deleted and made again"),
      std::string::npos)
      << second.log;
  EXPECT_NE(second.log.find("menu layout menu.ui read: 100 pages"), std::string::npos) << second.log;
  EXPECT_EQ(ReadBytes(copy), ReadBytes(data / "Chapters" / "Shell.pak"));
}

// The outpost's save point writes the saved game when the first fire team
// walks into the yard; it is restored by its start command. The same file
// damaged (and signed again, so that the snapshot's own checks see it) is
// refused before the level changes, and the level starts anew.
TEST_F(HostileDataProgramTest, TheSavePointsSnapshotIsRestoredAndADamagedOneIsRefused) {
  const fs::path data = SampleData();
  const ProgramRun saving = Run(data, "outpost", 1100, "", {"400:Char.Walk 18 6"});
  ASSERT_EQ(saving.status, kExitDone) << saving.log;
  ASSERT_NE(saving.log.find("save point 0x"), std::string::npos) << saving.log;
  const std::string written = "profile 'Default': saved game '";
  const size_t at = saving.log.find(written);
  ASSERT_NE(at, std::string::npos) << saving.log;
  const size_t end = saving.log.find('\'', at + written.size());
  const fs::path file = SavedFile(saving.log.substr(at + written.size(), end - at - written.size()));
  ASSERT_FALSE(file.empty()) << saving.log;
  const std::vector<uint8_t> saved = ReadBytes(file);
  ASSERT_GT(saved.size(), 40u);

  const ProgramRun restored = Run(data, "Default.outpost.save", 60);
  EXPECT_EQ(restored.status, kExitDone) << restored.log;
  EXPECT_NE(restored.log.find("level restored from its start snapshot"), std::string::npos) << restored.log;

  // The payload: the campaign and level ids (8 bytes), then the snapshot,
  // whose start tag ends with its version letter, then zeros to the fixed
  // size of a saved game; the signature after it.
  const size_t payload = saved.size() - kContentSignatureBytes;
  size_t snapshot_end = payload;
  while (snapshot_end > 8 && saved[snapshot_end - 1] == 0) --snapshot_end;
  const size_t middle = 8 + (snapshot_end - 8) / 2;
  ASSERT_GT(middle, 40u);
  enum Kind { kVersion, kCut, kFlip };
  struct Damage {
    Kind kind;
    const char* said;
  };
  const Damage damages[] = {
      {kVersion, "world snapshot refused: it was written by another version of the game"},
      {kCut, "world snapshot refused: it is cut short"},
      {kFlip, "world snapshot refused: it is damaged (its checksum does not match)"},
  };
  platform::KeyedSignatureService signatures(std::vector<uint8_t>(32, 0xAA));
  platform::ISignatureService* kept = platform::SetSignatureService(&signatures);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.said);
    std::vector<uint8_t> bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(payload));
    if (d.kind == kVersion) {
      bytes[11] = 'O';
    } else if (d.kind == kCut) {
      bytes.resize(middle);
    } else {
      bytes[middle] ^= 0x5A;
    }
    uint8_t signature[kContentSignatureBytes];
    ASSERT_TRUE(ComputeContentSignature(bytes.data(), bytes.size(), signature));
    bytes.insert(bytes.end(), signature, signature + kContentSignatureBytes);
    WriteBytes(file, bytes);
    const ProgramRun run = Run(data, "Default.outpost.save", 60);
    EXPECT_EQ(run.status, kExitDone) << run.log;
    EXPECT_NE(run.log.find(d.said), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("the level's start snapshot is refused (see above): the level starts anew"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("level restored from its start snapshot"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("level 'outpost' initialised"), std::string::npos) << run.log;
  }
  platform::SetSignatureService(kept);
}

// Weapon chunks of the level object file whose bursts span the whole range
// of their words, or whose launch speed is no number, are refused whole: the
// level plays, and its soldiers fire, with the built-in records.
TEST_F(HostileDataProgramTest, WeaponChunksOutOfRangeAreRefusedAndTheLevelFires) {
  const fs::path source = home_ / "source";
  const std::string chunk = "chunk WEPN hash SAW u32 0 u32 120\n";
  const std::string weapons =
      "chunk WEPN hash SAW u32 0 u32 200 hash US_SAW u32 0 u8 0 u8 0 zeros 2 u32 45 u32 45 u8 1 zeros 3 u32 "
      "0 "
      "u32 0 u32 0 u32 0 u32 2147483648 u32 2147483647 u32 1 u32 2147483647 f32 0.5 f32 1.0 f32 0.1 f32 1.0 "
      "f32 2.5 "
      "u32 0 f32 0.03 u32 0 f32 0 u32 0\n"
      "chunk WEPN hash RPG7 u32 0 u32 0 hash GB_wpn_RPG7_01 u32 0 u8 0 u8 0 zeros 2 u32 45 u32 45 u8 0 zeros "
      "3 u32 0 "
      "u32 0 u32 0 u32 0 u32 0 u32 0 u32 0 u32 0 f32 0 f32 0 f32 0 f32 0 f32 2.5 u32 0 f32 0.03 "
      "hash GB_wpn_RPG7_rocket_01 f32 nan u32 0\n";
  ASSERT_TRUE(CopySampleSourcesWithEdit(source, "levels/outpost/objects.txt", chunk, weapons));
  const fs::path data = CopyData();
  DataRootReport report;
  std::string error;
  ASSERT_TRUE(BuildLevelDataRoot(source, data, &report, &error)) << error;
  const ProgramRun run =
      Run(data, "outpost", 300, "", {"100:Char.Walk 18 6", "150:AI.TeamFire Alpha 11 1 11"});
  EXPECT_EQ(run.status, kExitDone) << run.log;
  EXPECT_NE(run.log.find("refused: its burst is out of range; weapon 8 keeps its values"), std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("refused: its launch speed is out of range; weapon 19 keeps its values"),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("level 'outpost' initialised"), std::string::npos) << run.log;
}

TEST_F(HostileDataProgramTest, EmptyAndZeroByteBanksAreRefusedByName) {
  const fs::path data = CopyData();
  WriteBytes(data / "ui-mem.xwb", {});
  const ProgramRun run = Run(data, "", 30);
  EXPECT_EQ(run.status, kExitDone) << run.log;
  EXPECT_NE(run.log.find("wave bank D:\\ui-mem.xwb refused: the file is empty"), std::string::npos)
      << run.log;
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
