#pragma once
// The UI manager: the current screen of the whole interface, front end and
// in-game menus alike. A screen is one of 200 numbered slots; each names the
// layout page it shows and holds an enter callback (run when the screen
// becomes current) and an event callback (run with the player's input each
// frame), which reduce the input to one number, the screen's result. Once
// a frame the screen flow reads (state, result) and makes the next screen
// current; screens never choose their successors.
//
// The class is abstract: the one instance is the console build
// (console_ui_manager.h), which adds the platform's screens, the five
// platform queries and the screen flow with its two stacks.
#include <cstdint>

#include "core/time/perf_timer.h"
#include "online/online_manager.h"
#include "ui/ui_screen_table.h"

class CNetSlotTable;
struct SessionListRecord;

// Events: the first argument of Update and of every event callback.
enum UIEvent : uint32_t {
  kUIEventFrame = 0,    // a plain frame
  kUIEventRefresh = 1,  // the front end changed a setting or a list
  kUIEventSelect = 2,   // the chosen item in value
  kUIEventBack = 3,
  kUIEventOverlay = 4,  // open the overlay that value chooses
};

// Screen results.
enum UIResult : int32_t {
  kUIResultBack = 0,      // backed out, or the screen failed
  kUIResultNothing = 1,   // nothing happened this frame
  kUIResultLinkLost = 2,  // the network connection was lost
  kUIResultTimeOut = 3,
  kUIResultDone = 4,  // done, or item 0 chosen; 4 + n item n; 5 to 8 screen-specific
};

// Overlay values of event 4.
enum UIOverlay : uint32_t {
  kOverlayPlayersList = 0,
  kOverlayControllerLost = 1,
  kOverlayNetworkError = 2,
  kOverlayNoUI = 3,
  kOverlayFriendsList = 4,
  kOverlayRecentPlayers = 5,
  kOverlayTestScreen = 15,
};

// A search result the player chose: the match name, two bytes and seven
// words, one of them the match's level id.
struct ChosenMatch {
  char16_t name[32] = {};
  // The online search result it is (search kind and index).
  MatchResultRef result;
  uint8_t bytes[2] = {0, 0};
  uint32_t words[7] = {};
  uint32_t LevelId() const { return words[0]; }
};

class CUIManager {
 public:
  using EnterCallback = void (CUIManager::*)();
  using EventCallback = void (CUIManager::*)(uint32_t event, uint32_t value, uintptr_t extra);

  static constexpr uint32_t kNameTextChars = 32;
  static constexpr int kLobbySnapshotWords = 220;
  static constexpr int kLobbySnapshotBytes = kLobbySnapshotWords * 4;
  static constexpr int kPlayerSlotBytes = kLobbySnapshotBytes;
  static constexpr int kTalkingSlots = 8;
  static constexpr uint32_t kWaitMs = 1000;
  // Option bits.
  static constexpr uint8_t kOptionAppearOffline = 1u << 0;
  static constexpr uint8_t kOptionVoiceThroughSpeakers = 1u << 1;
  static constexpr uint8_t kOptionNoticeKind0 = 1u << 2;
  static constexpr uint8_t kOptionNoticeKind12 = 1u << 3;
  static constexpr uint8_t kOptionJoinWaitsForLevelCheck = 1u << 4;
  static constexpr uint8_t kOptionFriendJoinWaitsForLevelCheck = 1u << 5;
  static constexpr uint8_t kOptionHostLost = 1u << 6;
  static constexpr uint8_t kOptionKept = 1u << 7;

  // A match starts from the lobby: the match counter counts up and the
  // session's player count is recorded.
  void NoteMatchStarted();

  // Builds the console build's manager on first use (a static object,
  // destroyed at exit).
  static CUIManager& Get();
  CUIManager(const CUIManager&) = delete;
  CUIManager& operator=(const CUIManager&) = delete;
  virtual ~CUIManager() = default;

  // The platform queries.
  virtual bool IsTalkerRegistered(const OnlineUser& user) = 0;
  virtual bool SetTalkerFlags(const OnlineUser& user, uint32_t flags) = 0;
  virtual bool IsPresenceFlagSet() = 0;
  virtual bool IsFriendFlagSet(uint32_t friend_index) = 0;
  virtual bool IsFriendFlagSetByUser(const OnlineUser& user) = 0;
  // The per-frame step: the session's frame work (once a frame however
  // often this runs), the current screen's event callback with the input,
  // then the screen flow. Event 4 only opens the overlay chosen by value.
  virtual void Update(uint32_t event, uint32_t value, uintptr_t extra);
  // One step of the screen flow; with push it first opens an overlay.
  virtual void RunScreenFlow(bool push, uint32_t value) = 0;
  // Hands a pending online error to the console build.
  virtual void HandleOnlineError() = 0;

  // Makes the slot current with a time-out (0 arms none) and enters it. A
  // slot of 200 or more is refused.
  void SetScreen(uint32_t slot, uint32_t timeout_ms);
  // Runs the current slot's enter callback and, unless it left result 0,
  // shows its page.
  void EnterScreen();
  // The network-session part of the frame.
  void UpdateSession(uint32_t event);
  // System events: 0 polls the platform state; 2 and 3 report a content
  // verification that passed or failed, which the current screen takes as
  // its result (the update with that event).
  static constexpr uint32_t kSystemEventPoll = 0;
  static constexpr uint32_t kSystemEventContentVerified = 2;
  static constexpr uint32_t kSystemEventContentFailed = 3;
  void SystemEvent(uint32_t code, uint32_t arg1, uint32_t arg2);

  // Accessors.
  uint32_t CurrentScreen() const { return current_screen; }
  int32_t Result() const { return result; }
  uint32_t State() const { return flow_state; }
  const void* ScreenContext() const { return screen_context; }
  bool Entered() const { return entered != 0; }
  bool IsFrontEndActive() const;
  bool IsLanMode() const { return lan_mode != 0; }
  const char16_t* NameText() const { return name_text; }
  // Copies at most 31 characters and a terminator.
  void SetNameText(const char16_t* text);
  bool IsTalking(int slot) const { return slot >= 0 && slot < kTalkingSlots && talking[slot] != 0; }
  bool IsAnyoneTalking() const { return anyone_talking != 0; }
  bool IsTimeoutArmed() const { return timeout_armed != 0; }
  bool IsTimeoutExpired() const { return timeout_armed != 0 && timeout_timer.IsExpired(); }
  // The time-out's elapsed fraction (0 to 1) while armed, else 0.
  float TimeoutFraction() const { return timeout_armed != 0 ? timeout_timer.GetFraction() : 0.0f; }
  uint32_t ReturnDepth() const { return return_depth; }
  uint32_t SavedDepth() const { return saved_depth; }
  // The pointer position is the latches'.
  void GetPointerPosition(uint32_t* x, uint32_t* y) const;

  // The level check of a match's level, in the campaign list only: 4 a
  // built-in level, 7 a downloaded campaign's (the level becomes the
  // selected one), 8 a level the list does not hold.
  static constexpr int32_t kLevelDownloadable = 7;
  static constexpr int32_t kLevelMissing = 8;
  int32_t CheckMatchLevel(uint32_t level_id);
  // The searches start at entry countdown 1 and read their results at 0.
  static constexpr uint32_t kSearchCountdown = 4;

  // Stores the level chosen for a match and copies it into the session.
  void SetSelectedCampaign(uint32_t level_id);
  // Option bit 0, published as a presence flag.
  void SetAppearOffline(bool on);
  // Option bit 1, and the voice output routing again.
  void SetVoiceThroughSpeakers(bool on);
  uint8_t PacedFrameFlag() const { return in_multiplayer; }
  bool VoiceFlag() const { return (option_bits & kOptionVoiceThroughSpeakers) != 0; }

  // The lobby snapshot: the session's player table copied when a match
  // starts, 220 words that recordings keep as 880 little-endian bytes.
  void TakeLobbySnapshot(const CNetSlotTable& table);
  void WriteLobbySnapshot(uint8_t* out) const;
  void ReadLobbySnapshot(const uint8_t* in);
  // The level teardown zeroes the snapshot.
  void ClearPlayerSlots();
  // The lost-host handling: the host-lost state for the screen flow (LAN or
  // online) and the HUD's command states closed.
  void HandleHostLost();

  // Session operations the screens and the front end share
  // (multiplayer_screens.cpp).
  // The host has left: the host-lost state (1 LAN, 2 online), the match
  // left and the HUD inactive.
  void HandleHostLeft();
  // When the session's host slot is no longer in use: the host-lost state
  // and the HUD's command states closed; true when that happened.
  bool CheckHostSlot();
  // Sends the text to the session in the multiplayer menus and in game
  // types 3 and 6; false elsewhere (nothing sent).
  bool SendChatText(const char16_t* text);
  // Whether the local player's talker is registered and talking.
  bool IsLocalPlayerTalking();
  // The in-multiplayer flag, an online (not LAN) mode and game type 3, 4
  // or 6.
  bool CanUploadStatistics() const;
  // The match lobby was entered more than once in this match.
  bool IsLobbyRevisited() const { return lobby_counter > 1; }
  // The session's settings word: the player limit (bits 8 to 11), the
  // two-bit mode (bits 12 and 13), settings flags 1 (manual slots) and 2
  // (spectators), and whether the host may start (this console hosts and
  // every player is ready).
  static uint32_t SessionPlayerLimit();
  static uint32_t SessionMatchMode();
  static bool SessionSettingsFlag(uint32_t flag);
  static bool SessionHostMayStart();

  // The screen table.
  EnterCallback enter_callbacks[kUIScreenSlots];
  EventCallback event_callbacks[kUIScreenSlots];
  uint32_t page_hashes[kUIScreenSlots] = {};

  uint32_t current_screen = 0;
  int32_t result = kUIResultDone;
  // 0 none; 1 the host of a LAN game was lost; 2 of an online game; 3 the
  // network-error screen ends an online game.
  uint32_t host_lost = 0;
  const void* screen_context = nullptr;
  uint8_t timeout_armed = 0;
  CPerfTimer timeout_timer;
  CPerfTimer wait_timer{kWaitMs};
  uint8_t entered = 0;
  uint32_t entry_countdown = 0;
  char16_t name_text[kNameTextChars] = {};
  uint32_t lobby_state = 2;
  uint32_t lobby_counter = 0;
  // Counted up each time a match is started from the lobby, with the
  // session's player count at that start (the lobby's status line reads
  // both when the players come back).
  uint32_t match_counter = 0;
  uint32_t lobby_player_count = 0;
  // Set when the session reports that the host kicked this console; cleared
  // when the player looks for or joins another match.
  uint8_t kicked_by_host = 0;
  uint32_t selected_level = 0;
  uint32_t match_search_level = 0;
  // The match byte: bit 3 the QuickMatch choice (the multiplayer main
  // menu's first item sets it, its second clears it).
  static constexpr uint8_t kMatchByteQuickMatch = 1u << 3;
  uint8_t match_byte = 0;
  uint8_t lan_mode = 0;
  // 1 while the player is in the multiplayer menus or a multiplayer game;
  // the network session paces frames only while it is set.
  uint8_t in_multiplayer = 0;
  // The screen flow's state and the depths of its two stacks.
  uint32_t flow_state = 0;
  uint32_t return_depth = 0;
  uint32_t saved_depth = 0;
  float progress = 0.0f;
  uint8_t option_bits = 0;
  uint8_t talking[kTalkingSlots] = {};
  uint8_t anyone_talking = 0;
  ChosenMatch chosen_match;
  // The copy of the friend the friends screens act on, taken when the
  // friend is chosen (the screens that follow address it by this copy).
  FriendRecord friend_copy;
  uint32_t lobby_snapshot[kLobbySnapshotWords] = {};
  // Read by the network session: while it is not negative a kept online
  // error of the link codes may be dropped again.
  int8_t error_screen = 0;
  // Set by the match creation (screen 112) when the session could not host
  // or the online service refused the match.
  uint8_t host_setup_failed = 0;
  // The session's player limit and settings of the match being created:
  // the level's slots (at most 8, or 8 with spectators allowed), the three
  // toggles as settings flags 2, 1 and 3, the two-bit mode.
  static uint32_t MatchPlayerLimit(uint32_t level_id, bool spectators_allowed);
  static void ApplyMatchSettings(CNetSlotTable& table, uint32_t limit, bool first, bool second, bool third,
                                 uint32_t mode);
  // Set while a campaign is started afresh (screens 45 and 46).
  uint8_t fresh_campaign_start = 0;

  // Bookkeeping: whether the first update ran, the frame whose session work
  // ran, the number of updates and the last system event.
  uint8_t first_update_done = 0;
  uint32_t session_frame = 0xFFFFFFFFu;
  uint32_t updates = 0;
  uint32_t last_system_event = 0xFFFFFFFFu;

 protected:
  CUIManager();

  // The session's frame work of steps 3 to 5, once a frame.
  void RunSessionFrameWork(uint32_t event);
  // The error handling after the screen's step.
  void HandleErrorAfterStep();

  // Standard callbacks.
  void EnterNothing() {}
  void EnterDone() { result = kUIResultDone; }
  void EnterBack() { result = kUIResultBack; }
  void EventIgnore(uint32_t, uint32_t, uintptr_t) {}
  void EventChoice(uint32_t event, uint32_t value, uintptr_t extra);
  void EventAcknowledge(uint32_t event, uint32_t value, uintptr_t extra);
  void EventConfirmOrBack(uint32_t event, uint32_t value, uintptr_t extra);
  void EventAlwaysDone(uint32_t event, uint32_t value, uintptr_t extra);
  void EventChoiceWithoutBack(uint32_t event, uint32_t value, uintptr_t extra);
  void EventBackCountsAsDone(uint32_t event, uint32_t value, uintptr_t extra);

  // Screens with behaviour of their own.
  void EnterMainMenu();
  void EnterMultiplayerMenu();
  void EnterLevelInProgress();
  void EnterReturnToFrontEnd();
  void EnterCampaignStart();
  void EnterEndOnlineSession();
  void EnterLeaderboards();
  void EnterStatisticsUpload();
  void EnterScoreOverview();
  void EnterLeaveMatchNotice();
  void EventCampaignSave(uint32_t event, uint32_t value, uintptr_t extra);
  void EventWait(uint32_t event, uint32_t value, uintptr_t extra);
  void EventMultiplayerFlag(uint32_t event, uint32_t value, uintptr_t extra);
  void EventLeaderboards(uint32_t event, uint32_t value, uintptr_t extra);
  void EventStatisticsUpload(uint32_t event, uint32_t value, uintptr_t extra);
  void EventLevelCheck(uint32_t event, uint32_t value, uintptr_t extra);
  void EventLeaveMatchConfirm(uint32_t event, uint32_t value, uintptr_t extra);
  void EventEndMatchConfirm(uint32_t event, uint32_t value, uintptr_t extra);
  // The multiplayer screens (multiplayer_screens.cpp).
  void EnterOnlineSignIn();
  void EventOnlineSignIn(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterMatchSettings();
  void EventMatchSettings(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterLanGames();
  void EnterMatchList();
  void EventMatchList(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterMatchJoining();
  void EventMatchJoining(uint32_t event, uint32_t value, uintptr_t extra);
  void EventKickPlayer(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterLobbyEnd();
  void EnterMatchSearch();
  void EventQuickMatchSearch(uint32_t event, uint32_t value, uintptr_t extra);
  void EventCustomMatchSearch(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterCreatingMatch();
  void EventCreatingMatch(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterLobby();
  void EventLobby(uint32_t event, uint32_t value, uintptr_t extra);
  // A search result taken as the chosen match and through the level check:
  // a built-in level becomes the selected one and the match is joined
  // (result 4); a downloadable and present one waits for the check screen
  // (option bit 4, result 7); a missing one gives 8.
  void ChooseFoundMatch(const SessionListRecord& found, MatchResultRef ref);

  void SetCallbacks(uint32_t slot, EnterCallback enter, EventCallback event);
};

// True when the network session's game type is 3, 4 or 6.
bool IsMultiplayerGame();
// True when the game clock's milliseconds divided by 33 are a multiple of 10.
bool IsTurnBoundary();
bool IsTurnBoundaryAt(uint32_t game_ms);
