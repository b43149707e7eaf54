#pragma once
// The UI manager: runs the screens every frame and holds the flags that the
// game flow reads (the current mode, the multiplayer flag that gates frame
// pacing, the players' slot table).
#include <cstdint>

class CUIManager {
 public:
  static constexpr int kPlayerSlotBytes = 880;
  static constexpr uint32_t kOptionVoiceThroughSpeakers = 1u << 1;

  // Built on first use in static storage.
  static CUIManager& Get();
  virtual ~CUIManager() = default;

  // The per-frame update of the screens (the game state passes three zeros).
  // Its network step runs first.
  virtual void Update(uint32_t result, uint32_t choice, uint32_t extra);
  // The UI manager's network step: the session's game messages. It runs
  // once per main-loop frame, however often the update is called.
  void UpdateSession();
  // System events: 0 polls the platform state; 2 and 3 report a content
  // verification that passed or failed.
  void SystemEvent(uint32_t code, uint32_t arg1, uint32_t arg2);

  uint32_t mode = 0;
  // 1 while the player is in the multiplayer menus or a multiplayer game;
  // the network session paces frames only while it is set.
  uint8_t in_multiplayer = 0;
  uint32_t option_bits = 0;
  uint8_t player_slots[kPlayerSlotBytes] = {};
  uint32_t updates = 0;
  uint32_t session_frame = 0xFFFFFFFFu;  // the frame whose network step ran
  uint32_t last_system_event = 0xFFFFFFFFu;

  uint8_t PacedFrameFlag() const { return in_multiplayer; }
  bool VoiceFlag() const { return (option_bits & kOptionVoiceThroughSpeakers) != 0; }
  // The level teardown clears the players' slot table.
  void ClearPlayerSlots();

 protected:
  CUIManager() = default;
};

// True when the network session's mode is one of the networked game types
// (3, 4 or 6).
bool IsMultiplayerGame();
