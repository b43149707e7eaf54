#pragma once
// The network session as the game flow sees it: its mode (the game type),
// the per-frame step that answers whether the game must stand still, the
// pacing of network frames to 33 ms, and its resets.
#include <cstdint>

class CNetSession {
 public:
  static constexpr uint32_t kFrameMs = 33;
  static constexpr uint32_t kMaxCreditMs = 400;
  static constexpr uint32_t kMaxFrameMs = 500;
  static constexpr int kSlotTimers = 8;
  static constexpr int kSessionTimers = 3;

  static CNetSession& Get();

  // Game types 3, 4 and 6 are the networked (multiplayer) ones.
  static bool IsNetworkedType(uint32_t mode) { return mode == 3 || mode == 4 || mode == 6; }
  uint32_t GameType() const { return mode; }

  // The per-frame session step; true when the game must not advance this frame.
  bool Update();
  // Holds network play to one frame per 33 ms of real time (see the .cpp).
  // `in_multiplayer` is the UI manager's network-game flag (its "in
  // multiplayer" byte); nothing is paced while it is clear.
  void PaceFrame(bool in_multiplayer);
  // Restamps the slot and session timers with the current counter.
  void ResetTimers();
  // Resets the session between two application states.
  void ResetForState();

  uint32_t mode = 0;
  // The answer Update gives (a stand-in for the session's real pause logic).
  bool pause_answer = false;
  uint32_t seed = 0;
  uint32_t pace_stamp_ms = 0;
  uint32_t pace_credit_ms = 0;
  uint64_t slot_timers[kSlotTimers] = {};
  uint64_t session_timers[kSessionTimers] = {};

 private:
  CNetSession() = default;
};

// The network object-id table; the level start sets its count to 0.
class CNetObjectIds {
 public:
  static CNetObjectIds& Get();
  uint32_t count = 0;

 private:
  CNetObjectIds() = default;
};

// The session's table of player slots (880 bytes as the UI manager and the
// recordings keep it).
class CNetSlotTable {
 public:
  static constexpr int kBytes = 880;
  CNetSlotTable() = default;
  explicit CNetSlotTable(const uint8_t* bytes);
  void Init();
  uint8_t bytes[kBytes] = {};
  uint8_t initialised = 0;
};

// The recorded session's spawn data (the recording header's session block),
// or null for none.
void ApplySessionSpawnData(const uint8_t* block);
