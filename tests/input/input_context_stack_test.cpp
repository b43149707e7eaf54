/*
 * Checks how activation passes between contexts as they are pushed, moved, removed and destroyed
 * on a CInputContextStack. Contexts with a callback report every change to g_log, so a test can
 * compare the whole sequence and not just the end state. Contexts without one get the default
 * activation, which is seen in the records a TestContext owns: Dirty() fills them, the stack acts,
 * and IsCleared() reads them back. The log is shared by all contexts of a test, so many tests
 * empty it between their preparation and the step they check.
 */
#include "input/input_context_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Activation changes of every context with a callback, in order: "+a", "-b".
std::vector<std::string> g_log;

// The user data must point to a std::string that outlives the context's last activation change,
// since the cast is unchecked.
void LogActivation(bool active, CInputContext* context) {
  g_log.push_back((active ? "+" : "-") + *static_cast<std::string*>(context->GetUserData()));
}

// A context with its own tag states and a map chain of two maps.
struct TestContext {
  // The context is given addresses inside this object (the name, both state arrays, the first
  // map), so a TestContext has to stay where it was built and must not be copied.
  explicit TestContext(std::string n, bool with_callback) : name(std::move(n)) {
    context.SetUserData(&name);
    if (with_callback) context.SetActivationCallback(&LogActivation);
    context.SetDigitalStates(digital, 3);
    context.SetAnalogStates(analog, 2);
    first.digital = first_bindings;
    first.digital_count = 2;
    first.next_map = &second;
    second.digital = &second_binding;
    second.digital_count = 1;
    context.BindInputMap(&first);
  }

  // Fills every record and binding with input that is going on.
  void Dirty() {
    for (DigitalTagState& s : digital) {
      s.repeat_timer = 7;
      s.event_mask = 0x101;
      s.flags = kTagDown | kTagPressed;
    }
    for (AnalogTagState& s : analog) s.raw_value = -300;
    for (DigitalBinding* b : {&first_bindings[0], &first_bindings[1], &second_binding}) {
      b->pressed = b->down = b->was_down = 1;
      // Clearing sets this byte to 1 while it zeroes the other three, so it starts at 0 to make
      // the change visible.
      b->wait_for_release = 0;
      // A marker that has to survive the clearing. It tells a reset of the run-time bytes from one
      // that wipes the whole binding.
      b->tag_id = 5;
    }
  }

  bool IsCleared() const {
    for (const DigitalTagState& s : digital) {
      // The flags are compared as a whole: a kTagDown or kTagPressed left beside
      // kTagWaitForRelease counts as not cleared.
      if (s.repeat_timer != 0 || s.event_mask != 0 || s.flags != kTagWaitForRelease) return false;
    }
    for (const AnalogTagState& s : analog) {
      if (s.raw_value != 0) return false;
    }
    for (const DigitalBinding* b : {&first_bindings[0], &first_bindings[1], &second_binding}) {
      if (b->pressed || b->down || b->was_down || b->wait_for_release != 1) return false;
      if (b->tag_id != 5) return false;  // only the run-time bytes are cleared
    }
    return true;
  }

  std::string name;
  DigitalTagState digital[3];
  AnalogTagState analog[2];
  DigitalBinding first_bindings[2];
  DigitalBinding second_binding;
  InputMap first;
  InputMap second;
  // Declared last, so it is destroyed first, while the name, states and maps it was given still
  // exist.
  CInputContext context;
};

class InputContextStackTest : public ::testing::Test {
 protected:
  // The log is a global and still holds the entries of the test before.
  void SetUp() override { g_log.clear(); }

  TestContext a{"a", true};
  TestContext b{"b", true};
  TestContext c{"c", true};
  // Declared after the contexts, so it is destroyed before them and unlinks whatever a test left
  // on it.
  CInputContextStack stack;
};

TEST_F(InputContextStackTest, PushDeactivatesOldTopBeforeActivatingNew) {
  EXPECT_TRUE(stack.Push(&a.context));
  EXPECT_TRUE(stack.Push(&b.context));
  EXPECT_EQ(stack.Top(), &b.context);
  // One list for both contexts proves the order: "-a" comes before "+b", so the two are not active
  // at the same time.
  EXPECT_EQ(g_log, (std::vector<std::string>{"+a", "-a", "+b"}));
  EXPECT_FALSE(a.context.IsActive());
  EXPECT_TRUE(b.context.IsActive());
}

TEST_F(InputContextStackTest, PushRefusesNullAndTheCurrentTop) {
  EXPECT_FALSE(stack.Push(nullptr));
  stack.Push(&a.context);
  g_log.clear();
  // Pushing the top again is refused without a callback. Restarting the top is the job of
  // ReactivateTop().
  EXPECT_FALSE(stack.Push(&a.context));
  EXPECT_TRUE(g_log.empty());
  EXPECT_TRUE(a.context.IsActive());
  EXPECT_EQ(stack.Top(), &a.context);
}

TEST_F(InputContextStackTest, PushingALowerContextMovesItToTheTop) {
  stack.Push(&a.context);
  stack.Push(&b.context);
  stack.Push(&c.context);
  g_log.clear();
  EXPECT_TRUE(stack.Push(&a.context));
  // The context b, in the middle, is neither the old top nor the new one, so it is not told
  // anything.
  EXPECT_EQ(g_log, (std::vector<std::string>{"-c", "+a"}));
  // Order is now a, c, b: removing the tops shows it.
  EXPECT_TRUE(stack.Remove(&a.context));
  EXPECT_EQ(stack.Top(), &c.context);
  EXPECT_TRUE(stack.Remove(&c.context));
  EXPECT_EQ(stack.Top(), &b.context);
  EXPECT_TRUE(stack.Remove(&b.context));
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(stack.Top(), nullptr);
}

TEST_F(InputContextStackTest, RemoveTopActivatesTheOneBelow) {
  stack.Push(&a.context);
  stack.Push(&b.context);
  g_log.clear();
  EXPECT_TRUE(stack.Remove(&b.context));
  EXPECT_EQ(g_log, (std::vector<std::string>{"-b", "+a"}));
  EXPECT_FALSE(b.context.IsOnStack());
  EXPECT_TRUE(a.context.IsActive());
}

TEST_F(InputContextStackTest, RemoveBelowTopLeavesTheTopAlone) {
  stack.Push(&a.context);
  stack.Push(&b.context);
  g_log.clear();
  // False does not mean that nothing was done: a is unlinked, as the next lines show. The result
  // is true only when the removed context was the top, even if nothing lies below it.
  EXPECT_FALSE(stack.Remove(&a.context));
  EXPECT_TRUE(g_log.empty());  // a was inactive already
  EXPECT_FALSE(stack.Contains(&a.context));
  EXPECT_TRUE(stack.Contains(&b.context));
  EXPECT_TRUE(b.context.IsActive());
}

TEST_F(InputContextStackTest, RemoveOfNullOrUnlinkedContext) {
  EXPECT_FALSE(stack.Remove(nullptr));
  // Not on the stack: only deactivated.
  a.context.SetActive(true);
  g_log.clear();
  EXPECT_FALSE(stack.Remove(&a.context));
  // The callback still runs for a context that is active without being on the stack.
  EXPECT_EQ(g_log, (std::vector<std::string>{"-a"}));
  EXPECT_FALSE(a.context.IsActive());
  EXPECT_TRUE(stack.IsEmpty());
}

TEST_F(InputContextStackTest, WithoutCallbackTheNewTopIsClearedAndWaitsForRelease) {
  TestContext lower("lower", false);
  stack.Push(&lower.context);
  stack.Push(&a.context);
  // Filled only after the push of a has deactivated this context, so the clearing seen below can
  // only come from its new activation.
  lower.Dirty();
  EXPECT_TRUE(stack.Remove(&a.context));
  EXPECT_TRUE(lower.context.IsActive());
  EXPECT_TRUE(lower.IsCleared());
}

// Without a callback, deactivation leaves tag states and bindings as they were. The clearing
// belongs to the next activation.
TEST_F(InputContextStackTest, WithoutCallbackDeactivationKeepsState) {
  TestContext plain("plain", false);
  stack.Push(&plain.context);
  plain.Dirty();
  stack.Push(&a.context);
  EXPECT_FALSE(plain.context.IsActive());
  EXPECT_EQ(plain.digital[0].flags, kTagDown | kTagPressed);
  EXPECT_EQ(plain.first_bindings[0].down, 1);
}

// A context with a callback gets none of the default clearing, so its callback has to do any reset
// the context needs.
TEST_F(InputContextStackTest, CallbackReplacesTheDefaultActivation) {
  a.Dirty();
  stack.Push(&a.context);
  EXPECT_EQ(a.digital[0].flags, kTagDown | kTagPressed);
  EXPECT_EQ(a.second_binding.down, 1);
}

TEST_F(InputContextStackTest, ReactivateTop) {
  stack.ReactivateTop();  // empty: nothing
  stack.Push(&a.context);
  g_log.clear();
  stack.ReactivateTop();
  EXPECT_EQ(g_log, (std::vector<std::string>{"-a", "+a"}));

  TestContext plain("plain", false);
  stack.Push(&plain.context);
  plain.Dirty();
  // The context is already active here, and is still cleared: the top is taken through a full
  // deactivation and activation.
  stack.ReactivateTop();
  EXPECT_TRUE(plain.context.IsActive());
  EXPECT_TRUE(plain.IsCleared());
}

// Lower contexts become active for a moment while the stack is emptied, so their callbacks must
// cope with an activation that is undone at once.
TEST_F(InputContextStackTest, RemoveAllDeactivatesFromTheTopDown) {
  stack.Push(&a.context);
  stack.Push(&b.context);
  stack.Push(&c.context);
  g_log.clear();
  stack.RemoveAll();
  EXPECT_TRUE(stack.IsEmpty());
  // Each removal of the top activates the next, which is removed in turn.
  EXPECT_EQ(g_log, (std::vector<std::string>{"-c", "+b", "-b", "+a", "-a"}));
  for (TestContext* t : {&a, &b, &c}) {
    EXPECT_FALSE(t->context.IsActive());
    EXPECT_FALSE(t->context.IsOnStack());
  }
}

TEST_F(InputContextStackTest, ContextMovesBetweenStacks) {
  CInputContextStack other;
  stack.Push(&a.context);
  other.Push(&b.context);
  // A context is on one stack at a time: this push takes a off the first stack, then deactivates b
  // as the old top of the second.
  EXPECT_TRUE(other.Push(&a.context));
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(other.Top(), &a.context);
  EXPECT_FALSE(b.context.IsActive());
}

TEST_F(InputContextStackTest, DestroyedContextLeavesTheStack) {
  stack.Push(&a.context);
  {
    TestContext temporary("t", false);
    stack.Push(&temporary.context);
  }
  // The destroyed context was the top, so its destructor has to unlink it, or Top() would return a
  // dangling pointer.
  EXPECT_EQ(stack.Top(), &a.context);
  EXPECT_TRUE(stack.Contains(&a.context));
}

TEST_F(InputContextStackTest, DestroyedStackUnlinksItsContexts) {
  {
    CInputContextStack temporary;
    temporary.Push(&a.context);
    temporary.Push(&b.context);
  }
  EXPECT_FALSE(a.context.IsOnStack());
  EXPECT_FALSE(b.context.IsOnStack());
  // The contexts outlive their stack and keep no link to it, so a can be pushed elsewhere.
  EXPECT_TRUE(stack.Push(&a.context));
}

TEST(InputContext, SetActiveAndWaitForRelease) {
  TestContext t("t", false);
  t.Dirty();
  t.context.SetActive(false);  // already inactive: nothing
  EXPECT_EQ(t.digital[0].flags, kTagDown | kTagPressed);
  t.context.SetWaitForRelease(true);
  EXPECT_EQ(t.digital[1].flags, kTagDown | kTagPressed | kTagWaitForRelease);
  EXPECT_EQ(t.second_binding.wait_for_release, 1);
  t.context.SetWaitForRelease(false);
  EXPECT_EQ(t.digital[1].flags, kTagDown | kTagPressed);
  EXPECT_EQ(t.second_binding.wait_for_release, 0);
  t.context.ActivateDefault(false);
  EXPECT_EQ(t.digital[1].flags, kTagDown | kTagPressed);
  t.context.ActivateDefault(true);
  EXPECT_TRUE(t.IsCleared());
  // ActivateDefault() does the clearing alone. The active mark is changed by SetActive(), not by
  // it.
  EXPECT_FALSE(t.context.IsActive());
}

// The two maps point at each other, so a walk that waits for a null next_map would hang here
// instead of failing an expectation.
TEST(InputContext, LoopingMapChainIsWalkedSafely) {
  TestContext t("t", false);
  t.second.next_map = &t.first;  // first -> second -> first ...
  t.Dirty();
  t.context.SetActive(true);
  EXPECT_TRUE(t.IsCleared());
}

// Each entry of names heads a linked list, and all lists are searched: 30 is found behind 20 in
// the first, 40 in the second. A null map or one without names has no match.
TEST(InputMap, HasName) {
  EXPECT_FALSE(InputMapHasName(nullptr, 1));
  InputMapNameNode tail{30, nullptr};
  InputMapNameNode head{20, &tail};
  InputMapNameNode other{40, nullptr};
  InputMap map;
  EXPECT_FALSE(InputMapHasName(&map, 20));
  map.names[0] = &head;
  map.names[1] = &other;
  EXPECT_TRUE(InputMapHasName(&map, 20));
  EXPECT_TRUE(InputMapHasName(&map, 30));
  EXPECT_TRUE(InputMapHasName(&map, 40));
  EXPECT_FALSE(InputMapHasName(&map, 50));
}

}  // namespace
