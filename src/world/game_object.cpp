/*
 * Keeps a game object's hit points, flag word and single body reference, and moves its damage
 * state through a save stream. Pass 4 writes a value only when it differs from the spawn value;
 * pass 5 reads the same fields in the same order, spreads the value over the game objects below
 * and then has the virtual SetHitPoints refresh what is shown. The paths that drop a body clear
 * its owner link only while that link still points here, then give up the reference.
 */
#include "world/game_object.h"

#include <cstring>

#include "ai/ai_actor.h"
#include "core/serial/bit_stream.h"
#include "foundation/level/package_format.h"
#include "physics/physics_body.h"
#include "render/renderer.h"

int32_t ComputeDamageLevel(int32_t h, int32_t m) {
  // A maximum below 1 would divide by zero: such an object reads level 0.
  if (m < 1) return 0;
  // Negative hit points count as the maximum, so an object that cannot be damaged reads as intact.
  // With m = 100, h = 100 gives 9901 / 100 = 99, h = 50 gives 49, and h = 0 gives -99 / 100, which
  // truncates to 0.
  const int32_t e = h >= 0 ? h : m;
  return (e * 100 - m + 1) / m;
}

CGameObject::CGameObject() = default;

CGameObject::CGameObject(uint32_t nameHash) : VornObject(nameHash) {}

CGameObject::CGameObject(const CGameObject& other) : VornObject(other), CSerializable() {
  modelHash_ = other.modelHash_;
}

CGameObject::~CGameObject() {
  // FromNode calls the virtual IsType, which still resolves to this class here; from a base class
  // destructor the body would not be found.
  ReleaseBody(this, false);
  // The actor keeps no pointer to a unit that is gone.
  if (ai_actor_ != nullptr) ai_actor_->ForgetUnit(this);
}

void CGameObject::InitFields() {
  hit_points = -1;
  max_hit_points = 100;
  spawnHitPoints_ = -1;
  // The field 7 sign-extends to -1, so every type mask is accepted; writing the whole word also
  // clears the activated bit.
  flagWord_ = 7;
  modelHash_ = 0;
}

VornUnknown* CGameObject::Clone() const { return new CGameObject(*this); }

bool CGameObject::IsType(uint32_t typeHash) const {
  return typeHash == kTypeCGameObject || VornObject::IsType(typeHash);
}

CGameObject* CGameObject::FromNode(VornBaseNode* node) {
  if (node == nullptr || !node->IsType(kTypeCGameObject)) return nullptr;
  return static_cast<CGameObject*>(node);
}

bool CGameObject::ReadImage(const uint8_t* image, uint32_t length) {
  if (image == nullptr || length < kImageBytes) return false;
  // The stored hit points, maximum and spawn hit points are replaced by the
  // set-up's values; the flag word's bits 3-15 and the model hash are kept.
  const uint16_t stored = LoadLE16(image + 230);
  modelHash_ = LoadLE32(image + 232);
  hit_points = -1;
  max_hit_points = 100;
  spawnHitPoints_ = -1;
  // A stored 0x001F becomes 0x0019. Bit 3 survives, so an image that has it set counts as already
  // activated.
  flagWord_ = static_cast<uint16_t>((stored & ~kVulnerabilityBits) | kDamageBullet);
  if (body_ != nullptr) SetBody(nullptr);
  return true;
}

uint32_t CGameObject::Vulnerability() const {
  const int32_t field = flagWord_ & kVulnerabilityBits;
  // Field 5 becomes -3, or 0xFFFFFFFD: masks 1 and 4 pass and mask 2 is refused.
  return static_cast<uint32_t>((field & 4) != 0 ? field - 8 : field);
}

void CGameObject::SetPosition(const Vector3& position) {
  Local().m[12] = world.m[12] = position.x;
  Local().m[13] = world.m[13] = position.y;
  Local().m[14] = world.m[14] = position.z;
}

int32_t CGameObject::DamageLevel() const { return ComputeDamageLevel(hit_points, max_hit_points); }

void CGameObject::DrawQueuedItem() {
  if (CRenderer* renderer = GetRenderer()) renderer->SetDrawDamage(DamageParameter());
}

// --- Body ---

void CGameObject::SetBody(CPhysicsBody* body) {
  // Without this return, storing the same body again would drop its reference before retaking it,
  // and the count could reach zero in between.
  if (body_ == body) return;
  if (body_ != nullptr) {
    if (body_->GetOwner() == this) body_->SetOwner(nullptr);
    body_->RemoveReference();
  }
  body_ = body;
  if (body_ != nullptr) body_->AddReference();
}

void CGameObject::ReleaseBody(VornBaseNode* node, bool recurse) {
  if (CGameObject* object = FromNode(node); object != nullptr && object->body_ != nullptr) {
    CPhysicsBody* body = object->body_;
    object->body_ = nullptr;
    if (body->GetOwner() == object) body->SetOwner(nullptr);
    body->RemoveReference();
  }
  if (!recurse || node == nullptr) return;
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    ReleaseBody(child, true);
  }
}

bool CGameObject::ActivateBody() {
  if ((flagWord_ & kFlagBodyActivated) != 0) return false;
  if (body_ != nullptr) body_->Wake();
  // The bit is set even without a body, so a body stored later is not woken by another call.
  flagWord_ |= kFlagBodyActivated;
  return true;
}

bool CGameObject::HasContactListener() const { return body_ != nullptr && body_->HasContactListener(); }

// --- Plain state ---

void CGameObject::ResetDamageState() {
  InitFields();
  if (body_ != nullptr) SetBody(nullptr);
}

void CGameObject::SetHitPointsTree(int16_t value, bool recurse) {
  hit_points = value;
  if (!recurse) return;
  ForEachNearestGameObject(this, [value](CGameObject* object) { object->SetHitPointsTree(value, true); });
}

void CGameObject::ResetHitPoints(bool restore) {
  hit_points = spawnHitPoints_ = restore ? max_hit_points : int16_t{-1};
}

void CGameObject::WriteDamageState(CBitStream& stream, bool force) const {
  stream.WriteBool(IsHidden());
  if (!force && hit_points == spawnHitPoints_) {
    stream.WriteBool(false);
    return;
  }
  stream.WriteBool(true);
  // The cast keeps exactly 16 bits: -1 goes out as 0xFFFF and reads back as -1.
  stream.WriteBits(static_cast<uint16_t>(hit_points), 16);
}

void CGameObject::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    WriteDamageState(stream, false);
    return;
  }
  if (pass != 5) return;
  SetHidden(stream.ReadBool());
  if (!stream.ReadBool()) return;
  const auto hp = static_cast<int16_t>(stream.ReadBits(16));
  SetHitPointsTree(hp, true);
  if (hit_points != spawnHitPoints_) {
    // The first -1 keeps the value just read and refreshes with effects off, so a loaded wreck
    // does not burst again. Because it is not 0, SetHitPoints leaves the body alone.
    SetHitPoints(-1, -1, 0);
    // A restored destroyed object leaves the world as it did where the state
    // was saved: its body is activated.
    if (hit_points == 0) ActivateBody();
  }
}

bool GameObjectHasAttachment(const CGameObject* object) {
  return object != nullptr && object->attachment != 0 && object->attachment != 1;
}

Vector3 GameObjectGetAnchorPosition(const CGameObject* object) {
  if (object == nullptr) return Vector3{0.0f, 0.0f, 0.0f};
  if (object->attached_to != nullptr) return object->attached_to->GetPosition();
  return object->GetPosition();
}
