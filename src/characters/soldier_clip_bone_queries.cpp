// The soldier's bone queries of clips: a bone's matrix at a time of a clip,
// composed up its chain of set bones, and a bone's position at a clip's
// "Grenade_Toss" event, from which the pose graph's grenade release points
// are made; GetGrenadeReleasePoint reads them for a throw.
#include "characters/animation/anim_page_cache.h"
#include "characters/soldier.h"
#include "core/math/matrix_ops.h"
#include "render/scene_node.h"

namespace {

constexpr uint32_t kGrenadeTossEvent = CrcStringConst("Grenade_Toss");

// result = result x (the matrix of bone `bone` of `set` sampled at fraction t).
void AppendBoneAt(Matrix44* result, const TrackRt* clip, const AnimSet* set, int32_t bone, float t) {
  const AnimBone& rest = set->bones[bone];
  const uint8_t* channel = AnimTrack::GetChannel(clip, bone);
  const Quaternion rotation = AnimTrack::SampleRotation(channel, t, rest.rest_rotation);
  const Vector3 position = AnimTrack::SamplePosition(channel, t, rest.rest_position);
  const Vector4 translation{position.x, position.y, position.z, 1.0f};
  Mat4AppendQuatTransform(result, &rotation, &translation);
}

}  // namespace

void CSoldier::GetBoneMatrixAtTime(Matrix44* out, ClipHandle clip, uint32_t boneHash, float t) {
  if (out == nullptr) return;
  Mat4Copy(out, Mat4Identity());
  const AnimSet* set = GetAnimSet();
  if (t < 0.0f || clip.IsNull() || clip.track->missing || set == nullptr) return;
  CAnimPageCache::Get().MapBlock(const_cast<TrackRt*>(clip.track));
  if (clip.track->resident == nullptr) return;
  const int32_t first = FindBone(boneHash);
  const VornBaseNode* node = first >= 0 ? BoneNode(first) : nullptr;
  while (node != nullptr) {
    const int32_t bone = FindBone(node->NameHash());
    if (bone < 0) break;
    AppendBoneAt(out, clip.track, set, bone, t);
    node = node->Parent();
  }
}

void CSoldier::GetBonePositionAtEvent(Vector3* out, ClipHandle clip, uint32_t boneHash,
                                      const Vector3& offset) {
  if (out == nullptr) return;
  *out = Vector3{0.0f, 0.0f, 0.0f};
  const AnimSet* set = GetAnimSet();
  if (clip.IsNull() || clip.track->missing || set == nullptr) return;
  CAnimPageCache::Get().MapBlock(const_cast<TrackRt*>(clip.track));
  if (clip.track->resident == nullptr) return;
  const float t = AnimTrack::FindEventTime(clip.track, kGrenadeTossEvent);
  if (t < 0.0f) return;
  Matrix44 result;
  Mat4Copy(&result, Mat4Identity());
  const int32_t first = FindBone(boneHash);
  const VornBaseNode* node = first >= 0 ? BoneNode(first) : nullptr;
  while (node != nullptr) {
    const int32_t bone = FindBone(node->NameHash());
    // The root bone (index 0) places the soldier: the point stays in its
    // frame.
    if (bone <= 0) break;
    AppendBoneAt(&result, clip.track, set, bone, t);
    node = node->Parent();
  }
  const Vector4 p{offset.x, offset.y, offset.z, 1.0f};
  Vector4 moved;
  Mat4TransformPoint4(&moved, &result, &p);
  *out = Vector3{moved.x, moved.y, moved.z};
}

void CSoldier::GetGrenadeReleasePoint(Vector3* out, int32_t index, bool variant) const {
  if (out == nullptr) return;
  if (index == -1) {
    // The throw is the newest weapon action queued.
    for (const CAnimCommand* c = queue_head_; c != nullptr; c = c->next) {
      if (c->kind == anim_kind::kWeaponAction) index = c->weapon_transition;
    }
  }
  // The table's first vector is the variant's, the second the other's (the
  // two are equal).
  *out = soldier_graph::GrenadeReleasePoint(index, variant ? 0 : 1);
}
