// The libraries the program loads on first use: every entry names a function
// its library has, a call through an entry reaches the library, and the
// program's own headless run of the sample level loads only what it calls
// into (the intro movie's decoder), never the window's, OpenGL's or the
// audio output's libraries.
#include "platform/system/on_demand_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include "game_test_paths.h"
#include "platform/system/on_demand_entries.h"

namespace {

using platform::OnDemandLibrary;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(OnDemandLibraryTest, EveryEntryNamesAFunctionOfItsLibrary) {
  int count = 0;
  const platform::OnDemandEntry* entries = platform::OnDemandEntries(&count);
  ASSERT_GT(count, 0);
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    const platform::OnDemandEntry& entry = entries[i];
    SCOPED_TRACE(entry.name);
    EXPECT_TRUE(names.insert(entry.name).second) << "listed twice";
    std::string error;
    ASSERT_TRUE(platform::LoadOnDemandLibrary(entry.library, &error)) << error;
    void* handle = dlopen(platform::OnDemandLibraryName(entry.library), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    void* function = dlsym(handle, entry.name);
    dlclose(handle);
    EXPECT_NE(function, nullptr) << platform::OnDemandLibraryName(entry.library) << " has no such function";
    EXPECT_EQ(platform::FindOnDemandEntry(entry.slot), &entry);
  }
  EXPECT_EQ(platform::FindOnDemandEntry(nullptr), nullptr);
}

TEST(OnDemandLibraryTest, ACallThroughAnEntryReachesTheLibrarysFunction) {
  // av_rescale_q_rnd is one of the entries (integer, structure and enum
  // arguments): the call goes through its slot, which holds the library's own
  // function after the first call.
  int count = 0;
  const platform::OnDemandEntry* entries = platform::OnDemandEntries(&count);
  const platform::OnDemandEntry* entry = nullptr;
  for (int i = 0; i < count; ++i)
    if (std::string(entries[i].name) == "av_rescale_q_rnd") entry = &entries[i];
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(av_rescale_q_rnd(1001, AVRational{1, 1000}, AVRational{1, 90000}, AV_ROUND_UP), 90090);
  EXPECT_EQ(av_rescale_q_rnd(7, AVRational{1, 3}, AVRational{1, 2}, AV_ROUND_DOWN), 4);
  EXPECT_EQ(av_rescale_q_rnd(7, AVRational{1, 3}, AVRational{1, 2}, AV_ROUND_UP), 5);
  void* handle = dlopen(platform::OnDemandLibraryName(OnDemandLibrary::kAvUtil), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(*entry->slot, dlsym(handle, "av_rescale_q_rnd"));
  dlclose(handle);
  EXPECT_TRUE(platform::OnDemandLibraryLoaded(OnDemandLibrary::kAvUtil));
}

TEST(OnDemandLibraryTest, AHeadlessRunOfTheSampleLevelLoadsNoDrawingSoundOrMovieLibrary) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("on_demand_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  const std::string command = "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() +
                              "' XDG_CACHE_HOME='" + (home / "cache").string() +
                              "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
                              "/data' --unpaced --verbose --video null --audio record --frames 120 "
                              "--launch-command outpost > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(home / "run.log");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_EQ(status, 0) << log;
  auto loaded = [&log](OnDemandLibrary library) {
    return log.find(std::string("library ") + platform::OnDemandLibraryName(library) + " loaded on first use") !=
           std::string::npos;
  };
  // The level's intro movie plays to its end from the game's own movie file,
  // without FFmpeg's libraries.
  ASSERT_NE(log.find("OutpostIntro.vid opened"), std::string::npos) << log;
  EXPECT_NE(log.find("OutpostIntro.vid: first picture drawn"), std::string::npos) << log;
  EXPECT_NE(log.find("OutpostIntro.vid done at frame 8"), std::string::npos) << log;
  EXPECT_FALSE(loaded(OnDemandLibrary::kAvFormat)) << log;
  EXPECT_FALSE(loaded(OnDemandLibrary::kAvCodec)) << log;
  EXPECT_FALSE(loaded(OnDemandLibrary::kAvUtil)) << log;
  // Nothing draws, nothing is heard through a device.
  EXPECT_FALSE(loaded(OnDemandLibrary::kEgl)) << log;
  EXPECT_FALSE(loaded(OnDemandLibrary::kOpenGl)) << log;
  EXPECT_FALSE(loaded(OnDemandLibrary::kOpenAl)) << log;
  // Without input devices on the host there is no controller to look for.
  if (access("/dev/input", F_OK) != 0) {
    EXPECT_FALSE(loaded(OnDemandLibrary::kSdl2)) << log;
  }
}

}  // namespace
