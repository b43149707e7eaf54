// The command cursor's sight test on the sample level "outpost": a point is
// in sight when the ray from the camera's eye to 1.5 above it is clear, or,
// the camera's view blocked, when one of the selected fire team's soldiers
// has a clear line to it; hidden from both, it is not. The farmhouse's walls
// (3.2 m) stand between the yards north and south of it.
#include <gtest/gtest.h>

#include "ai/ai_team.h"
#include "app/level/sample_level_pad_test.h"
#include "core/text/crc_string.h"
#include "hud/selected_team.h"
#include "input/order_cursors.h"

namespace {

class CommandCursorSightSampleLevelTest : public SampleLevelPadTest {};

TEST_F(CommandCursorSightSampleLevelTest, APointIsInSightOfTheCameraOrOfTheSelectedTeam) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CAITeam* team = GetSelectedTeam();
  ASSERT_NE(team, nullptr);
  ASSERT_EQ(team->GetNameHash(), CrcStringConst("Alpha"));
  CCommandCursor& cursor = CCommandCursor::Get();
  // Alpha stands in the south yard round (-15, -5).
  struct Case {
    const char* what;
    Vector3 eye;
    Vector3 point;
    bool seen;
  } cases[] = {
      {"open ground before the camera", {-16.0f, 1.8f, -6.0f}, {12.0f, 0.0f, -4.0f}, true},
      {"open ground under a high camera", {0.0f, 30.0f, 0.0f}, {15.0f, 0.0f, 0.0f}, true},
      {"behind the farmhouse from the camera, open to the team", {0.0f, 1.8f, 16.0f}, {-14.0f, 0.0f, -1.0f}, true},
      {"behind the farmhouse from the camera and the team", {0.0f, 1.8f, -6.0f}, {0.0f, 0.0f, 16.0f}, false},
  };
  for (const Case& c : cases) {
    cursor.camera_matrix.m[12] = c.eye.x;
    cursor.camera_matrix.m[13] = c.eye.y;
    cursor.camera_matrix.m[14] = c.eye.z;
    EXPECT_EQ(cursor.IsPointInSight(c.point, c.point.y), c.seen) << c.what;
  }
  Quit();
}

}  // namespace
