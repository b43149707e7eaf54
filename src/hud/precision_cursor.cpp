/*
 * Runs the aiming reticle of a zoomed weapon view, from stick input to HUD sprites. Aim turns the
 * stick into yaw and pitch, and Update advances the mode, the zoom blend and the fade, passes the
 * zoom and a far aim point to the camera system, sends aim messages and sets the colours.
 * DrawPrecisionReticle then places the reticle and laser matrices for the current camera and
 * projects them into sprites. Both stages work on the one cursor from Get, and an alpha of 0 in a
 * colour is what suppresses its sprite. Init has to run first, as it fills the icon table.
 */
#include "hud/precision_cursor.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_actor.h"
#include "ai/threat_list.h"
#include "app/cheat_codes.h"
#include "app/game_state.h"
#include "cinematics/camera_system.h"
#include "core/debug/call_trace.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_settings.h"
#include "hud/hud_sprite.h"
#include "hud/hud_state_machine.h"
#include "input/precision_shot.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "rules/side_relations.h"
#include "world/core.h"
#include "world/weapon_record.h"

namespace {

// The reticle size when the weapon index has no record.
constexpr float kNoRecordReticleSize = 0.03f;
// The zoom rate without a usable cycle time: the blend goes from 0 to 1 in 1 / 0.4 = 2.5 units of
// step.
constexpr float kNoRecordZoomRate = 0.4f;
// How close to the aim a target must lie for the laser dot to mark it.
constexpr float kLaserAimCosine = 0.98f;
// Where the dot of a weapon that fires no bullets floats along the aim.
constexpr float kLaserLauncherReach = 75.0f;

// The dead zone of the precision stick: at most 0.5 counts as 0, beyond it
// the live range is stretched back to 0..1.
float LiveAxis(float value) {
  // Subtracting the 0.5 below keeps the output continuous at the edge of the dead zone: 0.75 gives
  // 0.5, -1 gives -1.
  if (std::fabs(value) <= 0.5f) return 0.0f;
  return (value - (value < 0.0f ? -0.5f : 0.5f)) * 2.0f;
}

uint32_t ScaledAlpha(uint32_t colour, float factor) {
  // The product is truncated and capped at 255, so a factor above 1 cannot spill out of the alpha
  // byte: alpha 128 at 0.5 gives 64. The colour bits stay as they are.
  const auto a = static_cast<uint32_t>(static_cast<float>(colour >> 24) * factor);
  return (colour & 0x00FFFFFFu) | std::min(a, 255u) << 24;
}

Vector4 CameraPosition() {
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  // Without a renderer or camera the aim starts at the origin, so the matrices can still be built.
  if (camera == nullptr) return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
  return Vector4{camera->eye.x, camera->eye.y, camera->eye.z, 1.0f};
}

}  // namespace

CPrecisionCursor& CPrecisionCursor::Get() {
  static CPrecisionCursor cursor;
  return cursor;
}

void CPrecisionCursor::Clear() {
  last_sent = Vector3{0.0f, 0.0f, 0.0f};
  options = 0;
  zoom_blend = 0.0f;
  mode = kIdle;
  timeout_timer = final_view_timer = 0.0f;
  yaw = pitch = fade = 0.0f;
  weapon_index = 0;
  for (uint32_t& icon : icons) icon = 0;
  reticle_icon = 0;
  aim = *Mat4Identity();
  reticle = *Mat4Identity();
  laser = *Mat4Identity();
  distance = 1.0f;
  shown = 0;
  reticle_colour = occluded_colour = laser_colour = 0;
}

void CPrecisionCursor::Init() {
  TraceCall("CPrecisionCursor::Init");
  // Clear also zeroes the icons, so it must come before the loop. Entry 0 and the entries without
  // a record stay 0, which the draw replaces by the default icon.
  Clear();
  // One icon a weapon record: its scope overlay, or the default sniping icon.
  for (int32_t index = 1; index < kIconCount; ++index) {
    const CWeaponRecord* record = GetWeaponRecord(index);
    if (record == nullptr) continue;
    icons[index] = record->scopeOverlayHash != 0 ? record->scopeOverlayHash : CrcStringConst("HUD_wpn_sniping_01");
  }
}

void CPrecisionCursor::Reset() {
  last_sent = Vector3{0.0f, 0.0f, 0.0f};
  mode = kIdle;
  weapon_index = 0;
  // Matches weapon index 0. SetWeaponIndex returns early for an unchanged index, so the index and
  // the icon have to be reset together.
  reticle_icon = icons[0];
  timeout_timer = 0.0f;
  zoom_blend = 0.0f;
  final_view_timer = 0.0f;
  yaw = pitch = fade = 0.0f;
  // Only these two bits are dropped; the other option bits, the icon table and the shown flag
  // outlive a reset.
  options &= static_cast<uint8_t>(~(kNoTimeout | kShotSent));
}

void CPrecisionCursor::SetAimFromDirection(const float d[3]) {
  // The inverse of GetAimDirection; the length of d cancels out. (0, 0, 2) gives yaw pi/2 and
  // pitch 0, which reads back as (0, 0, 1). The pitch is not clamped here, only by a live stick in
  // Aim.
  yaw = std::atan2(d[2], d[0]);
  pitch = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
}

Vector3 CPrecisionCursor::GetAimDirection() const {
  return Vector3{std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)};
}

void CPrecisionCursor::SetWeaponIndex(int32_t index) {
  if (index == weapon_index) return;
  weapon_index = index;
  // An index outside the table is still stored, but gets icon 0 instead of a read past the array.
  reticle_icon = index >= 0 && index < kIconCount ? icons[index] : 0;
}

// What the cursor reads of the weapon records, under the records' names:
// the zoom time is the cycle time, the zoom value and the reticle size are
// the scope value (one field, 0.03 in every built-in record, set again by a
// level's weapon chunk), the icon is the scope overlay, the projectile kind
// is the launch kind (0 for a weapon that fires bullets) and the lock-on
// flag is the weapon's own laser: a weapon that marks its target itself
// shows the reticle locked and needs no laser dot of the HUD's.
float CPrecisionCursor::GetReticleSize() const {
  const CWeaponRecord* record = GetWeaponRecord(weapon_index);
  return record != nullptr ? record->hudScopeValue : kNoRecordReticleSize;
}

bool CPrecisionCursor::WeaponLocksOn() const {
  const CWeaponRecord* record = GetWeaponRecord(weapon_index);
  return record != nullptr && record->hasLaser != 0;
}

float CPrecisionCursor::GetZoomRate() const {
  const CWeaponRecord* record = GetWeaponRecord(weapon_index);
  // The limit keeps a zero or tiny cycle time out of the division. A cycle time of 2 gives a rate
  // of 0.5.
  if (record != nullptr && record->cycleTime > 0.0001f) return 1.0f / record->cycleTime;
  return kNoRecordZoomRate;
}

float CPrecisionCursor::WeaponZoomValue() const {
  const CWeaponRecord* record = GetWeaponRecord(weapon_index);
  // The same field as the reticle size, but with 0 instead of 0.03 when there is no record.
  return record != nullptr ? record->hudScopeValue : 0.0f;
}

float CPrecisionCursor::ZoomTarget(float weapon_zoom) { return CPrecisionCamera::ZoomLimit(weapon_zoom); }

void CPrecisionCursor::RebuildAim() {
  const Vector3 d = GetAimDirection();
  const Vector4 forward{d.x, d.y, d.z, 0.0f};
  const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
  const Vector4 position = CameraPosition();
  // PlaceSprites relies on this layout: the aim direction in the first row and the camera position
  // in m[12] to m[14].
  MatrixFromDirection(&aim, &forward, &up, &position);
}

void CPrecisionCursor::Aim(float stick_x, float stick_y, float step) {
  const float x = LiveAxis(stick_x), y = LiveAxis(stick_y);
  if (x == 0.0f && y == 0.0f) {
    // The camera may have moved though the stick has not, so the matrix is rebuilt even without
    // input.
    RebuildAim();
    return;
  }
  const float zoom = CCameraSystem::Get().Shown().zoom;
  // Turning slows as the shown zoom grows: at zoom 1 f is 1, at zoom 9.8 it is about 3.99, so the
  // same stick turns the aim about a quarter as fast.
  const float f = 1.0f + 3.0f * 0.11337869f * (zoom - 1.0f);
  yaw += (1.0f / f) * x * step;
  // Wraps the yaw into one turn from 0; floor handles negative angles too, so -0.5 becomes about
  // 5.78.
  yaw = yaw - std::floor(yaw / kTwoPi) * kTwoPi;
  pitch = std::clamp(pitch + (1.0f / f) * y * step, kPitchLow, kPitchHigh);
  // Moving the aim costs the lock: kAimed drops back to kZooming and the blend shrinks. Update
  // grows it at GetZoomRate, so adding that rate here leaves a net loss of PrecisionGrowthSpeed
  // when both run with the same step. A setting of 0.0001 or less turns this off.
  if (HUDSettings.PrecisionGrowthSpeed > 0.0001f) {
    if (mode == kAimed) mode = kZooming;
    MoveTowards(&zoom_blend, 0.0f, GetZoomRate() + HUDSettings.PrecisionGrowthSpeed, step);
  }
  RebuildAim();
}

bool CPrecisionCursor::TimeoutStep(float step) {
  // While paused or with cheat 2 active, both the timer and the fade stand still.
  if (CGameState::Get().IsPaused() || CCheatCodeManager::Get().IsCheatActive(2)) return false;
  timeout_timer += step;
  if (timeout_timer >= HUDSettings.PrecisionTimeout) {
    CHUDStateMachine::Get().SetInactive();
    return true;
  }
  const float fade_time = HUDSettings.PrecisionTimeoutFadeTime;
  // The target stays 1 until the last fade_time before the time-out, then falls linearly: with a
  // time-out of 10 and a fade time of 2, a timer of 9 gives 0.5. A fade time of 0 or less takes
  // the first branch and so never divides.
  const float target = timeout_timer <= HUDSettings.PrecisionTimeout - fade_time || fade_time <= 0.0f
                           ? 1.0f
                           : (HUDSettings.PrecisionTimeout - timeout_timer) / fade_time;
  MoveTowards(&fade, target, kFadeRate, step);
  return false;
}

void CPrecisionCursor::Update(float step) {
  // A blocked HUD ends the aiming before the mode is looked at, so the rest of this update takes
  // the hidden path.
  if (shown != 0 && CHUDController::Get().blocked != 0) {
    Hide();
    mode = kIdle;
    CHUDStateMachine::Get().SetInactive();
  }
  RebuildAim();
  if (shown == 0) {
    fade = 0.0f;
  } else {
    switch (mode) {
      case kRaising: {
        CCore* unit = CHUDController::Get().ControlledUnit();
        const CAIActor* soldier = unit != nullptr ? unit->GetAISoldier() : nullptr;
        // Without a unit or soldier the mode stays kRaising; the fade-in runs regardless.
        if (soldier != nullptr && soldier->IsReady(0)) mode = kZooming;
        MoveTowards(&fade, 1.0f, kFadeRate, step);
        break;
      }
      case kZooming:
      case kAimed:
        // Reaching full zoom goes on to the time-out in the same update. While still zooming, the
        // break below leaves both the fade and the time-out timer untouched.
        if (mode == kZooming && MoveTowards(&zoom_blend, 1.0f, GetZoomRate(), step)) mode = kAimed;
        if (mode != kAimed) break;
        if ((options & kNoTimeout) == 0) {
          // The time-out ends the whole update: no aim message after it.
          if (TimeoutStep(step)) return;
        } else {
          MoveTowards(&fade, 1.0f, kFadeRate, step);
        }
        break;
      case kFired:
        MoveTowards(&fade, 0.0f, kFadeRate, step);
        final_view_timer += step;
        // Leaving here also skips the colour update, so the colours keep their last values.
        if (final_view_timer > HUDSettings.PrecisionFinalViewTimeout) {
          CHUDStateMachine::Get().SetInactive();
          return;
        }
        break;
      default:
        break;
    }
    // The camera zooms with the animation, toward the zoom value it was
    // entered with.
    CCameraSystem::Get().precision.SetZoomProgress(zoom_blend);
    const Vector3 direction = GetAimDirection();
    // All zeros means no direction recorded yet; a real aim direction has length 1. The first one
    // is only stored, not sent.
    if (last_sent.x == 0.0f && last_sent.y == 0.0f && last_sent.z == 0.0f) {
      last_sent = direction;
    } else if ((CClock::GetGameClock().GetTotal() / 33) % 10 == 0 && (options & kShotSent) == 0 &&
               (direction.x != last_sent.x || direction.y != last_sent.y || direction.z != last_sent.z)) {
      last_sent = direction;
      ++aim_messages;
      // Messages are limited to a changed direction in one slice of 33 clock units out of 330:
      // totals 3300 to 3332 pass, 3333 does not. After kShotSent none go out until Show, Hide or
      // Reset clears it.
      RequestPrecisionShot(1, direction);
    }
    CCameraSystem& cameras = CCameraSystem::Get();
    // The aim point lies 10000 units from the aim matrix's position along the direction.
    cameras.aim_point = Vector3{aim.m[12] + direction.x * 10000.0f, aim.m[13] + direction.y * 10000.0f,
                                aim.m[14] + direction.z * 10000.0f};
    cameras.mode_flags |= CCameraSystem::kAimPointValid;
  }
  const uint32_t base =
      mode == kAimed || WeaponLocksOn() ? HUDSettings.PrecisionLockOnColor : HUDSettings.PrecisionInitialColor;
  // The colours are set for a hidden cursor too; its fade of 0 gives them alpha 0.
  reticle_colour = ScaledAlpha(base, fade);
  occluded_colour = ScaledAlpha(HUDSettings.PrecisionOccludedColor, fade);
  // The dot needs full zoom and a difficulty other than kHard; otherwise the colour keeps its red,
  // green and blue with alpha 0.
  laser_colour = mode == kAimed && CSideRelations::Get().difficulty != CSideRelations::kHard
                     ? ScaledAlpha(HUDSettings.PrecisionLaserDotColor, fade)
                     : (HUDSettings.PrecisionLaserDotColor & 0x00FFFFFFu);
}

void CPrecisionCursor::PlaceSprites() {
  // Rebuilt at the draw to pick up the camera's present position.
  RebuildAim();
  reticle = aim;
  // Scaling by the distance keeps the size on screen steady: size 0.03 gives 0.03 at distance 1
  // and 0.06 at distance 2.
  const float scale = distance * GetReticleSize();
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) reticle.m[row * 4 + c] *= scale;
  // The offset reads the rows of aim, since those of reticle are already scaled.
  reticle.m[12] = aim.m[12] + aim.m[0] * distance;
  reticle.m[13] = aim.m[13] + aim.m[1] * distance;
  reticle.m[14] = aim.m[14] + aim.m[2] * distance;
  ++reticles_placed;
  PlaceLaserDot();
}

void CPrecisionCursor::PlaceLaserDot() {
  if (mode != kAimed || (laser_colour >> 24) == 0) return;
  const float zoom = CCameraSystem::Get().precision.zoom;
  // Enlarges the dot below zoom 9.8 and never shrinks it: zoom 4.9 gives 2, zoom 19.6 gives 1. A
  // zoom of 0 or less gives 1 without dividing.
  const float zoom_scale = std::max(zoom > 0.0f ? 9.8f / zoom : 1.0f, 1.0f);
  // A weapon without a record marks nothing; one that locks on marks its
  // target itself.
  const CWeaponRecord* record = GetWeaponRecord(weapon_index);
  if (record == nullptr || WeaponLocksOn()) {
    // Clearing the alpha hides the dot until the next Update computes the colour again.
    laser_colour &= 0x00FFFFFFu;
    return;
  }
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  // Taking the camera's own axes turns the dot to face the view.
  laser = camera != nullptr ? camera->world : *Mat4Identity();
  const Vector4 eye4 = CameraPosition();
  const Vector3 eye{eye4.x, eye4.y, eye4.z};
  const Vector3 direction = GetAimDirection();
  Vector3 at{0.0f, 0.0f, 0.0f};
  float reach = 0.0f;
  if (record->launchKind == 0) {
    // Bullets: the soldier's best target along the aim, when it is usable
    // and its unit is not out of action.
    CCore* unit = CHUDController::Get().ControlledUnit();
    CAIActor* soldier = unit != nullptr ? unit->GetAISoldier() : nullptr;
    CAIThreatEntry* target =
        soldier != nullptr ? soldier->threat_list.FindBestTarget(kLaserAimCosine, &direction, &eye, true, true)
                           : nullptr;
    const CAIActor* target_actor = target != nullptr ? target->TargetActor() : nullptr;
    if (target == nullptr || !target->IsUsable() || target_actor == nullptr || target_actor->IsOutOfAction()) {
      laser_colour &= 0x00FFFFFFu;
      return;
    }
    const float dx = target->position.x - eye.x, dy = target->position.y - eye.y, dz = target->position.z - eye.z;
    reach = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The dot sits 0.65 below the target's position, while the reach is measured to the position
    // itself.
    at = Vector3{target->position.x, target->position.y - 0.65f, target->position.z};
  } else {
    reach = kLaserLauncherReach;
    at = Vector3{eye.x + direction.x * reach, eye.y + direction.y * reach, eye.z + direction.z * reach};
  }
  // Growing with the reach offsets the shrinking by perspective, so near and far dots look alike
  // in size.
  const float scale = reach * HUDSettings.PrecisionLaserDotSize * zoom_scale;
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) laser.m[row * 4 + c] *= scale;
  laser.m[12] = at.x;
  laser.m[13] = at.y;
  laser.m[14] = at.z;
  ++lasers_placed;
}

void CPrecisionCursor::Show() {
  shown = 1;
  options &= static_cast<uint8_t>(~kShotSent);
}

void CPrecisionCursor::Hide() {
  shown = 0;
  options &= static_cast<uint8_t>(~kShotSent);
}

namespace {

// The laser dot at its point on the screen, while it has an alpha.
void DrawLaserDot(CPrecisionCursor& cursor) {
  if ((cursor.laser_colour >> 24) == 0) return;
  const Vector3 centre{cursor.laser.m[12], cursor.laser.m[13], cursor.laser.m[14]};
  const Vector3 edge{centre.x + cursor.laser.m[8], centre.y + cursor.laser.m[9], centre.z + cursor.laser.m[10]};
  float at[2] = {0.0f, 0.0f}, side[2] = {0.0f, 0.0f};
  // Both points must project, or there is no radius to measure.
  if (!ProjectToScreen(centre, at) || !ProjectToScreen(edge, side)) return;
  float w = 0.0f, h = 0.0f;
  HUDScreenSize(&w, &h);
  // The projected length of the scaled third row is the radius in pixels, at least 2 so a far dot
  // stays visible.
  const float radius = std::max(std::hypot(side[0] - at[0], side[1] - at[1]), 2.0f);
  HUDSprite sprite(CrcStringConst("HUD_PRIORITYTARGET"));
  sprite.x = at[0] / w;
  sprite.y = at[1] / h;
  // Sprite sizes are screen fractions: a radius of 16 on a width of 640 gives 0.05.
  sprite.width = 2.0f * radius / w;
  sprite.height = 2.0f * radius / h;
  sprite.colour = cursor.laser_colour;
  sprite.flags = HUDSprite::kCentreX | HUDSprite::kCentreY;
  if (sprite.Draw()) ++cursor.lasers_drawn;
}

}  // namespace

bool DrawPrecisionReticle() {
  CPrecisionCursor& cursor = CPrecisionCursor::Get();
  if (cursor.shown == 0) return false;
  // Placing comes before the alpha test and the projection, which read the matrices and may find
  // the laser's alpha cleared.
  cursor.PlaceSprites();
  if ((cursor.reticle_colour >> 24) == 0) return false;
  const Vector3 centre{cursor.reticle.m[12], cursor.reticle.m[13], cursor.reticle.m[14]};
  // The reticle's side row reaches its edge.
  const Vector3 edge{centre.x + cursor.reticle.m[8], centre.y + cursor.reticle.m[9], centre.z + cursor.reticle.m[10]};
  float at[2] = {0.0f, 0.0f}, side[2] = {0.0f, 0.0f};
  if (!ProjectToScreen(centre, at) || !ProjectToScreen(edge, side)) return false;
  float w = 0.0f, h = 0.0f;
  HUDScreenSize(&w, &h);
  const float radius = std::max(std::hypot(side[0] - at[0], side[1] - at[1]), 4.0f);
  HUDSprite sprite(cursor.reticle_icon != 0 ? cursor.reticle_icon : CrcStringConst("HUD_wpn_sniping_01"));
  sprite.x = at[0] / w;
  sprite.y = at[1] / h;
  sprite.width = 2.0f * radius / w;
  sprite.height = 2.0f * radius / h;
  sprite.colour = cursor.reticle_colour;
  sprite.flags = HUDSprite::kCentreX | HUDSprite::kCentreY;
  if (!sprite.Draw()) return false;
  ++cursor.reticles_drawn;
  // Drawn after the reticle, and only when the reticle itself was drawn.
  DrawLaserDot(cursor);
  return true;
}
