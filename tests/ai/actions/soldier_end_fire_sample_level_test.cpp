// The end of a corner's fire on the sample level "outpost", with the
// soldier's real body and clips: a soldier who fired standing at the west
// room's wall, whose corner spot lies too near the wall to stand on, walks
// half a metre back from it, takes the recover pose there when the walk
// ends, rises from it through the recover clip into the kneeling sight and
// settles kneeling.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_path_action.h"
#include "characters/soldier.h"

namespace {

class SoldierEndFireSampleLevelTest : public SampleDeltaTeamTest {};

TEST_F(SoldierEndFireSampleLevelTest, AStandingCornerThatFailsWalksBackIntoTheRecoverPoseAndRisesToTheKneelingSight) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  CAISoldier* soldier = team->FindMemberBySlot(1, false);
  ASSERT_NE(soldier, nullptr);
  Frame(33);
  // The wall south of the west room (z = 4, from x = -5 to -8), nearest to
  // the soldier at (-5.2, 0, 2.8).
  AICornerEdge wall;
  int code = 0;
  ASSERT_TRUE(AINearestWallAt(soldier->GetBodyPosition(), wall, code));
  ASSERT_NE(wall.cell, nullptr);
  CAISoldierFireActionRequest request(soldier);
  request.kind = CAISoldierFireActionRequest::kPlain;
  request.aim_point = Vector3{-6.0f, 1.5f, -10.0f};
  request.stand_point = soldier->GetPosition();
  request.corner_cell = wall.cell;
  // Closer than 0.2 to the wall: no place to stand.
  request.corner_point = Vector3{-6.0f, 0.0f, 3.9f};
  request.options |= CAISoldierFireActionRequest::kStanding | CAISoldierFireActionRequest::kQueueEndFire;
  const CAIActionHandle fire_handle = CAISoldierFireAction::Queue(request);
  auto* fire = dynamic_cast<CAISoldierFireAction*>(CAIActionManager::Get().Find(fire_handle));
  ASSERT_NE(fire, nullptr);
  soldier->AddAction(fire_handle, kChannelKindCode, nullptr, false);
  // Toward the wall: half a metre back from the corner is 0.6 off it.
  fire->edge_direction = Vector3{0.0f, 0.0f, 1.0f};
  fire->state_flags |= CAISoldierFireAction::kInPosition;
  log_.clear();
  ASSERT_TRUE(fire->Finish(kFinishHandOver));
  auto* end = FirstAction<CAISoldierEndFireAction>(soldier);
  ASSERT_NE(end, nullptr) << LogText();
  const CAIActionHandle end_handle = end->GetHandle();
  const std::string unit = "unit " + std::to_string(CSerializable::GetId(soldier->GetUnit()));

  bool reached_recover = false;
  for (int frame = 0; frame < 400 && CAIActionManager::Get().Find(end_handle) != nullptr &&
                      !CAIActionManager::Get().Find(end_handle)->IsFinished();
       ++frame) {
    Frame(33);
    reached_recover |= soldier->CharacterPose() == 22;
  }
  const CAIAction* ended = CAIActionManager::Get().Find(end_handle);
  ASSERT_TRUE(ended == nullptr || ended->IsFinished()) << "the end of fire never settled\n" << LogText();
  EXPECT_TRUE(reached_recover) << LogText();
  // The steps in the log, one after the other.
  const std::vector<std::string> steps = {
      "end fire: " + unit + " steps back beside the corner",
      "pose 22: sld1_std_toRec_S",
      "end fire: " + unit + " rises from the recover pose",
      "end fire: " + unit + " settles in pose ",
  };
  size_t step = 0;
  for (const std::string& line : log_)
    if (step < steps.size() && line.find(steps[step]) != std::string::npos) ++step;
  EXPECT_EQ(step, steps.size()) << "missing: " << (step < steps.size() ? steps[step] : "") << "\n" << LogText();
  // Where the walk took him: half a metre back from the corner point.
  EXPECT_LT(Flat(soldier->GetPosition(), Vector3{-6.0f, 0.0f, 3.4f}), 0.3f) << LogText();
  // Risen out of the recover pose, he kneels (at the sight, or with it
  // lowered as an idle soldier does).
  const int32_t pose = soldier->CharacterPose();
  EXPECT_TRUE(pose == 2 || pose == 3) << pose;
  ReturnToShell();
  Quit();
}

}  // namespace
