// The human's saved state (saves, replays and the network snapshot): passes 4
// and 5 write and read the same fields in the same order. The reader trusts
// nothing: counts are capped, indices and poses checked, every read stays
// inside the stream, and a command whose clip this build lacks is dropped.
#include <cmath>
#include <cstring>
#include <new>

#include "characters/human.h"
#include "characters/human_head.h"
#include "physics/character_mover.h"
#include "physics/human_ragdoll.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"
#include "world/world_services.h"

namespace {

// Adds in 64 bits so that a large request cannot wrap round and seem to fit. At position 100 of a
// 120-bit stream a 32-bit read needs 132 and is refused.
bool Fits(const CBitStream& stream, uint64_t bits) { return uint64_t{stream.GetPosition()} + bits <= stream.GetSize(); }

void WriteF(CBitStream& s, float v) { s.WriteFloat(v); }
void WriteU(CBitStream& s, uint32_t v) { s.WriteBits(v, 32); }
void WriteI(CBitStream& s, int32_t v) { s.WriteBits(static_cast<uint32_t>(v), 32); }

// The bits of one saved command.
constexpr uint64_t kCommandBits = 32 * 2 + 32 + 32 * 2 + 32 + 32 + 32 * 5 + 32 + 32 * 2 + 32 * 3 + 32 + 32;

}  // namespace

// Pass 4 writes and pass 5 reads, in the order head, ragdoll, mover, state. Nothing in the stream
// says whether an optional part is there, so the reading human must own the same parts as the one
// that wrote, or every later field shifts.
void CHuman::Serialize(CBitStream& stream, int pass) {
  if (pass != 4 && pass != 5) return;
  if (head_ != nullptr) head_->Serialize(stream, pass);
  if (ragdoll_ != nullptr) {
    if (pass == 4) {
      CHumanRagdoll::Write(stream, ragdoll_);
    } else if (!CHumanRagdoll::Read(stream, ragdoll_)) {
      // Returning here leaves the mover and the state unread, as their place in the stream can no
      // longer be relied on.
      LOG_WARN("physics", "the saved ragdoll of human 0x%08X does not fit it; refused", NameHash());
      return;
    }
  }
  if (mover_ != nullptr) {
    if (pass == 4) {
      mover_->Write(stream);
    } else if (!mover_->Read(stream)) {
      LOG_WARN("physics", "the saved mover of human 0x%08X was cut short; refused", NameHash());
      return;
    }
  }
  if (pass == 4) {
    // Unlike the two refusals above, a failed ReadState does not return, so the bones are still
    // placed on the ragdoll's bodies afterwards.
    WriteState(stream);
  } else if (!ReadState(stream)) {
    LOG_WARN("anim", "a saved human 0x%08X was cut short or out of range; what was read is kept", NameHash());
  }
  // A limp body's bones follow its ragdoll, not the saved locals.
  if (pass == 5 && ragdoll_ != nullptr) CHumanRagdoll::PlaceBonesOnBodies(ragdoll_);
}

// Any change of field, width or order here must be repeated in ReadState, and in its kFixedBits
// for the part before the blend-source pose. Bone counts are not written: both sides take them
// from the human itself, so the skeletons must match.
void CHuman::WriteState(CBitStream& s) {
  // 1.
  WriteF(s, heading_);
  s.WriteVector3(position_);
  s.WriteVector3(previous_position_);
  // The radius rides in the fourth slot beside the half extents; ReadState takes it back from
  // bounds[3].
  const float bounds[4] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z, box.radius};
  s.WriteVector4(bounds);
  s.WriteVector3(box.centreOffset);
  WriteF(s, slope_);
  // 2.
  s.WriteBool(active_ != 0);
  WriteU(s, vehicle_name_hash_);
  s.WriteBool(state_flag0_ != 0);
  s.WriteBool(state_flag1_ != 0);
  s.WriteBool(attached_ != 0);
  // 3.
  WriteF(s, aim_rate_factor_);
  WriteI(s, pose_);
  WriteF(s, target_heading_);
  s.WriteBool(has_target_heading_ != 0);
  WriteI(s, move_mode_);
  WriteF(s, alternate_weight_);
  WriteI(s, pending_pose_);
  s.WriteBool(pose_flag_ != 0);
  WriteI(s, movement_kind_);
  WriteF(s, final_heading_);
  WriteF(s, stairs_level_);
  s.WriteVector3(last_segment_);
  WriteF(s, speed_);
  WriteI(s, health_state_);
  WriteF(s, settle_timer_);
  WriteF(s, death_timer_);
  // ReadState budgets 72 bytes, 576 bits, for this block; resizing it means changing that sum as
  // well.
  for (uint8_t b : pose_player_block_) s.WriteBits(b, 8);
  WriteF(s, two_values_[0]);
  WriteF(s, two_values_[1]);
  s.WriteBool(ragdoll_active_ != 0);
  // 4.
  s.WriteVector3(centre_point_);
  s.WriteVector3(neck_cache_);
  WriteI(s, neck_cache_id_);
  WriteF(s, locomotion_speed_);
  s.WriteBool(grounded_ != 0);
  s.WriteBool(aim_flag_ != 0);
  WriteF(s, fade_);
  WriteF(s, glow_);
  WriteF(s, glow_flicker_);
  for (uint8_t f : three_flags_) s.WriteBool(f != 0);
  WriteU(s, scene_set_hash_);
  // 5. The blend-source pose, as little-endian floats.
  const int32_t bones = blend_positions_ != nullptr ? BoneCount() : 0;
  // All positions go first and then all rotations, seven floats a bone. Section 11 interleaves the
  // two instead, so the loops are not interchangeable.
  for (int32_t i = 0; i < bones; ++i) s.WriteVector3(blend_positions_[i]);
  for (int32_t i = 0; i < bones; ++i) {
    WriteF(s, blend_rotations_[i].x);
    WriteF(s, blend_rotations_[i].y);
    WriteF(s, blend_rotations_[i].z);
    WriteF(s, blend_rotations_[i].w);
  }
  // 6. The queue.
  for (const CAnimCommand* c = queue_head_; c != nullptr; c = c->next) {
    WriteI(s, c->kind);
    WriteI(s, c->id);
    WriteF(s, c->time);
    // Every queued command must have a clip, since it is read here without a test; the reader
    // keeps to this by dropping commands whose clip it cannot find.
    WriteU(s, c->clip->id);
    // Zero marks the absence of a mix clip, and the reader then skips the lookup.
    WriteU(s, c->mix_clip != nullptr ? c->mix_clip->id : 0);
    WriteF(s, c->mix);
    WriteI(s, c->mix_mode);
    WriteF(s, c->length);
    WriteF(s, c->blend_in);
    WriteF(s, c->blend_out);
    WriteF(s, c->turn_scale);
    WriteF(s, c->weight);
    WriteI(s, c->variant);
    WriteF(s, c->start_heading);
    WriteF(s, c->target_heading);
    for (float r : c->root_reference) WriteF(s, r);
    WriteF(s, c->root_yaw);
    WriteI(s, c->weapon_transition);
  }
  // The queue has no count. This value stands where the next command's kind would be, so no real
  // command may use it as its kind.
  WriteI(s, anim_kind::kEndOfQueue);
  // 7. The path list.
  int32_t current = -1;
  int32_t count = 0;
  for (const HumanPathRecord* r = path_head_; r != nullptr; r = r->next, ++count) {
    // The current record is saved as its index, because a pointer means nothing after loading.
    // With three records and the second one current, the stream gets 3 and then 1; with none
    // current it gets -1.
    if (r == path_current_) current = count;
  }
  WriteI(s, count);
  WriteI(s, current);
  for (const HumanPathRecord* r = path_head_; r != nullptr; r = r->next) {
    for (float v : r->values) WriteF(s, v);
  }
  // 8.
  WriteU(s, hold_clip_.IsNull() ? 0 : hold_clip_.track->id);
  // 9. The bone nodes' local matrices.
  const AnimSet* set = GetAnimSet();
  for (int32_t i = 0; i < BoneCount(); ++i) {
    const VornObject* node = BoneNode(i);
    // A missing node writes nothing, not even a marker; the reader skips the same index only if
    // its node is missing too.
    if (node == nullptr) continue;
    const Matrix44& m = node->Local();
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) WriteF(s, m.m[r * 4 + c]);
    }
    const Vector3& rest = set->bones[i].rest_position;
    // The comparison is exact, so even a tiny shift from the rest position is saved. A bone at
    // rest costs 9 * 32 + 1 = 289 bits, a moved one 96 more, 385.
    const bool moved = m.m[12] != rest.x || m.m[13] != rest.y || m.m[14] != rest.z;
    s.WriteBool(moved);
    if (moved) {
      WriteF(s, m.m[12]);
      WriteF(s, m.m[13]);
      WriteF(s, m.m[14]);
    }
  }
  // 10.
  if (attached_ != 0) s.WriteMatrix(vehicle_relative_.m);
  // 11. The pose of the last frame, as the bone arrays hold it: the next
  // command that blends in starts from it (the nodes' matrices above are
  // made from it, but a rotation does not come back bit for bit from one).
  const int32_t posed = BonePositions() != nullptr && BoneRotations() != nullptr ? BoneCount() : 0;
  for (int32_t i = 0; i < posed; ++i) {
    s.WriteVector3(BonePositions()[i]);
    WriteF(s, BoneRotations()[i].x);
    WriteF(s, BoneRotations()[i].y);
    WriteF(s, BoneRotations()[i].z);
    WriteF(s, BoneRotations()[i].w);
  }
  // 12. The root's matrix as it stands: the heading may have turned since
  // it was made, and a limp or carried body places it from its bones.
  s.WriteMatrix(Local().m);
}

// Fails in two ways. A stream that is too short, an impossible path list or a root that is not
// finite returns false at once; a bad single value only clears ok and reading goes on. Fields
// already stored are not rolled back in either case.
bool CHuman::ReadState(CBitStream& s) {
  // Fixed part up to the blend-source pose.
  constexpr uint64_t kFixedBits = 32 * 7 + 32 * 4 + 32 * 3 + 32 + 1 + 32 + 3 + 32 + 32 + 32 + 1 + 32 + 32 + 32 + 1 +
                                  32 + 64 + 96 + 32 + 32 + 32 + 32 + 72 * 8 + 64 + 1 + 96 + 96 + 32 + 32 + 1 + 1 +
                                  32 * 3 + 3 + 32;
  // One test covers the whole fixed part, 2060 bits, so the reads down to scene_set_hash_ need no
  // tests of their own.
  if (!Fits(s, kFixedBits)) return false;
  heading_ = s.ReadFloat();
  position_ = s.ReadVector3();
  previous_position_ = s.ReadVector3();
  float bounds[4];
  s.ReadVector4(bounds);
  box.halfExtents = Vector3{bounds[0], bounds[1], bounds[2]};
  box.radius = bounds[3];
  box.centreOffset = s.ReadVector3();
  slope_ = s.ReadFloat();
  active_ = s.ReadBool() ? 1 : 0;
  vehicle_name_hash_ = s.ReadBits(32);
  state_flag0_ = s.ReadBool() ? 1 : 0;
  state_flag1_ = s.ReadBool() ? 1 : 0;
  attached_ = s.ReadBool() ? 1 : 0;
  aim_rate_factor_ = s.ReadFloat();
  // The pose, move mode, pending pose, movement kind and health go into locals first: their bits
  // must be consumed to keep the stream in step, but they reach the members only after the range
  // checks below.
  const auto pose = static_cast<int32_t>(s.ReadBits(32));
  target_heading_ = s.ReadFloat();
  has_target_heading_ = s.ReadBool() ? 1 : 0;
  const auto moveMode = static_cast<int32_t>(s.ReadBits(32));
  alternate_weight_ = s.ReadFloat();
  const auto pending = static_cast<int32_t>(s.ReadBits(32));
  pose_flag_ = s.ReadBool() ? 1 : 0;
  const auto movementKind = static_cast<int32_t>(s.ReadBits(32));
  final_heading_ = s.ReadFloat();
  stairs_level_ = s.ReadFloat();
  last_segment_ = s.ReadVector3();
  speed_ = s.ReadFloat();
  const auto health = static_cast<int32_t>(s.ReadBits(32));
  settle_timer_ = s.ReadFloat();
  death_timer_ = s.ReadFloat();
  for (uint8_t& b : pose_player_block_) b = static_cast<uint8_t>(s.ReadBits(8));
  two_values_[0] = s.ReadFloat();
  two_values_[1] = s.ReadFloat();
  ragdoll_active_ = s.ReadBool() ? 1 : 0;
  centre_point_ = s.ReadVector3();
  neck_cache_ = s.ReadVector3();
  neck_cache_id_ = static_cast<int32_t>(s.ReadBits(32));
  locomotion_speed_ = s.ReadFloat();
  grounded_ = s.ReadBool() ? 1 : 0;
  aim_flag_ = s.ReadBool() ? 1 : 0;
  fade_ = s.ReadFloat();
  glow_ = s.ReadFloat();
  glow_flicker_ = s.ReadFloat();
  for (uint8_t& f : three_flags_) f = s.ReadBool() ? 1 : 0;
  scene_set_hash_ = s.ReadBits(32);
  bool ok = true;
  // Poses and health out of range keep their current values.
  if (pose >= 0 && pose < kPoseCount) {
    pose_ = pose;
  } else {
    ok = false;
  }
  // Here -1 is accepted besides the real poses, unlike for pose_ itself.
  if (pending == -1 || (pending >= 0 && pending < kPoseCount)) {
    pending_pose_ = pending;
  } else {
    ok = false;
  }
  // Written as a negated range so that NaN, which fails both comparisons, is caught as well.
  if (!(alternate_weight_ >= 0.0f && alternate_weight_ <= 1.0f)) {
    alternate_weight_ = 0.0f;
    ok = false;
  }
  // The move mode and the movement kind index the locomotion tables.
  if (moveMode >= 0 && moveMode <= 2 && movementKind >= 0 && movementKind < 16) {
    // The two are taken together or not at all: mode 2 with kind 16 keeps both old values, so a
    // new mode is never paired with an old kind.
    move_mode_ = moveMode;
    movement_kind_ = movementKind;
  } else {
    ok = false;
  }
  if (health >= kHealthStanding && health <= kHealthDead) {
    health_state_ = health;
  } else {
    ok = false;
  }

  const int32_t bones = blend_positions_ != nullptr ? BoneCount() : 0;
  // Seven floats a bone: 60 bones need 60 * 7 * 32 = 13440 bits. The test comes before the first
  // store, so a short stream leaves the blend pose untouched.
  if (!Fits(s, uint64_t{static_cast<uint32_t>(bones)} * 7 * 32)) return false;
  for (int32_t i = 0; i < bones; ++i) blend_positions_[i] = s.ReadVector3();
  for (int32_t i = 0; i < bones; ++i) {
    Quaternion& q = blend_rotations_[i];
    q.x = s.ReadFloat();
    q.y = s.ReadFloat();
    q.z = s.ReadFloat();
    q.w = s.ReadFloat();
  }

  // The saved queue replaces the present one, so the old commands must go before the first append.
  ClearAnimationQueue();
  int read = 0;
  for (;;) {
    if (!Fits(s, 32)) return false;
    const auto kind = static_cast<int32_t>(s.ReadBits(32));
    if (kind == anim_kind::kEndOfQueue) break;
    // The kind has already been consumed, so 32 is taken off the 640 bits of a full command,
    // leaving 608. The cap bounds the loop even when no end marker turns up.
    if (read >= kMaxReadCommands || !Fits(s, kCommandBits - 32)) {
      ok = false;
      break;
    }
    ++read;
    // Filled on the stack first, so that nothing has to be freed when the command is dropped.
    CAnimCommand c;
    c.kind = kind;
    c.id = static_cast<int32_t>(s.ReadBits(32));
    c.time = s.ReadFloat();
    const uint32_t clipHash = s.ReadBits(32);
    const uint32_t mixHash = s.ReadBits(32);
    c.mix = s.ReadFloat();
    c.mix_mode = static_cast<int32_t>(s.ReadBits(32));
    c.length = s.ReadFloat();
    c.blend_in = s.ReadFloat();
    c.blend_out = s.ReadFloat();
    c.turn_scale = s.ReadFloat();
    c.weight = s.ReadFloat();
    c.variant = static_cast<int32_t>(s.ReadBits(32));
    c.start_heading = s.ReadFloat();
    c.target_heading = s.ReadFloat();
    for (float& r : c.root_reference) r = s.ReadFloat();
    c.root_yaw = s.ReadFloat();
    c.weapon_transition = static_cast<int32_t>(s.ReadBits(32));
    // The lookups wait until every field has been read; a dropped command has then used up all its
    // bits and the next kind lines up.
    c.clip = FindClip(clipHash).track;
    c.mix_clip = mixHash != 0 ? FindClip(mixHash).track : nullptr;
    // A clip this build lacks drops the command.
    if (c.clip == nullptr) {
      ok = false;
      continue;
    }
    // Without a mix clip the weight must be zero, or a command would ask for a blend with nothing.
    if (c.mix_clip == nullptr) c.mix = 0.0f;
    void* block = MemAlloc(sizeof(CAnimCommand));
    if (block == nullptr) continue;
    auto* command = new (block) CAnimCommand(c);
    // The copy is linked in at the tail, which keeps the saved order; the front command is the one
    // that other code, such as the door events, acts on.
    command->next = nullptr;
    if (queue_tail_ != nullptr) {
      queue_tail_->next = command;
    } else {
      queue_head_ = command;
    }
    queue_tail_ = command;
  }
  // Covers a queue that was saved empty as well as one whose commands were all dropped.
  if (queue_head_ == nullptr) RestoreIdleAfterRead();

  ClearPathList();
  if (!Fits(s, 64)) return false;
  const auto count = static_cast<int32_t>(s.ReadBits(32));
  const auto current = static_cast<int32_t>(s.ReadBits(32));
  // With a count of 3 the index may be -1 to 2; with a count of 0 only -1 passes. A bad count ends
  // the read, because the start of the following sections depends on it.
  if (count < 0 || count > kMaxReadPathRecords || current < -1 || current >= count ||
      !Fits(s, uint64_t{static_cast<uint32_t>(count)} * 7 * 32)) {
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    float values[7];
    for (float& v : values) v = s.ReadFloat();
    AppendPathRecord(values);
    // The record just appended is the tail, so the saved index turns back into a pointer here.
    if (i == current) path_current_ = path_tail_;
  }
  if (!Fits(s, 32)) return false;
  const uint32_t holdHash = s.ReadBits(32);
  hold_clip_ = holdHash != 0 ? FindClip(holdHash) : ClipHandle{};

  // A provisional root made from heading and position. The bones' world matrices are built on it
  // below, and it stays in place if the read stops before the saved root.
  Mat4FromYaw(&Local(), heading_);
  Local().m[12] = position_.x;
  Local().m[13] = position_.y;
  Local().m[14] = position_.z;
  const AnimSet* set = GetAnimSet();
  for (int32_t i = 0; i < BoneCount(); ++i) {
    VornObject* node = BoneNode(i);
    if (node == nullptr) continue;
    // Nine floats and the moved bit; the 96 bits of a position are tested separately, once that
    // bit says they follow.
    if (!Fits(s, 9 * 32 + 1)) return false;
    Matrix44& m = node->Local();
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m.m[r * 4 + c] = s.ReadFloat();
    }
    if (s.ReadBool()) {
      if (!Fits(s, 96)) return false;
      m.m[12] = s.ReadFloat();
      m.m[13] = s.ReadFloat();
      m.m[14] = s.ReadFloat();
    } else {
      // An unmoved bone must be set to its rest position explicitly, as the node may still hold an
      // offset from before the read.
      m.m[12] = set->bones[i].rest_position.x;
      m.m[13] = set->bones[i].rest_position.y;
      m.m[14] = set->bones[i].rest_position.z;
    }
  }
  UpdateWorldMatrix(true);
  if (attached_ != 0) {
    if (!Fits(s, 16 * 32)) return false;
    s.ReadMatrix(vehicle_relative_.m);
    // The rider rejoins the registry's riders, which the level rebuilds.
    CWorldRegistry::Get().AddAttachedHuman(this);
  }
  // A bone whose saved values are not finite takes its rest pose.
  const int32_t posed = BonePositions() != nullptr && BoneRotations() != nullptr ? BoneCount() : 0;
  if (!Fits(s, uint64_t{static_cast<uint32_t>(posed)} * 7 * 32)) return false;
  for (int32_t i = 0; i < posed; ++i) {
    const Vector3 p = s.ReadVector3();
    Quaternion q;
    q.x = s.ReadFloat();
    q.y = s.ReadFloat();
    q.z = s.ReadFloat();
    q.w = s.ReadFloat();
    const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) &&
                        std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    // One bad float out of the seven rejects the whole bone, so a saved position is never combined
    // with a rest rotation. The loop continues, since the bits have been consumed and the next
    // bone is still in step.
    if (finite) {
      BonePositions()[i] = p;
      BoneRotations()[i] = q;
    } else {
      BonePositions()[i] = set->bones[i].rest_position;
      BoneRotations()[i] = set->bones[i].rest_rotation;
      ok = false;
    }
  }
  // The root keeps the matrix made from the heading above unless the saved
  // one is whole and finite.
  if (!Fits(s, 16 * 32)) return false;
  // Read into a local so that a matrix with a NaN or an infinity never reaches Local().
  Matrix44 root;
  s.ReadMatrix(root.m);
  for (float v : root.m) {
    if (!std::isfinite(v)) return false;
  }
  Local() = root;
  // The first update used the provisional root, so the world matrices have to be made again from
  // the saved one.
  UpdateWorldMatrix(true);
  return ok;
}
