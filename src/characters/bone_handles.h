#pragma once
// The names of a human's bone handles: the bones its set-up finds by name
// under its node, in the order of the slots of HumanBoneNode.
#include <cstdint>

#include "characters/human.h"
#include "core/text/crc_string.h"

namespace bone_names {
inline constexpr uint32_t kCog = CrcStringConst("sld1_ct_cog");
inline constexpr uint32_t kGround = CrcStringConst("sld1_ct_ground");
inline constexpr uint32_t kCervA = CrcStringConst("sld1_ct_cervA");
inline constexpr uint32_t kCervB = CrcStringConst("sld1_ct_cervB");
inline constexpr uint32_t kRightWrist = CrcStringConst("sld1_ct_rt_wrist_eff");
inline constexpr uint32_t kLeftWrist = CrcStringConst("sld1_ct_lf_wrist_eff");
inline constexpr uint32_t kRightToes = CrcStringConst("sld1_ct_rt_toes_eff_root");
inline constexpr uint32_t kLeftToes = CrcStringConst("sld1_ct_lf_toes_eff_root");
inline constexpr uint32_t kLeftGrab = CrcStringConst("Left_Grab_Bone");
inline constexpr uint32_t kRightGrab = CrcStringConst("Right_Grab_Bone");
}  // namespace bone_names

// The soldier's handles. Its sample skeleton has no grab bones: the wrists
// stand in for the hands, and the neck slots take the neck bones in the
// order the soldier's aim and the mover read them.
inline constexpr uint32_t kSoldierBoneHandles[kBoneNodeCount] = {
    bone_names::kCog,       bone_names::kGround,   bone_names::kCervA,     bone_names::kRightWrist,
    bone_names::kLeftWrist, bone_names::kCervB,    bone_names::kRightToes, bone_names::kLeftToes,
    bone_names::kLeftWrist, bone_names::kRightWrist};

// The civilian's handles: centre of gravity, ground, neck, right wrist, the
// left wrist as its left hand, upper neck, the feet, the left grab bone as
// the hand that holds a prop, the right grab bone as its right hand (a bone
// the skeleton lacks leaves its slot null).
inline constexpr uint32_t kCivilianBoneHandles[kBoneNodeCount] = {
    bone_names::kCog,       bone_names::kGround,   bone_names::kCervB,     bone_names::kRightWrist,
    bone_names::kLeftWrist, bone_names::kCervA,    bone_names::kRightToes, bone_names::kLeftToes,
    bone_names::kLeftGrab,  bone_names::kRightGrab};
