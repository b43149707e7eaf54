// The body's levels of detail, the head and the per-frame body step.
#include <algorithm>
#include <new>

#include "app/cheat_codes.h"
#include "characters/human.h"
#include "characters/human_head.h"
#include "core/memory/mem_alloc.h"
#include "characters/head_skin.h"
#include "render/material.h"
#include "render/material_texture_setter.h"
#include "render/vorn_mesh.h"

namespace {

// The index is the detail level, one less than the number in the name: level 0 is lod1 and level 2
// is lod3.
constexpr uint32_t kBodyNames[3] = {CrcStringConst("us01_body_lod1"), CrcStringConst("us01_body_lod2"),
                                    CrcStringConst("us01_body_lod3")};
constexpr uint32_t kBodyShadowNames[2] = {CrcStringConst("lod1_shadow"), CrcStringConst("lod2_shadow")};
constexpr uint32_t kHeadNames[3] = {CrcStringConst("us01_lod1_head"), CrcStringConst("us01_lod2_head"),
                                    CrcStringConst("us01_lod3_head")};
constexpr uint32_t kHeadShadowNames[3] = {CrcStringConst("lod1_head_shadow"), CrcStringConst("lod2_head_shadow"),
                                          CrcStringConst("lod3_head_shadow")};
constexpr uint32_t kHelmetName = CrcStringConst("us01_lod1_helmet");
constexpr uint32_t kGunNames[2] = {CrcStringConst("gun_lod1"), CrcStringConst("gun_lod2")};
// The order must agree with the kExtremity indices, because FindBodyNodes stores each node under
// its position here and UpdateBoundsFromBones reads them back by index.
constexpr uint32_t kExtremityNames[kExtremityCount] = {
    CrcStringConst("sld1_ct_cervB"), CrcStringConst("sld1_ct_lf_wrist_eff"), CrcStringConst("sld1_ct_rt_wrist_eff"),
    CrcStringConst("sld1_ct_rt_toes_eff_root"), CrcStringConst("sld1_ct_lf_toes_eff_root")};
constexpr uint32_t kNeckName = CrcStringConst("sld1_ct_cervB");
// The head mesh whose texture the body's skin takes, and the material it
// goes to.
constexpr uint32_t kHeadMeshNames[2] = {CrcStringConst("us01_lod1_head"), CrcStringConst("head")};
constexpr uint32_t kSkinMaterial = CrcStringConst("skin");
constexpr uint32_t kSkinMaterialFlag = 1u << 23;
// The big-head cheat.
constexpr uint32_t kBigHeadCheat = 512;

// Three levels: a missing level 1 takes level 0's node, a missing level 2
// level 1's.
void FindThree(CHuman* human, const uint32_t names[3], VornObject* out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = human->FindInSubtree(names[i]);
  // Level 1 must be filled before level 2: with only level 0 found, it then passes down to both. A
  // missing level 0 stays null, even if the others exist.
  if (out[1] == nullptr) out[1] = out[0];
  if (out[2] == nullptr) out[2] = out[1];
}

// Shows the chosen node of a group and hides the others; true when the
// chosen node was hidden before.
bool ShowOnly(VornObject* const* nodes, int count, VornObject* chosen) {
  bool shown = false;
  for (int i = 0; i < count; ++i) {
    // Compares nodes, not indices, since the fallbacks can put one node in several slots. With A
    // in all three slots and A chosen, nothing is hidden; comparing indices would hide the node
    // that should be seen.
    if (nodes[i] != nullptr && nodes[i] != chosen && (nodes[i]->flags & VornObject::kFlagHidden) == 0)
      nodes[i]->SetHidden(true);
  }
  if (chosen != nullptr && (chosen->flags & VornObject::kFlagHidden) != 0) {
    chosen->SetHidden(false);
    shown = true;
  }
  return shown;
}

}  // namespace

void CHuman::FindBodyNodes() {
  FindThree(this, kBodyNames, body_lod_);
  body_shadow_[0] = FindInSubtree(kBodyShadowNames[0]);
  // Unlike the gun, a missing second shadow has no fallback: at levels 1 and 2 ShowOnly then gets
  // a null choice and hides the first shadow too.
  body_shadow_[1] = body_shadow_[0] != nullptr ? FindInSubtree(kBodyShadowNames[1]) : nullptr;
  for (int i = 0; i < kExtremityCount; ++i) extremity_[i] = FindInSubtree(kExtremityNames[i]);
}

void CHuman::FindHeadNodes() {
  FindThree(this, kHeadNames, head_lod_);
  FindThree(this, kHeadShadowNames, head_shadow_);
  helmet_ = FindInSubtree(kHelmetName);
  gun_lod_[0] = FindInSubtree(kGunNames[0]);
  gun_lod_[1] = FindInSubtree(kGunNames[1]);
  if (gun_lod_[1] == nullptr) gun_lod_[1] = gun_lod_[0];
}

// Zero leaves the present head alone. The first other hash builds and attaches the head object;
// later calls keep that object and its attachment and only create the new model in it. Skin, cheat
// scale and matrices are then handled the same way for both.
void CHuman::SetHead(uint32_t headModelHash) {
  if (headModelHash == 0) return;
  if (head_ == nullptr) {
    void* block = MemAlloc(sizeof(CHumanHead));
    // Without memory head_ stays null, which UpdateHead allows for.
    if (block == nullptr) return;
    head_ = new (block) CHumanHead;
    head_->Create(headModelHash);
    // Saved through its body: no id of its own.
    CSerializable::UnlinkFromLiveList(head_);
    // Without a neck node the head hangs from the character itself.
    VornObject* neck = FindInSubtree(kNeckName);
    head_->AttachTo(neck != nullptr ? static_cast<VornBaseNode*>(neck) : this);
    // The human keeps the creator's reference; the parent holds its own.
  } else {
    head_->Create(headModelHash);
  }
  SetHeadSkin(head_, this);
  if (CCheatCodeManager::Get().IsCheatActive(kBigHeadCheat)) {
    // Elements 0 to 11 hold the three axis rows, so the head doubles in size while its offset in
    // 12 to 14 stays put. This must come before the world matrix update below, which carries it
    // on.
    for (int i = 0; i < 12; ++i) head_->Local().m[i] *= 2.0f;
  }
  head_->UpdateWorldMatrix(true);
}

void SetHeadSkin(CHumanHead* head, CHuman* body) {
  if (head == nullptr || body == nullptr) return;
  // Set before the texture search, so the head gets this box even when no usable texture is found
  // and the function returns early.
  head->box.halfExtents = Vector3{0.3f, 0.3f, 0.3f};
  head->box.radius = 0.3f;
  VornObject* node = head->FindInSubtree(kHeadMeshNames[0]);
  // The second name is tried also when the first node exists but has nothing to render.
  if (node == nullptr || node->Renderable() == nullptr) node = head->FindInSubtree(kHeadMeshNames[1]);
  if (node == nullptr || node->Renderable() == nullptr) return;
  const VornMesh* mesh = node->Renderable();
  const CMaterial* chosen = nullptr;
  for (int i = 0; i < mesh->PrimitiveCount() && chosen == nullptr; ++i) {
    const CMaterial* material = mesh->GetMaterial(i);
    if (material != nullptr && (material->flags & kSkinMaterialFlag) != 0 && material->textures[0] != nullptr)
      chosen = material;
  }
  // With no flagged and textured material, the first one stands in whatever its flags, provided it
  // has a texture; otherwise the body keeps the skin it has.
  if (chosen == nullptr) chosen = mesh->GetMaterial(0);
  if (chosen == nullptr || chosen->textures[0] == nullptr) return;
  SetMaterialTexture(*body, kSkinMaterial, chosen->textures[0]);
}

// The limits depend on the current level so that a character near a border doesn't flicker between
// two. At d = 10, level 0 stays 0 (below 12.25) and level 1 stays 1 (not below 9). At d = 40,
// level 1 stays 1 and level 2 stays 2. A value equal to a limit takes the coarser level.
int32_t CHuman::DetailLevelFor(float d, int32_t current) {
  const float near = current >= 1 ? 9.0f : 12.25f;
  if (d < near) return 0;
  const float mid = current >= 2 ? 36.0f : 42.9f;
  return d < mid ? 1 : 2;
}

void CHuman::UpdateHead(float dt) {
  // A body that is down keeps its face's pose and says no more.
  if (health_state_ >= kHealthDown) {
    dt = 0.0f;
    if (head_ != nullptr) head_->StopFaceTrack();
  }
  // Still called for a body that is down, but with a zero step, so no time passes for the face.
  if (head_ != nullptr) head_->UpdateFace(dt, fade_ < 1.0f);
}

void CHuman::UpdateBodyDetail(float dt, bool updateBones) {
  if (updateBones) UpdateBones();
  UpdateHead(dt);
  UpdateFade(dt);
  UpdateSoundSource(dt);
  if (queue_head_ != nullptr && queue_head_->kind != anim_kind::kIdle) neck_cache_id_ = -1;
  // A non-zero full_detail_ overrides the distance level. The result indexes arrays of three, so
  // detail_level_ must stay within 0 to 2, the range DetailLevelFor returns.
  const int level = detail_level_ == 0 || full_detail_ != 0 ? 0 : detail_level_;
  bool refresh = false;
  if (body_lod_[0] != nullptr) refresh |= ShowOnly(body_lod_, 3, body_lod_[level]);
  if (head_lod_[0] != nullptr) refresh |= ShowOnly(head_lod_, 3, head_lod_[level]);
  if (helmet_ != nullptr && head_lod_[0] != nullptr) {
    // Compares nodes rather than levels: if the head has one node for all levels, the helmet stays
    // visible at every distance.
    const bool fullHead = head_lod_[level] == head_lod_[0];
    const bool hidden = (helmet_->flags & VornObject::kFlagHidden) != 0;
    if (!fullHead && !hidden) {
      helmet_->SetHidden(true);
    } else if (fullHead && hidden) {
      helmet_->SetHidden(false);
      refresh = true;
    }
  }
  // Two slots serve three levels: level 0 takes the first, levels 1 and 2 share the second. The
  // body shadow below does the same.
  if (gun_lod_[0] != nullptr) refresh |= ShowOnly(gun_lod_, 2, gun_lod_[level == 0 ? 0 : 1]);
  if (body_shadow_[0] != nullptr) refresh |= ShowOnly(body_shadow_, 2, body_shadow_[level == 0 ? 0 : 1]);
  if (head_shadow_[0] != nullptr) refresh |= ShowOnly(head_shadow_, 3, head_shadow_[level]);
  // One update after all groups, and only when some node has just become visible; hiding alone
  // doesn't ask for it.
  if (refresh) UpdateWorldMatrix(true);
}

// Builds a box in the character's own space around the cog, neck, wrists and toes. Without both
// cog and neck the old bounds stay, even if wrists or toes were found.
void CHuman::UpdateBoundsFromBones() {
  const VornObject* cog = bone_node_slots_[kBoneNodeCog];
  const VornObject* neck = extremity_[kExtremityNeck];
  if (cog == nullptr && neck == nullptr) return;
  Matrix44 inverse;
  world.Inverse(&inverse);
  auto local = [&inverse](const VornObject* node) {
    // Elements 12 to 14 are the node's world position; multiplying by the inverse brings it into
    // the character's space.
    const float x = node->world.m[12], y = node->world.m[13], z = node->world.m[14];
    return Vector3{x * inverse.m[0] + y * inverse.m[4] + z * inverse.m[8] + inverse.m[12],
                   x * inverse.m[1] + y * inverse.m[5] + z * inverse.m[9] + inverse.m[13],
                   x * inverse.m[2] + y * inverse.m[6] + z * inverse.m[10] + inverse.m[14]};
  };
  // The box starts inside out so that the first point replaces both corners. The early return
  // above ensures that at least one point is added.
  Vector3 lo{1e30f, 1e30f, 1e30f};
  Vector3 hi{-1e30f, -1e30f, -1e30f};
  auto add = [&](const Vector3& p, float r) {
    lo = Vector3{std::min(lo.x, p.x - r), std::min(lo.y, p.y - r), std::min(lo.z, p.z - r)};
    hi = Vector3{std::max(hi.x, p.x + r), std::max(hi.y, p.y + r), std::max(hi.z, p.z + r)};
  };
  if (cog != nullptr) add(local(cog), 0.3f);
  // The wide margin makes room around the neck joint: at a local height of 1.5 it spans 0.4 to
  // 2.6.
  if (neck != nullptr) add(local(neck), 1.1f);
  // Starts past the neck, which already went in with its margin; wrists and toes stretch the box
  // just to the joint.
  for (int i = kExtremityLeftWrist; i < kExtremityCount; ++i) {
    if (extremity_[i] != nullptr) add(local(extremity_[i]), 0.0f);
  }
  // The upper corner goes first.
  SetLocalBounds(hi, lo);
}
