#include "hud/hud_services.h"

#include "core/debug/call_trace.h"

float HUDWidgetTimers[kHUDWidgetTimers] = {};

void HUDUpdate(float) { TraceCall("HUDUpdate"); }
void HUDDrawWorldPass(const VornCamera*) { TraceCall("HUDDrawWorldPass"); }
void HUDDrawOverlayPass(const VornCamera*) { TraceCall("HUDDrawOverlayPass"); }
void HUDTeardownLevel() { TraceCall("HUDTeardownLevel"); }
void ReleaseHUDDrawMaterial() { TraceCall("ReleaseHUDDrawMaterial"); }
void ReleaseWidgetLayerMaterial() { TraceCall("ReleaseWidgetLayerMaterial"); }

CHUDController& CHUDController::Get() {
  static CHUDController controller;
  return controller;
}

CTextPanel& CTextPanel::Panel(int index) {
  static CTextPanel panels[kPanels];
  return panels[index >= 0 && index < kPanels ? index : 0];
}
void CTextPanel::Render() { TraceCall("CTextPanel::Render"); }
void CTextPanel::Reset() {
  TraceCall("CTextPanel::Reset");
  lines = 0;
  counters[0] = counters[1] = counters[2] = 0;
}

CContactTracker& CContactTracker::Get() {
  static CContactTracker tracker;
  return tracker;
}
void CContactTracker::UpdateContactStatusLabel(uint32_t, float) {
  TraceCall("CContactTracker::UpdateContactStatusLabel");
  ++label_updates;
}

CGPSMap& CGPSMap::Get() {
  static CGPSMap map;
  return map;
}
void CGPSMap::DrawViews(const VornCamera*) { TraceCall("CGPSMap::DrawViews"); }
void CGPSMap::ClearLists() {
  TraceCall("CGPSMap::ClearLists");
  entries[0] = entries[1] = 0;
}

CCursorInfo& CCursorInfo::Get() {
  static CCursorInfo info;
  return info;
}
void ReleaseCursorInfo() { TraceCall("ReleaseCursorInfo"); }

void CCursorDisplay::Update(float) { TraceCall("CCursorDisplay::Update"); }

namespace {
class CGameReplayManager final : public CReplayManager {};
}  // namespace

CReplayManager& CReplayManager::Get() {
  static CGameReplayManager manager;
  return manager;
}
void CReplayManager::Update(float) { TraceCall("CReplayManager::Update"); }
void CReplayManager::Draw(const VornCamera*) { TraceCall("CReplayManager::Draw"); }
void CReplayManager::Teardown() { TraceCall("CReplayManager::Teardown"); }

CHUDMarkers& CHUDMarkers::Get() {
  static CHUDMarkers markers;
  return markers;
}
void CHUDMarkers::ReleaseMaterial() { TraceCall("CHUDMarkers::ReleaseMaterial"); }

CUnitStatusPanel& CUnitStatusPanel::Get() {
  static CUnitStatusPanel panel;
  return panel;
}
void CUnitStatusPanel::Reset() { TraceCall("CUnitStatusPanel::Reset"); }

CHUDPalette& CHUDPalette::Get() {
  static CHUDPalette palette;
  return palette;
}

CHUDTextBox& CHUDTextBox::Get() {
  static CHUDTextBox box;
  return box;
}

CHUDTint& CHUDTint::Get() {
  static CHUDTint tint;
  return tint;
}

CUnitRoster& CUnitRoster::Get() {
  static CUnitRoster roster;
  return roster;
}

CHUDTextFrame& CHUDTextFrame::Get() {
  static CHUDTextFrame frame;
  return frame;
}
void CHUDTextFrame::SetTextKey(uint32_t key_hash) {
  TraceCall("CHUDTextFrame::SetText");
  shown_key = key_hash;
}

void HUDStateMachineSetInactive() { TraceCall("CHUDStateMachine::SetInactive"); }

uint8_t HUDDisplayFlag = 0;

void CHUDManager::Reset() { TraceCall("CHUDManager::Reset"); }
void CHUDManager::ResetUnits() { TraceCall("CHUDManager::ResetUnits"); }
void CHUDManager::SelectInitialUnit() { TraceCall("CHUDManager::SelectInitialUnit"); }

namespace {
bool g_hud_settings_loaded = false;
}  // namespace
void LoadHUDSettingsOnce() {
  TraceCall("LoadHUDSettingsOnce");
  g_hud_settings_loaded = true;
}
bool HUDSettingsLoaded() { return g_hud_settings_loaded; }

CHUDIndicators& CHUDIndicators::Get() {
  static CHUDIndicators indicators;
  return indicators;
}
void CHUDIndicators::Load(const char*) {
  TraceCall("CHUDIndicators::Load");
  ++loaded;
}

void CGPSMap::AddBoxTrigger(const uint8_t*, uint32_t) {
  TraceCall("CGPSMap::AddBoxTrigger");
  ++entries[1];
}

void CCursorInfo::Init() { TraceCall("CCursorInfo::Init"); }
void CHUDController::Serialize(CBitStream&, int) { TraceCall("CHUDController::Serialize"); }

void CContactTracker::Serialize(CBitStream&, int) { TraceCall("CContactTracker::Serialize"); }
