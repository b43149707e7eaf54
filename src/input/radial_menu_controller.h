#pragma once
// The radial menu controller: shows and runs the one radial menu that is
// open. Opening a menu by name pushes the controller's own input context
// (map "RADIAL_MENU"), so that while the menu is up the stick picks one of
// four directions, a select input runs the chosen direction's actions and
// the centre cancels. In hold mode the menu opens invisible, shows after
// half a second or at the first direction push, and selects when the
// opening button is let go; in toggle mode it shows at once and waits for a
// select or cancel. The menu's entries are prepared every frame by its
// callbacks; a closed menu that was shown fades out on a spring.
#include <cstdint>

#include "hud/hud_elements.h"
#include "input/input_context.h"
#include "input/radial_callbacks.h"

class CRenderer;

// A direction's entry as the menu's callbacks prepared it this frame.
struct RadialDirectionState {
  static constexpr int kTextCapacity = 128;
  char16_t text[kTextCapacity] = {};
  uint8_t selected = 0;
  uint8_t enabled = 0;
  const RadialActionPair* actions = nullptr;
};

class CRadialMenuController {
 public:
  // Directions 0 up, 1 down, 2 left, 3 right and 4 the centre.
  static constexpr int kStates = 5;
  static constexpr int kCentre = 4;
  // Widget styles: 0 selected, 1 disabled with a text, 2 enabled, 3 spare.
  static constexpr int kStyles = 4;
  // Flag bits.
  static constexpr uint8_t kOpen = 0x01, kSwitching = 0x02, kShown = 0x04, kInitialised = 0x20,
                           kHoldMode = 0x40, kOpeningFrame = 0x80;
  // A hold-mode menu shows after this long.
  static constexpr float kShowAfterSeconds = 0.5f;
  // The fade spring's smooth time, and the fade below which nothing draws.
  static constexpr float kFadeSmoothTime = 0.65f;
  static constexpr float kFadeVisible = 0.01f;
  // A requested highlight moves after this many updates.
  static constexpr int32_t kPendingFrames = 2;
  // Layout, in pixels from the display's centre.
  static constexpr float kPetalSize = 32.0f, kPetalOffset = 12.0f, kTextOffset = 44.0f, kCentreSize = 24.0f;
  // The HUD palette's petal images: the selected one and the others.
  static constexpr int32_t kSelectedPetalIcon = 65, kPetalIcon = 64;

  static CRadialMenuController& Get();

  // Opens (resets the directions and begins the current menu; the context
  // goes on top of the main input stack) or closes (the context comes off,
  // the HUD is shown again, a shown menu starts fading, the exit callback
  // runs). The same value again does nothing unless another menu replaced
  // the open one. A menu whose direction lock is set opens only in hold
  // mode without its select lock.
  void SetOpen(bool open);
  // Runs the current menu's enter callback (a refusal closes it again),
  // takes the hold or toggle mode, highlights the default direction and
  // plays the select cue.
  void Begin();
  // Directions 0-3 empty and disabled, the centre "Exit" and highlighted,
  // nothing current, default or pending; the texts' own colours dropped.
  void ResetDirections();
  // The select inputs: `kind` is the hash of "Select", "Alt1" or "Alt2";
  // button, port and tag go to the action handlers.
  void Select(uint32_t kind, uint32_t button, uint32_t port, uint32_t tag);
  // A direction push (0-3); one change a frame, taking effect two updates on.
  void SelectDirection(int direction);
  // The centre request: as a push of the centre, never showing the menu.
  void SelectCentre();
  // The open menu gives way to the menu its toggle names: that menu becomes
  // current, the directions are reset and it begins; the input context and
  // the exit callback are left alone. False (nothing changes) without an
  // open menu or a toggle menu of that name.
  bool Toggle();
  // Once a frame from the HUD's update: the fade spring, the pending
  // highlight, the hold-mode show and the automatic close.
  void Update(float seconds);
  // Once a frame from the HUD's overlay pass: the drawn directions' petals
  // and texts go into the HUD's widget ring for this frame (nothing when
  // `renderer` is null).
  void Draw(const CRenderer* renderer);
  // The level's layout around the display's centre and the input context;
  // false when already initialised.
  bool Init();
  // The level's end: widgets released, closed, no current menu.
  void Shutdown();

  // Entries, for the menus' callbacks.
  void SetDirectionText(int direction, const char16_t* text);
  void SetDirectionEntry(int direction, const char16_t* text, const RadialActionPair* actions, bool enabled);
  // Unselects the direction when it is the current one (current becomes 4).
  void ClearCurrentIf(int direction);
  void SetDefaultDirection(int direction);

  bool IsOpen() const { return (flags & kOpen) != 0; }
  bool IsShown() const { return (flags & kShown) != 0; }
  // The menu that is open or was opened last, found again by its name, so
  // that a menus list read anew leaves nothing dangling; null when none.
  RadialMenu* Current() const;
  // Level teardown: as Shutdown.
  void Reset() { Shutdown(); }
  CInputContext& Context() { return context_; }

  // Widgets: text and petal per direction and style, the centre's four
  // images and its label.
  CHUDWidget text_widgets[kRadialDirections][kStyles];
  CHUDWidget petal_widgets[kRadialDirections][kStyles];
  CHUDWidget centre_widgets[4];
  CHUDWidget centre_label;
  RadialDirectionState states[kStates];
  float open_time = 0.0f;
  int32_t pending_countdown = 0;
  int32_t pending_direction = kCentre;
  int32_t current_direction = kCentre;
  int32_t default_direction = kCentre;
  uint8_t flags = kHoldMode;
  uint8_t frame_latch = 0;
  float fade = 0.0f;
  float fade_velocity = 0.0f;

 private:
  friend void OpenRadialMenu(uint32_t name_hash);
  CRadialMenuController() = default;
  void RunActions(const RadialActionPair* actions, uint32_t button, uint32_t port, uint32_t tag);
  void Request(int direction);
  CInputContext context_;
  uint32_t current_hash_ = 0;
};

// One step of the closing menu's fade spring (critically damped, smooth
// time 0.65 s), in float32.
void StepRadialFade(float* fade, float* velocity, float seconds);

// The menu of that name becomes current and opens; another open menu is
// replaced at once (its exit does not run). Nothing when no menu has it.
void OpenRadialMenu(uint32_t name_hash);
// The radial map's "RADIAL_HELD_BUTTON" binding takes the button and device
// slot of the event that opens a menu.
void PointRadialHeldButton(uint32_t button, uint32_t port);
// Toggle of the controller, for the input action.
bool ToggleRadialMenu();
// Closes the open radial menu, if any.
void CloseRadialMenu();
// The open menu is the one of that name.
bool IsRadialMenuOpen(uint32_t name_hash);
// The radial context's frame callback: in hold mode, the release of the
// opening button selects.
void RadialInputFrameCallback(CInputContext* context, uint32_t argument);
