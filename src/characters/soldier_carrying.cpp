// One soldier carrying another: the wounded soldier goes limp and its chest
// is joined to the aider's carrying body by a ball-and-socket link in the
// physics world; ending the carry takes the link out again and the wounded
// soldier comes to rest where it is put down. The link holds a counted
// reference on both bodies, so neither body goes before the link does. The
// two soldiers know each other directly and each unlinks the other when it
// goes, so neither keeps a pointer to a soldier that is gone.
#include "characters/animation/anim_command.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/quaternion_ops.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_world.h"
#include "world/core.h"

namespace {

// The aider's body the carried chest hangs from, and the two pivots, each in
// its own body's frame.
constexpr int kCarryingBody = 9;
constexpr int32_t kKneelingPose = 2;
constexpr kit::Vec3 kAiderPivot{-0.3f, 0.0f, 0.0f};
constexpr kit::Vec3 kCarriedPivot{0.0f, 0.0f, 0.05f};

CSoldier* SoldierOfCore(const CCore* core) {
  CHuman* human = core != nullptr ? core->GetHuman() : nullptr;
  return human != nullptr && human->IsType(kTypeCSoldier) ? static_cast<CSoldier*>(human) : nullptr;
}

}  // namespace

void CSoldier::SetBeingCarried(bool carried, bool snap) {
  if (!carried) {
    if (being_carried_ != 0) released_ = 1;
    being_carried_ = 0;
    return;
  }
  if (being_carried_ != 0) return;
  value_n_ = snap ? 0.0f : 1.25f;
  if (snap) {
    // The root takes the first bone's place; the bones' current transforms
    // are the snapshot the carried pose fades in from.
    if (const VornObject* first = BoneNode(1); first != nullptr && first != this) Local() = first->world;
    Vector3* positions = BlendSourcePositions();
    Quaternion* rotations = BlendSourceRotations();
    const int32_t bones = BoneCount();
    for (int32_t i = 1; i < bones && positions != nullptr && rotations != nullptr; ++i) {
      const VornObject* node = BoneNode(i);
      if (node == nullptr || node == this) continue;
      const Matrix44& m = node->Local();
      positions[i] = Vector3{m.m[12], m.m[13], m.m[14]};
      QuaternionFromMatrix(&rotations[i], &m);
    }
  }
  being_carried_ = 1;
}

void CSoldier::StopCarrying(CCore* core) {
  CSoldier* old = carried_;
  if (core == nullptr && old != nullptr) {
    if (old->being_carried_ != 0) old->released_ = 1;
    old->being_carried_ = 0;
  }
  CSoldier* next = SoldierOfCore(core);
  // The soldier put down no longer hangs from this one (its link goes and
  // it comes to rest), so it never keeps a pointer to a carrier that moved on.
  if (old != nullptr && old != next && old->aider_ == this) old->EndBeingCarried();
  SetCarryPartners(aider_, next != this ? next : nullptr);
  carrying_ = 0;
}

void CSoldier::StartBeingCarried(CCore* aiderCore) {
  ReleaseCarryRelations();
  CSoldier* aider = SoldierOfCore(aiderCore);
  if (aider == this) aider = nullptr;
  aider_ = aider;
  ClearAnimationQueue();
  QueueAnimation(anim_kind::kIdle, kKneelingPose, 0.0f, 0.0f, soldier_graph::Cell(kKneelingPose, kKneelingPose, 0),
                 0.0f, 1.0f, 1.0f, ClipHandle{});
  StartSoldierRagdoll();
  // The body is the carrier's to move: the limp step leaves it alone.
  released_ = 1;
  if (aider != nullptr && aider->carried_ != nullptr && aider->carried_ != this) aider->carried_->EndBeingCarried();
  SetCarryPartners(aider, carried_);
  MakeCarryLink();
  wounded_phase_ = kPhaseCarried;
  phase_time_ = 0.0f;
  LOG_DEBUG("anim", "soldier 0x%08X is carried by 0x%08X%s", NameHash(), aider != nullptr ? aider->NameHash() : 0u,
            carry_link_ != nullptr ? " (linked)" : " (no link)");
}

void CSoldier::EndBeingCarried() {
  if (aider_ != nullptr && aider_->carried_ == this) {
    aider_->carried_ = nullptr;
    aider_->carrying_ = 0;
  }
  aider_ = nullptr;
  ReleaseCarryLink();
  wounded_phase_ = kPhaseComingToRest;
  phase_time_ = 0.0f;
}

void CSoldier::ReleaseCarryLink() {
  if (carry_link_ == nullptr) return;
  kit::ConstraintInstance* link = carry_link_;
  carry_link_ = nullptr;
  if (link->GetOwner() != nullptr) link->GetOwner()->RemoveConstraint(link);
  link->RemoveReference();
}

void CSoldier::ReleaseCarryRelations() {
  // A carried soldier lets go of its aider; an aider puts its load down.
  if (aider_ != nullptr) EndBeingCarried();
  if (carried_ != nullptr) {
    CSoldier* carried = carried_;
    StopCarrying(nullptr);
    if (carried->aider_ == this) carried->EndBeingCarried();
  }
  carried_ = nullptr;
  carrying_ = 0;
  ReleaseCarryLink();
}

void CSoldier::MakeCarryLink() {
  ReleaseCarryLink();
  CHumanRagdoll* aiderRagdoll = aider_ != nullptr ? aider_->Ragdoll() : nullptr;
  CHumanRagdoll* ragdoll = Ragdoll();
  CPhysicsBody* bodyA = aiderRagdoll != nullptr && aiderRagdoll->BodyCount() > kCarryingBody
                            ? aiderRagdoll->Body(kCarryingBody)
                            : nullptr;
  CPhysicsBody* bodyB = ragdoll != nullptr ? ragdoll->SlotBody(kRagdollChest) : nullptr;
  kit::World* world = CPhysicsManager::Get().GetWorld();
  // Without both bodies (an aider without a ragdoll or with too few bodies)
  // there is no link; the carried phase still runs.
  if (bodyA == nullptr || bodyB == nullptr || bodyA == bodyB || world == nullptr) return;
  auto* data = new kit::BallAndSocketData();
  data->SetInBodySpace(kAiderPivot, kCarriedPivot);
  carry_link_ = new kit::ConstraintInstance(bodyA, bodyB, data, 1);
  data->RemoveReference();
  world->AddConstraint(carry_link_);
}

void CSoldier::SetCarryPartners(CSoldier* aider, CSoldier* carried) {
  // Whoever this soldier was joined to lets go first, so that each side of
  // a carry always names the other.
  if (aider_ != nullptr && aider_ != aider) {
    if (aider_->carried_ == this) {
      aider_->carried_ = nullptr;
      aider_->carrying_ = 0;
    }
    aider_ = nullptr;
    ReleaseCarryLink();
  }
  if (carried_ != nullptr && carried_ != carried) {
    if (carried_->aider_ == this) {
      carried_->aider_ = nullptr;
      carried_->ReleaseCarryLink();
    }
    carried_ = nullptr;
    carrying_ = 0;
  }
  if (aider != nullptr && aider != this) {
    // The aider puts down anyone else it carried.
    if (aider->carried_ != nullptr && aider->carried_ != this) aider->carried_->SetCarryPartners(nullptr, aider->carried_->carried_);
    aider_ = aider;
    aider->carried_ = this;
    aider->carrying_ = 1;
  }
  if (carried != nullptr && carried != this) {
    if (carried->aider_ != nullptr && carried->aider_ != this) carried->SetCarryPartners(nullptr, carried->carried_);
    carried_ = carried;
    carrying_ = 1;
    carried->aider_ = this;
  }
}
