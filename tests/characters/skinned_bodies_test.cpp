// The characters' skinned bodies on the real start of the sample level
// "outpost": every soldier and civilian wears its model's skinned body,
// bound to the bones of its own tree with the bind matrices of the rest
// pose, so that the skinned vertices follow the animated bones; civilians
// are set up on their own set and stand posed by its idle; a disabled body
// is neither skinned nor queued.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "characters/bone_handles.h"
#include "characters/civilian.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"
#include "world/world_services.h"

namespace {

// The body's bones, in the order of the meshes' "bones" lists.
constexpr const char* kBodyBones[13] = {"sld1_ct_cog",
                                        "sld1_ct_thorA",
                                        "sld1_ct_cervA",
                                        "sld1_ct_lf_humerus_root",
                                        "sld1_ct_lf_ulna",
                                        "sld1_ct_rt_humerus_root",
                                        "sld1_ct_rt_ulna",
                                        "sld1_ct_lf_femur_root",
                                        "sld1_ct_lf_knee",
                                        "sld1_ct_lf_ankle_eff_root",
                                        "sld1_ct_rt_femur_root",
                                        "sld1_ct_rt_knee",
                                        "sld1_ct_rt_ankle_eff_root"};

class SkinnedBodiesTest : public SampleLevelLogTest {
 protected:
  SkinnedBodiesTest() : SampleLevelLogTest(LogLevel::Info) {}
  static VornSkinMesh* Body(CHuman* human, int level = 1) {
    const std::string name = "us01_body_lod" + std::to_string(level);
    VornObject* node = human->FindInSubtree(CrcString(0, name.c_str()));
    if (node == nullptr || node->Renderable() == nullptr || !node->Renderable()->IsType(kTypeVornSkinMesh))
      return nullptr;
    return static_cast<VornSkinMesh*>(node->Renderable());
  }
};

TEST_F(SkinnedBodiesTest, SoldiersAndCiviliansWearSkinnedBodiesThatFollowTheirBones) {
  StartUp();
  EnterGame("outpost");
  EXPECT_TRUE(Logged("meshes (skin 18, palette 1)"))
      << "the figure's and six bodies; four heads, a helmet, four shadows and two rifles";
  for (int i = 0; i < 10; ++i) Frame(33);
  int soldiers = 0, civilians = 0, drawnBodies = 0;
  for (CHuman* human : CWorldRegistry::Get().characters) {
    ASSERT_NE(human, nullptr);
    const bool civilian = human->IsType(kTypeCCivilian);
    SCOPED_TRACE(civilian ? "civilian" : "soldier");
    ASSERT_EQ(human->BoneCount(), 21);
    VornObject* root = TopmostAncestor(human);
    for (int level = 1; level <= 3; ++level) {
      VornSkinMesh* body = Body(human, level);
      ASSERT_NE(body, nullptr) << level;
      ASSERT_EQ(body->BoneCount(), 13);
      for (int32_t k = 0; k < 13; ++k) {
        // Each bone is the named node of the character's own tree.
        const VornObject* bone = body->Bone(k);
        ASSERT_NE(bone, nullptr) << kBodyBones[k];
        EXPECT_EQ(bone->NameHash(), CrcString(0, kBodyBones[k]));
        EXPECT_EQ(TopmostAncestor(const_cast<VornObject*>(bone)), root) << kBodyBones[k];
      }
    }
    VornSkinMesh* body = Body(human);
    // The bind matrices are those of the rest pose: the body's node (at the
    // centre of gravity) from each bone's place, the neck 0.55 m above the
    // centre, the left knee 0.1 m to the side and 0.5 m below it.
    ASSERT_NE(body->bindMatrices, nullptr);
    const std::vector<Matrix44>& bind = *body->bindMatrices;
    EXPECT_NEAR(bind[0].m[13], 0.0f, 1e-5f);
    EXPECT_NEAR(bind[2].m[13], -0.55f, 1e-5f);
    EXPECT_NEAR(bind[8].m[12], -0.1f, 1e-5f);
    EXPECT_NEAR(bind[8].m[13], 0.5f, 1e-5f);
    EXPECT_NEAR(bind[8].m[0], 1.0f, 1e-5f);

    // The level draws one body of each character, the one of its detail
    // level, skinned on its bones.
    for (int level = 1; level <= 3; ++level)
      if (Body(human, level)->SkinMatrix(0).m[12] != 0.0f) ++drawnBodies;
    // Drawn at once: each skin matrix is its bind matrix times its bone's
    // world matrix, so a vertex of the neck's box follows the neck bone.
    body->Draw(human->FindInSubtree(CrcStringConst("us01_body_lod1")), 0x4);
    for (int32_t k = 0; k < 13; ++k) {
      Matrix44 expected;
      MatrixMultiply(&expected, &bind[static_cast<size_t>(k)], &body->Bone(k)->world);
      for (int e = 0; e < 16; ++e)
        EXPECT_NEAR(body->SkinMatrix(k).m[e], expected.m[e], 1e-4f) << kBodyBones[k] << " " << e;
    }
    const uint8_t neck[3] = {2, 0, 0};
    Vector3 at;
    VornSkinMesh::SkinVertex(body->skinMatrices.data(), body->BoneCount(), neck, 255, 0,
                             Vector3{0.0f, 0.6f, 0.0f}, Vector3{0, 1, 0}, &at, nullptr);
    const Matrix44& cervA = body->Bone(2)->world;
    const float expected[3] = {0.05f * cervA.m[4] + cervA.m[12], 0.05f * cervA.m[5] + cervA.m[13],
                               0.05f * cervA.m[6] + cervA.m[14]};
    EXPECT_NEAR(at.x, expected[0], 1e-4f);
    EXPECT_NEAR(at.y, expected[1], 1e-4f);
    EXPECT_NEAR(at.z, expected[2], 1e-4f);
    // Standing on the ground, the neck is some 1.6 m up.
    EXPECT_NEAR(at.y - human->Position().y, 1.6f, 0.1f);

    if (civilian) {
      ++civilians;
      // Set up on its own set and posed by its idle, not in the rest pose:
      // the upper arms hang turned out.
      EXPECT_NE(human->GetAnimSet(), nullptr);
      const CAnimCommand* front = human->QueueHead();
      ASSERT_NE(front, nullptr);
      ASSERT_NE(front->clip, nullptr);
      EXPECT_EQ(front->clip->id, CrcStringConst("civ_std_idle0"));
      EXPECT_GT(front->time, 0.0f);
      const VornObject* arm = human->FindInSubtree(CrcStringConst("sld1_ct_lf_humerus_root"));
      ASSERT_NE(arm, nullptr);
      EXPECT_LT(arm->Local().m[0], 0.995f);
      EXPECT_NE(human->BoneNodeSlot(kBoneNodeCog), nullptr);
      EXPECT_NE(human->BoneNodeSlot(kBoneNodeNeck), nullptr);
      EXPECT_EQ(human->BoneNodeSlot(kBoneNodeNeck)->NameHash(), bone_names::kCervB);
      EXPECT_EQ(human->BoneNodeSlot(kBoneNodeLeftHand)->NameHash(), bone_names::kLeftWrist);
      // The sample skeleton has no grab bones.
      EXPECT_EQ(human->BoneNodeSlot(kBoneNodeRightHand), nullptr);
    } else {
      ++soldiers;
    }
  }
  // Out in the open, no character stands in a shadow: the sun's ray from
  // a body is not blocked by the body's own physics.
  CLevelRender& level = CLevelRender::Get();
  int characterEntries = 0;
  for (uint32_t i = 0; i < level.EntryCount(); ++i) {
    const LevelRenderEntry* entry = level.Entry(i);
    if ((entry->flags & LevelRenderEntry::kCharacter) == 0) continue;
    ++characterEntries;
    EXPECT_EQ(entry->flags & LevelRenderEntry::kInShadow, 0u) << i;
  }
  EXPECT_EQ(characterEntries, soldiers + civilians);
  EXPECT_GE(soldiers, 6);
  EXPECT_GE(drawnBodies, 1);
  EXPECT_EQ(civilians, 2);
  EXPECT_TRUE(Logged("civilian 0x")) << "the civilians' set-up is logged";
  ReturnToShell();
  Quit();
}

TEST_F(SkinnedBodiesTest, ADisabledBodyIsNeitherSkinnedNorQueued) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 3; ++i) Frame(33);
  CHuman* civilian = nullptr;
  for (CHuman* human : CWorldRegistry::Get().characters)
    if (human->IsType(kTypeCCivilian)) civilian = human;
  ASSERT_NE(civilian, nullptr);
  VornSkinMesh* body = Body(civilian);
  ASSERT_NE(body, nullptr);
  // Straight to the mesh, as the level render draws its entries' nodes.
  VornObject* node = civilian->FindInSubtree(CrcStringConst("us01_body_lod1"));
  body->flags |= VornMesh::kFlagDisabled;
  for (Matrix44& m : body->skinMatrices) m.m[0] = 7.0f;
  const uint32_t draws = VornMesh::DrawCount();
  body->Draw(node, 0);
  body->Draw(node, 0x4);
  EXPECT_EQ(VornMesh::DrawCount(), draws + 2);
  for (const Matrix44& m : body->skinMatrices) EXPECT_EQ(m.m[0], 7.0f);
  // Enabled again it is skinned at its next draw.
  body->flags &= ~VornMesh::kFlagDisabled;
  body->Draw(node, 0x4);
  for (int32_t k = 0; k < body->BoneCount(); ++k) EXPECT_NE(body->SkinMatrix(k).m[0], 7.0f);
  ReturnToShell();
  Quit();
}

// The hands' handles by name: each hand slot names a bone of its own hand
// (the soldier's the wrists, the civilian's the grab bones, the prop hand
// being the left one).
TEST(BoneHandlesTest, EachHandSlotNamesItsOwnHandsBone) {
  struct Case {
    const uint32_t* handles;
    const char* who;
    uint32_t right_hand, prop_hand;
  };
  for (const Case& c : {Case{kSoldierBoneHandles, "soldier", bone_names::kRightWrist, bone_names::kLeftWrist},
                        Case{kCivilianBoneHandles, "civilian", bone_names::kRightGrab, bone_names::kLeftGrab}}) {
    SCOPED_TRACE(c.who);
    EXPECT_EQ(c.handles[kBoneNodeRightHand], c.right_hand);
    EXPECT_EQ(c.handles[kBoneNodeLeftHandProp], c.prop_hand);
    EXPECT_EQ(c.handles[kBoneNodeLeftHand], bone_names::kLeftWrist);
    EXPECT_EQ(c.handles[kBoneNodeRightWrist], bone_names::kRightWrist);
  }
}

}  // namespace
