#include "cinematics/camera_system.h"

#include <cmath>

#include "ai/ai_soldier.h"
#include "app/game_state.h"
#include "audio/sound_system.h"
#include "characters/human.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_shake.h"
#include "cinematics/camera_tuning.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_services.h"
#include "hud/hud_team_records.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/game_object.h"

CCameraSystem& CCameraSystem::Get() {
  static CCameraSystem system;
  return system;
}

CCameraSystem::CCameraSystem() { Init(); }

void CCameraSystem::Init() {
  CCamera* members[kControllers] = {&default_fixed, &soldier,      &shoulder, &precision, &follow,
                                    &fly_to,        &blend,        &bone,     &replay,    &second_replay,
                                    &debug_chase,   &script_fixed, &prop};
  for (int i = 0; i < kControllers; ++i) table[i] = members[i];
  for (int32_t& slot : slots) slot = 0;
  active_slot = 0;
  aim_point = {0.0f, 0.0f, 0.0f};
  saved_yaws[0] = saved_yaws[1] = 0.0f;
  mode_flags = static_cast<uint8_t>(mode_flags & ~0x1F);
  views_published = 0;
  steering_by_flight = false;
}

void CCameraSystem::Reset() {
  TraceCall("CCameraSystem::Reset");
  Init();
}

void CCameraSystem::ResetControllers() {
  TraceCall("CCameraSystem::ResetControllers");
  for (CCamera* camera : table) camera->Clear();
  // The soldier camera's sub-step leftover, side steer and frame-time
  // average belong to the level being left, not to the next one.
  CSoldierCamera::ResetSharedState();
  CFlyToCamera::ResetSharedState();
  // A fly control does not outlive its level (the teardown empties the
  // input stacks).
  replay.StopFly();
  second_replay.StopFly();
  controller_resets += kControllers;
}

bool CCameraSystem::InitLevel() {
  TraceCall("CCameraSystem::InitLevel");
  CameraGameTimeFlag = 0;
  bool clean = true;
  for (CCamera* camera : table) clean = camera->Reset() && clean;
  CFlyToCamera::ResetSharedState();
  // The shake starts calm with no wander target: its retarget timer decides
  // when the camera generator is drawn, and a timer left by the previous
  // level (or the front end) would move every later draw of that generator,
  // the shots' tracer draws among them.
  CCameraShake::Get().Init();
  soldier.base_distance = g_CameraTuning.default_distance;
  CRenderer* renderer = GetRenderer();
  if (VornCamera* node = renderer != nullptr ? renderer->MainCamera() : nullptr) {
    node->far_plane = CSky::Get().view_distance;
    node->near_plane = 0.1f;
    node->zoom = 1.0f;
    node->field_of_view = 80.0f * kCameraDegree;
    node->SetViewport(node->screen_bounds[0], node->screen_bounds[1], node->screen_bounds[2],
                      node->screen_bounds[3]);
  }
  slots[0] = kSoldier;
  SelectActiveCamera();
  look_input[0] = look_input[1] = 0.0f;
  return clean;
}

void CCameraSystem::SelectActiveCamera() {
  active_slot = kPrioritySlots - 1;
  while (active_slot >= 0 && slots[active_slot] == 0) --active_slot;
  if (active_slot < 0) active_slot = 0;
}

void CCameraSystem::SetSlot(int32_t controller, int32_t slot) {
  if (slot < 0 || slot >= kPrioritySlots) return;
  if (controller == -1) controller = ActiveController();
  if (controller < 0 || controller >= kControllers) return;
  slots[slot] = controller;
  SelectActiveCamera();
}

int32_t CCameraSystem::GetSlotController(int32_t slot) const {
  if (slot == -1) slot = active_slot;
  if (slot < 0 || slot >= kPrioritySlots) return 0;
  return slots[slot];
}

CCamera* CCameraSystem::GetCamera(int32_t controller) {
  if (controller == -1) controller = ActiveController();
  if (controller < 0 || controller >= kControllers) return nullptr;
  return table[controller];
}

int32_t CCameraSystem::IndexOf(const CCamera* camera) const {
  for (int32_t i = 0; i < kControllers; ++i)
    if (table[i] == camera) return i;
  return 0;
}

int32_t CCameraSystem::GetViewMode(const CCore* core) const {
  if (core == nullptr || (CHUDController::Get().flag_word & 0x1000u) != 0 ||
      CScriptManager::Get().cinematicLock != 0)
    return 0;
  if (core->control_kind == kCoreControlVehicle) return 3;
  // The soldier's close, crouched and shoulder tests come with the AI
  // soldier's and the character's view states; until then a soldier is
  // seen from the default distance.
  return 0;
}

void CCameraSystem::SetModeDistance(int32_t mode) {
  const CameraTuning& t = g_CameraTuning;
  if (mode == 1) {
    soldier.base_distance = t.close_distance;
    soldier.height_offset = t.close_height_offset;
  } else if (mode == 4) {
    soldier.base_distance = t.default_distance * 3.0f;
    soldier.height_offset = 0.0f;
  } else {
    soldier.base_distance = t.default_distance;
    soldier.height_offset = 0.0f;
  }
}

void CCameraSystem::SetCloseView(bool on) {
  const bool current = (mode_flags & kCloseView) != 0;
  if (current == on) return;
  mode_flags =
      on ? static_cast<uint8_t>(mode_flags | kCloseView) : static_cast<uint8_t>(mode_flags & ~kCloseView);
  const float time = g_CameraTuning.close_view_blend_time;
  if (on) {
    if (ActiveController() == kSoldier) {
      shoulder.Activate(MatrixRow(soldier.world, 0));
      blend.Start(&soldier, &shoulder, time, true);
      slots[0] = kShoulder;
      SelectActiveCamera();
      slots[2] = kBlend;
      SelectActiveCamera();
    } else {
      if (fly_to.IsRunning()) fly_to.Stop();
      shoulder.Activate(MatrixRow(Shown().world, 0));
      slots[0] = kShoulder;
      SelectActiveCamera();
    }
    return;
  }
  CCore* core = HUDControlledCore();
  soldier.SetSoldier(core != nullptr ? static_cast<CGameObject*>(core->GetHuman()) : nullptr, true);
  soldier.SetHeading(HeadingOf(shoulder.world));
  shoulder.Deactivate();
  blend.Start(&shoulder, &soldier, time, true);
  slots[0] = kSoldier;
  SelectActiveCamera();
  slots[2] = kBlend;
  SelectActiveCamera();
}

void CCameraSystem::DispatchLookInput(float x, float y, float dt) {
  switch (ActiveController()) {
    case kSoldier:
      if (mode_flags & kAlternateLook) {
        soldier.ApplyLookInputAlternate(x, y);
      } else {
        soldier.ApplyLookInput(x, y, dt);
      }
      break;
    case kShoulder:
      shoulder.ApplyLookInput(x, y, dt);
      break;
    case kFollow:
      follow.ApplyLookInput(x, y, dt);
      break;
    default:
      break;
  }
}

void CCameraSystem::Update(float dt) {
  TraceCall("CCameraSystem::Update");
  last_step = dt;
  if (mode_flags & kReturningToSavedYaw) {
    const int32_t shown = ActiveController();
    const bool waiting =
        (shown == kSoldier && !soldier.IsYawSettled()) || (shown == kFollow && !follow.IsYawSettled());
    if (!waiting) {
      mode_flags = static_cast<uint8_t>(mode_flags & ~kReturningToSavedYaw);
      soldier.yaw_goal = 0.0f;
      soldier.look_flags = static_cast<uint8_t>(soldier.look_flags & ~CSoldierCamera::kLookLocked);
    }
  }
  const int32_t mode = GetViewMode(HUDControlledCore());
  SetModeDistance(mode);
  SetCloseView(mode == 2);
  DispatchLookInput(look_input[0], look_input[1], dt);
  look_input[0] = look_input[1] = 0.0f;
  for (CCamera* camera : table) camera->Update(dt);
  CCameraShake::Get().Tick(dt);
}

void CCameraSystem::ApplyToRenderer() {
  TraceCall("CCameraSystem::ApplyToRenderer");
  CRenderer* renderer = GetRenderer();
  VornCamera* node = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (node == nullptr) return;
  CCamera& shown = Shown();
  Matrix44 view;
  CCameraShake::ApplyGlobal(shown, &view);
  if (CClock::GetGameClock().IsPaused() && ActiveController() == kScriptFixed && views_published >= 2) {
    view = previous_view;
  } else {
    previous_view = current_view;
    current_view = view;
    if (views_published < 2) ++views_published;
  }
  steering_by_flight = FlightShown();
  if (steering_by_flight) steering_view = fly_to.destination->world;
  node->Local() = view;
  node->SetZoom(shown.zoom);
  node->UpdateView();
  if (CSoundSystem* sound = CSoundSystem::Get()) sound->SetListener(view, Vector3{0.0f, 0.0f, 0.0f});
}

void CCameraSystem::SetTarget(CGameObject* object) {
  soldier.SetSoldier(nullptr, false);
  mode_flags = static_cast<uint8_t>(mode_flags & ~kCloseView);
  shoulder.Deactivate();
  if (object == nullptr) {
    follow.target_id = 0;
    return;
  }
  if (follow.Target() == object) return;
  CFixedCamera snapshot;
  snapshot.CopyState(Shown());
  follow.SetTargetFrom(object, snapshot.Eye());
  const CameraTuning& t = g_CameraTuning;
  const int32_t kind =
      CFlyToCamera::ClassifyTransition(snapshot.world, follow.world, t.transition_near_distance,
                                       t.transition_mid_distance, t.transition_far_distance);
  slots[0] = kFollow;
  SelectActiveCamera();
  if (kind != CFlyToCamera::kModeCut) fly_to.Start(&follow, snapshot, CameraObjectId(object), 2, kind);
}

bool CCameraSystem::FlightShown() const {
  if (!fly_to.IsRunning()) return false;
  const int32_t shown = ActiveController();
  return shown == kFlyTo || (shown == kBlend && fly_to.handed_over != 0 && blend.from == &fly_to);
}

CCamera& CCameraSystem::SteeringCamera() {
  return FlightShown() ? *fly_to.destination : Shown();
}

void CCameraSystem::SetSoldier(CGameObject* target, float near_distance) {
  if (target == nullptr) {
    soldier.SetSoldier(nullptr, false);
    shoulder.Deactivate();
    follow.target_id = 0;
    return;
  }
  const int32_t shown = ActiveController();
  if (shown == kSoldier && soldier.Soldier() == target) return;
  if (shown == kShoulder && shoulder.soldier_id == CameraObjectId(target)) return;
  follow.target_id = 0;
  CFixedCamera snapshot;
  snapshot.CopyState(Shown());
  // The close view comes with the AI soldier's shoulder state; the soldier
  // camera takes the soldier.
  mode_flags = static_cast<uint8_t>(mode_flags & ~kCloseView);
  soldier.SetSoldier(target, true);
  CCamera& chosen = soldier;
  const Vector3 position = CameraObjectPosition(target);
  const Vector3 eye = snapshot.Eye();
  int32_t kind = 0;
  bool done = false;
  if (near_distance > FlatLength(eye - position)) {
    // The view keeps its heading. When the view shown is the soldier
    // camera's own (or a flight on its way to it) the camera holds that
    // heading already, in its own terms (its yaw carries the side steer):
    // placing it afresh from the view's forward row would turn it by the
    // side steer and take back the player's pitch.
    const bool flying_to_it = fly_to.IsRunning() && fly_to.destination == &soldier;
    const bool own_view = ActiveController() == kSoldier || flying_to_it;
    if (!own_view) chosen.SetHeading(HeadingOf(snapshot.world));
    // Flown to, the camera stands where the last change placed it. Within
    // the near distance it glides over to this soldier as the view keeps
    // its heading; further away it stands behind another soldier (a far
    // change snaps it there), and its glide back would carry the view, and
    // the cursor that steers by it, across the level: it is placed behind
    // this soldier at once, keeping its angles (the flight hides it).
    if (flying_to_it && !(near_distance > FlatLength(chosen.Eye() - position))) soldier.SnapToSoldier();
    if (!CameraCastRay(chosen.Eye(), eye, 11, nullptr, nullptr)) {
      kind = 1;
      done = true;
    }
  }
  if (!done) {
    chosen.SetHeading(CameraObjectHeading(target) + kCameraQuarterTurn);
    const CameraTuning& t = g_CameraTuning;
    kind = CFlyToCamera::ClassifyTransition(snapshot.world, chosen.world, t.transition_near_distance,
                                            t.transition_mid_distance, t.transition_far_distance);
    if (kind == 4 || kind == 5) chosen.SetHeadingToward(eye - position, 0.0f);
  }
  slots[0] = kSoldier;
  SelectActiveCamera();
  if (kind != CFlyToCamera::kModeCut) fly_to.Start(&chosen, snapshot, CameraObjectId(target), 2, kind);
}

void CCameraSystem::SetPauseSpin(bool on) {
  const bool current = (mode_flags & kPauseSpin) != 0;
  if (current == on) return;
  mode_flags =
      on ? static_cast<uint8_t>(mode_flags | kPauseSpin) : static_cast<uint8_t>(mode_flags & ~kPauseSpin);
  if (!on) {
    soldier.pause_spin_rate = 0.0f;
    follow.yaw_rate = 0.0f;
    return;
  }
  const CameraTuning& t = g_CameraTuning;
  float rate = t.pause_spin_rate;
  const uint32_t draw = CGameRandom::Get().Generator(CGameRandom::kCamera).NextBelow(100);
  if (draw >= static_cast<uint32_t>(t.pause_spin_threshold)) rate = -rate;
  saved_yaws[0] = soldier.yaw;
  saved_yaws[1] = follow.yaw_goal;
  soldier.pause_spin_rate = rate;
  follow.yaw_rate = rate;
}

bool CCameraSystem::IsViewSettled() const {
  const int32_t shown = slots[active_slot];
  if (shown == kSoldier) return soldier.IsYawSettled();
  if (shown == kFollow) return follow.IsYawSettled();
  return true;
}

void CCameraSystem::RestorePauseYaw() {
  soldier.yaw_goal = saved_yaws[0];
  soldier.look_flags = static_cast<uint8_t>(soldier.look_flags | CSoldierCamera::kLookLocked);
  follow.yaw_goal = saved_yaws[1];
}

void CCameraSystem::SwitchZoomOff() {
  soldier.SetFlag(CCamera::kZoomed, false);
  shoulder.SetFlag(CCamera::kZoomed, false);
  follow.SetFlag(CCamera::kZoomed, false);
  HUDZoom().unit_status_panel = 0;
  HUDZoom().unit_roster = 0;
}

float CCameraSystem::BoneViewHeading(const Vector3 axes[2], const Vector3& forward) {
  const float flat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  Vector3 f{0.0f, 0.0f, 0.0f};
  if (flat != 0.0f) f = {forward.x / flat, forward.y / flat, forward.z / flat};
  const float c1 = axes[0].x * f.x + axes[0].z * f.z + axes[0].y * 0.0f;
  const float c2 = axes[1].x * f.x + axes[1].z * f.z + axes[1].y * 0.0f;
  // Rounding can carry a unit dot product just past 1; the arc cosine of
  // that is not a number and would be stored as the heading.
  const float angle = std::acos(std::fmin(1.0f, std::fmax(-1.0f, c1)));
  return c2 > 0.0f ? angle : 6.283f - angle;
}

void CCameraSystem::AttachBoneCamera(CHuman* character) {
  TraceCall("CCameraSystem::AttachBoneCamera");
  if (character == nullptr || CameraFramingHeld()) return;
  CCore* core = HUDCommandedCore();
  if (core == nullptr) return;
  CAIActor* actor = core->GetAISoldier();
  auto* ai_soldier = actor != nullptr ? dynamic_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if (ai_soldier != nullptr) {
    CRenderer* renderer = GetRenderer();
    VornCamera* node = renderer != nullptr ? renderer->MainCamera() : nullptr;
    if (CHUDTeamRecord* record = HUDTeamRecordOf(ai_soldier->GetTeam()); record != nullptr && node != nullptr)
      record->heading = BoneViewHeading(CGPSMap::Get().axes, MatrixRow(node->world, 0));
  }
  if (core->GetHuman() != character) return;
  const VornObject* bone = character->FindInSubtree(CrcStringConst("Right_Grab_Bone"));
  if (bone == nullptr) return;
  this->bone.Attach(&bone->world, 1000.0f, 1000.0f, true, Shown().world);
  this->bone.SetZoomBlend(2.0f, 1.0f, 0.0f);
  SetSlot(kBone, 1);
  LOG_INFO("camera", "camera: the bone view of %08X", character->NameHash());
}

void CCameraSystem::SetScriptCamera(const Vector3& eye, const Vector3& look_at, float rate, float zoom,
                                    float zoom_time) {
  TraceCall("CCameraSystem::SetScriptCamera");
  const Vector3 forward = Unit3(look_at - eye);
  const Vector3 side = Unit3(Cross3(forward, {0.0f, 1.0f, 0.0f}));
  const Vector3 up = Unit3(Cross3(side, forward));
  script_frame = *Mat4Identity();
  SetMatrixRow(script_frame, 0, forward, 0.0f);
  SetMatrixRow(script_frame, 1, up, 0.0f);
  SetMatrixRow(script_frame, 2, side, 0.0f);
  SetMatrixRow(script_frame, 3, eye, 1.0f);
  bone.Attach(&script_frame, rate, 50.0f, false, Shown().world);
  if (zoom > 1e-6f) {
    if (zoom_time <= 1e-6f) {
      bone.SetZoomBlend(zoom, zoom, 0.0f);
    } else {
      bone.SetZoomBlend(zoom, bone.zoom, zoom_time);
    }
  }
  SetSlot(kBone, 4);
}

void CCameraSystem::ForgetObject(uint32_t id) {
  soldier.ForgetObject(id);
  follow.ForgetObject(id);
  shoulder.ForgetObject(id);
  precision.ForgetObject(id);
  fly_to.ForgetObject(id);
  debug_chase.ForgetObject(id);
}

namespace {
// Bits still to read in the stream.
bool BitsLeft(const CBitStream& stream, uint32_t bits) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  return position <= size && size - position >= bits;
}
// The least each share takes in the value pass.
constexpr uint32_t kSoldierShareBits = 1 + 12 * 32 + 17 * 32 + 2 + 1 + 4 * 32 + 1 + 3 * 32 + 1 + 2 * 32;
constexpr uint32_t kFollowShareBits = 16 * 32 + 1 + 6 * 32;
constexpr uint32_t kSlotShareBits = CCameraSystem::kPrioritySlots * CCameraSystem::kSlotBits;
}  // namespace

bool CCameraSystem::Serialize(CBitStream& stream, int pass) {
  TraceCall("CCameraSystem::Serialize");
  // A bone the bone camera rides belongs to the world a load replaces (the
  // source is not saved): it is let go before anything is read, so the
  // camera never reads a character the load destroyed.
  if (pass == 5 && bone.source != &script_frame) bone.source = nullptr;
  if (pass == 5 && !BitsLeft(stream, kSoldierShareBits + kFollowShareBits + CBoneCamera::kShareBits + kSlotShareBits)) {
    LOG_ERROR(logcat::kApp, "snapshot: the camera state is too short");
    return false;
  }
  const uint32_t before = stream.GetPosition();
  soldier.Serialize(stream, pass);
  if (pass == 5 && !BitsLeft(stream, kFollowShareBits + CBoneCamera::kShareBits + kSlotShareBits)) {
    LOG_ERROR(logcat::kApp, "snapshot: the camera state is too short (after %u bits)",
              stream.GetPosition() - before);
    return false;
  }
  follow.Serialize(stream, pass);
  bone.Serialize(stream, pass);
  if (pass == 4) {
    for (int slot = 0; slot < kPrioritySlots; ++slot) {
      int32_t value = slots[slot];
      if (slot == 1 || slot == 2 || value == kProp || value < 0 || value >= kControllers) value = 0;
      stream.WriteBits(static_cast<uint32_t>(value), kSlotBits);
    }
  } else if (pass == 5) {
    const char* bad = !soldier.SharedValuesFinite() ? "soldier"
                      : !follow.SharedValuesFinite() ? "follow"
                      : !bone.SharedValuesFinite()   ? "bone"
                                                     : nullptr;
    if (bad != nullptr) {
      LOG_ERROR(logcat::kApp, "snapshot: the %s camera's state holds a value that is not a number", bad);
      // The controllers' reset keeps the soldier camera's rig, which the
      // read has just filled: it is rebuilt too, so no refused value stays.
      soldier.rig = CSoldierRig();
      ResetControllers();
      Init();
      return false;
    }
    for (int32_t& slot : slots) {
      const uint32_t value = stream.ReadBits(kSlotBits);
      // A value naming no controller is an empty slot.
      slot = value < static_cast<uint32_t>(kControllers) ? static_cast<int32_t>(value) : 0;
    }
    SelectActiveCamera();
  }
  return true;
}
