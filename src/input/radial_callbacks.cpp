#include "input/radial_callbacks.h"

#include <cstdio>

#include "ai/ai_actor.h"
#include "core/debug/stand_in.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/fire_team_services.h"
#include "hud/hud_services.h"
#include "hud/hud_team_records.h"
#include "world/core.h"
#include "rules/faction_manager.h"
#include "world/game_object.h"

namespace {

// The callbacks whose cursors, teams, roster and grenades belong to the
// player-input code that is not built yet offer nothing.
bool NotBuilt(bool answer) {
  NoteStandIn("radial-menu callbacks");
  return answer;
}

// Copies a text into a label buffer, cut to 63 characters and terminated.
void CopyLabel(const char16_t* text, char16_t* buffer) {
  int n = 0;
  for (; text != nullptr && text[n] != 0 && n < kRadialTextChars - 1; ++n) buffer[n] = text[n];
  buffer[n] = 0;
}

const CFaction* ControlledFaction() {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  if (unit == nullptr || unit->GetAIActor() == nullptr) return nullptr;
  return GetLocalPlayerFaction();
}

void GrenadeLabel(const char* key, char16_t* buffer) {
  // The squad's grenade count comes with the grenade cursor; until then the
  // label shows no count.
  NotBuilt(false);
  CopyLabel(GetLocalizedTextByName(key), buffer);
}

// The local faction's fire team of that index (Alpha 0 to Delta 3); 0 when
// there is no local faction.
uint32_t LocalFireTeam(int index) {
  const CFaction* faction = GetLocalPlayerFaction();
  return faction != nullptr ? faction->fire_teams[index] : 0u;
}

// The controlled unit belongs to the player's fire team of that handle.
bool ControlledUnitInGroup(uint32_t handle) {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  return unit != nullptr && unit->team_record == handle;
}

// Registered before the program's entry runs.
const bool g_radial_registered = (RegisterRadialCallbacks(), true);

}  // namespace

// --- The built-in callbacks and those this file can answer. ---

bool DefaultVisibleCallback(RadialMenu&) { return true; }
bool EnabledDefaultCallback(RadialMenu&) { return true; }
bool DisabledDefaultCallback(RadialMenu&) { return false; }
bool DefaultEnterCallback(RadialMenu& menu) { return OpenRadialMenuRecord(menu); }
bool NoMoveEnterCallback(RadialMenu& menu) {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  if (unit == nullptr || unit->GetAIActor() == nullptr) return false;
  return OpenRadialMenuRecord(menu);
}
void DefaultExitCallback(RadialMenu& menu) {
  menu.open = 0;
  HUDStateMachineSetInactive();
}
void KeepStateExitCallback(RadialMenu& menu) { menu.open = 0; }
void DefaultCancelCallback(RadialMenu& menu) { menu.open = 0; }
bool MoveHotDefaultCallback(RadialMenu&) {
  const CFaction* faction = ControlledFaction();
  return faction == nullptr || faction->hot_move_default != 0;
}
bool MoveTightDefaultCallback(RadialMenu&) {
  const CFaction* faction = ControlledFaction();
  return faction == nullptr || faction->hot_move_default == 0;
}
void DefaultDirectionSetupCallback(RadialMenu& menu, int direction) {
  if (direction < 0 || direction >= kRadialDirections) return;
  RadialDirection& entry = menu.directions[direction];
  if (entry.label_key[0] == 0) return;
  entry.enabled = (entry.visible == nullptr || entry.visible(menu)) ? 1 : 0;
  if (!entry.enabled && menu.default_selection == direction) menu.default_selection = kRadialNoDirection;
  if (entry.text != nullptr) entry.text(menu, direction, entry.label);
  entry.set_up = 1;
}
void DefaultTextCallback(RadialMenu& menu, int direction, char16_t* buffer) {
  if (buffer == nullptr) return;
  if (direction < 0 || direction >= kRadialDirections) {
    buffer[0] = 0;
    return;
  }
  CopyLabel(GetLocalizedTextByName(menu.directions[direction].label_key), buffer);
}
void FragTextCallback(RadialMenu&, int, char16_t* buffer) {
  if (buffer != nullptr) GrenadeLabel("code.radial.targeting.frag", buffer);
}
void SmokeTextCallback(RadialMenu&, int, char16_t* buffer) {
  if (buffer != nullptr) GrenadeLabel("code.radial.targeting.smoke", buffer);
}

// --- The callbacks of the player-input code. ---

bool HotMoveVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool FaceVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool ReloadVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool CoverVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool FallbackVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool SetFallbackVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool PickBuddyTeamA1VisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool PickBuddyTeamA2VisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool PickBuddyTeamB1VisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool PickBuddyTeamB2VisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool PickMoveFireTeamAlphaVisibleCallback(RadialMenu&) { return IsFireTeamMovable(LocalFireTeam(0)); }
bool PickMoveFireTeamBravoVisibleCallback(RadialMenu&) { return IsFireTeamMovable(LocalFireTeam(1)); }
bool PickMoveFireTeamCharlieVisibleCallback(RadialMenu&) { return IsFireTeamMovable(LocalFireTeam(2)); }
bool PickMoveFireTeamDeltaVisibleCallback(RadialMenu&) { return IsFireTeamMovable(LocalFireTeam(3)); }
bool PickFireTeamAlphaVisibleCallback(RadialMenu&) { return IsFireTeamAvailable(LocalFireTeam(0)); }
bool PickFireTeamBravoVisibleCallback(RadialMenu&) { return IsFireTeamAvailable(LocalFireTeam(1)); }
bool PickFireTeamCharlieVisibleCallback(RadialMenu&) { return IsFireTeamAvailable(LocalFireTeam(2)); }
bool PickFireTeamDeltaVisibleCallback(RadialMenu&) { return IsFireTeamAvailable(LocalFireTeam(3)); }
bool PickFireTeamOpForAVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamOpForBVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamOpForCVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamOpForDVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool FireSectorSuppressionVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool FireSectorBuddyTeam1VisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool FireSectorBuddyTeam2VisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireOrderVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool FragVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool SmokeVisibleCallback(RadialMenu&) { return NotBuilt(false); }
bool FireSectorEnterCallback(RadialMenu&) { return NotBuilt(false); }
void PickMoveExitCallback(RadialMenu& menu) { NotBuilt(false); menu.open = 0; }
void PickMoveFireTeamExitCallback(RadialMenu& menu) { NotBuilt(false); menu.open = 0; }
bool NoMoveDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFragDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool PickSmokeDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamAlphaDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamBravoDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamCharlieDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamDeltaDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamMoveAlphaDefaultCallback(RadialMenu&) {
  return ControlledUnitInGroup(GetPlayerFireTeamAlpha(nullptr, CFactionManager::Get()));
}
bool PickFireTeamMoveBravoDefaultCallback(RadialMenu&) {
  return ControlledUnitInGroup(GetPlayerFireTeamBravo(nullptr, CFactionManager::Get()));
}
bool PickFireTeamMoveCharlieDefaultCallback(RadialMenu&) {
  return ControlledUnitInGroup(GetPlayerFireTeamCharlie(nullptr, CFactionManager::Get()));
}
bool PickFireTeamMoveDeltaDefaultCallback(RadialMenu&) {
  return ControlledUnitInGroup(GetPlayerFireTeamDelta(nullptr, CFactionManager::Get()));
}
bool PickFireTeamMoveOpForADefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamMoveOpForBDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamMoveOpForCDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool PickFireTeamMoveOpForDDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool CancelDefaultCallback(RadialMenu&) { return NotBuilt(false); }
bool TakeCoverDefaultCallback(RadialMenu&) { return NotBuilt(false); }
void PickMoveCancelCallback(RadialMenu& menu) { NotBuilt(false); menu.open = 0; }
void PickMoveTightCallback(RadialMenu&, int) { NotBuilt(false); }
void PickMoveHotCallback(RadialMenu&, int) { NotBuilt(false); }
void PickMoveDragScoutCallback(RadialMenu&, int) { NotBuilt(false); }
void PickMoveSpecialActionCallback(RadialMenu&, int) { NotBuilt(false); }
void NoMoveSpecialActionCallback(RadialMenu&, int) { NotBuilt(false); }
void OpforTextACallback(RadialMenu&, int, char16_t* buffer) { NotBuilt(false); if (buffer != nullptr) buffer[0] = 0; }
void OpforTextBCallback(RadialMenu&, int, char16_t* buffer) { NotBuilt(false); if (buffer != nullptr) buffer[0] = 0; }
void OpforTextCCallback(RadialMenu&, int, char16_t* buffer) { NotBuilt(false); if (buffer != nullptr) buffer[0] = 0; }
void OpforTextDCallback(RadialMenu&, int, char16_t* buffer) { NotBuilt(false); if (buffer != nullptr) buffer[0] = 0; }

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
  static CRadialCallbackRegistry registry;
  return registry;
}

const RadialCallbackEntry& CRadialCallbackRegistry::Insert(const RadialCallbackEntry& entry) {
  for (const RadialCallbackEntry& existing : callbacks_)
    if (existing.name_hash == entry.name_hash) return existing;
  callbacks_.push_back(entry);
  return callbacks_.back();
}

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

RadialMenu& CRadialCallbackRegistry::AddMenu(const RadialMenu& menu) {
  menus_.push_back(menu);
  return menus_.back();
}

namespace {
void Register(const char* name, RadialCallbackKind kind, RadialCallback callback) {
  RadialCallbackEntry entry;
  entry.name_hash = CrcString(0, name);
  entry.callback = callback;
  entry.kind = kind;
  CRadialCallbackRegistry::Get().Insert(entry);
}
}  // namespace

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

bool ResolveRadialCallback(RadialCallbackKind key_kind, std::string_view word, RadialCallback* out) {
  const uint32_t hash = CrcStringConst(word);
  if (key_kind == kRadialKindDefault && hash == CrcStringConst("true")) {
    *out = RadialCallback{.test = &EnabledDefaultCallback};
    return true;
  }
  if (key_kind == kRadialKindDefault && hash == CrcStringConst("false")) {
    *out = RadialCallback{.test = &DisabledDefaultCallback};
    return true;
  }
  if (key_kind == kRadialKindVisible && hash == CrcStringConst("true")) {
    *out = RadialCallback{.test = &DefaultVisibleCallback};
    return true;
  }
  const RadialCallbackEntry* entry = CRadialCallbackRegistry::Get().Find(hash);
  if (entry == nullptr || entry->kind != key_kind) return false;
  *out = entry->callback;
  return true;
}

bool OpenRadialMenuRecord(RadialMenu& menu) {
  menu.open = 1;
  for (int direction = 0; direction < kRadialDirections; ++direction) {
    RadialDirection& entry = menu.directions[direction];
    // An empty field is skipped, so data can never make a null call.
    if (entry.setup != nullptr) entry.setup(menu, direction);
    if (entry.default_test != nullptr && entry.default_test(menu)) menu.default_selection = direction;
  }
  return true;
}

void FormatRadialCountLabel(const char16_t* label, int count, char16_t* buffer) {
  CopyLabel(label, buffer);
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, " (%d)", count);
  int at = 0;
  while (buffer[at] != 0) ++at;
  for (int i = 0; i < length && at < kRadialTextChars - 1; ++i) buffer[at++] = static_cast<char16_t>(digits[i]);
  buffer[at] = 0;
}
