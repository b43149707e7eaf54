/*
 * Supplies the callbacks that radial menus refer to by name: tests for whether an entry shows or
 * is the default, entry setup, label text, and what happens on enter, exit and cancel. Each is
 * stored in a registry under the hash of its name together with a kind, and ResolveRadialCallback
 * hands one out only when the kinds agree. Entering a menu opens the controller and runs each
 * direction's setup, then its default test; the standard setup asks the visible test and the text
 * callback and gives the results to CRadialMenuController. The callbacks read the controlled unit,
 * its teams, the command cursor and the local faction afresh at each call, while the move
 * callbacks also share the HUD's move selection.
 */
#include "input/radial_callbacks.h"

#include <cstdio>
#include <string_view>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "hud/hud_services.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_team_records.h"
#include "hud/move_selection.h"
#include "hud/unit_roster.h"
#include "input/input_action_gates.h"
#include "input/order_cursors.h"
#include "input/radial_menu_controller.h"
#include "rules/faction_manager.h"
#include "rules/side_relations.h"
#include "script/script_entries.h"
#include "script/npc/group_manager.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

// Copies a text into a label buffer, cut to 63 characters and terminated.
void CopyLabel(const char16_t* text, char16_t* buffer) {
  // The buffer must have room for kRadialTextChars characters. A null text leaves an empty label,
  // and n stops one short of the capacity so that the terminator always fits.
  int n = 0;
  for (; text != nullptr && text[n] != 0 && n < kRadialTextChars - 1; ++n) buffer[n] = text[n];
  buffer[n] = 0;
}

// Null both when nothing is controlled and when the controlled actor is no soldier, such as a
// vehicle, so callers need only this one test.
CAISoldier* ControlledSoldier() {
  CAIActor* actor = ControlledActor();
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}
// A non-null team implies a non-null controlled soldier, which several callbacks rely on when they
// check the team and then use the soldier.
CAITeam* ControlledTeam() {
  CAISoldier* soldier = ControlledSoldier();
  return soldier != nullptr ? soldier->GetTeam() : nullptr;
}
CAITeam* FireTeamOf(CAITeam* team) { return team != nullptr ? team->GetFireTeam() : nullptr; }

// Split into buddy teams that act apart.
bool Separated(const CAITeam* team) {
  // Both flags are needed: a team that is split but lacks kTeamHold is still treated as one unit
  // by the callbacks here.
  return team != nullptr && (team->team_flags & kTeamSplit) != 0 && (team->team_flags & kTeamHold) != 0;
}

// False without a local faction. PickMoveHotCallback uses it to leave the hot move out, except
// over a breach.
bool SquadFlag() {
  const CFaction* faction = GetLocalPlayerFaction();
  return faction != nullptr && faction->squad_interface != 0;
}

// Null when nothing is controlled, even if there is a local faction. The two move default tests
// read that null as "no preference" and both answer true.
const CFaction* ControlledFaction() {
  if (ControlledActor() == nullptr) return nullptr;
  return GetLocalPlayerFaction();
}

// The local faction's fire team of that index (Alpha 0 to Delta 3); 0 when
// there is no local faction.
uint32_t LocalFireTeam(int index) {
  const CFaction* faction = GetLocalPlayerFaction();
  return faction != nullptr ? faction->fire_teams[index] : 0u;
}

// Gets the handles through the script entry functions, where LocalFireTeam reads the faction's
// array directly. An index outside 0 to 2 falls through to Delta.
uint32_t PlayerFireTeam(int index) {
  const CFactionManager& factions = CFactionManager::Get();
  switch (index) {
    case 0: return GetPlayerFireTeamAlpha(nullptr, factions);
    case 1: return GetPlayerFireTeamBravo(nullptr, factions);
    case 2: return GetPlayerFireTeamCharlie(nullptr, factions);
    default: return GetPlayerFireTeamDelta(nullptr, factions);
  }
}

// The controlled unit belongs to the player's fire team of that handle.
bool ControlledUnitInGroup(uint32_t handle) {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  return unit != nullptr && unit->team_record == handle;
}

// The controlled soldier's weapon cannot be used now.
bool WeaponBlocked() { return (CHUDController::Get().flag_word & CHUDController::kWeaponUnusable) != 0; }

// The unit in the roster's entry (0-3), or null.
CCore* RosterUnit(int entry) {
  const uint32_t name = CUnitRoster::Get().slots[entry].unit;
  return name != 0 ? FindCoreByKey(name) : nullptr;
}

// An entry shows only for a roster unit that is a soldier and still up; an empty slot or a vehicle
// hides it.
bool OpForVisible(int entry) {
  CCore* unit = RosterUnit(entry);
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr && actor->AsSoldier() != nullptr && !actor->IsDown();
}

bool OpForDefault(int entry) {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  // Without this return a null unit would equal the first empty roster slot and make that entry
  // the default.
  if (unit == nullptr) return false;
  // The first slot holding the controlled unit decides, so a unit listed twice still makes only
  // one entry the default.
  for (int i = 0; i < CUnitRoster::kSlots; ++i)
    if (RosterUnit(i) == unit) return i == entry;
  return false;
}

// A fire team's test for the fire-team defaults (by its name hash).
bool FireTeamDefaultTest(uint32_t name) {
  // A fire team qualifies when it is up and is not the group the player is already controlling.
  // The name may belong to a team or, failing that, to a single vehicle.
  if (name == 0) return false;
  const CCore* unit = CHUDController::Get().ControlledUnit();
  // The player's own group is rejected only when all three hold: the controlled unit is in it, it
  // has a local player unit, and the group manager knows a team for it.
  if (unit != nullptr && unit->team_record == name && GroupHasLocalPlayerUnit(name) &&
      CGroupManager::Get().GetGroupTeam(name) != nullptr)
    return false;
  // When a team of that name exists its state is the answer, and the vehicle lookup below is not
  // tried.
  if (CAITeam* team = CAIManager::Get().FindTeamByName(name)) return !team->IsDown();
  // With no such team, the same name is tried as the key of a core, which counts only if its actor
  // is a vehicle that is not down.
  CCore* group_unit = FindCoreByKey(name);
  CAIActor* actor = group_unit != nullptr ? group_unit->GetAIActor() : nullptr;
  return actor != nullptr && actor->AsVehicle() != nullptr && !actor->IsDown();
}
// Gives the default to the first fire team in order that passes the test, so at most one of the
// four answers true. If Alpha is the player's own group and Bravo and Charlie are both up, index 1
// is true, and index 2 is false because Bravo passed earlier.
bool FireTeamDefault(int index) {
  for (int earlier = 0; earlier < index; ++earlier)
    if (FireTeamDefaultTest(PlayerFireTeam(earlier))) return false;
  return FireTeamDefaultTest(PlayerFireTeam(index));
}

// Offers a buddy team for picking only when its fire team exists, is known to the group manager
// and holds a unit of the local player.
bool BuddyPickVisible(int arm, int buddy) {
  const uint32_t name = LocalFireTeam(arm);
  if (name == 0) return false;
  if (CGroupManager::Get().GetGroupTeam(name) == nullptr || !GroupHasLocalPlayerUnit(name)) return false;
  CAITeam* team = CAIManager::Get().FindTeamByName(name);
  if (team == nullptr) return false;
  // A split team reports the real size of the buddy team. An unsplit one is asked what size it
  // would have if divided now, so the entry can show before any split: four members give 2 and 2,
  // while two members give 0 and hide both entries.
  const int members = (team->team_flags & kTeamSplit) != 0 ? team->GetBuddyTeamSize(buddy)
                                                             : RadialBuddyTeamSize(team->CountMembers(false), buddy);
  return members > 0;
}

// The grenade entries: the controlled soldier can throw and its squad holds
// one of the kind.
bool GrenadeVisible(int kind) {
  CAISoldier* soldier = ControlledSoldier();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  // The team test comes first because a non-null team proves that the soldier is non-null too. A
  // blocked weapon, the character flag or a link to another character each hide the entry.
  if (team == nullptr || WeaponBlocked() || soldier->GetCharacterFlag() || soldier->IsCharacterLinked()) return false;
  CAITeam* fire_team = FireTeamOf(team);
  // Having no fire team does not hide the grenades; only a member busy with one of these action
  // kinds does.
  if (fire_team != nullptr && fire_team->AnyMemberActionKind4to7()) return false;
  if (team->IsAnyMemberBusy()) return false;
  // A count of -1 (no ammo pool) hides the entry just as 0 does.
  return RadialGrenadeCount(kind) > 0;
}


// The colours of the roster's OpFor entries A to D (its palette letters
// "2_HUD_A" to "2_HUD_D").
constexpr uint32_t kOpForColours[CUnitRoster::kSlots] = {0xFFE20C0Cu, 0xFF0C8AE2u, 0xFF0CE20Cu, 0xFFE2E20Cu};

// The OpFor entries' texts: the entry's colour and a single space.
void OpForText(int entry, int direction, char16_t* buffer) {
  // The label is written before the direction is checked, so the caller gets its text even when
  // there are no widgets to colour.
  if (buffer != nullptr) CopyLabel(u" ", buffer);
  if (direction < 0 || direction >= kRadialDirections) return;
  CRadialMenuController& controller = CRadialMenuController::Get();
  // The colour goes straight onto every text widget of the direction, because the text callback's
  // buffer can carry only characters.
  for (CHUDWidget& widget : controller.text_widgets[direction]) widget.element.colour = kOpForColours[entry];
}

// The fixed action lists of the move entries.
const RadialActionPair* MoveList(const char* word) {
  // The lists are built once, on the first call, and live as long as the program, so a returned
  // pointer stays valid after the call. Pairs that are not filled in stay zero.
  struct Lists {
    RadialActionPair tight[kRadialActionPairs], hot[kRadialActionPairs], drag[kRadialActionPairs],
        scout[kRadialActionPairs], special[kRadialActionPairs], regroup[kRadialActionPairs];
  };
  static const Lists lists = [] {
    Lists l{};
    const uint32_t move = CrcStringConst("MOVE_ORDER");
    l.tight[0] = {move, CrcStringConst("tight")};
    l.hot[0] = {move, CrcStringConst("hot")};
    l.drag[0] = {move, CrcStringConst("drag")};
    l.scout[0] = {move, CrcStringConst("scout")};
    l.special[0] = {move, CrcStringConst("special")};
    // Regroup is the only list with two pairs: the switch of the moving team stands before the
    // tight move.
    l.regroup[0] = {CrcStringConst("SWITCH_MOVE_TEAM"), CrcStringConst("Selected")};
    l.regroup[1] = {move, CrcStringConst("tight")};
    return l;
  }();
  // The word is compared by hash, and one that matches none of the tests falls through to the
  // tight list, so a misspelt word still gives a move order.
  const uint32_t hash = CrcStringConst(std::string_view(word));
  if (hash == CrcStringConst("hot")) return lists.hot;
  if (hash == CrcStringConst("drag")) return lists.drag;
  if (hash == CrcStringConst("scout")) return lists.scout;
  if (hash == CrcStringConst("special")) return lists.special;
  if (hash == CrcStringConst("regroup")) return lists.regroup;
  return lists.tight;
}

// True also proves that there is a controlled soldier with a team, which PickMoveDragScoutCallback
// depends on.
bool HasFireTeam() { return FireTeamOf(ControlledTeam()) != nullptr; }

// Takes the text as a localization key and the actions as a word for MoveList, then hands both to
// the controller.
void SetEntry(int direction, const char* key, const char* list, bool enabled) {
  CRadialMenuController::Get().SetDirectionEntry(direction, GetLocalizedTextByName(key), MoveList(list), enabled);
}

// Zero means that the cursor offers no special entry at present. The no-move callbacks use this to
// choose their default.
uint32_t MoveMenuText() {
  CCommandCursor& cursor = CCommandCursor::Get();
  return cursor.GetMoveMenuText(nullptr);
}

// Registered before the program's entry runs.
const bool g_radial_registered = (RegisterRadialCallbacks(), true);

}  // namespace

// Splits a team into two buddy teams, with the odd member going to the second: 3 gives 1 and 2, 4
// gives 2 and 2, 5 gives 2 and 3. Teams of two or fewer do not divide and give 0 for both. Any
// buddy value other than 0 means the second team.
int RadialBuddyTeamSize(int members, int buddy) {
  if (members <= 2) return 0;
  const int first = members > 3 ? 2 : 1;
  return buddy == 0 ? first : members - first;
}

// The count is added only from 0 up to kRadialCountShownAtMost. A larger count, or the -1 of a
// soldier without an ammo pool, leaves the bare name.
void FormatRadialGrenadeLabel(const char* key, int count, char16_t* buffer) {
  if (count >= 0 && count <= kRadialCountShownAtMost) FormatRadialCountLabel(GetLocalizedTextByName(key), count, buffer);
  else CopyLabel(GetLocalizedTextByName(key), buffer);
}

// Answers -1 rather than 0 when there is no soldier, team or pool, so that the label can tell "no
// count" from "none left".
int RadialGrenadeCount(int kind) {
  CAISoldier* soldier = ControlledSoldier();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  const CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
  return pool != nullptr ? pool->GetCount(kind) : -1;
}

// --- Visible callbacks. ---

bool DefaultVisibleCallback(RadialMenu&) { return true; }
// A hot move needs a team of at least two, a soldier who is up and, while the cursor is open, a
// destination far enough away.
bool HotMoveVisibleCallback(RadialMenu&) {
  CAISoldier* soldier = ControlledSoldier();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team == nullptr || soldier->IsDown() || team->CountMembers(true) < 2) return false;
  const CCommandCursor& cursor = CCommandCursor::Get();
  // With the cursor off there is no destination to measure, and over a breach the distance does
  // not matter, so both skip the range test.
  if (cursor.mode == kCursorOff || cursor.hover_kind == kRadialHoverBreach) return true;
  const Vector3 at = soldier->GetPosition();
  // Only the horizontal distance counts; height is ignored. Both sides are compared squared to
  // avoid a root, and the limit itself passes: with a range of 10, dx 6 and dz 8 give 36 + 64 =
  // 100, which is accepted.
  const float dx = cursor.committed_position.x - at.x, dz = cursor.committed_position.z - at.z;
  const float reach = CSideRelations::Get().rules.range_hotmove;
  return dx * dx + dz * dz >= reach * reach;
}
// Needs a current weapon as well as the weapon not being blocked, where CoverVisibleCallback asks
// only for the latter.
bool FaceVisibleCallback(RadialMenu&) {
  CAISoldier* soldier = ControlledSoldier();
  return soldier != nullptr && soldier->GetCurrentWeapon() != nullptr && !WeaponBlocked();
}
bool ReloadVisibleCallback(RadialMenu& menu) { return FaceVisibleCallback(menu); }
bool CoverVisibleCallback(RadialMenu&) { return ControlledSoldier() != nullptr && !WeaponBlocked(); }
// Shows only after the team's HUD record has its fall-back set; a team without a record counts as
// not set.
bool FallbackVisibleCallback(RadialMenu&) {
  CAITeam* team = ControlledTeam();
  if (team == nullptr || WeaponBlocked()) return false;
  const CHUDTeamRecord* record = HUDTeamRecordOf(team);
  return record != nullptr && record->fall_back_set != 0;
}
bool SetFallbackVisibleCallback(RadialMenu&) {
  CAISoldier* soldier = ControlledSoldier();
  if (soldier == nullptr || WeaponBlocked()) return false;
  const CCommandCursor& cursor = CCommandCursor::Get();
  // Kinds 18 and 19 are the cursor's temporary and permanent no-go areas, where no fall-back can
  // be set. This is tested before the cursor's mode, so it also applies while the cursor is off.
  if (cursor.hover_kind == 18 || cursor.hover_kind == 19) return false;
  // With the cursor open the soldier's own flag is not consulted; it matters only when the cursor
  // is off.
  if (cursor.mode != kCursorOff) return true;
  return (soldier->flag_b & 0x100u) == 0;
}
bool PickBuddyTeamA1VisibleCallback(RadialMenu&) { return BuddyPickVisible(0, 0); }
bool PickBuddyTeamA2VisibleCallback(RadialMenu&) { return BuddyPickVisible(0, 1); }
bool PickBuddyTeamB1VisibleCallback(RadialMenu&) { return BuddyPickVisible(1, 0); }
bool PickBuddyTeamB2VisibleCallback(RadialMenu&) { return BuddyPickVisible(1, 1); }
// The move menu asks whether a fire team is movable, while the plain pick entries further down ask
// whether it is available. All of them pass handle 0 when there is no local faction.
bool PickMoveFireTeamAlphaVisibleCallback(RadialMenu&) { return IsFireTeamMovable(LocalFireTeam(0)); }
bool PickMoveFireTeamBravoVisibleCallback(RadialMenu&) { return IsFireTeamMovable(LocalFireTeam(1)); }
bool PickMoveFireTeamCharlieVisibleCallback(RadialMenu&) { return IsFireTeamMovable(LocalFireTeam(2)); }
bool PickMoveFireTeamDeltaVisibleCallback(RadialMenu&) { return IsFireTeamMovable(LocalFireTeam(3)); }
bool PickFireTeamAlphaVisibleCallback(RadialMenu&) { return IsFireTeamAvailable(LocalFireTeam(0)); }
bool PickFireTeamBravoVisibleCallback(RadialMenu&) { return IsFireTeamAvailable(LocalFireTeam(1)); }
bool PickFireTeamCharlieVisibleCallback(RadialMenu&) { return IsFireTeamAvailable(LocalFireTeam(2)); }
bool PickFireTeamDeltaVisibleCallback(RadialMenu&) { return IsFireTeamAvailable(LocalFireTeam(3)); }
bool PickFireTeamOpForAVisibleCallback(RadialMenu&) { return OpForVisible(0); }
bool PickFireTeamOpForBVisibleCallback(RadialMenu&) { return OpForVisible(1); }
bool PickFireTeamOpForCVisibleCallback(RadialMenu&) { return OpForVisible(2); }
bool PickFireTeamOpForDVisibleCallback(RadialMenu&) { return OpForVisible(3); }
bool FireSectorSuppressionVisibleCallback(RadialMenu&) {
  CAISoldier* soldier = ControlledSoldier();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team == nullptr) return false;
  // Once the fire team's buddy teams act apart, the order goes by the soldier's own team; until
  // then the whole fire team is the unit tested.
  CAITeam* unit = Separated(FireTeamOf(team)) ? team : FireTeamOf(team);
  return unit != nullptr && unit->CountMembers(true) > 0 && !unit->IsDown();
}
namespace {
// Offers a single buddy team for the fire sector while the fire team is still together and has a
// leader. Once it is separated both entries disappear and the suppression entry stands for the
// soldier's own team.
bool FireSectorBuddyVisible(int buddy) {
  CAITeam* fire_team = FireTeamOf(ControlledTeam());
  if (fire_team == nullptr || Separated(fire_team)) return false;
  if (fire_team->GetLeaderSoldier() == nullptr) return false;
  // The same rule as in BuddyPickVisible: the real size when split, the would-be size otherwise.
  const int members = (fire_team->team_flags & kTeamSplit) != 0
                          ? fire_team->GetBuddyTeamSize(buddy)
                          : RadialBuddyTeamSize(fire_team->CountMembers(false), buddy);
  return members > 0;
}
}  // namespace
bool FireSectorBuddyTeam1VisibleCallback(RadialMenu&) { return FireSectorBuddyVisible(0); }
bool FireSectorBuddyTeam2VisibleCallback(RadialMenu&) { return FireSectorBuddyVisible(1); }
// The choice of who fires makes sense only while the fire team is together, so it hides when the
// team is separated.
bool PickFireOrderVisibleCallback(RadialMenu&) {
  CAITeam* fire_team = FireTeamOf(ControlledTeam());
  return fire_team != nullptr && !Separated(fire_team);
}
bool FragVisibleCallback(RadialMenu&) { return GrenadeVisible(CAmmoPool::kFragGrenades); }
bool SmokeVisibleCallback(RadialMenu&) { return GrenadeVisible(CAmmoPool::kSmokeGrenades); }

// --- Enter, exit and cancel callbacks. ---

bool DefaultEnterCallback(RadialMenu& menu) {
  CRadialMenuController& controller = CRadialMenuController::Get();
  controller.SetOpen(true);
  for (int direction = 0; direction < kRadialDirections; ++direction) {
    RadialDirection& entry = menu.directions[direction];
    // An empty field is skipped, so data can never make a null call.
    if (entry.setup != nullptr) entry.setup(menu, direction);
    // The default test runs after the setup, so it sees whatever the setup changed. The controller
    // is told of every direction that passes, in ascending order.
    if (entry.default_test != nullptr && entry.default_test(menu)) controller.SetDefaultDirection(direction);
  }
  return true;
}
// Works like DefaultEnterCallback but accepts only a controlled soldier, and skips unused
// directions.
bool FireSectorEnterCallback(RadialMenu& menu) {
  CAIActor* actor = ControlledActor();
  if (actor == nullptr || actor->AsSoldier() == nullptr) {
    // On refusal the HUD state is sent back to inactive here, before the controller has been
    // opened. Having no actor at all is handled as the team case.
    if (actor != nullptr && actor->AsVehicle() != nullptr) HUDStateMachineSetVehicleInactive();
    else HUDStateMachineSetTeamInactive();
    return false;
  }
  CRadialMenuController& controller = CRadialMenuController::Get();
  controller.SetOpen(true);
  for (int direction = 0; direction < kRadialDirections; ++direction) {
    RadialDirection& entry = menu.directions[direction];
    // A direction without a label key is skipped entirely, so its default test cannot make an
    // empty entry the default.
    if (entry.label_key[0] == 0) continue;
    if (entry.setup != nullptr) entry.setup(menu, direction);
    if (entry.default_test != nullptr && entry.default_test(menu)) controller.SetDefaultDirection(direction);
  }
  return true;
}
// The check comes before the default enter, so a refusal leaves the controller closed.
bool NoMoveEnterCallback(RadialMenu& menu) {
  if (ControlledActor() == nullptr) return false;
  return DefaultEnterCallback(menu);
}
// Closes the menu and also returns the HUD to inactive: the vehicle state for a controlled
// vehicle, otherwise the team state, including when nothing is controlled.
void DefaultExitCallback(RadialMenu&) {
  CRadialMenuController::Get().SetOpen(false);
  CAIActor* actor = ControlledActor();
  if (actor != nullptr && actor->AsVehicle() != nullptr) HUDStateMachineSetVehicleInactive();
  else HUDStateMachineSetTeamInactive();
}
// Closes the menu but leaves the HUD state alone, for menus whose choice leads on into another
// state.
void KeepStateExitCallback(RadialMenu&) { CRadialMenuController::Get().SetOpen(false); }
namespace {
// Points the move selection at the controlled soldier's fire team and buddy team. Without a
// soldier in a team the selection keeps its previous values.
void TakeMoveSelectionFromSoldier() {
  CAISoldier* soldier = ControlledSoldier();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team == nullptr) return;
  HUDMoveSelection& selection = GetMoveSelection();
  selection.team_handle = CActorHandle::FromActor(team->GetFireTeam());
  selection.buddy = soldier->GetBuddyTeamIndex();
}
}  // namespace
// Ends the move menu in one of two ways, chosen by bit 0 of the selection's cancelled byte, which
// PickMoveCancelCallback sets. A normal exit closes the command cursor and the HUD state; an exit
// after a cancel leaves both open.
void PickMoveExitCallback(RadialMenu&) {
  HUDMoveSelection& selection = GetMoveSelection();
  if ((selection.cancelled & 1) == 0) {
    SetCommandCursorOpen(false);
    // Only a normal exit clears bit 1. Starting from 3, an exit after a cancel leaves 2, and the
    // next normal exit leaves 0.
    selection.cancelled &= static_cast<uint8_t>(~0x2u);
    CCore* unit = CHUDController::Get().ControlledUnit();
    if (unit != nullptr) CUnitRoster::Get().SelectUnit(unit, false);
    CRadialMenuController::Get().SetOpen(false);
    CHUDStateMachine::Get().SetInactive();
  }
  // Bit 0 is used up here, after the test above, so one cancel affects one exit only.
  selection.cancelled &= static_cast<uint8_t>(~1u);
  // The selection is reset on both paths, so that the next move starts from the soldier's own team
  // and buddy team.
  TakeMoveSelectionFromSoldier();
  CRadialMenuController::Get().SetOpen(false);
}
// Resets the selection like PickMoveExitCallback, but touches neither the command cursor nor the
// HUD state.
void PickMoveFireTeamExitCallback(RadialMenu&) {
  TakeMoveSelectionFromSoldier();
  CRadialMenuController::Get().SetOpen(false);
}
void DefaultCancelCallback(RadialMenu&) { CRadialMenuController::Get().SetOpen(false); }
void PickMoveCancelCallback(RadialMenu&) {
  // Leaves the mark that makes PickMoveExitCallback keep the command cursor open. Bit 1 is
  // preserved.
  GetMoveSelection().cancelled |= 1;
  CRadialMenuController::Get().SetOpen(false);
}

// --- Default callbacks. ---

bool EnabledDefaultCallback(RadialMenu&) { return true; }
bool DisabledDefaultCallback(RadialMenu&) { return false; }
// The fallback default: it applies only when the cursor has no special entry and the facing entry
// is unavailable. The last line is the exact opposite of FaceVisibleCallback, so the two must
// change together.
bool NoMoveDefaultCallback(RadialMenu&) {
  if (MoveMenuText() != 0) return false;
  CAISoldier* soldier = ControlledSoldier();
  return !(soldier != nullptr && soldier->GetCurrentWeapon() != nullptr && !WeaponBlocked());
}
// With a local faction and a controlled unit, exactly one of this and MoveTightDefaultCallback is
// true, depending on hot_move_default. Without them both are true.
bool MoveHotDefaultCallback(RadialMenu&) {
  const CFaction* faction = ControlledFaction();
  return faction == nullptr || faction->hot_move_default != 0;
}
bool MoveTightDefaultCallback(RadialMenu&) {
  const CFaction* faction = ControlledFaction();
  return faction == nullptr || faction->hot_move_default == 0;
}
// The default follows the grenade type the grenade cursor holds at present, so the last type set
// is offered first.
bool PickFragDefaultCallback(RadialMenu&) { return CGrenadeCursor::Get().grenade_type == CGrenadeCursor::kTypeFrag; }
bool PickSmokeDefaultCallback(RadialMenu&) { return CGrenadeCursor::Get().grenade_type == CGrenadeCursor::kTypeSmoke; }
// These pick the first eligible fire team other than the player's own group, whereas the move
// variants below pick the group the controlled unit is in.
bool PickFireTeamAlphaDefaultCallback(RadialMenu&) { return FireTeamDefault(0); }
bool PickFireTeamBravoDefaultCallback(RadialMenu&) { return FireTeamDefault(1); }
bool PickFireTeamCharlieDefaultCallback(RadialMenu&) { return FireTeamDefault(2); }
bool PickFireTeamDeltaDefaultCallback(RadialMenu&) { return FireTeamDefault(3); }
bool PickFireTeamMoveAlphaDefaultCallback(RadialMenu&) { return ControlledUnitInGroup(PlayerFireTeam(0)); }
bool PickFireTeamMoveBravoDefaultCallback(RadialMenu&) { return ControlledUnitInGroup(PlayerFireTeam(1)); }
bool PickFireTeamMoveCharlieDefaultCallback(RadialMenu&) { return ControlledUnitInGroup(PlayerFireTeam(2)); }
bool PickFireTeamMoveDeltaDefaultCallback(RadialMenu&) { return ControlledUnitInGroup(PlayerFireTeam(3)); }
bool PickFireTeamMoveOpForADefaultCallback(RadialMenu&) { return OpForDefault(0); }
bool PickFireTeamMoveOpForBDefaultCallback(RadialMenu&) { return OpForDefault(1); }
bool PickFireTeamMoveOpForCDefaultCallback(RadialMenu&) { return OpForDefault(2); }
bool PickFireTeamMoveOpForDDefaultCallback(RadialMenu&) { return OpForDefault(3); }
namespace {
// Members of the controlled soldier's team in cover; -1 without a team.
int MembersInCover() {
  CAITeam* team = ControlledTeam();
  if (team == nullptr) return -1;
  // The result comes from a single team flag, so it is only ever 1 or 0 and not a head count.
  return (team->team_flags & kTeamTookCover) != 0 ? 1 : 0;
}
}  // namespace
bool CancelDefaultCallback(RadialMenu&) {
  // With no controlled unit, cancelling is the default. With a unit that has no team the count is
  // -1, and neither this nor TakeCoverDefaultCallback answers true.
  if (CHUDController::Get().ControlledUnit() == nullptr) return true;
  return MembersInCover() == 0;
}
bool TakeCoverDefaultCallback(RadialMenu&) { return MembersInCover() > 0; }

// --- Setup callbacks. ---

void DefaultDirectionSetupCallback(RadialMenu& menu, int direction) {
  if (direction < 0 || direction >= kRadialDirections) return;
  RadialDirection& entry = menu.directions[direction];
  // An empty label key marks an unused direction, and nothing is sent to the controller for it.
  if (entry.label_key[0] == 0) return;
  CRadialMenuController& controller = CRadialMenuController::Get();
  // A missing visible test counts as enabled.
  const bool enabled = entry.visible == nullptr || entry.visible(menu);
  // A disabled entry is still sent below, with its text, but it may not remain the current choice.
  if (!enabled) controller.ClearCurrentIf(direction);
  // Zeroed so that a direction without a text callback gets an empty label and not stray
  // characters.
  char16_t buffer[kRadialTextChars] = {};
  if (entry.text != nullptr) entry.text(menu, direction, buffer);
  controller.SetDirectionEntry(direction, buffer, entry.actions, enabled);
}
// Adds no entry without a fire team. Over a breach only the text changes; the actions are the
// tight list either way.
void PickMoveTightCallback(RadialMenu&, int direction) {
  if (!HasFireTeam()) return;
  // The default set here is direction 0, whatever direction this entry occupies.
  CRadialMenuController::Get().SetDefaultDirection(0);
  const bool breach = CCommandCursor::Get().hover_kind == kRadialHoverBreach;
  SetEntry(direction, breach ? "code.radial.move.breachtight" : "code.radial.move.tight", "tight", true);
}
void PickMoveHotCallback(RadialMenu&, int direction) {
  const bool breach = CCommandCursor::Get().hover_kind == kRadialHoverBreach;
  // A breach offers the hot move even when the faction's squad interface is off; elsewhere the
  // flag is required.
  if (!breach && !SquadFlag()) return;
  if (!HasFireTeam()) return;
  CRadialMenuController::Get().SetDefaultDirection(0);
  SetEntry(direction, breach ? "code.radial.move.breachhot" : "code.radial.move.hot", "hot", true);
}
// Uses one direction for two entries: dragging when a casualty is under the cursor and can be
// taken, otherwise scouting. HasFireTeam returning true is what makes the later use of the soldier
// and fire team without null checks valid.
void PickMoveDragScoutCallback(RadialMenu&, int direction) {
  if (!HasFireTeam()) return;
  CCommandCursor& cursor = CCommandCursor::Get();
  CAISoldier* soldier = ControlledSoldier();
  CAITeam* fire_team = FireTeamOf(ControlledTeam());
  CCore* casualty = cursor.casualty_id != 0 ? FindCoreByKey(cursor.casualty_id) : nullptr;
  CAIActor* casualty_actor = casualty != nullptr ? casualty->GetAIActor() : nullptr;
  // The casualty must be a soldier, no fire team member may be in one of these actions, and the
  // controlled soldier may not be linked to another character. If one of these fails, the scout
  // entry is considered instead.
  if (casualty_actor != nullptr && casualty_actor->AsSoldier() != nullptr && !fire_team->AnyMemberActionKind4to7() &&
      !soldier->IsCharacterLinked()) {
    const int32_t target = cursor.FindBestTarget(cursor.committed_position, ControlledActor());
    const CScriptEntry* entry = FindEntryById(GetScriptEntries(), target);
    // Dragging is shown but disabled when the best target at the cursor is a script entry of a
    // special kind. Finding no entry leaves it enabled.
    SetEntry(direction, "code.radial.move.drag", "drag", entry == nullptr || entry->kind < kRadialSpecialEntryKind);
    return;
  }
  // Over cover the direction gets no entry at all, whereas over a breach the scout entry appears
  // disabled.
  if (cursor.hover_kind == kRadialHoverCover) return;
  const bool enabled = cursor.hover_kind != kRadialHoverBreach;
  SetEntry(direction, "code.radial.move.scout", "scout", enabled);
  if (!enabled) CRadialMenuController::Get().ClearCurrentIf(direction);
}
// Fills the direction with the cursor's special action if there is one, else with regrouping for a
// separated team, else with nothing.
void PickMoveSpecialActionCallback(RadialMenu&, int direction) {
  // The team chosen in the move selection comes first; the controlled soldier's fire team is used
  // only when that handle no longer resolves.
  CAITeam* team = CActorHandle::Resolve(GetMoveSelection().team_handle);
  if (team == nullptr) team = FireTeamOf(ControlledTeam());
  CCommandCursor& cursor = CCommandCursor::Get();
  // The hover is refreshed before the special text and the mode are read, so that they do not
  // answer for an earlier frame. This happens even when no team was found.
  cursor.UpdateHover();
  const uint32_t special = cursor.GetMoveMenuText(nullptr);
  if (team == nullptr) return;
  CRadialMenuController& controller = CRadialMenuController::Get();
  if (special != 0) {
    controller.SetDirectionEntry(direction, GetLocalizedText(special), MoveList("special"), true);
    return;
  }
  // Regrouping needs an open cursor, because its list ends in a move order, and a team that is
  // actually separated.
  if (cursor.mode == kCursorOff || !Separated(team)) return;
  bool enabled = true;
  // Every buddy team has to exist and be up; one that is missing or down, or a busy member, leaves
  // the entry visible but disabled.
  for (CAIBuddyTeam* buddy : team->buddy_teams)
    if (buddy == nullptr || buddy->IsDown()) enabled = false;
  if (team->IsAnyMemberBusy()) enabled = false;
  SetEntry(direction, "code.radial.move.regroup", "regroup", enabled);
  if (!enabled) controller.ClearCurrentIf(direction);
}
// Adds the default to the move menu's special entry. The text is asked for after the setup, which
// has just refreshed the hover, so both judge the same cursor state.
void NoMoveSpecialActionCallback(RadialMenu& menu, int direction) {
  PickMoveSpecialActionCallback(menu, direction);
  if (MoveMenuText() != 0) CRadialMenuController::Get().SetDefaultDirection(direction);
}

// --- Text callbacks. ---

void DefaultTextCallback(RadialMenu& menu, int direction, char16_t* buffer) {
  if (buffer == nullptr) return;
  // A direction outside the menu gives an empty label instead of reading past the array.
  if (direction < 0 || direction >= kRadialDirections) {
    buffer[0] = 0;
    return;
  }
  CopyLabel(GetLocalizedTextByName(menu.directions[direction].label_key), buffer);
}
// Passes a count of -1 straight on, which FormatRadialGrenadeLabel turns into the plain name.
void FragTextCallback(RadialMenu&, int, char16_t* buffer) {
  if (buffer != nullptr) FormatRadialGrenadeLabel("code.radial.targeting.frag", RadialGrenadeCount(CAmmoPool::kFragGrenades), buffer);
}
void SmokeTextCallback(RadialMenu&, int, char16_t* buffer) {
  if (buffer != nullptr) FormatRadialGrenadeLabel("code.radial.targeting.smoke", RadialGrenadeCount(CAmmoPool::kSmokeGrenades), buffer);
}
void OpforTextACallback(RadialMenu&, int direction, char16_t* buffer) { OpForText(0, direction, buffer); }
void OpforTextBCallback(RadialMenu&, int direction, char16_t* buffer) { OpForText(1, direction, buffer); }
void OpforTextCCallback(RadialMenu&, int direction, char16_t* buffer) { OpForText(2, direction, buffer); }
void OpforTextDCallback(RadialMenu&, int direction, char16_t* buffer) { OpForText(3, direction, buffer); }

// Gives a new menu working callbacks throughout, so data need name only the ones that differ:
// entries are visible, take their text from the label key and are not the default.
RadialMenu::RadialMenu()
    : enter(&DefaultEnterCallback), exit(&DefaultExitCallback), cancel(&DefaultCancelCallback) {
  for (RadialDirection& direction : directions) {
    direction.visible = &DefaultVisibleCallback;
    direction.text = &DefaultTextCallback;
    direction.default_test = &DisabledDefaultCallback;
    direction.setup = &DefaultDirectionSetupCallback;
  }
}

CRadialCallbackRegistry& CRadialCallbackRegistry::Get() {
  // Being local to the function, the registry is built on first use. Registration runs during
  // static initialization, when a namespace-level object might not yet exist.
  static CRadialCallbackRegistry registry;
  return registry;
}

// The first entry under a name stays: a second one with the same hash is dropped and the existing
// entry returned, so running the registration again adds nothing.
const RadialCallbackEntry& CRadialCallbackRegistry::Insert(const RadialCallbackEntry& entry) {
  for (const RadialCallbackEntry& existing : callbacks_)
    if (existing.name_hash == entry.name_hash) return existing;
  callbacks_.push_back(entry);
  return callbacks_.back();
}

// Looks at the name only; the caller has to compare the kind, as ResolveRadialCallback does.
const RadialCallbackEntry* CRadialCallbackRegistry::Find(uint32_t name_hash) const {
  for (const RadialCallbackEntry& entry : callbacks_)
    if (entry.name_hash == name_hash) return &entry;
  return nullptr;
}

RadialMenu* CRadialCallbackRegistry::FindMenu(uint32_t name_hash) {
  for (RadialMenu& menu : menus_)
    if (menu.name_hash == name_hash) return &menu;
  return nullptr;
}

// Stores a copy without looking for the name first. FindMenu returns the earliest match, so a
// later menu of the same name would never be found by it.
RadialMenu& CRadialCallbackRegistry::AddMenu(const RadialMenu& menu) {
  menus_.push_back(menu);
  return menus_.back();
}

namespace {
void Register(const char* name, RadialCallbackKind kind, RadialCallback callback) {
  RadialCallbackEntry entry;
  // Names are hashed with CrcString here but looked up with CrcStringConst, so the two must give
  // the same value for the same text.
  entry.name_hash = CrcString(0, name);
  entry.callback = callback;
  entry.kind = kind;
  CRadialCallbackRegistry::Get().Insert(entry);
}
}  // namespace

// The member filled in goes with the kind: test for visible, enter and default, action for exit
// and cancel, setup and text for their own kinds. Lookups use the quoted names, so renaming a
// function must not change its string, and a new callback cannot be resolved by name until it is
// added here.
void RegisterRadialCallbacks() {
  Register("DefaultVisibleCallback", kRadialKindVisible, RadialCallback{.test = &DefaultVisibleCallback});
  Register("HotMoveVisibleCallback", kRadialKindVisible, RadialCallback{.test = &HotMoveVisibleCallback});
  Register("FaceVisibleCallback", kRadialKindVisible, RadialCallback{.test = &FaceVisibleCallback});
  Register("ReloadVisibleCallback", kRadialKindVisible, RadialCallback{.test = &ReloadVisibleCallback});
  Register("CoverVisibleCallback", kRadialKindVisible, RadialCallback{.test = &CoverVisibleCallback});
  Register("FallbackVisibleCallback", kRadialKindVisible, RadialCallback{.test = &FallbackVisibleCallback});
  Register("SetFallbackVisibleCallback", kRadialKindVisible, RadialCallback{.test = &SetFallbackVisibleCallback});
  Register("PickBuddyTeamA1VisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickBuddyTeamA1VisibleCallback});
  Register("PickBuddyTeamA2VisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickBuddyTeamA2VisibleCallback});
  Register("PickBuddyTeamB1VisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickBuddyTeamB1VisibleCallback});
  Register("PickBuddyTeamB2VisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickBuddyTeamB2VisibleCallback});
  Register("PickMoveFireTeamAlphaVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickMoveFireTeamAlphaVisibleCallback});
  Register("PickMoveFireTeamBravoVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickMoveFireTeamBravoVisibleCallback});
  Register("PickMoveFireTeamCharlieVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickMoveFireTeamCharlieVisibleCallback});
  Register("PickMoveFireTeamDeltaVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickMoveFireTeamDeltaVisibleCallback});
  Register("PickFireTeamAlphaVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickFireTeamAlphaVisibleCallback});
  Register("PickFireTeamBravoVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickFireTeamBravoVisibleCallback});
  Register("PickFireTeamCharlieVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickFireTeamCharlieVisibleCallback});
  Register("PickFireTeamDeltaVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickFireTeamDeltaVisibleCallback});
  Register("PickFireTeamOpForAVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickFireTeamOpForAVisibleCallback});
  Register("PickFireTeamOpForBVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickFireTeamOpForBVisibleCallback});
  Register("PickFireTeamOpForCVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickFireTeamOpForCVisibleCallback});
  Register("PickFireTeamOpForDVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickFireTeamOpForDVisibleCallback});
  Register("FireSectorSuppressionVisibleCallback", kRadialKindVisible, RadialCallback{.test = &FireSectorSuppressionVisibleCallback});
  Register("FireSectorBuddyTeam1VisibleCallback", kRadialKindVisible, RadialCallback{.test = &FireSectorBuddyTeam1VisibleCallback});
  Register("FireSectorBuddyTeam2VisibleCallback", kRadialKindVisible, RadialCallback{.test = &FireSectorBuddyTeam2VisibleCallback});
  Register("PickFireOrderVisibleCallback", kRadialKindVisible, RadialCallback{.test = &PickFireOrderVisibleCallback});
  Register("FragVisibleCallback", kRadialKindVisible, RadialCallback{.test = &FragVisibleCallback});
  Register("SmokeVisibleCallback", kRadialKindVisible, RadialCallback{.test = &SmokeVisibleCallback});
  // Enter callbacks are stored as tests because they return a bool, which is false when the menu
  // refuses to open.
  Register("DefaultEnterCallback", kRadialKindEnter, RadialCallback{.test = &DefaultEnterCallback});
  Register("FireSectorEnterCallback", kRadialKindEnter, RadialCallback{.test = &FireSectorEnterCallback});
  Register("NoMoveEnterCallback", kRadialKindEnter, RadialCallback{.test = &NoMoveEnterCallback});
  Register("DefaultExitCallback", kRadialKindExit, RadialCallback{.action = &DefaultExitCallback});
  Register("KeepStateExitCallback", kRadialKindExit, RadialCallback{.action = &KeepStateExitCallback});
  Register("PickMoveExitCallback", kRadialKindExit, RadialCallback{.action = &PickMoveExitCallback});
  Register("PickMoveFireTeamExitCallback", kRadialKindExit, RadialCallback{.action = &PickMoveFireTeamExitCallback});
  Register("EnabledDefaultCallback", kRadialKindDefault, RadialCallback{.test = &EnabledDefaultCallback});
  Register("DisabledDefaultCallback", kRadialKindDefault, RadialCallback{.test = &DisabledDefaultCallback});
  Register("NoMoveDefaultCallback", kRadialKindDefault, RadialCallback{.test = &NoMoveDefaultCallback});
  Register("MoveHotDefaultCallback", kRadialKindDefault, RadialCallback{.test = &MoveHotDefaultCallback});
  Register("MoveTightDefaultCallback", kRadialKindDefault, RadialCallback{.test = &MoveTightDefaultCallback});
  Register("PickFragDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFragDefaultCallback});
  Register("PickSmokeDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickSmokeDefaultCallback});
  Register("PickFireTeamAlphaDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamAlphaDefaultCallback});
  Register("PickFireTeamBravoDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamBravoDefaultCallback});
  Register("PickFireTeamCharlieDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamCharlieDefaultCallback});
  Register("PickFireTeamDeltaDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamDeltaDefaultCallback});
  Register("PickFireTeamMoveAlphaDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamMoveAlphaDefaultCallback});
  Register("PickFireTeamMoveBravoDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamMoveBravoDefaultCallback});
  Register("PickFireTeamMoveCharlieDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamMoveCharlieDefaultCallback});
  Register("PickFireTeamMoveDeltaDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamMoveDeltaDefaultCallback});
  Register("PickFireTeamMoveOpForADefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamMoveOpForADefaultCallback});
  Register("PickFireTeamMoveOpForBDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamMoveOpForBDefaultCallback});
  Register("PickFireTeamMoveOpForCDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamMoveOpForCDefaultCallback});
  Register("PickFireTeamMoveOpForDDefaultCallback", kRadialKindDefault, RadialCallback{.test = &PickFireTeamMoveOpForDDefaultCallback});
  Register("CancelDefaultCallback", kRadialKindDefault, RadialCallback{.test = &CancelDefaultCallback});
  Register("TakeCoverDefaultCallback", kRadialKindDefault, RadialCallback{.test = &TakeCoverDefaultCallback});
  Register("DefaultCancelCallback", kRadialKindCancel, RadialCallback{.action = &DefaultCancelCallback});
  Register("PickMoveCancelCallback", kRadialKindCancel, RadialCallback{.action = &PickMoveCancelCallback});
  Register("DefaultDirectionSetupCallback", kRadialKindSetup, RadialCallback{.setup = &DefaultDirectionSetupCallback});
  Register("PickMoveTightCallback", kRadialKindSetup, RadialCallback{.setup = &PickMoveTightCallback});
  Register("PickMoveHotCallback", kRadialKindSetup, RadialCallback{.setup = &PickMoveHotCallback});
  Register("PickMoveDragScoutCallback", kRadialKindSetup, RadialCallback{.setup = &PickMoveDragScoutCallback});
  Register("PickMoveSpecialActionCallback", kRadialKindSetup, RadialCallback{.setup = &PickMoveSpecialActionCallback});
  Register("NoMoveSpecialActionCallback", kRadialKindSetup, RadialCallback{.setup = &NoMoveSpecialActionCallback});
  Register("DefaultTextCallback", kRadialKindText, RadialCallback{.text = &DefaultTextCallback});
  Register("FragTextCallback", kRadialKindText, RadialCallback{.text = &FragTextCallback});
  Register("SmokeTextCallback", kRadialKindText, RadialCallback{.text = &SmokeTextCallback});
  Register("OpforTextACallback", kRadialKindText, RadialCallback{.text = &OpforTextACallback});
  Register("OpforTextBCallback", kRadialKindText, RadialCallback{.text = &OpforTextBCallback});
  Register("OpforTextCCallback", kRadialKindText, RadialCallback{.text = &OpforTextCCallback});
  Register("OpforTextDCallback", kRadialKindText, RadialCallback{.text = &OpforTextDCallback});
}

// Turns a word into a callback of the wanted kind. On failure it returns false and leaves the
// output untouched, so a default already in place survives.
bool ResolveRadialCallback(RadialCallbackKind key_kind, std::string_view word, RadialCallback* out) {
  const uint32_t hash = CrcStringConst(word);
  // The words "true" and "false" are shorthands tried before the registry, and they depend on the
  // kind: the same "true" means a different callback for a visible key.
  if (key_kind == kRadialKindDefault && hash == CrcStringConst("true")) {
    *out = RadialCallback{.test = &EnabledDefaultCallback};
    return true;
  }
  if (key_kind == kRadialKindDefault && hash == CrcStringConst("false")) {
    *out = RadialCallback{.test = &DisabledDefaultCallback};
    return true;
  }
  // There is no matching shorthand for "false" here; that word goes on to the registry like any
  // other name.
  if (key_kind == kRadialKindVisible && hash == CrcStringConst("true")) {
    *out = RadialCallback{.test = &DefaultVisibleCallback};
    return true;
  }
  const RadialCallbackEntry* entry = CRadialCallbackRegistry::Get().Find(hash);
  // The kind must match, or a function with another signature could be called: "FragTextCallback"
  // under a visible key is refused although the name exists.
  if (entry == nullptr || entry->kind != key_kind) return false;
  *out = entry->callback;
  return true;
}

// Appends the count in brackets to the label, so "Frag" with 3 becomes "Frag (3)". A null label
// leaves only the bracketed part with its leading space.
void FormatRadialCountLabel(const char16_t* label, int count, char16_t* buffer) {
  CopyLabel(label, buffer);
  // Large enough for any 32-bit count: the longest result, " (-2147483648)", has 14 characters.
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, " (%d)", count);
  int at = 0;
  while (buffer[at] != 0) ++at;
  // The suffix is cut where the buffer ends, leaving room for the terminator: a label of 61
  // characters gets only the space and the opening bracket. The digits are plain ASCII, so
  // widening each one is enough.
  for (int i = 0; i < length && at < kRadialTextChars - 1; ++i) buffer[at++] = static_cast<char16_t>(digits[i]);
  buffer[at] = 0;
}
