#include "hud/objective_markers.h"

#include "app/level/package_contents.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "render/scene_node.h"

CObjectiveMarkers& CObjectiveMarkers::Get() {
  static CObjectiveMarkers markers;
  return markers;
}

void CObjectiveMarkers::Init() {
  Release();
  ++inits;
  icon_ = AttachNamedTemplate(nullptr, CrcStringConst("UI_objective_icon"), false);
  if (icon_ == nullptr) LOG_INFO("hud", "objective marker: the level has no \"UI_objective_icon\" mesh");
}

void CObjectiveMarkers::Release() {
  if (icon_ != nullptr) icon_->Release();
  icon_ = nullptr;
}
