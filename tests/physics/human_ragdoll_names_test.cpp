// The ragdoll's body names: each maps to its bone ("rb_" dropped), any other
// hash to 0; the special slots are those of the knees, forearms, chest and
// centre of gravity.
#include <gtest/gtest.h>

#include "core/text/crc_string.h"
#include "physics/human_ragdoll.h"

namespace {

TEST(RagdollBodyNames, EachBodyNameGivesItsBoneAndAnyOtherHashNone) {
  EXPECT_EQ(RagdollBodyBoneNameHash(CrcStringConst("rb_sld1_ct_cog")), 0xA2DC4F60u);
  EXPECT_EQ(CrcStringConst("sld1_ct_cog"), 0xA2DC4F60u);
  for (const char* name : kRagdollBodyName)
    EXPECT_EQ(RagdollBodyBoneNameHash(CrcString(0, name)), CrcString(0, name + 3)) << name;
  for (uint32_t other : {0u, CrcStringConst("sld1_ct_cog"), CrcStringConst("rb_sld1_ct_cervB"), 0xFFFFFFFFu})
    EXPECT_EQ(RagdollBodyBoneNameHash(other), 0u) << other;
  struct Case {
    const char* bone;
    int slot;
  } cases[] = {{"sld1_ct_lf_knee", kRagdollLeftKnee},      {"sld1_ct_rt_knee", kRagdollRightKnee},
               {"sld1_ct_lf_ulna", kRagdollLeftForearm},   {"sld1_ct_rt_ulna", kRagdollRightForearm},
               {"sld1_ct_thorA", kRagdollChest},           {"sld1_ct_cog", kRagdollCog},
               {"sld1_ct_cervA", kRagdollSlotNone},        {"sld1_ct_lf_femur_root", kRagdollSlotNone},
               {"sld1_ct_cervB", kRagdollSlotNone}};
  for (const Case& c : cases) EXPECT_EQ(RagdollSlotOfBone(CrcString(0, c.bone)), c.slot) << c.bone;
}

}  // namespace
