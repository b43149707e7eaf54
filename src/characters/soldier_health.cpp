// The soldier's health states and its wounded behaviour: a hit soldier goes
// limp, comes to rest, then lies writhing through the clips of the wounded
// pose graph, bleeding out through four wound stages whose durations come
// from the combat rules, until it is treated, carried, revived or dies.
// Every draw is of generator 2, in the order below.
#include <cmath>

#include "characters/soldier.h"
#include "characters/soldier_event_hashes.h"
#include "world/mounted_weapon.h"
#include "characters/wounded_pose_graph.h"
#include "core/debug/log.h"
#include "core/time/game_random.h"
#include "physics/human_ragdoll.h"
#include "rules/side_relations.h"

namespace {

// Per stage 0..4: the chance to change posture, the wait in phase 3.
constexpr float kPostureChance[5] = {0.0f, 0.8f, 0.4f, 0.0f, 0.0f};
constexpr float kWaitBase[5] = {0.0f, 1.0f, 2.0f, 5.0f, 0.0f};
constexpr float kWaitRange[5] = {0.0f, 1.0f, 2.0f, 5.0f, 0.0f};
// Posture draws before the choice gives up for the frame.
constexpr int kPostureDraws = 99;
// Chain draws before the last one is taken.
constexpr int kChainDraws = 10;
// The kneeling idle pose a revived soldier takes.
constexpr int32_t kHealthKneelingPose = 2;

// The file's draws share this one generator, so adding, removing or reordering a draw changes the
// results of those after it.
CRandom& Draws() { return CGameRandom::Get().Generator(CGameRandom::kAI); }

// A stage outside 0 to 4 falls back to 0, whose table entries are all zero.
int32_t StageIndex(int32_t stage) { return stage >= 0 && stage <= 4 ? stage : 0; }

}  // namespace

float CSoldier::WoundStageDuration(int32_t stage, uint32_t draw) {
  const CombatTuning& rules = CSideRelations::Get().rules;
  float base = 1.0f;
  float range = 1.0f;
  switch (stage) {
    case 1:
      base = rules.wound_duration_moderate_base;
      range = rules.wound_duration_moderate_rand;
      break;
    case 2:
      base = rules.wound_duration_serious_base;
      range = rules.wound_duration_serious_rand;
      break;
    case 3:
      base = rules.wound_duration_severe_base;
      range = rules.wound_duration_severe_rand;
      break;
    case 4:
      base = rules.wound_duration_unconscious_base;
      range = rules.wound_duration_unconscious_rand;
      break;
    default:
      break;
  }
  // Scales the 32-bit draw to a fraction: 0x80000000 gives 0.5, so a stage with base 1 and range 1
  // lasts 1.5. The product is taken in double; the narrowing to float can round the very highest
  // draws up to 1.
  const float r = static_cast<float>(static_cast<double>(draw) * 0x1p-32);
  return base + r * range;
}

void CSoldier::StartWoundStage(int32_t stage) {
  wound_stage_ = stage;
  // The timer is overwritten, so time overrun in the previous stage is not taken off this one.
  wound_timer_ = WoundStageDuration(stage, Draws().NextU32());
  LOG_DEBUG("anim", "soldier 0x%08X: wound stage %d for %.2f s", NameHash(), stage, static_cast<double>(wound_timer_));
}

void CSoldier::SetBeingAided(bool on) {
  // Repeating the present value must do nothing, or the phase and its clock would restart on each
  // call.
  if (on == (being_aided_ != 0)) return;
  being_aided_ = on ? 1 : 0;
  if (health_state_ == kHealthDown || health_state_ == 3) {
    wounded_phase_ = on ? kPhaseTreated : kPhaseLying;
    phase_time_ = 0.0f;
  }
  if (!on) released_ = 1;
}

void CSoldier::StartSoldierRagdoll() {
  StartRagdoll();
  // A gunner who falls lets go of the gun.
  if (CMountedWeapon* gun = MannedGun()) {
    gun->SetGunner(nullptr);
    gun->EndBurst();
  }
  // Cleared after the lookup above, because MannedGun finds the gun by this id.
  manned_gun_id_ = 0;
  DropAllHeld();
  // A soldier it carries falls too and starts coming to rest.
  if (CSoldier* carried = carried_) {
    StopCarrying(nullptr);
    // Done if the carried soldier still names this one as its aider, so a link already ended or
    // passed to another is left alone.
    if (carried->aider_ == this) carried->EndBeingCarried();
    // The call recurses, so a soldier carried by the carried one falls as well.
    carried->StartSoldierRagdoll();
  }
  carrying_ = 0;
  released_ = 0;
}

// The steps are tried in order, and the same request can take different ways. State 0 revives a
// soldier at kHealthDown or above, but from a lower state it passes on to step 3.
void CSoldier::SetHealthState(int32_t state) {
  const int32_t current = health_state_;
  if (state < kHealthStanding || state > kHealthDead) {
    LOG_WARN("anim", "soldier 0x%08X: health state %d refused (states are 0 to 4)", NameHash(), state);
    return;
  }
  // 1. Revived: kneeling.
  if (state == kHealthStanding && current >= kHealthDown) {
    ClearAnimationQueue();
    QueueAnimation(anim_kind::kIdle, kHealthKneelingPose, 0.0f, 0.0f, IdleClip(kHealthKneelingPose), 0.0f, 1.0f, 1.0f,
                   ClipHandle{});
    if (Ragdoll() != nullptr) EndRagdoll(true);
    has_target_heading_ = 0;
    pose_ = kHealthKneelingPose;
    health_state_ = kHealthStanding;
    wounded_phase_ = 0;
    wound_stage_ = 0;
    // Stage 0 marks bleeding as not begun, so a later wound starts again from stage 1 in
    // UpdateWoundStage.
    wound_timer_ = -1.0f;
    return;
  }
  // 2.
  if (state == current) return;
  // 3.
  if (state == kHealthStanding || state == 1) {
    health_state_ = state;
    const CAnimCommand* front = QueueHead();
    // A soldier on the move keeps its locomotion; otherwise the present pose is entered anew, now
    // under the new health state.
    if (front == nullptr || !IsLocomotionKind(front->kind)) ChangePose(pose_, pose_, 0, 0, 0.0f, 0.0f);
    return;
  }
  // 4. Wounded or dead: the body falls.
  if (state == kHealthDown || state == kHealthDead) {
    // A body falls once. A soldier already down who dies changes state here without a second
    // ragdoll or a reset of its phase.
    if (current < kHealthDown) {
      wounded_phase_ = kPhaseComingToRest;
      phase_time_ = 0.0f;
      ClearAnimationQueue();
      QueueAnimation(anim_kind::kIdle, kHealthKneelingPose, 0.0f, 0.0f, IdleClip(kHealthKneelingPose), 0.0f, 1.0f, 1.0f,
                     ClipHandle{});
      StartSoldierRagdoll();
    }
    health_state_ = state;
    LOG_INFO("anim", "soldier 0x%08X falls %s", NameHash(), state == kHealthDead ? "dead" : "wounded");
    return;
  }
  // 5.
  health_state_ = state;
}

void CSoldier::UpdateWoundStage(float dt) {
  // Aid stops the countdown and keeps the time left, which resumes when the aid ends. State 3 does
  // not count down here, though UpdateWounded still runs for it.
  if (health_state_ == kHealthDown && being_aided_ == 0) {
    if (wound_stage_ < 1) StartWoundStage(1);
    wound_timer_ -= dt;
    // At most one stage is passed per call. Stage 4 is the last: the timer runs on below zero and
    // starts nothing more.
    if (wound_timer_ < 0.0f && wound_stage_ < 4) StartWoundStage(wound_stage_ + 1);
  }
  UpdateWounded(dt);
}

bool CSoldier::WoundedClipsPlaying() const {
  const CAnimCommand* front = QueueHead();
  // An empty queue, a hold or an idle at the front means the wounded clips are over. Commands
  // queued behind the front are not looked at.
  return front != nullptr && front->kind != anim_kind::kHold && front->kind != anim_kind::kIdle;
}

void CSoldier::ComeToRest() {
  // 1. A body off the navigation mesh is put back where it last was.
  if (Ragdoll() != nullptr && IsRagdollActive() && !CHumanRagdoll::CheckNavPosition(Ragdoll())) {
    CHumanRagdoll::PullBack(Ragdoll(), -1.0f);
    // The posture and the final position below are read from world matrices, so these must be
    // brought up to date after the body is moved.
    UpdateWorldMatrix(true);
  }
  // 2. The posture from the way the hips face.
  const VornObject* cog = tracked_[0];
  int32_t posture = 0;
  if (cog != nullptr) {
    const float* m = cog->world.m;
    const float up = m[9];
    // The same hip axis measured along the horizontal direction (cos, -sin) of the heading, so the
    // result does not depend on which way the soldier faces in the world.
    const float side = m[8] * std::cos(heading_) - m[10] * std::sin(heading_);
    // With up 0.2 and side 0.6 the posture is 2; with up 0.2 and side -0.6 it is 0; with up -0.9
    // it is 3. Posture 1 is not chosen here and is reached through the later draws. Without the
    // hip node the posture stays 0.
    posture = std::fabs(up) < 0.5f && side > 0.0f ? 2 : up > 0.0f ? 0 : 3;
  }
  lying_posture_ = posture;
  // 3.
  ClearAnimationQueue();
  const uint32_t idle = GetWoundedIdle(GetWoundedPoseGraph(), posture, 0);
  ClipHandle hold;
  if (idle != 0) {
    PlayActionClip(idle, 0, -1, -1, true, false, nullptr);
    hold = FindClip(idle);
  }
  // Without an idle for the posture a null clip is set, which replaces the former hold clip.
  SetHoldClip(hold);
  phase_time_ = 0.0f;
  wounded_phase_ = kPhaseChoosing;
  // 5. The character stands where the body lies.
  if (cog != nullptr) {
    // Taken while the ragdoll still holds the body, before step 6 ends it. The height is left as
    // it was.
    position_.x = cog->world.m[12];
    position_.z = cog->world.m[14];
  }
  // 6.
  if (Ragdoll() != nullptr && IsRagdollActive()) {
    EndRagdoll(false);
    has_target_heading_ = 0;
    pose_ = kHealthKneelingPose;
    value_n_ = 0.0f;
  }
}

void CSoldier::ChooseWoundedClips() {
  const CWoundedPoses& graph = GetWoundedPoseGraph();
  const bool aided = being_aided_ != 0;
  const int32_t stage = StageIndex(wound_stage_);
  // An aided soldier is brought to posture 0, the one from which UpdateWounded lets treatment
  // begin.
  int32_t target = aided ? 0 : lying_posture_;
  CRandom& draws = Draws();
  // The aided test comes first, so an aided soldier uses up no draw here.
  if (!aided && draws.NextFloat() < kPostureChance[stage]) {
    int tries = 0;
    for (; tries < kPostureDraws; ++tries) {
      // The low two bits give a posture from 0 to 3, and the present one is drawn again. The other
      // three are therefore equally likely.
      const int32_t drawn = static_cast<int32_t>(draws.NextU32() & 3u);
      if (drawn != lying_posture_) {
        target = drawn;
        break;
      }
    }
    // The phase is still choosing, so the next update tries again.
    if (tries == kPostureDraws) return;
  }
  // One slot more than the path limit, for the in-place clip that may be added below.
  uint32_t chain[kMaxWoundedPathSteps + 1] = {};
  int count = 0;
  const uint32_t last = last_wounded_clip_.IsNull() ? 0u : last_wounded_clip_.track->id;
  for (int i = 0; i < kChainDraws; ++i) {
    count = FindWoundedPath(graph, lying_posture_, target, draws.NextU32() & 0xFFFFu, chain, kMaxWoundedPathSteps);
    // Draws again while the path would open with the clip that ended the previous chain. The tenth
    // path is taken even if it does, and an empty path ends the search at once.
    if (count == 0 || chain[0] != last) break;
  }
  if (!aided && count > 0 && target != lying_posture_) {
    // After a change of posture one more clip is played in the new posture, unless there is none
    // or it would repeat the clip just before it.
    const uint32_t in_place = GetWoundedTransition(target, graph, target, draws.NextU32() & 0xFFFFu);
    if (in_place != 0 && in_place != chain[count - 1]) chain[count++] = in_place;
  }
  if (!aided && count > 0) last_wounded_clip_ = FindClip(chain[count - 1]);
  for (int i = 0; i < count; ++i) PlayActionClip(chain[i], 0, -1, -1, true, true, nullptr);
  const uint32_t idle = GetWoundedIdle(graph, target, 0);
  SetHoldClip(idle != 0 ? FindClip(idle) : ClipHandle{});
  // Records the posture the chain ends in, although its clips have yet to play.
  lying_posture_ = target;
  phase_time_ = 0.0f;
  wounded_phase_ = aided ? kPhaseTreated : kPhaseLying;
  // At stage 2 a draw of 0.5 gives 2 + 0.5 * 2 = 3 seconds. The wait counts from the end of the
  // clips, since the lying phase holds phase_time_ at zero while they play.
  phase_wait_ = kWaitBase[stage] + draws.NextFloat() * kWaitRange[stage];
}

void CSoldier::UpdateWounded(float dt) {
  // A standing or dead soldier goes no further, so its phase and phase clock stay as they are.
  if (health_state_ != kHealthDown && health_state_ != 3) return;
  phase_time_ += dt;
  switch (wounded_phase_) {
    case kPhaseComingToRest:
      // A body settled for 0.6 after 1.5 still waits until 2; one that does not settle is taken at
      // 10 regardless.
      if ((settle_timer_ >= 0.5f && death_timer_ >= 2.0f) || death_timer_ >= 10.0f) ComeToRest();
      break;
    case kPhaseChoosing:
      ChooseWoundedClips();
      break;
    case kPhaseLying:
      if (WoundedClipsPlaying()) {
        // The stage's cry, posted while the clips play; the voice-over
        // service drops a cue the soldier is already speaking.
        if (const uint32_t cue = kWoundedVoiceCues[wound_stage_ >= 0 && wound_stage_ <= 4 ? wound_stage_ : 0].hash;
            cue != 0 && AISoldierOfUnit() != nullptr) {
          SendVoiceEvent(cue);
          // The cue is sent on every update while the clips play, but logged once until the flag
          // is cleared at the end of the lying spell.
          if (wounded_cue_logged_ == 0)
            LOG_DEBUG("anim", "soldier 0x%08X cries out while lying wounded (cue 0x%08X, stage %d)", NameHash(), cue,
                      wound_stage_);
          wounded_cue_logged_ = 1;
        }
        phase_time_ = 0.0f;
      } else if (being_aided_ != 0) {
        wounded_cue_logged_ = 0;
        // In posture 0 treatment can start at once; from another posture the choosing phase first
        // plays the clips that lead there.
        wounded_phase_ = lying_posture_ == 0 ? kPhaseTreated : kPhaseChoosing;
      } else if (wound_stage_ != 4 && phase_time_ > phase_wait_) {
        // Stage 4 does not get here: without aid the soldier stays in its hold clip and chooses no
        // new posture.
        wounded_cue_logged_ = 0;
        wounded_phase_ = kPhaseChoosing;
      }
      break;
    case kPhaseTreated:
      // When the aid ends, the clips under way finish before a new choice is made.
      if (being_aided_ == 0 && !WoundedClipsPlaying()) wounded_phase_ = kPhaseChoosing;
      break;
    default:
      break;
  }
}
