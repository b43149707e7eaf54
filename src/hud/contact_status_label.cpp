/*
 * Places and dresses the widgets that mark a tracked unit on the HUD. The per-frame update first
 * sorts out the cases that show no label, then takes a hostile or a friendly path. The hostile
 * path derives a current state from the latest observation, passes it through the hysteresis
 * counters and draws the displayed state, which can lag behind. The friendly path follows the
 * unit's live position and uses no counters. A block must be initialised with its record before
 * updates show anything, and a reset takes the record away again.
 */
#include "hud/contact_status_label.h"

#include <algorithm>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/leader_record.h"
#include "core/text/crc_string.h"
#include "hud/contact_tracker.h"
#include "hud/hud_controller.h"
#include "hud/selected_team.h"
#include "hud/unit_status_panel.h"
#include "net/net_session.h"
#include "rules/faction_manager.h"
#include "rules/side_relations.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "world/core.h"

namespace {

constexpr uint32_t kRed = 0xFFA02020u;
constexpr uint32_t kYellow = 0xFFA0A020u;
constexpr uint32_t kAnchored = hud_align::kCentreX | hud_align::kBottom;  // 0x42
constexpr float kIconPixels = 20.0f;
constexpr float kRaise = 0.75f;
constexpr float kOtherObserverAlpha = 0.35f;
constexpr uint32_t kNameFont = CrcStringConst("console");
constexpr uint32_t kArrowTexture = CrcStringConst("HUD_ICON_ARROW");
constexpr uint32_t kSkullTexture = CrcStringConst("HUD_ICON_DEAD_SKULL");
constexpr uint32_t kSuppressedTexture = CrcStringConst("HUD_ENEMYSUPPRESSED");
constexpr uint32_t kEngagedTexture = CrcStringConst("HUD_ENEMYENGAGED");
constexpr uint32_t kLastSeenTexture = CrcStringConst("HUD_ICON_LAST_VISIBLE");
// The palette entries without a texture the text lines take.
constexpr int32_t kTextLineEntries[CContactStatusLabel::kTextLines] = {3, 2, 2};

void Hide(CHUDWidget& widget) { widget.element.flags &= ~hud_element_flag::kShown; }

// Queued on the first ring for this frame (a widget already in a ring is
// only marked).
void Show(CHUDWidget& widget) {
  widget.element.flags |= hud_element_flag::kShown;
  if (!widget.element.InRing()) widget.AddToDrawList(0);
}

// Replaces the whole colour word, the alpha byte included, so a fade has to be applied after this
// call.
void Colour(CHUDWidget& widget, uint32_t colour) { widget.element.colour = colour; }
// White with the alpha kept.
void Whiten(CHUDWidget& widget) { widget.element.colour |= 0x00FFFFFFu; }

void HideAll(CContactStatusLabel& block) {
  Hide(block.arrow);
  Hide(block.icon);
  for (CHUDWidget& line : block.text_lines) Hide(line);
  Hide(block.name);
}

void SetFullRectangle(CHUDWidget& widget, float rows) {
  widget.element.s0 = 0.0f;
  widget.element.t0 = 0.0f;
  widget.element.s1 = 1.0f;
  widget.element.t1 = rows;
}

// The player's name (15 characters at most) in the colour of his faction.
void ShowPlayerName(CContactStatusLabel& block, const CPlayerRecord& player, uint32_t colour) {
  // Stops at index 15 at the latest, which leaves the last of the 16 places for the terminator.
  int32_t n = 0;
  for (; n < CContactStatusLabel::kNameChars - 1 && player.name[n] != 0; ++n) block.name_text[n] = player.name[n];
  block.name_text[n] = 0;
  block.name.SetText(block.name_text, kNameFont);
  // The alpha byte is forced to full, whatever the faction's colour carries there.
  Colour(block.name, colour | 0xFF000000u);
  Show(block.name);
}

uint32_t FactionColour(uint32_t faction_hash) {
  const CFaction* faction = CFactionManager::Get().FindFaction(faction_hash);
  return faction != nullptr ? faction->colour : kDefaultFactionColour;
}

// The unit must have an AI actor, which the per-frame update has checked. Outside networked game
// types the result is null. A vehicle counts as leading by itself, a soldier only as team leader,
// and a player whose record is not active is treated as none.
CPlayerRecord* LeadingPlayer(const CCore& unit) {
  if (!CNetSession::IsNetworkedType(CNetSession::Get().GameType())) return nullptr;
  const CAISoldier* soldier = static_cast<const CAISoldier*>(unit.GetAIActor()->AsSoldier());
  const bool leads = unit.control_kind == kCoreControlVehicle || (soldier != nullptr && soldier->IsTeamLeader());
  if (!leads) return nullptr;
  CPlayerRecord* player = CPlayerManager::Get().FindPlayerById(unit.player_id);
  return player != nullptr && player->active != 0 ? player : nullptr;
}

// The fire team of a unit (a soldier's; a vehicle's crew team is not known
// to the HUD, so none).
CAITeam* FireTeamOf(const CCore* unit) {
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  const CAISoldier* soldier = actor != nullptr ? static_cast<const CAISoldier*>(actor->AsSoldier()) : nullptr;
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  return team != nullptr ? team->GetFireTeam() : nullptr;
}

void UpdateHostile(CContactStatusLabel& block, CContactRecord& record, const CCore& unit, const CCore& controlled,
                   float dt) {
  HideAll(block);
  const int latest = record.GetLatestObserver();
  const ContactObservation& seen = record.observations[latest];
  // The anchor is where the latest observer last saw the unit, not where it is now, so the label
  // does not give away an unseen enemy's movement.
  const Vector3 anchor{seen.last_seen.x, seen.last_seen.y + kRaise, seen.last_seen.z};
  block.icon.Place(anchor);
  block.arrow.Place(anchor);
  block.name.Place(anchor);
  SetFullRectangle(block.icon, 1.0f);
  block.icon.element.width = block.icon.element.height = kIconPixels;
  block.arrow.element.LoadIcon(kArrowTexture, false);
  Colour(block.arrow, kRed);
  Show(block.arrow);
  int32_t current = CContactStatusLabel::kNone;
  // The order sets the priority: going down wins over a fresh sighting, and a sighting one second
  // old or more counts as last seen.
  if (record.going_down != 0) {
    current = CContactStatusLabel::kDown;
  } else if (seen.time_since_seen < 1.0f) {
    const CAILeaderRecord& leader = unit.GetAIActor()->GetLeaderRecord();
    current = CContactStatusLabel::SeenState(leader.state, (leader.flags & kRecordSuppressionPending) != 0,
                                             AILeaderRecordIsEngaged(leader), leader.engaged_level);
    if (CPlayerRecord* player = LeadingPlayer(unit)) ShowPlayerName(block, *player, FactionColour(player->faction));
  } else {
    current = CContactStatusLabel::kLastSeen;
    Whiten(block.icon);
    Show(block.icon);
    // In the last-seen state this fade stands for the arrow and icon unless the opacity step
    // further down finds an observer holding the contact and replaces it.
    const float fade = CContactStatusLabel::LastSeenFade(seen.time_since_seen, HUDDisplayConstants::ContactFadeSeconds);
    block.icon.SetAlpha(fade);
    block.arrow.SetAlpha(fade);
    for (CHUDWidget& line : block.text_lines) line.SetAlpha(fade);
    block.name.SetAlpha(fade);
  }
  // From here on the displayed state picks the icon. It can differ from the current one for some
  // frames.
  block.StepHysteresis(current);
  switch (block.displayed_state) {
    case CContactStatusLabel::kDown: {
      // The timer runs only while the down state is displayed. From 3 seconds the icon stays at
      // full alpha until 2 are left, then fades evenly: 2.5 left gives 1.25, capped to 1, and 1
      // left gives 0.5.
      block.down_timer -= dt;
      Whiten(block.icon);
      const float alpha = std::min(block.down_timer * 0.5f, 1.0f);
      block.icon.SetAlpha(alpha);
      block.arrow.SetAlpha(alpha);
      block.icon.element.LoadIcon(kSkullTexture, false);
      Show(block.icon);
      break;
    }
    case CContactStatusLabel::kSuppressed:
      Colour(block.arrow, kYellow);
      Colour(block.icon, kYellow);
      block.icon.element.LoadIcon(kSuppressedTexture, false);
      Show(block.icon);
      break;
    case CContactStatusLabel::kLastSeen:
      Whiten(block.icon);
      block.icon.element.LoadIcon(kLastSeenTexture, false);
      Show(block.icon);
      break;
    default:
      // The none state also arrives here and fails the range test, so the arrow keeps its red.
      if (block.displayed_state >= CContactStatusLabel::kEngaged1 &&
          block.displayed_state <= CContactStatusLabel::kEngaged4) {
        Colour(block.arrow, kYellow);
        Colour(block.icon, kYellow);
        // The lowest engaged state gives 0 rows and thus a yellow arrow without an icon. The
        // highest, 6, gives 3 rows: the texture range runs to 3 and the height is 15 pixels, so a
        // row stays 5 pixels high.
        const int32_t rows = block.displayed_state - CContactStatusLabel::kEngaged1;
        if (rows >= 1) {
          block.icon.element.LoadIcon(kEngagedTexture, false);
          SetFullRectangle(block.icon, static_cast<float>(rows));
          block.icon.element.width = kIconPixels;
          block.icon.element.height = 5.0f * static_cast<float>(rows);
          Show(block.icon);
        }
      }
      break;
  }
  // The opacity by who saw the contact: the controlled unit's own fire team
  // fully, only another observer at 0.35.
  const CAITeam* own_team = FireTeamOf(&controlled);
  const int own_slot = own_team != nullptr ? GetObserverSlot(own_team->GetNameHash()) : 0;
  // A negative value means that no observer tested below holds the contact, and the alphas set so
  // far are kept.
  float opacity = -1.0f;
  if (own_slot > 0 && record.observations[own_slot].held != 0) opacity = 1.0f;
  else if (seen.held != 0) opacity = kOtherObserverAlpha;
  if (opacity >= 0.0f) {
    // Taking the smaller value keeps the down fade going: with 0.4 seconds left it gives 0.2
    // instead of 0.35.
    if (block.displayed_state == CContactStatusLabel::kDown) opacity = std::min(block.down_timer * 0.5f, opacity);
    block.arrow.SetAlpha(opacity);
    block.icon.SetAlpha(opacity);
  }
  // Done last, so it overrides what the state switch showed. A hostile vehicle keeps at most its
  // leading player's name, while its counters have still been stepped.
  if (unit.control_kind == kCoreControlVehicle) {
    Hide(block.arrow);
    Hide(block.icon);
    for (CHUDWidget& line : block.text_lines) Hide(line);
  }
}

void UpdateFriendly(CContactStatusLabel& block, CContactRecord& record, const CCore& unit) {
  HideAll(block);
  CAIActor* actor = unit.GetAIActor();
  CAISoldier* soldier = static_cast<CAISoldier*>(actor->AsSoldier());
  CAITeam* fire_team = FireTeamOf(&unit);
  const bool same_team = fire_team != nullptr && fire_team == GetSelectedTeam();
  // Comes before the labels_on test, so the panel flashes for a team in trouble even when this
  // unit's labels are off. The selected team is left out.
  if (soldier != nullptr && !same_team && fire_team != nullptr && soldier->FindSelfPreservationAction() != nullptr)
    CUnitStatusPanel::Get().FlashTeam(fire_team->GetNameHash());
  if (record.labels_on == 0) return;
  const Vector3 at = actor->GetPosition();
  const Vector3 anchor{at.x, at.y + kRaise, at.z};
  block.arrow.Place(anchor);
  Show(block.arrow);
  for (CHUDWidget& line : block.text_lines) {
    line.Place(anchor);
    Show(line);
  }
  if (CPlayerRecord* player = LeadingPlayer(unit)) {
    const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
    const CFaction* own = GetLocalPlayerFaction();
    // Without a local faction, or with its squad_interface at 0, names are allowed for other
    // players' units. Otherwise the unit's fire team must be among the four in the faction's list.
    bool named = own == nullptr || own->squad_interface == 0;
    for (int32_t i = 0; !named && own != nullptr && i < 4; ++i) named = fire_team != nullptr && own->fire_teams[i] == fire_team->GetNameHash();
    if (player != local && named) {
      block.name.Place(anchor);
      ShowPlayerName(block, *player, FactionColour(unit.GetFaction()));
    }
  }
  // Unlike the hostile path, the skull here uses neither the counters nor the down timer; it shows
  // for as long as the record is going down.
  if (record.going_down != 0) {
    block.icon.Place(anchor);
    block.icon.element.LoadIcon(kSkullTexture, false);
    Show(block.icon);
  }
  if (unit.control_kind == kCoreControlVehicle) {
    Hide(block.arrow);
    Hide(block.icon);
    for (CHUDWidget& line : block.text_lines) Hide(line);
  }
}

// The offsets passed in are 0 for the arrow and -20 for the icon, and the name is set to -40, so
// the three sit one icon size apart.
void PrepareIcon(CHUDWidget& widget, float offset_y) {
  widget.element.icon = nullptr;
  widget.SetVisible(false);
  widget.element.width = widget.element.height = kIconPixels;
  widget.anchor_x = 0.0f;
  widget.anchor_y = offset_y;
  widget.element.alignment = kAnchored;
  widget.element.flags |= hud_element_flag::kShadow;
}

}  // namespace

// Suppression is tested first and so hides any engagement. Engaged levels 2, 3 and 4 map to states
// 4, 5 and 6; lower levels give 3 and higher ones stay at 6.
int32_t CContactStatusLabel::SeenState(int32_t combat_state, bool suppression_pending, bool engaged, int32_t level) {
  if (combat_state == kCommandSuppressed || suppression_pending) return kSuppressed;
  if (!engaged) return kNone;
  if (level <= 1) return kEngaged1;
  if (level > 4) return kEngaged4;
  return level + 2;
}

// A steady new state gains 1 a frame net while the displayed one loses 1. Against a displayed
// counter of 20, a state starting from 0 stands at 11 to 10 after ten frames and takes over. State
// 0 never gains, so it must wait until the displayed counter has run down to 0, while any state
// replaces a displayed 0 at once.
void CContactStatusLabel::StepHysteresis(int32_t current) {
  for (int32_t& counter : counters)
    if (counter > 0) --counter;
  if (current >= 1 && current < kStates) counters[current] = std::min(counters[current] + 2, kCounterMax);
  // This guard must precede the comparison, as current is used as an index there.
  if (current < 0 || current >= kStates) return;
  if (displayed_state < 0 || displayed_state >= kStates || counters[current] >= counters[displayed_state])
    displayed_state = current;
}

float CContactStatusLabel::LastSeenFade(float seconds_since_seen, float fade_seconds) {
  // Written as a negated test so that a NaN is caught along with zero and negative times, before
  // the division. Otherwise 3 seconds of a 12-second fade give 0.75.
  if (!(fade_seconds > 0.0f)) return 0.0f;
  return 1.0f - std::clamp(seconds_since_seen / fade_seconds, 0.0f, 1.0f);
}

void InitContactStatusLabel(CContactStatusLabel& block, CContactRecord* record) {
  block.record = record;
  PrepareIcon(block.arrow, 0.0f);
  PrepareIcon(block.icon, -kIconPixels);
  for (int32_t i = 0; i < CContactStatusLabel::kTextLines; ++i) {
    CHUDWidget& line = block.text_lines[i];
    line.SetIcon(kTextLineEntries[i]);
    line.element.alignment = kAnchored;
    line.anchor_y = 0.0f;
    line.SetVisible(true);
    // The line is made visible but its shown flag is cleared, so it stays undrawn until the
    // friendly path shows it.
    Hide(line);
  }
  CHUDWidget& name = block.name;
  name.element.icon = nullptr;
  name.SetVisible(false);
  name.anchor_x = 0.0f;
  name.anchor_y = -2.0f * kIconPixels;
  name.element.alignment = kAnchored;
  name.element.flags |= hud_element_flag::kHasText | hud_element_flag::kShadow;
  block.down_timer = CContactStatusLabel::kDownSeconds;
}

void ResetContactStatusLabel(CContactStatusLabel& block) {
  // With -1 no state counts as displayed, so the first valid state after a reset is taken at once,
  // whatever the counters say.
  block.displayed_state = -1;
  for (int32_t& counter : block.counters) counter = 0;
  block.record = nullptr;
  block.arrow.Clear();
  block.icon.Clear();
  block.name.Clear();
  for (CHUDWidget& line : block.text_lines) line.Clear();
  block.down_timer = CContactStatusLabel::kDownSeconds;
  block.name_text[0] = 0;
  block.frames_drawn = 0;
}

void UpdateContactStatusLabel(CContactStatusLabel& block, float dt) {
  // Hidden before the checks, so that an early return does not leave last frame's arrow, icon or
  // text lines showing.
  Hide(block.arrow);
  Hide(block.icon);
  for (CHUDWidget& line : block.text_lines) Hide(line);
  CContactRecord* record = block.record;
  CCore* unit = record != nullptr ? record->Unit() : nullptr;
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  CHUDController& hud = CHUDController::Get();
  CCore* controlled = hud.ControlledUnit();
  // The actor test also covers a missing record or unit, since null is passed down the chain
  // above. Both paths rely on it and use the actor without testing it again.
  if (actor == nullptr || CSideRelations::Get().difficulty == CSideRelations::kHard ||
      hud.spectator_state != CHUDController::kPlaying || hud.IsHidden() || controlled == nullptr)
    return;
  const CAIActor* own = controlled->GetAIActor();
  const bool hostile = own != nullptr && actor->IsHostileToSide(own->side);
  // Hostile civilians get no label, and their hysteresis and timer are not advanced.
  if (hostile && unit->control_kind == kCoreControlCivilian) return;
  if (hostile) UpdateHostile(block, *record, *unit, *controlled, dt);
  else UpdateFriendly(block, *record, *unit);
  const auto shown = [](const CHUDWidget& w) { return (w.element.flags & hud_element_flag::kShown) != 0; };
  // Counts a call once even if both widgets are shown. A vehicle adds nothing, because both paths
  // hide its arrow and icon.
  if (shown(block.arrow) || shown(block.icon)) ++block.frames_drawn;
}
