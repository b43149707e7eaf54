/*
 * Runs one radial menu at a time, from opening through highlighting and selection to the fade-out.
 * OpenRadialMenu makes a menu current by its name hash and SetOpen resets the direction states,
 * lets the menu's enter callback fill them through Begin, and pushes the input context. Input then
 * calls SelectDirection, SelectCentre or Select, while Update moves the requested highlight, calls
 * enter again each frame and closes the menu when it can no longer serve. Draw reads the same
 * states and the fade. The flags byte ties these together, above all the open, shown, switching
 * and hold bits.
 */
#include "input/radial_menu_controller.h"

#include <algorithm>
#include <cstdio>

#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_services.h"
#include "hud/hud_sprite.h"
#include "hud/hud_tint.h"
#include "input/controller_input.h"
#include "input/input_context_stack.h"
#include "input/input_dispatch.h"
#include "input/input_map_table.h"
#include "input/input_tag_tables.h"
#include "render/renderer.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

constexpr uint32_t kFont = CrcStringConst("MyriadWebBold14");
constexpr uint32_t kRadialMap = CrcStringConst("RADIAL_MENU");
constexpr uint32_t kAlt1 = CrcStringConst("Alt1");
constexpr uint32_t kAlt2 = CrcStringConst("Alt2");
constexpr char16_t kExitText[] = u"Exit";

// The script's interface locks by radial kind: 1 opening, 2 select,
// 3 direction, 4 alternative select.
constexpr int kLockOpen = 1, kLockSelect = 2, kLockDirection = 3, kLockAlternative = 4;

// Screen vectors and anchor codes of the four directions: petals and texts
// extend away from the centre.
constexpr float kVectorX[kRadialDirections] = {0.0f, 0.0f, -1.0f, 1.0f};
// Screen y grows downwards, so up is -1.
constexpr float kVectorY[kRadialDirections] = {-1.0f, 1.0f, 0.0f, 0.0f};
constexpr uint32_t kAnchor[kRadialDirections] = {0x1042u, 0x1012u, 0x1024u, 0x1021u};
// Style colours as 0xAARRGGBB.
constexpr uint32_t kStyleColour[CRadialMenuController::kStyles] = {0xFFE28A0Cu, 0x60606060u, 0xC8C8C8C8u,
                                                                   0xFF0C8AE2u};

bool RadialLocked(int kind, bool remember) { return CScriptManager::Get().IsRadialLocked(kind, remember); }

// The centre, 4, counts as valid here, while the widget arrays have rows for 0 to 3 alone.
bool ValidState(int direction) { return direction >= 0 && direction < CRadialMenuController::kStates; }

// Copies at most capacity - 1 units and ends the text with a zero: 127 units for a capacity of
// 128. A null source gives an empty text; capacity must be at least 1.
void CopyText(char16_t* to, size_t capacity, const char16_t* from) {
  size_t n = 0;
  for (; from != nullptr && from[n] != 0 && n + 1 < capacity; ++n) to[n] = from[n];
  to[n] = 0;
}

// The controlled team can no longer take orders from a menu: a running
// cinematic holds it, it is not free for orders, or it is busy.
bool ControlledTeamUnavailable() {
  CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  CAIActor* team_actor = actor != nullptr ? actor->GetTeamActor() : nullptr;
  // Without a controlled unit, its AI actor or a team actor there is nothing to hold against the
  // menu, so it may stay open.
  if (team_actor == nullptr) return false;
  if (actor->AsSoldier() != nullptr && CCinematicManager::Get().IsActorLocked(team_actor)) return true;
  CAITeam* team = team_actor->AsTeam();
  if (team == nullptr) return false;
  if ((team->team_flags & kTeamFlag9) == 0) return true;
  return team->IsAnyMemberBusy();
}

}  // namespace

// Moves the fade towards 0 while keeping its speed continuous. k approximates exp(-x) with a
// polynomial, which keeps the step stable for long frames. From fade 1 and velocity 0, a step of
// 1/60 s gives x = 0.0513 and k = 0.950, so the fade becomes about 0.9988 and the velocity about
// -0.150.
void StepRadialFade(float* fade, float* velocity, float seconds) {
  const float w = 2.0f / CRadialMenuController::kFadeSmoothTime;
  const float x = w * seconds;
  const float x2 = x * x;
  const float x3 = x2 * x;
  const float k = 1.0f / (((1.0f + x) + 0.48f * x2) + 0.235f * x3);
  // Taken from both old values before either is overwritten below.
  const float t = (*velocity + w * *fade) * seconds;
  *velocity = (*velocity - w * t) * k;
  *fade = (*fade + t) * k;
}

CRadialMenuController& CRadialMenuController::Get() {
  static CRadialMenuController controller;
  return controller;
}

RadialMenu* CRadialMenuController::Current() const {
  // The lookup gives null both for no current menu and for a hash the registry no longer holds, so
  // callers test the result.
  return current_hash_ != 0 ? CRadialCallbackRegistry::Get().FindMenu(current_hash_) : nullptr;
}

void CRadialMenuController::SetDirectionText(int direction, const char16_t* text) {
  if (!ValidState(direction)) return;
  RadialDirectionState& state = states[direction];
  CopyText(state.text, RadialDirectionState::kTextCapacity, text);
  // The centre keeps its text in the state alone, as it has no row in text_widgets. For the others
  // all four styles get the text, so Draw can switch style without setting it again.
  if (direction >= kRadialDirections) return;
  for (CHUDWidget& widget : text_widgets[direction]) widget.SetText(state.text, kFont);
}

void CRadialMenuController::SetDirectionEntry(int direction, const char16_t* text, const RadialActionPair* actions,
                                              bool enabled) {
  if (!ValidState(direction)) return;
  SetDirectionText(direction, text);
  // The pointer is stored, not the pairs, so the array must stay alive until Select has run it or
  // the entry is replaced.
  states[direction].actions = actions;
  states[direction].enabled = enabled ? 1 : 0;
}

void CRadialMenuController::ClearCurrentIf(int direction) {
  // A call for a direction that is not current changes nothing.
  if (!ValidState(direction) || direction != current_direction) return;
  states[direction].selected = 0;
  current_direction = kCentre;
}

void CRadialMenuController::SetDefaultDirection(int direction) {
  // Values outside 0 to 4 are dropped, because Begin and Select index states with the default
  // unchecked.
  if (ValidState(direction)) default_direction = direction;
}

// Must run before the enter callback, since it wipes the entries and the default direction that
// the callback may set.
void CRadialMenuController::ResetDirections() {
  for (int d = 0; d < kRadialDirections; ++d) {
    states[d].selected = 0;
    states[d].enabled = 0;
    states[d].actions = nullptr;
    SetDirectionText(d, u"");
  }
  states[kCentre].selected = 1;
  states[kCentre].enabled = 1;
  states[kCentre].actions = nullptr;
  SetDirectionText(kCentre, kExitText);
  current_direction = default_direction = pending_direction = kCentre;
  pending_countdown = 0;
  open_time = 0.0f;
  for (int d = 0; d < kRadialDirections; ++d)
    for (int style = 0; style < kStyles; ++style) text_widgets[d][style].element.colour = kStyleColour[style];
}

void CRadialMenuController::Begin() {
  RadialMenu* menu = Current();
  // SetOpen has set the open bit by now, so a refusal goes through the full closing path, exit
  // callback included.
  if (menu != nullptr && menu->enter != nullptr && !menu->enter(*menu)) {
    SetOpen(false);
    return;
  }
  if (menu != nullptr && menu->mode == RadialMenu::kModeToggle) {
    flags = static_cast<uint8_t>((flags & ~kHoldMode) | kShown);
  } else {
    // A missing menu is treated as hold mode too.
    flags = static_cast<uint8_t>((flags | kHoldMode) & ~kShown);
  }
  // Read after the enter callback, which may have chosen another default through
  // SetDefaultDirection.
  current_direction = default_direction;
  states[current_direction].selected = 1;
  PlayHUDSoundCue(HUDCues().select);
}

void CRadialMenuController::SetOpen(bool open) {
  // When one menu replaces another the controller is already open, and the switching bit is what
  // lets that call through.
  if (IsOpen() == open && (flags & kSwitching) == 0) return;
  RadialMenu* menu = Current();
  if (open && menu != nullptr && (menu->lock_flags & RadialMenu::kDirectionLock) != 0 &&
      ((menu->lock_flags & RadialMenu::kSelectLock) != 0 || (flags & kHoldMode) == 0))
    return;
  // Asked last, so the script is not consulted for an open that the menu's own locks have already
  // turned down.
  if (open && RadialLocked(kLockOpen, true)) return;
  // The bit is kept aside and put back at the end, because Select reads it after its actions. If
  // an action of menu A opens B, Select finds the bit set on return and leaves B open. With the
  // bit cleared meanwhile, a repeated SetOpen(true) from the enter callback ends at the first
  // test.
  const uint8_t switching = flags & kSwitching;
  flags = static_cast<uint8_t>(open ? (flags | kOpen) : (flags & ~kOpen));
  flags &= static_cast<uint8_t>(~kSwitching);
  if (open) {
    flags |= kOpeningFrame;
    if (menu != nullptr) menu->open = 1;
    ResetDirections();
    Begin();
    // Begin may have closed the menu again, in which case the context must not be pushed.
    if (IsOpen()) {
      open_time = 0.0f;
      CInputContextStack& stack = CInputSystem::Get().Stacks().main;
      stack.Push(&context_);
      // A button already held does not act inside the menu.
      context_.SetWaitForRelease(true);
      // Draw treats an unshown menu with a fade above 0.01 as fading out, so a leftover fade would
      // make a hold-mode menu visible as soon as it opens.
      fade = 0.0f;
      fade_velocity = 0.0f;
    }
  } else {
    CInputSystem::Get().Stacks().main.Remove(&context_);
    SetHUDElementsHidden(false, false);
    // A menu closed before it was shown skips this, so a quick tap in hold mode leaves no fade-out
    // on screen.
    if (IsShown()) {
      fade = 1.0f;
      fade_velocity = 0.0f;
      flags &= static_cast<uint8_t>(~kShown);
    }
    if (menu != nullptr) {
      // Cleared before the exit callback, which therefore finds both the menu and the controller
      // closed.
      menu->open = 0;
      if (menu->exit != nullptr) menu->exit(*menu);
    }
  }
  flags = static_cast<uint8_t>((flags & ~kSwitching) | switching);
}

// Runs the pairs in slot order. A handler may itself open another menu, which is why Select checks
// the switching bit afterwards.
void CRadialMenuController::RunActions(const RadialActionPair* actions, uint32_t button, uint32_t port,
                                       uint32_t tag) {
  if (actions == nullptr) return;
  for (int i = 0; i < kRadialActionPairs; ++i) {
    // An empty slot, or a tag with no handler, is skipped.
    const InputTagHandler handler = actions[i].action != 0 ? FindInputTagHandler(actions[i].action) : nullptr;
    if (handler == nullptr) continue;
    uint8_t table = kDigitalTagTable;
    const int32_t id = FindInputTagIdOfKind(actions[i].action, false, &table);
    const std::string_view name = id >= 0 ? InputTagName(table, static_cast<uint32_t>(id)) : std::string_view();
    // The precision limits the print to the view's length, as a string_view need not end in a
    // zero.
    LOG_INFO(logcat::kInput, "radial action %.*s parameter %08X", static_cast<int>(name.size()), name.data(),
             actions[i].parameter);
    handler(button, port, tag, actions[i].parameter, false, 0.0f);
  }
}

void CRadialMenuController::Select(uint32_t kind, uint32_t button, uint32_t port, uint32_t tag) {
  RadialMenu* menu = Current();
  if (menu == nullptr || !IsOpen()) return;
  const bool alternative = kind == kAlt1 || kind == kAlt2;
  // A select lock stops a menu that is not yet shown; once it is shown, the script's locks alone
  // decide here. Either refusal closes the menu without running any action.
  if ((!IsShown() && (menu->lock_flags & RadialMenu::kSelectLock) != 0) ||
      RadialLocked(alternative ? kLockAlternative : kLockSelect, false)) {
    SetOpen(false);
    return;
  }
  if (alternative && (menu->lock_flags & RadialMenu::kAlternativeLock) != 0) {
    SetOpen(false);
    return;
  }
  // An unshown menu takes its default. If a hold-mode button is let go after 0.2 s with no push,
  // the menu is still hidden (0.2 < 0.5), so default 0 runs the actions of up and default 4
  // cancels.
  const int chosen = IsShown() ? current_direction : default_direction;
  current_direction = chosen;
  // The selected flags outlive the close: Draw uses them to pick the style and the fade curve of
  // each direction.
  states[kCentre].selected = 0;
  states[chosen].selected = 1;
  LOG_INFO(logcat::kInput, "radial menu %08X: direction %d chosen", current_hash_, chosen);
  if (chosen == kCentre) {
    // The cancel callback closes the menu; a menu without one closes here,
    // so that it can always be left.
    if (menu->cancel != nullptr) menu->cancel(*menu);
    else SetOpen(false);
    return;
  }
  // A kind that is neither alternative uses set 0.
  const int set = kind == kAlt1 ? 1 : kind == kAlt2 ? 2 : 0;
  // The set shared by the whole menu runs before the chosen direction's own pairs.
  RunActions(menu->select_actions[set], button, port, tag);
  RunActions(states[chosen].actions, button, port, tag);
  if ((flags & kSwitching) == 0) SetOpen(false);
}

void CRadialMenuController::Request(int direction) {
  // Asking for the same direction again does not restart the countdown, so a stick held in place
  // lets it run out. A different direction starts again at 2: the first update makes it 1, the
  // second makes it 0 and moves the highlight.
  if (direction != pending_direction) {
    pending_direction = direction;
    pending_countdown = kPendingFrames;
  }
}

void CRadialMenuController::SelectDirection(int direction) {
  if (direction < 0 || direction >= kRadialDirections) return;
  const RadialMenu* menu = Current();
  if (direction == current_direction || (menu != nullptr && (menu->lock_flags & RadialMenu::kDirectionLock) != 0) ||
      RadialLocked(kLockDirection, false)) {
    // A push that changes nothing still uses up the frame, so a later push or centre request in it
    // is ignored.
    frame_latch |= 1;
    return;
  }
  // Set before the entry is tested, so pushing towards a disabled direction also brings the menu
  // up.
  flags |= kShown;
  if (states[direction].enabled != 0 && (frame_latch & 1) == 0) Request(direction);
  frame_latch |= 1;
}

void CRadialMenuController::SelectCentre() {
  const RadialMenu* menu = Current();
  if (current_direction == kCentre || (menu != nullptr && (menu->lock_flags & RadialMenu::kDirectionLock) != 0))
    return;
  // pending_direction rests at kCentre, so this starts a countdown when it replaces a push still
  // waiting; a highlight that has already moved stays where it is.
  if (states[kCentre].enabled != 0 && (frame_latch & 1) == 0) Request(kCentre);
  frame_latch |= 1;
}

bool CRadialMenuController::Toggle() {
  const RadialMenu* menu = IsOpen() ? Current() : nullptr;
  if (menu == nullptr || menu->toggle_hash == 0) return false;
  // Checked before anything is changed, so a toggle name that is not registered leaves the open
  // menu as it was.
  if (CRadialCallbackRegistry::Get().FindMenu(menu->toggle_hash) == nullptr) return false;
  current_hash_ = menu->toggle_hash;
  LOG_INFO(logcat::kInput, "radial menu %08X toggled in", current_hash_);
  ResetDirections();
  Begin();
  // True says that the other menu was found and begun. If its enter callback refused, Begin has
  // closed it and the result is still true.
  return true;
}

void CRadialMenuController::Update(float seconds) {
  // Lets the next push of this frame through; the calls after it find the latch set.
  frame_latch = 0;
  flags &= static_cast<uint8_t>(~kSwitching);
  // Comes before the open test, because the fade runs after the menu has closed.
  if (!IsShown() && fade > kFadeVisible) StepRadialFade(&fade, &fade_velocity, seconds);
  if (!IsOpen()) return;
  // Done before the enter callback below, so the callback works with the highlight already moved.
  if (pending_countdown > 0 && --pending_countdown == 0) {
    for (RadialDirectionState& state : states) state.selected = 0;
    current_direction = pending_direction;
    states[current_direction].selected = 1;
    // Back to the resting value, so that a later push in any of the four directions counts as a
    // new request.
    pending_direction = kCentre;
  }
  open_time += seconds;
  RadialMenu* menu = Current();
  if (!IsShown() && open_time >= kShowAfterSeconds &&
      (menu == nullptr || (menu->lock_flags & RadialMenu::kDirectionLock) == 0)) {
    flags |= kShown;
    LOG_INFO(logcat::kInput, "radial menu %08X shown", current_hash_);
  }
  // Calling enter each frame renews the entries, and its refusal closes the menu. A null menu,
  // whose name has left the registry, counts as a refusal.
  const bool refused = menu == nullptr || (menu->enter != nullptr && !menu->enter(*menu));
  if (refused || ControlledTeamUnavailable()) {
    LOG_INFO(logcat::kInput, "radial menu %08X closed: %s", current_hash_,
             refused ? "its entries are gone" : "the team cannot take orders");
    SetOpen(false);
    HUDStateMachineSetInactive();
  }
}

void CRadialMenuController::Draw(const CRenderer* renderer) {
  if (renderer == nullptr) return;
  if (!IsShown() && fade <= kFadeVisible) return;
  if (IsShown() && !IsOpen()) return;
  for (int d = 0; d < kRadialDirections; ++d) {
    const RadialDirectionState& state = states[d];
    int style;
    // Selected wins over enabled, and enabled over a mere text. A direction with none of the three
    // is not drawn.
    if (state.selected != 0) style = 0;
    else if (state.enabled != 0) style = 2;
    else if (state.text[0] != 0) style = 1;
    else continue;
    float alpha = 1.0f;
    // The cube makes unselected directions vanish sooner: at fade 0.5 the selected one has alpha
    // 0.5 (byte 127) and the others 0.125 (byte 31). The others drop out below a fade of about
    // 0.215, the selected one at 0.01.
    if (!IsShown()) alpha = state.selected != 0 ? fade : fade * fade * fade;
    if (alpha <= kFadeVisible) continue;
    // The clamp keeps the product within 0 to 255, as converting a float outside the byte's range
    // is undefined.
    const uint8_t byte = static_cast<uint8_t>(255.0f * std::clamp(alpha, 0.0f, 1.0f));
    // With style 2 the first two entries are the same widget, and the InRing test below skips a
    // widget that is already queued.
    CHUDWidget* drawn[3] = {&petal_widgets[d][2], &petal_widgets[d][style], &text_widgets[d][style]};
    for (CHUDWidget* widget : drawn) {
      widget->element.SetAlphaByte(byte);
      if (!widget->element.InRing()) widget->AddToDrawList(0);
    }
  }
}

bool CRadialMenuController::Init() {
  if ((flags & kInitialised) != 0) return false;
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  const float cx = width * 0.5f, cy = height * 0.5f;
  for (CHUDWidget& widget : centre_widgets) {
    widget.element.x = cx;
    widget.element.y = cy;
    widget.element.width = widget.element.height = kCentreSize;
    widget.element.flags &= ~hud_element_flag::kShown;
  }
  centre_label.element.x = cx;
  centre_label.element.y = cy;
  centre_label.SetText(kExitText, kFont);
  centre_label.element.colour = 0xFFFFFFFFu;
  centre_label.element.flags &= ~hud_element_flag::kShown;
  // The four styles of a direction share one place, and Draw picks among them. On a 1280 by 720
  // display the centre is (640, 360), so the up petal sits at (640, 348) with its text at (640,
  // 316), and the right petal at (652, 360) with its text at (684, 360).
  for (int d = 0; d < kRadialDirections; ++d) {
    for (int style = 0; style < kStyles; ++style) {
      CHUDWidget& petal = petal_widgets[d][style];
      petal.element.x = cx + kPetalOffset * kVectorX[d];
      petal.element.y = cy + kPetalOffset * kVectorY[d];
      petal.element.width = petal.element.height = kPetalSize;
      petal.element.alignment = kAnchor[d];
      petal.element.colour = kStyleColour[style];
      petal.element.flags &= ~hud_element_flag::kPersistent;
      petal.SetIcon(style == 0 ? kSelectedPetalIcon : kPetalIcon);
      CHUDWidget& text = text_widgets[d][style];
      text.element.x = cx + kTextOffset * kVectorX[d];
      text.element.y = cy + kTextOffset * kVectorY[d];
      text.element.alignment = kAnchor[d];
      text.element.colour = kStyleColour[style];
      text.element.flags &= ~hud_element_flag::kPersistent;
      text.SetText(u"", kFont);
    }
  }
  ResetDirections();
  flags &= static_cast<uint8_t>(~(kOpen | kSwitching));
  // Also blanks the centre's "Exit", which ResetDirections has just written; the reset at each
  // opening puts it back.
  for (int d = 0; d < kStates; ++d) SetDirectionText(d, u"");
  context_.Init(kRadialMap, &RadialDigitalInputHandler, &RadialInputFrameCallback, &RadialAnalogInputHandler);
  // A missing map is logged and Init still finishes.
  if (context_.GetInputMap() == nullptr) LOG_WARN(logcat::kInput, "radial menus: no input map RADIAL_MENU");
  flags |= kInitialised;
  fade = fade_velocity = 0.0f;
  pending_countdown = 0;
  pending_direction = kCentre;
  return true;
}

void CRadialMenuController::Shutdown() {
  // Takes the context off directly instead of calling SetOpen(false), so neither the exit callback
  // nor a fade is started at the level's end.
  if (IsOpen()) CInputSystem::Get().Stacks().main.Remove(&context_);
  // Must come before current_hash_ is cleared, since Current finds the menu through it.
  if (RadialMenu* menu = Current()) menu->open = 0;
  for (auto& row : text_widgets)
    for (CHUDWidget& widget : row) widget.Clear();
  for (auto& row : petal_widgets)
    for (CHUDWidget& widget : row) widget.Clear();
  for (CHUDWidget& widget : centre_widgets) widget.Clear();
  centre_label.Clear();
  // Also drops the action pointers that the callbacks stored.
  for (RadialDirectionState& state : states) state = RadialDirectionState{};
  current_direction = default_direction = pending_direction = kCentre;
  pending_countdown = 0;
  // Clears the initialised bit with the rest, so the next Init lays everything out again.
  flags = kHoldMode;
  frame_latch = 0;
  open_time = 0.0f;
  fade = fade_velocity = 0.0f;
  // The menus list is read anew by the next level: no menu stays current.
  current_hash_ = 0;
}

namespace {
// The directions a menu's visible callbacks left enabled, as " up down …".
void EnabledDirectionNames(const CRadialMenuController& controller, char* out, size_t size) {
  static constexpr const char* kNames[CRadialMenuController::kStates] = {" up", " down", " left", " right",
                                                                          " centre"};
  size_t used = 0;
  // Leaves an empty string when no direction is enabled; size must be at least 1.
  out[0] = 0;
  for (int d = 0; d < CRadialMenuController::kStates && used < size; ++d)
    if (controller.states[d].enabled != 0) {
      const int n = std::snprintf(out + used, size - used, "%s", kNames[d]);
      // snprintf returns the full length even when it cuts the text, so used can pass size; the
      // loop's test then stops before size - used wraps around.
      if (n > 0) used += static_cast<size_t>(n);
    }
}
}  // namespace

void OpenRadialMenu(uint32_t name_hash) {
  RadialMenu* menu = CRadialCallbackRegistry::Get().FindMenu(name_hash);
  if (menu == nullptr) {
    LOG_INFO(logcat::kInput, "radial menu %08X: no menu of that name is loaded", name_hash);
    return;
  }
  CRadialMenuController& controller = CRadialMenuController::Get();
  // Without this bit SetOpen(true) would return at once, as the controller is already open.
  if (controller.IsOpen()) controller.flags |= CRadialMenuController::kSwitching;
  // Set before SetOpen, which reads the locks and callbacks of the current menu.
  controller.current_hash_ = name_hash;
  controller.SetOpen(true);
  // All five names take 26 characters and the closing zero, so they fit.
  char enabled[40];
  EnabledDirectionNames(controller, enabled, sizeof enabled);
  LOG_INFO(logcat::kInput, "radial menu %08X %s (%s mode, default direction %d, enabled:%s)", name_hash,
           controller.IsOpen() ? "opened" : "refused", menu->mode == RadialMenu::kModeToggle ? "toggle" : "hold",
           controller.default_direction, enabled);
}

void PointRadialHeldButton(uint32_t button, uint32_t port) {
  DigitalBinding* binding =
      FindBindingByTag(CRadialMenuController::Get().Context().GetInputMap(), kTagRadialHeldButton);
  if (binding == nullptr) return;
  // The binding follows the button that opened the menu, so RadialInputFrameCallback watches that
  // button's release.
  binding->device_slot = static_cast<uint8_t>(port);
  binding->button_index = static_cast<uint16_t>(button);
}

bool ToggleRadialMenu() { return CRadialMenuController::Get().Toggle(); }

void CloseRadialMenu() {
  CRadialMenuController& controller = CRadialMenuController::Get();
  // The test matters while the switching bit is set: SetOpen(false) would then run the closing
  // steps on a closed menu as well.
  if (controller.IsOpen()) controller.SetOpen(false);
}

bool IsRadialMenuOpen(uint32_t name_hash) {
  const CRadialMenuController& controller = CRadialMenuController::Get();
  const RadialMenu* menu = controller.Current();
  // The name alone is not enough, because the current hash stays set after a close.
  return controller.IsOpen() && menu != nullptr && menu->name_hash == name_hash;
}

void RadialInputFrameCallback(CInputContext* context, uint32_t) {
  CRadialMenuController& controller = CRadialMenuController::Get();
  // The first call after an opening just clears the bit, so the held button's state is not judged
  // in that frame.
  if ((controller.flags & CRadialMenuController::kOpeningFrame) != 0) {
    controller.flags &= static_cast<uint8_t>(~CRadialMenuController::kOpeningFrame);
    return;
  }
  if ((controller.flags & CRadialMenuController::kHoldMode) == 0 || context == nullptr) return;
  // Guards the index below against a context with fewer digital states than this tag.
  if (kTagRadialHeldButton >= context->DigitalStateCount()) return;
  // The menu was opened with the context waiting for release, so a cleared wait flag is taken as
  // the button having been let go. The action handlers then get 0 for button, port and tag.
  if ((context->DigitalStates()[kTagRadialHeldButton].flags & kTagWaitForRelease) == 0)
    controller.Select(CrcStringConst("Select"), 0, 0, 0);
}
