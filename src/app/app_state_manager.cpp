/*
 * Keeps the table of states and steps the current one frame by frame. States register themselves
 * when constructed; SelectState merely marks one as pending, and Step then leaves the old state,
 * tears the subsystems down and enters the new one. Quit goes before a pending change, which goes
 * before a restart, and Update runs last.
 */
#include <algorithm>

#include "app/app_state.h"
#include "app/subsystem_lifecycle.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "platform/vm/read_only_images.h"

CAppState::CAppState(uint32_t name_hash) : name_hash_(name_hash) { CAppStateManager::Get().Register(this); }

CAppStateManager& CAppStateManager::Get() {
  // Static storage: the manager outlives every heap reset and its destructor
  // does nothing.
  static CAppStateManager manager;
  return manager;
}

void CAppStateManager::Register(CAppState* state) {
  if (state_count_ >= kMaxStates) {
    LOG_ERROR(logcat::kApp, "state table full: state 0x%08X not registered", state->NameHash());
    return;
  }
  states_[state_count_++] = state;
}

void CAppStateManager::Unregister(CAppState* state) {
  for (int i = 0; i < state_count_; ++i) {
    if (states_[i] != state) continue;
    // Closes the gap so that the used slots stay contiguous from 0: with three states, removing
    // slot 1 moves slot 2 down and clears slot 2.
    std::copy(states_ + i + 1, states_ + state_count_, states_ + i);
    states_[--state_count_] = nullptr;
    break;
  }
  if (current_ == state) current_ = nullptr;
  if (pending_ == state) pending_ = nullptr;
}

void CAppStateManager::SelectState(uint32_t name_hash) {
  for (CAppState* state : states_) {
    if (state != nullptr && state->NameHash() == name_hash) {
      pending_ = state;
      return;
    }
  }
}

bool CAppStateManager::Step() {
  ++steps_;
  if (quit_) {
    if (current_) current_->Exit();
    TeardownSubsystems();
    RunQuitSubsystems();
    current_ = nullptr;
    pending_ = nullptr;
    LOG_INFO(logcat::kApp, "frame %u: quit", steps_);
    return false;
  }
  // A loop and not an if: pending_ is cleared before Enter, so a state selected inside Enter is
  // kept and entered in this same frame.
  while (pending_ != nullptr) {
    if (current_) current_->Exit();
    TeardownSubsystems();
    // The loader's tables and the leaving state's constant data go back to
    // the host: what the next state reads of them maps in again.
    platform::vm::ReleaseReadOnlyImagePages();
    current_ = pending_;
    pending_ = nullptr;
    LOG_INFO(logcat::kApp, "frame %u: state %s entered", steps_, StateDisplayName(current_->NameHash()));
    current_->Enter();
  }
  if (current_ == nullptr) return false;
  // A request still set after a state change restarts the state just entered. The flag is cleared
  // after Restart, so a request made during it is dropped.
  if (restart_) {
    LOG_INFO(logcat::kApp, "frame %u: state %s restarted", steps_, StateDisplayName(current_->NameHash()));
    current_->Restart();
    restart_ = 0;
  }
  current_->Update();
  return true;
}

void CAppStateManager::InitSubsystems() { RunInitSubsystems(); }

void CAppStateManager::TeardownSubsystems() { RunTeardownSubsystems(); }

void CAppStateManager::ResetForTest() {
  current_ = nullptr;
  pending_ = nullptr;
  restart_ = 0;
  quit_ = 0;
  exit_status_ = 0;
}

void HandleGameRestartCommand(uint32_t command_hash) {
  if (command_hash == CrcStringConst("Game.Restart")) CAppStateManager::Get().RequestRestart();
}
