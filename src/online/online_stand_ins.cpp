// The least of the online parts not built yet: hosted session and
// searches, statistics, voice. Each says once at
// --verbose that it stands in.
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "online/hosted_session.h"
#include "online/message_list.h"
#include "online/online_manager.h"
#include "online/stats_board.h"
#include "online/voice_chat.h"

int32_t CHostedSession::Update() {
  NoteStandIn("CHostedSession::Update");
  return state == kIdle ? -1 : 0;
}
void CHostedSession::Reset() { state = kIdle; }
void CMatchSearch::Cancel() {
  result_count = 0;
  state = 0;
}

void CStatsBoard::StartLeaderboardRequest() { NoteStandIn("COnlineManager::StartLeaderboardRequest"); }
void CStatsBoard::StartStatisticsUpload() { NoteStandIn("COnlineManager::StartStatisticsUpload"); }

void COnlineManager::JoinChosenMatch() { NoteStandIn("COnlineManager::JoinChosenMatch"); }

void CVoiceChat::Update() { NoteStandIn("CVoiceChat::Update"); }
bool CVoiceChat::Start() {
  NoteStandIn("CVoiceChat::Start");
  return true;
}
void CVoiceChat::Stop() {}
void CVoiceChat::ApplyOutputRouting(bool through_speakers) {
  TraceCall("CVoiceChat::ApplyOutputRouting");
  through_speakers_ = through_speakers;
}
void CVoiceChat::MuteTalkersOf(const OnlineUser&, bool) { NoteStandIn("CVoiceChat::SetTalkerMuted"); }
void CVoiceMessage::Stop() {}
