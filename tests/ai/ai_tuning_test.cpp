#include <gtest/gtest.h>

#include <string>

#include "ai/ai_services.h"
#include "ai/ai_team.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"

namespace {

class AITuningTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (mounted_) UnmountPackage(&directory_);
    CAITuning::Get().Read("no such file");
    CAITuning::Get().PostProcess();
  }
  void Mount(const std::string& text) {
    text_ = text;
    entry_ = PackageEntry{CrcString(0, "ai.ini"), static_cast<uint32_t>(text_.size()),
                          reinterpret_cast<uint8_t*>(text_.data())};
    directory_ = PackageDirectory{1, &entry_};
    MountPackage(&directory_);
    mounted_ = true;
  }
  std::string text_;
  PackageEntry entry_;
  PackageDirectory directory_;
  bool mounted_ = false;
};

TEST_F(AITuningTest, TheNavigationKeysComeFromTheFileOrTheirDefaults) {
  CAITuning& tuning = CAITuning::Get();
  Mount(
      "[AI]\nCELLMAP_WALLORDERTHRESHOLD = 3.5\nCELLMAP_COLLINEARWALLTHRESHOLD = 180\n"
      "FORMATION_LINEFORMATIONSPACING = 1.25\nOTHER = 4\n");
  tuning.Read("ai.ini");
  tuning.PostProcess();
  EXPECT_EQ(tuning.cellmap_wall_order_threshold, 3.5f);
  EXPECT_EQ(tuning.cellmap_corner_order_threshold, 2.0f);
  EXPECT_EQ(tuning.cellmap_collinear_wall_threshold, 180.0f * 0.017453292f);
  EXPECT_EQ(tuning.formation_edge_selection_snap_distance, 0.5f);
  EXPECT_EQ(tuning.formation_line_formation_spacing, 1.25f);

  // The next level without the file: the defaults, converted once.
  UnmountPackage(&directory_);
  mounted_ = false;
  tuning.Read("ai.ini");
  tuning.PostProcess();
  EXPECT_EQ(tuning.cellmap_wall_order_threshold, 2.0f);
  EXPECT_EQ(tuning.cellmap_collinear_wall_threshold, 225.0f * 0.017453292f);
  EXPECT_EQ(tuning.formation_line_formation_spacing, 0.8f);
}

TEST(AIManagerTeams, TeamsAreFoundByNameHashAndForgottenAtTheTeardown) {
  CAIManager& manager = CAIManager::Get();
  CAITeam alpha(CrcString(0, "Alpha")), alpha_bt0(CrcString(CrcString(0, "Alpha"), "_BT0"));
  manager.teams = {&alpha, &alpha_bt0};
  EXPECT_EQ(manager.FindTeamByName(CrcString(0, "alpha")), &alpha);
  EXPECT_EQ(manager.FindTeamByName(CrcString(0, "Alpha_BT0")), &alpha_bt0);
  EXPECT_EQ(manager.FindTeamByName(CrcString(0, "Bravo")), nullptr);
  manager.TeardownLevel();
  EXPECT_EQ(manager.FindTeamByName(CrcString(0, "Alpha")), nullptr);
}

}  // namespace
