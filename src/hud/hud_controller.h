#pragma once
// The HUD controller: the one object that knows which unit the player
// controls and which unit the HUD follows, and that carries the HUD-wide
// flags the input gates, the HUD states and the draw passes read (HUD
// hidden, cinematic layout, cursor blocked). Units are held by their name
// hash and looked up at use, so nothing here points into a level's heap.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/messages/message_handler.h"
#include "hud/hud_elements.h"

class CAIActor;
class CAITeam;
class CBitStream;
class CCore;
class CGameObject;

// One lamp of the HUD's report indicator (one a fire team, Alpha to
// Charlie): the object it shows (none until a report holds one), a word,
// its fade values and the time it stays lit.
struct HUDReportRecord {
  uint32_t object_id = 0;
  uint32_t word = 0;
  float fade_in = 0.0f;
  float fade_out = 0.0f;
  uint8_t active = 0;
  float pulse = 0.0f;
  float remaining = 0.0f;
};

class CHUDController {
 public:
  static CHUDController& Get();
  ~CHUDController();
  // Whole-world snapshot share: the HUD's record (HUDSerializeState);
  // false when a read refuses the share.
  bool Serialize(CBitStream& stream, int pass);
  // The receiver id of the HUD's messages (the under-fire notice, the unit
  // messages of the game messages); also the sender of the orders the game
  // messages hand to the AI manager.
  uint32_t GetListenerId() const { return listener_id; }
  uint32_t GetUnitHandle() const { return listener_id; }
  uint32_t MessageReceiverId() const { return listener_id; }

  // The HUD's unit messages from the game messages (hud_game_messages.cpp).
  int OnTalkToTarget(CMessage& message);
  int OnSoldierClip(CMessage& message);
  int OnUnitSignal(CMessage& message);
  int OnUnitReport(CMessage& message);
  // A unit event of the AI (a move the team refused): the controlled team's
  // record loses its new order; an event asking for a cinematic starts it
  // for the named team's leader.
  int OnUnitEvent(CMessage& message);
  int OnTeamReport(CMessage& message);
  // A unit a resupply leaves: while its id still names it and its AI
  // soldier is dead, the soldier's actions are cancelled, it runs one AI
  // update of no time and loses its active flag. Answers 2.
  int OnUnitCleanUp(CMessage& message);
  // The spare notice and the timed-area notice: nothing to do.
  int OnSpareNotice(CMessage& message);
  int OnTimedAreaNotice(CMessage& message);

  // Flag-word bits: cinematic layout (subtitles moved, context indicator and
  // roster not drawn), HUD hidden (every input gate refuses), and the
  // controlled soldier cannot use its weapon (the cursor gates refuse).
  static constexpr uint32_t kCinematicLayout = 0x0800;
  static constexpr uint32_t kHUDHidden = 0x1000;
  static constexpr uint32_t kInputBlocked = kHUDHidden;
  static constexpr uint32_t kWeaponUnusable = 0x4000;
  static constexpr uint32_t kCursorBlocked = kWeaponUnusable;
  // The command cursor's flags: open, and opened at the soldier.
  static constexpr uint32_t kCursorOpen = 0x0200;
  static constexpr uint32_t kCursorOpenAtSoldier = 0x0400;
  // Spectator states: playing, spectating for now, spectating for good.
  static constexpr uint8_t kPlaying = 0;
  static constexpr uint8_t kTemporarySpectator = 1;
  static constexpr uint8_t kPermanentSpectator = 2;
  // The reporting menu's cool-down after it opens, in seconds.
  static constexpr float kReportCooldown = 3.0f;

  // 1.0 while a report cool-down runs, or while the GPS map is up and the
  // controlled unit has no order; 0.0 otherwise. The team radar opens only
  // on 0.0.
  float GetRadarBlock() const;

  // --- the controlled and followed units (null when none or gone) ---
  CCore* ControlledUnit() const;
  CCore* FollowedUnit() const;
  uint32_t ControlledUnitKey() const { return controlled_key_; }
  // Gives control to the unit (null drops control). Without `force`, a
  // soldier whose own or leader's group script is done scoring or leaving
  // play is refused and nothing changes. `ignored` is not read.
  void SetControlledUnit(CCore* unit, uint32_t ignored, bool blend_camera, bool notify_network, bool force);
  // Whether a change of control to the unit is refused (without force): a
  // soldier of a group-member script whose team leader has one too, while
  // either script is leaving play.
  static bool RefusesControl(const CCore* unit);
  // A soldier went down: when it is the followed unit's soldier, the view
  // lets go of it (and the HUD goes inactive when it was also controlled).
  void HandleUnitDown(const CAIActor* soldier);
  // The reporting menu, gated by the 3-second cool-down; true when opened.
  bool OpenReportingMenu();
  bool TakeLeaderForReport();
  // Whether the HUD counts as hidden: flag 0x1000 or the script UI lock.
  bool IsHidden() const;

  // --- level and frame hooks (the frame driver calls them) ---
  void InitLevel();
  // Drops every unit of the level, the flags and the context indicator;
  // clears the level-active flag.
  void ResetLevel();
  void Update(float seconds);
  // The context indicator's pre-draw: the "CSDObjectColor" colour with the
  // blink counter's triangle wave as alpha.
  uint32_t IndicatorColour() const;
  CHUDWidget& ContextIndicator() { return indicator_; }
  // The blink counter's step: grows by seconds x 1020 + 1.01 (truncated)
  // while busy or above 0; above 511 it wraps to 0.
  static int32_t NextBlinkCounter(int32_t counter, bool busy, float seconds);
  // The blink alpha: min(counter, 511 - counter), held to 0..255.
  static uint8_t BlinkAlpha(int32_t counter);

  // Set at the start of the level's initialisation (the level-active flag),
  // cleared by ResetLevel.
  uint8_t inactive = 0;
  // The report indicator's three records, lit by the voice-over report
  // state and cleared at the level's end.
  static constexpr int kReportRecords = 3;
  HUDReportRecord report_records[kReportRecords];
  // Each record lit for `seconds` (fades 0.1 and 0.2, pulse 0.1).
  void LightReportRecords(float seconds);
  // Each record dark, with no time left.
  void SwitchOffReportRecords();
  uint8_t second_flag = 0;
  // Set while the HUD may not take the precision view or a cursor.
  uint8_t blocked = 0;
  // The reporting menu's cool-down and the second report cool-down; both
  // count down to -1.
  float report_cooldowns[2] = {0.0f, 0.0f};
  uint32_t flag_word = 0;
  // Set to ask the command interface to close (the command cursor's frame
  // closes it).
  uint8_t close_command_cursor = 0;
  uint8_t spectator_state = kPlaying;
  uint32_t listener_id = 0;
  // The context indicator blinks while the controlled team is busy.
  bool busy = false;
  int32_t blink_counter = 0;
  // Held by the analog zoom while it keeps the side elements hidden.
  bool zoom_latch = false;
  // What the unit messages asked for.
  // The weapon clip a soldier-clip notice asks the character for.
  static constexpr int32_t kSoldierClipRequest = 42;
  uint32_t clip_requests = 0;
  uint32_t clips_played = 0;
  uint32_t clean_ups = 0;
  uint32_t unit_signals = 0;
  uint32_t unit_events = 0;
  const CAIActor* last_reported_actor = nullptr;
  uint32_t unit_reports = 0;
  uint32_t last_team_report_handle = 0;
  uint32_t last_team_report_key = 0;
  uint32_t team_reports = 0;
  // State flags; bit 14 is cleared when the script manager clears interface lock 27.
  uint32_t state_flags = 0;
  // Changes of the controlled unit since start-up.
  uint32_t control_changes = 0;
  uint32_t control_refusals = 0;
  // Seconds the cancel order's notice stays up.
  float cancel_display_timer = 0.0f;

 private:
  CHUDController();
  uint32_t controlled_key_ = 0;
  uint32_t followed_key_ = 0;
  CHUDWidget indicator_;
  CMessageListener listener_;
  std::vector<std::unique_ptr<CMessageHandler>> handlers_;
};

// Hides the HUD for a cinematic (true) or shows it again (false); nothing
// when the HUD's hidden state already matches.
void HideHUDForCinematic(bool hide);
// Queues game message kind 15 (team order event) for the controlled unit's
// team: kind byte, the team's network id, the event hash (9 bytes).
void SendTeamOrderMessage(uint32_t event_hash);
// 1.0 while digital gameplay input is refused (the reporting cool-down runs,
// or the followed soldier is in an animation that takes no input), else 0.0.
float IsInputBlocked();
// The command interface's switch. Opening switches the command cursor to
// Active at the controlled unit; a controlled soldier who cannot use his
// weapon (flag 0x4000) sends the HUD to its inactive state instead. Closing
// clears the cursor flags (0x200, 0x400) and switches an open cursor Off at
// the controlled unit.
void SetCommandCursorOpen(bool open);
// Flips the posse flag of the roster slot that holds the unit and sends
// the new value (kind 37). An unlisted unit changes nothing and sends nothing.
void TogglePosseOrder(CCore* unit);
// The member of the controlled unit's fire team that holds the role; null
// when none (a vehicle, no team).
CCore* GetControlledTeamMemberByRole(int32_t role);

// The event a team speaks when it refuses a selection or a report.
inline constexpr uint32_t kTeamRefusalEvent = 0x7903DF66u;

// The live unit (core) of that name hash; null for 0 or when none has it.
CCore* FindCoreByKey(uint32_t key);

// The local player's spectator state (CHUDController's).
uint8_t SpectatorState();
