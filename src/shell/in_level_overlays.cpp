/*
 * Opens, runs and closes the screens laid over a running level. OpenRequestedOverlay turns a
 * pending request into an open menu, and HandleOverlayScreen then runs the handler for the screen
 * the flow is on. Handlers steer the flow by writing flow.result and, in most paths, flow.choice.
 * Requests are kept in the reporting state's bytes, in CObjectiveManager and in menu->kind. The
 * reporting and objectives overlays stay up just as long as their own request stays set.
 */
#include "shell/in_level_overlays.h"

#include "app/game_status.h"
#include "core/debug/log.h"
#include "hud/hud_map.h"
#include "hud/hud_state_machine.h"
#include "input/input_map_table.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "script/active_popup.h"
#include "script/script_manager.h"
#include "shell/menu_flow.h"
#include "shell/level_screens.h"
#include "shell/shell_flow.h"
#include "ui/button_latches.h"
#include "world/objectives.h"

namespace {

constexpr uint32_t kHintScreen = 77;
constexpr uint32_t kReportingScreen = 78;
constexpr uint32_t kObjectivesScreen = 79;
constexpr uint32_t kRadarMapScreen = 85;
constexpr uint32_t kSpawnMapScreen = 86;

// Menus may open over the game: no recording plays back, no scripted lock
// holds the interface.
bool MenusAllowed() { return !CGameStatus::Get().HasPlayback() && !CScriptManager::Get().AnyLock(); }
bool Replaying() { return CGameStatus::Get().HasPlayback(); }

uint8_t* ReportingBytes() {
  UnitReportingState* state = GetUnitReportingState();
  return state != nullptr ? state->bytes : nullptr;
}

bool ReportRequested() {
  const uint8_t* bytes = ReportingBytes();
  return bytes != nullptr && bytes[UnitReportingState::kRequest] != 0;
}

// Sets the kind and opens the menu with it; the kind goes back to none.
void OpenKind(CMenuSounds* menu, uint32_t kind, bool grab_input) {
  // ShowMenu runs while the kind is set. Clearing it afterwards keeps OpenOverlayOfRequest, which
  // reads the same field as a request, from opening the menu a second time.
  menu->kind = kind;
  ShowMenu(true, menu, grab_input);
  menu->kind = kMenuKindNone;
}

void ResetHUDState() {
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  machine.SetState(&machine.dummy, false);
}

void BackToHUD(CMenuSounds* menu) {
  if (menu != nullptr) ShowMenu(false, menu, true);
  CHUDStateMachine::Get().SetInactive();
}

void Proceed(CShellFlowBase& flow, uint32_t choice) {
  flow.choice = choice;
  flow.result = kShellResultProceed;
}

void ObjectivesOverlay(CShellFlowBase& flow, CMenuSounds* menu) {
  CObjectiveManager& objectives = CObjectiveManager::Get();
  // The request is taken here and set again below if the overlay stays open, so it has to be
  // renewed on each update. On the ways out this function leaves it 0, and the play screen does
  // not reopen the overlay.
  const bool pending = objectives.display_requested != 0;
  if (!Replaying()) objectives.display_shown = 0;
  objectives.display_requested = 0;
  objectives.PublishTexts();
  bool close = CShellFlowBase::TakeEither(kMenuBack, kMenuBButton);
  if (!close && !objectives.leave_requested && pending && CScoreKeeper::Get().mission_over == 0 && MenusAllowed()) {
    if (LatchButtonPress(kMenuDelete)) {
      if (uint8_t* bytes = ReportingBytes(); bytes != nullptr && !Replaying()) {
        // ReportingOverlay closes on its first pass unless the request byte is set, so the byte is
        // set before the switch.
        bytes[UnitReportingState::kRequest] = 1;
        bytes[UnitReportingState::kShown] = 1;
      }
      Proceed(flow, 1);
      return;
    }
    if (!Replaying()) objectives.display_shown = 1;
    objectives.display_requested = 1;
    return;
  }
  // A leave request left standing would close the overlay on the first update of its next opening.
  objectives.leave_requested = false;
  BackToHUD(menu);
  Proceed(flow, 0);
  LOG_INFO(logcat::kUI, "objectives overlay closed");
}

void ReportingOverlay(CShellFlowBase& flow, CMenuSounds* menu) {
  CReportList& reports = CReportList::Get();
  uint8_t* bytes = ReportingBytes();
  // Both marks drop first. kShown is raised again on the last line if the overlay stays open, so
  // closing or switching leaves it 0.
  if (bytes != nullptr) bytes[UnitReportingState::kShown] = bytes[UnitReportingState::kShownAgain] = 0;
  if (CShellFlowBase::TakeEither(kMenuBack, kMenuBButton) || reports.close_requested != 0 || !ReportRequested() ||
      CScoreKeeper::Get().mission_over != 0 || !MenusAllowed()) {
    reports.close_requested = 1;
    // The request is answered: the play screen does not open the overlay
    // again by itself.
    if (bytes != nullptr) bytes[UnitReportingState::kRequest] = 0;
    BackToHUD(menu);
    Proceed(flow, 0);
    LOG_INFO(logcat::kUI, "reporting overlay closed");
    return;
  }
  if (LatchButtonPress(kMenuDelete)) {
    CObjectiveManager& objectives = CObjectiveManager::Get();
    // ObjectivesOverlay needs display_requested to stay open, so it is set before the switch or
    // that overlay would close at once.
    if (!Replaying()) {
      objectives.display_shown = 1;
      objectives.display_requested = 1;
    }
    Proceed(flow, 1);
    return;
  }
  if (bytes != nullptr && !Replaying()) bytes[UnitReportingState::kShown] = 1;
}

// The map screens: closed maps leave, a map of the other mode goes back.
void MapScreen(CShellFlowBase& flow) {
  const CHUDMap& map = CHUDMap::Get();
  const uint32_t result = MapScreenResult(flow.screen, map.open != 0, map.mode);
  if (result != kShellResultNothing) flow.result = result;
}

// The choices that lead to the reporting and objectives overlays, the hint
// and the map, from the play screen and from the hint.
struct OverlayChoices {
  uint32_t reporting, objectives, hint, map;
};
constexpr OverlayChoices kPlayScreenChoices = {1, 7, 3, 4};
// The hint value here is not used, since the hint screen calls OpenOverlayOfRequest with `hint`
// false.
constexpr OverlayChoices kHintChoices = {1, 6, 0, 3};

// Opens the overlay asked for, in the order reporting, objectives, hint
// (only with `hint`), map.
bool OpenOverlayOfRequest(CShellFlowBase& flow, CMenuSounds* menu, const OverlayChoices& choices, bool hint) {
  if (menu == nullptr) return false;
  const uint32_t requested = menu->kind;
  bool opened = false;
  // The first branch that matches wins. With a report and an objective both pending, the report
  // opens and display_requested stays set, so the objectives can follow later. While menus are not
  // allowed the first two branches fall through, and the hint or the map can still open.
  if ((ReportRequested() || requested == kMenuKindReporting) && MenusAllowed()) {
    OpenKind(menu, kMenuKindReporting, true);
    ResetHUDState();
    Proceed(flow, choices.reporting);
    opened = true;
    LOG_INFO(logcat::kUI, "reporting overlay opened");
  } else if ((CObjectiveManager::Get().display_requested != 0 || requested == kMenuKindObjectives) &&
             MenusAllowed()) {
    OpenKind(menu, kMenuKindObjectives, true);
    ResetHUDState();
    Proceed(flow, choices.objectives);
    opened = true;
    LOG_INFO(logcat::kUI, "objectives overlay opened");
  } else if (hint && HintMayShow()) {
    OpenKind(menu, kMenuKindHint, false);
    Proceed(flow, choices.hint);
    opened = true;
    LOG_INFO(logcat::kUI, "hint opened");
  } else if (requested == kMenuKindMap) {
    if (!hint) ShowMenu(false, menu, false);
    OpenKind(menu, kMenuKindMap, false);
    Proceed(flow, choices.map);
    opened = true;
    LOG_INFO(logcat::kUI, "%s map screen opened", CHUDMap::Get().mode == CHUDMap::kModeSpawn ? "spawn" : "radar");
  }
  if (opened) menu->kind = kMenuKindNone;
  return opened;
}

}  // namespace

bool OpenRequestedOverlay(CShellFlowBase& flow, CMenuSounds* menu) {
  return OpenOverlayOfRequest(flow, menu, kPlayScreenChoices, true);
}

// True means the screen belongs to this handler, not that anything changed: a hint that simply
// stays up also returns true.
bool HandleOverlayScreen(CShellFlowBase& flow, CMenuSounds* menu) {
  switch (flow.screen) {
    case kObjectivesScreen:
      ObjectivesOverlay(flow, menu);
      return true;
    case kReportingScreen:
      ReportingOverlay(flow, menu);
      return true;
    case kHintScreen:
      if (!HintMayShow()) {
        if (menu != nullptr) ShowMenu(false, menu, false);
        flow.result = kShellResultProceed;
        LOG_INFO(logcat::kUI, "hint closed");
        return true;
      }
      // Pause is tested ahead of the overlay requests, so it wins over a report or objective
      // pending in the same update. The hint was opened without grabbing input; the menu is
      // reopened here with it grabbed.
      if (menu != nullptr && menu->kind == kMenuKindPause) {
        ShowMenu(false, menu, false);
        OpenKind(menu, kMenuKindPause, true);
        Proceed(flow, 2);
      } else {
        OpenOverlayOfRequest(flow, menu, kHintChoices, false);
      }
      return true;
    case kRadarMapScreen:
      MapScreen(flow);
      return true;
    case kSpawnMapScreen:
      MapScreen(flow);
      return true;
    default:
      return false;
  }
}

void RequestObjectivesOverlay(CMenuSounds* menu) {
  // The flag matters more than the kind: ObjectivesOverlay closes without it, and it is enough to
  // open the overlay when `menu` is null.
  CObjectiveManager::Get().display_requested = 1;
  if (menu != nullptr) menu->kind = kMenuKindObjectives;
  LOG_INFO(logcat::kUI, "objectives asked for from the pause menu");
}
