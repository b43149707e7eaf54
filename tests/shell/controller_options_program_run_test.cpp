// The program's own walk of the controller options, driven by the sample
// data's pad script "controller_options.txt": the options' third item
// opens the controller page, where A switches the vibration off and RIGHT
// swaps A and B; the first row shows the button layout, which BACK
// leaves; BACK on the page stores the controller options in the profile.
#include <gtest/gtest.h>

#include "program_run_support.h"

namespace {

TEST(ControllerOptionsProgramRun, APadSwitchesTheControllerOptionsSeesTheLayoutAndStoresThem) {
  const ProgramRun run = RunGame("controller_options_run", SampleScriptRun("controller_options.txt", "", 330));
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 20 OptionsUI",
                               "flow result 2, choice 2 on screen 20",
                               "screen 25 ControllerOptionsUI",
                               "controller vibration off",
                               "controller A and B ",
                               "flow result 2, choice 0 on screen 25",
                               "screen 26 ControllerSetUpUI",
                               "flow result 3, choice 0 on screen 26",
                               "screen 25 ControllerOptionsUI",
                               "controller options stored in the profile",
                               "flow result 3, choice 0 on screen 25",
                               "screen 20 OptionsUI"});
  // Only leaving the page writes the profile.
  const size_t toggled = run.log.find("controller vibration off");
  EXPECT_EQ(run.log.rfind("controller options stored in the profile", toggled), std::string::npos);
  for (const char* page : {"ControllerOptionsUI (no page)", "ControllerSetUpUI (no page)"})
    EXPECT_EQ(run.log.find(page), std::string::npos) << page;
}

}  // namespace
