// What each command kind does when its track starts, and how it decides,
// update by update, that it has ended.
#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "cinematics/camera_system.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_keywords.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_speech.h"
#include "cinematics/cinematic_track.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "script/expression.h"
#include "script/script_manager.h"
#include "script/trigger.h"
#include "world/anim_prop.h"
#include "world/core.h"

bool AnimationSettled(const CHuman* human) {
  const CAnimCommand* front = human != nullptr ? human->QueueHead() : nullptr;
  return front == nullptr || front->kind == 0 || front->kind == 10 || front->kind == 11;
}

bool CinematicSoldierBusy(const CCinematicTrack& track) {
  CAISoldier* soldier = track.ActorSoldier();
  if (soldier != nullptr && soldier->HasActiveAction()) return true;
  return !AnimationSettled(track.ActorHuman());
}

bool CinematicAnimationSwitch() { return CCinematicManager::Get().animations; }

void PrepareSoldierForCommand(CCinematicTrack& track) {
  CAISoldier* soldier = track.ActorSoldier();
  if (soldier == nullptr) return;
  CAITeam* team = soldier->GetTeam();
  if (team != nullptr && (soldier->flag_a & kSoldierNoSelfPreservation) != 0) return;
  soldier->ClearActions(true, nullptr, false, 0, 0);
}

bool PlayCommandAnimation(CCinematicTrack& track, uint32_t clip, float number, bool immediate) {
  CHuman* human = track.ActorHuman();
  auto* soldier = dynamic_cast<CSoldier*>(human);
  if (soldier == nullptr || track.owner->definition == nullptr) return false;
  const float speed = number != 0.0f ? number / 100.0f : 1.0f;
  float length = 0.0f;
  const bool played = soldier->PlayCinematicSequence(clip, track.owner->definition->GetAnimSetA(), &length, speed,
                                                     immediate);
  LOG_INFO("cinematics", "cinematic 0x%08X: track 0x%08X animation 0x%08X on %s%s", track.owner->name_hash,
           track.command->key, clip, track.Actor() != nullptr ? track.Actor()->GetName() : "-",
           played ? "" : " (no such clip)");
  return played;
}

namespace {

void PlayCommandSound(CCinematicTrack& track) {
  CSoundSystem* sound = CSoundSystem::Get();
  const uint32_t cue = track.command->R3().name_hash;
  if (sound == nullptr || cue == 0) return;
  CSoundSource* source = nullptr;
  if (track.command->kind == kCmdSound3D) {
    Vector3 at{0.0f, 0.0f, 0.0f};
    const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(track.command->R2().name_hash);
    CCore* core = track.owner->ResolveActor(track.command->R2());
    if (point != nullptr) {
      at = point->position;
    } else if (core != nullptr && core->GetAISoldier() != nullptr) {
      at = core->GetAISoldier()->GetPosition();
    }
    source = sound->GetPointSource(at, 2);
  } else {
    source = sound->Default2DSource();
  }
  if (source == nullptr) return;
  if (CSoundHandle* handle = PlaySoundCueTracked(sound, cue, source)) handle->Release();
  LOG_INFO("cinematics", "cinematic 0x%08X: track 0x%08X sound cue 0x%08X", track.owner->name_hash,
           track.command->key, cue);
}

// The point a reference names: a script point, an actor, or nothing.
bool RefLocation(const CCinematicTrack& track, const CCinematicActorRef& ref, Vector3* at) {
  if (const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(ref.name_hash)) {
    *at = point->position;
    return true;
  }
  CCore* core = track.owner->ResolveActor(ref);
  if (core != nullptr && core->GetAISoldier() != nullptr) {
    *at = core->GetAISoldier()->GetPosition();
    return true;
  }
  return false;
}

CAnimProp* FindCameraProp(uint32_t name_hash) {
  for (CAnimProp* prop : CAnimProp::GetInstanceList())
    if (prop != nullptr && prop->NameHash() == name_hash) return prop;
  return nullptr;
}

// Camera 11 takes the prop's view (its "camera_bone" node when it has one),
// turned a quarter about the vertical.
void DriveCamera(CAnimProp* prop) {
  VornBaseNode* bone = prop->FindByNameHash(kCinematicCameraBone);
  auto* node = bone != nullptr ? dynamic_cast<VornObject*>(bone) : nullptr;
  const Matrix44& source = node != nullptr ? node->ComputeWorldMatrix() : prop->ComputeWorldMatrix();
  Matrix44 yaw;
  Mat4FromYaw(&yaw, 1.5707964f);
  Matrix44 view;
  MatrixMultiply(&view, &yaw, &source);
  if (CCamera* camera = CCameraSystem::Get().GetCamera(CCinematic::kCinematicCameraController))
    camera->SetMatrix(view);
}

void StartCameraTrack(CCinematicTrack& track) {
  CCameraSystem& cameras = CCameraSystem::Get();
  track.timer = 0.0f;
  const CCinematicCommand& command = *track.command;
  if (command.R2().name_hash == 0) {
    // The view goes back to the player.
    cameras.SetSlot(0, CCinematic::kCinematicCameraSlot);
    CCinematicManager::Get().RestorePlayerCamera();
    track.owner->holds_camera_slot = false;
    track.Set(CCinematicTrack::kEnded);
    LOG_INFO("cinematics", "cinematic 0x%08X: camera track gives the view back to the player", track.owner->name_hash);
    return;
  }
  CAnimProp* prop = FindCameraProp(command.R2().name_hash);
  track.camera_object_id = prop != nullptr ? CSerializable::GetId(prop) : 0;
  if (prop != nullptr) prop->PlayTrack(command.R3().name_hash, false, 0.0f, 1.0f);
  cameras.SetSlot(CCinematic::kCinematicCameraController, CCinematic::kCinematicCameraSlot);
  cameras.SelectActiveCamera();
  track.owner->holds_camera_slot = true;
  LOG_INFO("cinematics", "cinematic 0x%08X: camera track on 0x%08X%s", track.owner->name_hash, command.R2().name_hash,
           prop != nullptr ? "" : " (no such object)");
  if (prop != nullptr) DriveCamera(prop);
}

void UpdateCameraTrack(CCinematicTrack& track, float dt) {
  auto* prop = track.camera_object_id != 0 ? dynamic_cast<CAnimProp*>(CSerializable::FindById(track.camera_object_id))
                                           : nullptr;
  if (prop == nullptr) {
    track.Set(CCinematicTrack::kEnded);
    return;
  }
  track.timer = track.timer + dt;
  const TrackRt* clip = prop->CurrentTrack();
  const float length = clip != nullptr ? clip->length : 0.0f;
  if (track.timer < length) {
    DriveCamera(prop);
    return;
  }
  if (track.command->R4().name_hash == kCinematicFinish) track.owner->Finish();
  track.Set(CCinematicTrack::kEnded);
}

void StartLook(CCinematicTrack& track) {
  CAISoldier* soldier = track.ActorSoldier();
  const uint32_t keyword = track.command->R3().name_hash;
  if (keyword == kLookStop) return;
  Vector3 at;
  if (soldier == nullptr || !RefLocation(track, track.command->R4(), &at)) return;
  if (keyword == kLookTurn) {
    if (CHuman* human = track.ActorHuman()) human->SetTargetDirection(vec3::Sub(at, soldier->GetPosition()));
  } else if (keyword == kLookGlance || keyword == kLookAt) {
    soldier->ScanTowards(at);
    track.timer = 3.0f;
  }
}

}  // namespace

void CCinematicTrack::StartCommand() {
  if (!Has(kDeferred)) {
    for (CCinematicTrack* dependent : dependents)
      if (dependent->command->mode == CCinematicCommand::kModeWith) owner->LaunchTrack(dependent, true);
  }
  Clear(kDeferred);
  CCinematicManager& manager = CCinematicManager::Get();
  const CCinematicCommand& c = *command;
  switch (c.kind) {
    case kCmdAnimation:
    case kCmdAnchorAnimation: {
      if (!CinematicAnimationSwitch()) break;
      if (!ActorAlive()) {
        EndAndSkip();
        break;
      }
      const bool immediate = c.kind == kCmdAnimation && c.R5().name_hash == kCinematicImmediate;
      if (!immediate && CinematicSoldierBusy(*this)) {
        PrepareSoldierForCommand(*this);
        Set(kDeferred);
        return;
      }
      PlayCommandAnimation(*this, c.R3().name_hash, c.R4().value, immediate);
      break;
    }
    case kCmdSay:
      ResolveActorNow();
      if (!StartCommandSpeech(*this)) EndAndSkip();
      break;
    case kCmdRadio:
      StartRadioTalk(*this);
      break;
    case kCmdSayAnimated:
      if (!StartAnimatedSpeech(*this)) return;
      break;
    case kCmdSetTrigger: {
      CTrigger found = CScriptManager::Get().GetTrigger(c.R2().name_hash);
      SetTrigger(found.Get(), false);
      if (trigger != nullptr) trigger->SetValue(c.R3().name_hash == kCinematicTrueLower);
      break;
    }
    case kCmdWaitTrigger: {
      CTrigger found = CScriptManager::Get().GetTrigger(c.R2().name_hash);
      SetTrigger(found.Get(), true);
      break;
    }
    case kCmdSound2D:
    case kCmdSound3D:
      PlayCommandSound(*this);
      break;
    case kCmdLook:
      if (!ActorAlive()) {
        EndAndSkip();
        break;
      }
      if (c.R3().name_hash == kLookTurn) PrepareSoldierForCommand(*this);
      StartLook(*this);
      break;
    case kCmdLetterboxOff:
      manager.SetOverlay(false);
      Set(kEnded);
      break;
    case kCmdCameraTrack:
      StartCameraTrack(*this);
      break;
    case kCmdFade:
      if (c.R2().name_hash == kCinematicTrueLower) {
        manager.fade_rate = c.R3().value > 0.0f ? c.R3().value : 0.0001f;
      } else {
        manager.fade_rate = c.R3().value > 0.0f ? -c.R3().value : -0.0001f;
      }
      break;
    case kCmdCinematicFlag:
      if (CHuman* human = ActorHuman()) human->cinematic_flag = c.R3().name_hash == kCinematicTrueUpper ? 1 : 0;
      break;
    case kCmdOptionFlag:
      if (CHuman* human = ActorHuman()) human->option_flag = c.R3().name_hash == kCinematicTrueUpper ? 1 : 0;
      break;
    case kCmdDisableKillCam:
      manager.kill_cam.disabled = c.R2().name_hash == kCinematicTrueUpper ? 1 : 0;
      break;
    case kCmdVehicle:
    case kCmdVehicleTeam:
    case kCmdTeamMove:
    case kCmdMove:
    case kCmdMoveToNode:
      // Moving actors and vehicle entries are not played: the row ends and
      // its and-linked followers are skipped.
      NoteStandIn("CCinematicTrack::StartCommand (movement and vehicle rows are skipped)");
      EndAndSkip();
      break;
    default:
      break;
  }
  if (CommandKindTakesControl(*this) && !Has(kEnded)) TakeControl(true);
  Set(kStarted);
  CCore* actor = Actor();
  LOG_INFO("cinematics", "cinematic 0x%08X: track 0x%08X (kind %d) starts%s%s", owner->name_hash, c.key, c.kind,
           actor != nullptr ? " with " : "", actor != nullptr ? actor->GetName() : "");
}

void CCinematicTrack::UpdateCommand(float dt) {
  if (Has(kEnded)) return;
  if (Has(kDeferred)) {
    StartCommand();
    return;
  }
  CCinematicManager& manager = CCinematicManager::Get();
  const CCinematicCommand& c = *command;
  switch (c.kind) {
    case kCmdAnimation:
    case kCmdAnchorAnimation:
      if (!CinematicAnimationSwitch()) {
        EndAndSkip();
      } else if (!ActorAlive() || AnimationSettled(ActorHuman())) {
        Set(kEnded);
      }
      break;
    case kCmdSay:
    case kCmdRadio:
    case kCmdSayAnimated:
      UpdateCommandSpeech(*this, dt);
      break;
    case kCmdWaitTrigger:
      if (trigger != nullptr && trigger->GetValue()) Set(kEnded);
      break;
    case kCmdLook:
      if (c.R3().name_hash == kLookGlance) {
        timer = timer - dt;
        if (timer < 0.0f) Set(kEnded);
      } else if (c.R3().name_hash == kLookTurn) {
        Set(kEnded);
      } else {
        // A look, a stop, and a keyword the table does not list end here.
        Set(kEnded);
      }
      break;
    case kCmdCameraTrack:
      UpdateCameraTrack(*this, dt);
      break;
    case kCmdFade:
      if (manager.fade_rate == 0.0f) Set(kEnded);
      break;
    default:
      Set(kEnded);
      break;
  }
}
