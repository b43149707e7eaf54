// What each command kind does when its track starts, and how it decides,
// update by update, that it has ended.
#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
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
#include "cinematics/vehicle_enter_exit_cinematic.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "hud/team_order_marker.h"
#include "render/level_render.h"
#include "script/expression.h"
#include "script/script_manager.h"
#include "script/trigger.h"
#include "world/anim_prop.h"
#include "world/core.h"
#include "world/world_services.h"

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

// The scene object a reference names: an actor's character; else the
// level's animated props, props and level objects, then the level's drawn
// nodes, by the reference's name; with a sub-name, that object's node of
// the sub-name.
VornObject* FindRefObject(const CCinematicTrack& track, const CCinematicActorRef& ref) {
  VornObject* found = nullptr;
  CCore* core = track.owner->ResolveActor(ref);
  if (core != nullptr && core->GetHuman() != nullptr) return core->GetHuman();
  if (ref.name_hash == 0) return nullptr;
  const CWorldRegistry& registry = CWorldRegistry::Get();
  found = registry.FindAnimProp(ref.name_hash);
  if (found == nullptr) found = registry.FindObject(ref.name_hash);
  if (found == nullptr) found = registry.FindLevelObject(ref.name_hash);
  if (found == nullptr) found = CLevelRender::Get().FindNodeByName(nullptr, ref.name_hash);
  if (found != nullptr && ref.sub_name_hash != 0) {
    VornBaseNode* node = found->FindByNameHash(ref.sub_name_hash);
    found = node != nullptr ? dynamic_cast<VornObject*>(node) : nullptr;
  }
  return found;
}

// An object's world position and its forward axis made unit-length in the
// horizontal plane (+z when it points straight up or down).
void ObjectPlace(VornObject* object, Vector3* position, Vector3* direction) {
  const Matrix44& world = object->ComputeWorldMatrix();
  *position = Vector3{world.At(3, 0), world.At(3, 1), world.At(3, 2)};
  const Vector3 forward{world.At(2, 0), 0.0f, world.At(2, 2)};
  *direction = vec3::Dot(forward, forward) > 1e-12f ? vec3::Unit(forward) : Vector3{0.0f, 0.0f, 1.0f};
}

// The movements that put the actor there at once: -2 also settles him
// into the arrival pose whatever he holds.
constexpr int32_t kMoveTeleport = -1;
constexpr int32_t kMoveTeleportSettled = -2;

// Where a reference points.
struct RefPlace {
  Vector3 position{0.0f, 0.0f, 0.0f};
  // A script point's or object's direction; for an actor the second point:
  // the end of his walk, or where he stands.
  Vector3 second{0.0f, 0.0f, 1.0f};
  // The reference named an actor (his AI soldier).
  CAISoldier* actor = nullptr;
};

// A script point of the reference's name; else an actor; else a scene
// object. False when none of them exists.
bool GetRefLocation(const CCinematicTrack& track, const CCinematicActorRef& ref, RefPlace* out) {
  if (const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(ref.name_hash)) {
    out->position = point->position;
    out->second = point->direction;
    return true;
  }
  CCore* core = track.owner->ResolveActor(ref);
  auto* soldier = core != nullptr ? static_cast<CAISoldier*>(core->GetAISoldier()) : nullptr;
  if (soldier != nullptr) {
    const CHuman* human = core->GetHuman();
    out->position = human != nullptr ? human->GetPosition() : soldier->GetPosition();
    out->second = soldier->GetPosition();
    if (CAIAction* walk = soldier->FindPathAction())
      out->second = static_cast<CAISoldierPathAction*>(walk)->GetRequest().destination;
    out->actor = soldier;
    return true;
  }
  if (VornObject* object = FindRefObject(track, ref)) {
    ObjectPlace(object, &out->position, &out->second);
    return true;
  }
  return false;
}

// Puts the track's actor on his way to the point (a walk in the movement
// kind, ending in the arrival pose and direction) or, for the teleport
// movements -1 and -2, there at once. False when the actor has no AI
// soldier.
bool PlaceActor(CCinematicTrack& track, const Vector3& position, const Vector3& direction, int32_t movement,
                int32_t arrival_pose) {
  CAISoldier* soldier = track.ActorSoldier();
  if (soldier == nullptr) return false;
  // A gunner who has no weapon of his own to use leaves the gun first.
  CSoldier* character = soldier->SoldierCharacter();
  if (character != nullptr && !soldier->HasUsableWeapon() && character->MannedGun() != nullptr)
    character->LeaveMountedWeapon();
  soldier->ClearActions(true, nullptr, false, 0, 0);
  if (movement != kMoveTeleport && movement != kMoveTeleportSettled) {
    CAISoldierPathActionRequest walk(soldier, position, direction, movement, arrival_pose, 0, nullptr, nullptr, 0, 0,
                                     0, 0, 0, 0, nullptr, 0.0f);
    const CAIActionHandle handle = CAISoldierPathAction::Queue(walk);
    if (handle.IsNone()) return false;
    soldier->AddAction(handle, kChannelKindCode, nullptr, false);
    return true;
  }
  CHuman* human = track.ActorHuman();
  ClearTeamOrderMarker(human);
  soldier->ClearActions(true, nullptr, false, 0, 0);
  if (movement == kMoveTeleportSettled || !soldier->IsCharacterLinked()) {
    soldier->ReleaseCarried();
    if (character != nullptr && arrival_pose >= 0) character->SetPose(arrival_pose);
  }
  if (human != nullptr) {
    human->PlaceAtPoint(position);
    human->SetFacingDirection(direction);
    CLevelRender::Get().MarkEntryDynamic(human);
  }
  return true;
}

// `PlaceActor` at what a reference names; next to an actor it names, facing
// him.
bool PlaceActorAtRef(CCinematicTrack& track, const CCinematicActorRef& ref, int32_t movement, int32_t arrival_pose) {
  RefPlace place;
  if (!GetRefLocation(track, ref, &place)) return false;
  Vector3 direction = place.second;
  if (place.actor != nullptr && track.ActorSoldier() != nullptr) {
    Vector3 stand = place.position;
    CAISoldier::FindStandPosition(track.ActorSoldier(), stand, place.position, 1.5f, nullptr);
    direction = vec3::Sub(place.position, stand);
    place.position = stand;
  }
  return PlaceActor(track, place.position, direction, movement, arrival_pose);
}

// The actor leaves a scene loop before he moves.
void LeaveCinematicAnimation(CCore* core) {
  auto* soldier = core != nullptr ? dynamic_cast<CSoldier*>(core->GetHuman()) : nullptr;
  if (soldier != nullptr) soldier->LeaveCinematicAnimation();
}

// A team the cinematic moves drops what it was doing, unless it is held
// already.
void PrepareTeamForCommand(CAITeam* team) {
  if (team == nullptr) return;
  const CAISoldier* leader = team->GetLeaderSoldier();
  if (leader != nullptr && (leader->flag_a & kSoldierNoSelfPreservation) != 0) return;
  team->ClearActions(true, nullptr, false, 0, 0);
  team->ForEachMemberSoldier([](CAIActor* member) { member->ClearActions(true, nullptr, false, 0, 0); });
}

// Kind 4: the callsign team walks to the named script point.
void StartTeamMove(CCinematicTrack& track) {
  CAITeam* team = FindTeamByCallsign(track.command->R2().name_hash);
  track.ai_handle = team != nullptr ? CSerializable::GetId(team) : 0;
  if (team == nullptr) {
    track.EndAndSkip();
    return;
  }
  PrepareTeamForCommand(team);
  const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(track.command->R4().name_hash);
  if (point == nullptr) {
    LOG_WARN("cinematics", "cinematic 0x%08X: track 0x%08X names no script point 0x%08X", track.owner->name_hash,
             track.command->key, track.command->R4().name_hash);
    return;
  }
  team->ForEachMemberSoldier([](CAIActor* member) {
    if (CSoldier* soldier = static_cast<CAISoldier*>(member)->SoldierCharacter()) soldier->LeaveCinematicAnimation();
  });
  CAITarget target;
  target.point = point->position;
  const bool moved = CAIManager::Get().ExecuteMoveOrder(CActorHandle::FromActor(team), target);
  LOG_INFO("cinematics", "cinematic 0x%08X: track 0x%08X moves team 0x%08X to (%.1f, %.1f, %.1f)%s",
           track.owner->name_hash, track.command->key, team->name_hash, static_cast<double>(point->position.x),
           static_cast<double>(point->position.y), static_cast<double>(point->position.z),
           moved ? "" : " (the order was refused)");
}

// Kind 4 ends when neither the team, nor its buddy teams, nor any member
// has an action under way; a team that is gone ends it.
bool TeamMoveDone(const CCinematicTrack& track) {
  CAITeam* team = track.HandleTeam();
  return team == nullptr || !team->HasActiveActionAnywhere();
}

// Kinds 5 and 14.
void StartActorMove(CCinematicTrack& track) {
  const CCinematicCommand& c = *track.command;
  if (!track.ActorAlive()) {
    track.EndAndSkip();
    return;
  }
  PrepareSoldierForCommand(track);
  const int32_t movement = MovementFromName(c.R3().name_hash);
  bool placed = false;
  if (c.kind == kCmdMove) {
    CAITeam* team = track.ActorSoldier()->GetTeam();
    if (team != nullptr && team->HasCurrentOrder()) team->ClearCurrentOrder();
    const int32_t arrival = IdlePoseFromName(c.R5().name_hash);
    LeaveCinematicAnimation(track.Actor());
    placed = PlaceActorAtRef(track, c.R4(), movement, arrival);
  } else {
    LeaveCinematicAnimation(track.Actor());
    CCinematicActorRef node_ref = c.R4();
    node_ref.sub_name_hash = c.R5().name_hash;
    if (VornObject* node = node_ref.sub_name_hash != 0 ? FindRefObject(track, node_ref) : nullptr) {
      Vector3 position;
      Vector3 direction;
      ObjectPlace(node, &position, &direction);
      placed = PlaceActor(track, position, direction, movement, 0);
    }
  }
  if (!placed) track.Set(CCinematicTrack::kEnded);
  LOG_INFO("cinematics", "cinematic 0x%08X: track 0x%08X %s %s%s", track.owner->name_hash, c.key,
           movement == kMoveTeleport || movement == kMoveTeleportSettled ? "places" : "walks",
           track.Actor() != nullptr ? track.Actor()->GetName() : "-", placed ? "" : " (nowhere to go)");
}

// The seat keywords of the vehicle rows (column 3) as the walk's
// locomotion: the passenger seat is reached at a run, the gun in a hurry;
// the driver's seat, the way out and any other word at a walk.
int32_t VehicleKeywordToSeatMode(uint32_t keyword) {
  if (keyword == kSeatEnterPassenger) return 1;
  if (keyword == kSeatEnterGunner) return 13;
  return 0;
}

// The events a vehicle row started are the track's: the manager keeps them
// after they finish, until the track lets them go.
void KeepVehicleEvent(CCinematicTrack& track, CVehicleEnterExitCinematic* event) {
  if (event == nullptr) return;
  event->kept = 1;
  track.vehicle_events.PushBack(event->id);
}

// Kind 2: one soldier gets into or out of the vehicle R4 names, at the
// locator R4's sub-name names.
void StartVehicleCommand(CCinematicTrack& track) {
  const CCinematicCommand& c = *track.command;
  if (!track.ActorAlive() || track.ActorSoldier() == nullptr) {
    track.EndAndSkip();
    return;
  }
  PrepareSoldierForCommand(track);
  LeaveCinematicAnimation(track.Actor());
  track.vehicle_events.Clear();
  const CVehicleEnterExitCinematic::Started started =
      CVehicleEnterExitCinematic::Start(track.ActorSoldier(), c.R4().name_hash, c.R4().sub_name_hash,
                                        VehicleKeywordToSeatMode(c.R3().name_hash), CrcStringConst("<None>"), 0, false);
  KeepVehicleEvent(track, started.event);
}

// Kind 3: the callsign team gets into or out of the vehicle R4 names.
void StartVehicleTeamCommand(CCinematicTrack& track) {
  const CCinematicCommand& c = *track.command;
  CAITeam* team = FindTeamByCallsign(c.R2().name_hash);
  track.ai_handle = team != nullptr ? CSerializable::GetId(team) : 0;
  if (team == nullptr) {
    track.EndAndSkip();
    return;
  }
  PrepareTeamForCommand(team);
  team->ForEachMemberSoldier([](CAIActor* member) {
    if (CSoldier* soldier = static_cast<CAISoldier*>(member)->SoldierCharacter()) soldier->LeaveCinematicAnimation();
  });
  track.vehicle_events.Clear();
  const bool enter = c.R3().name_hash != kSeatExit;
  for (const CVehicleEnterExitCinematic::Started& started :
       CVehicleEnterExitCinematic::StartForTeam(team->name_hash, c.R4().name_hash, enter,
                                                VehicleKeywordToSeatMode(c.R3().name_hash), CrcStringConst("<None>"),
                                                false, false))
    KeepVehicleEvent(track, started.event);
}

// Kinds 2 and 3 end once every event they started has finished (an event
// no longer found has).
bool VehicleEventsFinished(const CCinematicTrack& track) {
  const CCinematicManager& manager = CCinematicManager::Get();
  for (uint32_t event_id : track.vehicle_events) {
    const CCinematicEvent* event = manager.FindEvent(static_cast<int32_t>(event_id));
    if (event != nullptr && !event->finished) return false;
  }
  return true;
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
  RefPlace place;
  if (soldier == nullptr || !GetRefLocation(track, track.command->R4(), &place)) return;
  const Vector3 at = place.position;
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
    case kCmdTeamMove:
      StartTeamMove(*this);
      break;
    case kCmdMove:
    case kCmdMoveToNode:
      StartActorMove(*this);
      break;
    case kCmdVehicle:
      StartVehicleCommand(*this);
      break;
    case kCmdVehicleTeam:
      StartVehicleTeamCommand(*this);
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
        // A turn lasts until the character faces the way he was turned.
        const CHuman* human = ActorHuman();
        if (!ActorAlive() || human == nullptr || !human->HasTargetHeading()) Set(kEnded);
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
    case kCmdTeamMove:
      if (TeamMoveDone(*this)) Set(kEnded);
      break;
    case kCmdMove:
      if (!ActorAlive() || ActorSoldier()->FindPathAction() == nullptr) Set(kEnded);
      break;
    case kCmdMoveToNode:
      if (!ActorAlive() || !ActorSoldier()->HasActiveAction()) Set(kEnded);
      break;
    case kCmdVehicle:
    case kCmdVehicleTeam:
      if (VehicleEventsFinished(*this)) Set(kEnded);
      break;
    default:
      Set(kEnded);
      break;
  }
}
