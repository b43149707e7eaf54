#include "characters/civilian.h"

#include "characters/animation/anim_command.h"
#include "characters/animation/anim_set_list.h"
#include "characters/bone_handles.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "foundation/class_table.h"
#include "render/level_render.h"

namespace {
int g_civilian_index = -1;
const CClassRegistrar g_civilian_registrar("CCivilian", &CCivilian::Create, g_civilian_index);
}  // namespace

CSerializable* CCivilian::Create() { return CreateClassTableObject<CCivilian>(); }
int CCivilian::ClassIndex() { return g_civilian_index; }

bool CCivilian::InitSkeleton(uint32_t modelHash, uint32_t headModelHash, bool isFemale) {
  TraceCall("CCivilian::InitSkeleton");
  const uint32_t name = NameHash();
  InitBody(CrcStringConst("civilian"), modelHash, CrcStringConst("civilian"), "", "");
  // The unit keeps its own name (the body's set-up names it after its node).
  if (name != 0) SetNameHash(name);
  female = isFemale;
  if (GetAnimSet() == nullptr) {
    LOG_INFO("anim", "civilian 0x%08X: model 0x%08X or the set \"civilian\" is not loaded", NameHash(), modelHash);
    return false;
  }
  // The standing idle, built in place: no blend, turn scale and weight 0.
  ClearAnimationQueue();
  QueueAnimation(anim_kind::kIdle, 0, 0.0f, 0.0f, FindClip(kCivilianStandingIdle), 0.0f, 0.0f, 0.0f, ClipHandle{});
  CreateMover();
  for (int i = 0; i < kBoneNodeCount; ++i) bone_node_slots_[i] = FindInSubtree(kCivilianBoneHandles[i]);
  SetHead(headModelHash);
  CLevelRender& level = CLevelRender::Get();
  if (level.initialised != 0)
    level.AddObject(this, LevelRenderEntry::kGroupTest | LevelRenderEntry::kSingleNode | LevelRenderEntry::kCharacter |
                              LevelRenderEntry::kNoRunHold);
  FindHeadNodes();
  LOG_INFO("anim", "civilian 0x%08X set up: set civilian, idle %s, head %s", NameHash(),
           QueueHead() != nullptr ? "queued" : "missing", Head() != nullptr ? "yes" : "no");
  return true;
}

ClipHandle CCivilian::FindClip(uint32_t clipHash) {
  const AnimSet* set = GetAnimSet() != nullptr ? GetAnimSet() : FindAnimSet(CrcStringConst("civilian"));
  return ClipHandle{AnimSet::FindTrack(set, clipHash)};
}

void CCivilian::Update(float dt) {
  UpdateBodyPhysics(dt);
  UpdateBoundsFromBones();
  UpdateBodyDetail(dt, false);
}

uint32_t CCivilian::IdleClipFor(int32_t pose) {
  return pose >= 2 && pose <= 4 ? kCivilianKneelingIdle : kCivilianStandingIdle;
}

bool CCivilian::PlayActionClip(uint32_t clip, uint32_t /*fallbackSet*/, int32_t startPose, int32_t endPose,
                               bool blendIn, bool blendOut, float* length) {
  const ClipHandle h = FindClip(clip);
  if (h.IsNull()) return false;
  if (length != nullptr) *length = h.track->length;
  const int32_t start = startPose >= 0 ? startPose : Pose();
  const int32_t end = endPose >= 0 ? endPose : start;
  ClearAnimationQueue();
  QueueAnimation(anim_kind::kAction, start, blendIn ? 1.0f : 0.0f, blendOut ? 1.0f : 0.0f, h, 0.0f, 1.0f, 1.0f,
                 ClipHandle{});
  CHuman::SetPose(end);
  QueueAnimation(anim_kind::kIdle, end, 0.0f, 0.0f, FindClip(IdleClipFor(end)), 0.0f, 0.0f, 0.0f, ClipHandle{});
  LOG_DEBUG("anim", "civilian 0x%08X plays action clip 0x%08X, then pose %d", NameHash(), clip, end);
  return true;
}

void CCivilian::SetPose(int32_t pose) {
  const int32_t before = Pose();
  CHuman::SetPose(pose);
  const CAnimCommand* head = QueueHead();
  if (Pose() == before || head == nullptr || head->kind != anim_kind::kIdle || head->next != nullptr) return;
  const ClipHandle idle = FindClip(IdleClipFor(Pose()));
  if (idle.IsNull() || idle.track == head->clip) return;
  ClearAnimationQueue();
  QueueAnimation(anim_kind::kIdle, Pose(), 0.0f, 0.0f, idle, 0.0f, 0.0f, 0.0f, ClipHandle{});
  LOG_DEBUG("anim", "civilian 0x%08X takes pose %d", NameHash(), Pose());
}
