/*
 * Shows spinning icons over the casualty-evacuation drops of the controlled unit's faction and
 * projects decals onto the ground at a drop. Three markers and their models live in one static
 * set: loading fills it, DrawMarkers borrows from it for each drop it shows, and releasing empties
 * it. CasevacMarkerKind picks the marker and CasevacMarkerPoseAt its height, scale and alpha, so
 * one marker is posed and drawn again for the next drop of its kind.
 */
#include "rules/casevac_markers.h"

#include <cmath>

#include "ai/ai_actor.h"
#include "app/level/package_contents.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "effects/impacts/decal_manager.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/world_marker.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "world/core.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
// The icons' templates: supplies and medical help, supplies only, medical
// help only.
constexpr const char* kIconNames[3] = {"UI_casevac", "UI_Casevac_Ammo", "UI_Casevac_Health"};
constexpr float kSpinSpeed = 0.7f;
// The ground decal: projected from this far above the drop to as far below.
constexpr float kDecalLift = 1.0f;
constexpr float kDecalDepth = 0.1f;

// Index i means the same icon here, in kIconNames and in CasevacMarkerKind's answer. The
// references in models belong to the set, apart from those the markers hold.
struct CasevacMarkerSet {
  CWorldMarker markers[3];
  VornObject* models[3] = {nullptr, nullptr, nullptr};
};

CasevacMarkerSet& Markers() {
  static CasevacMarkerSet set;
  return set;
}

}  // namespace

CasevacMarkerPose CasevacMarkerPoseAt(float phase, float size_factor, float bubble_offset) {
  const float p = phase < 0.0f ? 0.0f : (phase > 1.0f ? 1.0f : phase);
  // Only the phase is limited; the size goes in as given. At phase 0.5 and size 1, a is 0.5, so s
  // is about 0.707 and alpha 0.1125; a bubble offset of 0.5 then gives a lift of about 1.06.
  const float a = p * size_factor;
  CasevacMarkerPose pose;
  pose.s = std::sin(a * kHalfPi);
  pose.alpha = a * a * 0.45f;
  pose.lift = (bubble_offset + 1.0f) * pose.s;
  return pose;
}

void SetCasevacMarkerModels(VornObject* both, VornObject* supplied, VornObject* live) {
  // Gives back the previous references before the pointers are overwritten; without it a second
  // load would leak the first models.
  ReleaseCasevacMarkers();
  CasevacMarkerSet& set = Markers();
  VornObject* models[3] = {both, supplied, live};
  for (int i = 0; i < 3; ++i) {
    set.models[i] = models[i];
    set.markers[i].SetModel(models[i]);
    set.markers[i].SetSpin(0.0f, 1.0f, 0.0f, kSpinSpeed);
  }
}

int LoadCasevacMarkerModels() {
  VornObject* models[3] = {nullptr, nullptr, nullptr};
  int found = 0;
  for (int i = 0; i < 3; ++i) {
    models[i] = AttachNamedTemplate(nullptr, CrcString(0, kIconNames[i]), false);
    if (models[i] != nullptr) {
      ++found;
    } else {
      LOG_INFO(logcat::kApp, "casualty-evacuation markers: the level has no \"%s\" icon", kIconNames[i]);
    }
  }
  SetCasevacMarkerModels(models[0], models[1], models[2]);
  return found;
}

void ReleaseCasevacMarkers() {
  CasevacMarkerSet& set = Markers();
  for (int i = 0; i < 3; ++i) {
    set.markers[i].Reset();
    if (set.models[i] != nullptr) set.models[i]->Release();
    // Cleared so that a repeated release does not give the same reference back twice.
    set.models[i] = nullptr;
  }
}

void AdvanceCasevacMarkers(float seconds) {
  for (CWorldMarker& marker : Markers().markers) marker.Update(seconds);
}

// An index outside 0 to 2 is limited, so CasevacMarkerKind's -1 would answer marker 0; test for it
// first.
const CWorldMarker& CasevacMarker(int which) { return Markers().markers[which < 0 ? 0 : (which > 2 ? 2 : which)]; }

const VornObject* CasevacMarkerModel(int which) { return Markers().models[which < 0 ? 0 : (which > 2 ? 2 : which)]; }

int CasevacMarkerKind(const CCasevacDrop& drop) {
  // The supply: the drop's stock by its supplier or prop (or it was listed
  // as supplying); the medical help: a live medic, healing or a vehicle.
  const bool supplied = drop.resupplies != 0 && drop.CanSupply();
  // Either condition is enough for help, while supply needs both of its own. A drop that is listed
  // for both but cannot supply now gives 2.
  const bool help = drop.evacuates != 0 || drop.TakesCasualties();
  if (supplied && help) return 0;
  if (supplied) return 1;
  if (help) return 2;
  return -1;
}

int32_t PutCasevacDropDecal(const CCasevacDrop& drop) {
  const Vector3 from{drop.position.x, drop.position.y + kDecalLift, drop.position.z};
  const Vector3 to{from.x, from.y - 2.0f * kDecalLift, from.z};
  return CDecalManager::Get().PutDecal(CDecalManager::kDropBuffer, from, to, drop.radius, 0, kDecalDepth, false);
}

void RemoveCasevacDropDecal(CCasevacDrop& drop) {
  if (drop.decal_id >= 0) CDecalManager::Get().RemoveDecal(CDecalManager::kDropBuffer, drop.decal_id);
  drop.decal_id = -1;
}

int CCasevacManager::DrawMarkers(float elapsed) {
  // Zeroed before the early returns, so a frame that draws nothing does not keep the last count.
  markers_drawn = 0;
  if (level_active == 0) return 0;
  const CCore* unit = CHUDController::Get().ControlledUnit();
  if (unit == nullptr || unit->GetAIActor() == nullptr) return 0;
  const CFaction* faction = CFactionManager::Get().FindFaction(unit->GetFaction());
  if (faction == nullptr) return 0;
  CasevacMarkerSet& set = Markers();
  int drawn = 0;
  for (int i = 0; i < drop_count; ++i) {
    const CCasevacDrop& drop = drops[i];
    if (drop.faction != faction->name) continue;
    const CasevacMarkerPose pose = CasevacMarkerPoseAt(marker_phase, drop.size_factor, HUDSettings.BubbleOffset);
    const int which = CasevacMarkerKind(drop);
    if (which < 0) continue;
    CWorldMarker& marker = set.markers[which];
    // The marker holds a reference of its own to the manager's model.
    if (marker.model != set.models[which]) marker.SetModel(set.models[which]);
    marker.SetPosition(drop.position.x, drop.position.y + pose.lift, drop.position.z);
    marker.colour[0] = marker.colour[1] = marker.colour[2] = marker.colour[3] = 1.0f;
    marker.SetAlpha(pose.alpha);
    marker.scale = marker.target_scale = pose.s;
    // A tiny step instead of elapsed: this runs once per drop, so a full step would turn a marker
    // shared by three drops three times as far in one frame.
    marker.Update(0.0001f);
    if (marker.Draw(elapsed)) ++drawn;
    marker.SetSpin(0.0f, 1.0f, 0.0f, kSpinSpeed);
  }
  markers_drawn = drawn;
  return drawn;
}
