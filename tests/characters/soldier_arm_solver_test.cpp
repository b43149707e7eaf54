// The two-bone solver that puts the soldier's left wrist on the weapon's
// grip target, on a skeleton with the gun joint, the left arm and the wrist
// target: a reachable target is reached, a hand already there is left as
// it is, and an arm without a plane is left alone with no NaN in its bones.
#include <gtest/gtest.h>

#include <cmath>

#include "anim_test_sets.h"
#include "characters/human.h"
#include "characters/soldier.h"

namespace {

const char* kArmSkeleton =
    "bone root - 0 0 0\n"
    "bone hips root 0 1 0\n"
    "bone sld1_ac_gun_joint hips 0 0.3 0.2\n"
    "bone sld1_lf_wrist_IK sld1_ac_gun_joint 0 0 0.3\n"
    "bone sld1_ct_lf_clav hips 0 0.4 0\n"
    "bone sld1_ct_lf_humerus_root sld1_ct_lf_clav 0.15 0 0\n"
    "bone sld1_ct_lf_ulna sld1_ct_lf_humerus_root 0 -0.3 0\n"
    "bone sld1_ct_lf_wrist_eff sld1_ct_lf_ulna 0 -0.27 0\n";

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return Quaternion{
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Vector3 Add(const Vector3& a, const Vector3& b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
float Distance(const Vector3& a, const Vector3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}
Quaternion TurnX(float angle) {
  return Quaternion{std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)};
}

class SoldierArmSolverTest : public AnimStoreFixture {
 protected:
  void SetUp() override {
    AnimStoreFixture::SetUp();
    SampleAnimSet source;
    source.name = "soldier";
    std::string error;
    ASSERT_TRUE(ParseSampleSkeleton(kArmSkeleton, "skeleton", &source, &error)) << error;
    ASSERT_TRUE(ParseSampleClips("clip still 1.0 2\n", "clips", &source, &error)) << error;
    AnimSet* set = AddSet(source);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(CSoldier::InitAnimationTables(set));
    soldier_->Init(CrcStringConst("arm_test"), 0, kSoldierSetHash);
    ASSERT_EQ(soldier_->BoneCount(), 8);
    for (int32_t i = 0; i < 8; ++i) {
      soldier_->BonePositions()[i] = set->bones[i].rest_position;
      soldier_->BoneRotations()[i] = set->bones[i].rest_rotation;
    }
  }
  void TearDown() override {
    soldier_->Release();
    CSoldier::ReleaseAnimationTables();
    AnimStoreFixture::TearDown();
  }
  // The wrist in the clavicle's frame, from the shoulder down.
  Vector3 Wrist() const {
    const Vector3* pos = soldier_->BonePositions();
    const Quaternion* rot = soldier_->BoneRotations();
    const Vector3 e = Add(pos[kUpper], RotateVectorByQuaternion(pos[kFore], rot[kUpper]));
    return Add(e, RotateVectorByQuaternion(pos[kWrist], Multiply(rot[kUpper], rot[kFore])));
  }
  // The grip target in the clavicle's frame (gun joint and clavicle not
  // turned).
  Vector3 Target() const {
    const Vector3* pos = soldier_->BonePositions();
    const Vector3 t = Add(pos[kIk], pos[kGun]);
    return Vector3{t.x - pos[kClav].x, t.y - pos[kClav].y, t.z - pos[kClav].z};
  }
  static constexpr int kGun = 2, kIk = 3, kClav = 4, kUpper = 5, kFore = 6, kWrist = 7;
  CSoldier* soldier_ = new CSoldier;
};

TEST_F(SoldierArmSolverTest, ABentArmReachesAGripTargetWithinItsLength) {
  // A bent elbow; the grip target 0.3 ahead of the gun joint.
  soldier_->BoneRotations()[kFore] = TurnX(-0.8f);
  const Vector3 target = Target();
  ASSERT_GT(Distance(Wrist(), target), 0.05f);
  ASSERT_TRUE(soldier_->SolveLeftArm());
  EXPECT_LT(Distance(Wrist(), target), 2e-3f) << Wrist().x << " " << Wrist().y << " " << Wrist().z;
  // Bone lengths kept: the solver turns, never stretches.
  EXPECT_FLOAT_EQ(soldier_->BonePositions()[kFore].y, -0.3f);
}

TEST_F(SoldierArmSolverTest, AHandOnItsTargetIsLeftAsItIs) {
  soldier_->BoneRotations()[kFore] = TurnX(-0.8f);
  ASSERT_TRUE(soldier_->SolveLeftArm());
  const Quaternion upper = soldier_->BoneRotations()[kUpper];
  const Quaternion fore = soldier_->BoneRotations()[kFore];
  // Put the target exactly on the solved wrist: nothing moves.
  const Vector3 w = Wrist();
  const Vector3* pos = soldier_->BonePositions();
  soldier_->BonePositions()[kIk] = Vector3{w.x + pos[kClav].x - pos[kGun].x, w.y + pos[kClav].y - pos[kGun].y,
                                           w.z + pos[kClav].z - pos[kGun].z};
  ASSERT_TRUE(soldier_->SolveLeftArm());
  EXPECT_EQ(soldier_->BoneRotations()[kUpper].x, upper.x);
  EXPECT_EQ(soldier_->BoneRotations()[kUpper].w, upper.w);
  EXPECT_EQ(soldier_->BoneRotations()[kFore].x, fore.x);
  EXPECT_EQ(soldier_->BoneRotations()[kFore].w, fore.w);
}

TEST_F(SoldierArmSolverTest, AStraightArmHasNoPlaneAndIsLeftWithoutNaN) {
  // The rest arm hangs straight: shoulder, elbow and wrist on one line.
  EXPECT_FALSE(soldier_->SolveLeftArm());
  for (int32_t i = 0; i < soldier_->BoneCount(); ++i) {
    const Quaternion& q = soldier_->BoneRotations()[i];
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << i;
  }
  // A skeleton without the arm's bones solves nothing.
  CSoldier::ReleaseAnimationTables();
  EXPECT_FALSE(soldier_->SolveLeftArm());
}

}  // namespace
