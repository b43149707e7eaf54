#include "audio/audio_services.h"

#include "audio/voice_over_events.h"
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/unique_id.h"
#include "core/text/crc_string.h"

CVOManager& CVOManager::Get() {
  static CVOManager manager;
  return manager;
}

CVOManager::CVOManager() : event_handler_(this, VOEventType(), &CVOManager::OnVOMessage) {
  MakeUniqueId(listener_id_, kDefaultIdSource);
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  dispatcher.RegisterReceiver(listener_, listener_id_);
  dispatcher.RegisterHandler(event_handler_);
}

int CVOManager::OnVOMessage(CMessage& message) {
  NoteStandIn("CVOManager::OnVOMessage");
  const auto& event = static_cast<const VOEventMessage&>(message);
  ++events_heard;
  last_event = event.payload.event;
  last_speaker = event.payload.subject;
  return 4;
}

CVOReportManager& CVOReportManager::Get() {
  static CVOReportManager manager;
  return manager;
}

void CVOManager::Load() {
  TraceCall("CVOManager::Load");
  NoteStandIn("CVOManager::Load");
  loaded = 1;
}

CInteractiveMusic& CInteractiveMusic::Get() {
  static CInteractiveMusic music;
  return music;
}
void CInteractiveMusic::Stop() {
  TraceCall("CInteractiveMusic::Stop");
  NoteStandIn("CInteractiveMusic::Stop");
}
void CInteractiveMusic::Update(float) {
  TraceCall("CInteractiveMusic::Update");
  NoteStandIn("CInteractiveMusic::Update");
}
void CInteractiveMusic::ResetState() {
  TraceCall("CInteractiveMusic::ResetState");
  for (uint32_t& w : words) w = 0;
  fades[0] = fades[1] = 0.0f;
  volume = 1.0f;
  low_mark = -100;
  high_mark = 10000;
  current = 0;
  flags[0] = flags[1] = 0;
  flags[2] = 1;
  records.clear();
}
void CInteractiveMusic::SetMusic(const uint8_t* record, uint32_t length) {
  TraceCall("CInteractiveMusic::SetMusic");
  NoteStandIn("CInteractiveMusic::SetMusic");
  records.emplace_back(record, record + length);
}

void CVOReportManager::Serialize(CBitStream&, int) {
  TraceCall("CVOReportManager::Serialize");
  NoteStandIn("CVOReportManager::Serialize");
}
