// The program's own run of the front end driven by a controller script: the
// front end reads "menu.ui" from the sample data, shows page A, goes to page
// B on an accept and back to page A on the "Back" button, each press taken
// once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MenuProgramRun, AScriptedPadWalksTheSamplePages) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("menu_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  {
    std::ofstream script(home / "pad.txt");
    script << "# a pad, two accepts\n1 0 insert\n60 0 down ACTION\n62 0 up ACTION\n"
              "100 0 down ACTION\n104 0 up ACTION\n";
  }
  const std::string command = "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() +
                              "' XDG_CACHE_HOME='" + (home / "cache").string() +
                              "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM
                              "' --data '" GAME_TEST_BINARY_DIR
                              "/data' --unpaced --verbose --frames 200 --input-script pad.txt > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(home / "run.log");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_EQ(status, 0) << log;

  EXPECT_NE(log.find("controllers: scripted"), std::string::npos) << log;
  EXPECT_NE(log.find("menu layout menu.ui read: 2 pages"), std::string::npos) << log;
  // A (19939B6B), then B (14D0BDB2) after the accept, then A after "Back".
  const std::string page_a = "menu page 0 (id 19939B6B) shown, 1 on the stack";
  const std::string page_b = "menu page 1 (id 14D0BDB2) shown, 2 on the stack";
  const size_t first = log.find(page_a);
  ASSERT_NE(first, std::string::npos) << log;
  const size_t second = log.find(page_b, first);
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_NE(log.find(page_a, second), std::string::npos) << log;
  EXPECT_EQ(Count(log, page_a), 2u);
  EXPECT_EQ(Count(log, page_b), 1u);
  // Each of the two presses was taken once, the held frames gave nothing more.
  EXPECT_EQ(Count(log, "menu code 0 taken"), 2u) << log;
}

}  // namespace
