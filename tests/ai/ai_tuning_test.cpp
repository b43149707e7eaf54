/*
 * Checks how the AI tuning block is filled from the [AI] section of a packaged ini file and then
 * converted in place by PostProcess. Each load mounts an in-memory package, reads it into the
 * shared CAITuning instance and post-processes it, so the tests see converted values, such as
 * cosines, rather than the numbers in the file. Several tests load twice, because a read has to
 * replace the converted values before they are converted again.
 */
#include "ai/ai_tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "platform/fs/temp_drive_fixture.h"

namespace {

class AITuningTest : public TempDriveTest {
 protected:
  // The tuning instance outlives the fixture, so the defaults go back in, converted, for whichever
  // test runs next. Unmounting comes first because the mounted directory points into this
  // fixture's members.
  void TearDown() override {
    UnmountAllPackages();
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    TempDriveTest::TearDown();
  }
  // Mounts `text` as the packaged "ai.ini" and loads the tuning from it.
  bool LoadFrom(const std::string& text) {
    UnmountAllPackages();
    // The entry holds a raw pointer into this string, so the text is kept in a member that lasts
    // as long as the mount.
    text_ = text;
    entry_ = PackageEntry{CrcString(0, "ai.ini"), static_cast<uint32_t>(text_.size()),
                          reinterpret_cast<uint8_t*>(text_.data())};
    directory_ = PackageDirectory{1, &entry_};
    MountPackage(&directory_);
    const bool loaded = CAITuning::Get().Read("ai.ini");
    CAITuning::Get().PostProcess();
    return loaded;
  }
  std::string text_;
  PackageEntry entry_;
  PackageDirectory directory_;
};

// Degrees to radians. The exact comparisons below rely on the expected values being computed with
// the same float steps as the tuning's own.
constexpr float kDegrees = 0.017453292f;

TEST_F(AITuningTest, AnEmptySectionGivesTheDefaultsPostProcessed) {
  ASSERT_TRUE(LoadFrom("[AI]\n"));
  const CAITuning& tuning = CAITuning::Get();
  EXPECT_EQ(tuning.Float(kAITuningScanningScanTime), 30.0f * 0.0333f);
  EXPECT_FLOAT_EQ(tuning.Float(kAITuningScanningScanTime), 0.999f);
  // The field of view is a full angle and is halved first: 90 degrees gives cos 45, about 0.707.
  // The gaze cone below is not halved.
  EXPECT_EQ(tuning.Float(kAITuningScanningFovDot), std::cos(90.0f * 0.5f * kDegrees));
  EXPECT_EQ(tuning.Float(kAITuningScanningFrontGazeConeDot), std::cos(11.5f * kDegrees));
  EXPECT_EQ(tuning.Float(kAITuningProneFireFrontArcDot), std::cos(20.0f * 0.5f * kDegrees));
  EXPECT_EQ(tuning.Float(kAITuningDeadNoticeRadiusSq), 9.0f);
  EXPECT_EQ(tuning.MaxScanAngleCos(), std::cos(75.0f * kDegrees));
  EXPECT_EQ(tuning.Float(kAITuningCornerFireThreshDot), -0.5f);
  EXPECT_EQ(tuning.Float(kAITuningFormationLineFormationSpacing), 0.8f);
  EXPECT_EQ(tuning.Int(kAITuningScanningGunScanFrequency), 30);
}

TEST_F(AITuningTest, KeysReadInAnyOrderAndTwoLoadsGiveTheSameBlock) {
  const std::string file =
      "[AI]\nVO_THIRDGUYTEAMSPEAKCHANCE = 7\nSCANNING_GUNSCANFREQUENCY = 45\nFORMATION_LINEFORMATIONSPACING "
      "= 1.25\n"
      "VO_SECONDGUYTEAMSPEAKCHANCE = 3\nSCANNING_FOVDOT = 120\nTACTICALRELOADTIME = bad\n";
  ASSERT_TRUE(LoadFrom(file));
  const CAITuning& tuning = CAITuning::Get();
  EXPECT_EQ(tuning.Int(kAITuningScanningGunScanFrequency), 45);
  EXPECT_EQ(tuning.Int(kAITuningVoSecondGuyTeamSpeakChance), 3);
  EXPECT_EQ(tuning.Int(kAITuningVoThirdGuyTeamSpeakChance), 7);
  EXPECT_EQ(tuning.Float(kAITuningFormationLineFormationSpacing), 1.25f);
  EXPECT_EQ(tuning.Float(kAITuningScanningFovDot), std::cos(120.0f * 0.5f * kDegrees));
  EXPECT_EQ(tuning.Float(kAITuningTacticalReloadTime), 2.0f);  // unreadable: the default
  const float fov = tuning.Float(kAITuningScanningFovDot);
  // Without a fresh read, the stored cosine of 0.5 would be taken for degrees and come out close
  // to 1.
  ASSERT_TRUE(LoadFrom(file));
  EXPECT_EQ(tuning.Float(kAITuningScanningFovDot), fov);
}

TEST_F(AITuningTest, WithoutTheFileEveryLevelRunsOnTheDefaults) {
  UnmountAllPackages();
  EXPECT_FALSE(CAITuning::Get().Read("ai.ini"));
  CAITuning::Get().PostProcess();
  EXPECT_EQ(CAITuning::Get().Float(kAITuningDeadNoticeRadiusSq), 9.0f);
  // A failed read must still restore the raw defaults, or this second PostProcess would work on
  // converted values.
  EXPECT_FALSE(CAITuning::Get().Read("ai.ini"));
  CAITuning::Get().PostProcess();
  EXPECT_EQ(CAITuning::Get().Float(kAITuningDeadNoticeRadiusSq), 9.0f);
  EXPECT_STREQ(CAITuning::KeyName(kAITuningGrpOfficerGrenDetect), "GRP_OFFICER_GREN_DETECT");
}

TEST_F(AITuningTest, TheNavigationKeysComeFromTheFileOrTheirDefaults) {
  ASSERT_TRUE(
      LoadFrom("[AI]\nCELLMAP_WALLORDERTHRESHOLD = 3.5\nCELLMAP_COLLINEARWALLTHRESHOLD = 180\n"
               "FORMATION_LINEFORMATIONSPACING = 1.25\nOTHER = 4\n"));
  const CAITuning& tuning = CAITuning::Get();
  EXPECT_EQ(tuning.Float(kAITuningCellmapWallOrderThreshold), 3.5f);
  EXPECT_EQ(tuning.Float(kAITuningCellmapCornerOrderThreshold), 2.0f);
  // This angle stays an angle, in radians: 180 degrees becomes about 3.1416.
  EXPECT_EQ(tuning.Float(kAITuningCellmapCollinearWallThreshold), 180.0f * kDegrees);
  EXPECT_EQ(tuning.Float(kAITuningFormationEdgeSelectionSnapDistance), 0.5f);
  EXPECT_EQ(tuning.Float(kAITuningFormationLineFormationSpacing), 1.25f);

  // The next level without the file: the defaults, converted once.
  UnmountAllPackages();
  CAITuning::Get().Read("ai.ini");
  CAITuning::Get().PostProcess();
  EXPECT_EQ(tuning.Float(kAITuningCellmapWallOrderThreshold), 2.0f);
  EXPECT_EQ(tuning.Float(kAITuningCellmapCollinearWallThreshold), 225.0f * kDegrees);
  EXPECT_EQ(tuning.Float(kAITuningFormationLineFormationSpacing), 0.8f);
}

}  // namespace
