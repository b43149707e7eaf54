/*
 * Draws the controls shown over a recording and carries out their commands: pause, speed, full
 * screen, radar, next unit and restart. InitLevel builds the sprites and the overlay,
 * StartPlayback locks the HUD in its replay state and pushes the input context, and Teardown
 * undoes all of this. The commands mostly set fields of the game status or flags of the manager,
 * which Update and Draw consult later. The overlay is laid out on a reference screen of 640 by
 * 480, and its texts are scaled to real pixels when drawn.
 */
#include "hud/replay_manager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/app_state.h"
#include "app/game_status.h"
#include "audio/sound_system.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_sprite.h"
#include "hud/hud_state_machine.h"
#include "hud/replay_overlay.h"
#include "input/input_dispatch.h"
#include "input/controller_input.h"
#include "input/input_context_stack.h"
#include "render/font.h"
#include "shell/menu_flow.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kPanelColour = 0x64000000u;
constexpr uint32_t kBarColour = 0xFF000000u;
constexpr uint32_t kLineColour = 0x64FFFFFFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The position is the window's centre, not its corner, as the edge calculations in Render and
// GetProgressPoint assume. Both colours are set alike.
std::unique_ptr<COverlayWindow> Child(float cx, float cy, float w, float h, uint32_t colour) {
  auto window = std::make_unique<COverlayPlainWindow>();
  window->x = cx;
  window->y = cy;
  window->width = w;
  window->height = h;
  window->SetFirstColour(colour);
  window->SetSecondColour(colour);
  return window;
}

void SetMenuKind(uint32_t kind) {
  if (CMenuSounds* menu = CMenuSounds::Get()) menu->kind = kind;
}

// A text of the overlay in the font at a reference point, as screen pixels.
void DrawLabel(const CFont* font, const char16_t* text, float rx, float ry) {
  const uint32_t colour = kWhite, shadow = 0;
  // On a screen of 1280 by 720, the reference point (320, 240) comes out at pixel (640, 360). The
  // two axes scale separately.
  CFont::DrawText(font, text, rx * (ScreenWidth() / 640.0f), ry * (ScreenHeight() / 480.0f), &colour, 0, &shadow,
                  -1);
}

// The height is in screen pixels, cut to a whole number. Render multiplies it by 480 /
// ScreenHeight() to use it in reference units.
float FontLineHeight(const CFont* font) { return std::trunc(OverlayLineHeight(font)); }

// Set while the replay controls hold the HUD state machine locked; the
// teardown lets it go, so that the next level's HUD switches again.
bool g_hud_locked = false;

}  // namespace

// ---- CReplayOverlay ----------------------------------------------------------------------------

CReplayOverlay::CReplayOverlay()
    : top_bar(Child(320.0f, 33.6f, 640.0f, 67.2f, kPanelColour)),
      control_panel(Child(320.0f, 408.0f, 640.0f, 144.0f, kPanelColour)),
      progress_bar(Child(320.0f, 360.0f, 384.0f, 14.4f, kBarColour)) {}

CReplayOverlay::~CReplayOverlay() = default;

void CReplayOverlay::Update(float value) {
  top_bar->Update(value);
  control_panel->Update(value);
}

Vector3 CReplayOverlay::GetProgressPoint(float fraction) const {
  const COverlayWindow& bar = *progress_bar;
  // With the bar centred at 320 and 384 wide, a fraction of 0 gives x = 128, 0.25 gives 224 and 1
  // gives 512. The fraction is not clamped here; ProgressFraction has done that.
  return Vector3{bar.x - bar.width / 2.0f + bar.width * fraction, bar.y, 0.0f};
}

void CReplayOverlay::ToggleFullScreen() {
  full_screen = !full_screen;
  // The share of the screen height that the panel takes at the bottom edge. At 0.3 the centre,
  // height and bar position come to 0.85, 0.3 and 0.75, which on 480 units are the constructor's
  // 408, 144 and 360, so toggling twice restores the first layout. At 0.2 they are 0.9, 0.2 and
  // 0.85.
  const float f = full_screen ? 0.2f : 0.3f;
  control_panel->x = 320.0f;
  control_panel->y = FractionToHeight(1.0f - f / 2.0f);
  control_panel->width = 640.0f;
  control_panel->height = FractionToHeight(f);
  progress_bar->x = 320.0f;
  progress_bar->y = FractionToHeight(1.0f - f + 0.05f);
}

// Draws the panels first and the lines and texts after them, so that these lie on top. It also
// records which labels it drew, which CReplayManager::Draw reads for its log.
void CReplayOverlay::Render(bool device, const Matrix44& parent) {
  COverlayWindow::Render(device, parent);
  // Reset ahead of the early return, so the counts describe this call even when nothing is drawn.
  labels_drawn = 0;
  title_drawn = zoom_label_drawn = next_team_label_drawn = false;
  if (!device) return;
  top_bar->Render(device, parent);
  control_panel->Render(device, parent);
  progress_bar->Render(device, parent);
  const COverlayWindow& top = *top_bar;
  const COverlayWindow& panel = *control_panel;
  const COverlayWindow& bar = *progress_bar;
  const float top_edge = top.y + top.height / 2.0f;
  const float panel_top = panel.y - panel.height / 2.0f;
  const float panel_left = panel.x - panel.width / 2.0f;
  DrawLine(device, Vector3{top.x - top.width / 2.0f, top_edge, 0.0f}, Vector3{top.x + top.width / 2.0f, top_edge, 0.0f},
           kLineColour);
  DrawLine(device, Vector3{panel_left, panel_top, 0.0f}, Vector3{panel_left + panel.width, panel_top, 0.0f},
           kLineColour);

  if (!full_screen) {
    if (const CFont* font = CFontManager::Find(CrcStringConst("CONSOLE"))) {
      const char16_t* title = GetLocalizedTextByName("UI.Replay.Title");
      // The text width comes in pixels and is turned back into reference units, because DrawLabel
      // scales them up again. A title 200 pixels wide on a 1280 screen is 100 units, so around a
      // centre of 320 it starts at 270.
      const float width = static_cast<float>(CFont::GetTextWidth(title, font, true, -1)) * (640.0f / ScreenWidth());
      DrawLabel(font, title, top.x - width / 2.0f, top_edge - 1.5f * FontLineHeight(font) * (480.0f / ScreenHeight()));
      title_drawn = true;
    }
  }

  const float l = bar.x - bar.width / 2.0f, r = l + bar.width;
  const float t = bar.y - bar.height / 2.0f, b = t + bar.height;
  // Four lines frame the progress bar, and a fifth runs inside it, 4 units above the lower edge.
  DrawLine(device, Vector3{r, t, 0.0f}, Vector3{l, t, 0.0f}, kLineColour);
  DrawLine(device, Vector3{r, b, 0.0f}, Vector3{r, t, 0.0f}, kLineColour);
  DrawLine(device, Vector3{l, b, 0.0f}, Vector3{r, b, 0.0f}, kLineColour);
  DrawLine(device, Vector3{l, t, 0.0f}, Vector3{l, b, 0.0f}, kLineColour);
  DrawLine(device, Vector3{r, b - 4.0f, 0.0f}, Vector3{l, b - 4.0f, 0.0f}, kLineColour);

  const CFont* font = CFontManager::Find(CrcStringConst("Console"));
  // The labels wait until both fonts can be found, though they are drawn with the second one
  // alone. The panels, lines and title above do not depend on this test.
  if (CFontManager::Find(CrcStringConst("BookAntiguaBold12")) == nullptr || font == nullptr) return;
  const float h = FontLineHeight(font) * (480.0f / ScreenHeight());
  auto label = [&](const char* key, float rx, float ry) {
    DrawLabel(font, GetLocalizedTextByName(key), rx, ry);
    ++labels_drawn;
  };
  if (full_screen) {
    // The horizontal position comes to 2.5 * 128 = 320 for a panel 640 wide that starts at 0,
    // which is its middle. In full screen this is the one label drawn.
    label("UI.Replay.ShowControls", panel_left + 2.5f * (0.2f * panel.width), bar.y + 1.5f * h);
    return;
  }
  const CGameStatus& status = CGameStatus::Get();
  const bool cinematic_overlay = CCinematicManager::Get().OverlayShownOrFadingIn();
  const float y1 = panel_top + 3.0f * h, y2 = y1 + 2.0f * h;
  // Shares of the panel's width: at 640 the columns start at 55, 155, 275 and 430. The two rows
  // lie 3 and 5 line heights below the panel's top.
  const float columns[4] = {0.0859375f, 0.2421875f, 0.4296875f, 0.671875f};
  // The zoom label here and the next-team label below are left out together while the cinematic
  // overlay is up or fading in.
  if (!cinematic_overlay) {
    label("UI.Replay.Zoom", panel.width * columns[0], y1);
    zoom_label_drawn = true;
  }
  if (status.CanRestart()) label("UI.Replay.EnterGame", panel.width * columns[1], y1);
  label("UI.Replay.Restart", panel.width * columns[2], y1);
  label("UI.Replay.JumpTime", panel.width * columns[3], y1);
  // The label names what the control will do, not the present state, so a paused recording shows
  // Play.
  label(status.Paused() ? "UI.Replay.Play" : "UI.Replay.Pause", panel.width * columns[0], y2);
  label("UI.Replay.Quit", panel.width * columns[1], y2);
  label("UI.Replay.FullScreen", panel.width * columns[2], y2);
  if (!cinematic_overlay) {
    label("UI.Replay.NextTeam", panel.width * columns[3], y2);
    next_team_label_drawn = true;
  }
}

// ---- CReplayManager ----------------------------------------------------------------------------

CReplayManager::CReplayManager() { context_.SetUserData(this); }

// Frees what the manager owns and no more; taking the input context off the stack and unlocking
// the HUD is the work of Teardown.
CReplayManager::~CReplayManager() { ReleaseLevelObjects(); }

CReplayManager& CReplayManager::Get() {
  static CReplayManager manager;
  return manager;
}

void CReplayManager::ClearFlags() {
  ended_flags[0] = ended_flags[1] = ended_flags[2] = 0;
  restart_requested = radar_open = paused = 0;
}

void CReplayManager::ReleaseLevelObjects() {
  // The loop variable is a reference to the slot, so the pointer itself is nulled. That lets
  // InitLevel, Teardown and the destructor each call this without deleting a sprite twice.
  for (HUDSprite*& sprite : sprites_) {
    delete sprite;
    sprite = nullptr;
  }
  overlay_.reset();
}

void CReplayManager::InitLevel() {
  TraceCall("CReplayManager::InitLevel");
  // A restart of the game state comes here again without a teardown: what
  // the last level made goes first.
  ReleaseLevelObjects();
  // The order must match IndicatorIndex: 0 for normal speed, 1 for faster, 2 for paused.
  const char* const names[3] = {"ind_1", "ind_2", "ind_pause"};
  for (int i = 0; i < 3; ++i) {
    sprites_[i] = new HUDSprite(CrcString(0, names[i]));
    sprites_[i]->flags |= HUDSprite::kTextureSize | HUDSprite::kCentreX | HUDSprite::kCentreY;
  }
  context_.Init(CrcStringConst("REPLAY_DISPLAY"), &ReplayDigitalInputHandler, nullptr, &ReplayAnalogInputHandler);
  viewed_unit = 0;
  overlay_ = std::make_unique<CReplayOverlay>();
  ClearFlags();
  draws = 0;
  // Draw cannot compute -1, so the first drawing of the level is logged.
  last_indicator = -1;
}

// The context is removed only if it is on the stack and the HUD unlocked only if the replay locked
// it, so this also suits a level in which no playback was started.
void CReplayManager::Teardown() {
  TraceCall("CReplayManager::Teardown");
  if (context_.IsOnStack()) CInputSystem::Get().Stacks().main.Remove(&context_);
  if (g_hud_locked) CHUDStateMachine::Get().SetLocked(false);
  g_hud_locked = false;
  ReleaseLevelObjects();
  viewed_unit = 0;
  ClearFlags();
}

void CReplayManager::StartPlayback() {
  TraceCall("CReplayManager::StartPlayback");
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  // A lock still held would stand in the way of the switch, so it is let go, the replay state is
  // set and the lock is taken again. g_hud_locked remembers this for Teardown.
  machine.SetLocked(false);
  machine.SetState(&machine.replay_controls, true);
  machine.SetLocked(true);
  g_hud_locked = true;
  ActivateInput();
  LOG_INFO(logcat::kHUD, "replay: controls up, input map %s",
           context_.GetInputMap() != nullptr ? "REPLAY_DISPLAY" : "none");
}

void CReplayManager::ActivateInput() { CInputSystem::Get().Stacks().main.Push(&context_); }

void CReplayManager::Update(float step_seconds) {
  TraceCall("CReplayManager::Update");
  if (overlay_ != nullptr) overlay_->Update(step_seconds);
  // The player's restart, while the replay has not ended and no radar is
  // up: the game state starts again, and with it the recording from its
  // start (the level's start builds these controls again).
  if (restart_requested != 0 && ended() == 0 && radar_open == 0 && CGameStatus::Get().HasPlayback()) {
    // Cleared before the request goes out, so one press asks for one restart. A press made while
    // the radar is open stays set and takes effect once the radar has closed.
    restart_requested = 0;
    LOG_INFO(logcat::kHUD, "replay: restarted from its start");
    CAppStateManager::Get().RequestRestart();
  }
}

// Pausing is asked for through user_pause_request, while paused keeps the manager's own note of
// it. Sound categories 2 and 0 stop and resume along with the picture. The return value is false
// in both cases.
bool CReplayManager::SetPaused(bool pause) {
  CGameStatus& status = CGameStatus::Get();
  CSoundSystem* sound = CSoundSystem::Get();
  if (pause) {
    if (sound != nullptr) {
      sound->PauseCategory(2);
      sound->PauseCategory(0);
    }
    status.user_pause_request = 1;
    paused = 1;
  } else {
    if (sound != nullptr) {
      sound->ResumeCategory(2);
      sound->ResumeCategory(0);
    }
    status.user_pause_request = 0;
    // Resuming drops back to normal speed: a recording paused at speed 8 goes on at 1.
    SetPlaybackSpeed(1);
    paused = 0;
  }
  LOG_INFO(logcat::kHUD, "replay: %s", pause ? "paused" : "playing");
  return false;
}

// The ended mark keeps Update from honouring a restart, and the hidden mark keeps Draw from
// showing the overlay. Both last until ClearFlags runs for a new level or the teardown.
void CReplayManager::MarkEnded(bool hide, bool quit) {
  ended() = 1;
  overlay_hidden() = hide ? 1 : 0;
  quit_requested() = quit ? 1 : 0;
}

void CReplayManager::SetPlaybackSpeed(int32_t state) {
  CGameStatus& status = CGameStatus::Get();
  // Does nothing without a playback, for the speed already set, or for a value below 1. There is
  // no upper limit here.
  if (!status.HasPlayback() || status.skip_period == state || state < 1) return;
  status.skip_period = state;
  // The countdown left from the old speed is dropped, so the new period starts afresh.
  status.skip_countdown = 0;
  status.skip_present_once = 1;
  LOG_INFO(logcat::kHUD, "replay: speed %d", state);
}

void CReplayManager::ToggleFullScreen() {
  if (overlay_ == nullptr) return;
  overlay_->ToggleFullScreen();
  LOG_INFO(logcat::kHUD, "replay: full screen %s", overlay_->full_screen ? "on" : "off");
}

void CReplayManager::OpenRadar() {
  CRadar::Get().Show(true);
  SetMenuKind(kMenuKindMap);
  HUDInputContext().SetInputMap(CrcStringConst("REPLAY_RADAR"));
  // While this is set, Draw leaves out the overlay and Update holds back a restart.
  radar_open = 1;
  LOG_INFO(logcat::kHUD, "replay: radar open");
}

void CReplayManager::CloseRadar() {
  SetMenuKind(kMenuKindNone);
  // The radar is hidden only if it was opened from here, but the menu kind is reset and the replay
  // input activated in either case.
  if (radar_open != 0) CRadar::Get().Show(false);
  radar_open = 0;
  ActivateInput();
  LOG_INFO(logcat::kHUD, "replay: radar closed");
}

void CloseReplayRadar() { CReplayManager::Get().CloseRadar(); }

// Steps through the units of the active players, in the order of the player records and of the
// unit ids within each. The list is built anew on every call, so units that have gone since the
// last step drop out.
void CReplayManager::ViewNextUnit() {
  std::vector<CCore*> candidates;
  for (const CPlayerRecord* record : CPlayerManager::Get().records) {
    if (record == nullptr || record->active == 0) continue;
    for (uint32_t id : record->unit_ids) {
      CCore* unit = CSpawnManager::Get().FindCore(id);
      CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
      if (actor == nullptr) continue;
      CAIActor* soldier = actor->AsSoldier();
      // A soldier counts when he has a team and is not down; a vehicle counts without that test.
      const bool live_soldier = soldier != nullptr && static_cast<CAISoldier*>(soldier)->GetTeam() != nullptr &&
                                !actor->IsDown();
      if (live_soldier || actor->AsVehicle() != nullptr) candidates.push_back(unit);
    }
  }
  // With fewer than two candidates there is no next unit to go to, and the view stays where it is.
  if (candidates.size() < 2) return;
  CCore* controlled = CHUDController::Get().ControlledUnit();
  auto at = std::find(candidates.begin(), candidates.end(), controlled);
  // Wraps around: with A, B and C, the view goes from C back to A. A controlled unit that is not
  // in the list also leads to the first one.
  CCore* chosen = at == candidates.end() || at + 1 == candidates.end() ? candidates.front() : *(at + 1);
  // The change goes to the other consoles only in a live game: a recording
  // that plays back takes no order of its watcher.
  CHUDController::Get().SetControlledUnit(chosen, 0, true, !CGameStatus::Get().HasPlayback(), false);
  viewed_unit = chosen->entity_id;
  LOG_INFO(logcat::kHUD, "replay: viewing %s", chosen->GetName());
}

float CReplayManager::ProgressFraction(uint32_t now_ms, uint32_t start_ms, uint32_t end_ms) {
  // Signed differences: a clock just before the start (a restarted
  // recording) sits at the left end instead of wrapping to the right.
  const float elapsed = static_cast<float>(static_cast<int32_t>(now_ms - start_ms));
  float total = static_cast<float>(static_cast<int32_t>(end_ms - start_ms));
  // Guards the division against an empty or reversed span and keeps the clamp's upper bound above
  // its lower one. With a start of 1000 and an end of 5000, a clock of 2000 gives 0.25, and one of
  // 990 gives -10, clamped to 0.
  if (!(total > 0.0f)) total = 1.0f;
  return std::clamp(elapsed, 0.0f, total) / total;
}

int CReplayManager::IndicatorIndex(bool paused_now, int32_t speed_state) {
  // Pause comes before speed: a recording halted at speed 5 shows the pause sprite, not the fast
  // one.
  if (paused_now) return 2;
  return speed_state > 1 ? 1 : 0;
}

void CReplayManager::Draw(const VornCamera*) {
  TraceCall("CReplayManager::Draw");
  const CGameStatus& status = CGameStatus::Get();
  if ((HUDOptionFlags & hud_option::kHideHUD) != 0 || radar_open != 0 || overlay_hidden() != 0 ||
      !status.HasPlayback() || overlay_ == nullptr)
    return;
  // Drawn before the indicator, which has to lie on top of the bar. The log below also relies on
  // the label counts this call leaves behind.
  overlay_->Render(true, *Mat4Identity());
  const int index = IndicatorIndex(status.Paused(), status.skip_period);
  HUDSprite* sprite = sprites_[index];
  const float fraction =
      ProgressFraction(CClock::GetGameClock().GetTotal(), status.start_time, status.end_time);
  const Vector3 p = overlay_->GetProgressPoint(fraction);
  // For a bar 14.4 units high this is 10.8, which makes the indicator 21.6 wide and 10.8 high.
  const float s = overlay_->GetBarHeight() * 0.75f;
  if (sprite != nullptr) {
    sprite->width = 2.0f * s;
    sprite->height = s;
    // The factors are 1/640 and 1/480, so the sprite's position is a fraction of the screen, while
    // its size above stays in reference units. The sprite is raised by 0.3 of its height: with the
    // bar at 360 and s = 10.8, y is 356.76 / 480, about 0.743.
    sprite->x = p.x * 0.0015625f;
    sprite->y = (p.y - 0.3f * s) * 0.0020833334f;
    sprite->Draw();
  }
  // The log names what the overlay shows when that changes.
  const int shown = index | (overlay_->full_screen ? 4 : 0);
  if (shown != last_indicator)
    LOG_INFO(logcat::kHUD, "replay: overlay drawn: title %s, %u labels, indicator %s, progress %.2f",
             overlay_->title_drawn ? "shown" : "hidden", overlay_->labels_drawn,
             index == 2 ? "ind_pause" : index == 1 ? "ind_2" : "ind_1", static_cast<double>(fraction));
  last_indicator = shown;
  ++draws;
}
