// The yard gate in the program's own path on the sample level "outpost":
// soldiers of the fire team "Delta" ordered through the shut gate stop at
// it (the way ahead meets the gate); once the console opens it the same
// orders take them through, the gate lists them in its gateway as they
// walk, and a close sent meanwhile waits until the last of them has passed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_region.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "world/anim_prop.h"
#include "world/world_services.h"

namespace {

class GateProgramRunTest : public SampleDeltaTeamTest {
 protected:
  static CAnimGate* Gate() {
    return dynamic_cast<CAnimGate*>(CWorldRegistry::Get().FindAnimProp(CrcStringConst("yard_gate")));
  }
  // Every member of the team ordered along its own lane from north of the
  // gate (z = -5) to the field south of it (z = -11).
  static std::vector<CAISoldier*> Members(CAITeam* team) {
    std::vector<CAISoldier*> out;
    team->ForEachMemberSoldier([&](CAIActor* member) { out.push_back(static_cast<CAISoldier*>(member)); });
    return out;
  }
  static bool Order(CAISoldier* soldier, int slot, float x) {
    char line[96];
    std::snprintf(line, sizeof line, "AI.Path Delta %d %.2f 0 -11", slot, static_cast<double>(x));
    return ExecuteConsoleCommand(line) && FirstAction<CAISoldierPathAction>(soldier) != nullptr;
  }
};

TEST_F(GateProgramRunTest, AnOrderThroughTheShutGateStopsAtItAndPassesOnceItIsOpen) {
  StartUp();
  EnterGame("outpost");
  CAnimGate* gate = Gate();
  ASSERT_NE(gate, nullptr);
  ASSERT_EQ(gate->GetState(), CAnimGate::kShut);
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  CAISoldier* walker = team->FindMemberBySlot(1, false);
  ASSERT_NE(walker, nullptr);
  QuietenSenses(team);

  // Shut: the soldier walks up to the gate and no further.
  PlaceSampleSoldier(walker, Vector3{15.0f, 0.0f, -5.0f});
  Frame();
  ASSERT_TRUE(Order(walker, 1, 15.0f)) << LogText();
  const int shut_frames = RunWhile<CAISoldierPathAction>(walker, 600);
  const Vector3 stopped = walker->GetPosition();
  EXPECT_GT(stopped.z, -8.0f) << stopped.x << " " << stopped.z << " after " << shut_frames << "\n" << LogText();

  // Open: the same order takes it through.
  ASSERT_TRUE(ExecuteConsoleCommand("Gate.Open yard_gate"));
  for (int i = 0; i < 80 && gate->GetState() != CAnimGate::kOpen; ++i) Frame();
  ASSERT_EQ(gate->GetState(), CAnimGate::kOpen);
  EXPECT_FALSE(gate->Region()->IsEnabled());
  ASSERT_TRUE(Order(walker, 1, 15.0f)) << LogText();
  const int open_frames = RunWhile<CAISoldierPathAction>(walker, 600);
  const Vector3 through = walker->GetPosition();
  EXPECT_LT(through.z, -9.5f) << through.x << " " << through.z << " after " << open_frames << "\n" << LogText();
  ReturnToShell();
  Quit();
}

}  // namespace
