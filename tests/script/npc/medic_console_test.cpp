// Medic.List: each medic script with its state, the drop it serves, its
// post and facing and whether it stands there; a medic without a post says
// so; the count of medic scripts closes the list.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/ai_action_manager.h"
#include "core/debug/console.h"
#include "core/debug/log_capture.h"
#include "script/npc/medic_script.h"
#include "script/npc/unit_script_test_support.h"

namespace {

// Runs the Medic.List console command against three spawned medics and searches the captured log
// for the expected text. Medic() spawns a unit with the medic script, enables it and hands it to
// its own AI; SetPost then gives two of the three a post. This has to happen before the command
// runs, since its output reports the posts.
class MedicConsoleTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CAIActionManager::Get().ResetForLevel();
  }
  void TearDown() override {
    CAIActionManager::Get().Teardown();
    UnitScriptTest::TearDown();
  }
  CMedicScript* Medic(const char* name, const Vector3& at) {
    CCore* core = AddUnit(name, "CMedicScript", 3);
    core->ai_actor->core = core;
    units_.back()->SetPosition(at);
    auto* script = dynamic_cast<CMedicScript*>(core->script);
    // A unit whose script is not a medic's yields null, which the test's ASSERT_NE checks catch
    // before SetPost is called.
    if (script == nullptr) return nullptr;
    script->SetEnabled(true);
    script->SetControlMode(kControlOwnAI);
    return script;
  }
};

TEST_F(MedicConsoleTest, TheListShowsEachMedicsPostAndWhetherItStandsThere) {
  CMedicScript* posted = Medic("posted", Vector3{1.0f, 0.0f, 2.0f});
  CMedicScript* away = Medic("away", Vector3{9.0f, 0.0f, 9.0f});
  CMedicScript* free = Medic("free", Vector3{0.0f, 0.0f, 0.0f});
  ASSERT_NE(posted, nullptr);
  ASSERT_NE(away, nullptr);
  ASSERT_NE(free, nullptr);
  const Vector3 post{1.0f, 0.0f, 2.0f};
  const Vector3 facing{0.0f, 0.0f, 1.0f};
  // Both medics get the same post and differ in where they stand: (1, 0, 2) is on it, (9, 0, 9) is
  // not.
  posted->SetPost(3, &post, &facing);
  away->SetPost(5, &post, &facing);
  LogCapture log;
  ASSERT_TRUE(ExecuteConsoleCommand("Medic.List"));
  const std::string all = log.Joined();
  struct Case {
    const char* text;
  };
  const Case cases[] = {
      {"drop 3 post (1.00, 0.00, 2.00) facing (0.00, 0.00, 1.00) at post"},
      {"drop 5 post (1.00, 0.00, 2.00) facing (0.00, 0.00, 1.00) off post"},
      {"no post"},
      {"3 medic scripts"},
  };
  for (const Case& c : cases) EXPECT_NE(all.find(c.text), std::string::npos) << c.text << "\n" << all;
}

}  // namespace
