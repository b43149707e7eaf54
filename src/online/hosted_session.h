#pragma once
// The hosted matchmaking session: the match this console advertises on the
// online service with its attributes and free slots, the session key it
// registers with the network library, and the connection-quality listener
// that answers consoles probing it with the host's reply.
//
// States: 0 none -> 1 creating -> 4 ready <-> 2 updating; 4 or 2 -> 3
// deleting -> 0; any failure -> 0. Keys of deleted sessions are released
// 15000 ms later (their listener stops at once), from a fixed list of 16.
// It lives in static storage (inside the online manager) and holds nothing
// from the engine heap.
#include <array>
#include <cstdint>

#include "platform/network/connection_quality.h"
#include "platform/online/online_library.h"

class CHostedSession {
 public:
  static constexpr uint32_t kIdle = 0;
  static constexpr uint32_t kCreating = 1;
  static constexpr uint32_t kUpdating = 2;
  static constexpr uint32_t kDeleting = 3;
  static constexpr uint32_t kReady = 4;
  static constexpr int32_t kNothingToDo = platform::kTaskFinished;
  static constexpr int32_t kWrongState = static_cast<int32_t>(0x8000FFFFu);
  static constexpr uint32_t kAttributeCount = 9;
  static constexpr uint32_t kDeferredCapacity = 16;
  static constexpr uint32_t kKeyReleaseDelayMs = 15000;
  static constexpr uint32_t kQualityReplyBytes = 19;
  static constexpr uint32_t kNameChars = 32;
  // The attribute indices, in the order they are sent.
  enum Attribute : uint32_t {
    kLevel = 0, kCampaignFlag, kName, kCampaignOptions, kBuildTag, kSpectators, kManualSlots, kRecycle, kJoinable
  };
  // The slot counts.
  enum Count : uint32_t { kPublicFilled = 0, kPublicOpen, kPrivateFilled, kPrivateOpen };

  struct AttributeRecord {
    uint32_t id = 0;
    uint32_t changed = 0;
    uint64_t value = 0;
  };
  struct DeferredKey {
    uint8_t session_id[8] = {};
    uint64_t deferred_ms = 0;
  };

  // Pumps the session's task: 0 working, above 0 done, below 0 failed
  // (the session is then reset); kNothingToDo in state 0.
  int32_t Update();
  void Reset();
  // Starts deleting the session on the service (see the .cpp).
  int32_t Delete();
  // Sends the attributes and counts, or marks an update pending while a
  // creation or update runs; kWrongState in any other state.
  int32_t PublishUpdate();
  // Starts the creation with the counts and attributes as they are set.
  int32_t StartCreate();
  // The reply handed to probing consoles (at most 19 bytes are kept).
  void SetQosData(uint32_t size, const uint8_t* data);
  // Sets attribute `index` (marked changed).
  void SetAttribute(uint32_t index, uint64_t value);
  void SetName(const char16_t* name);
  bool IsReadyOrUpdating() const { return state == kUpdating || state == kReady; }
  // The slot counts after a player joined or left: clamped at 0 and at the
  // maximum (filled + open stays as it was).
  void PlayerJoined(bool private_mode);
  void PlayerLeft(bool private_mode);
  // The key release deferred for `session_id` at `now_ms`; the oldest is
  // released when the list is full.
  void DeferKeyRelease(const uint8_t* session_id, uint64_t now_ms);
  uint32_t DeferredCount() const { return deferred_count; }
  static uint64_t NowMs();
  // Registers the session's key with the network library; when the
  // registry is full, one deferred key is released for a second try.
  void RegisterKey();

  uint32_t counts[4] = {};
  uint8_t key[16] = {};
  uint8_t session_id[8] = {};
  AttributeRecord attributes[kAttributeCount];
  char16_t name[kNameChars + 1] = {};
  DeferredKey deferred[kDeferredCapacity];
  uint32_t deferred_count = 0;
  uint32_t listening = 0;
  uint16_t qos_size = 0;
  uint8_t qos_data[kQualityReplyBytes] = {};
  platform::OnlineTask task = 0;
  uint32_t state = kIdle;
  uint32_t key_registered = 0;
  uint32_t update_pending = 0;
  // The answers to probes.
  platform::QualityListener listener;

 private:
  void CloseTask();
  // State 0 with nothing pending.
  void Fail();
  void ReleaseDeferred(uint32_t index);
  bool UnregisterKey(const uint8_t* id);
  online_wire::SessionRecord Record() const;
  // Waits in place (bounded) until the running creation or update ends.
  void FinishRunningTask();
};
