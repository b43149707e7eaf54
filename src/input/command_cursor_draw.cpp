// The command cursor's drawing: the ring on the ground, whose mesh and
// colour say whether an order may go there, the pointer sweep above it, the
// waypoint rings of the pending path and of the paths teams follow, and the
// hover icons. Drawing reads the cursor; it keeps only the fade values.
#include <algorithm>
#include <cmath>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "cinematics/camera_geometry.h"
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_countdown_timers.h"
#include "hud/hud_settings.h"
#include "input/order_cursors.h"
#include "physics/physics_manager.h"
#include "render/debug_draw.h"
#include "render/renderer.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"
#include "world/core.h"

namespace {
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kTargetBlue = 0x801E1EFFu;  // (30, 30, 255, 128)
constexpr uint32_t kArcColour = 0x00FFFF80u;   // (255, 255, 128)

uint32_t WithAlpha(uint32_t colour, float alpha) {
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
  return (colour & 0x00FFFFFFu) | (a << 24);
}

// The point dropped onto the ground by a ray from above to below it.
Vector3 Dropped(const Vector3& point, float above, float below) {
  const Vector4 a{point.x, point.y + above, point.z, 1.0f};
  const Vector4 b{point.x, point.y - below, point.z, 1.0f};
  RayHit hit;
  hit.request = 0x1;
  return CPhysicsManager::Get().CastRay(&a, &b, &hit, 12, 0) ? hit.point : point;
}
}  // namespace

// A fire team shows its path while it moves along it: the handle still names
// a team whose running action is a team move, in formation or by buddy teams.
bool TeamShowsPath(uint32_t owner) {
  CAITeam* team = CActorHandle::Resolve(owner);
  if (team == nullptr) return false;
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    CAIAction* action = CAIActionManager::Get().Find(team->GetListHead(list));
    if (action != nullptr && !action->IsFinished() && action->AsTeamMoveFormation() != nullptr) return true;
  }
  return team->FindBuddyTeamMoveAction() != nullptr;
}

uint8_t CCommandCursor::PointerArcAlpha(float marker_alpha, int step) {
  int a = static_cast<int>(std::clamp(marker_alpha, 0.0f, 1.0f) * 255.0f);
  const int fall = a / 8;
  return static_cast<uint8_t>(std::max(0, a - fall * step));
}

float CCommandCursor::IconPulse(float seconds) { return (std::cos(seconds * 12.566371f) + 1.0f) * 0.5f; }

void CCommandCursor::Draw(const VornCamera* camera) {
  TraceCall("CCommandCursor::Draw");
  if (camera == nullptr) return;
  ++draws;
  drawn_lines = drawn_waypoints = drawn_formation_slots = 0;
  CopyCameraState();
  const HUDSettingsRecord& s = HUDSettings;
  // The pending path fades in while the cursor is up and out after it.
  if (mode != kCursorOff || path_alpha > 0) {
    const int limit = (mode == kCursorOff || mode == kCursorActive) && on_navigation ? 255 : 128;
    const int step = mode == kCursorOff ? -s.FadeOutSpeed : s.FadeInSpeed;
    path_alpha = static_cast<uint8_t>(std::clamp(static_cast<int>(path_alpha) + step, 0, limit));
    if (on_navigation) DrawPath(pending_path, false);
  }
  if (mode == kCursorActive) ring.position = position;
  ring.scale = ring.target_scale = 1.0f;
  // The ring's look for the controlled unit at the query point; without a
  // unit it keeps its last look.
  const CCore* unit = CHUDController::Get().ControlledUnit();
  bool pointer = false;
  if (unit != nullptr && unit->GetAIActor() != nullptr) {
    const Vector3 at = mode == kCursorActive ? position : ring.position;
    const CGameObject* object = unit->GetAIActor()->GetUnit();
    if (IsInAnyZone(at)) {
      ring.mesh = CrcStringConst(HasExitAreas() ? "UI_endLevel_yes" : "UI_endLevel_no");
      ring.colour = HasExitAreas() ? s.ExitYesColor : s.ExitNoColor;
    } else if (hover_kind != kHoverCasualty && IsInTemporaryNoGo(at, object)) {
      ring.mesh = CrcStringConst("UI_level_no_go");
      ring.colour = kRed;
    } else if (hover_kind != kHoverCasualty && IsInPermanentNoGo(at, object)) {
      ring.mesh = CrcStringConst("UI_endLevel_no");
      ring.colour = kRed;
    } else if (IsInAreaChain(at, object) || IsUnitAtAnyTarget(unit->GetAIActor(), at)) {
      ring.mesh = CrcStringConst("cursor_amber");
      ring.colour = kTargetBlue;
      pointer = true;
    } else {
      ring.mesh = CrcStringConst("cursor_amber");
      ring.colour = s.CursorMeshFgColor;
      pointer = true;
    }
  }
  drawn_ring_mesh = ring.mesh;
  drawn_ring_colour = ring.colour;
  if (ring.alpha >= 1.0f / 256.0f) {
    // The ring in its colour, then again where the scene hides it in the
    // see-through colour.
    const uint32_t colour = WithAlpha(ring.colour, ring.alpha);
    const uint32_t behind =
        WithAlpha(s.CursorMeshBgColor, ring.alpha * static_cast<float>(s.CursorMeshBgColor >> 24) / 255.0f);
    if (!DrawRingMesh(colour, behind)) {
      // A look the level has no mesh for is drawn as the ring's outline.
      const float c = std::cos(ring.spin), sn = std::sin(ring.spin);
      for (int k = 0; k < 12; ++k) {
        const Vector3 a = circle_table[k], b = circle_table[k + 1];
        const Vector3 from = ring.position + Vector3{a.x * c - a.z * sn, 0.05f, a.x * sn + a.z * c} * ring.scale;
        const Vector3 to = ring.position + Vector3{b.x * c - b.z * sn, 0.05f, b.x * sn + b.z * c} * ring.scale;
        CDebugDraw::WorldLine(from, to, colour, false);
        ++drawn_lines;
      }
    }
  }
  if (pointer) {
    pointer_marker.position = ring.position;
    pointer_marker.spin = ring.spin;
    pointer_marker.alpha = ring.alpha;
    DrawPointerMarker();
  }
  // Where the team's members would stand: a ground marker each, in the
  // ring's colour, while the cursor is up.
  if (mode != kCursorOff && ring.alpha >= 1.0f / 256.0f) DrawFormationSlots(WithAlpha(ring.colour, ring.alpha));
  // The team paths: drawn while their fire team follows them; a slot whose
  // team no longer does is freed.
  for (CursorPath& slot : path_slots) {
    if (slot.count == 0) continue;
    if (!TeamShowsPath(slot.owner)) {
      slot.owner = 0;
      slot.count = 0;
      continue;
    }
    DrawPath(slot, true);
  }
}

bool CCommandCursor::DrawRingMesh(uint32_t colour, uint32_t behind) {
  VornObject* instance = RingMesh(ring.mesh);
  CRenderer* renderer = GetRenderer();
  if (instance == nullptr || renderer == nullptr) return false;
  // The ring turns about the up axis by its spin and grows by its scale.
  const float c = std::cos(ring.spin) * ring.scale, sn = std::sin(ring.spin) * ring.scale;
  Matrix44& m = ring_model.transform;
  m = *Mat4Identity();
  m.m[0] = c;
  m.m[2] = sn;
  m.m[5] = ring.scale;
  m.m[8] = -sn;
  m.m[10] = c;
  m.m[12] = ring.position.x;
  m.m[13] = ring.position.y;
  m.m[14] = ring.position.z;
  ring_model.SetModel(instance);
  ring_model.alpha = 1.0f;
  auto tint = [&](uint32_t argb) {
    ring_model.colour[0] = static_cast<float>(argb >> 16 & 0xFFu) / 255.0f;
    ring_model.colour[1] = static_cast<float>(argb >> 8 & 0xFFu) / 255.0f;
    ring_model.colour[2] = static_cast<float>(argb & 0xFFu) / 255.0f;
    ring_model.colour[3] = static_cast<float>(argb >> 24) / 255.0f;
  };
  tint(colour);
  if (!ring_model.Draw(0.0f)) return true;
  ++ring_mesh_draws;
  // The see-through pass: only where the ring lies behind the scene (depth
  // greater) and the stencil holds 0, leaving depth and stencil as they are;
  // the states go back to what they were afterwards. Its colour is not
  // opaque, and a faded draw would also draw the faces turned away, which
  // lie behind the ring's own front and would pass the depth test over
  // open ground: they stay culled (clockwise on the screen, as the ring's
  // own pass culls them).
  struct Held {
    uint32_t index, value;
    bool locked;
    uint32_t kept;
  };
  Held held[] = {{render_state::kDepthTest, 1, false, 0},           {render_state::kDepthWrite, 0, false, 0},
                 {render_state::kDepthFunction, 0x204, false, 0},   {render_state::kStencil, 1, false, 0},
                 {render_state::kStencilFunction, 0x202, false, 0}, {render_state::kStencilReference, 0, false, 0},
                 {render_state::kStencilFail, 0x1E00, false, 0},    {render_state::kStencilDepthFail, 0x1E00, false, 0},
                 {render_state::kStencilPass, 0x1E00, false, 0},    {render_state::kCullMode, 0x900, false, 0}};
  for (Held& h : held) {
    h.locked = renderer->StateLocked(h.index);
    h.kept = h.locked ? renderer->StateValue(h.index) : renderer->WantedState(h.index);
    renderer->LockState(h.index, h.value);
  }
  tint(behind);
  if (ring_model.Draw(0.0f)) ++ring_behind_draws;
  for (const Held& h : held) {
    renderer->UnlockState(h.index);
    if (h.locked) {
      renderer->LockState(h.index, h.kept);
    } else {
      renderer->SetWantedState(h.index, h.kept);
    }
  }
  return true;
}

void CCommandCursor::DrawPath(const CursorPath& path, bool slot_path) {
  if (path.count == 0) return;
  const HUDSettingsRecord& s = HUDSettings;
  const float factor = slot_path ? s.CursorInactiveAlpha : ring.alpha;
  const float radius = s.LiveMarkWidth * 0.5f;
  const int count = std::min<int>(path.count, CursorPath::kPoints);
  // Colours, flags and positions of every point the path holds (five).
  uint32_t colours[CursorPath::kPoints];
  Vector3 points[CursorPath::kPoints];
  for (int i = 0; i < count; ++i) {
    const uint32_t base = path.flags[i] == CursorPath::kLastPoint ? s.LiveMarkTLColor : s.LiveMarkColor;
    colours[i] = WithAlpha(base, factor);
    points[i] = Dropped(path.points[i], 0.5f, 1.5f);
  }
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 12; ++k) {
      CDebugDraw::WorldLine(points[i] + circle_table[k] * radius, points[i] + circle_table[k + 1] * radius,
                            colours[i], false);
      ++drawn_lines;
    }
    ++drawn_waypoints;
  }
}

void CCommandCursor::DrawFormationSlots(uint32_t colour) {
  const float radius = HUDSettings.LiveMarkWidth * 0.5f;
  const uint32_t count = std::min<uint32_t>(formation_slot_count, kFormationSlots);
  for (uint32_t i = 0; i < count; ++i) {
    const Vector3 at = Dropped(formation_slots[i], 0.5f, 1.5f);
    for (int k = 0; k < 12; ++k) {
      CDebugDraw::WorldLine(at + circle_table[k] * radius, at + circle_table[k + 1] * radius, colour, false);
    }
    ++drawn_formation_slots;
  }
}

void CCommandCursor::DrawPointerMarker() {
  if (pointer_marker.alpha < 1.0f / 256.0f) return;
  const HUDSettingsRecord& s = HUDSettings;
  const float c = std::cos(pointer_marker.spin), sn = std::sin(pointer_marker.spin);
  auto frame = [&](const Vector3& v) {
    return pointer_marker.position + Vector3{v.x * c - v.z * sn, v.y, v.x * sn + v.z * c};
  };
  const uint32_t line_colour = WithAlpha(s.CursorMeshFgColor, pointer_marker.alpha);
  CDebugDraw::WorldLine(frame(Vector3{0.0f, 0.0f, 0.0f}), frame(Vector3{0.25f, 1.3f, 0.0f}), line_colour,
                        false);
  ++drawn_lines;
  for (int step = 0; step < 8; ++step) {
    const float a0 = static_cast<float>(step) * 0.2617994f, a1 = static_cast<float>(step + 1) * 0.2617994f;
    const uint32_t colour =
        kArcColour | (static_cast<uint32_t>(PointerArcAlpha(pointer_marker.alpha, step)) << 24);
    CDebugDraw::WorldLine(frame(Vector3{0.25f * std::cos(a0), 1.3f, 0.25f * std::sin(a0)}),
                          frame(Vector3{0.25f * std::cos(a1), 1.3f, 0.25f * std::sin(a1)}), colour, false);
    ++drawn_lines;
  }
}

// The icon table names no meshes, so the icon markers draw nothing; their
// alphas still blink with timer 1 and come back afterwards. Over a script
// hold (kind 17) the hover icon's transform, scaled by MeshIconSize at
// MeshIconPos in the camera's frame, goes to the renderer's matrix constants.
void CCommandCursor::DrawIcons(const VornCamera* camera) {
  const float pulse = IconPulse(HUDCountdownTimers()[1]);
  for (int kind = 1; kind < kHoverKinds; ++kind) {
    CursorMarkerLook& icon = icons[kind];
    const float kept = icon.alpha;
    icon.alpha = std::clamp(kept * pulse, 0.0f, 1.0f);
    icon.alpha = std::clamp(kept, 0.0f, 1.0f);
  }
  if (hover_kind != kHoverScriptHold || mode == kCursorOff || camera == nullptr) return;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  const HUDSettingsRecord& s = HUDSettings;
  Matrix44 local = *Mat4Identity();
  const Vector4 scale{s.MeshIconSize, s.MeshIconSize, s.MeshIconSize, 1.0f};
  Mat4ScaleRows(&local, &scale);
  local.m[12] = s.MeshIconPos.x;
  local.m[13] = s.MeshIconPos.y;
  local.m[14] = s.MeshIconPos.z;
  Matrix44 world;
  MatrixMultiply(&world, &local, &camera->world);
  if (renderer->PushMatrixConstants(&world, 1)) ++icon_transforms_pushed;
}

// The cursor's part drawn inside the HUD's overlay bracket: its icons.
void CCommandCursor::Draw3D(const VornCamera* camera) {
  TraceCall("CCommandCursor::Draw3D");
  DrawIcons(camera);
}
