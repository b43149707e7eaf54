#include "rules/casevac_markers.h"

#include <cmath>

#include "ai/ai_actor.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/world_marker.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "world/core.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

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
  const float a = p * size_factor;
  CasevacMarkerPose pose;
  pose.s = std::sin(a * kHalfPi);
  pose.alpha = a * a * 0.45f;
  pose.lift = (bubble_offset + 1.0f) * pose.s;
  return pose;
}

void SetCasevacMarkerModels(VornObject* both, VornObject* supplied, VornObject* live) {
  CasevacMarkerSet& set = Markers();
  VornObject* models[3] = {both, supplied, live};
  for (int i = 0; i < 3; ++i) {
    set.models[i] = models[i];
    set.markers[i].SetModel(models[i]);
  }
}

void ReleaseCasevacMarkers() {
  CasevacMarkerSet& set = Markers();
  for (int i = 0; i < 3; ++i) {
    set.markers[i].Reset();
    set.models[i] = nullptr;
  }
}

int CCasevacManager::DrawMarkers(float elapsed) {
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
    // Supplied: the drop resupplies; a live unit: it takes casualties away.
    const bool supplied = drop.resupplies != 0, live = drop.evacuates != 0;
    if (!supplied && !live) continue;
    const int which = supplied && live ? 0 : (supplied ? 1 : 2);
    CWorldMarker& marker = set.markers[which];
    // The marker holds a reference of its own to the manager's model.
    if (marker.model != set.models[which]) marker.SetModel(set.models[which]);
    marker.SetPosition(drop.position.x, drop.position.y + pose.lift, drop.position.z);
    marker.colour[0] = marker.colour[1] = marker.colour[2] = marker.colour[3] = 1.0f;
    marker.SetAlpha(pose.alpha);
    marker.scale = marker.target_scale = pose.s;
    marker.Update(0.0001f);
    if (marker.Draw(elapsed)) ++drawn;
    marker.SetSpin(0.0f, 1.0f, 0.0f, 0.7f);
  }
  return drawn;
}
