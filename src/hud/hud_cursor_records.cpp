#include "hud/hud_cursor_records.h"

#include <new>

#include "core/debug/call_trace.h"
#include "core/memory/mem_alloc.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_settings.h"
#include "hud/hud_state_machine.h"

RadarSelectDisable RadarSelectDisableFlags;

CRadar& CRadar::Get() {
  static CRadar radar;
  return radar;
}

void CRadar::FreeLevelArrays() {
  if (widgets != nullptr) {
    for (int32_t i = 0; i < widget_capacity; ++i) widgets[i].~CHUDWidget();
    MemFree(widgets);
  }
  widgets = nullptr;
  widget_capacity = 0;
  widgets_used = 0;
  MemFree(spawn_points);
  spawn_points = nullptr;
  spawn_capacity = 0;
  spawn_count = 0;
  candidate_count = 0;
  selected_candidate = -1;
}

void CRadar::Reset() {
  FreeLevelArrays();
  world_radius = HUDSettings.RadarWorldRadiusMin;
  centre = Vector3{0.0f, 0.0f, 0.0f};
  up_axis = Vector3{1.0f, 0.0f, 0.0f};
  right_axis = Vector3{0.0f, 0.0f, 1.0f};
  scale_x = scale_y = 0.0f;
  origin_vehicle = nullptr;
  selected_team = 0;
  selected_vehicle = nullptr;
  selected_spawn_point = 0;
  shown = displayed = stick_armed = pulse_rising = zoomed_in = 0;
  script_flags[0] = script_flags[1] = 0;
  fade = pulse = open_delay = 0.0f;
  cursor_input[0] = cursor_input[1] = 0.0f;
  repeat_delay = 0.0f;
  centre_velocity = Vector3{0.0f, 0.0f, 0.0f};
  hotspot_count = 0;
  for (RadarHotspot& hotspot : hotspots) hotspot = RadarHotspot();
  mode = kUnitMode;
  spawn_blocked = 0;
  blocked_time = 0.0f;
  heading[0] = action[0] = call_in[0] = 0;
}

void CRadar::Init() {
  TraceCall("CRadar::Init");
  // A restart runs the level start again without a teardown.
  FreeLevelArrays();
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  backdrop.Clear();
  backdrop.SetIcon(35);
  // Shown, but linked only for the frames the radar draws.
  backdrop.element.flags = (backdrop.element.flags | hud_element_flag::kShown) & ~hud_element_flag::kPersistent;
  backdrop.element.alignment = hud_align::kCentred;
  backdrop.element.x = width * 0.5f;
  backdrop.element.y = height * 0.5f;
  backdrop.element.width = width;
  backdrop.element.height = width;
  backdrop.element.colour = 0x00FFFFFFu;
  backdrop.element.flags |= hud_element_flag::kSecondMaterial;
  const int32_t positions = CountSpawnPositions();
  spawn_capacity = positions;
  spawn_points = positions > 0 ? static_cast<RadarSpawnPoint*>(MemAlloc(sizeof(RadarSpawnPoint) * positions)) : nullptr;
  for (int32_t i = 0; i < positions; ++i) new (&spawn_points[i]) RadarSpawnPoint();
  spawn_count = 0;
  widget_capacity = positions + kExtraWidgets;
  widgets = static_cast<CHUDWidget*>(MemAlloc(sizeof(CHUDWidget) * widget_capacity));
  for (int32_t i = 0; i < widget_capacity; ++i) new (&widgets[i]) CHUDWidget();
  widgets_used = 0;
  cursor_input[0] = cursor_input[1] = 0.0f;
  hotspot_count = 0;
  selected_spawn_point = 0;
  for (RadarHotspot& hotspot : hotspots) hotspot = RadarHotspot();
  spawn_blocked = 0;
  blocked_time = 0.0f;
}

void CRadar::Shutdown() {
  TraceCall("CRadar::Shutdown");
  backdrop.Clear();
  FreeLevelArrays();
  spawn_blocked = 0;
  blocked_time = 0.0f;
  Reset();
}

uint8_t& CharacterFadeOverride() {
  static uint8_t flag = 0;
  return flag;
}


float CHUDController::GetRadarBlock() const {
  if (report_cooldowns[0] > 0.0f || report_cooldowns[1] > 0.0f) return 1.0f;
  const CHUDStateMachine& machine = CHUDStateMachine::Get();
  if (machine.Current() == &machine.gps && ControlledUnit() == nullptr) return 1.0f;
  return 0.0f;
}
