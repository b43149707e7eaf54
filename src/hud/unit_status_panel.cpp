/*
 * Keeps a packed list of callouts for the player's own soldiers, teams and vehicles and draws them
 * over the world, held at the screen edge when the target is out of view. Entries store name
 * hashes and actor handles that are resolved at use, so a target that has gone is noticed and its
 * entry dropped. Update decides which entries live and which may show; Draw picks the label or
 * icon and projects the position. The two feed each other: the next Update tests the position and
 * the seen bit that Draw leaves behind.
 */
#include "hud/unit_status_panel.h"

#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_settings.h"
#include "hud/unit_roles.h"
#include "hud/unit_roster.h"
#include "rules/faction_manager.h"
#include "world/core.h"

namespace {

CAIActor* VehicleOf(const CCore* unit) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? actor->AsVehicle() : nullptr;
}
CCore* UnitOf(const CUnitStatusPanel::Entry& entry) { return entry.unit != 0 ? FindCoreByKey(entry.unit) : nullptr; }

// A team's member count with both buddy teams'.
int32_t TeamStrength(CAITeam* team) { return team != nullptr ? team->CountMembers(true) : 0; }

CCore* LeaderUnitOf(CAITeam* team) {
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  return leader != nullptr ? leader->core : nullptr;
}

// The fade-in starts only on the change from hidden to shown, so calling this on every update does
// not restart it. `pin` can set the pinned flag but never clears it.
void ShowCallout(CHUDCallout& callout, bool pin) {
  if ((callout.flags & CHUDCallout::kHidden) != 0) {
    callout.fade_in_time = CUnitStatusPanel::kFadeInTime;
    callout.fade_in_level = 1.0f;
  }
  callout.flags &= ~CHUDCallout::kHidden;
  if (pin) callout.flags |= CHUDCallout::kPinned;
}
void HideCallout(CHUDCallout& callout) {
  callout.flags |= CHUDCallout::kHidden;
  callout.flags &= ~(CHUDCallout::kPinned | CUnitStatusPanel::kTransientFlags);
}

uint32_t LocalFactionName() {
  const CFaction* faction = LocalOrFirstFaction(CFactionManager::Get());
  return faction != nullptr ? faction->name : 0;
}


bool SquadMode() { return CUnitRoster::Get().mode == 0; }

// Copies everything of a callout but its widget, which stays with its index.
void CopyCallout(CHUDCallout& to, const CHUDCallout& from) {
  // A field added to CHUDCallout needs a line here as well, since ClearEntry and RemoveAt both
  // rely on this copy and would otherwise leave an old value behind.
  to.x = from.x;
  to.y = from.y;
  to.name_colour = from.name_colour;
  to.line_colour = from.line_colour;
  to.blink_phase = from.blink_phase;
  to.icon = from.icon;
  to.flash_colour = from.flash_colour;
  to.direction = from.direction;
  to.label_key = from.label_key;
  to.blink_timer = from.blink_timer;
  to.fade_in_time = from.fade_in_time;
  to.fade_in_level = from.fade_in_level;
  to.flash_time = from.flash_time;
  to.flags = from.flags;
}

}  // namespace

void ClearEntry(CUnitStatusPanel::Entry& entry) {
  entry.callout.widget.Clear();
  static const CHUDCallout kCleared;
  CopyCallout(entry.callout, kCleared);
  entry.kind = CUnitStatusPanel::kSoldier;
  entry.state = 0;
  entry.unit = 0;
  entry.team = 0;
}

CUnitStatusPanel& CUnitStatusPanel::Get() {
  static CUnitStatusPanel panel;
  return panel;
}

// Entries 0 to count - 1 are the ones in use, with no gaps. Do not hold the returned pointer
// across a RemoveAt, which may move another entry into its place.
CUnitStatusPanel::Entry* CUnitStatusPanel::AllocEntry() {
  if (count >= kCapacity) return nullptr;
  Entry& entry = entries[count++];
  ClearEntry(entry);
  return &entry;
}

// Team entries are passed over because they store their leader's key and would be taken for the
// leader's own entry. A zero key ends the loop at once.
const CUnitStatusPanel::Entry* CUnitStatusPanel::FindUnit(const CCore* unit) const {
  const uint32_t key = UnitKeyOf(unit);
  for (int32_t i = 0; i < count && key != 0; ++i)
    if (entries[i].kind != kTeam && entries[i].unit == key) return &entries[i];
  return nullptr;
}

// Refuses units of another faction. A unit counts as listed if its key matches or if the held unit
// has the same AI actor, so one actor does not get two unit entries. `unit` is used unchecked, so
// the caller must rule out null.
bool CUnitStatusPanel::AddUnitEntry(const CCore* unit, int32_t kind) {
  if (unit->GetFaction() != GetLocalPlayerFactionHash()) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].kind == kTeam) continue;
    const CCore* held = UnitOf(entries[i]);
    if (entries[i].unit == UnitKeyOf(unit) || (held != nullptr && held->GetAIActor() == unit->GetAIActor()))
      return false;
  }
  Entry* entry = AllocEntry();
  if (entry == nullptr) return false;
  entry->kind = kind;
  entry->unit = UnitKeyOf(unit);
  entry->callout.name_colour = HUDSettings.RINameColor;
  return true;
}

// If the soldier is refused, because he is listed already, of another faction or there is no room,
// his teams are not added either. AddTeam ignores null and repeated teams, so both buddy teams can
// be passed as they are.
void CUnitStatusPanel::AddSoldier(const CCore* unit) {
  CAISoldier* soldier = AISoldierOf(unit);
  if (soldier == nullptr || !AddUnitEntry(unit, kSoldier)) return;
  if (CAITeam* team = soldier->GetTeam()) {
    AddTeam(team);
    AddTeam(team->buddy_teams[0]);
    AddTeam(team->buddy_teams[1]);
  }
}

void CUnitStatusPanel::AddTeam(CAITeam* team) {
  if (team == nullptr) return;
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].kind == kTeam && CActorHandle::Resolve(entries[i].team) == team) return;
  Entry* entry = AllocEntry();
  if (entry == nullptr) return;
  entry->kind = kTeam;
  entry->team = CActorHandle::FromActor(team);
  // The leader's key is a snapshot; Update renews it when the lead passes to another soldier.
  entry->unit = UnitKeyOf(LeaderUnitOf(team));
  entry->callout.name_colour = HUDSettings.RINameColor;
}

void CUnitStatusPanel::AddVehicle(const CCore* unit) {
  if (VehicleOf(unit) != nullptr) AddUnitEntry(unit, kVehicle);
}

void CUnitStatusPanel::FlashTeam(uint32_t team_name) {
  CAITeam* team = CAIManager::Get().FindTeamByName(team_name);
  if (team == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].kind != kTeam || CActorHandle::Resolve(entries[i].team) != team) continue;
    entries[i].callout.flash_colour = HUDSettings.ErrColor;
    entries[i].callout.flash_time = kFlashTime;
  }
}

void CUnitStatusPanel::RemoveAt(int32_t index) {
  if (index < 0 || index >= count) return;
  const int32_t last = count - 1;
  // Closes the gap with the last entry: removing index 1 of 5 copies entry 4 to index 1, clears 4
  // and leaves a count of 4. The order is not kept. The widget can stay behind because Draw sets
  // its icon again.
  if (index != last) {
    Entry& to = entries[index];
    Entry& from = entries[last];
    CopyCallout(to.callout, from.callout);
    to.kind = from.kind;
    to.state = from.state;
    to.unit = from.unit;
    to.team = from.team;
  }
  ClearEntry(entries[last]);
  --count;
}

void CUnitStatusPanel::Update(float seconds) {
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  CAIActor* c = controlled != nullptr ? controlled->GetAIActor() : nullptr;
  CAISoldier* c_soldier = c != nullptr ? static_cast<CAISoldier*>(c->AsSoldier()) : nullptr;
  CAITeam* t = c_soldier != nullptr ? c_soldier->GetTeam() : nullptr;
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  const uint32_t local_faction = LocalFactionName();
  // `i` moves on only past a kept entry. After a removal the former last entry sits at `i` and
  // still needs its update.
  for (int32_t i = 0; i < count;) {
    Entry& entry = entries[i];
    CHUDCallout& callout = entry.callout;
    callout.Update(seconds);
    // With nobody under control only the callout's own update runs; inactive entries are hidden,
    // and none is removed.
    if (controlled == nullptr) {
      if ((entry.state & kActive) == 0) HideCallout(callout);
      ++i;
      continue;
    }
    bool keep = true;
    CCore* unit = UnitOf(entry);
    switch (entry.kind) {
      case kSoldier: {
        CAISoldier* soldier = AISoldierOf(unit);
        if (soldier == nullptr) {
          entry.state &= ~kActive;
          keep = false;
          break;
        }
        // `keep` and `active` are separate: a soldier out of action loses the entry, while one
        // still in action with a health state of 2 or more keeps it, hidden.
        keep = !soldier->IsOutOfAction();
        const bool active = soldier->CharacterHealthState() < 2;
        entry.state = active ? entry.state | kActive : entry.state & ~kActive;
        if (!active) break;
        const bool own_focus = soldier == c_soldier && focus != 0;
        CAITeam* team = soldier->GetTeam();
        const bool seen = (entry.state & kSeen) != 0;
        // A soldier shows once he has been seen and either his fire team is the controlled
        // soldier's team or his callout is pinned. The controlled soldier himself shows while
        // focus is on, seen or not.
        bool shown = (t != nullptr && team != nullptr && team->GetFireTeam() == t && seen) || own_focus ||
                     ((callout.flags & CHUDCallout::kPinned) != 0 && seen);
        // Keeps callouts to the middle half of the screen: at a width of 1280 the x left by the
        // last Draw must lie from 320 to 960. The controlled soldier under focus is exempt.
        if (shown && !own_focus && std::abs(static_cast<float>(callout.x) - width / 2.0f) > width / 4.0f) shown = false;
        if (soldier->GetCharacterFlag()) shown = false;
        if (shown) ShowCallout(callout, false);
        else HideCallout(callout);
        break;
      }
      case kTeam: {
        CAITeam* team = CActorHandle::Resolve(entry.team);
        if (team == nullptr) {
          entry.state &= ~kActive;
          keep = false;
          break;
        }
        keep = TeamStrength(team) > 0;
        CAITeam* fire_team = team->GetFireTeam();
        bool active = false;
        // With bit 0x4 set and bit 0x400 clear, the fire team stands for its halves and only its
        // own entry is active. Otherwise a team with direct members is active, so the halves
        // appear in their own right. The controlled soldier's team never is.
        if (fire_team != nullptr && (fire_team->team_flags & 0x4u) != 0 && (fire_team->team_flags & 0x400u) == 0)
          active = fire_team == team && team != t && team->CountMembers(true) > 0;
        else
          active = team != t && team->members.Count() > 0;
        entry.state = active ? entry.state | kActive : entry.state & ~kActive;
        if (!active) break;
        if (CCore* leader = LeaderUnitOf(team)) entry.unit = UnitKeyOf(leader);
        const bool faction_ok = controlled->GetFaction() == local_faction &&
                                (t == nullptr || LeaderUnitOf(t) == nullptr ||
                                 LeaderUnitOf(t)->GetFaction() == local_faction);
        // Focus hides the team callouts, and the vehicle ones below, just when it brings up the
        // controlled soldier's own.
        if (faction_ok && focus == 0) ShowCallout(callout, true);
        else HideCallout(callout);
        callout.line_colour = callout.name_colour;
        break;
      }
      case kVehicle: {
        CAIActor* vehicle = VehicleOf(unit);
        if (vehicle == nullptr) {
          entry.state &= ~kActive;
          keep = false;
          break;
        }
        keep = !vehicle->IsOutOfAction();
        const bool active = vehicle != c;
        entry.state = active ? entry.state | kActive : entry.state & ~kActive;
        if (!active) break;
        if (focus == 0) ShowCallout(callout, true);
        else HideCallout(callout);
        callout.line_colour = callout.name_colour;
        break;
      }
      default: break;
    }
    if (!keep) {
      RemoveAt(i);
      continue;
    }
    if ((entry.state & kActive) == 0) HideCallout(callout);
    ++i;
  }
}

void PlaceCallout(CUnitStatusPanel::Entry& entry, int32_t side, const float point[2], int32_t* left_stack,
                  int32_t* right_stack) {
  // Adding 0.5 before the cast rounds to the nearest whole position: 99.6 becomes 100.
  const int32_t x = static_cast<int32_t>(point[0] + 0.5f);
  int32_t y = static_cast<int32_t>(point[1] + 0.5f);
  // Once set, the seen bit stays for the life of the entry; Update changes only the active bit.
  if (side == 4) entry.state |= CUnitStatusPanel::kSeen;
  if ((side == 1 || side == 3) && entry.kind != CUnitStatusPanel::kSoldier) {
    int32_t* stack = side == 3 ? left_stack : right_stack;
    // Teams and vehicles at the left or right side are stacked instead of keeping their projected
    // height: the third on a side gets kStackStart + 2 * kStackStep, less the raise below.
    y = CUnitStatusPanel::kStackStart + *stack * CUnitStatusPanel::kStackStep;
    ++*stack;
  }
  entry.callout.x = x;
  entry.callout.y = y - CUnitStatusPanel::kRaise;
  switch (side) {
    case 0: entry.callout.direction = CHUDCallout::kUp; break;
    case 1: entry.callout.direction = CHUDCallout::kRight; break;
    case 3: entry.callout.direction = CHUDCallout::kLeft; break;
    default: entry.callout.direction = CHUDCallout::kDown; break;
  }
}

void CUnitStatusPanel::Draw() {
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  if (controlled == nullptr) return;
  left_stack = right_stack = 0;
  const bool squad = SquadMode();
  const uint32_t local_faction = LocalFactionName();
  CUnitRoster& roster = CUnitRoster::Get();
  for (int32_t i = 0; i < count; ++i) {
    Entry& entry = entries[i];
    CHUDCallout& callout = entry.callout;
    // Unlinked before any entry is skipped, so an icon placed by the previous draw does not linger
    // when its entry goes inactive or hidden.
    callout.widget.element.link.Unlink();
    if ((entry.state & kActive) == 0) continue;
    callout.icon = 0;
    CCore* unit = UnitOf(entry);
    Vector3 point{0.0f, 0.0f, 0.0f};
    bool has_point = false;
    switch (entry.kind) {
      case kSoldier: {
        CAISoldier* soldier = AISoldierOf(unit);
        if (soldier == nullptr) break;
        if (unit->GetFaction() == local_faction) {
          callout.line_colour = 0;
          if (squad) {
            callout.label_key = GetRoleShortTextKey(soldier);
            callout.flags &= ~CHUDCallout::kPinned;
          }
        }
        point = soldier->GetPosition();
        has_point = true;
        break;
      }
      case kTeam: {
        CAITeam* team = CActorHandle::Resolve(entry.team);
        if (team == nullptr) break;
        CAISoldier* leader = team->GetLeaderSoldier();
        if (squad) {
          CAITeam* fire_team = team->GetFireTeam();
          // The buddy index counts from 0 and the text key from 1, so index 0 asks for BuddyTeam1.
          // In the other case no soldier is passed, which makes the key depend on the index alone,
          // with 4 for no team.
          if (fire_team != nullptr && fire_team->GetFlag10() && leader != nullptr)
            callout.label_key = GetBuddyTeamShortTextKey(leader, 4, leader->GetBuddyTeamIndex() + 1);
          else
            callout.label_key = GetFireTeamLongTextKey(nullptr, fire_team != nullptr ? fire_team->GetFireTeamIndex() : 4);
          if (callout.label_key == 0) HideCallout(callout);
          else ShowCallout(callout, false);
        } else if (leader != nullptr) {
          // In unit mode the letter of the leader's roster slot serves as the label: slot 2 shows
          // palette entry 18 + 2 = 20. A leader outside the roster gets no callout.
          const int32_t slot = roster.FindSlot(leader->core);
          if (slot < CUnitRoster::kSlots) {
            callout.icon = 1;
            callout.widget.SetIcon(CUnitRoster::kFirstLabel + slot);
          } else {
            HideCallout(callout);
          }
        }
        // Without a leader there is no point to project, and the callout keeps its last position.
        if (leader != nullptr) {
          point = leader->GetPosition();
          has_point = true;
        }
        break;
      }
      case kVehicle: {
        CAIActor* vehicle = VehicleOf(unit);
        if (vehicle == nullptr) break;
        if (squad) {
          CAITeam* team = nullptr;
          if (CAIActor* team_actor = vehicle->GetTeamActor()) team = team_actor->AsTeam();
          const int32_t index = LocalFireTeamPosition(team != nullptr ? team->GetFireTeam() : nullptr);
          callout.label_key = GetFireTeamLongTextKey(nullptr, index);
          if (callout.label_key == 0) HideCallout(callout);
          else ShowCallout(callout, false);
        } else {
          const int32_t slot = roster.FindSlot(unit);
          if (slot < CUnitRoster::kSlots) {
            callout.icon = 1;
            callout.widget.SetIcon(CUnitRoster::kFirstLabel + slot);
          } else {
            HideCallout(callout);
          }
        }
        point = vehicle->GetPosition();
        has_point = true;
        break;
      }
      default: break;
    }
    if (has_point) {
      // The offset is added in world space, before the projection, so its size on screen changes
      // with distance.
      point.y = point.y + HUDSettings.RINameOffset;
      float screen[2];
      const int32_t side = ProjectClampedToScreen(point, screen);
      PlaceCallout(entry, side, screen, &left_stack, &right_stack);
    }
    // Tested only after placing: a hidden soldier still needs his position and seen bit brought up
    // to date, because the next Update decides from them whether he may show.
    if ((callout.flags & CHUDCallout::kHidden) != 0) continue;
    callout.DrawLines();
    callout.DrawLabel();
    if (callout.icon != 0) callout.PlaceWidget();
  }
  ++draws;
}

void CUnitStatusPanel::Reset() {
  TraceCall("CUnitStatusPanel::Reset");
  // Goes through the whole array, not just the first `count` entries, so the widgets of unused
  // ones are cleared as well.
  for (Entry& entry : entries) ClearEntry(entry);
  count = 0;
  focus = 0;
  left_stack = right_stack = 0;
}

void CUnitStatusPanel::LogState() const {
  LOG_INFO("hud", "status panel: %d entries, focus %u, stacks %d/%d", count, focus, left_stack, right_stack);
  for (int32_t i = 0; i < count; ++i) {
    const Entry& e = entries[i];
    LOG_INFO("hud", "status entry %d: kind %d state %u unit %08X team %08X at (%d, %d) dir %d key %08X flags %02X", i,
             e.kind, e.state, e.unit, e.team, e.callout.x, e.callout.y, e.callout.direction, e.callout.label_key,
             e.callout.flags);
  }
}
