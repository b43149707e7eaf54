#pragma once
// The team-death panel: the centred message the HUD shows when the player
// has lost the unit he controlled and nothing took over, while he watches
// as a spectator, when his side is eliminated or while he waits for
// reinforcements; it fades over a second between hidden and shown. It also
// lists the talking players of a network game. Its fields live in the
// gameplay context panel (state, flags, text box).
#include <cstdint>

class CCore;
class CHUDWidget;
class CNetSlotTable;

class CTeamDeathPanel {
 public:
  enum State : int32_t { kHidden = 0, kSelect = 1, kSpectating = 2, kEliminated = 3, kReinforcements = 4 };
  static constexpr int32_t kTalkingSlots = 8;

  static CTeamDeathPanel& Get();
  // A new state: the fade's target (1 from hidden, 0 to hidden, unchanged
  // between two shown states) with a one-second rate, and the state's
  // message; the same state again changes nothing. A state outside 0..4 is
  // stored and sets no text.
  void SetState(int32_t state);
  // The per-frame step: the talking players (network games), the panel
  // state from the controlled unit, the spectator mode and the units left,
  // the fade, and the message's draw.
  void Update(float seconds);
  // The state from the current situation (the rules of the per-frame step).
  int32_t NextState(bool controlled, int32_t spectator_mode, bool squad_interface, bool selectable_own,
                    bool selectable_spectated, bool units_or_reinforcements) const;
  // Moves the fade towards its target by at most |rate| x seconds.
  void StepFade(float seconds);
  // Control goes to nobody, the mode is stored (0 playing, 1 watching for
  // now, 2 for good) and the HUD goes to its inactive state.
  void SetSpectatorMode(int32_t mode);
  // In a network game, a player with no unit to take and no reinforcements
  // (or on a squad-interface side) starts watching.
  void CheckTemporarySpectate();
  // While watching: the player's own first usable unit ends the watch and
  // takes control; with nothing watched, the watched side's first usable
  // unit becomes the watched one.
  void AutoSelectWhileSpectating();
  // The team pick: while no team of the player takes orders the HUD stays
  // only in its inactive state, the radar, the spectator state or the
  // "PickTeam" radial menu (the vehicle states and a vehicle's map keep).
  bool TeamPickHoldsState();
  void UpdateTeamPick();
  // Whether the message may draw (no script UI lock, no cinematic, not
  // paused, no front-end menu over the level but the hint screen).
  bool MessageShown() const;
  // The talking players' name lines (the right edge at x 530, the first at
  // y 308 and each next 16 higher) and their radio icons.
  void UpdateTalkingPlayers();
  // The name line of the n-th talking player (0 to 7) as last laid out.
  static const CHUDWidget& TalkingNameLine(int32_t n);
  // The state's message key (0 for none).
  static uint32_t StateKey(int32_t state);
  void Reset();
  // Logs the state, the fade, the spectator mode and the message
  // (console "HUD.Panels").
  void LogState() const;

  float alpha = 0.0f;
  float alpha_target = 0.0f;
  float alpha_rate = 0.0f;
  int32_t talking_count = 0;
  int32_t talking_slots[kTalkingSlots] = {};
  // Frames the message was drawn (for the console and the tests).
  uint32_t messages_drawn = 0;

 private:
  CTeamDeathPanel() = default;
};

// The local player's record commands a count of units that is not 0 (or
// unlimited), or his side has reinforcements left.
bool HasUnitsOrReinforcements();
// A vehicle whose AI is in action, or a soldier that may be selected.
bool IsUsableUnit(const CCore* unit);
// A usable unit in the watched side's list (spectated) or the local
// player's own list.
bool HasSelectableUnit(bool spectated);

// The session slots of the talking players in table order: each of the 8
// slots is looked at once (whatever player count the session holds); free
// slots, the local player's and those whose talking flag is clear are
// skipped. Answers how many were written to `out`.
int32_t CollectTalkingPlayers(const CNetSlotTable& table, const bool talking[CTeamDeathPanel::kTalkingSlots],
                              int32_t out[CTeamDeathPanel::kTalkingSlots]);
