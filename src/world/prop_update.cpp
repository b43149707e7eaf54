// The prop's frame (footprint, part swings, damage effect) and its saved
// state.
#include <cmath>

#include "ai/ai_manager.h"
#include "ai/nav/nav_region.h"
#include "core/math/matrix_ops.h"
#include "core/math/quaternion_ops.h"
#include "core/serial/bit_stream.h"
#include "effects/particles/particle_effect.h"
#include "physics/physics_body.h"
#include "world/mounted_weapon.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

bool Differs(float a, float b, float limit) { return std::fabs(a - b) > limit; }

// A prop off its anchor moving faster than this (m/s) is loose.
constexpr float kLooseSpeed = 0.2f;

// The bits one saved swing record takes: name, matrix, six floats, two flags.
constexpr uint64_t kSwingRecordBits = 32 + 16 * 32 + 6 * 32 + 2;

// A position at or past the end gives 0; a plain unsigned subtraction would wrap to a huge count.
uint64_t BitsLeft(const CBitStream& stream) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  return position < size ? size - position : 0;
}

}  // namespace

// Keeps the navigation region in step with the prop, then advances the swings, the damage effect
// and the mounted weapon. A hidden prop has its region switched off but still runs those later
// steps. An anchored prop keeps its region on; a loose, moving one is handed to the AI manager as
// an obstacle instead.
void CProp::Update(float dt, bool forcePlace) {
  const Vector3 position = WorldPosition();
  if (IsHidden()) {
    if (region_ != nullptr) region_->SetMode(false);
  } else if (region_ != nullptr && GetBody() != nullptr) {
    // A step of 0 s moves nothing: no speed.
    const float dx = position.x - last_position_.x;
    const float dz = position.z - last_position_.z;
    // Only horizontal travel counts: 0.1 m in 0.05 s is 2 m/s, well over kLooseSpeed.
    const float speed = dt > 0.0f ? std::sqrt(dx * dx + dz * dz) / dt : 0.0f;
    const Vector3 heading{world.m[0], 0.0f, world.m[2]};
    // The comparison is with the last placed footprint, not the last frame, so slow drift adds up:
    // five frames of 0.05 m make 0.25 m and trigger a new placement.
    const bool moved = Differs(position.x, footprint_position_.x, 0.2f) ||
                       Differs(position.y, footprint_position_.y, 0.2f) ||
                       Differs(position.z, footprint_position_.z, 0.2f) ||
                       Differs(heading.x, footprint_heading_.x, 0.05f) ||
                       Differs(heading.y, footprint_heading_.y, 0.05f) ||
                       Differs(heading.z, footprint_heading_.z, 0.05f);
    const bool anchored = GetBody()->IsAnchored();
    if ((anchored && moved) || forcePlace) {
      region_->SetMode(true);
      region_->Place(world);
      footprint_position_ = position;
      footprint_heading_ = heading;
      PropNavigationChanged = 1;
    } else if (!anchored && speed > kLooseSpeed) {
      // Off its anchor and moving: the walkers steer round its outline.
      CAIManager::Get().AddObstacleProp(this);
      if (region_->GetOwner() != 0) {
        region_->SetMode(false);
        CAIManager::Get().AddRegionToRecheck(region_);
      }
    } else if (anchored) {
      region_->SetMode(true);
    }
  }
  UpdatePartSwings(dt);
  UpdateDamageEffect(dt);
  // A stationary weapon's burst and its gunner.
  if (mounted_weapon_ != nullptr) mounted_weapon_->Update(dt);
  // Stored last, because the speed above needs the position of the previous frame.
  last_position_ = WorldPosition();
}

// Returns false only while the prop is visible, has a region and hit points, and its unanchored
// body in the world moves faster than kLooseSpeed. The speed here is the body's own velocity in
// three dimensions, so falling counts too, unlike in Update.
bool CProp::StepObstacle() {
  if (region_ == nullptr || IsHidden() || hit_points == 0) return true;
  const CPhysicsBody* body = GetBody();
  if (body == nullptr || !body->IsInWorld() || body->IsAnchored()) return true;
  const Vector4 v = body->GetLinearVelocityVector();
  return !(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > kLooseSpeed);
}

// Adds a turn to the node's current local matrix, so successive calls accumulate. The axis must
// have unit length, or the quaternion built from it is not a unit one. The local matrix is copied
// first because the product is written over it.
void CProp::TurnNode(VornObject* node, float angle, const Vector3& axis) {
  if (node == nullptr) return;
  const float half = angle * 0.5f;
  const float s = std::sin(half);
  const Quaternion q{axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
  const Vector4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  Matrix44 rotation;
  MatrixFromQuaternion(&rotation, &q, &zero);
  Matrix44 local = node->Local();
  MatrixMultiply(&node->Local(), &rotation, &local);
  node->UpdateWorldMatrix(true);
}

// Returns false when the record can be dropped. With 0.05 s left and a dt of 0.03, the first call
// turns for 0.03 s, the second for the remaining 0.02 s, and the third marks the swing finished. A
// finished opening record is kept, since ClosePart needs its angle and rate to swing the part
// back; a finished closing record goes.
bool CProp::StepPartSwing(CPartSwing& record, float dt) {
  if (record.time_left > 0.0f) {
    // The step is cut to the time left, so a long frame cannot carry the part past its angle.
    const float step = dt < record.time_left ? dt : record.time_left;
    if (step > 0.0f) {
      TurnNode(record.node, step * record.rate, record.axis);
      record.time_left -= step;
    }
    return true;
  }
  if (record.finished == 0) {
    // With exactly 0 s left this turns by nothing; only a time below 0 gives an angle here.
    TurnNode(record.node, record.rate * record.time_left, record.axis);
    record.finished = 1;
  }
  return !(record.closing != 0 && record.finished != 0);
}

void CProp::UpdatePartSwings(float dt) {
  for (auto* node = swings_.Head(); node != nullptr;) {
    // Fetched before the step, as RemoveNode may take the current node out of the list.
    auto* next = node->next;
    if (!StepPartSwing(node->value, dt)) swings_.RemoveNode(node);
    node = next;
  }
}

namespace {

// The angle sets how long a swing lasts and the sign of the rate its direction: 1.5 radians at -3
// radians a second takes 0.5 s.
float SwingTime(float angle, float rate) {
  const float speed = std::fabs(rate);
  // A rate of 0 would never finish: the swing takes no time at all.
  return speed > 0.0f ? angle / speed : 0.0f;
}

}  // namespace

// The search starts at the children, and the first child whose subtree holds the hash wins. A hash
// of 0 finds nothing.
VornObject* CProp::FindPart(uint32_t nodeHash) {
  if (nodeHash == 0) return nullptr;
  for (VornBaseNode* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (!child->IsType(kTypeVornObject)) continue;
    if (VornObject* found = static_cast<VornObject*>(child)->FindInSubtree(nodeHash)) return found;
  }
  return nullptr;
}

// A part may have one record at a time. Since a fully opened part keeps its record, a second
// opening is refused until a close has run to its end; Prop.Swing uses that refusal to try
// ClosePart instead.
bool CProp::OpenPart(float rate, float angle, uint32_t nodeHash, const Vector3& axis) {
  VornObject* node = FindPart(nodeHash);
  if (node == nullptr) return false;
  for (const CPartSwing& record : swings_) {
    if (record.node == node) return false;
  }
  CPartSwing record;
  record.node = node;
  record.angle = angle;
  record.time_left = SwingTime(angle, rate);
  record.axis = axis;
  record.rate = rate;
  swings_.PushBack(record);
  // The swing advances only through Update, so the prop has to be registered for it.
  CWorldRegistry::Get().AddUpdatable(this);
  return true;
}

// A hash of 0 closes every listed part, and records already closing are left alone. A rate of 0
// reverses the opening rate: a part opened by 1.5 radians at 3 returns at -3 in 0.5 s. A rate that
// is given is used as it stands, so its sign must suit the way back.
bool CProp::ClosePart(uint32_t nodeHash, float rate) {
  VornObject* node = nullptr;
  if (nodeHash != 0) {
    node = FindPart(nodeHash);
    if (node == nullptr) return false;
  }
  bool changed = false;
  for (CPartSwing& record : swings_) {
    if ((node != nullptr && record.node != node) || record.closing != 0) continue;
    record.rate = rate != 0.0f ? rate : -record.rate;
    record.finished = 0;
    record.closing = 1;
    record.time_left = SwingTime(record.angle, record.rate);
    changed = true;
  }
  CWorldRegistry::Get().AddUpdatable(this);
  return changed;
}

// Pass 4 writes and pass 5 reads; other passes handle the base object alone. The stream carries no
// field names, so both halves must keep the same order and bit widths.
void CProp::Serialize(CBitStream& stream, int pass) {
  CGameObject::Serialize(stream, pass);
  if (pass == 4) {
    const bool running = effect_ != nullptr;
    stream.WriteBool(running);
    if (running) {
      // Six bits hold 0 to 63, and the fraction is dropped: 12.7 s is saved as 12.
      const float t = effect_timer_ < 0.0f ? 0.0f : (effect_timer_ > 63.0f ? 63.0f : effect_timer_);
      stream.WriteBits(static_cast<uint32_t>(t), 6);
    }
    uint32_t count = 0;
    for (const CPartSwing& record : swings_) {
      if (record.node != nullptr) ++count;
    }
    // The count has eight bits, so the loop below must stop at the same 255 records or the reader
    // would lose its place.
    if (count > 255) count = 255;
    stream.WriteBits(count, 8);
    uint32_t written = 0;
    for (const CPartSwing& record : swings_) {
      if (record.node == nullptr || written == count) continue;
      ++written;
      stream.WriteBits(record.node->NameHash(), 32);
      stream.WriteMatrix(record.node->Local().m);
      stream.WriteFloat(record.angle);
      stream.WriteFloat(record.axis.x);
      stream.WriteFloat(record.axis.y);
      stream.WriteFloat(record.axis.z);
      stream.WriteFloat(record.rate);
      stream.WriteFloat(record.time_left);
      stream.WriteBool(record.finished != 0);
      stream.WriteBool(record.closing != 0);
    }
    stream.WriteBool(region_ != nullptr);
    if (region_ != nullptr) {
      stream.WriteBool(region_->IsEnabled());
      stream.WriteBool((region_->Flags() & 0x200u) != 0);
    }
    // Red, green and blue go first and alpha last: 0x80FF4020 is written as FF, 40, 20, 80.
    stream.WriteBits(tint_ >> 16 & 0xFFu, 8);
    stream.WriteBits(tint_ >> 8 & 0xFFu, 8);
    stream.WriteBits(tint_ & 0xFFu, 8);
    stream.WriteBits(tint_ >> 24, 8);
    return;
  }
  if (pass != 5) return;
  // 1. The effect, restarted in the variant its clock calls for (one already
  //    started by the restored hit points is replaced).
  if (stream.ReadBool()) {
    const float timer = static_cast<float>(stream.ReadBits(6));
    StopEffectSound();
    DropEffect();
    effect_timer_ = timer;
    StartDamageEffect(timer >= kPropEffectFullSeconds);
  }
  // 2. Swing records: a record of a node already listed replaces it; one
  //    whose node is missing still consumes its bits.
  uint32_t count = stream.ReadBits(8);
  // Limits the count to the whole records the stream can still hold. A record takes 738 bits, so
  // 2000 remaining bits allow 2.
  const uint64_t fit = BitsLeft(stream) / kSwingRecordBits;
  if (count > fit) count = static_cast<uint32_t>(fit);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t name = stream.ReadBits(32);
    Matrix44 local;
    stream.ReadMatrix(local.m);
    CPartSwing record;
    record.angle = stream.ReadFloat();
    record.axis.x = stream.ReadFloat();
    record.axis.y = stream.ReadFloat();
    record.axis.z = stream.ReadFloat();
    record.rate = stream.ReadFloat();
    record.time_left = stream.ReadFloat();
    record.finished = stream.ReadBool() ? 1 : 0;
    record.closing = stream.ReadBool() ? 1 : 0;
    VornObject* node = FindPart(name);
    if (node == nullptr) continue;
    node->Local() = local;
    node->UpdateWorldMatrix(true);
    record.node = node;
    bool replaced = false;
    for (CPartSwing& existing : swings_) {
      if (existing.node == node) {
        existing = record;
        replaced = true;
        break;
      }
    }
    if (!replaced) swings_.PushBack(record);
    CWorldRegistry::Get().AddUpdatable(this);
  }
  // 3. The region.
  const bool had_region = stream.ReadBool();
  // The two region flags were saved, so they are read and discarded to keep the tint aligned.
  if (had_region && region_ == nullptr) {
    stream.ReadBool();
    stream.ReadBool();
  } else if (!had_region && region_ != nullptr) {
    if ((FlagWord() & kFlagObject) != 0) ForgetRegion();
  } else if (region_ != nullptr) {
    region_->SetMode(stream.ReadBool());
    const bool flag = stream.ReadBool();
    region_->SetFlags(flag ? (region_->Flags() | 0x200u) : (region_->Flags() & ~0x200u));
  }
  // 4. The tint.
  const uint32_t r = stream.ReadBits(8), g = stream.ReadBits(8), b = stream.ReadBits(8), a = stream.ReadBits(8);
  tint_ = a << 24 | r << 16 | g << 8 | b;
}
