/*
 * Draws a planned formation as icons around a fixed screen point, turned to match the camera, with
 * one more icon for the direction or the context. SetMode turns the mode into flags, and these
 * decide whether Layout and UpdateDirection do anything. SetOrderSegment should come before
 * Layout, which centres the plan on that segment and ends by turning the direction icon. Update
 * runs apart from placing: it moves two fades and writes them into the colours' alpha.
 */
#include "hud/hud_markers.h"

#include <cmath>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_line_tracer.h"
#include "hud/hud_settings.h"
#include "input/order_cursors.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/render_surface.h"
#include "render/vorn_camera.h"

namespace {
constexpr float kHalfPi = 1.5707964f;
// Fades move by this much a second: a quarter of a second end to end.
constexpr float kFadeRate = 4.0f;
constexpr uint32_t kLayerBits = 0xFFu << hud_element_flag::kLayerShift;
// The member icons draw above the direction icon.
constexpr uint32_t kMemberLayers = 0x800u | 0x1000u;
constexpr uint32_t kDirectionLayers = 0x1000u;
constexpr uint32_t kStandingOnPoint = hud_align::kCentreX | hud_align::kBottom;

// Modes 1 to 11: the direction widget's icon.
constexpr int32_t kModeIcons[CHUDMarkers::kLastMode + 1] = {-1, 79, 80, 81, 82, 83, 84, 85, 86, 89, 90, 91};

// Replaces the whole layer field and keeps the other flags, so an element never stays in a layer
// it had before.
void SetLayers(CHUDElement& e, uint32_t layers) { e.flags = (e.flags & ~kLayerBits) | layers; }

// Passing 1 and 0 instead of 0 and 1 swaps the left and right edges, which mirrors the icon.
void SetHorizontalCoordinates(CHUDWidget& widget, float u0, float u1) {
  const float c[8] = {u0, 0.0f, u1, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
  widget.SetTextureCoordinates(true, c);
}

// "CSDPos" on this screen (the context indicator's place).
void DisplayCentre(float* x, float* y) {
  float sx = 1.0f, sy = 1.0f;
  GetScreenScale(&sx, &sy);
  *x = HUDSettings.CSDPos.x * sx;
  *y = HUDSettings.CSDPos.y * sy;
}
}  // namespace

CHUDMarkers& CHUDMarkers::Get() {
  static CHUDMarkers markers;
  return markers;
}

// The range test guards the table: mode 9 gives 89, while 0, 12 or a negative mode gives -1.
int32_t CHUDMarkers::ModeIcon(int32_t mode) { return mode >= 1 && mode <= kLastMode ? kModeIcons[mode] : -1; }

float CHUDMarkers::CameraYaw() {
  const VornCamera* camera = CursorViewCamera();
  if (camera == nullptr) return 0.0f;
  const float x = camera->world.m[0], z = camera->world.m[2];
  // A camera matrix that is not finite counts as yaw 0, otherwise NaN would spread into each
  // icon's position and rotation.
  if (!std::isfinite(x) || !std::isfinite(z)) return 0.0f;
  return std::atan2(z, x);
}

void CHUDMarkers::Init() {
  TraceCall("CHUDMarkers::Init");
  for (int i = 0; i < kMemberWidgets; ++i) {
    CHUDWidget& widget = members[i];
    widget.Clear();
    widget.SetIcon(i == kLeaderSlot ? 77 : 78);
    SetLayers(widget.element, kMemberLayers);
    // Members start without kShown; Layout sets it on the slots it fills.
    widget.element.flags &= ~hud_element_flag::kShown;
    widget.element.SetAlphaByte(0);
    widget.SetVisible(true);
  }
  direction.Clear();
  SetLayers(direction.element, kDirectionLayers);
  direction.element.SetAlphaByte(0);
  direction.SetVisible(true);
  layouts = 0;
  placed = 0;
}

void CHUDMarkers::ReleaseMaterial() {
  TraceCall("CHUDMarkers::ReleaseMaterial");
  for (CHUDWidget& widget : members) widget.Clear();
  direction.Clear();
  // Layout and UpdateDirection test this pointer, so they leave the cleared widget alone until
  // SetMode sets it again.
  active_direction = nullptr;
}

void CHUDMarkers::Teardown() {
  TraceCall("CHUDMarkers::Teardown");
  active_direction = nullptr;
  has_segment = false;
  state = 0;
  flags &= static_cast<uint8_t>(~(kDirectionInUse | kMembersShown | kKeepUnmirrored));
  member_fade = direction_fade = 0.0f;
  direction.Clear();
  mode = 0;
  enabled = 0;
  placed = 0;
}

// Modes 1 to 3 use the direction icon and the members, mode 4 the direction icon alone, and the
// later modes one centred, unrotated icon. While the display is not enabled the call is dropped,
// not remembered, so the mode has to be set again afterwards.
void CHUDMarkers::SetMode(int32_t new_mode) {
  if (new_mode == mode || enabled == 0) return;
  mode = state = new_mode;
  flags &= static_cast<uint8_t>(~(kDirectionInUse | kMembersShown));
  if (new_mode >= 1 && new_mode <= 3) flags |= kDirectionInUse | kMembersShown;
  else if (new_mode == 4) flags |= kDirectionInUse;
  float sx = 1.0f, sy = 1.0f;
  GetHUDLayoutScale(&sx, &sy);
  if (flags & kDirectionInUse) {
    active_direction = &direction;
  } else {
    active_direction = nullptr;
    if (new_mode != 0) {
      // These undo what an earlier direction mode may have left on the shared widget: mirroring,
      // alignment and rotation.
      SetHorizontalCoordinates(direction, 0.0f, 1.0f);
      direction.element.alignment = hud_align::kCentred;
      direction.element.rotation = 0.0f;
      DisplayCentre(&direction.element.x, &direction.element.y);
    }
  }
  // Mode 0 leaves the icon and its size in place so that it can fade out; Update drops the icon
  // once the fade is 0.
  if (new_mode == 0) return;
  const float size = (flags & kDirectionInUse) ? HUDSettings.FormationObjectSize : HUDSettings.CSDIconSize;
  direction.element.width = size * sx;
  direction.element.height = size * sy;
  direction.SetIcon(ModeIcon(new_mode));
  const TextureSet* icon = direction.element.icon;
  const auto* texture = icon != nullptr && icon->count > 0 ? static_cast<const CTexture*>(icon->textures[0]) : nullptr;
  // Keeps the texture's proportions by correcting the height: a texture 128 wide and 64 high
  // halves it. Without a texture or a width the icon keeps the size set above, which also avoids a
  // division by zero.
  if (texture != nullptr && texture->width > 0)
    direction.element.height *= static_cast<float>(texture->height) / static_cast<float>(texture->width);
  if (!direction.element.link.IsLinked()) direction.SetVisible(true);
}

void CHUDMarkers::SetOrderSegment(const Vector3& start, const Vector3& end, bool keep_unmirrored) {
  has_segment = true;
  segment_start = start;
  segment_end = end;
  if (keep_unmirrored) flags |= kKeepUnmirrored;
  else flags &= static_cast<uint8_t>(~kKeepUnmirrored);
}

void CHUDMarkers::ClearOrderSegment() {
  has_segment = false;
  flags &= static_cast<uint8_t>(~kKeepUnmirrored);
}

// Places one icon per point, relative to the plan's centre. World x and z are used and height is
// ignored. Calls outside modes 1 to 3 return before anything changes.
void CHUDMarkers::Layout(const Vector3* points, const int32_t* slots, int count) {
  if (points == nullptr || slots == nullptr || count < 1) return;
  if ((flags & (kDirectionInUse | kMembersShown)) != (kDirectionInUse | kMembersShown)) return;
  if (count > kMaxPoints) count = kMaxPoints;
  // The plan's centre: the points' mean, on the order's line when there is
  // one.
  float cx = 0.0f, cz = 0.0f;
  for (int i = 0; i < count; ++i) {
    cx += points[i].x;
    cz += points[i].z;
  }
  cx /= static_cast<float>(count);
  cz /= static_cast<float>(count);
  if (has_segment) {
    const float lx = segment_end.x - segment_start.x, lz = segment_end.z - segment_start.z;
    const float length2 = lx * lx + lz * lz;
    float t = 0.0f;
    // Projects the mean onto the order's line. For a segment from (0, 0) to (10, 0) and a mean of
    // (4, 3), t is 40 / 100 = 0.4 and the centre becomes (4, 0). t is not clamped, so the centre
    // may lie beyond either end; a segment of no length leaves t at 0 and the centre on its start.
    if (length2 > 0.0f) t = ((cx - segment_start.x) * lx + (cz - segment_start.z) * lz) / length2;
    cx = segment_start.x + t * lx;
    cz = segment_start.z + t * lz;
  }
  const float yaw = CameraYaw();
  // With yaw 0 the cosine is about 0 and the sine -1, so an offset along world z goes to positive
  // screen x and one along world x to negative screen y. UpdateDirection must use the same
  // convention or the icon would point away from the plan's move.
  const float theta = -kHalfPi - yaw;
  const float cos_t = std::cos(theta), sin_t = std::sin(theta);
  float sx = 1.0f, sy = 1.0f;
  GetHUDLayoutScale(&sx, &sy);
  // One scale serves both screen axes so that the formation's angles hold; only the icon sizes use
  // sx and sy separately.
  const float scale = HUDSettings.FormationPelsPerMeter * sx;
  float ox = 0.0f, oy = 0.0f;
  DisplayCentre(&ox, &oy);
  // Hiding all members first removes the icons of slots that this layout does not fill.
  for (CHUDWidget& widget : members) widget.element.flags &= ~hud_element_flag::kShown;
  float r = 0.0f;
  placed = 0;
  for (int i = 0; i < count; ++i) {
    // The last point takes the leader's slot whatever its own number: with slots 1, 2, 3 the third
    // point goes to index 3, not 2. Other numbers are lowered by one, and those outside 1 to 4 are
    // skipped.
    const int32_t slot = i == count - 1 ? kLeaderSlot : slots[i] - 1;
    if (slot < 0 || slot > kLeaderSlot) continue;
    CHUDElement& e = members[slot].element;
    const float dx = points[i].x - cx, dz = points[i].z - cz;
    e.x = ox + scale * (dx * cos_t - dz * sin_t);
    e.y = oy + scale * (dx * sin_t + dz * cos_t);
    e.flags |= hud_element_flag::kShown;
    e.width = HUDSettings.FormationIconSize * sx;
    e.height = HUDSettings.FormationIconSize * sy;
    const float ex = e.x - ox, ey = e.y - oy;
    const float distance = std::sqrt(ex * ex + ey * ey);
    if (distance > r) r = distance;
    ++placed;
  }
  // A formation wider than the display shrinks about its centre.
  const float limit = (HUDSettings.FormationObjectSize - HUDSettings.FormationIconSize) * sx / 2.0f + 6.0f;
  // Positions and sizes shrink by the same factor: with r 120 and a limit of 60, k is 0.5, so an
  // icon 80 pixels from the centre moves to 40 and is drawn at half size.
  if (r > limit) {
    const float k = limit / r;
    for (CHUDWidget& widget : members) {
      CHUDElement& e = widget.element;
      if (!(e.flags & hud_element_flag::kShown)) continue;
      e.x = ox + (e.x - ox) * k;
      e.y = oy + (e.y - oy) * k;
      e.width *= k;
      e.height *= k;
    }
  }
  if (active_direction != nullptr) {
    // Written on each layout, so the icon returns to its unmirrored form when the state or the
    // segment changes.
    const bool mirrored = state == 1 && has_segment && !(flags & kKeepUnmirrored);
    SetHorizontalCoordinates(*active_direction, mirrored ? 1.0f : 0.0f, mirrored ? 0.0f : 1.0f);
  }
  ++layouts;
  UpdateDirection();
}

void CHUDMarkers::UpdateDirection() {
  if (!(flags & kDirectionInUse) || !has_segment || active_direction == nullptr) return;
  CHUDElement& e = active_direction->element;
  // This is the move's angle under the same turn as in Layout: with yaw 0 a move along world z
  // gives 0, which is positive screen x there too.
  e.rotation = std::atan2(segment_end.z - segment_start.z, segment_end.x - segment_start.x) - CameraYaw() - kHalfPi;
  // State 3 turns the icon about its middle; the others stand it on the display's centre by its
  // bottom edge.
  e.alignment = state == 3 ? hud_align::kCentred : kStandingOnPoint;
  DisplayCentre(&e.x, &e.y);
}

void CHUDMarkers::Update(float dt) {
  const CHUDController& hud = CHUDController::Get();
  const bool shown = enabled != 0 && mode != 0 && hud.ControlledUnit() != nullptr && !hud.busy;
  MoveTowards(&direction_fade, shown ? 1.0f : 0.0f, kFadeRate, dt);
  if (mode == 0 && direction_fade == 0.0f) direction.element.icon = nullptr;
  // The alpha is scaled from the settings' colour each time, not from the element's own, so that
  // fades do not multiply up from step to step.
  direction.element.colour = ScaleColourAlpha(HUDSettings.CSDObjectColor, direction_fade);
  const bool members_on = (flags & (kDirectionInUse | kMembersShown)) == (kDirectionInUse | kMembersShown);
  MoveTowards(&member_fade, members_on ? 1.0f : 0.0f, kFadeRate, dt);
  for (int i = 0; i < kMemberWidgets; ++i)
    members[i].element.colour =
        ScaleColourAlpha(i == kLeaderSlot ? HUDSettings.FormationTLColor : HUDSettings.FormationPeonColor, member_fade);
  // In mode 4 Layout returns early, so the icon is turned here to follow the camera; with members
  // on, Layout does it.
  if ((flags & (kDirectionInUse | kMembersShown)) == kDirectionInUse) UpdateDirection();
}

void CHUDMarkers::LogState() const {
  LOG_INFO(logcat::kHUD, "HUD markers: mode %d, state %d, flags 0x%X, %s, direction fade %.2f, member fade %.2f",
           mode, state, flags, enabled != 0 ? "enabled" : "not enabled", static_cast<double>(direction_fade),
           static_cast<double>(member_fade));
  LOG_INFO(logcat::kHUD, "HUD markers: direction icon %s at (%.1f, %.1f) %.1f x %.1f, rotation %.3f, colour 0x%08X",
           direction.element.icon != nullptr ? "set" : "none", static_cast<double>(direction.element.x),
           static_cast<double>(direction.element.y), static_cast<double>(direction.element.width),
           static_cast<double>(direction.element.height), static_cast<double>(direction.element.rotation),
           direction.element.colour);
  for (int i = 0; i < kMemberWidgets; ++i) {
    const CHUDElement& e = members[i].element;
    // The number logged is the slot index, so 3 is the leader.
    if (!(e.flags & hud_element_flag::kShown)) continue;
    LOG_INFO(logcat::kHUD, "HUD markers: member %d at (%.1f, %.1f) size %.1f, colour 0x%08X", i,
             static_cast<double>(e.x), static_cast<double>(e.y), static_cast<double>(e.width), e.colour);
  }
  LOG_INFO(logcat::kHUD, "HUD markers: %u layout(s), %d member(s) placed", layouts, placed);
}
