/*
 * Collects kills, picks one to show and runs the show from start to end. AddKill queues a kill and
 * starts a short delay; Update then lets TakePending move the queue into the active list, slow the
 * game clock and aim the soldier camera, and counts the show down until Kill puts clock, HUD and
 * camera back. The current kill is a pointer into the active list, so the two must be cleared
 * together. Victims and killers are kept as ids and looked up each time, since they may disappear
 * during the show.
 */
#include "cinematics/kill_cam.h"

#include <cmath>
#include <cstring>

#include "ai/ai_actor.h"
#include "characters/human.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "net/net_session.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_body.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

// Compared with the time remaining, not the time elapsed: a 3.5 s show reaches it after 1.5 s.
constexpr float kTurnMark = 2.0f;
constexpr float kZoomGoal = 4.0f;
constexpr float kZoomRateFactor = 3.3333333f;
// Rate and scale describe the same speed: Kill derives the rate as scale times 1000, and 0.1 gives
// 100. Change them together.
constexpr uint32_t kSlowRate = 100;
constexpr float kSlowScale = 0.1f;

CCore* CoreById(uint32_t id) {
  // The cast also gives null when the id belongs to an object that is not a core.
  return id != 0 ? dynamic_cast<CCore*>(CSerializable::FindById(id)) : nullptr;
}
uint32_t IdOfCore(const CCore* core) { return core != nullptr ? CSerializable::GetId(core) : 0; }

// Whether the killer's weapon is scoped: the kill is then shown from the
// killer, looking at the victim.
bool HoldsWideWeapon(const CCore* killer) {
  CAIActor* actor = killer != nullptr ? killer->GetAIActor() : nullptr;
  if (actor == nullptr || actor->AsSoldier() == nullptr) return false;
  const CWeapon* weapon = actor->GetCurrentWeapon();
  return weapon != nullptr && weapon->record != nullptr && weapon->record->isScoped != 0;
}

}  // namespace

bool KillCamBarredByGameType() { return CNetSession::IsNetworkedType(CNetSession::Get().GameType()); }

CKillCam::CKillCam() : CCinematicEvent(OwnedByManager{}) {
  name_hash = CrcStringConst("EVENT_CKillCam");
  // The saved view starts as the identity because Kill may hand it to the prop camera.
  std::memcpy(&saved_view, Mat4Identity(), sizeof saved_view);
}

CKillCam::~CKillCam() = default;

// Resets fields only. Unlike Kill, it does not touch the game clock, the overlay or the camera.
void CKillCam::ResetForLevel(uint32_t event_id) {
  active.Clear();
  pending.Clear();
  current = nullptr;
  name_hash = CrcStringConst("EVENT_CKillCam");
  id = event_id;
  finished = killed = completed = started = spare = start_requested = kept = 0;
  std::memcpy(&saved_view, Mat4Identity(), sizeof saved_view);
  show_timer = 0.0f;
  start_delay = 0.0f;
  saved_time_scale = 1.0f;
  disabled = 0;
  opfor = 0;
}

void CKillCam::AddKill(const CCore* victim, const CCore* killer) {
  // In the multiplayer game types the kill cam never shows: kills would
  // only pile up.
  if (victim == nullptr || KillCamBarredByGameType()) return;
  // A kill without a killer is accepted and stored with id 0.
  const CKillCamEntry kill{IdOfCore(victim), IdOfCore(killer)};
  for (const CKillCamEntry& waiting : pending)
    if (waiting.victim == kill.victim && waiting.killer == kill.killer) return;
  // Only waiting kills are compared, so a pair already in the active list can be queued again.
  pending.PushBack(kill);
  // Each new kill restarts the delay, so kills in quick succession are gathered and then judged
  // together in TakePending. A repeated pair has already returned and does not prolong it.
  start_delay = kStartDelay;
  LOG_DEBUG("cinematics", "kill cam: kill of %u by %u queued", kill.victim, kill.killer);
}

float CKillCam::VictimSpeed(const CCore* core) {
  CHuman* human = core != nullptr ? core->GetHuman() : nullptr;
  if (human == nullptr || !human->IsRagdollActive() || human->Ragdoll() == nullptr) return 0.0f;
  // Body 0 of the ragdoll stands for the whole victim.
  CPhysicsBody* body = human->Ragdoll()->Body(0);
  if (body == nullptr) return 0.0f;
  const Vector4 v = body->GetLinearVelocityVector();
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Needs at least one waiting kill or a kill already on screen, because the log line at the end
// reads current. Update calls it only when the queue is not empty.
void CKillCam::TakePending() {
  CKillCamEntry* const before = current;
  while (CList<CKillCamEntry>::Node* node = pending.Head()) {
    // Copied out before the removal, after which the node must not be used.
    const CKillCamEntry kill = node->value;
    pending.RemoveNode(node);
    CKillCamEntry* taken = &active.PushBack(kill)->value;
    if (current == nullptr) {
      CCinematicManager::Get().SetOverlay(true);
      current = taken;
      show_timer = kShowSeconds;
    } else if (VictimSpeed(CoreById(current->victim)) <= VictimSpeed(CoreById(taken->victim))) {
      // The comparison lets a tie go to the newer kill, so two victims without a ragdoll, both at
      // speed 0, show the later one. A replacement also gets the full show time again.
      current = taken;
      show_timer = kShowSeconds;
    }
  }
  // Compared with the kill shown on entry, so the camera is set up once, however often the choice
  // changed in the loop.
  if (current != before) FocusCurrent();
  CClock& clock = CClock::GetGameClock();
  // Saved only when no show was running. During a show the clock already runs at 0.1, and saving
  // that would leave the game slow after the end.
  if (before == nullptr) saved_time_scale = clock.GetScale();
  clock.SetRate(kSlowRate);
  clock.SetScale(kSlowScale);
  LOG_INFO("cinematics", "kill cam: showing the kill of %u in slow motion (time scale %.1f)", current->victim,
           static_cast<double>(kSlowScale));
}

void CKillCam::FocusCurrent() {
  CCore* victim = CoreById(current->victim);
  CHuman* character = victim != nullptr ? victim->GetHuman() : nullptr;
  // If the victim has no human any more, the camera keeps its present view while the show's timer
  // still runs.
  if (character == nullptr) return;
  CCameraSystem& cameras = CCameraSystem::Get();
  CSoldierCamera& camera = cameras.soldier;
  camera.eye_lift_goal = 1.0f;
  // The rate grows with the remaining gap: a lift of 0 gives 10, a lift of 0.5 gives 5.
  camera.eye_lift_rate = (1.0f - camera.eye_lift) * 10.0f;
  camera.OverrideFraming(-1.0f, 0.0f);
  cameras.SetSoldier(character, CameraTuningRecord().kill_cam_distance);
  CCore* killer = CoreById(current->killer);
  CGameObject* look_at = nullptr;
  // The killer's human is preferred, and the vehicle is used only when there is none.
  if (killer != nullptr) look_at = killer->GetHuman() != nullptr ? killer->GetHuman() : killer->GetVehicle();
  if (look_at != nullptr) camera.SetLookAt(look_at, 1.0f, false);
}

void CKillCam::Update(float dt) {
  CClock& clock = CClock::GetGameClock();
  // Turns the slowed step back into real time, so the show's length does not depend on the slow
  // motion: at scale 0.1 a step of 0.002 s counts as 0.02 s. A scale of 0 is left alone to avoid
  // dividing by it.
  if (clock.GetScale() > 0.0f) dt = dt / clock.GetScale();
  if (KillCamBarredByGameType()) return;
  if (disabled) {
    if (IsShowing()) Kill();
    return;
  }
  // The update that uses up the delay does not take the kills; the next one does. A show already
  // on screen keeps running meanwhile.
  if (start_delay > 0.0f) {
    start_delay -= dt;
  } else if (!pending.IsEmpty()) {
    TakePending();
  }
  if (active.IsEmpty() || current == nullptr) return;
  // Checked before the countdown, so the update that runs the timer out can still start the zoom
  // below, and the show ends on the following one.
  if (show_timer <= 0.0f) {
    Kill();
    return;
  }
  CCore* victim_core = CoreById(current->victim);
  CCore* killer_core = CoreById(current->killer);
  CHuman* victim = victim_core != nullptr ? victim_core->GetHuman() : nullptr;
  CHuman* killer = killer_core != nullptr ? killer_core->GetHuman() : nullptr;
  const bool wide = HoldsWideWeapon(killer_core);
  // The state before the subtraction is kept so that the steps below fire on the crossing and not
  // on every later update: 2.01 less 0.02 gives 1.99 and passes the turn mark once.
  const bool was_above_turn = show_timer > kTurnMark;
  const bool was_above_end = show_timer > 0.0f;
  show_timer -= dt;
  CSoldierCamera& camera = CCameraSystem::Get().soldier;
  if (was_above_turn && show_timer < kTurnMark && killer != nullptr) {
    // Stored before the camera moves to a scoped killer, so the view kept for afterwards is still
    // the one on the victim.
    saved_view = camera.world;
    camera.SetEyeLiftGoal(0.0f, 0.0f);
    camera.RestoreFraming();
    if (wide) {
      camera.SetSoldier(killer, true);
      camera.SetHeadingToward(Vector3{killer->world.m[0], killer->world.m[1], killer->world.m[2]}, kCameraQuarterTurn);
      if (victim != nullptr) camera.SetLookAt(victim, 50.0f, true);
    }
  }
  if (was_above_end && show_timer < 0.0f) {
    // Without a scoped weapon the later view replaces the one stored at the turn; with one, the
    // earlier view stays.
    if (!wide) saved_view = camera.world;
    camera.zoom_goal = kZoomGoal;
    // Scaled by the gap still to cover: from zoom 1 the rate is 3 times 3.3333, about 10.
    camera.zoom_rate = (kZoomGoal - camera.zoom) * kZoomRateFactor;
  }
}

void CKillCam::Kill() {
  pending.Clear();
  // Without a show the clock was never slowed by this class, so only the queue is emptied and the
  // saved scale is not applied.
  if (active.IsEmpty()) return;
  CCinematicManager& manager = CCinematicManager::Get();
  if (CScriptManager::Get().endedFlag == 0) {
    manager.SetOverlay(false);
    manager.cinematic_running = 0;
    if (CHUDController::Get().IsHidden()) HideHUDForCinematic(false);
  }
  active.Clear();
  current = nullptr;
  CClock& clock = CClock::GetGameClock();
  // A saved scale of 1.0 gives a rate of 1000.
  clock.SetRate(static_cast<uint32_t>(saved_time_scale * 1000.0f));
  clock.SetScale(saved_time_scale);
  LOG_INFO("cinematics", "kill cam: show over, game clock back to time scale %.2f",
           static_cast<double>(saved_time_scale));
  manager.RestorePlayerCamera();
  CCore* unit = CHUDController::Get().ControlledUnit();
  // With no soldier or vehicle to return to, the prop camera takes over from the saved view. It
  // gives way by itself once the player has a unit again.
  if (unit == nullptr || (unit->GetHuman() == nullptr && unit->GetVehicle() == nullptr)) {
    CCameraSystem& cameras = CCameraSystem::Get();
    cameras.SetSlot(12, 3);
    cameras.SelectActiveCamera();
    cameras.prop.Activate(saved_view);
  }
}

// Pass 4 writes and pass 5 reads the same order; other passes succeed without touching the stream.
bool CKillCam::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteFloat(show_timer);
    stream.WriteFloat(start_delay);
    stream.WriteFloat(saved_time_scale);
    // The slow motion lives in the game clock: its speed goes with the show.
    stream.WriteBits(CClock::GetGameClock().GetRate(), 32);
    stream.WriteFloat(CClock::GetGameClock().GetScale());
    stream.WriteBool(disabled != 0);
    stream.WriteBool(opfor != 0);
    stream.WriteMatrix(saved_view.m);
    for (CList<CKillCamEntry>* list : {&active, &pending}) {
      // The count says how many follow; a list longer than 255 writes 255.
      const uint32_t count = list->Count() > 255 ? 255u : static_cast<uint32_t>(list->Count());
      stream.WriteBits(count, 8);
      uint32_t written = 0;
      for (const CKillCamEntry& kill : *list) {
        if (written++ == count) break;
        WriteObjectRef(stream, CoreById(kill.victim));
        WriteObjectRef(stream, CoreById(kill.killer));
      }
    }
    stream.WriteBool(current != nullptr);
    // A pointer means nothing to the reader, so the kill on screen is identified by its victim.
    if (current != nullptr) WriteObjectRef(stream, CoreById(current->victim));
    return true;
  }
  if (pass != 5) return true;
  // Cleared before anything is read, so an early return cannot leave current pointing at a removed
  // entry.
  active.Clear();
  pending.Clear();
  current = nullptr;
  show_timer = stream.ReadFloat();
  start_delay = stream.ReadFloat();
  saved_time_scale = stream.ReadFloat();
  const uint32_t clock_rate = stream.ReadBits(32);
  const float clock_scale = stream.ReadFloat();
  disabled = stream.ReadBool() ? 1 : 0;
  opfor = stream.ReadBool() ? 1 : 0;
  stream.ReadMatrix(saved_view.m);
  // Checked before the clock is changed, so a refused stream leaves the game speed as it was.
  if (!std::isfinite(show_timer) || !std::isfinite(start_delay) || !std::isfinite(saved_time_scale) ||
      !std::isfinite(clock_scale) || clock_scale < 0.0f)
    return false;
  CClock::GetGameClock().SetRate(clock_rate);
  CClock::GetGameClock().SetScale(clock_scale);
  for (CList<CKillCamEntry>* list : {&active, &pending}) {
    const uint32_t count = stream.ReadBits(8);
    // Each kill takes two references, and the count is tested on that basis before the loop relies
    // on it.
    if (!object_ref_detail::CountFits(stream, count, 2)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t victim = IdOfCore(ReadObjectRefAs<CCore>(stream));
      const uint32_t killer = IdOfCore(ReadObjectRefAs<CCore>(stream));
      // A kill whose victim is gone is dropped.
      if (victim != 0) list->PushBack(CKillCamEntry{victim, killer});
    }
  }
  if (stream.ReadBool()) {
    const uint32_t victim = IdOfCore(ReadObjectRefAs<CCore>(stream));
    for (CKillCamEntry& kill : active)
      if (kill.victim == victim && victim != 0) {
        // Points at the entry inside the active list, not at a copy, and stays null when no active
        // kill has that victim.
        current = &kill;
        break;
      }
  }
  // A position beyond the size means that the reads ran past the end of the data.
  return stream.GetPosition() <= stream.GetSize();
}
