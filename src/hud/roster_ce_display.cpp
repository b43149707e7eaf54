// The CE display of the lower-left HUD block: the meter that follows the
// controlled fire team's danger and its weakest soldier, the brackets that
// flash in the danger colour, the action icon, and the red flash at the
// screen's edges.
#include <algorithm>
#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/containers/list.h"
#include "core/text/crc_string.h"
#include "hud/hud_callout.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_panel_math.h"
#include "hud/hud_settings.h"
#include "hud/hud_state_machine.h"
#include "hud/roster_layout.h"
#include "hud/unit_roster.h"
#include "rules/unit_reporting.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

// Indexed by the danger level worked out in UpdateCEValues, so it needs an entry for 0 to 4. A
// suppressed soldier gives 4 and 0.564, an engaged one 2 and 0.302, neither 0.
constexpr float kLevelTable[5] = {0.0f, 0.146f, 0.302f, 0.458f, 0.564f};
// Caps the meter's target at 0.95, reached when the weakest soldier's strength is 0 whatever the
// danger level.
constexpr float kMeterScale = 0.95f;
constexpr float kLevelRate = 8.0f / 3.0f;
constexpr float kMeterRate = 200.0f;
constexpr float kSnap = 0.005f;
constexpr float kThreshold = 0.5f;
// flash_cycle counts down from 1 to 0, and the danger colour shows while it is at or below this
// value, the last fifth of each cycle. UpdateDPadDanger compares with its own 0.2f, so the two
// must change together or the arms and brackets flash out of step.
constexpr float kFlashPhase = 0.2f;
// Ends up as the alpha byte of the screen flash, so full strength is 40 out of 255.
constexpr float kFlashStrength = 40.0f;
constexpr float kFanStep = 0.05f;
// Counts the centre as well as the rim. In 0.05 steps a full sweep takes about 20 rim points plus
// the extra ones at the level and the end, so 32 is enough; a smaller kFanStep needs a larger
// capacity.
constexpr int kFanCapacity = 32;



// Position in screen pixels, texture coordinates and an ARGB colour. DrawFan turns the position
// into fractions of the screen.
struct FanPoint {
  float x, y, u, v;
  uint32_t colour;
};

// Draws a fan (the first point its centre) as triangles.
void DrawFan(int slot, const FanPoint* points, int count) {
  // Each triangle joins the centre to two neighbouring rim points, so n points give n - 2
  // triangles and fewer than three draw nothing.
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  for (int i = 1; i + 1 < count; ++i) {
    const FanPoint* p[3] = {&points[0], &points[i], &points[i + 1]};
    float corners[3][2], texture[3][2];
    uint32_t colours[3];
    for (int k = 0; k < 3; ++k) {
      corners[k][0] = p[k]->x / width;
      corners[k][1] = p[k]->y / height;
      texture[k][0] = p[k]->u;
      texture[k][1] = p[k]->v;
      colours[k] = p[k]->colour;
    }
    DrawHUDTriangle(slot, corners, colours, texture);
  }
}

void RotateInPlane(float x, float y, float angle, float* ox, float* oy) {
  const float c = std::cos(angle), s = std::sin(angle);
  *ox = x * c - y * s;
  *oy = x * s + y * c;
}

}  // namespace

// Takes the highest danger and the lowest strength among the team's soldiers still in action and
// moves the level and meter smoothly towards them. Without a controlled soldier in a team the
// values drop to zero at once, with no easing.
void CUnitRoster::UpdateCEValues(float seconds) {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  CAISoldier* soldier = AISoldierOf(unit);
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team == nullptr) {
    ce_meter = ce_meter_speed = ce_level = ce_level_speed = 0.0f;
    return;
  }
  // Reached only with a controlled soldier who has a team, so a vehicle hit stops flashing the
  // brackets as soon as the player controls one.
  vehicle_hit_seconds = 0.0f;
  CAITeam* fire_team = team->GetFireTeam();
  // The fire team replaces the soldier's own team only with bit 0x4 set and bit 0x400 clear;
  // otherwise the meter covers just the soldier's own team.
  if (fire_team != nullptr && (fire_team->team_flags & 0x4u) != 0 && (fire_team->team_flags & 0x400u) == 0)
    team = fire_team;
  CList<CGameObject*> units;
  team->CollectSoldierUnits(units, false);
  // Full strength and level 0 are the starting values, so a team with nobody left in action lets
  // the meter sink to zero.
  float weakest = 1.0f;
  int32_t level = 0;
  for (CGameObject* member_unit : units) {
    CAISoldier* member = AISoldierOfObject(member_unit);
    if (member == nullptr || member->IsOutOfAction()) continue;
    const CAILeaderRecord& record = member->GetLeaderRecord();
    weakest = std::min(weakest, record.strength);
    // A suppressed soldier counts as the highest danger, an engaged one as
    // the next.
    const int32_t own = record.state == kCommandSuppressed ? 4 : record.state == kCommandEngaged ? 2 : 0;
    level = std::max(level, std::min(own, 4));
  }
  units.Clear();
  CriticallyDampedStep(&ce_level, &ce_level_speed, kLevelTable[level], kLevelRate, seconds, kSnap);
  // Kept from before the step so that UpdateDangerColours can see the meter rise through the
  // threshold. Saving it after the step would hide the crossing.
  ce_previous = ce_meter;
  // The level fills the first part and lost strength fills a share of the rest. With the level
  // settled at 0.564 and a weakest strength of 0.5 this gives (0.564 + 0.436 x 0.5) x 0.95 =
  // 0.743. Suppression alone gives 0.536, already over the 0.5 threshold, while engagement alone
  // gives 0.287 and does not flash.
  const float target = (ce_level + (1.0f - ce_level) * (1.0f - weakest)) * kMeterScale;
  CriticallyDampedStep(&ce_meter, &ce_meter_speed, target, kMeterRate, seconds, kSnap);
  left_bracket.element.colour = right_bracket.element.colour = HUDSettings.Group5Color;
  MarkDrawn(left_bracket);
  MarkDrawn(right_bracket);
}

void CUnitRoster::UpdateCELayout() {
  const RosterScales sc = GetRosterScales();
  const CCore* unit = CHUDController::Get().ControlledUnit();
  if (AISoldierOf(unit) != nullptr) {
    action_icon.element.LoadIcon(CrcStringConst("HUD_AButton"), false);
    CHUDStateMachine& states = CHUDStateMachine::Get();
    MarkDrawn(action_icon, states.Current() == &states.team_inactive);
  }
  // The background's position takes the p scale, while the offsets from it and all sizes take the
  // s scale. The icon and both brackets are placed relative to this point.
  const float bx = HUDSettings.BackgroundPos.x * sc.p.x, by = HUDSettings.BackgroundPos.y * sc.p.y;
  if (unit != nullptr) {
    PlaceRosterWidget(action_icon, HUDSettings.ActionIconPos.x * sc.s.x + bx, HUDSettings.ActionIconPos.y * sc.s.y + by,
                      HUDSettings.ActionIconDims.x * sc.s.x, HUDSettings.ActionIconDims.y * sc.s.y);
    action_icon.element.colour = 0xFFFFFFFFu;
  }
  PlaceRosterWidget(left_bracket, HUDSettings.LeftBracketPos.x * sc.s.x + bx,
                    HUDSettings.LeftBracketPos.y * sc.s.y + by, HUDSettings.LeftBracketDims.x * sc.s.x,
                    HUDSettings.LeftBracketDims.y * sc.s.y);
  PlaceRosterWidget(right_bracket, HUDSettings.RightBracketPos.x * sc.s.x + bx,
                    HUDSettings.RightBracketPos.y * sc.s.y + by, HUDSettings.RightBracketDims.x * sc.s.x,
                    HUDSettings.RightBracketDims.y * sc.s.y);
  // Puts the normal colour back each time, so the danger colour lasts only while
  // UpdateDangerColours, which UpdateLayout calls afterwards, paints it again.
  left_bracket.element.colour = right_bracket.element.colour = HUDSettings.Group5Color;
  PlaceRosterWidget(ce_background, bx, by, HUDSettings.BackgroundDims.x * sc.s.x,
                    HUDSettings.BackgroundDims.y * sc.s.y);
}

void CUnitRoster::UpdateDangerColours(float seconds) {
  // The radio pulse the report list starts.
  if (radio_pulse_on) {
    // The pulse runs as a fraction of its length: with a pulse time of 0.5, a 0.1 second frame
    // takes off 0.2. A time of zero or less uses plain seconds and avoids the division.
    const float step = HUDSettings.SinglePulseTime > 0.0f ? seconds / HUDSettings.SinglePulseTime : seconds;
    radio_pulse_left = std::max(radio_pulse_left - step, 0.0f);
    radio_icon.element.colour = PulseColour(radio_pulse_left, HUDSettings.Group3Color, 0xFFFFFFFFu);
  }
  // The flash cycle and the hit timer.
  flash_cycle -= seconds;
  if (flash_cycle <= 0.0f) flash_cycle = 1.0f;
  if (vehicle_hit_seconds > 0.0f) vehicle_hit_seconds = std::max(vehicle_hit_seconds - seconds, 0.0f);
  // Must follow the cycle's countdown above, because it reads flash_cycle to decide whether the
  // arms are in their flash phase.
  UpdateDPadDanger();
  // The ammunition text.
  const CCore* unit = CHUDController::Get().ControlledUnit();
  CAISoldier* soldier = AISoldierOf(unit);
  const CWeapon* weapon = soldier != nullptr ? soldier->GetCurrentWeapon() : nullptr;
  if (soldier != nullptr && GetSoldierWeaponAmmoPercent(weapon, SoldierWeaponAmmoPool(soldier, weapon)) <= 0 &&
      flash_cycle <= kFlashPhase)
    ammo_text.element.colour = HUDSettings.DangerColor;
  // The meter.
  if (ce_previous < kThreshold && ce_meter >= kThreshold) flash_cycle = kFlashPhase;
  if ((vehicle_hit_seconds > 0.0f || ce_meter >= kThreshold) && flash_cycle <= kFlashPhase) {
    left_bracket.element.colour = right_bracket.element.colour = HUDSettings.DangerColor;
    flash_strength = kFlashStrength;
  } else {
    flash_strength = FadeFlashStrength(flash_strength, seconds);
  }
}

// Returns the number of rim stops written, from yellow at 0 through a ramp to red at the level,
// then solid red up to the meter and a transparent end. For level 0.302 and meter 0.4 that is 0,
// then 0.05 to 0.30 and 0.302, then 0.352 and 0.4, then 0.45: 11 stops.
int32_t CEMeterFillStops(float level, float meter, CEFanStop* out, int32_t capacity) {
  if (out == nullptr || capacity < 1) return 0;
  int32_t n = 0;
  out[n++] = CEFanStop{0.0f, kCEFanYellow};
  float t = 0.0f;
  if (level > 0.01f) {
    // Two places stay reserved here and one in the next loop, so a small capacity shortens the
    // fill but never overruns the array.
    while (t < level && n < capacity - 2) {
      t = std::min(t + kFanStep, level);
      // Green falls as t nears the level: at 0.05 of 0.302 it is 212, and at the level itself 0,
      // which is pure red and joins the next part without a seam.
      const uint32_t green = static_cast<uint32_t>((1.0f - t / level) * 255.0f);
      out[n++] = CEFanStop{t, 0xFFFF0000u | green << 8};
    }
  }
  // Carries on from where the ramp stopped. With the whole team at full strength the meter settles
  // at 0.95 of the level, so this loop adds nothing and the fill ends at the level.
  while (t < meter && n < capacity - 1) {
    t = std::min(t + kFanStep, meter);
    out[n++] = CEFanStop{t, kCEFanRed};
  }
  // Red with zero alpha one step further on, so the fill fades out instead of ending in a hard
  // edge. A fill that already reaches 1 gets no such stop.
  if (t < 1.0f && n < capacity) out[n++] = CEFanStop{std::min(t + kFanStep, 1.0f), 0x00FF0000u};
  return n;
}

void CUnitRoster::DrawCEMeter() {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  if (actor != nullptr && actor->AsVehicle() != nullptr) return;
  if (ce_level <= 0.01f && ce_meter <= 0.0f) return;
  const CHUDElement& bracket = right_bracket.element;
  const float bx = bracket.x, by = bracket.y, bw = bracket.width, bh = bracket.height;
  // Turns a texture coordinate of the bracket into a screen position, with (1, 1) falling on the
  // element's x and y. For a width of 64, a u of 0.5 lies 32 pixels to the left of x.
  auto at = [&](HUDPair uv, float* x, float* y) {
    *x = bx + (uv.x - 1.0f) * bw;
    *y = by + (uv.y - 1.0f) * bh;
  };
  float ax, ay, sx, sy, ex, ey;
  at(HUDSettings.MeterUVAnchor, &ax, &ay);
  at(HUDSettings.MeterUVStart, &sx, &sy);
  at(HUDSettings.MeterUVEnd, &ex, &ey);
  const float sweep = -(std::atan2(ey - ay, ex - ax) - std::atan2(sy - ay, sx - ax));
  // The rim lies at 1.5 times the distance from anchor to start. The texture radius below uses the
  // same factor, and changing only one would shift the texture against the bracket.
  const float rx = 1.5f * (sx - ax), ry = 1.5f * (sy - ay);
  const float ru = 1.5f * (HUDSettings.MeterUVStart.x - HUDSettings.MeterUVAnchor.x);
  const float rv = 1.5f * (HUDSettings.MeterUVStart.y - HUDSettings.MeterUVAnchor.y);
  float aspect = 1.3333334f;
  {
    float sx_scale = 0.0f, sy_scale = 0.0f, px = 0.0f, py = 0.0f;
    GetHUDLayoutScale(&sx_scale, &sy_scale);
    GetScreenScale(&px, &py);
    if (sx_scale > 0.0f) aspect = 1.3333334f * px / sx_scale;
  }
  // Works out to sx_scale / px, or 1 when there is no layout scale. With sx_scale 1 and px 1.25
  // the aspect is 1.667 and the fan's horizontal offsets shrink to 0.8.
  const float squeeze = 1.3333334f / aspect;
  // Gives the rim point at fraction t of the sweep. Position and texture coordinates turn by the
  // same angle, but only the screen x is squeezed, after the rotation.
  auto point = [&](float t, uint32_t colour) {
    float ox, oy, ou, ov;
    RotateInPlane(rx, ry, t * sweep, &ox, &oy);
    RotateInPlane(ru, rv, t * sweep, &ou, &ov);
    return FanPoint{ax + ox * squeeze, ay + oy, HUDSettings.MeterUVAnchor.x + ou, HUDSettings.MeterUVAnchor.y + ov,
                    colour};
  };
  // One less than the fan's capacity, which leaves room for the centre point added before the
  // stops.
  CEFanStop stops[kFanCapacity - 1];
  const int32_t count = CEMeterFillStops(ce_level, ce_meter, stops, kFanCapacity - 1);
  FanPoint fill[kFanCapacity];
  int n = 0;
  fill[n++] = FanPoint{ax, ay, HUDSettings.MeterUVAnchor.x, HUDSettings.MeterUVAnchor.y, kCEFanYellow};
  for (int32_t i = 0; i < count; ++i) fill[n++] = point(stops[i].t, stops[i].colour);
  DrawFan(kCEFillTriangleSlot, fill, n);
  FanPoint ticks[kFanCapacity];
  int m = 0;
  const uint32_t bracket_colour = bracket.colour;
  ticks[m++] = FanPoint{ax, ay, HUDSettings.MeterUVAnchor.x, HUDSettings.MeterUVAnchor.y, bracket_colour};
  ticks[m++] = point(0.0f, bracket_colour);
  // Each rim point lies one step beyond k, so level 0.302 gives points at 0.10 to 0.35 after the
  // one at 0. At a level of 0.01 or less only two points exist and DrawFan draws nothing. The
  // small tolerance keeps a step that rounding puts just above the level.
  if (ce_level > 0.01f)
    for (float k = kFanStep; k <= ce_level + 1e-6f && m < kFanCapacity; k += kFanStep)
      ticks[m++] = point(k + kFanStep, bracket_colour);
  DrawFan(kCETicksTriangleSlot, ticks, m);
}

void CUnitRoster::DrawScreenFlash() {
  const float strength = std::clamp(flash_strength, 0.0f, kFlashStrength);
  // Written as a negated comparison so that a NaN strength, which passes through the clamp, also
  // returns here.
  if (!(strength > 0.0f)) return;
  // A triangle strip that alternates between the screen's corners and an inner rectangle from
  // 0.225 to 0.775. Its eight triangles form a closed frame and leave the middle of the screen
  // untouched.
  static constexpr float kStrip[10][2] = {{0.0f, 0.0f},     {1.0f, 0.0f},     {0.775f, 0.225f}, {1.0f, 1.0f},
                                          {0.775f, 0.775f}, {0.0f, 1.0f},     {0.225f, 0.775f}, {0.0f, 0.0f},
                                          {0.225f, 0.225f}, {0.775f, 0.225f}};
  // The strength is cut to a whole alpha value, so 40 gives 0x28FF0000. The inner points have zero
  // alpha, which makes the red fade towards the middle.
  const uint32_t outer = static_cast<uint32_t>(strength) << 24 | 0x00FF0000u;
  const uint32_t inner = 0x00FF0000u;
  static constexpr float kTexture[3][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
  for (int i = 0; i + 2 < 10; ++i) {
    float corners[3][2];
    uint32_t colours[3];
    for (int k = 0; k < 3; ++k) {
      const float* p = kStrip[i + k];
      corners[k][0] = p[0];
      corners[k][1] = p[1];
      // Exact comparison works because the corner coordinates are the literals 0 and 1. A strip
      // point moved off a corner would count as inner and turn transparent.
      const bool is_outer = (p[0] == 0.0f || p[0] == 1.0f) && (p[1] == 0.0f || p[1] == 1.0f);
      colours[k] = is_outer ? outer : inner;
    }
    DrawHUDTriangle(kFlashTriangleSlot, corners, colours, kTexture);
  }
}
