#include "net/net_session.h"

#include <algorithm>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "platform/clock/clock.h"

CNetSession& CNetSession::Get() {
  static CNetSession session;
  return session;
}

bool CNetSession::Update() {
  TraceCall("CNetSession::Update");
  NoteStandIn("CNetSession::Update");
  return pause_answer;
}

// e = milliseconds since the previous call's stamp. A frame longer than
// 500 ms changes nothing; a frame of 34 to 500 ms adds its overrun to the
// credit (at most 400 ms); a shorter frame sleeps what is left of its 33 ms,
// paid first out of the credit. The stamp is taken again after every sleep.
void CNetSession::PaceFrame(bool in_multiplayer) {
  if (!in_multiplayer) return;
  platform::IClock& clock = platform::Clock();
  const uint32_t now = clock.TickCount();
  const uint32_t e = now - pace_stamp_ms;
  pace_stamp_ms = now;
  if (e > kMaxFrameMs) return;
  if (e > kFrameMs) {
    pace_credit_ms = std::min(pace_credit_ms + (e - kFrameMs), kMaxCreditMs);
    pace_stamp_ms = clock.TickCount();
    return;
  }
  const uint32_t wait = kFrameMs - e;
  uint32_t sleep = 0;
  if (pace_credit_ms == 0) {
    sleep = wait;
  } else if (pace_credit_ms <= wait) {
    sleep = wait - pace_credit_ms;
    pace_credit_ms = 0;
  } else {
    pace_credit_ms -= wait;
    return;
  }
  clock.Sleep(std::min(sleep, kMaxFrameMs));
  pace_stamp_ms = clock.TickCount();
}

void CNetSession::ResetTimers() {
  TraceCall("CNetSession::ResetTimers");
  const uint64_t now = platform::Clock().PerformanceCounter();
  for (uint64_t& t : slot_timers) t = now;
  for (uint64_t& t : session_timers) t = now;
}

void CNetSession::ResetForState() {
  TraceCall("CNetSession::ResetForState");
  NoteStandIn("CNetSession::ResetForState");
  pause_answer = false;
  pace_credit_ms = 0;
}

CNetObjectIds& CNetObjectIds::Get() {
  static CNetObjectIds ids;
  return ids;
}

void CNetObjectIds::Assign(CAIActor* actor) {
  const auto it = actors.find(count);
  if (it != actors.end() && it->second != nullptr) return;
  actors[count] = actor;
  ++count;
}

void CNetObjectIds::Release(const CAIActor* actor) {
  for (auto it = actors.begin(); it != actors.end(); ++it) {
    if (it->second == actor) {
      actors.erase(it);
      return;
    }
  }
}

uint32_t CNetObjectIds::NetIdOf(const CAIActor* actor) const {
  if (actor == nullptr) return 0xFFFFFFFFu;
  for (const auto& [id, entry] : actors) {
    if (entry == actor) return id;
  }
  return 0xFFFFFFFFu;
}

CAIActor* CNetObjectIds::ActorOf(uint32_t id) const {
  const auto it = actors.find(id);
  return it != actors.end() ? it->second : nullptr;
}

void CNetObjectIds::Reset() {
  count = 0;
  actors.clear();
}

CNetSlotTable::CNetSlotTable(const uint8_t* source) {
  if (source != nullptr)
    for (int i = 0; i < kBytes; ++i) bytes[i] = source[i];
}
void CNetSlotTable::Init() {
  TraceCall("CNetSlotTable::Init");
  NoteStandIn("CNetSlotTable::Init");
  initialised = 1;
}

void ApplySessionSpawnData(const uint8_t*) {
  TraceCall("ApplySessionSpawnData");
  NoteStandIn("ApplySessionSpawnData");
}
