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
#include "core/serial/serializable.h"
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

  ASSERT_NE(gate->Region(), nullptr);
  EXPECT_TRUE(gate->Region()->IsEnabled());
  EXPECT_TRUE(gate->RegionContains(Vector3{10.5f, 0.0f, -8.0f}));
  EXPECT_TRUE(gate->RegionContains(Vector3{19.5f, 0.0f, -8.0f}));
  // Shut: the soldier walks up to the gate and no further.
  PlaceSampleSoldier(walker, Vector3{15.0f, 0.0f, -5.0f});
  Frame();
  ASSERT_TRUE(Order(walker, 1, 15.0f)) << LogText();
  const int shut_frames = RunWhile<CAISoldierPathAction>(walker, 600);
  const Vector3 stopped = walker->GetPosition();
  EXPECT_GT(stopped.z, -8.0f) << stopped.x << " " << stopped.z << " after " << shut_frames << "\n" << LogText();
  EXPECT_EQ(gate->GetState(), CAnimGate::kShut);

  // Open: the same order takes it through.
  ASSERT_TRUE(ExecuteConsoleCommand("Gate.Open yard_gate"));
  for (int i = 0; i < 80 && gate->GetState() != CAnimGate::kOpen; ++i) Frame();
  ASSERT_EQ(gate->GetState(), CAnimGate::kOpen);
  EXPECT_FALSE(gate->Region()->IsEnabled());
  ASSERT_TRUE(Order(walker, 1, 15.0f)) << LogText();
  const int open_frames = RunWhile<CAISoldierPathAction>(walker, 600);
  const Vector3 through = walker->GetPosition();
  EXPECT_LT(through.z, -9.5f) << through.x << " " << through.z << " after " << open_frames << "\n" << LogText();
  // Listed as it walked through, it has passed; its team-mates have not, so
  // the gate keeps the lists.
  Frame();
  EXPECT_EQ(gate->Passed().Count(), 1);
  EXPECT_NE(gate->Passed().Find(CSerializable::GetId(walker->GetUnit())), nullptr);

  // The rest of the team is sent through, and a close meanwhile waits for
  // the last of them.
  const float lanes[] = {13.0f, 15.0f, 17.0f};
  std::vector<CAISoldier*> others;
  for (int slot = 2; slot <= 4; ++slot) {
    CAISoldier* soldier = team->FindMemberBySlot(slot, false);
    ASSERT_NE(soldier, nullptr) << slot;
    PlaceSampleSoldier(soldier, Vector3{lanes[slot - 2], 0.0f, -4.0f});
    others.push_back(soldier);
  }
  Frame();
  for (int slot = 2; slot <= 4; ++slot) ASSERT_TRUE(Order(others[slot - 2], slot, lanes[slot - 2])) << LogText();
  Frame();
  ASSERT_TRUE(ExecuteConsoleCommand("Gate.Close yard_gate"));
  EXPECT_EQ(gate->GetState(), CAnimGate::kCloseRequested);
  // South of z = -9 a soldier is clear of the gateway (-8.5 to -7.5); north
  // of -8.4 it has not passed.
  auto all_south_of = [&](float z) {
    for (CAISoldier* soldier : others)
      if (soldier->GetPosition().z > z) return false;
    return true;
  };
  auto all_through = [&] { return all_south_of(-9.0f); };
  int frames = 0;
  for (; frames < 600 && !all_through(); ++frames) {
    Frame();
    if (!all_south_of(-8.4f)) {
      ASSERT_NE(gate->GetState(), CAnimGate::kClosing) << "closing before the last soldier passed, frame " << frames;
      ASSERT_NE(gate->GetState(), CAnimGate::kShut) << "shut before the last soldier passed, frame " << frames;
    }
  }
  ASSERT_TRUE(all_through()) << LogText();
  for (int i = 0; i < 90 && gate->GetState() != CAnimGate::kShut; ++i) Frame();
  EXPECT_EQ(gate->GetState(), CAnimGate::kShut);
  EXPECT_TRUE(gate->Region()->IsEnabled());
  EXPECT_TRUE(Logged("close requested -> closing"));
  ReturnToShell();
  Quit();
}

}  // namespace
