// The gate behaviour on the sample level "outpost": its record asks the
// yard gate for state 2 (open) or 0 (closed), whatever its activation's
// flag; the gate takes a request that fits its state and refuses the rest.
#include <gtest/gtest.h>

#include <string>

#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "script/actions/prop_behaviours.h"
#include "script/script_test_support.h"
#include "world/anim_prop.h"
#include "world/world_services.h"

namespace {

class GateBehaviourSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CAnimGate* Gate() {
    return dynamic_cast<CAnimGate*>(CWorldRegistry::Get().FindAnimProp(CrcStringConst("yard_gate")));
  }
  // Steps until the gate is in the state, at most `frames` frames.
  bool FramesUntil(int32_t state, int frames) {
    for (int i = 0; i < frames && Gate()->GetState() != state; ++i) Frame(33);
    return Gate()->GetState() == state;
  }
};

TEST_F(GateBehaviourSampleLevelTest, TheRecordAsksForStateTwoOrZeroAndTheGateTakesOnlyWhatFitsItsState) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  ASSERT_NE(Gate(), nullptr);
  ASSERT_EQ(Gate()->GetState(), CAnimGate::kShut);
  struct Case {
    const char* open;      // the record's "Open" value
    bool flag;             // the activation's flag
    int32_t before;        // the gate's state, reached first
    const char* answer;    // what the log says of the request
    int32_t after;         // the state right after
  };
  const Case cases[] = {
      {"0", true, CAnimGate::kShut, "asked to close, refused", CAnimGate::kShut},
      {"1", false, CAnimGate::kShut, "asked to open, taken", CAnimGate::kOpening},
      {"1", true, CAnimGate::kOpen, "asked to open, refused", CAnimGate::kOpen},
      // Only exactly 1 opens.
      {"2", true, CAnimGate::kOpen, "asked to close, taken", CAnimGate::kCloseRequested},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "gate_case_" + std::to_string(n++);
    ASSERT_TRUE(FramesUntil(c.before, 600)) << name << ": state " << Gate()->GetState();
    auto* gate = LoadTestBehaviourRecord<CGateBehavior>("[CGateBehaviorDescriptor]", name.c_str(),
                                                        {"Gate = yard_gate", std::string("Open = ") + c.open});
    ASSERT_NE(gate, nullptr) << name;
    log_.clear();
    gate->Activate(c.flag);
    EXPECT_EQ(Logged(c.answer), 1u) << name << "\n" << LogText();
    const int32_t after = Gate()->GetState();
    // A close request may already be on its way by the time it is read.
    if (c.after == CAnimGate::kCloseRequested) {
      EXPECT_TRUE(after == CAnimGate::kCloseRequested || after == CAnimGate::kClosing) << name << ": " << after;
    } else {
      EXPECT_EQ(after, c.after) << name;
    }
  }
  ReturnToShell();
  Quit();
}

}  // namespace
