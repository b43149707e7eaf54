/*
 * Runs one session through creation, updates and deletion with one library task at a time, while
 * repeated calls of Update move the state on. Values set by the caller stay local until Record
 * packs them into the request that StartCreate or PublishUpdate sends. When a creation succeeds,
 * Update stores the id and key, registers the key and turns on the listener. Delete takes these
 * down again and may leave the key in the deferred list, which Update empties by age.
 */
#include "online/hosted_session.h"

#include <cstring>

#include "core/debug/log.h"
#include "core/time/perf_timer.h"
#include "platform/clock/clock.h"
#include "platform/network/session_keys.h"

namespace {
// The order must match the Attribute enum, since SetAttribute and Record look up the id by that
// index.
constexpr uint32_t kAttributeIds[CHostedSession::kAttributeCount] = {
    online_wire::kAttrLevel,     online_wire::kAttrCampaignFlag, online_wire::kAttrName,
    online_wire::kAttrCampaignOptions, online_wire::kAttrBuildTag, online_wire::kAttrSpectators,
    online_wire::kAttrManualSlots, online_wire::kAttrRecycle,    online_wire::kAttrJoinable};
// A creation or update ends well within this many waits of the library.
constexpr int kFinishWaits = 4;
}  // namespace

uint64_t CHostedSession::NowMs() { return platform::Clock().PerformanceCounter() / PerfCountsPerMs(); }

// Only the local record changes here; PublishUpdate has to be called to send it. A value stored
// under kName is never sent, because Record takes the text from name instead.
void CHostedSession::SetAttribute(uint32_t index, uint64_t value) {
  if (index >= kAttributeCount) return;
  attributes[index].id = kAttributeIds[index];
  attributes[index].value = value;
  attributes[index].changed = 1;
}

void CHostedSession::SetName(const char16_t* text) {
  uint32_t n = 0;
  for (; text != nullptr && n < kNameChars && text[n] != 0; ++n) name[n] = text[n];
  // The loop goes on from where the copy stopped and includes index 32, so the name is terminated
  // even at full length and no tail of a longer old name remains. Null text gives an empty name.
  for (; n <= kNameChars; ++n) name[n] = 0;
  attributes[kName].id = online_wire::kAttrName;
  attributes[kName].changed = 1;
}

online_wire::SessionRecord CHostedSession::Record() const {
  online_wire::SessionRecord s;
  std::memcpy(s.session_id.data(), session_id, sizeof(session_id));
  std::memcpy(s.key.data(), key, sizeof(key));
  platform::MakeAddressRecord(platform::Network().OwnAddress(), 0, s.host.data());
  std::memcpy(s.counts, counts, sizeof(counts));
  // All nine attributes go into each request, whatever their changed marks say.
  for (uint32_t i = 0; i < kAttributeCount; ++i) {
    online_wire::Attribute a;
    a.id = kAttributeIds[i];
    a.is_text = i == kName;
    if (a.is_text)
      for (uint32_t c = 0; c < kNameChars && name[c] != 0; ++c) a.text.push_back(name[c]);
    else
      a.value = attributes[i].value;
    s.attributes.push_back(std::move(a));
  }
  s.quality.assign(qos_data, qos_data + qos_size);
  return s;
}

void CHostedSession::CloseTask() {
  if (task != 0) platform::OnlineLibrary::Get().CloseTask(task);
  task = 0;
}

// Registered keys, the listener and the deferred list are left alone here. Update follows with
// Reset when the answer was negative, and a finished deletion also passes through here to reach
// kIdle.
void CHostedSession::Fail() {
  CloseTask();
  state = kIdle;
  update_pending = 0;
}

bool CHostedSession::UnregisterKey(const uint8_t* id) {
  // A key that is not registered (any more) is left alone.
  if (!platform::IsSessionKeyRegistered(id)) return false;
  return platform::UnregisterSessionKey(id) == 0;
}

void CHostedSession::ReleaseDeferred(uint32_t index) {
  if (index >= deferred_count) return;
  const DeferredKey& entry = deferred[index];
  // The hosted session's own registered key stays.
  if (!(key_registered != 0 && std::memcmp(entry.session_id, session_id, sizeof(session_id)) == 0))
    UnregisterKey(entry.session_id);
  // Closing the gap by shifting keeps the entries in the order they were added, so index 0 stays
  // the oldest, on which Update and DeferKeyRelease rely.
  for (uint32_t i = index; i + 1 < deferred_count; ++i) deferred[i] = deferred[i + 1];
  --deferred_count;
  deferred[deferred_count] = DeferredKey{};
}

void CHostedSession::DeferKeyRelease(const uint8_t* id, uint64_t now_ms) {
  // A full list of 16 gives up its first key before its delay is over, and the new entry lands at
  // index 15.
  if (deferred_count == kDeferredCapacity) ReleaseDeferred(0);
  std::memcpy(deferred[deferred_count].session_id, id, sizeof(session_id));
  deferred[deferred_count].deferred_ms = now_ms;
  ++deferred_count;
}

void CHostedSession::RegisterKey() {
  platform::SessionKey k;
  std::memcpy(k.id, session_id, sizeof(k.id));
  std::memcpy(k.key, key, sizeof(k.key));
  int registered = platform::RegisterSessionKey(k);
  if (registered == platform::kNetErrorKeysFull && deferred_count > 0) {
    // One deferred key makes room for one more try.
    ReleaseDeferred(0);
    registered = platform::RegisterSessionKey(k);
  }
  // A failed registration is only logged and remembered; the session itself stays usable.
  key_registered = registered == 0 ? 1 : 0;
  if (registered != 0) LOG_WARN("online", "the hosted session's key is not registered (%d)", registered);
}

int32_t CHostedSession::StartCreate() {
  // Reset leaves the counts, attributes, name and quality data in place, so they can be set before
  // this call. It also releases all deferred keys at once, without waiting out their delay.
  Reset();
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  const int32_t started = library.CreateSession(Record(), task);
  if (started != 0) {
    task = 0;
    return started;
  }
  state = kCreating;
  return 0;
}

int32_t CHostedSession::PublishUpdate() {
  if (state == kCreating || state == kUpdating) {
    // Several calls during one running task merge into a single later update, which sends the
    // values as they are at that time.
    update_pending = 1;
    return 0;
  }
  if (state != kReady) return kWrongState;
  CloseTask();
  update_pending = 0;
  const int32_t started = platform::OnlineLibrary::Get().UpdateSession(Record(), task);
  if (started != 0) {
    task = 0;
    CloseTask();
    // The state stays kReady and the changed marks stay set, so a direct caller can try again.
    // When Update made the call, a negative code leads to Reset.
    return started;
  }
  for (AttributeRecord& a : attributes) a.changed = 0;
  state = kUpdating;
  return 0;
}

int32_t CHostedSession::Update() {
  // Only the front entry needs checking because the oldest comes first. A key deferred at 1000 ms
  // is released by the first call at 16000 ms or later.
  const uint64_t now = NowMs();
  while (deferred_count > 0 && now - deferred[0].deferred_ms >= kKeyReleaseDelayMs) ReleaseDeferred(0);
  if (listening != 0) listener.Pump();
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  int32_t answer = 0;
  switch (state) {
    case kIdle: return kNothingToDo;
    case kCreating: {
      answer = library.ContinueTask(task);
      if (answer == 0) return 0;
      std::array<uint8_t, 8> id{};
      std::array<uint8_t, 16> k{};
      if (answer > 0) {
        // The id and key are read into locals while the task is still open. A negative code from
        // the read replaces the answer and takes the failure path, so the stored id and key stay
        // untouched.
        const int32_t read = library.CreatedSession(task, id, k);
        if (read != 0) answer = read;
      }
      if (answer < 0) {
        Fail();
        break;
      }
      CloseTask();
      std::memcpy(session_id, id.data(), sizeof(session_id));
      std::memcpy(key, k.data(), sizeof(key));
      state = kReady;
      // This must come after the two copies, because RegisterKey reads the id and key from the
      // members.
      RegisterKey();
      // Entries with the new session's id are dropped without unregistering, since that would
      // remove the key just registered. After a removal the next entry sits at the same index, so
      // i does not advance.
      for (uint32_t i = 0; i < deferred_count;) {
        if (std::memcmp(deferred[i].session_id, session_id, sizeof(session_id)) == 0) {
          for (uint32_t j = i; j + 1 < deferred_count; ++j) deferred[j] = deferred[j + 1];
          --deferred_count;
        } else {
          ++i;
        }
      }
      listening = listener.Enable(platform::Network(), qos_data, qos_size) ? 1 : 0;
      LOG_INFO("online", "hosted session created%s", listening != 0 ? ", answering quality probes" : "");
      // A pending update that starts well turns the answer into 0, so the caller sees the work as
      // still going on.
      if (update_pending != 0) answer = PublishUpdate();
      break;
    }
    case kUpdating:
      answer = library.ContinueTask(task);
      if (answer == 0) return 0;
      if (answer < 0) {
        Fail();
        break;
      }
      CloseTask();
      state = kReady;
      if (update_pending != 0) answer = PublishUpdate();
      break;
    case kDeleting:
      answer = library.ContinueTask(task);
      if (answer != 0) Fail();
      break;
    case kReady: return kNothingToDo;
    default: answer = kWrongState; break;
  }
  if (answer < 0) Reset();
  return answer;
}

void CHostedSession::FinishRunningTask() {
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  for (int i = 0; i < kFinishWaits && (state == kCreating || state == kUpdating); ++i) {
    library.WaitTask(task, [](int32_t a) { return a != 0; });
    Update();
  }
}

int32_t CHostedSession::Delete() {
  if (state == kIdle) return 0;
  // A creation or update still running ends first, so that the session it
  // makes is deleted on the service too.
  if (state == kCreating || state == kUpdating) {
    // Without this, the end of the running task would make Update start another one at once.
    update_pending = 0;
    FinishRunningTask();
    if (state == kIdle) return 0;
    if (state != kReady) {
      // If the task outlasts the bounded waits, it is closed here and no deletion request is sent.
      Fail();
      return 0;
    }
  }
  if (state != kReady) return kWrongState;
  if (listening != 0) {
    listening = 0;
    // While the listener was on, the key stays registered for the delay; otherwise it is
    // unregistered at once.
    DeferKeyRelease(session_id, NowMs());
    listener.Disable();
  } else if (key_registered != 0) {
    UnregisterKey(session_id);
  }
  // This must be cleared, or ReleaseDeferred would take the deferred key for the session's own and
  // skip it when its time comes.
  key_registered = 0;
  CloseTask();
  std::array<uint8_t, 8> id{};
  std::memcpy(id.data(), session_id, sizeof(session_id));
  const int32_t started = platform::OnlineLibrary::Get().DeleteSession(id, task);
  if (started != 0) {
    task = 0;
    Fail();
    return started;
  }
  state = kDeleting;
  return 0;
}

void CHostedSession::Reset() {
  CloseTask();
  state = kIdle;
  update_pending = 0;
  if (listening != 0) {
    listening = 0;
    listener.Disable();
  }
  while (deferred_count > 0) ReleaseDeferred(0);
  // The deferred keys go first while key_registered is still set, so an entry with the session's
  // own id is passed over there and the key is unregistered here.
  if (key_registered != 0) {
    UnregisterKey(session_id);
    key_registered = 0;
  }
}

// A size of 25 is cut to 19. Null data with a size gives that many zero bytes. An active listener
// gets the new reply immediately.
void CHostedSession::SetQosData(uint32_t size, const uint8_t* data) {
  qos_size = static_cast<uint16_t>(size < kQualityReplyBytes ? size : kQualityReplyBytes);
  std::memset(qos_data, 0, sizeof(qos_data));
  if (data != nullptr) std::memcpy(qos_data, data, qos_size);
  if (listening != 0) listener.SetData(qos_data, qos_size);
}

void CHostedSession::PlayerJoined(bool private_mode) {
  const uint32_t filled = private_mode ? kPrivateFilled : kPublicFilled;
  // The open count follows its filled count in the enum, hence the + 1. With 3 filled and 5 open,
  // a join gives 4 and 4; with 0 open nothing changes. PublishUpdate is still needed to send the
  // counts.
  if (counts[filled + 1] == 0) return;
  ++counts[filled];
  --counts[filled + 1];
}

void CHostedSession::PlayerLeft(bool private_mode) {
  const uint32_t filled = private_mode ? kPrivateFilled : kPublicFilled;
  if (counts[filled] == 0) return;
  --counts[filled];
  ++counts[filled + 1];
}
