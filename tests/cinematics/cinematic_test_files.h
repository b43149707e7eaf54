#pragma once
// The cinematic files of the tests: written with the data tool's writer
// onto the temporary disc, and a fixture that reads them as a level start
// does.
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/level/downloaded_content.h"
#include "cinematics/cinematic_manager.h"
#include "content/cinematic_file_writer.h"
#include "platform/fs/temp_drive_fixture.h"

// A block of the given name with an empty table and the English texts.
inline CinematicBlockSource TestBlock(const std::string& name) {
  CinematicBlockSource block;
  block.name = name;
  block.command_text = "Root,ANIM,wave\n";
  block.languages.push_back(CinematicLanguageSource{"English", {u"hello"}});
  return block;
}

class CinematicFileTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    SetCurrentContentDir(nullptr);
    SetCurrentLevelName("testlvl");
    CCinematicManager::Get().UnloadCinematics();
    CCinematicManager::Get().Reset();
  }
  void TearDown() override {
    CCinematicManager::Get().UnloadCinematics();
    CCinematicManager::Get().Reset();
    TempDriveTest::TearDown();
  }
  void WriteCin(const std::string& name, const CinematicFileContent& content) {
    const std::vector<uint8_t> bytes = WriteCinematicFile(content);
    WriteHost('D', "Cinematics/" + name, std::string(bytes.begin(), bytes.end()));
  }
  void WriteRaw(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteHost('D', "Cinematics/" + name, std::string(bytes.begin(), bytes.end()));
  }
  // The level's file with the blocks "intro" and "talk", and "common.CIN"
  // with the given blocks; both read as a level start reads them.
  void LoadLevelAndCommon(const std::vector<CinematicBlockSource>& common_blocks) {
    CinematicFileContent level;
    level.blocks = {TestBlock("intro"), TestBlock("talk")};
    WriteCin("testlvl.CIN", level);
    CinematicFileContent common;
    common.blocks = common_blocks;
    WriteCin("common.CIN", common);
    LoadBoth();
  }
  // Both files as a level start reads them.
  void LoadBoth() {
    CCinematicManager& manager = CCinematicManager::Get();
    manager.LoadCinematicFile(1);
    manager.LoadCinematicFile(0);
  }
};
