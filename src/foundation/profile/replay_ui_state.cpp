/*
 * Keeps one heap-made ReplayUiState and one static name buffer for the front end. The state exists
 * only between the create and destroy calls, while the buffer is there for the whole run and needs
 * neither.
 */
#include "foundation/profile/replay_ui_state.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "core/text/fixed_text_ops.h"
#include "foundation/profile/profile_host.h"

namespace {
ReplayUiState* g_state = nullptr;
char16_t g_replay_name[kReplayNameTextCapacity] = {};
}  // namespace

int32_t ReplayUiState::Tick(int32_t ms) {
  // The subtraction is done in 64 bits so an extreme `ms` cannot overflow before the clamp: 3000
  // less 4000 gives 0, and a negative `ms` raises the countdown to 5000 at most.
  const int64_t next = static_cast<int64_t>(countdown) - ms;
  countdown = static_cast<int32_t>(std::clamp<int64_t>(next, 0, kSavingNoticeMs));
  return countdown;
}

ReplayUiState* CreateReplayUiState() {
  if (!g_state) g_state = new (MemAlloc(sizeof(ReplayUiState))) ReplayUiState();
  return g_state;
}

void DestroyReplayUiState() {
  if (!g_state) return;
  g_state->~ReplayUiState();
  // The object was built with placement new on MemAlloc memory, so it is destroyed by hand and
  // freed with MemFree, not delete.
  MemFree(g_state);
  g_state = nullptr;
}

ReplayUiState* GetReplayUiState() { return g_state; }

const char16_t* GetReplayNameText() { return g_replay_name; }
char16_t* ReplayNameTextBuffer() { return g_replay_name; }

void SetReplayNameText(const char16_t* text) {
  std::memset(g_replay_name, 0, sizeof g_replay_name);
  FixedTextOps<char16_t>::Assign(g_replay_name, kReplayNameTextCapacity, text);
}

void SetDefaultReplayName() {
  std::memset(g_replay_name, 0, sizeof g_replay_name);
  IProfileHost& host = ProfileHost();
  host.CampaignText(host.SetupCampaignId(), host.SetupLevelId(), g_replay_name, kReplayNameTextCapacity);
  g_replay_name[kReplayNameTextCapacity - 1] = 0;
}
