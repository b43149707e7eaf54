#include "hud/hud_services.h"

#include <cmath>

#include "app/game_status.h"
#include "foundation/level/package_format.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_console.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_draw.h"
#include "hud/hud_settings.h"
#include "hud/hud_sprite.h"
#include "hud/hud_state_machine.h"
#include "core/debug/stand_in.h"
#include "render/renderer.h"

float HUDWidgetTimers[kHUDWidgetTimers] = {};

void ReleaseHUDDrawMaterial() {
  TraceCall("ReleaseHUDDrawMaterial");
  ReleaseHUDPanelMaterial();
}
void ReleaseWidgetLayerMaterial() {
  TraceCall("ReleaseWidgetLayerMaterial");
  ReleaseHUDIconMaterials();
  ReleaseHUDTriangleMaterials();
}

void CContactTracker::UpdateContactStatusLabel(uint32_t, float) {
  TraceCall("CContactTracker::UpdateContactStatusLabel");
  NoteStandIn("CContactTracker::UpdateContactStatusLabel");
  ++label_updates;
}

CGPSMap& CGPSMap::Get() {
  static CGPSMap map;
  return map;
}
void CGPSMap::DrawViews(const VornCamera*) {
  TraceCall("CGPSMap::DrawViews");
  NoteStandIn("CGPSMap::DrawViews");
}
void CGPSMap::ClearLists() {
  TraceCall("CGPSMap::ClearLists");
  entries[0] = entries[1] = 0;
  // The next level's map box, if it has one, sets the frame again.
  ResetFrame();
}

CCursorInfo& CCursorInfo::Get() {
  static CCursorInfo info;
  return info;
}
void ReleaseCursorInfo() {
  TraceCall("ReleaseCursorInfo");
  NoteStandIn("ReleaseCursorInfo");
}

void CCursorDisplay::Update(float) {
  TraceCall("CCursorDisplay::Update");
  NoteStandIn("CCursorDisplay::Update");
}

namespace {
class CGameReplayManager final : public CReplayManager {};
}  // namespace

CReplayManager& CReplayManager::Get() {
  static CGameReplayManager manager;
  return manager;
}
void CReplayManager::Update(float) {
  TraceCall("CReplayManager::Update");
  NoteStandIn("CReplayManager::Update");
}
void CReplayManager::Draw(const VornCamera*) {
  TraceCall("CReplayManager::Draw");
  NoteStandIn("CReplayManager::Draw");
}
void CReplayManager::SetPaused(bool pause) {
  paused = pause ? 1 : 0;
  CGameStatus::Get().user_pause_request = paused;
}
void CReplayManager::Teardown() {
  TraceCall("CReplayManager::Teardown");
  NoteStandIn("CReplayManager::Teardown");
}

CHUDMarkers& CHUDMarkers::Get() {
  static CHUDMarkers markers;
  return markers;
}
void CHUDMarkers::ReleaseMaterial() {
  TraceCall("CHUDMarkers::ReleaseMaterial");
  NoteStandIn("CHUDMarkers::ReleaseMaterial");
}

CHUDTextFrame& CHUDTextFrame::Get() {
  static CHUDTextFrame frame;
  return frame;
}
void CHUDTextFrame::SetTextKey(uint32_t key_hash) {
  TraceCall("CHUDTextFrame::SetText");
  NoteStandIn("CHUDTextFrame::SetText");
  shown_key = key_hash;
}

uint8_t HUDDisplayFlag = 0;


CHUDIndicators& CHUDIndicators::Get() {
  static CHUDIndicators indicators;
  return indicators;
}
void CHUDIndicators::Load(const char*) {
  TraceCall("CHUDIndicators::Load");
  NoteStandIn("CHUDIndicators::Load");
  ++loaded;
}

void CGPSMap::AddBoxTrigger(const uint8_t* record, uint32_t length) {
  TraceCall("CGPSMap::AddBoxTrigger");
  // The box's matrix (16 floats), then its name, a word and its two half
  // sizes.
  constexpr uint32_t kHalfSizes = 72;
  if (record == nullptr || length < kHalfSizes + 8) {
    LOG_WARN(logcat::kApp, "GPS map box refused: %u bytes of the %u its fields need", length, kHalfSizes + 8);
    return;
  }
  float m[16];
  for (uint32_t i = 0; i < 16; ++i) m[i] = LoadLEF32(record + 4 * i);
  const float half0 = LoadLEF32(record + kHalfSizes), half2 = LoadLEF32(record + kHalfSizes + 4);
  bool finite = std::isfinite(half0) && std::isfinite(half2);
  for (float v : m) finite = finite && std::isfinite(v);
  if (!finite) {
    LOG_WARN(logcat::kApp, "GPS map box refused: a number of its frame is not finite");
    return;
  }
  axes[0] = Vector3{-m[8], 0.0f, -m[10]};
  axes[1] = Vector3{m[0], 0.0f, m[2]};
  centre = Vector3{m[12], 0.0f, m[14]};
  half_extents = Vector3{half0, 0.0f, half2};
  ++entries[1];
  LOG_INFO(logcat::kApp, "GPS map frame: centre (%g, %g), half extents %g x %g", static_cast<double>(centre.x),
           static_cast<double>(centre.z), static_cast<double>(half0), static_cast<double>(half2));
}

void CGPSMap::ResetFrame() {
  axes[0] = Vector3{1.0f, 0.0f, 0.0f};
  axes[1] = Vector3{0.0f, 0.0f, 1.0f};
  centre = Vector3{0.0f, 0.0f, 0.0f};
  half_extents = Vector3{200.0f, 0.0f, 200.0f};
}

void CCursorInfo::Init() {
  TraceCall("CCursorInfo::Init");
  NoteStandIn("CCursorInfo::Init");
}

void CCursorInfo::Draw(const VornCamera*) {
  TraceCall("CCursorInfo::Draw");
  NoteStandIn("CCursorInfo::Draw");
}
