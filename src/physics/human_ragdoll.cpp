/*
 * Builds a character's ragdoll from a physics template, keeps its bodies on the animated skeleton
 * while the character lives, and lets the bodies drive the skeleton once it goes limp. A
 * RagdollRecord holds what was read from the template; CHumanRagdoll holds arrays with the same
 * indices, null where a bone or body is lacking. Create leaves the bodies keyframed, GoLimp makes
 * them dynamic and adds the joints, SetKeyframed undoes both. SyncBones then copies in the
 * direction each body's motion type asks for, while UpdateLimp handles motor, blast and root.
 * Write and Read walk the same arrays, so array order is part of the saved format.
 */
#include "physics/human_ragdoll.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "characters/human.h"
#include "core/containers/list.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/math/quaternion_ops.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/physics_templates.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_queries.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"
#include "render/scene_node.h"

namespace {

constexpr uint32_t kRagdollMaterial = 15;
constexpr float kLinearDamping = 1.0f;
constexpr float kAngularDamping = 2.0f;
constexpr float kRecoveryVelocity = 0.01f;
constexpr float kKeyframeGain = 4.0f;
constexpr float kBlastRadius = 1.0f;
constexpr float kBlastSeconds = 0.2f;
constexpr float kPullGain = 10.0f;
constexpr float kNavTolerance = 2.0f;
constexpr float kNavRayLength = 1.0f;
constexpr uint32_t kRegionNotForRagdolls = 0x100;

// Runs parallel to kRagdollBodyName: entry 3 is the left ulna, entry 7 the centre of gravity,
// entries 9 and 10 the knees. Reordering one table without the other puts bodies into the wrong
// slots.
constexpr int kSlotOfName[kRagdollBodyNames] = {
    kRagdollSlotNone,     kRagdollSlotNone, kRagdollSlotNone, kRagdollLeftForearm, kRagdollChest,    kRagdollSlotNone,
    kRagdollRightForearm, kRagdollCog,      kRagdollSlotNone, kRagdollLeftKnee,    kRagdollRightKnee};

std::vector<CHumanRagdoll*>& Live() {
  static std::vector<CHumanRagdoll*> live;
  return live;
}

Matrix44 Identity() {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

Matrix44 Multiply(const Matrix44& a, const Matrix44& b) {
  Matrix44 out;
  MatrixMultiply(&out, &a, &b);
  return out;
}

Matrix44 Inverse(const Matrix44& m) {
  Matrix44 out;
  m.Inverse(&out);
  return out;
}

kit::Vec3 KV(const Vector3& v) { return {v.x, v.y, v.z}; }

Quaternion RotationOf(const Matrix44& m) {
  Quaternion q;
  QuaternionFromMatrix(&q, &m);
  return q;
}

// Hamilton product a (x) b.
Quaternion Hamilton(const Quaternion& a, const Quaternion& b) {
  return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                    a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Finds the name by hashing each of the known names in turn; a null result is how callers tell a
// body that is not part of a ragdoll.
const char* BodyNameOf(uint32_t hash) {
  for (const char* name : kRagdollBodyName)
    if (CrcString(0, name) == hash) return name;
  return nullptr;
}

// The constraint's own data, through a breakable wrapper.
kit::ConstraintData* InnerData(kit::ConstraintInstance* constraint) {
  if (constraint == nullptr) return nullptr;
  kit::ConstraintData* data = constraint->GetData();
  if (data != nullptr && data->GetType() == kit::ConstraintType::Breakable)
    data = static_cast<kit::BreakableData*>(data)->GetWrappedData();
  return data;
}

VornObject* BoneNodeOf(CHuman* owner, uint32_t boneHash) {
  // Hash 0 is what RagdollBodyBoneNameHash gives for an unknown body, so it must not reach the
  // bone search.
  if (owner == nullptr || boneHash == 0) return nullptr;
  const int32_t index = owner->FindBone(boneHash);
  return index >= 0 ? owner->BoneNode(index) : nullptr;
}

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

uint64_t BitsLeft(const CBitStream& s) {
  // Gives 0 when the position is at or past the end, where the unsigned subtraction would wrap to
  // a huge count.
  return s.GetSize() > s.GetPosition() ? uint64_t{s.GetSize()} - s.GetPosition() : 0;
}

}  // namespace

const char* const kRagdollBodyName[kRagdollBodyNames] = {
    "rb_sld1_ct_rt_femur_root", "rb_sld1_ct_lf_femur_root", "rb_sld1_ct_lf_humerus_root", "rb_sld1_ct_lf_ulna",
    "rb_sld1_ct_thorA",         "rb_sld1_ct_rt_humerus_root", "rb_sld1_ct_rt_ulna",       "rb_sld1_ct_cog",
    "rb_sld1_ct_cervA",         "rb_sld1_ct_lf_knee",       "rb_sld1_ct_rt_knee"};

uint32_t RagdollBodyBoneNameHash(uint32_t bodyNameHash) {
  const char* name = BodyNameOf(bodyNameHash);
  // A body is named after its bone with three characters in front: \"rb_sld1_ct_cog\" belongs to
  // the bone \"sld1_ct_cog\".
  return name != nullptr ? CrcString(0, name + 3) : 0u;
}

// kRagdollSlotNone comes back both for a bone outside the table and for a known one without a
// slot, such as the femur roots.
int RagdollSlotOfBone(uint32_t boneNameHash) {
  for (int i = 0; i < kRagdollBodyNames; ++i)
    if (CrcString(0, kRagdollBodyName[i] + 3) == boneNameHash) return kSlotOfName[i];
  return kRagdollSlotNone;
}

// --- The record ---

void PrepareRagdollRecord(RagdollRecord* record, uint32_t nameHash) {
  // A record that already has its template is left alone, so repeated calls cost nothing and
  // cannot switch the template.
  if (record == nullptr || record->dataSet != nullptr) return;
  record->dataSet = &CPhysicsManager::Get().FindOrCreateTemplate(nameHash);
  // The material is written into the template's own shapes, not into a copy, so whatever else is
  // built from this template gets it too.
  for (auto& [hash, shape] : record->dataSet->shapes) shape.material = kRagdollMaterial;
}

// Empties the record without freeing the template it points to. Ragdolls keep a pointer to their
// record and index its body list, so they must be destroyed before this.
void ReleaseRagdollRecord(RagdollRecord* record) {
  if (record == nullptr) return;
  *record = RagdollRecord{};
}

void ResolveRagdollRecord(RagdollRecord* record) {
  if (record == nullptr || record->dataSet == nullptr || record->resolved) return;
  // Set before the work, so the template is read once: bodies or constraints registered later do
  // not enter the record.
  record->resolved = true;
  CPhysicsTemplate& set = *record->dataSet;
  // Shapes registered after the record was prepared take the material too.
  for (auto& [hash, shape] : set.shapes) shape.material = kRagdollMaterial;
  for (const auto& [hash, body] : set.bodies) {
    if (BodyNameOf(hash) == nullptr) {
      char text[160];
      std::snprintf(text, sizeof text, "ragdoll template: body 0x%08X is none of the eleven ragdoll bodies; left out",
                    hash);
      record->warnings.emplace_back(text);
      LOG_WARN(logcat::kPhysics, "%s", text);
      continue;
    }
    // The record keeps pointers into the template's own entries, so those entries must outlive it.
    record->bodies.push_back(&body);
  }
  // Searches the bodies that were kept and not the template's, so a constraint to a body left out
  // above is left out as well.
  const auto has = [record](uint32_t hash) {
    for (const PhysicsBodyDescription* body : record->bodies)
      if (body->nodeHash == hash) return true;
    return false;
  };
  for (auto& [pair, constraint] : set.constraints) {
    if (!has(pair.first) || !has(pair.second)) {
      // When both bodies are lacking, the warning names the first.
      const uint32_t missing = has(pair.first) ? pair.second : pair.first;
      char text[160];
      std::snprintf(text, sizeof text, "ragdoll template: constraint 0x%08X-0x%08X names body 0x%08X, which the "
                    "template lacks; left out", pair.first, pair.second, missing);
      record->warnings.emplace_back(text);
      LOG_WARN(logcat::kPhysics, "%s", text);
      continue;
    }
    record->constraints.push_back(&constraint);
  }
  record->bodyCount = static_cast<int32_t>(record->bodies.size());
}

void ComputeRagdollBodyOffsets(RagdollRecord* record, CHuman*) {
  if (record == nullptr) return;
  ResolveRagdollRecord(record);
  // Offsets that are already there are kept; identity is the fallback that puts a body exactly on
  // its bone.
  if (record->bodyOffsets.empty() && record->bodyCount != 0)
    record->bodyOffsets.assign(static_cast<size_t>(record->bodyCount), Identity());
  // The inverses are rebuilt only when the two sizes differ. Whoever changes an offset in place
  // must clear the inverses, or bodies and bones will be placed by different offsets.
  if (record->bodyOffsetInverses.size() != record->bodyOffsets.size()) {
    record->bodyOffsetInverses.clear();
    for (const Matrix44& offset : record->bodyOffsets) record->bodyOffsetInverses.push_back(Inverse(offset));
  }
}

void ComputeRagdollBindPose(RagdollRecord* record, int kind, CHuman* human) {
  if (record == nullptr || human == nullptr || kind < 0 || kind >= kRagdollBindPoseKinds) return;
  ResolveRagdollRecord(record);
  // Each kind is measured once, so the pose the skeleton has at the first call is the one that
  // stays.
  if (!record->bindPose[kind].empty() || record->bodyCount == 0) return;
  // Bone matrices are taken relative to the character's root, which makes the pose independent of
  // where the character stands. A body without a bone keeps identity, so the indices still match
  // the record.
  const Matrix44 rootInverse = Inverse(human->world);
  std::vector<Matrix44>& pose = record->bindPose[kind];
  pose.assign(static_cast<size_t>(record->bodyCount), Identity());
  for (int i = 0; i < record->bodyCount; ++i) {
    VornObject* bone = BoneNodeOf(human, RagdollBodyBoneNameHash(record->bodies[static_cast<size_t>(i)]->nodeHash));
    if (bone != nullptr) pose[static_cast<size_t>(i)] = Multiply(bone->world, rootInverse);
  }
}

// Brings local and world matrices into agreement, parent before child, because a child reads its
// parent's finished world matrix. Bones without a body thus follow the nearest moved bone above
// them.
void UpdateNodeHierarchy(VornBaseNode* node) {
  if (node == nullptr) return;
  if (node->IsType(kTypeVornObject)) {
    auto* object = static_cast<VornObject*>(node);
    VornBaseNode* up = node->Parent();
    // A parent that is not a VornObject has no matrix to use, so the node counts as a root and its
    // local matrix equals its world matrix.
    const VornObject* parent =
        up != nullptr && up->IsType(kTypeVornObject) ? static_cast<const VornObject*>(up) : nullptr;
    // The flag marks a world matrix set from outside: it is kept and the local one is worked out
    // from it. Clearing the flag makes the next pass go from local to world again.
    if ((object->flags & kNodeFlagWorldSet) != 0) {
      object->Local() = parent != nullptr ? Multiply(object->world, Inverse(parent->world)) : object->world;
      object->flags &= ~kNodeFlagWorldSet;
    } else {
      object->world = parent != nullptr ? Multiply(object->Local(), parent->world) : object->Local();
    }
  }
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    UpdateNodeHierarchy(child);
}

// --- The ragdoll ---

CHumanRagdoll::~CHumanRagdoll() { Destroy(this); }

const std::vector<CHumanRagdoll*>& CHumanRagdoll::LiveRagdolls() { return Live(); }

void CHumanRagdoll::DestroyAll() {
  // Works on a copy, because Destroy takes each ragdoll out of the live list while the loop runs.
  const std::vector<CHumanRagdoll*> live = Live();
  for (CHumanRagdoll* ragdoll : live) Destroy(ragdoll);
}

void CHumanRagdoll::SetBodyLayer(CPhysicsBody* body, uint32_t layer) {
  // The group sits in the upper half and the layer in the lower: group 5 with layer 6 gives
  // 0x00050006.
  body->SetFilterWord(system_group_ << 16 | layer);
}

void CHumanRagdoll::Create(CHumanRagdoll* r, RagdollRecord* record, CHuman* owner) {
  // A ragdoll that still has a record is not built a second time; Destroy has to clear it first.
  if (r == nullptr || record == nullptr || owner == nullptr || r->record_ != nullptr) return;
  CPhysicsManager& manager = CPhysicsManager::Get();
  if (manager.GetWorld() == nullptr || record->dataSet == nullptr) return;
  ResolveRagdollRecord(record);
  ComputeRagdollBodyOffsets(record, owner);
  if (record->bodyCount == 0) return;
  r->record_ = record;
  r->limp_ = 0;
  r->body_count_ = record->bodyCount;
  r->constraint_count_ = static_cast<int32_t>(record->constraints.size());
  r->bodies_.assign(static_cast<size_t>(r->body_count_), nullptr);
  r->bones_.assign(static_cast<size_t>(r->body_count_), nullptr);
  r->constraints_.assign(static_cast<size_t>(r->constraint_count_), nullptr);
  r->owner_ = owner;
  // Destroy does not reset the group, so a ragdoll that is built again keeps its old one.
  if (r->system_group_ == 0) r->system_group_ = manager.TakeSystemGroup();
  for (int i = 0; i < r->body_count_; ++i) {
    const PhysicsBodyDescription& description = *record->bodies[static_cast<size_t>(i)];
    const uint32_t boneHash = RagdollBodyBoneNameHash(description.nodeHash);
    VornObject* bone = BoneNodeOf(owner, boneHash);
    if (bone == nullptr) continue;
    CPhysicsBody* body = manager.BuildBody(description, *record->dataSet, r->system_group_);
    if (body == nullptr) continue;
    // Bone and body are entered together, so at any index either both are set or both are null.
    // The look-ups at the end of the ragdoll code rely on that.
    r->bones_[static_cast<size_t>(i)] = bone;
    r->bodies_[static_cast<size_t>(i)] = body;
    body->SetOwner(owner);
    // The inverse offset leads from bone to body. SyncBones uses the offset itself for the way
    // back, so the two cancel.
    body->SetTransformFromMatrix(Multiply(record->bodyOffsetInverses[static_cast<size_t>(i)], bone->world));
    body->SetDamping(kLinearDamping, kAngularDamping);
    body->SetMotionType(kit::MotionType::Keyframed, false);
    r->SetBodyLayer(body, kLayerAlive);
    manager.AddActiveBody(body);
    manager.AddEntity(body, false);
    const int slot = RagdollSlotOfBone(boneHash);
    if (slot != kRagdollSlotNone) r->slots_[slot] = body;
  }
  // All powered joints share this one motor, so a single maxForce sets the strength of the whole
  // ragdoll. It starts without force.
  r->motor_ = new kit::PositionMotor;
  r->motor_->maxForce = 0.0f;
  r->motor_->recoveryVelocity = kRecoveryVelocity;
  for (int c = 0; c < r->constraint_count_; ++c) {
    PhysicsConstraintDescription& description = *record->constraints[static_cast<size_t>(c)];
    CPhysicsBody* a = r->FindBodyByName(description.nodeA);
    CPhysicsBody* b = r->FindBodyByName(description.nodeB);
    // A joint needs two different bodies that exist. Otherwise its entry stays null and the index
    // still matches the record's list.
    if (a == nullptr || b == nullptr || a == b) continue;
    kit::ConstraintInstance* instance = manager.CreateConstraint(description, a, b, false);
    if (instance == nullptr) continue;
    r->constraints_[static_cast<size_t>(c)] = instance;
    kit::ConstraintData* data = InnerData(instance);
    if (data->GetType() == kit::ConstraintType::PoweredRagdoll) {
      static_cast<kit::PoweredRagdollData*>(data)->SetMotors(r->motor_, r->motor_, r->motor_);
    } else if (data->GetType() == kit::ConstraintType::PoweredHinge) {
      auto* hinge = static_cast<kit::PoweredHingeData*>(data);
      hinge->SetMotor(r->motor_);
      hinge->targetAngle = 0.0f;
    }
  }
  // Makes the first SyncBones place the bodies on the pose at once instead of driving them there.
  r->snap_pending_ = 1;
  Live().push_back(r);
}

// Null means either that the record has no such body or that the body was not built because its
// bone is lacking.
CPhysicsBody* CHumanRagdoll::FindBodyByName(uint32_t bodyNameHash) const {
  if (record_ == nullptr) return nullptr;
  for (int i = 0; i < body_count_; ++i)
    if (record_->bodies[static_cast<size_t>(i)]->nodeHash == bodyNameHash) return bodies_[static_cast<size_t>(i)];
  return nullptr;
}

void CHumanRagdoll::GoLimp(CHumanRagdoll* r) {
  if (r == nullptr || r->record_ == nullptr) return;
  CPhysicsManager& manager = CPhysicsManager::Get();
  r->limp_ = 1;
  r->limp_time_ = 0.0f;
  r->rest_logged_ = 0;
  r->rest_since_ = 0.0f;
  // An anchor this far down lies beyond the rest tolerance of any real place, so the first
  // UpdateLimp starts the rest timer at the true position.
  r->rest_anchor_ = Vector3{0.0f, -1e6f, 0.0f};
  for (CPhysicsBody* body : r->bodies_) {
    // Bodies already simulated are passed over, so a second call changes no body, but it does
    // restart the limp time and with it the damping of the first quarter second.
    if (body == nullptr || !body->IsNotSimulated()) continue;
    r->SetBodyLayer(body, kLayerLimp);
    manager.AddActiveBody(body);
    body->SetMotionType(kit::MotionType::Dynamic, true);
  }
  kit::World* world = manager.GetWorld();
  if (world == nullptr) return;
  // A constraint that already has an owner is in a world and must not be added twice.
  for (kit::ConstraintInstance* constraint : r->constraints_)
    if (constraint != nullptr && constraint->GetOwner() == nullptr) world->AddConstraint(constraint);
}

void CHumanRagdoll::SetKeyframed(CHumanRagdoll* r) {
  if (r == nullptr || r->limp_ == 0) return;
  CPhysicsManager& manager = CPhysicsManager::Get();
  r->limp_ = 0;
  // The joints leave the world but are not released, so the next GoLimp can add the same ones
  // again.
  for (kit::ConstraintInstance* constraint : r->constraints_)
    if (constraint != nullptr && constraint->GetOwner() != nullptr) constraint->GetOwner()->RemoveConstraint(constraint);
  for (CPhysicsBody* body : r->bodies_) {
    if (body == nullptr || body->GetMotionType() == kit::MotionType::Keyframed) continue;
    r->SetBodyLayer(body, kLayerAlive);
    manager.AddActiveBody(body);
    body->SetMotionType(kit::MotionType::Keyframed, false);
  }
}

void CHumanRagdoll::SetMotorStrength(CHumanRagdoll* r, int mode, float strength, float blend) {
  if (r == nullptr) return;
  // Motor force is strength times 100. Going from 0 to strength 0.5 with a blend of 2 s sets a
  // target of 50 and a rate of 25 per second; without a blend the force jumps there at once. The
  // ramp itself advances in UpdateLimp, so it stands still while the ragdoll is not limp.
  const float target = strength * 100.0f;
  if (target != r->strength_target_) {
    r->strength_target_ = target;
    if (blend > 0.0f) {
      r->strength_rate_ = (target - r->motor_strength_) / blend;
    } else {
      r->strength_rate_ = 0.0f;
      r->motor_strength_ = target;
    }
    if (r->motor_ != nullptr) r->motor_->maxForce = r->motor_strength_;
  }
  // Joint targets are measured only when the mode changes, so they hold the pose of that moment
  // and do not follow the skeleton afterwards.
  if (mode != r->motor_mode_) {
    r->motor_mode_ = mode;
    // The first body that exists (the first may lack its bone).
    for (CPhysicsBody* body : r->bodies_) {
      if (body == nullptr) continue;
      body->Wake();
      break;
    }
    r->ComputeMotorTargets();
  }
}

void CHumanRagdoll::ComputeMotorTargets() {
  // Before any skeleton set-up filled the kind-0 bind pose there is nothing
  // to measure against: the targets stay as they are.
  if (record_ == nullptr || record_->bindPose[0].empty() || record_->bodyOffsets.empty()) return;
  // Turns a constraint's entity into an index of the parallel arrays; -1 means the entity is not
  // one of this ragdoll's bodies.
  const auto indexOf = [this](const kit::RigidBody* entity) {
    for (int i = 0; i < body_count_; ++i)
      if (bodies_[static_cast<size_t>(i)] == entity) return i;
    return -1;
  };
  for (kit::ConstraintInstance* constraint : constraints_) {
    kit::ConstraintData* data = InnerData(constraint);
    if (data == nullptr) continue;
    const kit::ConstraintType type = data->GetType();
    if (type != kit::ConstraintType::PoweredRagdoll && type != kit::ConstraintType::PoweredHinge) continue;
    const int a = indexOf(constraint->GetEntityA());
    const int b = indexOf(constraint->GetEntityB());
    if (a < 0 || b < 0 || bones_[static_cast<size_t>(a)] == nullptr || bones_[static_cast<size_t>(b)] == nullptr)
      continue;
    const auto& offsets = record_->bodyOffsets;
    const auto& bind = record_->bindPose[0];
    // First the two bodies in the bind pose, then the same two in the present pose. Multiplying
    // one by the other's inverse leaves the rotation between them, without the character's own
    // place or heading.
    const Matrix44 ba = Multiply(offsets[static_cast<size_t>(a)], bind[static_cast<size_t>(a)]);
    const Matrix44 bb = Multiply(offsets[static_cast<size_t>(b)], bind[static_cast<size_t>(b)]);
    const Matrix44 ca = Multiply(offsets[static_cast<size_t>(a)], bones_[static_cast<size_t>(a)]->world);
    const Matrix44 cb = Multiply(offsets[static_cast<size_t>(b)], bones_[static_cast<size_t>(b)]->world);
    const Quaternion qb = RotationOf(Multiply(ba, Inverse(bb)));
    const Quaternion qc = RotationOf(Multiply(ca, Inverse(cb)));
    const Quaternion conjugate{-qb.x, -qb.y, -qb.z, qb.w};
    // Takes the bind rotation out of the present one, so the target is the change since the bind
    // pose: a joint that still stands as in the bind pose gives identity.
    Quaternion q = Hamilton(conjugate, qc);
    QuatNormalize(&q);
    const kit::Quat kq{q.x, q.y, q.z, q.w};
    if (type == kit::ConstraintType::PoweredRagdoll) {
      auto* joint = static_cast<kit::PoweredRagdollData*>(data);
      joint->target = kit::MatrixFromQuat(kq);
      joint->motorsActive = false;
    } else {
      auto* hinge = static_cast<kit::PoweredHingeData*>(data);
      hinge->targetAngle = kit::MeasureHingeAngle(kq, hinge->axisA, hinge->perpAxisA);
      hinge->motorActive = false;
    }
  }
}

void CHumanRagdoll::UpdateLimp(CHumanRagdoll* r, float dt) {
  if (r == nullptr || r->owner_ == nullptr || r->limp_ == 0) return;
  CPhysicsBody* leftKnee = r->slots_[kRagdollLeftKnee];
  CPhysicsBody* rightKnee = r->slots_[kRagdollRightKnee];
  CPhysicsBody* cog = r->slots_[kRagdollCog];
  // Without both knees and the centre of gravity there is no root to work out, and the whole
  // update is skipped, limp time included.
  if (leftKnee == nullptr || rightKnee == nullptr || cog == nullptr) return;
  // 1. The strength ramp.
  if (r->motor_strength_ != r->strength_target_) {
    const float before = r->motor_strength_;
    // The strength moves by rate times dt and is stopped at the target on whichever side it
    // arrives from. From 50 to 0 in 2 s the rate is -25, so a step of 0.1 s leads to 47.5.
    r->motor_strength_ += r->strength_rate_ * dt;
    if ((r->strength_rate_ > 0.0f && r->motor_strength_ >= r->strength_target_) ||
        (r->strength_rate_ < 0.0f && r->motor_strength_ <= r->strength_target_)) {
      r->motor_strength_ = r->strength_target_;
      r->strength_rate_ = 0.0f;
    }
    if (r->motor_ != nullptr) r->motor_->maxForce = r->motor_strength_;
    // The log names each multiple of 5 the strength reaches.
    const float step = std::floor(before / 5.0f) * 5.0f;
    // The mark is the highest multiple of 5 strictly below the old strength: 47.5 gives 45, and 45
    // gives 40. Only a falling strength can reach it, and a step across several marks logs the
    // highest one.
    const float mark = before == step ? step - 5.0f : step;
    if (r->motor_strength_ <= mark && mark >= 0.0f)
      LOG_INFO(logcat::kPhysics, "character 0x%08X: ragdoll motor at %.0f after %.2f s limp", r->owner_->NameHash(),
               static_cast<double>(mark), static_cast<double>(r->limp_time_ + dt));
  }
  // 2. The first quarter second: straight down first, sideways motion
  // growing.
  if (r->limp_time_ <= 0.25f) {
    // The factor grows from 0 to 1 over 0.25 s: 0.1 s after going limp it is 0.4.
    const float f = r->limp_time_ * 4.0f;
    for (CPhysicsBody* body : r->bodies_) {
      if (body == nullptr) continue;
      body->Activate();
      const kit::Vec3 v = body->GetLinearVelocity();
      // A fall keeps its speed, while rising is cut four times harder than sideways motion: at f =
      // 0.4 a velocity of (2, 3, 0) becomes (0.8, 0.3, 0). The cut is applied again on each step,
      // so what is left of the old motion shrinks quickly.
      body->SetLinearVelocity(v.y <= 0.0f ? kit::Vec3{v.x * f, v.y, v.z * f}
                                          : kit::Vec3{v.x * f, v.y * (f * 0.25f), v.z * f});
    }
  }
  // 3. The blast.
  if (r->blast_time_ > 0.0f) {
    for (CPhysicsBody* body : r->bodies_) {
      if (body == nullptr) continue;
      const kit::Vec3 centre = body->GetCenterOfMassInWorld();
      const kit::Vec3 d = centre - KV(r->blast_point_);
      const float distance = kit::Length(d);
      if (distance > kBlastRadius) continue;
      // The scale is 100 at the blast point, 87.5 at a distance of 0.5 and 75 at the edge of the
      // radius. The force has the same direction for each body; it does not point away from the
      // blast point.
      const float scale = (1.0f - distance * 0.25f) * 100.0f;
      body->ApplyForce(dt, KV(r->blast_force_) * scale, centre);
    }
    // The force is repeated on each step until the time runs out, about six steps of 1/30 s for
    // the 0.2 s SetBlast gives.
    r->blast_time_ -= dt;
  }
  // 4.
  r->limp_time_ += dt;
  // The log's "at rest": the centre of gravity kept within 0.01 for half a
  // second of limp time. A body held up by its motor may rest and then fall
  // as the motor fades: leaving the resting place by more than 0.05 makes
  // the next rest logged again, so the log ends where the body lies.
  const kit::Vec3 at = cog->GetPosition();
  // Waking the log takes 0.05 but settling takes 0.01; the gap keeps a body that trembles slightly
  // from being logged over and over.
  if (r->rest_logged_ != 0 && kit::Length(at - KV(r->rest_anchor_)) > 0.05f) {
    r->rest_logged_ = 0;
    r->rest_anchor_ = Vector3{at.x, at.y, at.z};
    r->rest_since_ = r->limp_time_;
  }
  if (r->rest_logged_ == 0) {
    if (kit::Length(at - KV(r->rest_anchor_)) > 0.01f) {
      r->rest_anchor_ = Vector3{at.x, at.y, at.z};
      r->rest_since_ = r->limp_time_;
    } else if (r->limp_time_ - r->rest_since_ >= 0.5f) {
      r->rest_logged_ = 1;
      LOG_INFO(logcat::kPhysics, "character 0x%08X: ragdoll at rest at (%.2f, %.2f, %.2f) after %.2f s limp",
               r->owner_->NameHash(), static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
               static_cast<double>(r->limp_time_));
    }
  }
  // 5. The owner's root: at the centre of gravity, facing from the knees to it.
  const kit::Vec3 p = cog->GetPosition();
  const kit::Vec3 l = leftKnee->GetPosition();
  const kit::Vec3 k = rightKnee->GetPosition();
  Matrix44 m = Identity();
  m.m[12] = p.x;
  m.m[13] = p.y;
  m.m[14] = p.z;
  // The heading runs from the midpoint of the knees to the centre of gravity, with the height left
  // out so that the root stays upright.
  float dx = p.x - (l.x + k.x) * 0.5f;
  float dz = p.z - (l.z + k.z) * 0.5f;
  const float h2 = dx * dx + dz * dz;
  // With the centre of gravity exactly above the knees there is no direction to scale, and the
  // root keeps the identity rotation.
  if (h2 > 0.0f) {
    const float inv = 1.0f / std::sqrt(h2);
    dx *= inv;
    dz *= inv;
    // Elements 8 to 10 take the heading and 0 to 2 the level axis at right angles to it. A heading
    // of (0, 0, 1) gives back the identity.
    m.m[8] = dx;
    m.m[9] = 0.0f;
    m.m[10] = dz;
    m.m[0] = dz;
    m.m[1] = 0.0f;
    m.m[2] = -dx;
  }
  r->owner_->SetRootMatrix(m);
}

void CHumanRagdoll::SyncBones(CHumanRagdoll* r, float dt) {
  if (r == nullptr || r->record_ == nullptr) return;
  // The inverse step length for the key frames: 1/30 s gives 30. A step of 0 or less, or of 0.1 s
  // and more, gets FLT_MAX as a mark that the bodies are to be placed directly.
  const float k = dt > 0.0f && dt < 0.1f ? 1.0f / dt : FLT_MAX;
  kit::KeyFrameGains gains;
  gains.linearPositionGain = gains.linearVelocityGain = kKeyframeGain;
  gains.angularPositionGain = gains.angularVelocityGain = kKeyframeGain;
  bool anySet = false;
  // Bodies whose place does not follow the bones are put on the pose at
  // once: driven there they would sweep through the level on the way and
  // be struck where the character never stood.
  const bool snap = r->snap_pending_ != 0 && r->limp_ == 0;
  // Cleared even when the ragdoll is limp, so a snap left pending by Create does not fire after a
  // later return to keyframes.
  r->snap_pending_ = 0;
  for (int i = 0; i < r->body_count_; ++i) {
    CPhysicsBody* body = r->bodies_[static_cast<size_t>(i)];
    VornObject* bone = r->bones_[static_cast<size_t>(i)];
    if (body == nullptr || bone == nullptr) continue;
    const Matrix44& offset = r->record_->bodyOffsets[static_cast<size_t>(i)];
    if (!body->IsNotSimulated()) {
      // A sleeping body has not moved, so its bone is left to the node pass. PlaceBonesOnBodies is
      // the call that takes sleeping bodies as well.
      if (!body->IsActive()) continue;
      bone->world = Multiply(offset, body->GetTransformMatrix());
      bone->flags |= kNodeFlagWorldSet;
      anySet = true;
    } else if (body->GetMotionType() == kit::MotionType::Keyframed) {
      const Matrix44 target = Multiply(r->record_->bodyOffsetInverses[static_cast<size_t>(i)], bone->world);
      if (k == FLT_MAX || snap) {
        body->SetTransformFromMatrix(target);
        if (snap) {
          // A snapped body must not carry the speed of its former motion into the new place.
          body->SetLinearVelocity(kit::Vec3{0.0f, 0.0f, 0.0f});
          body->SetAngularVelocity(kit::Vec3{0.0f, 0.0f, 0.0f});
        }
        continue;
      }
      const Quaternion q = RotationOf(target);
      kit::KeyFrameInfo frame;
      frame.position = {target.m[12], target.m[13], target.m[14]};
      frame.orientation = {q.x, q.y, q.z, q.w};
      // The ordinary case: the body is steered towards the bone with the gains above, so it trails
      // the animation a little instead of jumping onto it.
      kit::ApplySoftKeyFrame(frame, gains, k, body);
    }
  }
  // Runs after the loop, when all world matrices are set, so that a parent and its child can both
  // be driven by bodies in one pass.
  if (anySet) UpdateNodeHierarchy(r->owner_);
}

// Puts the bones of a limp ragdoll on their bodies whatever the sleep state and without a time
// step, for callers that need the skeleton to match at once.
void CHumanRagdoll::PlaceBonesOnBodies(CHumanRagdoll* r) {
  if (r == nullptr || r->record_ == nullptr || r->limp_ == 0) return;
  bool anySet = false;
  for (int i = 0; i < r->body_count_; ++i) {
    CPhysicsBody* body = r->bodies_[static_cast<size_t>(i)];
    VornObject* bone = r->bones_[static_cast<size_t>(i)];
    if (body == nullptr || bone == nullptr || body->IsNotSimulated()) continue;
    bone->world = Multiply(r->record_->bodyOffsets[static_cast<size_t>(i)], body->GetTransformMatrix());
    bone->flags |= kNodeFlagWorldSet;
    anySet = true;
  }
  if (anySet) UpdateNodeHierarchy(r->owner_);
}

// True means the centre of gravity lies in a usable region and clear of its walls, or that there
// is nothing to check. On false, nav_position_ holds the place PullBack should aim for.
bool CHumanRagdoll::CheckNavPosition(CHumanRagdoll* r) {
  if (r == nullptr || r->owner_ == nullptr) return true;
  CPhysicsBody* cog = r->slots_[kRagdollCog];
  if (cog == nullptr) return true;
  const kit::Vec3 c = cog->GetPosition();
  const Vector4 p{c.x, c.y, c.z, 1.0f};
  const auto usable = [](const CNavRegion* region) {
    return region != nullptr && region->IsEnabled() && (region->Flags() & kRegionNotForRagdolls) == 0;
  };
  CNavRegion* region = r->nav_region_;
  // The region of the last check is tried first; the search through the navigation world runs only
  // when the body has left it or it can no longer be used.
  if (!(usable(region) && region->ContainsPoint(&p, true, nullptr, 0, kNavTolerance))) {
    CNavWorld* world = CNavWorld::Get();
    region = CNavWorld::FindRegionAtPoint(world, &p, nullptr, kNavTolerance);
    // Leaves nav_position_ and nav_region_ untouched, so PullBack aims at the last place that lay
    // inside a usable region.
    if (!usable(region)) return false;
  }
  r->nav_position_ = Vector3{c.x, c.y, c.z};
  r->nav_region_ = region;
  Vector4 out{};
  if (!CNavWorld::Get()->PushOutOfWalls(&p, kNavRayLength, &out, region, nullptr, false, nullptr, false))
    return true;
  if (out.x == p.x && out.z == p.z) return true;
  // Only x and z come from the wall push; the height stays that of the body.
  r->nav_position_.x = out.x;
  r->nav_position_.z = out.z;
  return false;
}

void CHumanRagdoll::PullBack(CHumanRagdoll* r, float dt) {
  // Without a region no check has yet found a valid place, and nav_position_ is no target.
  if (r == nullptr || r->nav_region_ == nullptr || r->owner_ == nullptr) return;
  CPhysicsBody* cog = r->slots_[kRagdollCog];
  if (cog == nullptr) return;
  const Vector3 target = r->nav_position_;
  // A negative step means to place instead of pull: the centre of gravity and the owner's root go
  // straight to the target, and the root keeps its rotation.
  if (dt < 0.0f) {
    cog->SetPosition(KV(target));
    Matrix44 m = r->owner_->Local();
    m.m[12] = target.x;
    m.m[13] = target.y;
    m.m[14] = target.z;
    m.m[15] = 1.0f;
    r->owner_->SetRootMatrix(m);
    return;
  }
  // The pull grows with the distance: 0.5 away gives an acceleration of 5. Multiplying by each
  // body's own mass below gives all of them the same acceleration, so the pull does not tear at
  // the joints.
  const kit::Vec3 a = (KV(target) - cog->GetPosition()) * kPullGain;
  for (CPhysicsBody* body : r->bodies_) {
    if (body == nullptr || body->IsNotSimulated()) continue;
    body->Activate();
    body->ApplyForce(dt, a * body->GetMass());
  }
}

// Frees a limb that has sunk into the level: it casts a ray along the limb's longest axis and, if
// a surface cuts through, moves the body out along the surface normal.
void CHumanRagdoll::UnstickBody(CPhysicsBody* body) {
  if (body == nullptr || body->GetShape() == nullptr) return;
  const kit::Aabb box = body->GetShape()->GetAabb(kit::Transform{}, 0.0f);
  const float extent[3] = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
  // Picks the longest side of the shape's own box; a tie keeps the earlier axis.
  int axis = 0;
  if (extent[1] > extent[axis]) axis = 1;
  if (extent[2] > extent[axis]) axis = 2;
  const kit::Transform t = body->GetTransform();
  const kit::Vec3 direction = t.rotation.rows[axis];
  const float hi = axis == 0 ? box.max.x : axis == 1 ? box.max.y : box.max.z;
  const float lo = axis == 0 ? box.min.x : axis == 1 ? box.min.y : box.min.z;
  // The two ends come from the box's own limits and not from half its length, because the box need
  // not be centred on the body's origin.
  const kit::Vec3 a = t.translation + direction * hi;
  const kit::Vec3 b = t.translation + direction * lo;
  const Vector4 from{a.x, a.y, a.z, 1.0f};
  const Vector4 to{b.x, b.y, b.z, 1.0f};
  RayHit hit;
  hit.request = 0x07;
  if (!CPhysicsManager::Get().CastRay(&from, &to, &hit, kRayLayerSight, 0)) return;
  const kit::Vec3 n = KV(hit.normal);
  // How far the low end lies behind the surface, measured along the normal. With level ground at
  // height 0 and the end at -0.2 the push is 0.2 upwards, which sets that end on the surface.
  const float push = -kit::Dot(n, b - KV(hit.point));
  body->SetPosition(t.translation + n * push);
}

void CHumanRagdoll::UnstickLimbs(CHumanRagdoll* r) {
  if (r == nullptr) return;
  for (int slot : {kRagdollLeftForearm, kRagdollRightForearm, kRagdollLeftKnee, kRagdollRightKnee})
    if (r->slots_[slot] != nullptr) UnstickBody(r->slots_[slot]);
}

void CHumanRagdoll::SetBlast(const Vector3& force, CHumanRagdoll* r, const Vector3& point) {
  if (r == nullptr) return;
  // A new blast replaces the one before and starts the time anew. It is spent in UpdateLimp, so a
  // blast set on a living ragdoll waits until it goes limp.
  r->blast_time_ = kBlastSeconds;
  r->blast_point_ = point;
  r->blast_force_ = force;
}

void CHumanRagdoll::Destroy(CHumanRagdoll* r) {
  // A ragdoll without a record was not built or is already gone, so the destructor may follow an
  // earlier Destroy.
  if (r == nullptr || r->record_ == nullptr) return;
  CPhysicsManager& manager = CPhysicsManager::Get();
  // Takes the joints out of the world first, while the bodies they connect still exist. It needs
  // limp_ as it stands, so it comes before the fields are cleared.
  SetKeyframed(r);
  for (kit::ConstraintInstance*& constraint : r->constraints_) {
    if (constraint == nullptr) continue;
    manager.ReleaseTemplateConstraint(constraint);
    constraint->RemoveReference();
    constraint = nullptr;
  }
  for (CPhysicsBody*& body : r->bodies_) {
    if (body == nullptr) continue;
    if (kit::World* world = body->GetWorld()) world->RemoveEntity(body);
    // The owner is cleared before the reference is dropped, so a body that others still hold does
    // not point back to a character that may be gone.
    body->SetOwner(nullptr);
    manager.ReleaseTemplateBody(body);
    body->RemoveReference();
    body = nullptr;
  }
  if (r->motor_ != nullptr) r->motor_->RemoveReference();
  r->motor_ = nullptr;
  r->bodies_.clear();
  r->bones_.clear();
  r->constraints_.clear();
  // The slots point to the same bodies as the array and hold no reference of their own, so they
  // are only cleared.
  for (CPhysicsBody*& slot : r->slots_) slot = nullptr;
  // Clearing the record is what allows Create to build this ragdoll again.
  r->record_ = nullptr;
  r->owner_ = nullptr;
  r->nav_region_ = nullptr;
  r->body_count_ = r->constraint_count_ = 0;
  r->limp_ = 0;
  auto& live = Live();
  live.erase(std::remove(live.begin(), live.end(), r), live.end());
}

// --- Look-ups ---

int CHumanRagdoll::FindBodyIndex(const CPhysicsBody* body) const {
  if (body == nullptr) return -1;
  for (int i = 0; i < body_count_; ++i)
    if (bodies_[static_cast<size_t>(i)] == body) return i;
  return -1;
}

VornObject* CHumanRagdoll::GetBoneOfBody(const CPhysicsBody* body) const {
  const int i = FindBodyIndex(body);
  return i >= 0 ? bones_[static_cast<size_t>(i)] : nullptr;
}

VornObject* CHumanRagdoll::FindBoneByName(uint32_t boneNameHash) const {
  for (VornObject* bone : bones_)
    if (bone != nullptr && bone->NameHash() == boneNameHash) return bone;
  return nullptr;
}

CPhysicsBody* CHumanRagdoll::FindBodyByBoneName(uint32_t boneNameHash) const {
  for (int i = 0; i < body_count_; ++i) {
    VornObject* bone = bones_[static_cast<size_t>(i)];
    if (bone != nullptr && bone->NameHash() == boneNameHash) return bodies_[static_cast<size_t>(i)];
  }
  return nullptr;
}

// --- Bit streams ---

bool CHumanRagdoll::Write(CBitStream& s, CHumanRagdoll* r) {
  if (r == nullptr) return false;
  s.WriteBool(r->limp_ != 0);
  s.WriteFloat(r->limp_time_);
  // Two bits hold the modes 0 to 3; a larger value would lose its upper bits.
  s.WriteBits(static_cast<uint32_t>(r->motor_mode_) & 3u, 2);
  s.WriteFloat(r->motor_strength_);
  s.WriteFloat(r->strength_target_);
  s.WriteFloat(r->strength_rate_);
  // The seven blast values are written only while a blast runs; the flag in front tells Read
  // whether to expect them.
  const bool blast = r->blast_time_ > 0.0f;
  s.WriteBool(blast);
  if (blast) {
    s.WriteFloat(r->blast_time_);
    s.WriteFloat(r->blast_point_.x);
    s.WriteFloat(r->blast_point_.y);
    s.WriteFloat(r->blast_point_.z);
    s.WriteFloat(r->blast_force_.x);
    s.WriteFloat(r->blast_force_.y);
    s.WriteFloat(r->blast_force_.z);
  }
  s.WriteBits(r->system_group_ & 0xFFFFu, 16);
  // The bodies' states, living ones too: a keyframed body trails its bone,
  // and the limp fall of a character starts from where its bodies are and
  // how they move.
  for (CPhysicsBody* body : r->bodies_)
    if (body != nullptr) body->WriteState(s);
  // The motor and joint part exists only for a limp ragdoll. Read makes the same choice from the
  // first bit of the record.
  if (r->limp_ == 0) return true;
  if (r->motor_ != nullptr) s.WriteFloat(r->motor_->maxForce);
  for (kit::ConstraintInstance* constraint : r->constraints_) {
    kit::ConstraintData* data = InnerData(constraint);
    if (data == nullptr) continue;
    if (data->GetType() == kit::ConstraintType::PoweredRagdoll) {
      const auto* joint = static_cast<const kit::PoweredRagdollData*>(data);
      // The target goes out column by column: x of rows 0, 1 and 2, then y, then z. Read fills it
      // in the same order.
      for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
          const kit::Vec3& v = joint->target.rows[row];
          s.WriteFloat(column == 0 ? v.x : column == 1 ? v.y : v.z);
        }
      s.WriteBool(joint->motorsActive);
    } else if (data->GetType() == kit::ConstraintType::PoweredHinge) {
      const auto* hinge = static_cast<const kit::PoweredHingeData*>(data);
      s.WriteFloat(hinge->targetAngle);
      s.WriteBool(hinge->motorActive);
    }
  }
  return true;
}

namespace {

// The body-state record's length (422 bits asleep, 678 awake), read ahead
// without consuming: 0 when it does not fit.
uint64_t BodyStateBits(CBitStream& s) {
  // 32 + 4 + 384 + 1 = 421 bits, the last of them the active flag. An active body adds eight
  // floats, and one more bit closes the record either way: 422 or 678.
  constexpr uint64_t kFixed = 32 + 4 + 12 * 32 + 1;
  const uint32_t start = s.GetPosition();
  if (BitsLeft(s) < kFixed + 1) return 0;
  // Jumps to the active flag, reads it and goes back, so the caller's position is unchanged.
  s.SetPosition(static_cast<uint32_t>(start + kFixed - 1));
  const bool active = s.ReadBool();
  s.SetPosition(start);
  const uint64_t bits = kFixed + (active ? 8 * 32 : 0) + 1;
  return BitsLeft(s) >= bits ? bits : 0;
}

}  // namespace

// Works in two passes: the first measures the whole record and returns with the ragdoll unchanged
// if it is cut short, the second applies it. The reading ragdoll must have the same bodies and
// joints as the written one, since the record carries no indices.
bool CHumanRagdoll::Read(CBitStream& s, CHumanRagdoll* r) {
  if (r == nullptr) return false;
  constexpr uint64_t kHead = 1 + 32 + 2 + 3 * 32 + 1;
  const uint32_t start = s.GetPosition();
  if (BitsLeft(s) < kHead) return false;
  // First walk the record without applying anything.
  const bool limp = s.ReadBool();
  const float limpTime = s.ReadFloat();
  const int32_t mode = static_cast<int32_t>(s.ReadBits(2));
  const float strength = s.ReadFloat();
  const float target = s.ReadFloat();
  const float rate = s.ReadFloat();
  const bool blast = s.ReadBool();
  float blastValues[7] = {0, 0, 0, 0, 0, 0, 0};
  if (blast) {
    // Each refusal after the first read puts the stream back to where it began.
    if (BitsLeft(s) < 7 * 32) return s.SetPosition(start), false;
    for (float& v : blastValues) v = s.ReadFloat();
  }
  if (BitsLeft(s) < 16) return s.SetPosition(start), false;
  const uint32_t group = s.ReadBits(16);
  // Remembered because the first pass only skips the body states; the second returns here to read
  // them.
  const uint32_t bodiesAt = s.GetPosition();
  for (CPhysicsBody* body : r->bodies_) {
    if (body == nullptr) continue;
    const uint64_t bits = BodyStateBits(s);
    if (bits == 0) return s.SetPosition(start), false;
    s.SetPosition(static_cast<uint32_t>(s.GetPosition() + bits));
  }
  if (limp) {
    if (r->record_ == nullptr) return s.SetPosition(start), false;
    // Must match what Write puts out after the bodies. With a motor, two ragdoll joints and one
    // hinge that is 32 + 2 * 289 + 33 = 643 bits.
    uint64_t tail = r->motor_ != nullptr ? 32 : 0;
    for (kit::ConstraintInstance* constraint : r->constraints_) {
      kit::ConstraintData* data = InnerData(constraint);
      if (data == nullptr) continue;
      if (data->GetType() == kit::ConstraintType::PoweredRagdoll) tail += 9 * 32 + 1;
      if (data->GetType() == kit::ConstraintType::PoweredHinge) tail += 32 + 1;
    }
    if (BitsLeft(s) < tail) return s.SetPosition(start), false;
  }
  // The record fits this ragdoll: apply it.
  CPhysicsManager& manager = CPhysicsManager::Get();
  // Has to run before limp_ is overwritten, because SetKeyframed does nothing once limp_ is 0.
  if (!limp) SetKeyframed(r);
  r->limp_ = limp ? 1 : 0;
  r->limp_time_ = limpTime;
  r->motor_mode_ = mode;
  r->motor_strength_ = strength;
  r->strength_target_ = target;
  r->strength_rate_ = rate;
  r->blast_time_ = blast ? blastValues[0] : 0.0f;
  r->blast_point_ = Vector3{blastValues[1], blastValues[2], blastValues[3]};
  r->blast_force_ = Vector3{blastValues[4], blastValues[5], blastValues[6]};
  if (group != r->system_group_) {
    r->system_group_ = group;
    // Swaps the group and keeps the layer in the low five bits: 0x00030006 with group 5 becomes
    // 0x00050006.
    for (CPhysicsBody* body : r->bodies_)
      if (body != nullptr) body->SetFilterWord(group << 16 | (body->GetCollisionFilterInfo() & 31u));
  }
  s.SetPosition(bodiesAt);
  for (CPhysicsBody* body : r->bodies_)
    if (body != nullptr) body->ReadState(s);
  // The bodies stand where they were written.
  r->snap_pending_ = 0;
  if (!limp) return true;
  // The body states were read just above, so the stream now stands at the motor force. It is read
  // under the same condition under which it was written.
  if (r->motor_ != nullptr) r->motor_->maxForce = s.ReadFloat();
  kit::World* world = manager.GetWorld();
  for (kit::ConstraintInstance* constraint : r->constraints_) {
    kit::ConstraintData* data = InnerData(constraint);
    if (data == nullptr) continue;
    const kit::ConstraintType type = data->GetType();
    if (type != kit::ConstraintType::PoweredRagdoll && type != kit::ConstraintType::PoweredHinge) continue;
    // A ragdoll that was alive until now has its joints outside the world; one that was already
    // limp has them in it, which the owner test detects.
    if (world != nullptr && constraint->GetOwner() == nullptr) world->AddConstraint(constraint);
    if (type == kit::ConstraintType::PoweredRagdoll) {
      auto* joint = static_cast<kit::PoweredRagdollData*>(data);
      float values[9];
      for (float& v : values) v = s.ReadFloat();
      for (int column = 0; column < 3; ++column) {
        // Points to the three values of one column, and the row picks among them: value 5 is
        // column 1, row 2, the y of the last row.
        const float* c = values + 3 * column;
        for (int row = 0; row < 3; ++row) {
          kit::Vec3& v = joint->target.rows[row];
          (column == 0 ? v.x : column == 1 ? v.y : v.z) = c[row];
        }
      }
      joint->motorsActive = s.ReadBool();
    } else {
      auto* hinge = static_cast<kit::PoweredHingeData*>(data);
      hinge->targetAngle = s.ReadFloat();
      hinge->motorActive = s.ReadBool();
    }
  }
  // Constraints of the other kinds join the world with the limp ragdoll too.
  if (world != nullptr)
    for (kit::ConstraintInstance* constraint : r->constraints_)
      if (constraint != nullptr && constraint->GetOwner() == nullptr) world->AddConstraint(constraint);
  return true;
}

// --- Checksums ---

uint32_t CHumanRagdoll::ComputeChecksum(const CHumanRagdoll* r) {
  if (r == nullptr || r->owner_ == nullptr) return 0;
  uint32_t c = r->owner_->NameHash() ^ (r->limp_ != 0 ? 1u : 0u);
  for (int i = 0; i < r->body_count_; ++i) {
    const VornObject* bone = r->bones_[static_cast<size_t>(i)];
    if (bone == nullptr) continue;
    // The raw bits are compared, not the values, so even 0 and -0 give different sums.
    for (float f : bone->world.m) c ^= FloatBits(f);
    const CPhysicsBody* body = r->bodies_[static_cast<size_t>(i)];
    if (body == nullptr || r->limp_ == 0) continue;
    const kit::Vec3 v = body->GetLinearVelocity();
    const kit::Vec3 w = body->GetAngularVelocity();
    for (float f : {v.x, v.y, v.z, w.x, w.y, w.z}) c ^= FloatBits(f);
  }
  return c;
}

// An FNV-1a style hash over rotation, place and velocities of each body. Unlike the XOR checksum
// it depends on the order, and passing one result as the next seed chains several ragdolls. A null
// ragdoll gives the seed back.
uint64_t CHumanRagdoll::HashBodies(const CHumanRagdoll* r, uint64_t seed) {
  uint64_t h = seed;
  const auto mix = [&h](float f) {
    const uint32_t u = FloatBits(f);
    for (int i = 0; i < 4; ++i) {
      // Bytes are taken by shifting, lowest first, so the result does not depend on the machine's
      // byte order.
      h ^= (u >> (8 * i)) & 0xFFu;
      h *= 0x100000001B3ull;
    }
  };
  if (r == nullptr) return h;
  for (const CPhysicsBody* body : r->bodies_) {
    if (body == nullptr) continue;
    const kit::Transform t = body->GetTransform();
    for (const kit::Vec3& row : t.rotation.rows) {
      mix(row.x);
      mix(row.y);
      mix(row.z);
    }
    const kit::Vec3 v = body->GetLinearVelocity();
    const kit::Vec3 w = body->GetAngularVelocity();
    for (float f : {t.translation.x, t.translation.y, t.translation.z, v.x, v.y, v.z, w.x, w.y, w.z}) mix(f);
  }
  return h;
}

// Joins the checksums of the soldier units that are humans with a ragdoll. Because XOR ignores
// order, the order in which the units are collected does not change the result.
uint32_t ComputeSoldierPhysicsChecksum() {
  uint32_t c = 0;
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  for (CGameObject* unit : units) {
    if (unit == nullptr || GetUnitAISoldier(unit) == nullptr || !unit->IsType(kTypeCHuman)) continue;
    const CHuman* human = static_cast<const CHuman*>(unit);
    if (human->Ragdoll() != nullptr) c ^= CHumanRagdoll::ComputeChecksum(human->Ragdoll());
  }
  return c;
}
