#pragma once
// The menu layer between the UI framework and everything that shows a
// screen: one menu object with the menus' input contexts (the controller
// through the input map "MENU_COMMON" into the menu latches), the open-menu
// state and the menu cues, and the entry points the application states
// call: start and teardown, the per-frame update, drawing and the entry of
// a page. `ShowMenu` opens or closes a menu of a kind (1 to 14), pausing or
// resuming the game, stopping rumble and turning the camera behind a pause
// menu.
#include <cstdint>

#include "core/debug/console_input.h"
#include "input/input_context.h"

class CMenuSounds {
 public:
  // Cue table: 0 none, 1 confirm, 2 select, 3 to 6 the volume sliders'
  // pending cues, 7 deny.
  static constexpr int kCueCount = 8;

  // Builds the menu layer (tearing down the one before): the page stack,
  // the latches when they do not exist, the two input contexts and the
  // keyboard handler node, which is not yet in the handler list.
  static CMenuSounds* StartMenus();
  // Takes the contexts off the stack, unlinks the keyboard node, frees the
  // object, destroys the page stack and lets the UI line material go.
  static void ShutdownMenus();
  static CMenuSounds* Get();
  // Once a frame: while a menu is open or active, the flow, the page
  // update, the menu beeps and the latches' reset.
  static void UpdateMenus(uint32_t real_ms);
  // Draws the overlay layer and, while a page was entered and the menu is
  // open, the page stack.
  static void RenderMenus();
  static CMenuSounds* Create() { return StartMenus(); }
  static void Destroy() { ShutdownMenus(); }
  static void Update(uint32_t real_ms) { UpdateMenus(real_ms); }
  static void Render() { RenderMenus(); }

  // Opens or closes the menu's hold on the controller: with both set, the
  // menu context goes on top of the input-context stack and the keyboard
  // node to the end of the handler list; otherwise both leave.
  void SetMenuInputFocus(bool open, bool grab_input);
  // Plays the beeps of the presses taken this frame, then clears the
  // pressed flags.
  void PlayMenuBeeps();
  // Plays a cue of the table (a pending cue once replaces it); true for 0.
  // A pending cue outside 1 to 7 plays nothing and is dropped.
  bool PlayMenuCue(int index);

  CInputContext menu_context;
  CInputContext attract_context;
  uint32_t kind = 0;
  uint8_t open = 0;
  uint8_t active = 0;
  uint8_t paused_by_menu = 0;
  uint8_t was_open_at_controller_loss = 0;
  uint32_t cues[kCueCount] = {};
  uint32_t pending_cue = 0;
  uint8_t page_entered = 0;
  // A page was shown since the menus were made: from then on every frame of
  // the front end is drawn and presented, a screen without a page of its
  // own included (its legend and overlay over the backdrop).
  uint8_t page_shown = 0;
  uint32_t last_screen = 0;
  uint8_t input_grabbed = 0;
  // Set by a draw that could not show the pages; the menu context ignores
  // the controller meanwhile.
  uint8_t input_block = 0;
  // The pointer position a pointer selection uses (never moved yet).
  uint32_t pointer[2] = {0, 0};
  CInputHandler keyboard_handler;

 private:
  CMenuSounds();
  ~CMenuSounds();
};
using CMenuFlow = CMenuSounds;

// Menu kinds.
enum MenuKind : uint32_t {
  kMenuKindNone = 0,
  kMenuKindPause = 1,
  kMenuKindReporting = 2,
  kMenuKindObjectives = 3,
  kMenuKindMissionOver = 4,
  kMenuKindHint = 6,
  kMenuKindControllerLost = 7,
  kMenuKindNetworkError = 8,
  kMenuKindMovie = 9,
  kMenuKindMap = 10,
  kMenuKindOverlay = 11,
  kMenuKindFailedPause = 13,
  kMenuKindReplayEnd = 14,
};

// Reads a layout file ("menu.ui") into the page stack.
void LoadMenuLayout(const char* file_name);
// Shows the layout page of the id through the page stack; when it was
// found, the page is updated once and the latches are reset. A page id of 0
// shows nothing.
void EnterMenuPage(CMenuSounds* menu, uint32_t page_id);
inline void ShowFrontEndPage(uint32_t page_id) { EnterMenuPage(CMenuFlow::Get(), page_id); }
// Opens or closes a menu: the page stack is emptied, the menu's open flag
// and its hold on the controller set (taken only when `grab_input` is set);
// closing resumes the game (in a multiplayer game only on the level's movie
// screens), hides the overlay and allows rumble again; opening acts on the
// menu's kind.
void ShowMenu(bool open, CMenuSounds* menu, bool grab_input);

// The menu context's digital handler: presses of the menu tags 0 to 23 go
// into the latches.
void MenuTagHandler(CInputContext* context, const InputDigitalEvent& event);
// The front end's keyboard handler: backspace is menu code 23, a printable
// character (0x20 to 0x7E) code 22 with the character appended to the
// latches' text buffer while it has room.
bool ShellKeyboardHandler(void* owner, const InputEvent& event);
