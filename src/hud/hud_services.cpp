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

void CCursorInfo::Init() {
  TraceCall("CCursorInfo::Init");
  NoteStandIn("CCursorInfo::Init");
}

void CCursorInfo::Draw(const VornCamera*) {
  TraceCall("CCursorInfo::Draw");
  NoteStandIn("CCursorInfo::Draw");
}
