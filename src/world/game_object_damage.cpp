// Damage, damage-state sub-models, destruction and thrown pieces of a game
// object. The behaviour is carried by the object's own children: sub-models
// chosen by their damage-state level, the destroyed sub-model "p_exploded",
// the physics pieces under "p_physics_inactive", and the locators at which
// the destruction effect bursts.
#include <cmath>

#include "app/cheat_codes.h"
#include "core/math/matrix_ops.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "world/game_object.h"

namespace {

VornObject* AsObject(VornBaseNode* node) {
  return node != nullptr && node->IsType(kTypeVornObject) ? static_cast<VornObject*>(node) : nullptr;
}

// Looks at direct children only. The first name match ends the search, so a match that is not a
// VornObject gives null even if a later child has the same name.
VornObject* FindChild(VornObject* node, uint32_t nameHash) {
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->NameHash() == nameHash) return AsObject(child);
  }
  return nullptr;
}

bool Hidden(const VornObject* node) { return (node->flags & VornObject::kFlagHidden) != 0; }
void Hide(VornObject* node, bool hidden) {
  node->flags = hidden ? node->flags | VornObject::kFlagHidden : node->flags & ~VornObject::kFlagHidden;
}

// Shows a node; a node that was hidden gets its world matrices refreshed.
void Show(VornObject* node) {
  const bool was_hidden = Hidden(node);
  Hide(node, false);
  if (was_hidden) node->UpdateWorldMatrix(true);
}

// Hit points are held in 16 bits: a value outside saturates.
int16_t Saturate16(int32_t value) {
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}

bool IsDestructionName(uint32_t nameHash) {
  return nameHash == kExplodedNodeName || nameHash == kInactivePiecesNodeName;
}

Vector4 Normalised(float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  // A piece centred exactly on the object's origin has no direction; the zero vector avoids a
  // division by zero and gives it no push.
  if (length == 0.0f) return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
  return Vector4{x / length, y / length, z / length, 0.0f};
}

const Matrix44& WorldMatrixOf(const VornObject* node) { return node->world; }

}  // namespace

void CGameObject::OnDestroyed(CGameObject*, int32_t) {}

bool CGameObject::Damage(uint32_t typeMask, int32_t amount, int32_t weaponKind, CGameObject* attacker) {
  return DamageAt(typeMask, amount, WorldPosition(), weaponKind, attacker);
}

bool CGameObject::DamageAt(uint32_t typeMask, int32_t amount, const Vector3& point, int32_t weaponKind,
                           CGameObject* attacker) {
  // Damage never raises hit points.
  if (amount < 0) amount = 0;
  // 32767 is the largest value hit points can hold, so one accepted hit destroys. A zero amount
  // stays zero, and the children below receive the raised amount too.
  if (amount != 0 && CCheatCodeManager::Get().IsCheatActive(kCheatDamage)) amount = 32767;
  // Both -1 and 0 are refused here, so an object already destroyed does not reach OnDestroyed
  // again until it is given hit points.
  if (hit_points < 1 || IsHidden() || !Accepts(typeMask)) return false;
  hit_points = hit_points > amount ? static_cast<int16_t>(hit_points - amount) : int16_t{0};
  // The destruction nodes lose hit points but neither pass the damage on nor switch sub-models
  // themselves; the object above them does that.
  if (IsDestructionName(NameHash())) return true;
  // The children must be hit before the destruction switch, which hides them, because a hidden
  // object refuses damage. Their answers are ignored: this call counts as accepted even if every
  // child refuses.
  ForEachNearestGameObject(
      this, [&](CGameObject* child) { child->DamageAt(typeMask, amount, point, weaponKind, attacker); });
  UpdateDamageStates();
  RunDestructionSwitch(true);
  if (VornObject* pieces = FindChild(this, kInactivePiecesNodeName)) ThrowPieces(pieces);
  if (hit_points == 0) {
    OnDestroyed(attacker, weaponKind);
    ActivateBody();
  }
  return true;
}

void CGameObject::SetHitPoints(int32_t hitPoints, int32_t maxHitPoints, uint32_t typeMask) {
  if (hitPoints != -1) {
    hit_points = Saturate16(hitPoints);
    max_hit_points = Saturate16(maxHitPoints);
    // Equal spawn and current values mark the object as undamaged, so a save made now writes no
    // hit points. A spawn value of 0 also stops RunDestructionSwitch from moving pieces.
    spawnHitPoints_ = hit_points;
    if (typeMask != 0) flagWord_ = static_cast<uint16_t>((flagWord_ & ~kVulnerabilityBits) | (typeMask & 7u));
  }
  if (IsDestructionName(NameHash())) return;
  RunDestructionSwitch(false);
  UpdateDamageStates();
  // Tests the argument, not the field, so a refresh with -1 on a destroyed object does not
  // activate its body.
  if (hitPoints == 0) ActivateBody();
  ForEachNearestGameObject(
      this, [&](CGameObject* child) { child->SetHitPoints(hitPoints, maxHitPoints, typeMask); });
}

void CGameObject::UpdateDamageStates() {
  if ((flags & kNodeHasDamageStates) == 0 || FirstChild() == nullptr) return;
  const int32_t level = DamageLevel();
  VornObject* chosen = nullptr;
  int32_t best = 0;
  for (VornBaseNode* node = FirstChild(); node != nullptr; node = node->NextSibling()) {
    VornObject* child = AsObject(node);
    if (child == nullptr) continue;
    // The child with the smallest value not below the level wins, and the first one wins a tie.
    // Attributes 34, 67 and 100 give 33, 66 and 99, so level 49 picks 66. Attribute 0 gives -1,
    // which no level reaches, so such a child can only be shown as the fallback.
    const int32_t value = NodeDamageStateLevel(child) - 1;
    if (value >= level && (chosen == nullptr || value < best)) {
      chosen = child;
      best = value;
    }
  }
  if (chosen == nullptr) chosen = AsObject(FirstChild());
  // Read before the loop hides all the children; afterwards the chosen child would look hidden
  // each time and its matrices would be refreshed on every hit.
  const bool was_hidden = chosen != nullptr && Hidden(chosen);
  for (VornBaseNode* node = FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (VornObject* child = AsObject(node)) Hide(child, true);
  }
  if (chosen == nullptr) return;
  Hide(chosen, false);
  if (was_hidden) chosen->UpdateWorldMatrix(true);
}

void CGameObject::RunDestructionSwitch(bool withEffects) {
  VornObject* exploded = FindChild(this, kExplodedNodeName);
  if (exploded == nullptr) return;
  const int32_t effective = hit_points >= 0 ? hit_points : max_hit_points;
  if (effective > 0) {
    Hide(exploded, true);
    return;
  }
  if (withEffects) {
    if (VornObject* group = FindChild(this, kEffectLocatorGroupName)) {
      for (VornBaseNode* node = group->FirstChild(); node != nullptr; node = node->NextSibling()) {
        VornObject* locator = AsObject(node);
        if (locator == nullptr) continue;
        if (CParticleEffect* effect =
                CParticleEffectManager::Get().SpawnEffect(kDestructionEffectId, locator->world.m)) {
          effect->StopEmitting(0.0f);
        }
      }
    }
  }
  if (NameHash() != kKeepsChildrenObjectName) {
    Matrix44 inverse;
    // Taken once for all pieces: a piece's old world matrix times this inverse is the local matrix
    // that keeps it in place under the exploded node.
    WorldMatrixOf(exploded).Inverse(&inverse);
    for (VornBaseNode* node = FirstChild(); node != nullptr;) {
      VornBaseNode* next = node->NextSibling();
      VornObject* child = AsObject(node);
      if (child != nullptr && child != exploded && (child->flags & kNodeKeepsShownOnDestroy) == 0 &&
          !Hidden(child)) {
        Hide(child, true);
        // Children that were already hidden are passed over, and an object that spawned destroyed
        // keeps its pieces where they are, under the children hidden here.
        if (spawnHitPoints_ != 0) MovePiecesUnder(child, exploded, inverse);
      }
      node = next;
    }
  }
  Show(exploded);
  // On an object with damage states this choice has the last word: the exploded node stays shown
  // only if it is the child picked for level 0.
  UpdateDamageStates();
  if (withEffects) {
    if (VornObject* pieces = FindChild(exploded, kInactivePiecesNodeName)) ThrowPieces(pieces);
  }
}

void CGameObject::MovePiecesUnder(VornBaseNode* root, VornObject* target, const Matrix44& inverse) {
  for (VornBaseNode* node = root->FirstChild(); node != nullptr;) {
    // Fetched before the piece is detached, since its sibling link then belongs to the target's
    // list.
    VornBaseNode* next = node->NextSibling();
    CGameObject* piece = FromNode(node);
    if (piece != nullptr && piece->body_ != nullptr) {
      const Matrix44 old_world = WorldMatrixOf(piece);
      // Holds the piece alive between Detach and AttachTo, when no parent may be holding it.
      piece->AddRef();
      piece->Detach();
      piece->AttachTo(target);
      Matrix44 local;
      MatrixMultiply(&local, &old_world, &inverse);
      piece->Local() = local;
      piece->Release();
    }
    // A moved piece is searched as well, so pieces nested inside it also end up directly under the
    // target.
    MovePiecesUnder(node, target, inverse);
    node = next;
  }
}

void CGameObject::ThrowPieces(VornObject* root) {
  for (VornBaseNode* node = root->FirstChild(); node != nullptr;) {
    VornBaseNode* next = node->NextSibling();
    if (VornObject* child = AsObject(node)) ThrowPieces(child);
    node = next;
  }
  // The level is that of the object being damaged, not the piece's own. A piece with attribute 50
  // flies once the level is 49 or lower, which for a maximum of 100 means 50 hit points or fewer;
  // attribute 0 is never thrown. The children were handled above whatever the result here.
  if (NodeDamageStateLevel(root) - 1 < DamageLevel()) return;
  CGameObject* piece = FromNode(root);
  CPhysicsBody* body = piece != nullptr ? piece->body_ : nullptr;
  // Each accepted hit comes through here again; a body already in the world has been thrown and
  // must not get a second impulse.
  if (body == nullptr || body->IsInWorld()) return;
  CPhysicsManager::Get().AddBodyToWorld(body, true);
  if (body->IsNotSimulated()) {
    body->SetTransformFromMatrix(WorldMatrixOf(piece));
    return;
  }
  body->SetCollisionLayer(kThrownPieceLayer);
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kAI);
  const float speed = 2.0f + random.NextFloat();
  // The piece's world bounds centre.
  const Vector4 c = piece->GetWorldCenter();
  const Vector4 d = Normalised(c.x - world.m[12], c.y - world.m[13], c.z - world.m[14]);
  // Scaling by mass makes the change of velocity equal to the speed drawn, whether the piece is
  // light or heavy.
  const float scale = speed * body->Mass();
  const Vector4 impulse{d.x * scale, d.y * scale, d.z * scale, 0.0f};
  // Separate statements fix the order of the draws; as arguments of one call their order would be
  // left open by C++.
  const float r1 = random.NextSignedFloat();
  const float r2 = random.NextSignedFloat();
  const float r3 = random.NextSignedFloat();
  // The spin has unit length and is not scaled by mass, so pieces with more inertia turn more
  // slowly.
  const Vector4 spin = Normalised(r3, r2, r1);
  body->Wake();
  body->ApplyLinearImpulseVector(impulse);
  body->Wake();
  body->ApplyAngularImpulseVector(spin);
}
