#pragma once
// The network session as the game flow sees it: its mode (the game type),
// the per-frame step that answers whether the game must stand still, the
// pacing of network frames to 33 ms, and its resets.
#include <cstdint>
#include <map>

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

class CAIActor;

// The network ids of the AI actors: each actor takes the next number of a
// counter that the level start sets back to 0, so every console and every
// replay gives the same actor the same id.
class CNetObjectIds {
 public:
  static CNetObjectIds& Get();
  // Enters the actor under the next id, unless that id is taken (then the
  // actor gets none and the counter stays).
  void Assign(CAIActor* actor);
  // Erases the actor's entry; an actor without one changes nothing.
  void Release(const CAIActor* actor);
  // The actor's id, 0xFFFFFFFF for none (and for null).
  uint32_t NetIdOf(const CAIActor* actor) const;
  // The actor of an id, or null.
  CAIActor* ActorOf(uint32_t id) const;
  // The level start: the counter back to 0 and the map forgotten (its actors
  // went with the last level).
  void Reset();
  uint32_t count = 0;  // the next id
  std::map<uint32_t, CAIActor*> actors;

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
