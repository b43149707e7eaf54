// The moments of play a level pictures: the squad's first rounds after a
// quiet spell, an enemy down, a soldier of the squad down; a new level's
// counts start the watch again, and a level has at most a dozen pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/moment_shots.h"

namespace {

std::vector<std::string> MomentNames(const std::vector<const char*>& moments) {
  return std::vector<std::string>(moments.begin(), moments.end());
}

TEST(MomentShotsTest, EachFrameGivesTheMomentsItsCountsShow) {
  struct Step {
    const char* what;
    MomentCounts counts;
    float seconds;
    std::vector<std::string> moments;
  };
  // A frame is a thirtieth of a second unless the step says otherwise.
  const Step steps[] = {
      {"nothing yet", {0, 0, 0}, 1.0f / 30, {}},
      {"the first rounds: the start counts as quiet", {3, 0, 0}, 1.0f / 30, {"fire"}},
      {"more rounds at once: the same burst", {6, 0, 0}, 1.0f / 30, {}},
      {"4.9 s with none fired", {6, 0, 0}, 4.9f, {}},
      {"rounds again before 5 s were quiet", {9, 0, 0}, 1.0f / 30, {}},
      {"5 s without rounds", {9, 0, 0}, 5.0f, {}},
      {"rounds after the quiet spell, an enemy down and one of the squad",
       {12, 1, 1},
       1.0f / 30,
       {"fire", "enemy-down", "squad-hit"}},
      {"two enemies down in one frame: one moment", {12, 3, 1}, 1.0f / 30, {"enemy-down"}},
      {"a new level's counts start again, without a moment", {0, 0, 0}, 1.0f / 30, {}},
      {"its first rounds", {1, 0, 0}, 1.0f / 30, {"fire"}},
  };
  CMomentWatch watch;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(MomentNames(watch.Step(step.counts, step.seconds)), step.moments);
  }
}

TEST(MomentShotsTest, ALevelPicturesAtMostADozenMomentsUntilTheWatchStartsAgain) {
  CMomentWatch watch;
  int taken = 0;
  for (int down = 1; down <= 20; ++down)
    taken += static_cast<int>(watch.Step(MomentCounts{0, down, 0}, 1.0f / 30).size());
  EXPECT_EQ(taken, CMomentWatch::kMomentLimit);
  EXPECT_EQ(watch.Taken(), CMomentWatch::kMomentLimit);
  EXPECT_TRUE(watch.Step(MomentCounts{0, 21, 1}, 1.0f / 30).empty());
  // Both moments of a frame with one place left: the first in the order.
  watch.Reset();
  for (int down = 1; down < CMomentWatch::kMomentLimit; ++down) watch.Step(MomentCounts{0, down, 0}, 1.0f / 30);
  EXPECT_EQ(MomentNames(watch.Step(MomentCounts{0, CMomentWatch::kMomentLimit, 1}, 1.0f / 30)),
            std::vector<std::string>{"enemy-down"});
}

TEST(MomentShotsTest, ThePictureCameraStandsOffTheDownedSoldierOnHisAttackersSideAtEyeHeightLookingAtHim) {
  struct Case {
    const char* what;
    Vector3 subject;
    Vector3 from;
  };
  const Case cases[] = {
      {"shot from the east", {10.0f, 2.0f, -4.0f}, {30.0f, 2.5f, -4.0f}},
      {"shot from the south-west, uphill", {-3.0f, 0.0f, 7.0f}, {-9.0f, 4.0f, 1.0f}},
      {"no attacker: the view from the level's west", {5.0f, 1.0f, 5.0f}, {5.0f, 1.0f, 5.0f}},
  };
  using Shot = MomentShotCamera;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Matrix44 m = Shot::Frame(c.subject, c.from);
    const Vector3 eye{m.m[12], m.m[13], m.m[14]};
    const float dx = eye.x - c.subject.x, dz = eye.z - c.subject.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), Shot::kShotDistance, 1e-4f);
    EXPECT_NEAR(eye.y - c.subject.y, Shot::kShotEyeHeight, 1e-5f);
    // On the attacker's side of the soldier, turned off the line between them.
    float ax = c.from.x - c.subject.x, az = c.from.z - c.subject.z;
    const float flat = std::sqrt(ax * ax + az * az);
    if (flat < 0.1f) {
      ax = -1.0f;
      az = 0.0f;
    } else {
      ax /= flat;
      az /= flat;
    }
    const float along = (dx * ax + dz * az) / Shot::kShotDistance;
    EXPECT_NEAR(along, std::cos(Shot::kShotSideAngle), 1e-4f);
    // Row 0, the view's forward, points at the soldier's body; row 1 is up.
    const Vector3 aim{c.subject.x - eye.x, c.subject.y + Shot::kShotAimHeight - eye.y, c.subject.z - eye.z};
    const float aim_length = std::sqrt(aim.x * aim.x + aim.y * aim.y + aim.z * aim.z);
    EXPECT_NEAR(m.m[0], aim.x / aim_length, 1e-4f);
    EXPECT_NEAR(m.m[1], aim.y / aim_length, 1e-4f);
    EXPECT_NEAR(m.m[2], aim.z / aim_length, 1e-4f);
    EXPECT_GT(m.m[5], 0.9f);
  }
}

}  // namespace
