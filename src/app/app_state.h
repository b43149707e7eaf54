#pragma once
// Application states and the state manager. The program is always in one
// state ("Shell", the front end, or "Game", a level); the manager performs
// pending changes, restarts and quits once per frame.
#include <cstdint>

class CAppState {
 public:
  // Stores the name hash and appends the state to the manager's table.
  explicit CAppState(uint32_t name_hash);
  virtual ~CAppState() = default;
  CAppState(const CAppState&) = delete;
  CAppState& operator=(const CAppState&) = delete;

  virtual void Enter() = 0;
  virtual void Exit() = 0;
  virtual void Restart() = 0;
  virtual void Update() = 0;

  uint32_t NameHash() const { return name_hash_; }

 private:
  uint32_t name_hash_;
};

class CAppStateManager {
 public:
  static constexpr int kMaxStates = 4;

  // The one manager, built (all fields 0) on first use.
  static CAppStateManager& Get();

  // Makes the first registered state with this hash pending; an unknown hash
  // changes nothing.
  void SelectState(uint32_t name_hash);
  // One frame: quit, pending change, restart, then Update. False ends the loop.
  bool Step();

  // Constructs every subsystem's singleton once; creates the engine heap last.
  void InitSubsystems();
  // Resets every subsystem between two states; resets the engine heap last.
  void TeardownSubsystems();

  void RequestRestart() { restart_ = 1; }
  void RequestQuit() { quit_ = 1; }
  // Quits with the program's exit status (app/exit_status.h).
  void RequestQuit(int exit_status) {
    quit_ = 1;
    exit_status_ = exit_status;
  }
  int ExitStatus() const { return exit_status_; }
  bool RestartRequested() const { return restart_ != 0; }
  bool QuitRequested() const { return quit_ != 0; }

  CAppState* Current() const { return current_; }
  // Main-loop frames stepped so far.
  uint32_t Steps() const { return steps_; }
  CAppState* Pending() const { return pending_; }
  int StateCount() const { return state_count_; }
  // Calls of Step so far in this process (the frame numbers of the log).
  uint32_t StepCount() const { return steps_; }
  CAppState* StateAt(int slot) const { return slot >= 0 && slot < kMaxStates ? states_[slot] : nullptr; }

  // Called by the CAppState constructor. A fifth state is refused (the table
  // holds four) and reported; it stays unregistered.
  void Register(CAppState* state);
  // Called by a state's destructor so that the table never holds a dangling
  // pointer (states normally live until the program ends).
  void Unregister(CAppState* state);

  // Test support: forgets the current and pending state and clears the flags,
  // keeping the registrations.
  void ResetForTest();

 private:
  CAppStateManager() = default;

  CAppState* current_ = nullptr;
  CAppState* pending_ = nullptr;
  CAppState* states_[kMaxStates] = {};
  int32_t state_count_ = 0;
  uint8_t restart_ = 0;
  uint8_t quit_ = 0;
  uint32_t steps_ = 0;  // calls of Step, for log lines
  int exit_status_ = 0;
};

// Console command handler for "Game.Restart": sets the restart flag when the
// hash given is that command's.
void HandleGameRestartCommand(uint32_t command_hash);
