#pragma once
// The human ragdoll: eleven rigid bodies, one for each main bone of a
// character's skeleton, joined by the constraints of the level's "ragdoll"
// physics template. While the character lives the bodies are keyframed to
// follow the animated bones (layer 6), so shots strike the body parts; when
// it dies or is knocked over they turn dynamic (layer 8), the bones follow
// the bodies, the joint motors' strength fades out and the character's root
// follows the body on the ground. The ragdoll also keeps itself on the
// navigation mesh, takes blasts, is saved in the bit streams and enters the
// per-soldier physics checksum.
//
// Bodies follow their bones through a fixed offset: bone world = offset x
// body transform. The template describes every body in its bone's own frame
// (shapes placed along the limb), so the offsets are the identity.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"

class CBitStream;
class CHuman;
class CNavRegion;
class CPhysicsBody;
class VornObject;
class VornBaseNode;
struct CPhysicsTemplate;
struct PhysicsBodyDescription;
struct PhysicsConstraintDescription;
namespace kit {
class ConstraintInstance;
class PositionMotor;
}  // namespace kit

// The ragdoll's body names ("rb_" + bone name), in the order of the lookup
// table, and their special slots.
inline constexpr int kRagdollBodyNames = 11;
extern const char* const kRagdollBodyName[kRagdollBodyNames];
enum RagdollSlot {
  kRagdollSlotNone = -1,
  kRagdollLeftKnee = 0,
  kRagdollRightKnee,
  kRagdollLeftForearm,
  kRagdollRightForearm,
  kRagdollChest,
  kRagdollCog,
  kRagdollSlotCount
};
// The bone name hash of a body name hash; 0 for any other hash.
uint32_t RagdollBodyBoneNameHash(uint32_t bodyNameHash);
// The special slot of a bone name hash, or kRagdollSlotNone.
int RagdollSlotOfBone(uint32_t boneNameHash);

// Skeleton kinds of the bind-pose arrays.
inline constexpr int kRagdollBindPoseKinds = 3;

// The level's ragdoll record (one, held by the physics manager).
struct RagdollRecord {
  // The template "ragdoll" (null before PrepareRagdollRecord).
  CPhysicsTemplate* dataSet = nullptr;
  // The usable body descriptions and constraint descriptions, in template
  // order, taken when the first ragdoll is built; a body named none of the
  // eleven, or a constraint naming a body the template lacks, is left out
  // with a warning.
  bool resolved = false;
  std::vector<const PhysicsBodyDescription*> bodies;
  std::vector<PhysicsConstraintDescription*> constraints;
  int32_t bodyCount = 0;
  // Per body: the fixed transform between body and bone.
  std::vector<Matrix44> bodyOffsets;
  // Their inverses, taken once with the offsets (the bodies follow the bones
  // through them every frame).
  std::vector<Matrix44> bodyOffsetInverses;
  // Per kind, per body: the bone's world matrix relative to the character's
  // root at the moment of filling (empty until filled).
  std::vector<Matrix44> bindPose[kRagdollBindPoseKinds];
  // What the resolve step refused (for the log and the tests).
  std::vector<std::string> warnings;
};

// Finds the data set by hash (created empty when the package brings none)
// and sets the surface material of its shapes to 15. Nothing when the
// record already has a data set.
void PrepareRagdollRecord(RagdollRecord* record, uint32_t nameHash);
// Forgets the data set and the arrays (level teardown).
void ReleaseRagdollRecord(RagdollRecord* record);
// Takes the usable bodies and constraints of the data set (once).
void ResolveRagdollRecord(RagdollRecord* record);
// Fill the record's arrays once (nothing when already filled).
void ComputeRagdollBindPose(RagdollRecord* record, int kind, CHuman* human);
void ComputeRagdollBodyOffsets(RagdollRecord* record, CHuman* human);

// Recursive over a node and its children: a node whose world matrix was set
// directly (flag 0x400000) gets its local matrix from its parent's world and
// loses the flag; any other node gets world = local x parent world.
inline constexpr uint32_t kNodeFlagWorldSet = 0x400000u;
void UpdateNodeHierarchy(VornBaseNode* node);

class CHumanRagdoll {
 public:
  // The layers of a living and of a limp ragdoll.
  static constexpr uint32_t kLayerAlive = 6;
  static constexpr uint32_t kLayerLimp = 8;

  CHumanRagdoll() = default;
  ~CHumanRagdoll();
  CHumanRagdoll(const CHumanRagdoll&) = delete;
  CHumanRagdoll& operator=(const CHumanRagdoll&) = delete;

  // Builds the bodies (keyframed, layer 6, in the world without activation)
  // and the constraints (out of the world). Nothing when the record or the
  // owner is null or the ragdoll already has a record.
  static void Create(CHumanRagdoll* ragdoll, RagdollRecord* record, CHuman* owner);
  static void GoLimp(CHumanRagdoll* ragdoll);
  static void SetKeyframed(CHumanRagdoll* ragdoll);
  // Motor target s x 100 reached over `blend` seconds (at once for 0); a
  // new mode recomputes the powered constraints' targets from the bind pose.
  static void SetMotorStrength(CHumanRagdoll* ragdoll, int mode, float strength, float blend);
  static void UpdateLimp(CHumanRagdoll* ragdoll, float dt);
  static void SyncBones(CHumanRagdoll* ragdoll, float dt);
  // A limp ragdoll's bones put on its bodies, asleep or awake, as the bone
  // sync leaves them: after a load, whose bone matrices are composed from
  // the saved locals, so that they match the run that was saved.
  static void PlaceBonesOnBodies(CHumanRagdoll* ragdoll);
  // True when nothing needs correcting.
  static bool CheckNavPosition(CHumanRagdoll* ragdoll);
  static void PullBack(CHumanRagdoll* ragdoll, float dt);
  static void UnstickLimbs(CHumanRagdoll* ragdoll);
  static void UnstickBody(CPhysicsBody* body);
  static void SetBlast(const Vector3& force, CHumanRagdoll* ragdoll, const Vector3& point);
  // The bit-stream record (148 bits for a living ragdoll without blast).
  static bool Write(CBitStream& stream, CHumanRagdoll* ragdoll);
  // False, changing nothing, when the record is cut short or does not fit
  // this ragdoll (its body states or constraint count).
  static bool Read(CBitStream& stream, CHumanRagdoll* ragdoll);
  static void Destroy(CHumanRagdoll* ragdoll);
  static uint32_t ComputeChecksum(const CHumanRagdoll* ragdoll);
  // A 64-bit hash (FNV-1a) of every body's transform and velocities, for
  // the determinism checks; `seed` chains several ragdolls.
  static uint64_t HashBodies(const CHumanRagdoll* ragdoll, uint64_t seed);

  // Look-ups.
  int FindBodyIndex(const CPhysicsBody* body) const;
  VornObject* GetBoneOfBody(const CPhysicsBody* body) const;
  VornObject* FindBoneByName(uint32_t boneNameHash) const;
  CPhysicsBody* FindBodyByBoneName(uint32_t boneNameHash) const;

  // Readers.
  bool IsCreated() const { return record_ != nullptr; }
  bool IsLimp() const { return limp_ != 0; }
  // True once a limp ragdoll's centre of gravity has stayed put for half a
  // second.
  bool IsAtRest() const { return rest_logged_ != 0; }
  float LimpTime() const { return limp_time_; }
  float BlastTime() const { return blast_time_; }
  const Vector3& BlastPoint() const { return blast_point_; }
  const Vector3& BlastForce() const { return blast_force_; }
  int32_t MotorMode() const { return motor_mode_; }
  float MotorStrength() const { return motor_strength_; }
  float StrengthTarget() const { return strength_target_; }
  float StrengthRate() const { return strength_rate_; }
  uint32_t SystemGroup() const { return system_group_; }
  int32_t BodyCount() const { return body_count_; }
  CPhysicsBody* Body(int i) const { return bodies_[static_cast<size_t>(i)]; }
  VornObject* Bone(int i) const { return bones_[static_cast<size_t>(i)]; }
  int32_t ConstraintCount() const { return constraint_count_; }
  kit::ConstraintInstance* Constraint(int i) const { return constraints_[static_cast<size_t>(i)]; }
  CPhysicsBody* SlotBody(int slot) const { return slots_[slot]; }
  CHuman* Owner() const { return owner_; }
  CNavRegion* NavRegion() const { return nav_region_; }
  const Vector3& NavPosition() const { return nav_position_; }
  kit::PositionMotor* Motor() const { return motor_; }
  void SetNavPosition(const Vector3& p) { nav_position_ = p; }
  void SetSystemGroupForTest(uint32_t group) { system_group_ = group; }

  // The live ragdolls of the level, in creation order (the physics
  // manager destroys those left at its teardown).
  static const std::vector<CHumanRagdoll*>& LiveRagdolls();
  static void DestroyAll();

 private:
  void SetBodyLayer(CPhysicsBody* body, uint32_t layer);
  // The body built from the description of that body name, or null.
  CPhysicsBody* FindBodyByName(uint32_t bodyNameHash) const;
  // The powered constraints' targets from the kind-0 bind pose and the
  // current bones.
  void ComputeMotorTargets();

  RagdollRecord* record_ = nullptr;
  uint8_t limp_ = 0;
  float limp_time_ = 0.0f;
  float blast_time_ = 0.0f;
  Vector3 blast_point_{0.0f, 0.0f, 0.0f};
  Vector3 blast_force_{0.0f, 0.0f, 0.0f};
  int32_t motor_mode_ = 0;
  float motor_strength_ = 0.0f;
  float strength_target_ = 0.0f;
  float strength_rate_ = 0.0f;
  uint32_t system_group_ = 0;
  int32_t body_count_ = 0;
  std::vector<CPhysicsBody*> bodies_;
  std::vector<VornObject*> bones_;
  CHuman* owner_ = nullptr;
  CPhysicsBody* slots_[kRagdollSlotCount] = {};
  CNavRegion* nav_region_ = nullptr;
  Vector3 nav_position_{0.0f, 0.0f, 0.0f};
  int32_t constraint_count_ = 0;
  std::vector<kit::ConstraintInstance*> constraints_;
  kit::PositionMotor* motor_ = nullptr;
  uint8_t rest_logged_ = 0;
  // Set when the keyframed bodies' place is not known to follow the bones
  // (built before the character was placed): the next bone sync puts them
  // on the pose.
  uint8_t snap_pending_ = 0;
  float rest_since_ = 0.0f;
  Vector3 rest_anchor_{0.0f, -1e6f, 0.0f};
};

// Exclusive-or of the ragdoll checksums of the AI manager's soldier units.
uint32_t ComputeSoldierPhysicsChecksum();
