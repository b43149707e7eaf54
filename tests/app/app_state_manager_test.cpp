/*
 * Drives the application state manager through its step loop with two fake states that log each
 * call into a shared list. A test selects a state by name hash, calls Step, and compares the
 * logged order with the expected one. It also reads how many teardowns have run since the
 * fixture's baseline, because some paths log identical events and differ only there. The manager
 * is one instance for the whole process, so the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/subsystem_lifecycle.h"
#include "core/text/crc_string.h"
#include "platform/vm/resident_memory.h"

namespace {

std::vector<std::string> g_events;

// A state that records its calls; its Enter can select another state or ask
// for a restart, to drive the manager's edge cases.
class RecordingState final : public CAppState {
 public:
  // Constructing a state is enough to register it: no test calls a register function, yet the
  // manager's state count rises with each new object.
  explicit RecordingState(const char* name) : CAppState(CrcString(0, name)), name_(name) {}
  // The manager refers to states by pointer, so a state must leave its table before its memory
  // goes.
  ~RecordingState() override { CAppStateManager::Get().Unregister(this); }
  void Enter() override {
    g_events.push_back(name_ + ".Enter");
    if (select_on_enter) {
      // Cleared before selecting, so the redirect happens once and a later Enter of the same state
      // stays put.
      const uint32_t next = select_on_enter;
      select_on_enter = 0;
      CAppStateManager::Get().SelectState(next);
    }
  }
  void Exit() override { g_events.push_back(name_ + ".Exit"); }
  // Logs no event of its own, so a restart reads as Exit then Enter, just like selecting the
  // current state again.
  void Restart() override {
    Exit();
    Enter();
  }
  void Update() override { g_events.push_back(name_ + ".Update"); }

  uint32_t select_on_enter = 0;

 private:
  std::string name_;
};

// A function-local static: built and registered on the first call, then holding its table slot
// until the process ends.
RecordingState& StateA() {
  static RecordingState state("TestStateA");
  return state;
}
RecordingState& StateB() {
  static RecordingState state("TestStateB");
  return state;
}

class AppStateManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called for the side effect: both states must be registered before a test selects them by
    // hash.
    StateA();
    StateB();
    manager().ResetForTest();
    g_events.clear();
    // The teardown counter runs on across tests, so each test measures from this baseline.
    teardowns_before_ = TeardownCount();
  }
  void TearDown() override { manager().ResetForTest(); }
  static CAppStateManager& manager() { return CAppStateManager::Get(); }
  uint32_t Teardowns() const { return TeardownCount() - teardowns_before_; }
  uint32_t teardowns_before_ = 0;
};

using Events = std::vector<std::string>;

TEST_F(AppStateManagerTest, FirstStepEntersThePendingStateThenUpdates) {
  manager().SelectState(StateA().NameHash());
  EXPECT_EQ(manager().Current(), nullptr);
  EXPECT_TRUE(manager().Step());
  EXPECT_EQ(g_events, (Events{"TestStateA.Enter", "TestStateA.Update"}));
  // The first entry counts a teardown too, although no state was left.
  EXPECT_EQ(Teardowns(), 1u);
  EXPECT_EQ(manager().Current(), &StateA());
}

// Constant data only the state before a change reads.
alignas(4096) const uint8_t kLeavingStateTable[size_t{2} << 20] = {3, 1, 4, 1, 5, 9, 2, 6};

TEST_F(AppStateManagerTest, AChangeOfStateGivesBackTheConstantPagesReadBeforeIt) {
  if (platform::vm::ResidentBytes() == 0) GTEST_SKIP() << "the host does not count resident memory";
  const volatile uint8_t* table = kLeavingStateTable;
  uint32_t sum = 0;
  // A stride of 256 touches each 4096-byte page 16 times, and volatile keeps the reads from being
  // optimised away. Only index 0 hits a nonzero byte, so the sum is 3.
  for (size_t i = 0; i < sizeof kLeavingStateTable; i += 256) sum += table[i];
  const size_t before = platform::vm::ResidentFileBytes();
  manager().SelectState(StateA().NameHash());
  EXPECT_TRUE(manager().Step());
  // At least 1.5 MiB of the 2 MiB must have gone. The amount is added on the left because an
  // unsigned subtraction could wrap.
  EXPECT_LE(platform::vm::ResidentFileBytes() + sizeof kLeavingStateTable * 3 / 4, before);
  uint32_t again = 0;
  for (size_t i = 0; i < sizeof kLeavingStateTable; i += 256) again += table[i];
  EXPECT_EQ(again, sum);
  // Index 5 lies between the strides, so it checks a byte the sums never read.
  EXPECT_EQ(table[5], 9);
}

TEST_F(AppStateManagerTest, EnterThatSelectsAnotherStateChangesAgainBeforeAnyUpdate) {
  StateA().select_on_enter = StateB().NameHash();
  manager().SelectState(StateA().NameHash());
  EXPECT_TRUE(manager().Step());
  EXPECT_EQ(g_events, (Events{"TestStateA.Enter", "TestStateA.Exit", "TestStateB.Enter", "TestStateB.Update"}));
  // One teardown before A is entered, another between A's Exit and B's Enter.
  EXPECT_EQ(Teardowns(), 2u);
}

TEST_F(AppStateManagerTest, RestartRunsExitEnterAndUpdateInOneStepWithoutTeardown) {
  manager().SelectState(StateA().NameHash());
  manager().Step();
  g_events.clear();
  const uint32_t before = Teardowns();
  manager().RequestRestart();
  EXPECT_TRUE(manager().Step());
  EXPECT_EQ(g_events, (Events{"TestStateA.Exit", "TestStateA.Enter", "TestStateA.Update"}));
  EXPECT_EQ(Teardowns(), before);
  EXPECT_FALSE(manager().RestartRequested());
}

TEST_F(AppStateManagerTest, UnknownHashLeavesThePendingStateAsItWas) {
  manager().SelectState(StateB().NameHash());
  manager().SelectState(CrcString(0, "NoSuchState"));
  EXPECT_EQ(manager().Pending(), &StateB());
}

TEST_F(AppStateManagerTest, SelectingTheCurrentStateExitsTearsDownAndEntersAgain) {
  manager().SelectState(StateA().NameHash());
  manager().Step();
  g_events.clear();
  const uint32_t before = Teardowns();
  manager().SelectState(StateA().NameHash());
  manager().Step();
  EXPECT_EQ(g_events, (Events{"TestStateA.Exit", "TestStateA.Enter", "TestStateA.Update"}));
  // The extra teardown is what sets this apart from a restart.
  EXPECT_EQ(Teardowns(), before + 1);
}

TEST_F(AppStateManagerTest, QuitWinsOverAPendingChange) {
  manager().SelectState(StateA().NameHash());
  manager().Step();
  g_events.clear();
  const uint32_t before = Teardowns();
  manager().SelectState(StateB().NameHash());
  manager().RequestQuit();
  EXPECT_FALSE(manager().Step());
  // B was pending but is never entered; only A's Exit is logged.
  EXPECT_EQ(g_events, (Events{"TestStateA.Exit"}));
  EXPECT_EQ(Teardowns(), before + 1);
  EXPECT_EQ(manager().Current(), nullptr);
  EXPECT_EQ(manager().Pending(), nullptr);
  EXPECT_TRUE(manager().QuitRequested());
  EXPECT_FALSE(manager().Step());
}

TEST_F(AppStateManagerTest, RestartWithoutACurrentStateEndsTheLoopAndKeepsTheFlag) {
  manager().RequestRestart();
  EXPECT_FALSE(manager().Step());
  EXPECT_TRUE(manager().RestartRequested());
  EXPECT_TRUE(g_events.empty());
}

TEST_F(AppStateManagerTest, GameRestartCommandSetsTheFlagOnlyForItsOwnHash) {
  // The foreign hash goes first, since the flag would stay set after the matching one.
  HandleGameRestartCommand(CrcString(0, "Game.Quit"));
  EXPECT_FALSE(manager().RestartRequested());
  HandleGameRestartCommand(0xFB5E12A7u);
  EXPECT_TRUE(manager().RestartRequested());
}

TEST_F(AppStateManagerTest, TheShellStateRegistersItselfBeforeTheEntry) {
  bool found = false;
  for (int i = 0; i < manager().StateCount(); ++i)
    found |= manager().StateAt(i)->NameHash() == CrcString(0, "Shell");
  EXPECT_TRUE(found);
}

}  // namespace

namespace {
TEST_F(AppStateManagerTest, AFifthStateIsRefusedWithoutOverrunningTheTable) {
  std::vector<std::unique_ptr<RecordingState>> extra;
  const char* names[] = {"Extra1", "Extra2", "Extra3", "Extra4", "Extra5"};
  int next = 0;
  const int registered_before = manager().StateCount();
  while (manager().StateCount() < CAppStateManager::kMaxStates) extra.push_back(std::make_unique<RecordingState>(names[next++]));
  // The loop stopped with the table full, so next indexes an unused name.
  auto refused = std::make_unique<RecordingState>(names[next]);
  EXPECT_EQ(manager().StateCount(), CAppStateManager::kMaxStates);
  manager().SelectState(refused->NameHash());
  EXPECT_EQ(manager().Pending(), nullptr);
  // Destroying the refused state unregisters one that was never in the table; the final count
  // shows the others were unaffected.
  refused.reset();
  extra.clear();
  EXPECT_EQ(manager().StateCount(), registered_before);
}
}  // namespace
