#include "hud/hud_services.h"

#include "core/debug/call_trace.h"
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
}

CContactTracker& CContactTracker::Get() {
  static CContactTracker tracker;
  return tracker;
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

CUnitStatusPanel& CUnitStatusPanel::Get() {
  static CUnitStatusPanel panel;
  return panel;
}
void CUnitStatusPanel::Reset() {
  TraceCall("CUnitStatusPanel::Reset");
  NoteStandIn("CUnitStatusPanel::Reset");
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

void CGPSMap::AddBoxTrigger(const uint8_t*, uint32_t) {
  TraceCall("CGPSMap::AddBoxTrigger");
  NoteStandIn("CGPSMap::AddBoxTrigger");
  ++entries[1];
}

void CCursorInfo::Init() {
  TraceCall("CCursorInfo::Init");
  NoteStandIn("CCursorInfo::Init");
}

void CCursorInfo::Draw(const VornCamera*) {
  TraceCall("CCursorInfo::Draw");
  NoteStandIn("CCursorInfo::Draw");
}

void CContactTracker::Serialize(CBitStream&, int) {
  TraceCall("CContactTracker::Serialize");
  NoteStandIn("CContactTracker::Serialize");
}
