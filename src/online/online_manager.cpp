#include "online/online_manager.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

COnlineManager& COnlineManager::Get() {
  static COnlineManager manager;
  return manager;
}

void COnlineManager::Step() { NoteStandIn("COnlineManager::Step"); }

void COnlineManager::StopTasks() {
  TraceCall("COnlineManager::StopTasks");
  NoteStandIn("COnlineManager::StopTasks");
}

void COnlineManager::EndSession() {
  TraceCall("COnlineManager::EndSession");
  NoteStandIn("COnlineManager::EndSession");
}

void COnlineManager::StartLeaderboardRequest() { NoteStandIn("COnlineManager::StartLeaderboardRequest"); }

void COnlineManager::StartStatisticsUpload() { NoteStandIn("COnlineManager::StartStatisticsUpload"); }

void COnlineManager::JoinChosenMatch() { NoteStandIn("COnlineManager::JoinChosenMatch"); }

void COnlineManager::SetPresenceFlag(uint32_t flag, bool on) {
  if (flag >= 32) return;
  if (on)
    presence_flags |= 1u << flag;
  else
    presence_flags &= ~(1u << flag);
}

void CVoiceChat::Update() { NoteStandIn("CVoiceChat::Update"); }

void CVoiceChat::ApplyOutputRouting(bool through_speakers) {
  TraceCall("CVoiceChat::ApplyOutputRouting");
  through_speakers_ = through_speakers;
}
