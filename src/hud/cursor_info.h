#pragma once
// The cursor information: what the HUD shows about the command cursor's
// surroundings and the match. While the cursor rests near an active primary
// objective of the controlled unit, the info frame shows the objective's
// short description with the objective's icon at its left; a running
// match timer shows its time and message at the top of the screen.
#include <cstdint>

#include "core/math/math_types.h"
#include "hud/hud_text_box.h"

class CCursorIcon;
class CGameObject;
class CObjective;
struct VornCamera;

class CCursorInfo {
 public:
  static CCursorInfo& Get();
  // How near (on the ground, in metres) the cursor must come to an
  // objective for its information to show.
  static constexpr float kObjectiveNearDistance = 4.0f;
  // The level start: the icons taken afresh (those held before released),
  // the timer's two text boxes laid out, nothing shown.
  void Init();
  // Lets the icons go; a second call does nothing.
  void Release();
  // The information shown by the cursor (the HUD presentation pass):
  // nothing while hidden; the timer's lines while they show; the objective
  // icon beside the open info frame when there is a view.
  void Draw(const VornCamera* camera);
  // The objective the cursor shows, picked by the cursor display step.
  void ShowObjective(const CObjective* objective);
  // Looked up by name on each use: null when none shows or it is gone.
  const CObjective* ShownObjective() const;
  uint32_t ShownObjectiveName() const { return shown_objective_; }
  const CCursorIcon* ObjectiveIcon() const { return objective_icon_; }
  // Logs the icons, the shown objective, the timer and the draw counts.
  void LogState() const;

  // Cleared while the HUD's side elements are hidden.
  uint8_t visible = 1;
  // The match timer's lines ("%d:%02d" and its message) and whether they
  // show.
  char16_t timer_line[16] = {};
  char16_t message_line[128] = {};
  uint8_t timer_visible = 0;

  // What the last draw did, and the icons and texts drawn since the level
  // start.
  uint32_t icons_drawn = 0;
  uint32_t texts_drawn = 0;
  uint32_t icons_drawn_total = 0;
  uint32_t texts_drawn_total = 0;
  // The objective the icon last stood for, and where on the screen.
  Vector3 last_icon_point{0.0f, 0.0f, 0.0f};
  float last_icon_screen[2] = {0.0f, 0.0f};

 private:
  CCursorInfo() = default;
  CCursorIcon* objective_icon_ = nullptr;
  uint32_t shown_objective_ = 0;  // the name hash, 0 for none
  // What became of the objective icon in the last draw (for the log).
  const char* icon_status_ = "none";
  CHUDTextBox timer_box_;
  CHUDTextBox message_box_;
};
// Releases the cursor information's icons.
void ReleaseCursorInfo();

// The cursor display step of each frame: picks the objective nearest to the
// command cursor within reach (none while the cursor is off, the cursor
// information is hidden or nothing is controlled) and opens or closes the
// info frame with its short description when the pick changes.
class CCursorDisplay {
 public:
  static void Update(float real_step_seconds);
};

// The active primary objective of the unit's nearest to the point on the
// ground within the reach, or null.
const CObjective* FindObjectiveNearPoint(const Vector3& point, const CGameObject* unit, float reach);
