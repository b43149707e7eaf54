// The range's armoured vehicle replays its recorded drive in the game
// program's own run: the mission's playback behaviour waits on
// range_apc_replay, the stream player keyframes the chassis along the
// recording (streams/range_apc_run.txt: half a second still, 3 m backed
// west in two seconds, a swing to 45 degrees towards (-17.5, 15.5)), and at
// its end the vehicle settles there and is handed to the hold behaviour.
// The console's Vehicle.Play refuses names outside the data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

struct Listed {
  float x = 0.0f, y = 0.0f, z = 0.0f, speed = 0.0f;
};

std::vector<Listed> ApcListings(const std::string& log) {
  char prefix[48];
  std::snprintf(prefix, sizeof prefix, "vehicle %08X at (", CrcStringConst("apc"));
  std::vector<Listed> found;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(prefix);
    if (at == std::string::npos) continue;
    Listed v;
    if (std::sscanf(line.c_str() + at + std::strlen(prefix), "%f, %f, %f): speed %f", &v.x, &v.y, &v.z, &v.speed) == 4)
      found.push_back(v);
  }
  return found;
}

TEST(VehicleStreamProgramRun, TheArmouredVehicleReplaysItsRecordedDriveAndIsHandedOnAtItsEnd) {
  ProgramRunSetup setup;
  setup.frames = 420;
  setup.launch_command = "range";
  // The trigger at frame 60: 30 frames a second after it.
  setup.consoles = {"50:Vehicle.List",
                    "55:Vehicle.Play apc ../range_apc_run",
                    "56:Vehicle.Play apc range_apc_none",
                    "57:Vehicle.Play nothing range_apc_run",
                    "60:Trigger.Set range_apc_replay",
                    "121:Vehicle.List",
                    "181:Vehicle.List",
                    "400:Vehicle.List"};
  const ProgramRun run = RunGame("vehicle_stream", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  // Refused by the console: a way out of the data, a missing file, no
  // such vehicle.
  EXPECT_NE(log.find("vehicle stream \"../range_apc_run.stream\" refused: not a name inside the data"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("vehicle stream range_apc_none.stream does not open"), std::string::npos);
  EXPECT_NE(log.find("Vehicle.Play: no rigged vehicle 'nothing'"), std::string::npos);
  // The behaviour starts the stream from the level's package.
  size_t at = log.find("vehicle D42FBE6F plays stream range_apc_run.stream (version 3, ");
  ASSERT_NE(at, std::string::npos) << log;
  at = log.find("range_apc_run.stream plays", at);
  EXPECT_NE(at, std::string::npos);
  const std::vector<Listed> listed = ApcListings(log);
  ASSERT_EQ(listed.size(), 4u) << log;
  // Before: where its record placed it, on its springs.
  EXPECT_NEAR(listed[0].x, -12.0f, 0.01f);
  EXPECT_NEAR(listed[0].z, 17.0f, 0.01f);
  // Two seconds in: 1.5 s of backing at 1.5 m/s.
  EXPECT_NEAR(listed[1].x, -14.25f, 0.15f);
  EXPECT_NEAR(listed[1].y, 0.6f, 0.01f);
  EXPECT_NEAR(listed[1].z, 17.0f, 0.01f);
  // Four seconds in: between (-15, 17) and (-17, 16), three quarters along.
  EXPECT_NEAR(listed[2].x, -16.5f, 0.15f);
  EXPECT_NEAR(listed[2].z, 16.25f, 0.1f);
  // The end: let go where the recording stops, dynamic again and at rest.
  at = log.find("vehicle D42FBE6F: stream range_apc_run.stream ended", at);
  at = at != std::string::npos ? log.find("vehicle D42FBE6F: stream range_apc_run.stream let go", at) : at;
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_NEAR(listed[3].x, -17.5f, 0.05f);
  EXPECT_NEAR(listed[3].z, 15.5f, 0.05f);
  EXPECT_LT(listed[3].speed, 0.05f);
  // The behaviour's end: the hold behaviour takes the vehicle and the
  // manual trigger is set.
  at = log.find("playback stream 0x3E7E0C82: the recording ended", at);
  at = at != std::string::npos ? log.find("level trigger range_apc_replayed (Manual, CExpression) turned true", at) : at;
  at = at != std::string::npos ? log.find("vehicle static 0x3E6C3DD3 holds vehicle 0xD42FBE6F", at) : at;
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("stand-in: StartVehiclePlayback"), std::string::npos);
}

}  // namespace
