// "[Tanks]" of "tanks.ini": every key read at a level start, a missing file
// or key keeping the built-in value (never the level before's), a value that
// is no number named in the log.
#include <gtest/gtest.h>

#include <string>

#include "core/debug/log.h"
#include "core/files/mounted_text_file.h"
#include "physics/physics_manager.h"
#include "physics/vehicle_drive_tuning.h"

namespace {

// The tuning and the log sink are global to the program, so each test must hand both back as it
// found them. The tests put their text in place through file_, which answers for "tanks.ini" while
// mounted.
class DriveTuningFile : public ::testing::Test {
 protected:
  // A sink set by a test captures that test's locals by reference, so it must not stay set into
  // the next test.
  void TearDown() override {
    file_.Unmount();
    g_driveTuning = DriveTuning{};
    SetLogSink(nullptr);
  }
  void Mount(const std::string& text) { file_.Mount("tanks.ini", text); }
  MountedTextFile file_;
};

TEST_F(DriveTuningFile, EveryKeyIsReadAndTheDerivedValuesFollow) {
  // The section in front of [Tanks] makes the reader look for its own section instead of taking
  // the first one in the file.
  std::string text = "[SmokeLauncher]\nSMOKE_ARC = 90\n[Tanks]\n";
  // Every key gets a value of its own, from 1.5 for the first to 20.5 for the last, so two keys
  // stored in each other's fields would show. Halves are exact in a float.
  for (int i = 0; i < 20; ++i) text += std::string(kDriveTuningKeys[i].name) + " = " + std::to_string(i + 1) + ".5\n";
  Mount(text);
  ASSERT_TRUE(ReadTanksIni());
  // The key table holds a pointer to member for each name, so one loop can reach every field.
  for (int i = 0; i < 20; ++i)
    EXPECT_FLOAT_EQ(g_driveTuning.*kDriveTuningKeys[i].value, static_cast<float>(i + 1) + 0.5f) << kDriveTuningKeys[i].name;
  // MAX_SPEED 1.5, MAX_PRETTY_DECEL 4.5, BACKUP_ANGLE 6.5.
  EXPECT_FLOAT_EQ(g_driveTuning.decel_time, 1.5f / 4.5f);
  // Half of speed times stopping time: 1.5 * 0.3333 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(g_driveTuning.max_speed_brake_dist, 1.5f * (1.5f / 4.5f) * 0.5f);
  // The angle is subtracted from pi without wrapping or clamping: 3.1416 - 6.5 = -3.3584.
  EXPECT_FLOAT_EQ(g_driveTuning.no_backup_angle, 3.1415927f - 6.5f);
}

TEST_F(DriveTuningFile, MissingFileMissingKeysAndBadValuesKeepTheDefaults) {
  const DriveTuning defaults;
  struct Case {
    const char* what;
    const char* text;  // null: no file
    bool opened;
    float max_speed, min_look_ahead;
    bool warned;
  } cases[] = {
      {"no file", nullptr, false, 10.0f, 5.0f, false},
      {"no [Tanks] section", "[SmokeLauncher]\nMAX_SPEED = 3\n", true, 10.0f, 5.0f, false},
      {"one key", "[Tanks]\nMIN_LOOK_AHEAD = 7.25\n", true, 10.0f, 7.25f, false},
      {"a value that is no number", "[Tanks]\nMAX_SPEED = fast\nMIN_LOOK_AHEAD = 6\n", true, 10.0f, 6.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file_.Unmount();
    // What the level before read does not carry over.
    g_driveTuning.max_speed = 99.0f;
    // 99 is neither a default nor a value in any case, so a field the read leaves alone cannot
    // pass.
    g_driveTuning.min_look_ahead = 99.0f;
    std::string warning;
    SetLogSink([&](LogLevel level, const char*, const std::string& line) {
      if (level == LogLevel::Warning) warning = line;
    });
    if (c.text != nullptr) Mount(c.text);
    // The result tells whether the file was there, not whether it held a usable key: a file
    // without [Tanks] still returns true.
    EXPECT_EQ(ReadTanksIni(), c.opened);
    EXPECT_FLOAT_EQ(g_driveTuning.max_speed, c.max_speed);
    // In the last case this key follows the bad MAX_SPEED line, so 6 here shows that a bad value
    // does not end the reading.
    EXPECT_FLOAT_EQ(g_driveTuning.min_look_ahead, c.min_look_ahead);
    EXPECT_FLOAT_EQ(g_driveTuning.brake_multiplier, defaults.brake_multiplier);
    EXPECT_EQ(!warning.empty(), c.warned) << warning;
    if (c.warned) {
      EXPECT_NE(warning.find("tanks.ini"), std::string::npos);
      EXPECT_NE(warning.find("MAX_SPEED"), std::string::npos);
    }
  }
}

}  // namespace
