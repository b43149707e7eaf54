// Bank files from the sample descriptions, as the data tool and make_banks
// build them: every sound bank of the front end and the outpost carries an
// engine block the engine reads (the front end's recorded tick among its
// waves), the data root's wave banks read back with their packets aligned,
// and a bad description names its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "content/sample_sounds.h"
#include "game_test_paths.h"
#include "platform/audio/openal/engine_bank.h"

namespace {

const std::filesystem::path kData = GAME_TEST_SOURCE_DIR "/data";

TEST(DescribedBanksTest, TheSampleSoundBanksCarryEngineBlocksTheEngineReads) {
  for (const char* description :
       {"shell/sounds.txt", "levels/outpost/sounds.txt", "levels/range/sounds.txt"}) {
    std::vector<DescribedBankFile> banks;
    std::string error;
    ASSERT_TRUE(BuildDescribedSoundBankFiles(kData / description, &banks, &error)) << error;
    ASSERT_FALSE(banks.empty()) << description;
    for (const DescribedBankFile& bank : banks) {
      EngineBankBlock block;
      EXPECT_TRUE(
          ReadEngineBankBlock(bank.bytes.data(), static_cast<uint32_t>(bank.bytes.size()), &block, &error))
          << description << " " << bank.name << ": " << error;
    }
    if (std::string(description) == "shell/sounds.txt") {
      const auto menu =
          std::find_if(banks.begin(), banks.end(), [](const auto& b) { return b.name == "menu"; });
      ASSERT_NE(menu, banks.end());
      EngineBankBlock block;
      ASSERT_TRUE(
          ReadEngineBankBlock(menu->bytes.data(), static_cast<uint32_t>(menu->bytes.size()), &block, &error));
      // The recorded tick (0.12 s at 22050 Hz) is one of the menu's waves.
      EXPECT_TRUE(std::any_of(block.waves.entries.begin(), block.waves.entries.end(),
                              [](const WaveEntry& e) { return e.rate == 22050 && e.frames == 2646u; }));
    }
  }
}

TEST(DescribedBanksTest, TheDataRootsWaveBanksReadBack) {
  std::vector<DescribedBankFile> banks;
  std::string error;
  ASSERT_TRUE(BuildDescribedWaveBankFiles(kData / "audio/wavebanks.txt", &banks, &error)) << error;
  ASSERT_FALSE(banks.empty());
  for (const DescribedBankFile& bank : banks) {
    WaveBankLayout layout;
    ASSERT_TRUE(ReadWaveBank(bank.bytes.data(), static_cast<uint32_t>(bank.bytes.size()), &layout, &error))
        << bank.name << ": " << error;
    for (const WaveEntry& e : layout.entries) EXPECT_EQ(e.offset % 2048, 0u) << bank.name;
  }
  // No description: no wave banks, no error.
  EXPECT_TRUE(BuildDescribedWaveBankFiles(kData / "no_such_wavebanks.txt", &banks, &error));
  EXPECT_TRUE(banks.empty());
}

TEST(DescribedBanksTest, ABadDescriptionNamesItsFileAndLine) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("described_banks_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const struct {
    const char* name;
    const char* text;
    const char* why;
  } cases[] = {
      {"sounds.txt", "bank menu\ncue beep\nsound beep file ../beep.wav\n",
       "line 3: sound beep: file '../beep.wav'"},
      {"sounds.txt", "bank menu\ncue beep\nsound beep file missing.wav\n", "line 3: sound beep:"},
      {"sounds.txt", "cue beep\n", "line 1: a cue before any bank"},
      {"wavebanks.txt", "wavebank music\nwave act file missing.wav\n", "line 2: sound act:"},
  };
  for (const auto& c : cases) {
    std::ofstream(folder / c.name) << c.text;
    std::vector<DescribedBankFile> banks;
    std::string error;
    const bool built = std::string(c.name) == "sounds.txt"
                           ? BuildDescribedSoundBankFiles(folder / c.name, &banks, &error)
                           : BuildDescribedWaveBankFiles(folder / c.name, &banks, &error);
    EXPECT_FALSE(built) << c.text;
    EXPECT_NE(error.find((folder / c.name).string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
