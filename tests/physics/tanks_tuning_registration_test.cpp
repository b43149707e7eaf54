// The driving tuning in the tuning overlay: the group "Tanks" with one float
// item per key of "[Tanks]", stepping the live values, registered once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/debug/tuning_overlay.h"
#include "core/files/mounted_text_file.h"
#include "physics/physics_manager.h"
#include "physics/vehicle_drive_tuning.h"

namespace {

std::string TanksLine(const CTuningItem* item) {
  char buffer[CTuningItem::kTextBufferSize];
  item->Format(buffer, sizeof buffer);
  return buffer;
}

class TanksTuningRegistration : public ::testing::Test {
 protected:
  // The tuning starts from its defaults, whatever a level read before.
  void SetUp() override { g_driveTuning = DriveTuning{}; }
  void TearDown() override {
    file_.Unmount();
    g_driveTuning = DriveTuning{};
  }
  CTuningOverlay overlay_;
  MountedTextFile file_;
};

TEST_F(TanksTuningRegistration, OneClosedRootGroupWithAFloatPerKeyInReadingOrder) {
  CTuningGroup* tanks = RegisterTanksTuning(overlay_);
  ASSERT_NE(tanks, nullptr);
  ASSERT_EQ(overlay_.RootItems().size(), 1u);
  EXPECT_EQ(overlay_.RootItems()[0], tanks);
  EXPECT_EQ(TanksLine(tanks), "+Tanks");  // no text, closed
  ASSERT_EQ(tanks->Children().size(), 20u);
  const std::set<float> steps{0.1f, 0.01f, 1.0f};
  for (size_t i = 0; i < 20; ++i) {
    const DriveTuningKey& key = kDriveTuningKeys[i];
    const auto* item = static_cast<const CTuningFloat*>(tanks->Children()[i]);
    EXPECT_STREQ(item->Name(), key.name);
    EXPECT_EQ(item->GetIndent(), 10);
    EXPECT_EQ(item->Step(), key.step) << key.name;
    EXPECT_EQ(steps.count(key.step), 1u) << key.name;
  }
  EXPECT_EQ(TanksLine(tanks->Children()[0]), " MAX_SPEED: 10.00");
  EXPECT_EQ(TanksLine(tanks->Children()[13]), " MIN_THROTTLE:  0.01");

  // A second registration finds the group and adds nothing.
  EXPECT_EQ(RegisterTanksTuning(overlay_), tanks);
  EXPECT_EQ(overlay_.RootItems().size(), 1u);
  EXPECT_EQ(tanks->Children().size(), 20u);
}

TEST_F(TanksTuningRegistration, ItemsStepTheLiveValuesAcrossLevelStarts) {
  CTuningGroup* tanks = RegisterTanksTuning(overlay_);
  ASSERT_NE(tanks, nullptr);
  overlay_.SetOpen(true);
  overlay_.Update();
  tanks->Increase();  // as the right arrow does on the group
  overlay_.Update();
  EXPECT_EQ(overlay_.VisibleItems().size(), 1u);  // the rebuild waits for the flag
  InputEvent right;
  right.virtualKey = CTuningOverlay::kKeyRight;
  right.state = kInputStatePressed;
  overlay_.OnKey(right);  // on "-Tanks": stays open, rebuilds
  overlay_.Update();
  ASSERT_EQ(overlay_.VisibleItems().size(), 21u);

  CTuningItem* maxSpeed = tanks->Children()[0];
  CTuningItem* backup = tanks->Children()[4];
  maxSpeed->Increase();
  backup->Decrease();
  EXPECT_FLOAT_EQ(g_driveTuning.max_speed, 10.1f);
  EXPECT_FLOAT_EQ(g_driveTuning.max_backup_dist, 24.0f);

  // The next level start reads the file again; the items show what it read.
  file_.Mount("tanks.ini", "[Tanks]\nMAX_SPEED = 7.25\n");
  ASSERT_TRUE(ReadTanksIni());
  EXPECT_EQ(TanksLine(maxSpeed), " MAX_SPEED:  7.25");
  EXPECT_EQ(TanksLine(backup), " MAX_BACKUP_DIST: 25.00");
  maxSpeed->Decrease();
  EXPECT_FLOAT_EQ(g_driveTuning.max_speed, 7.15f);
  overlay_.SetOpen(false);
}

}  // namespace
