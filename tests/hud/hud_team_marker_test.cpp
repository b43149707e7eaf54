// Each AI team's HUD marker (its team record, keyed by the team's name):
// made when the team is set up, skipped by the update while the team is not
// found in the AI manager's tables (it stays bound), and gone with the team.
#include <gtest/gtest.h>

#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "core/text/crc_string.h"
#include "hud/hud_team_records.h"

namespace {

class HUDTeamMarkerTest : public AITest {};

TEST_F(HUDTeamMarkerTest, ATeamsMarkerComesWithItsSetUpIsSkippedWhileUnresolvedAndGoesWithTheTeam) {
  ResetHUDTeamRecords();
  const int32_t before = HUDTeamRecordCount();
  {
    CAITeam team(CrcStringConst("MarkerTeam"));
    EXPECT_EQ(FindHUDTeamRecord(&team), nullptr);
    team.Init(1);
    CHUDTeamRecord* record = FindHUDTeamRecord(&team);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->team, CrcStringConst("MarkerTeam"));
    EXPECT_EQ(HUDTeamRecordCount(), before + 1);
    // A second set-up keeps the one marker.
    team.Init(1);
    EXPECT_EQ(FindHUDTeamRecord(&team), record);
    EXPECT_EQ(HUDTeamRecordCount(), before + 1);
    // The team is in no table of the AI manager: the update leaves its
    // marker as it stands (a new order would otherwise time out after 3 s).
    record->order_flags = kTeamRecordBusy | kTeamRecordNewOrder;
    UpdateHUDTeamRecords(5.0f);
    EXPECT_EQ(record->order_flags, kTeamRecordBusy | kTeamRecordNewOrder);
    EXPECT_EQ(record->new_order_timer, 0.0f);
  }
  // The team's end took its marker.
  EXPECT_EQ(HUDTeamRecordCount(), before);
  ResetHUDTeamRecords();
}

}  // namespace
