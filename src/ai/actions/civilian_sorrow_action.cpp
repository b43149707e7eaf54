/*
 * Sends a civilian to stand near a point, then alternates random mourning clips with short pauses.
 * Update moves through going, walking, clip and pause, and returns to a clip until the time is up.
 * The time limit counts down in every state but is acted on only in a pause, so it does not cut a
 * clip short. A finish asked for in mid-clip is turned into an expired limit, which the same check
 * then picks up.
 */
#include "ai/actions/civilian_sorrow_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/time/game_random.h"
#include "world/game_object.h"


namespace {

// A missing character or an empty queue counts as idle, so a clip that could not be played leads
// to a pause instead of holding the action up.
int32_t FrontKind(const CAISoldier* civilian) {
  const CHuman* character = civilian != nullptr ? civilian->Character() : nullptr;
  const CAnimCommand* head = character != nullptr ? character->QueueHead() : nullptr;
  return head != nullptr ? head->kind : anim_kind::kIdle;
}

}  // namespace

CAISoldier* CAICivilianSorrowAction::Civilian() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

bool CAICivilianSorrowAction::Start() {
  CAIAction::Start();
  state = kGo;
  // A negative duration means no limit. Zero is a limit that still allows one clip, since the
  // action ends by time only in a pause.
  timed = request_.duration >= 0.0f;
  return true;
}

int CAICivilianSorrowAction::PlaySorrowClip() {
  const int index = static_cast<int>(CGameRandom::Get().Generator(CGameRandom::kAI).NextBelow(kClipCount));
  const SorrowClip& clip = kClips[index];
  const int32_t pose = clip.kneeling ? kKneelPose : kStandPose;
  if (CAISoldier* civilian = Civilian()) {
    civilian->RefreshMoveState(pose, false);
    if (CHuman* character = civilian->Character())
      character->PlayActionClip(clip.hash, 0, pose, pose, false, false, nullptr);
  }
  state = kClip;
  LOG_DEBUG("ai", "civilian sorrow: unit %u mourns (clip %d), state 2", CSerializable::GetId(owner_unit), index);
  return index;
}

void CAICivilianSorrowAction::StartPause() {
  pause = kMaxPause * CGameRandom::Get().Generator(CGameRandom::kScripts).NextFloat();
  state = kPause;
  LOG_DEBUG("ai", "civilian sorrow: unit %u pauses %.2f s, state 3", CSerializable::GetId(owner_unit), pause);
}

bool CAICivilianSorrowAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* civilian = Civilian();
  if (civilian == nullptr) return true;
  switch (state) {
    case kGo: {
      Vector3 stand;
      CAISoldier::FindStandPosition(civilian, stand, request_.point, kStandDistance, nullptr);
      // The direction is taken from the stand point, not from where the civilian is now, so it is
      // right on arrival.
      const Vector3 facing = AIHorizontalUnit(vec3::Sub(request_.point, stand));
      const int32_t locomotion = AIDistance(civilian->GetPosition(), stand) > kRunDistance ? 1 : 0;
      CAISoldierPathActionRequest walk(civilian, stand, facing, locomotion, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0,
                                       nullptr, 0.0f);
      const CAIActionHandle handle = CAISoldierPathAction::Queue(walk);
      civilian->AddAction(handle, kChannelKindCode, nullptr, false);
      state = kWalking;
      LOG_DEBUG("ai", "civilian sorrow: unit %u walks to (%.2f, %.2f, %.2f), state 1",
                CSerializable::GetId(owner_unit), stand.x, stand.y, stand.z);
      break;
    }
    case kWalking:
      // The walk to the stand point runs on another list: the clip waits
      // until the civilian has arrived.
      if (civilian->IsIdleExcept(this, kChannelKindCode) && civilian->IsIdleExcept(this, kChannelAny) &&
          !civilian->IsWalkingPath())
        PlaySorrowClip();
      break;
    case kClip: {
      const int32_t kind = FrontKind(civilian);
      if (kind == anim_kind::kIdle || kind == anim_kind::kHold || kind == anim_kind::kSceneLoop) StartPause();
      break;
    }
    case kPause:
      pause -= dt;
      // A new clip leaves the pause state before the time check below, so a limit that expires in
      // this same update waits for one more clip.
      if (pause <= 0.0f) PlaySorrowClip();
      break;
    default:
      break;
  }
  if (timed) {
    request_.duration -= dt;
    // With a duration of 5 s, a 3 s walk and a 4 s clip, the limit passes during the clip and the
    // action ends in the same update that starts the first pause.
    if (request_.duration <= 0.0f && state == kPause) {
      state = kDone;
      Finish(kFinishNormal);
    }
  }
  return true;
}

bool CAICivilianSorrowAction::Finish(int interrupted) {
  // The false result says that the action goes on. The reason passed in is not kept: the later end
  // comes from Update as kFinishNormal.
  if (state == kClip && !IsFinished()) {
    timed = true;
    request_.duration = -1.0f;
    return false;
  }
  return CAIAction::Finish(interrupted);
}

void CAICivilianSorrowAction::OnFinish(int) {
  if (CAISoldier* civilian = Civilian()) civilian->RefreshMoveState(0, false);
}

bool CAICivilianSorrowAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    CCinematicHandle::Write(spare, stream);
    stream.WriteBool(timed);
    stream.WriteFloat(pause);
  } else if (pass == 5) {
    // This covers the state and at least one bit of the handle. The handle then reads its own
    // share, and the second check covers the 33 bits of the flag and the pause.
    if (StreamBitsLeft(stream) < 32 + 1) return false;
    const int32_t read_state = static_cast<int32_t>(stream.ReadBits(32));
    if (read_state < kGo || read_state > kDone) return false;
    state = read_state;
    CCinematicHandle::Read(spare, stream);
    if (StreamBitsLeft(stream) < 33) return false;
    timed = stream.ReadBool();
    pause = stream.ReadFloat();
  }
  return true;
}
