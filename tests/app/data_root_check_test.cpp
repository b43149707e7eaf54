// The data root check: a folder without the front end's package is no data
// root, and the program says what it lacks and ends with status 1.
#include "app/data_root_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/exit_status.h"
#include "platform/fs/drives.h"
#include "shell/program_run_support.h"

namespace {

namespace fs = std::filesystem;

class DataRootCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("data_root_check_" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
    drives_.SetRoot('D', root_.string());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Write(const fs::path& relative, const std::string& bytes) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  fs::path root_;
  platform::DriveMap drives_;
};

TEST_F(DataRootCheckTest, OnlyAFolderWithTheFrontEndsPackageIsADataRoot) {
  struct Case {
    const char* file;  // written under the root, null for none
    const char* bytes;
    bool root;
  };
  const Case cases[] = {
      {nullptr, "", false},                    // an empty folder
      {"Chapters/Shell.pak", "", false},       // an empty package
      {"Chapters/outpost.pak", "pak", false},  // a level but no front end
      {"Shell.pak", "pak", false},             // not in its folder
      {"Chapters/Shell.pak", "pak", true},     // the package
      {"chapters/SHELL.PAK", "pak", true},     // names match without regard to case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "(nothing)");
    fs::remove_all(root_);
    fs::create_directories(root_);
    if (c.file != nullptr) Write(c.file, c.bytes);
    std::string error;
    EXPECT_EQ(CheckDataRoot(drives_, root_.string(), error), c.root);
    if (c.root) {
      EXPECT_TRUE(error.empty()) << error;
    } else {
      EXPECT_NE(error.find(root_.string()), std::string::npos) << error;
      EXPECT_NE(error.find("D:\\Chapters\\Shell.pak"), std::string::npos) << error;
      EXPECT_EQ(MissingDataRootFiles(drives_).size(), 1u);
    }
  }
}

TEST_F(DataRootCheckTest, TheProgramOnAnEmptyFolderEndsWithItsMessage) {
  ProgramRunSetup setup;
  setup.data_root = root_.string();
  setup.frames = 30;
  const ProgramRun run = RunGame("data_root_empty", setup);
  EXPECT_EQ(run.status, kExitInputUnreadable) << run.log;
  EXPECT_NE(
      run.log.find("is not a game data root: it lacks D:\\Chapters\\Shell.pak (the front end's package)"),
      std::string::npos)
      << run.log;
  // Nothing of the front end started.
  EXPECT_EQ(run.log.find("shell.pak requested"), std::string::npos) << run.log;
}

}  // namespace
