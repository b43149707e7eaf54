// The shed window of the sample level "outpost" saved while the glass of its
// first broken pane is still falling: loaded into a fresh level, the broken
// pane is hidden and gone from the window's list, the whole one stays, the
// game goes on with the same per-frame values as the run that was never
// saved, and the second pane still breaks where it is hit. The glass itself
// is only seen: it is not saved and the load starts none.
#include <gtest/gtest.h>

#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "world/glass_shatter.h"
#include "world/placed_object_kinds.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kShedWindow = 0x806A91FBu;
constexpr uint32_t kLeftPane = 0xA3595885u;
constexpr uint32_t kRightPane = 0xCC5C1A54u;

class WindowsSaveSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  static CWindows* ShedWindow() {
    CWindows* found = nullptr;
    CWorldRegistry::Get().ForEachLevelObject([&](CGameObject* object) {
      if (object != nullptr && object->IsType(kTypeCWindows) && object->NameHash() == kShedWindow)
        found = static_cast<CWindows*>(object);
    });
    return found;
  }
  static std::vector<uint32_t> WholePanes(const CWindows* window) {
    std::vector<uint32_t> names;
    for (const CWindows::WindowPane& pane : window->Panes()) names.push_back(pane.pane->NameHash());
    return names;
  }
};

TEST_F(WindowsSaveSampleLevelTest, ASaveWhileTheGlassFallsKeepsTheBrokenPaneBrokenAndRunsOnInStep) {
  StartUp();
  EnterGame("outpost");
  CWindows* window = ShedWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(WholePanes(window), (std::vector<uint32_t>{kLeftPane, kRightPane}));
  Console("Weapon.Fire M4 -34.45 1.5 28 -34.45 1.5 32");
  for (int i = 0; i < 6; ++i) Frame(33);
  ASSERT_EQ(WholePanes(window), (std::vector<uint32_t>{kRightPane}));
  ASSERT_EQ(CGlassShatter::LiveCount(), 1);
  // The burst (1.66 s) is over before the save: the weapon's shots in
  // flight are the console's, not the level's.
  for (int i = 0; i < 50; ++i) Frame(33);
  ASSERT_EQ(CGlassShatter::LiveCount(), 1);

  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<SyncTrace> uninterrupted = RunTraced(90);
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  window = ShedWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WholePanes(window), (std::vector<uint32_t>{kRightPane}));
  VornBaseNode* left = window->FindByNameHash(kLeftPane);
  VornBaseNode* right = window->FindByNameHash(kRightPane);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_NE(static_cast<VornObject*>(left)->flags & VornObject::kFlagHidden, 0u);
  EXPECT_EQ(static_cast<VornObject*>(right)->flags & VornObject::kFlagHidden, 0u);
  EXPECT_EQ(CGlassShatter::LiveCount(), 0);
  const std::vector<SyncTrace> resumed = RunTraced(90);
  ExpectSameTraces(resumed, uninterrupted);

  // The loaded window's whole pane breaks where it is hit.
  Console("Weapon.Fire M4 -33.55 1.5 28 -33.55 1.5 32");
  for (int i = 0; i < 6; ++i) Frame(33);
  EXPECT_TRUE(WholePanes(window).empty());
  EXPECT_EQ(CGlassShatter::LiveCount(), 1);
}

}  // namespace
