/*
 * Drives input contexts from a faked device record through to their handlers, then checks the
 * context stacks and the debug view built on them. A frame ages the tag states, applies the
 * bindings, calls the digital and analog handlers and finally the frame callback, provided the
 * context is still active. The handlers append to one shared log, so call order is tested by
 * comparing lists. Many expectations depend on activation: the default one turns a key that is
 * down into one waiting for release, and tests that need an immediate press replace it with an
 * empty callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "input/controller_input.h"
#include "input/debug_view.h"
#include "input/input_context_stack.h"

namespace {

std::vector<std::string> g_calls;

void RecordDigital(CInputContext*, const InputDigitalEvent&) { g_calls.push_back("digital"); }
void RecordAnalog(CInputContext*, const InputAnalogEvent&) { g_calls.push_back("analog"); }
// The user data must point to a std::string; its text is what tells main from overlay in the log.
void RecordFrame(CInputContext* context, uint32_t argument) {
  g_calls.push_back("frame " + *static_cast<std::string*>(context->GetUserData()) + " " +
                    std::to_string(argument));
}
// Logs nothing itself, so an empty log afterwards proves that neither the analog handler nor the
// frame callback ran.
void DeactivateInDigital(CInputContext* context, const InputDigitalEvent&) { context->SetActive(false); }

// Contexts bound to a map with one button (tag 0) and one axis (tag 0) of
// device record 0 (the input system's own), whose button is held down.
class ProcessingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    // The input system is a singleton that outlives each test, so its state is cleared here and
    // again in TearDown.
    input_.Init();
    input_.ClearState();
    SetButton(true);
    input_.Record(0).analog.data[0] = 1234;
    digital_binding_.device_slot = 0;
    digital_binding_.button_index = 0;
    digital_binding_.tag_id = 0;
    analog_binding_.device_slot = 0;
    analog_binding_.axis_index = 0;
    analog_binding_.tag_id = 0;
    map_.digital = &digital_binding_;
    map_.digital_count = 1;
    map_.analog = &analog_binding_;
    map_.analog_count = 1;
    // Both contexts share one map and thus one physical button, but each has its own tag states,
    // so each sees its own press. The user data points into the Named object, which therefore has
    // to stay where it is.
    for (auto* pair : {&main_, &overlay_}) {
      pair->second.SetUserData(&pair->first);
      pair->second.SetHandlers(&RecordDigital, &RecordAnalog, &RecordFrame);
      pair->second.SetDigitalStates(&pair->key, 1);
      pair->second.SetAnalogStates(&pair->axis, 1);
      pair->second.BindInputMap(&map_);
    }
  }

  struct Named {
    explicit Named(const char* name) : first(name) {}
    std::string first;
    CInputContext second;
    DigitalTagState key;
    AnalogTagState axis;
  };
  void TearDown() override { input_.ClearState(); }
  void SetButton(bool down) { input_.Record(0).digital.data[0] = down ? kDigitalDown : 0; }

  CInputSystem& input_ = CInputSystem::Get();
  DigitalBinding digital_binding_;
  AnalogBinding analog_binding_;
  InputMap map_;
  Named main_{"main"};
  Named overlay_{"overlay"};
};

TEST_F(ProcessingTest, ActiveContextRunsStepsInOrderThenFrame) {
  // The button is already down from SetUp; the default activation would make it wait for release
  // and the press expected below would not come.
  main_.second.SetActivationCallback([](bool, CInputContext*) {});
  main_.second.SetActive(true);
  ProcessInputContext(&main_.second, &input_, 33);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"digital", "analog", "frame main 33"}));
  EXPECT_EQ(main_.key.flags, kTagDown | kTagPressed);
  EXPECT_EQ(main_.axis.raw_value, 1234);
  // The next frame ages the key: down moves to was-down before the binding
  // reads the button again; a held button gives no second press.
  g_calls.clear();
  SetButton(false);
  ProcessInputContext(&main_.second, &input_, 33);
  // The first frame left down and pressed set. Ageing turns down into was-down and drops pressed,
  // and the released button adds nothing, so was-down stands alone. The release still reaches the
  // digital handler.
  EXPECT_EQ(main_.key.flags, kTagWasDown);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"digital", "analog", "frame main 33"}));
}

TEST_F(ProcessingTest, AgeingKeepsTheWaitForReleaseMark) {
  DigitalTagState states[2];
  states[0].flags = kTagDown | kTagPressed | kTagWaitForRelease;
  states[1].flags = kTagWasDown;
  main_.second.SetDigitalStates(states, 2);
  BeginInputContextFrame(&main_.second);
  // Down becomes was-down and pressed goes, while the wait mark survives. The second state had
  // was-down without down, so it ages to 0.
  EXPECT_EQ(states[0].flags, kTagWasDown | kTagWaitForRelease);
  EXPECT_EQ(states[1].flags, 0);
}

TEST_F(ProcessingTest, InactiveContextIsSkipped) {
  // The context was never activated, and a null context is accepted as well; neither logs a call.
  ProcessInputContext(&main_.second, &input_, 1);
  ProcessInputContext(nullptr, &input_, 1);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ProcessingTest, NoFrameCallbackOnceAHandlerDeactivates) {
  main_.second.SetHandlers(&DeactivateInDigital, &RecordAnalog, &RecordFrame);
  main_.second.SetActivationCallback([](bool, CInputContext*) {});
  main_.second.SetActive(true);
  ProcessInputContext(&main_.second, &input_, 1);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(main_.second.IsActive());
}

TEST_F(ProcessingTest, FrameRunsOverlayThenMainUnlessSuspended) {
  InputContextStacks stacks;
  stacks.system = &input_;
  stacks.ProcessFrame(5);  // both empty
  EXPECT_TRUE(g_calls.empty());
  // Without the default activation, which would wait for the held button's
  // release.
  for (auto* pair : {&main_, &overlay_}) pair->second.SetActivationCallback([](bool, CInputContext*) {});
  // Push activates the context itself, so no SetActive call is needed. The log is cleared
  // afterwards to hold just the calls of the frame.
  stacks.main.Push(&main_.second);
  stacks.overlay.Push(&overlay_.second);
  g_calls.clear();
  stacks.ProcessFrame(16);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"digital", "analog", "frame overlay 16", "digital", "analog",
                                               "frame main 16"}));
  g_calls.clear();
  stacks.SuspendMain();
  // The button was held in the last frame, so letting go gives the overlay a fresh digital event.
  // Main would log the same if it were still processed, so its absence shows the suspension.
  SetButton(false);  // a release
  stacks.ProcessFrame(16);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"digital", "analog", "frame overlay 16"}));
}

TEST_F(ProcessingTest, SuspendAndResumeClearTheMainTop) {
  InputContextStacks stacks;
  DigitalTagState state;
  main_.second.SetDigitalStates(&state, 1);
  stacks.main.Push(&main_.second);
  state.flags = kTagDown;
  // Suspensions are counted. Going from 0 to 1 reactivates the main top, which replaces down by
  // the wait mark; going from 1 to 2 leaves the state alone. On the way back, 2 to 1 changes
  // nothing and 1 to 0 reactivates again. The flag is set to down by hand in between to make each
  // reactivation visible.
  stacks.SuspendMain();
  EXPECT_EQ(state.flags, kTagWaitForRelease);
  state.flags = kTagDown;
  stacks.SuspendMain();  // second reason: no reactivation
  EXPECT_EQ(state.flags, kTagDown);
  stacks.ResumeMain();
  EXPECT_TRUE(stacks.IsMainSuspended());
  EXPECT_EQ(state.flags, kTagDown);
  stacks.ResumeMain();
  EXPECT_FALSE(stacks.IsMainSuspended());
  EXPECT_EQ(state.flags, kTagWaitForRelease);
  // An unmatched resume does not wrap the count into a suspension.
  stacks.ResumeMain();
  EXPECT_FALSE(stacks.IsMainSuspended());
}

TEST_F(ProcessingTest, RemoveAllContextsEmptiesBothStacks) {
  InputContextStacks stacks;
  stacks.main.Push(&main_.second);
  stacks.overlay.Push(&overlay_.second);
  stacks.RemoveAllContexts();
  EXPECT_TRUE(stacks.main.IsEmpty());
  EXPECT_TRUE(stacks.overlay.IsEmpty());
  // Removal must also deactivate the contexts, not just empty the stacks.
  EXPECT_FALSE(main_.second.IsActive());
  EXPECT_FALSE(overlay_.second.IsActive());
}

// Camera and HUD services that record what the debug view asks of them.
struct Services {
  // The service lambdas capture nothing, so they record into static members. These keep their
  // contents between tests and have to be cleared before use.
  static inline std::vector<std::string> calls;
  static inline InputMap debug_map;
  static DebugViewServices Make(DigitalTagState* states, uint32_t count) {
    DebugViewServices s;
    s.copy_camera_matrix = [](float m[16]) {
      // Each element holds its own index, so Matrix()[15] equal to 15 shows that the copy reached
      // the last element.
      for (int i = 0; i < 16; ++i) m[i] = float(i);
      calls.push_back("copy");
    };
    s.select_camera_slot = [](int slot) { calls.push_back("slot " + std::to_string(slot)); };
    s.reselect_active_camera = [] { calls.push_back("reselect"); };
    s.set_hud_debug_view = [](bool on) { calls.push_back(on ? "hud on" : "hud off"); };
    // Answers a single hash, so getting debug_map back proves which map name was looked up.
    s.find_input_map = [](uint32_t hash) -> InputMap* {
      return hash == CrcStringConst("DEBUG_COMMON") ? &debug_map : nullptr;
    };
    s.digital_states = states;
    s.digital_state_count = count;
    return s;
  }
};

TEST(DebugView, EnterAndLeave) {
  Services::calls.clear();
  InputContextStacks stacks;
  CInputContext game;
  stacks.main.Push(&game);
  DigitalTagState debug_states[4];
  CDebugView view(stacks, Services::Make(debug_states, 4));

  view.Enter();
  EXPECT_TRUE(view.IsOn());
  EXPECT_EQ(view.Matrix()[15], 15.0f);
  // The matrix is copied before the camera slot changes, so the view starts from the camera that
  // was active until then.
  EXPECT_EQ(Services::calls, (std::vector<std::string>{"copy", "slot 10", "reselect", "hud on"}));
  EXPECT_EQ(stacks.overlay.Top(), &view.Context());
  EXPECT_TRUE(view.Context().IsActive());
  EXPECT_EQ(view.Context().GetInputMap(), &Services::debug_map);
  EXPECT_EQ(view.Context().DigitalStates(), debug_states);
  EXPECT_TRUE(stacks.IsMainSuspended());
  // Suspension is kept by the stacks and does not deactivate the context, so game stays active
  // although main is not processed.
  EXPECT_TRUE(game.IsActive());  // reactivated, still the main top

  Services::calls.clear();
  view.Leave();
  EXPECT_FALSE(view.IsOn());
  // Leaving turns the HUD view off first, then goes back to slot 0 and reselects the camera.
  EXPECT_EQ(Services::calls, (std::vector<std::string>{"hud off", "slot 0", "reselect"}));
  EXPECT_TRUE(stacks.overlay.IsEmpty());
  EXPECT_FALSE(stacks.IsMainSuspended());
}

TEST(DebugView, TwoPushesNeedTwoLeaves) {
  InputContextStacks stacks;
  CInputContext game;
  DigitalTagState game_state;
  game.SetDigitalStates(&game_state, 1);
  stacks.main.Push(&game);
  // No service is set here, so the view has to manage its context and the suspension without any
  // of them.
  CDebugView view(stacks, DebugViewServices{});

  view.PushInputContext();
  view.PushInputContext();
  // Two pushes hold two suspensions: the first Leave lowers the count to 1, the second to 0. Only
  // that last step reactivates the main top, which is why the flags set in between end up as the
  // wait mark.
  view.Leave();
  EXPECT_TRUE(stacks.IsMainSuspended());
  game_state.flags = kTagDown | kTagPressed;
  view.Leave();
  EXPECT_FALSE(stacks.IsMainSuspended());
  EXPECT_EQ(game_state.flags, kTagWaitForRelease);
}

TEST(DebugView, ButtonsHoldFlagsAndLeave) {
  InputContextStacks stacks;
  CDebugView view(stacks, DebugViewServices{});
  view.Enter();
  InputDigitalEvent event;
  event.flags = kInputEventPress | kInputEventHold;
  event.tag = CDebugView::kTagFirstHold;
  // The handler is static and gets just the context, so it has to find its view through that.
  CDebugView::DigitalEventHandler(&view.Context(), event);
  event.tag = CDebugView::kTagSecondHold;
  CDebugView::DigitalEventHandler(&view.Context(), event);
  EXPECT_TRUE(view.FirstHold());
  EXPECT_TRUE(view.SecondHold());
  // A release clears the hold named by the event's tag and leaves the other one set.
  event.flags = kInputEventRelease;
  event.tag = CDebugView::kTagFirstHold;
  CDebugView::DigitalEventHandler(&view.Context(), event);
  EXPECT_FALSE(view.FirstHold());
  EXPECT_TRUE(view.SecondHold());
  // A repeat alone (no press bit) changes nothing.
  event.flags = kInputEventHold;
  CDebugView::DigitalEventHandler(&view.Context(), event);
  EXPECT_FALSE(view.FirstHold());

  event.flags = kInputEventPress | kInputEventHold;
  event.tag = CDebugView::kTagLeave;
  // Pressing the leave button has to undo all that Enter did to the stacks: the overlay is popped
  // and main resumes.
  CDebugView::DigitalEventHandler(&view.Context(), event);
  EXPECT_FALSE(view.IsOn());
  EXPECT_TRUE(stacks.overlay.IsEmpty());
  EXPECT_FALSE(stacks.IsMainSuspended());
}

}  // namespace
