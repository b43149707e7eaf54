/*
 * Runs the menus around a single CMenuSounds object, which StartMenus builds together with the
 * overlay and the pages and ShutdownMenus takes down again. Input handlers record presses in the
 * shared button latches; UpdateMenus runs the shell flow and the current page, plays the beeps and
 * then resets the latches, and RenderMenus draws the result. ShowMenu opens or closes the menu and
 * its input; on opening it acts on the menu's kind, so callers set the kind first. EnterMenuPage
 * changes the page, and its page_entered flag decides whether pages are updated and drawn.
 */
#include "shell/menu_flow.h"

#include <new>

#include "app/game_state.h"
#include "app/level/loading_screen.h"
#include "app/profile/campaign_list.h"
#include "app/profile/shell_bank.h"
#include "audio/sound_system.h"
#include "cinematics/camera_menu_drift.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "input/controller_input.h"
#include "input/controller_rumble.h"
#include "input/input_map_table.h"
#include "input/radial_menu_controller.h"
#include "online/online_manager.h"
#include "shell/bonus_movie_list.h"
#include "shell/front_end_files.h"
#include "shell/legend_bar.h"
#include "shell/lobby_slots.h"
#include "shell/score_summary.h"
#include "shell/shell_flow.h"
#include "shell/shell_overlay.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/ui_line_drawing.h"
#include "ui/ui_manager.h"
#include "ui/ui_texture_materials.h"

namespace {

// Null except between StartMenus and ShutdownMenus, so the static methods check it before use.
CMenuSounds* g_menu = nullptr;

// Indexed by cue number. Entry 0 has no name to hash, which is why the constructor's loop starts
// at 1; entries 2 and 6 share a name and so get the same hash.
constexpr const char* kCueNames[CMenuSounds::kCueCount] = {
    nullptr,
    "menu::poc_confirmbeep",
    "menu::poc_selectbeep",
    "menu::poc_selectbeep_movies",
    "menu::poc_selectbeep_speech",
    "menu::poc_selectbeep_music",
    "menu::poc_selectbeep",
    "menu::hud_deny",
};
constexpr int kCueConfirm = 1;
constexpr int kCueSelect = 2;
constexpr uint32_t kLostHostScreen = 139;

// The beep a taken press of a menu code gives: 0 none.
int BeepOf(uint32_t code) {
  switch (code) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11:
    case 21:
      return kCueConfirm;
    case 1:
    case 2:
    case 3:
    case 4:
    case 12:
    case 13:
      return kCueSelect;
    // Other codes, such as 8 and 9, are silent: PlayMenuBeeps skips a beep of 0.
    default:
      return 0;
  }
}

// A menu screen that takes the controller closes the open radial menu.
void CancelOpenRadialMenu() { CloseRadialMenu(); }

void PauseGame(bool paused) { CGameState::Get().SetPaused(paused); }

// Holds the screen movie under a menu opened over it.
void HoldScreenMovie() {
  ShellMovieState& movie = ShellMovie();
  // A finished movie has nothing to hold, and its state is left untouched.
  if (movie.done) return;
  if (movie.handle.player != nullptr) movie.handle.player->SetPaused(true);
  // Marked as paused even when there is no player yet, with the request kept beside it.
  movie.paused = true;
  movie.paused_by_menu = true;
  movie.paused_name = movie.request;
}

// The overlay of kinds 7 and 8: the flag at once, the bars again only when
// the menu was not open before the controller went.
void ControllerLossOverlay(const CMenuSounds& menu) {
  if (menu.was_open_at_controller_loss == 0)
    ShowOverlay();
  else
    ShellOverlay().visible = 1;
}

// Also bars new rumble; closing the menu in ShowMenu allows it again.
void StopRumble() {
  CControllerRumble& rumble = CControllerRumble::Get();
  rumble.StopAll();
  rumble.SetRumbleAllowed(false);
}

// Applies the pause, camera drift, overlay and rumble that belong to the menu's kind. Most kinds
// leave a multiplayer game running; mission over and movie pause it there too. An unlisted kind
// changes nothing.
void OpenKind(CMenuSounds& menu) {
  const bool multiplayer = IsMultiplayerGame();
  switch (menu.kind) {
    case kMenuKindPause:
      StopRumble();
      if (!multiplayer) PauseGame(true);
      SetCameraMenuDrift(true);
      ShowOverlay();
      menu.paused_by_menu = 1;
      break;
    case kMenuKindReporting:
    case kMenuKindObjectives:
    case kMenuKindMap:
    case kMenuKindOverlay:
      ShowOverlay();
      break;
    case kMenuKindMissionOver:
      PauseGame(true);
      SetCameraMenuDrift(true);
      ShowOverlay();
      menu.paused_by_menu = 1;
      break;
    case kMenuKindControllerLost:
      if (!multiplayer) PauseGame(true);
      ControllerLossOverlay(menu);
      StopRumble();
      break;
    case kMenuKindNetworkError:
      if (!multiplayer) PauseGame(true);
      ControllerLossOverlay(menu);
      HoldScreenMovie();
      // The kind is used up by this one opening, so a later ShowMenu does not repeat the
      // network-error handling unless the kind is set again.
      menu.kind = kMenuKindNone;
      break;
    case kMenuKindMovie:
      PauseGame(true);
      HideOverlay();
      break;
    case kMenuKindFailedPause:
      if (!multiplayer) PauseGame(true);
      SetCameraMenuDrift(true);
      ShowOverlay();
      menu.paused_by_menu = 1;
      break;
    case kMenuKindReplayEnd:
      StopRumble();
      if (!multiplayer) PauseGame(true);
      ShowOverlay();
      menu.paused_by_menu = 1;
      break;
    default:
      break;
  }
}

}  // namespace

CMenuSounds::CMenuSounds() {
  // Filler: PlayMenuCue returns early for index 0 and treats a pending 0 as none, so it never
  // reads this slot.
  cues[0] = 0xFFFFFFFFu;
  for (int i = 1; i < kCueCount; ++i) cues[i] = CrcString(0, kCueNames[i]);
}

CMenuSounds::~CMenuSounds() = default;

// Tears down earlier menus first, so calling it again restarts them. Returns null, with nothing
// built, when the memory cannot be had.
CMenuSounds* CMenuSounds::StartMenus() {
  TraceCall("CMenuFlow::StartMenus");
  ShutdownMenus();
  void* memory = MemAlloc(sizeof(CMenuSounds));
  if (memory == nullptr) return nullptr;
  // Built in MemAlloc memory, so ShutdownMenus has to call the destructor itself and hand the
  // block to MemFree, not use delete.
  g_menu = new (memory) CMenuSounds;
  // In the front end the menus start on its own background.
  if (CShellState::Get().IsActive()) ShellBankReload(CCampaignList::Get(), kNoBankCampaign, -1, 0);
  BuildShellOverlay();
  CMenuPages::Create();
  // ShutdownMenus does not destroy the latches, so a restart finds the old ones and keeps them.
  if (CButtonLatches::Get() == nullptr) CButtonLatches::Create();
  if (ShouldReadFrontEndFile("battledrills.dat")) {
    CBattleDrillList::Get().Load("battledrills.dat");
  } else {
    CBattleDrillList::Get().Clear();
    LOG_DEBUG(logcat::kFiles, "battle drill list battledrills.dat: the level's package has none");
  }
  // The contexts are only prepared here; menu_context goes on the input stack when
  // SetMenuInputFocus opens the menu with input.
  g_menu->menu_context.Init(CrcStringConst("MENU_COMMON"), &MenuTagHandler, nullptr, nullptr);
  g_menu->attract_context.Init(CrcStringConst("ATTRACT"), nullptr, nullptr, nullptr);
  g_menu->keyboard_handler.SetCallback(&ShellKeyboardHandler, g_menu);
  return g_menu;
}

// Also runs with no menu object, as on the first StartMenus; only the first block needs one.
void CMenuSounds::ShutdownMenus() {
  if (g_menu != nullptr) {
    TraceCall("CMenuFlow::ShutdownMenus");
    CInputContextStack& stack = CInputSystem::Get().Stacks().main;
    // The contexts and the keyboard handler are members of the menu object. They must leave the
    // input system before the memory is freed, or it would keep pointers into a dead object.
    stack.Remove(&g_menu->attract_context);
    stack.Remove(&g_menu->menu_context);
    g_menu->keyboard_handler.Unlink();
    g_menu->attract_context.SetActive(false);
    g_menu->menu_context.SetActive(false);
    g_menu->~CMenuSounds();
    MemFree(g_menu);
    g_menu = nullptr;
  }
  DestroyShellOverlay();
  CMenuPages::Destroy();
  // The images that drew with the cached materials went with the pages.
  ClearUITextureMaterials();
  ReleaseUILineMaterial();
  CBattleDrillList::Get().Clear();
  CScoreSummary::Get().Clear();
}

CMenuSounds* CMenuSounds::Get() { return g_menu; }

// Opening without grab_input marks the menu open but takes the same path as closing: the menu's
// context and keyboard handler are taken out of the input.
void CMenuSounds::SetMenuInputFocus(bool open_menu, bool grab_input) {
  open = open_menu ? 1 : 0;
  CInputContextStack& stack = CInputSystem::Get().Stacks().main;
  if (open_menu && grab_input) {
    input_grabbed = 1;
    stack.Push(&menu_context);
    CInputHandler::Register(keyboard_handler);
  } else {
    input_grabbed = 0;
    stack.Remove(&menu_context);
    keyboard_handler.Unlink();
  }
}

bool CMenuSounds::PlayMenuCue(int index) {
  if (index == 0) return true;
  if (index < 0 || index >= kCueCount) return false;
  uint32_t cue = cues[index];
  // A pending cue replaces the requested one once. With pending_cue 4, a request for cue 1 plays
  // the speech beep and the next request plays its own cue. Index 0 returned above, so it leaves
  // the pending cue waiting.
  if (pending_cue != 0) {
    const uint32_t pending = pending_cue;
    pending_cue = 0;
    // A pending cue outside the table plays nothing.
    if (pending >= static_cast<uint32_t>(kCueCount)) return false;
    cue = cues[pending];
  }
  CSoundSystem* sound = CSoundSystem::Get();
  // Without a sound system the cue is silent but still counts as played.
  if (sound != nullptr) sound->PlaySoundCue(cue);
  LOG_DEBUG(logcat::kUI, "menu cue %d (%08X)", index, cue);
  return true;
}

// Plays one beep for each pressed code that has one, in code order, so a pending cue goes to the
// lowest such code.
void CMenuSounds::PlayMenuBeeps() {
  CButtonLatches* latches = CButtonLatches::Get();
  if (latches == nullptr) return;
  for (uint32_t code = 0; code < kLatchCodes; ++code) {
    if (!latches->WasPressed(code)) continue;
    if (const int beep = BeepOf(code); beep != 0) PlayMenuCue(beep);
  }
  // Cleared so that a second call does not beep again for the same presses; EnterMenuPage calls
  // this twice in a row.
  latches->ClearPressedFlags();
}

void CMenuSounds::UpdateMenus(uint32_t real_ms) {
  TraceCall("CMenuFlow::UpdateMenus");
  CMenuSounds* menu = g_menu;
  if (menu == nullptr) return;
  // ShowMenu sets active on closing too, so the flow keeps running after the menu has shut.
  if (menu->open != 0 || menu->active != 0) {
    CMenuPages* pages = CMenuPages::Get();
    CShellFlow::Get().Update(pages != nullptr ? pages->GetCurrentPage() : nullptr);
    // The flow may have torn the menus down (a change of state).
    if (g_menu != menu) return;
    CLobbySlots* lobby = CLobbySlots::Get();
    if (lobby == nullptr) lobby = CLobbySlots::Create();
    lobby->refresh = IsMultiplayerGame() ? 1 : 0;
    lobby->RefreshFromSession();
    if (!COnlineManager::Get().IsSignedIn()) {
      if (CRecentPlayers* recent = CRecentPlayers::Get())
        recent->count = 0;
      else
        CRecentPlayers::Create();
    }
    // Fetched again, since the flow update above may have changed the pages.
    pages = CMenuPages::Get();
    if (menu->page_entered != 0 && pages != nullptr && pages->GetCurrentPage() != nullptr)
      pages->Update(real_ms);
    menu->PlayMenuBeeps();
    // Comes after the page update and the beeps, so presses do not carry over into the next
    // update.
    if (CButtonLatches* latches = CButtonLatches::Get()) latches->Reset();
  }
  UpdateShellOverlay(real_ms);
}

void CMenuSounds::RenderMenus() {
  TraceCall("CMenuFlow::RenderMenus");
  CMenuSounds* menu = g_menu;
  if (menu == nullptr) return;
  // Worked out anew each frame: set only when the overlay reports that the page may not be drawn
  // yet. MenuTagHandler drops presses while it is set, so nobody operates a page they cannot see.
  menu->input_block = 0;
  CUIDrawContext context;
  CMenuPages* pages = CMenuPages::Get();
  if (menu->page_entered != 0 && menu->open != 0) {
    if (!DrawShellOverlay(&context)) {
      menu->input_block = 1;
    } else if (pages != nullptr) {
      pages->Render(&context);
    }
  } else {
    // With no page to draw, the overlay's answer is ignored and input_block stays 0.
    DrawShellOverlay(&context);
  }
  // The legend bar goes over the page, whose backdrop covers the screen.
  DrawLegendBar(&context);
}

void LoadMenuLayout(const char* file_name) {
  TraceCall("LoadMenuLayout");
  CMenuPages* pages = CMenuPages::Get();
  CFileStream stream(file_name, "rb");
  if (!stream.IsOpen() || pages == nullptr) {
    LOG_WARN(logcat::kFiles, "menu layout %s: not found; the menus have no pages", file_name);
    return;
  }
  // Lets the log give only the pages this file added: 10 before and 52 after is logged as 42.
  const int32_t before = pages->PageCount();
  // A damaged file is only logged. The flag below is set either way, so the loading screens do not
  // wait on it.
  const bool read = ReadMenuLayout(&stream, pages, file_name);
  // The loading screens wait for the pages before they move on.
  CShellData::Get().SetFlag(kShellFlagLevelLoaded, true);
  LOG_INFO(logcat::kFiles, "menu layout %s read: %d pages%s", file_name, pages->PageCount() - before,
           read ? "" : " (the file is damaged)");
}

void EnterMenuPage(CMenuSounds* menu, uint32_t page_id) {
  if (menu == nullptr) return;
  // Stays 0 when the page id is 0 or the page cannot be reached, and UpdateMenus and RenderMenus
  // then leave the pages alone.
  menu->page_entered = 0;
  CUIManager& ui = CUIManager::Get();
  if (!CShellState::Get().IsActive()) {
    ShellMovieState& movie = ShellMovie();
    // Outside the front end, a movie still running is released and the menu closed before the new
    // page comes up.
    if (!movie.done) {
      ReleaseShellMovie();
      movie.done = true;
      movie.resume_frame = 0;
      ShowMenu(false, menu, true);
    }
    if (menu->open == 0 && ui.CurrentScreen() == kLostHostScreen) {
      // Set before ShowMenu, which picks its pause and overlay by the kind.
      menu->kind = kMenuKindNetworkError;
      ShowMenu(true, menu, true);
    }
  }
  // last_screen is that of the last page entered successfully, so an active loading screen closes
  // only once the current screen differs from it.
  if (ui.CurrentScreen() != menu->last_screen && GetLoadingScreenStatus().active) CloseLoadingScreen();
  CMenuPages* pages = CMenuPages::Get();
  if (page_id == 0 || pages == nullptr || !pages->GoToPage(page_id)) return;
  menu->page_entered = 1;
  menu->page_shown = 1;
  menu->last_screen = ui.CurrentScreen();
  // Beeps for the presses that led here and clears their pressed flags before the new page's first
  // update. The second call covers what that update records, and the reset then lets the page
  // start without old presses.
  menu->PlayMenuBeeps();
  if (pages->GetCurrentPage() != nullptr) pages->Update(0);
  menu->PlayMenuBeeps();
  if (CButtonLatches* latches = CButtonLatches::Get()) latches->Reset();
}

void ShowMenu(bool open, CMenuSounds* menu, bool grab_input) {
  TraceCall("ShowMenu");
  if (menu == nullptr) return;
  if (open && grab_input) CancelOpenRadialMenu();
  if (CMenuPages* pages = CMenuPages::Get()) pages->ClearStack();
  // Runs before OpenKind, so the input is already settled when the kind's pause and overlay are
  // applied.
  menu->SetMenuInputFocus(open, grab_input);
  menu->active = 1;
  if (!open) {
    const bool multiplayer = IsMultiplayerGame();
    CGameState& game = CGameState::Get();
    // A single-player game resumes on every close. A multiplayer game resumes only when the
    // current screen is 59, 60 or 89; on other screens it stays paused.
    if (!multiplayer && game.IsPaused()) game.SetPaused(false);
    const uint32_t screen = CUIManager::Get().CurrentScreen();
    if (multiplayer && game.IsPaused() && (screen == 59 || screen == 60 || screen == 89))
      game.SetPaused(false);
    HideOverlay();
    CControllerRumble::Get().SetRumbleAllowed(true);
    LOG_DEBUG(logcat::kUI, "menu closed");
    return;
  }
  OpenKind(*menu);
  LOG_DEBUG(logcat::kUI, "menu kind %u opened", menu->kind);
}

void MenuTagHandler(CInputContext*, const InputDigitalEvent& event) {
  CMenuSounds* menu = CMenuSounds::Get();
  CButtonLatches* latches = CButtonLatches::Get();
  if (menu == nullptr || latches == nullptr || menu->input_block != 0) return;
  // Tags index the latches, so one at or past kLatchCodes is refused; events without the press
  // flag, such as releases, are ignored.
  if (event.tag >= kLatchCodes || !(event.flags & kInputEventPress)) return;
  latches->RecordPress(event.tag);
  if (event.tag != kMenuMouseClick) return;
  // A click also counts as a pointer move to its position, and as the action when the pointer is
  // over the selection and the latches are not locked. One click there records three codes: click,
  // move and action.
  latches->SetPosition(menu->pointer[0], menu->pointer[1]);
  latches->RecordPress(kMenuMouseMove, true);
  const CMenuPages* pages = CMenuPages::Get();
  if (pages != nullptr && pages->IsPointerOverSelection() && !latches->Locked())
    latches->RecordPress(kMenuAction);
}

// Returns true when the key was taken and false when it was not; the user pointer is unused.
bool ShellKeyboardHandler(void*, const InputEvent& event) {
  CButtonLatches* latches = CButtonLatches::Get();
  if (latches == nullptr || event.kind != 0) return false;
  // Tested before the printable range, which would turn 0x08 away for being below 0x20.
  if (event.virtualKey == 0x08 || event.character == 0x08) {
    latches->RecordPress(kMenuBackspace);
    return true;
  }
  // The character is unsigned, so every value above 0x7E counts as not
  // printable.
  const uint8_t character = event.character;
  if (character < 0x20 || character > 0x7E) return false;
  latches->RecordPress(kMenuTypedCharacter);
  // The character is kept both as the last one typed and at the end of the collected text, so
  // several keys typed between two updates are not lost.
  latches->SetTypedCharacter(static_cast<char16_t>(character));
  latches->AppendText(static_cast<char16_t>(character));
  return true;
}
