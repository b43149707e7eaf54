// The soldier's pose choices: the pose sets its queries test, pose requests
// to its character (with the carrying substitute), settling and raising the
// weapon, pinning down, aiming, the line-of-fire sight clips and the idle
// fidgets with their timers and draws.
#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/free_positions.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "world/core.h"

namespace {

// The idle poses the soldier's queries name.
enum : int32_t {
  kIdleStd = 0,
  kIdleStdSight = 1,
  kIdleKnl = 2,
  kIdleKnlSight = 3,
  kIdleKnlSightPin = 14,
  kIdleKnlCarry = 23,
  kIdleStdCarry = 24,
  kIdleGnrHumvee = 27,
};

bool InSet(int32_t pose, std::initializer_list<int32_t> set) {
  for (int32_t p : set)
    if (p == pose) return true;
  return false;
}

// Poses 22, 28, 31, 37 and 40 are in neither this set nor the kneeling one, so a failed test here
// does not prove that the soldier kneels.
bool IsStandingPose(int32_t p) {
  return InSet(p, {0, 1, 6, 7, 11, 12, 13, 15, 16, 17, 20, 21, 24, 25, 26, 27, 29, 30, 34, 35, 38, 41});
}
bool IsKneelingPose(int32_t p) { return InSet(p, {2, 3, 4, 5, 8, 9, 10, 14, 18, 19, 23, 32, 33, 36, 39}); }
bool IsCoverSightPose(int32_t p) { return (p >= 8 && p <= 17) || p == 22 || p == 28; }
bool IsActivityPose(int32_t p) { return (p >= 23 && p <= 27) || p == 29 || p == 30 || (p >= 32 && p <= 41); }
bool IsShiftPose(int32_t p) { return InSet(p, {4, 5, 6, 7, 12, 13}); }

constexpr uint32_t kStandingFidgets[4] = {CrcStringConst("sld1_std_fixHelmet"), CrcStringConst("sld1_std_rubCheek"),
                                          CrcStringConst("sld1_std_lookUp"), CrcStringConst("sld1_std_adjust")};
constexpr uint32_t kKneelingFidgets[3] = {CrcStringConst("sld1_knl_rubNeck"), CrcStringConst("sld1_knl_rubNose"),
                                          CrcStringConst("sld1_knl_wipeShoulder")};

CHuman* CharacterOf(const CAISoldier& soldier) { return soldier.Character(); }

}  // namespace

CHuman* CAISoldier::Character() const {
  CGameObject* unit = GetUnit();
  return unit != nullptr && unit->IsType(kTypeCHuman) ? static_cast<CHuman*>(unit) : nullptr;
}

CSoldier* CAISoldier::SoldierCharacter() const {
  CGameObject* unit = GetUnit();
  return unit != nullptr && unit->IsType(kTypeCSoldier) ? static_cast<CSoldier*>(unit) : nullptr;
}

bool AIIsBasicPose(int32_t pose) { return pose == kIdleStd || pose == kIdleKnl || (pose >= 18 && pose <= 21); }

// Without a human character the last recorded pose answers, so the pose queries built on this
// still give a result.
int32_t CAISoldier::CharacterPose() const {
  const CHuman* human = CharacterOf(*this);
  return human != nullptr ? human->Pose() : recorded_pose;
}

bool CAISoldier::IsCharacterStanding() const { return IsStandingPose(CharacterPose()); }
bool CAISoldier::IsCharacterKneeling() const { return IsKneelingPose(CharacterPose()); }
bool CAISoldier::IsCharacterInCoverSight() const { return IsCoverSightPose(CharacterPose()); }
bool CAISoldier::IsCharacterInPinPose() const {
  const int32_t p = CharacterPose();
  return p >= 14 && p <= 17;
}
bool CAISoldier::IsCharacterInPassPose() const {
  const int32_t p = CharacterPose();
  return p >= 18 && p <= 21;
}
bool CAISoldier::IsCharacterInActivityPose() const { return IsActivityPose(CharacterPose()); }

// Looks at the front command of the animation queue, not at CharacterPose, so the pickup clips
// that lead into pose 40 already count.
bool CAISoldier::IsInDragPose() const {
  static constexpr uint32_t kRunRightToDrag = CrcStringConst("sld1_runRT_toOMD_pickup");
  static constexpr uint32_t kRunLeftToDrag = CrcStringConst("sld1_runLT_toOMD_pickup");
  static constexpr int32_t kDragPose = 40;
  const CHuman* human = CharacterOf(*this);
  const CAnimCommand* head = human != nullptr ? human->QueueHead() : nullptr;
  if (head == nullptr) return false;
  if (head->clip != nullptr && (head->clip->id == kRunRightToDrag || head->clip->id == kRunLeftToDrag)) return true;
  return head->kind == anim_kind::kIdle && head->id == kDragPose;
}

// RefreshMoveState records the pose being left, so with check_recorded a soldier counts as
// shifting until the clip of the new pose plays: going from 4 to 2, recorded_pose still holds 4.
bool CAISoldier::IsInShiftPose(bool check_recorded) const {
  const int32_t pose = CharacterPose();
  if (IsShiftPose(pose)) return true;
  if (!check_recorded) return false;
  const CHuman* human = CharacterOf(*this);
  const bool playing_pose_clip = human != nullptr && human->IsPlayingClip(pose);
  return !playing_pose_clip && IsShiftPose(recorded_pose);
}

bool CAISoldier::IsInBasicPose() const { return !IsPlayingActionKind4to7() && AIIsBasicPose(CharacterPose()); }

// Class 1 takes the kneeling poses and, of the standing ones, 11, 15, 16 and 17; 12 and 13 are in
// the cover range too but are shift poses. The rest, 22 and 28 among them, gives 2.
int CAISoldier::GetStanceClass() const {
  const int32_t pose = CharacterPose();
  if (IsKneelingPose(pose)) return 1;
  if (IsStandingPose(pose) && IsCoverSightPose(pose) && !IsShiftPose(pose)) return 1;
  return 2;
}

bool CAISoldier::IsAnimationFrontIdle() const {
  const CHuman* human = CharacterOf(*this);
  return human == nullptr || human->QueueHead() == nullptr || human->QueueHead()->kind == 0;
}

bool CAISoldier::IsFreeOrBoundTo(int32_t id) const {
  const CHuman* human = CharacterOf(*this);
  if (human == nullptr) return false;
  const CAnimCommand* head = human->QueueHead();
  return head == nullptr || (head->kind == anim_kind::kIdle && head->id == id);
}

bool CAISoldier::IsCharacterLinked() const {
  const CHuman* human = CharacterOf(*this);
  if (human == nullptr) return false;
  if (human->IsAttachedToVehicle()) return true;
  const CSoldier* soldier = SoldierCharacter();
  return soldier != nullptr && soldier->IsCarrying();
}

bool CAISoldier::IsPlayingActionKind4to7() const {
  const CHuman* human = CharacterOf(*this);
  return human != nullptr && human->IsActionKind4to7();
}

void CAISoldier::RefreshMoveState(int32_t pose, bool substitute_carry) {
  // A soldier who carries another gets pose 23 whatever was asked for, unless the caller passes
  // false.
  if (substitute_carry && IsCarrying()) pose = kIdleKnlCarry;
  // Must come before SetPose, since IsInShiftPose and AimAt read it as the pose being left.
  // Without a character it only stores its own value again.
  recorded_pose = CharacterPose();
  if (CHuman* human = CharacterOf(*this)) human->SetPose(pose);
  LOG_DEBUG("ai", "soldier %08X asks for pose %d", name_hash, pose);
}

void CAISoldier::SettleWeapon(bool settle) {
  const int32_t pose = CharacterPose();
  if (settle) {
    int32_t target = IsStandingPose(pose) ? kIdleStd : kIdleKnl;
    if (IsCarrying()) target = kIdleKnlCarry;
    if (pose != target) RefreshMoveState(target, true);
    // Replaces the old pose that RefreshMoveState has just recorded, so a shift pose left by
    // settling no longer holds up AimAt through recorded_pose, and a soldier without a character
    // takes the target as its pose.
    recorded_pose = target;
    return;
  }
  // Raising is refused in the middle of a shift, while settling above is not. Poses outside both
  // sets, and the two sight idles themselves, get no request below.
  if (!CanTakeOrder() || IsShiftPose(pose)) return;
  flag_a &= ~kSoldierFidgetReady;
  if (IsStandingPose(pose) && pose != kIdleStdSight) {
    RefreshMoveState(kIdleStdSight, true);
  } else if (IsKneelingPose(pose) && pose != kIdleKnlSight) {
    RefreshMoveState(kIdleKnlSight, true);
  }
}

void CAISoldier::SetPinned(bool pinned) {
  flag_b = pinned ? flag_b | kSoldierPinned : flag_b & ~kSoldierPinned;
  if (pinned) {
    FinishActions(false, nullptr, false, 0, 1);
    RefreshMoveState(kIdleKnlSightPin, true);
  }
  if (CharacterPose() == kIdleKnlSightPin) RefreshMoveState(kIdleKnl, true);
}

void CAISoldier::AimAt(const Vector3& direction) {
  const CWeapon* weapon = GetCurrentWeapon();
  if (weapon != nullptr && IsWeaponTimerRunning()) return;
  if (IsShiftPose(CharacterPose())) return;
  const CHuman* human = CharacterOf(*this);
  // The old aim is kept until the clip of the pose after a shift is playing; up to then
  // recorded_pose still names the shift.
  if (human != nullptr && !human->IsPlayingClip(CharacterPose()) && IsShiftPose(recorded_pose)) return;
  if (CHuman* character = CharacterOf(*this)) {
    if (direction.x != 0.0f || direction.z != 0.0f) character->SetTargetDirection(direction);
  }
  aim_direction = direction;
}

// Gives the sight pose that goes with the clip, not the current one: 0 and 1 both give 1, 2 and 3
// both give 3. Other poses give -1 and clip 0, which callers must be ready for.
void CAISoldier::GetLineOfFireClip(int32_t& pose, uint32_t& clip) const {
  switch (CharacterPose()) {
    case kIdleStd:
    case kIdleStdSight:
      pose = kIdleStdSight;
      clip = CrcStringConst("sld1_sghtStd_LineofFire");
      return;
    case kIdleKnl:
    case kIdleKnlSight:
      pose = kIdleKnlSight;
      clip = CrcStringConst("sld1_sghtKnl_LineofFire");
      return;
    case kIdleGnrHumvee:
      pose = kIdleGnrHumvee;
      clip = CrcStringConst("sld1_gunner_look_around");
      return;
    default:
      pose = -1;
      clip = 0;
      return;
  }
}

// Runs a boredom countdown and, when it ends in a calm moment, makes the soldier kneel or fidget.
// The order of the steps matters, since each early return leaves the timers as the steps before it
// set them.
void CAISoldier::UpdateIdleBehaviour(float dt) {
  flag_a &= ~kSoldierFidgetReady;
  CAITeam* team = GetTeam();
  // 2. A unit script with a command of its own keeps the soldier.
  if ((flag_a & kSoldierIdleAllowed) == 0) return;
  // 3. The boredom timers.
  const bool threatened = threat_list.GetPrimaryTarget() != nullptr;
  const bool engaged = IsWeaponTimerRunning();
  if (!IsPlayingActionKind4to7() && !engaged && !threatened) {
    fidget_timer += dt;
    if (!HasForegroundAction() && idle_timer > 0.0f) {
      // Standing wears the wait down three times as fast: 12 seconds left last 4 when standing and
      // 12 otherwise.
      idle_timer -= IsCharacterStanding() ? 3.0f * dt : dt;
    }
    if (idle_timer > 0.0f) return;
  } else {
    // There is no return here: unless step 4 stops it, a threatened or busy soldier goes on to
    // step 5, which refills idle_timer, so the wait starts over once it is calm.
    fidget_timer = 0.0f;
  }
  // 4. Another member fidgets first.
  if (team != nullptr && team->shared_idle_timer > 0.0f) return;
  // 5.
  const float bored = CAITuning::Get().Float(kAITuningBoredTime);
  // Refilled before the checks of step 6, so a soldier who fails one waits a full period instead
  // of trying again on the next update.
  idle_timer = GetStaggerDelay() + bored;
  // 6.
  if (IsPlayingActionKind4to7() || threatened || !IsAnimationFrontIdle() || IsSpeaking() || IsPanicking() ||
      HasForegroundAction())
    return;
  if (team != nullptr && team->HasForegroundAction()) return;
  // 7.
  flag_a |= kSoldierFidgetReady;
  const int32_t pose = CharacterPose();
  if (!InSet(pose, {kIdleKnl, kIdleKnlSight, kIdleStd, kIdleStdSight, kIdleStdCarry})) return;
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kAI);
  bool acted = false;
  if (IsStandingPose(pose) && (flag_b & kSoldierStandsWhenIdle) == 0) {
    // 8. Bored standing soldiers kneel.
    RefreshMoveState(kIdleKnl, true);
    LOG_DEBUG("ai", "soldier %08X kneels, bored", name_hash);
    acted = true;
  } else {
    // 9. Three quarters of the boredom moments play a fidget.
    if (random.NextFloat() >= 0.25f) {
      const uint32_t draw = random.NextU32();
      // The mask and the remainder must match the table lengths, 4 and 3: a draw of 7 picks
      // standing entry 3 or kneeling entry 1.
      const uint32_t clip = IsStandingPose(pose) ? kStandingFidgets[draw & 3] : kKneelingFidgets[draw % 3];
      if (CSoldier* character = SoldierCharacter()) {
        character->PlayActionClip(clip, 0, pose, pose, true, true, nullptr);
      }
      ++fidgets_played;
      last_fidget_clip = clip;
      LOG_DEBUG("ai", "soldier %08X fidgets: clip %08X", name_hash, clip);
      acted = true;
    }
  }
  // 10. The team's shared idle period.
  if (acted && team != nullptr) {
    // While this timer is above zero, step 4 holds back each member. With bored at 20, an s of -1
    // gives 5 seconds and an s of 1 gives 15; a moment without a fidget leaves it alone.
    const float s = random.NextSignedFloat();
    team->shared_idle_timer = (0.5f + 0.25f * s) * bored;
  }
}
