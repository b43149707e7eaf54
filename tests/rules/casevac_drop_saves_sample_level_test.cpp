// A world snapshot of "range" taken while its supply drop is out and used by
// a soldier besides its listing, with a capture and an explosives module
// running, read back into a fresh load of the level: the resumed run gives
// the uninterrupted run's synchronisation values and AI checksums frame for
// frame, the drop is listed once under its id with its uses and its ground
// decal, and the modules keep their counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "core/text/crc_string.h"
#include "rules/match_modules.h"
#include "rules/rules_services.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"

namespace {

constexpr int kTracedFrames = 45;

class CasevacDropSavesSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // What is watched after the load: the listed drops (id, uses, whether its
  // decal is down) and the modules' counts.
  struct Watched {
    int drops = 0;
    uint32_t id = 0;
    int32_t uses = 0;
    bool decal = false;
    uint32_t modules = 0;
    int32_t to_win = 0;
    size_t targets = 0;
    bool busy = false;
    bool operator==(const Watched&) const = default;
  };
  static Watched Watch() {
    Watched w;
    const CCasevacManager& manager = CCasevacManager::Get();
    w.drops = manager.DropCount();
    if (const CCasevacDrop* drop = manager.DropAt(0)) {
      w.id = drop->id;
      w.uses = drop->uses;
      w.decal = drop->decal_id >= 0;
    }
    const CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
    w.modules = registry.ModuleCount();
    for (const auto& module : registry.Modules()) {
      if (const auto* capture = dynamic_cast<const CModule_Capture*>(module.get()))
        w.to_win = capture->objects_to_win;
      if (const auto* explosives = dynamic_cast<const CModule_Explosives*>(module.get()))
        w.targets = explosives->targets.size();
    }
    bool busy = false;
    CManualTrigger::GetValueByName(CrcStringConst("range_casevac_busy"), busy);
    w.busy = busy;
    return w;
  }
};

TEST_F(CasevacDropSavesSampleLevelTest, TheDropInUseAndTheModulesGoOnAsTheyWentAfterALoad) {
  StartUp();
  EnterGame("range");
  Frame(33);
  ASSERT_NE(Console("Trigger.Set range_casevac_on 1").find("set to true"), std::string::npos);
  ASSERT_NE(Console("GameMode.Stand range_stand range_charge_box range_no_cinematic")
                .find("GameMode.Stand: object"),
            std::string::npos)
      << LogText();
  ASSERT_NE(Console("GameMode.AddModule capture ObjectsAtStart=1 ObjectsToWin=3 GenericString=range_stand")
                .find("3 to win"),
            std::string::npos)
      << LogText();
  ASSERT_NE(Console("GameMode.Target range_charge range_box 2").find("GameMode.Target: object"),
            std::string::npos)
      << LogText();
  ASSERT_NE(
      Console("GameMode.AddModule explosives TargetsAtStart=1 TargetsToWin=1 GenericString=range_charge")
          .find("explosives"),
      std::string::npos)
      << LogText();
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  CCasevacManager& manager = CCasevacManager::Get();
  ASSERT_EQ(manager.DropCount(), 1) << LogText();
  CCasevacDrop* drop = manager.FindDrop(0);
  ASSERT_NE(drop, nullptr);
  // A soldier takes the drop besides its listing: it is in use.
  drop->AddUse();
  Frame(33);
  const Watched before = Watch();
  EXPECT_EQ(before.uses, 2);
  EXPECT_TRUE(before.decal) << LogText();
  EXPECT_TRUE(before.busy);
  EXPECT_EQ(before.modules, 2u);
  EXPECT_EQ(before.to_win, 3);
  EXPECT_EQ(before.targets, 1u);

  Snapshot saved;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(saved));
  const std::vector<SyncTrace> uninterrupted = RunTraced(kTracedFrames);
  const Watched went = Watch();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(saved, "range"));
  const Watched loaded = Watch();
  EXPECT_TRUE(loaded == before) << "drops " << loaded.drops << ", uses " << loaded.uses << ", decal "
                                << loaded.decal << ", modules " << loaded.modules << ", to win "
                                << loaded.to_win << ", targets " << loaded.targets << "\n"
                                << LogText();
  const std::vector<SyncTrace> resumed = RunTraced(kTracedFrames);
  ExpectSameTraces(resumed, uninterrupted);
  EXPECT_TRUE(Watch() == went);
  // The use ends: the drop is back to its listing alone and not in use.
  ASSERT_TRUE(manager.ReleaseDrop(0));
  EXPECT_EQ(manager.FindDrop(0)->uses, 1);
  EXPECT_FALSE(Watch().busy);
  ReturnToShell();
  Quit();
}

}  // namespace
