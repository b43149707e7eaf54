/*
 * Hands argument lists to the command line parser and checks either the options it fills in or the
 * text of its error. The last test goes one level up and runs the program's main function, where a
 * refused command line and an unreadable data root must give different exit statuses. Each parse
 * that is checked starts from a new options object, so values can't carry over from one list to
 * another.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/game_main.h"

namespace {

// Puts a program name in front, since the parser expects the arguments as main gets them. The list
// is taken by value, so the caller's copy stays as it was. No null pointer follows the last
// argument, so the parser has to go by the count.
bool Parse(std::vector<const char*> args, CommandLineOptions& options, std::string& error) {
  args.insert(args.begin(), "game");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CommandLine, ReadsEveryOption) {
  CommandLineOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--data", "/d", "--frames", "300", "--screenshot", "a.png", "--device-log", "calls.txt",
                     "--quiet", "--region", "2",
                     "--launch-command", "level1", "--console", "a", "--console", "b", "--unpaced",
                     "--key-script", "keys.txt", "--frame-times"},
                    o, error))
      << error;
  EXPECT_EQ(o.data_dir, "/d");
  EXPECT_EQ(o.frames, 300u);
  EXPECT_EQ(o.screenshot, "a.png");
  EXPECT_EQ(o.device_log, "calls.txt");
  EXPECT_EQ(o.log_level, LogLevel::Error);
  EXPECT_EQ(o.region, 2u);
  EXPECT_EQ(o.launch_command, "level1");
  // A repeated --console adds to the list in the order given and doesn't replace the earlier
  // command.
  EXPECT_EQ(o.console_commands, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(o.unpaced);
  EXPECT_EQ(o.key_script, "keys.txt");
  EXPECT_TRUE(o.frame_times);
  CommandLineOptions defaults;
  ASSERT_TRUE(Parse({}, defaults, error));
  EXPECT_FALSE(defaults.frame_times);
}

TEST(CommandLine, ReadsTheVideoOptions) {
  CommandLineOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--video", "offscreen", "--window-scale", "3", "--fullscreen"}, o, error)) << error;
  EXPECT_EQ(o.video, "offscreen");
  EXPECT_EQ(o.window_scale, 3u);
  EXPECT_TRUE(o.fullscreen);
  CommandLineOptions defaults;
  ASSERT_TRUE(Parse({}, defaults, error));
  EXPECT_EQ(defaults.video, "");
  // 0 stands for "not given"; it can't be confused with a typed value because "--window-scale 0"
  // is refused.
  EXPECT_EQ(defaults.window_scale, 0u);
  EXPECT_FALSE(defaults.fullscreen);
}

TEST(CommandLine, ReadsTheNetworkOptions) {
  CommandLineOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--net-address", "127.0.0.2", "--net-join", "127.0.0.1", "--net-wait", "5000"}, o, error))
      << error;
  EXPECT_EQ(o.net_address, "127.0.0.2");
  EXPECT_EQ(o.net_join, "127.0.0.1");
  EXPECT_FALSE(o.net_host);
  EXPECT_EQ(o.net_wait_ms, 5000u);
  CommandLineOptions searching;
  ASSERT_TRUE(Parse({"--net-address", "127.0.0.2", "--net-join", "search"}, searching, error)) << error;
  // The word "search" takes the place of an address and is stored as a constant of its own.
  EXPECT_EQ(searching.net_join, kNetJoinSearch);
  CommandLineOptions host;
  ASSERT_TRUE(Parse({"--net-host", "--net-address", "127.0.0.1"}, host, error)) << error;
  EXPECT_TRUE(host.net_host);
  CommandLineOptions defaults;
  ASSERT_TRUE(Parse({}, defaults, error));
  EXPECT_TRUE(defaults.net_address.empty());
  EXPECT_FALSE(defaults.net_host);
  EXPECT_TRUE(defaults.net_join.empty());
}

TEST(CommandLine, BadOptionsAreNamedInTheError) {
  // The needle is the part of the message a user needs: the bad value when there is one ("ten"),
  // the option when its value is missing, or the other option that is required, as with --net-host
  // without --net-address.
  struct Case {
    std::vector<const char*> args;
    const char* needle;
  };
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--frames"}, "--frames"},
      {{"--frames", "ten"}, "ten"},
      {{"--frames", "-1"}, "-1"},
      {{"--region", "1x"}, "1x"},
      {{"--device-log"}, "--device-log"},
      {{"--video", "vulkan"}, "vulkan"},
      {{"--window-scale", "0"}, "--window-scale"},
      {{"--window-scale", "big"}, "big"},
      {{"--net-address", "127.0.0.300"}, "127.0.0.300"},
      {{"--net-host"}, "--net-address"},
      {{"--net-join", "127.0.0.1"}, "--net-address"},
      {{"--net-address", "127.0.0.2", "--net-join", "host"}, "host"},
      {{"--net-address", "127.0.0.2", "--net-host", "--net-join", "127.0.0.1"}, "exclude"},
      {{"--net-wait", "soon"}, "soon"},
      {{"--data", ""}, "option --data needs a value, not an empty text"},
      {{"--launch-command", ""}, "--launch-command"},
      {{"--input-script", ""}, "--input-script"},
      {{"--key-script", ""}, "--key-script"},
      {{"--key-script", "keys.txt", "--input-script", "pad.txt"}, "exclude each other"},
  };
  for (const Case& c : cases) {
    CommandLineOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error));
    EXPECT_NE(error.find(c.needle), std::string::npos) << error;
  }
}

TEST(GameMain, UnknownOptionAndUnreadableDataRootFail) {
  const char* unknown[] = {"game", "--bogus"};
  // Status 2 means the command line was refused; status 1 below means it was read but the data
  // root could not be used.
  EXPECT_EQ(GameMain(2, const_cast<char**>(unknown)), 2);
  const char* missing[] = {"game", "--data", "/nonexistent/data/root", "--quiet"};
  EXPECT_EQ(GameMain(4, const_cast<char**>(missing)), 1);
  const char* empty[] = {"game", "--data", "", "--quiet"};
  // An empty path gives 2 and not 1, because the parser turns it down before any folder is tried.
  EXPECT_EQ(GameMain(4, const_cast<char**>(empty)), 2);
  // The log level belongs to the whole process and the runs above pass --quiet, so Warning is put
  // back for the tests that follow.
  SetLogLevel(LogLevel::Warning);
}

}  // namespace
