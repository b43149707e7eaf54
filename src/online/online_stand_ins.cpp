// The least of the online parts not built yet: voice. Each says once at
// --verbose that it stands in.
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "online/message_list.h"
#include "online/online_manager.h"
#include "online/voice_chat.h"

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
