#pragma once
// The game object: the base of every placed or moving object of a level
// (props, vehicles, buildings, windows, weapons, animated objects and the
// characters). It is a scene-graph transform node that is also serialisable
// (it takes an object id while ids are on), keeps hit points with a
// damage-type mask, and may own one rigid body.
//
// Hit points are signed 16 bits: -1 cannot be damaged, 0 destroyed. The low
// three bits of the flag word are a signed vulnerability field; sign-extended
// it is ANDed with a damage call's type mask (1 bullet hits, 2 heavy
// ordnance, 4 mission scripts), and the call is accepted only when every
// requested bit survives.
//
// A unit driven by an AI actor is a game object too; the AI link, position
// helpers and the statistics the AI keeps of a unit sit here until the
// character classes take them.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/serial/serializable.h"
#include "render/scene_node.h"

class CAIActor;
class CPhysicsBody;
class CWeapon;

// Kinds of unit.
inline constexpr uint8_t kUnitCivilian = 1;
inline constexpr uint8_t kUnitSoldier = 2;
inline constexpr uint8_t kUnitVehicle = 3;

inline constexpr uint32_t kTypeCGameObject = CrcStringConst("CGameObject");

// Names of the children that carry a game object's destruction.
inline constexpr uint32_t kExplodedNodeName = CrcStringConst("p_exploded");
inline constexpr uint32_t kInactivePiecesNodeName = CrcStringConst("p_physics_inactive");
// The child whose children are the locators of the destruction effect.
inline constexpr uint32_t kEffectLocatorGroupName = 0xABE6037Au;
// The particle template that bursts at each locator.
inline constexpr uint32_t kDestructionEffectId = 0x90FAADD6u;
// The object whose other children stay shown when it is destroyed.
inline constexpr uint32_t kKeepsChildrenObjectName = 0x092CC664u;
// The collision layer of a thrown piece.
inline constexpr uint32_t kThrownPieceLayer = 10;

// The statistics timers of a unit (seconds), in the order the AI keeps them.
struct UnitStatTimers {
  float total = 0.0f;  // time alive in the level
  float before_first_target = 0.0f;
  float with_target = 0.0f;
  float busy = 0.0f;             // with a foreground action
  float command_state_2 = 0.0f;  // suppressed
  float engaged = 0.0f;
  float flagged_engaged = 0.0f;  // engaged with record flag 0x8
  float record_flag_2 = 0.0f;
  float exposed_target = 0.0f;
};

class CGameObject : public VornObject, public CSerializable {
 public:
  // Flag word.
  static constexpr uint16_t kVulnerabilityBits = 0x0007;
  static constexpr uint16_t kFlagBodyActivated = 0x0008;
  static constexpr uint16_t kFlagObject = 0x0010;
  // Node flags read by the damage code.
  static constexpr uint32_t kNodeHasDamageStates = 0x800;
  static constexpr uint32_t kNodeKeepsShownOnDestroy = 0x1000;
  // Damage types.
  static constexpr uint32_t kDamageBullet = 1;
  static constexpr uint32_t kDamageOrdnance = 2;
  static constexpr uint32_t kDamageScript = 4;
  // Bytes of a game object's image in a level package.
  static constexpr uint32_t kImageBytes = 240;

  CGameObject();
  // From a node record: the node takes the record's name hash.
  explicit CGameObject(uint32_t nameHash);
  // Copies the node part and the model hash; hit points, maximum, spawn hit
  // points, vulnerability and body start as in a new object, and the copy
  // gets its own object id.
  CGameObject(const CGameObject& other);
  // Releases the body (clearing its back-pointer), then leaves the id scheme.
  ~CGameObject() override;

  VornUnknown* Clone() const override;
  bool IsType(uint32_t typeHash) const override;
  uint32_t GetType() const override { return kTypeCGameObject; }

  // Serialisable part: pass 4 writes the hidden bit, then 0 for an undamaged
  // object or 1 and the 16-bit hit points; pass 5 reads them back.
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CGameObject"; }
  int GetClassIndex() const override { return -1; }

  // The in-place set-up of an object whose image a level package holds:
  // decodes the node-independent fields of the 240-byte image (hit points at
  // 224, maximum 226, spawn hit points 228, flag word 230, model hash 232;
  // the stored body pointer at 236 is ignored), then sets hit points -1,
  // maximum 100, spawn hit points -1 and vulnerability 1, keeping bits 3-15
  // of the flag word and the model hash. False, and nothing changed, when
  // the image is shorter than 240 bytes.
  bool ReadImage(const uint8_t* image, uint32_t length);

  // Damage at a point; true when accepted. A negative amount counts as 0.
  virtual bool DamageAt(uint32_t typeMask, int32_t amount, const Vector3& point, int32_t weaponKind,
                        CGameObject* attacker);
  // Damage at the object's world position.
  virtual bool Damage(uint32_t typeMask, int32_t amount, int32_t weaponKind, CGameObject* attacker);
  // Called with (attacker, weapon kind) when the hit points reach 0.
  virtual void OnDestroyed(CGameObject* attacker, int32_t weaponKind);
  // Gives the object its hit points; -1 keeps the values and only refreshes
  // the damage state, typeMask 0 keeps the vulnerability. Forwarded to the
  // nearest game objects below each child.
  virtual void SetHitPoints(int32_t hitPoints, int32_t maxHitPoints, uint32_t typeMask);
  // Wakes the body once (flag bit 3); false when already done.
  virtual bool ActivateBody();

  // The damage level: (e x 100 - m + 1) / m with e the hit points, or the
  // maximum while they are negative; 0 for a maximum below 1.
  int32_t DamageLevel() const;
  // The shader's per-draw damage parameter: level x 0.01.
  float DamageParameter() const { return static_cast<float>(DamageLevel()) * 0.01f; }
  // Sets the renderer's per-draw damage parameter, then draws as a node does.
  void DrawQueuedItem();

  // Stores a body (one reference), dropping the old one and clearing the old
  // body's back-pointer. The caller sets the new body's owner.
  void SetBody(CPhysicsBody* body);
  CPhysicsBody* GetBody() const { return body_; }
  // Lets go of the body of `node` when it is a game object (back-pointer
  // cleared, reference dropped); with `recurse`, of every game object below.
  static void ReleaseBody(VornBaseNode* node, bool recurse);
  bool HasContactListener() const;

  bool IsDamaged() const { return hit_points != spawnHitPoints_; }
  void ResetDamageState();
  void SetHitPointsTree(int16_t value, bool recurse);
  void ResetHitPoints(bool restore);
  // The value pass; with `force` the undamaged shortcut is skipped.
  void WriteDamageState(CBitStream& stream, bool force) const;

  int16_t HitPoints() const { return hit_points; }
  int16_t MaxHitPoints() const { return max_hit_points; }
  int16_t SpawnHitPoints() const { return spawnHitPoints_; }
  void SetSpawnHitPoints(int16_t value) { spawnHitPoints_ = value; }
  uint16_t FlagWord() const { return flagWord_; }
  void SetFlagWord(uint16_t word) { flagWord_ = word; }
  // The vulnerability sign-extended to 32 bits.
  uint32_t Vulnerability() const;
  bool Accepts(uint32_t typeMask) const { return (Vulnerability() & typeMask) == typeMask; }
  uint32_t ModelHash() const { return modelHash_; }
  void SetModelHash(uint32_t hash) { modelHash_ = hash; }
  bool IsHidden() const { return (flags & kFlagHidden) != 0; }
  Vector3 WorldPosition() const { return Vector3{world.m[12], world.m[13], world.m[14]}; }

  // The game object a node is, or null.
  static CGameObject* FromNode(VornBaseNode* node);
  static CGameObject* FromSerializable(CSerializable* part) { return static_cast<CGameObject*>(part); }

  // --- The unit an AI actor drives. ---
  CAIActor* GetAIActor() const { return ai_actor_; }
  void SetAIActor(CAIActor* actor) { ai_actor_ = actor; }
  // The world position (the translation row of the world matrix).
  Vector3 GetPosition() const { return WorldPosition(); }
  // Places a root object: the translation rows of both matrices.
  void SetPosition(const Vector3& position);
  // The attachment word and the object this one is attached to.
  uint32_t attachment = 0;
  CGameObject* attached_to = nullptr;
  uint32_t faction_hash = 0;
  UnitStatTimers stats;
  uint8_t target_seen = 0;
  // 1 civilian, 2 soldier, 3 vehicle; 0 for other objects.
  uint8_t unit_kind = 0;
  // The weapon the unit holds (a vehicle's: its weapon; not owned), or null.
  CWeapon* weapon = nullptr;
  // Hit points (-1: cannot be damaged, counted as the maximum; 0:
  // destroyed) and their maximum. Damage and SetHitPoints keep them in
  // range; the combat rules read them.
  int16_t hit_points = -1;
  int16_t max_hit_points = 100;

  // The object as a soldier character, or null for other kinds (civilians
  // among them).
  const CGameObject* AsSoldier() const { return unit_kind == kUnitSoldier ? this : nullptr; }

 protected:
  // Hides "p_exploded" while alive; otherwise bursts the effect (with
  // effects), hides the other children, moves their pieces with bodies
  // under it and shows it.
  void RunDestructionSwitch(bool withEffects);
  void UpdateDamageStates();
  // Throws the pieces with bodies below `root`, children first.
  void ThrowPieces(VornObject* root);

 private:
  void InitFields();
  void MovePiecesUnder(VornBaseNode* root, VornObject* target, const Matrix44& inverse);

  int16_t spawnHitPoints_ = -1;
  uint16_t flagWord_ = 7;
  uint32_t modelHash_ = 0;
  CPhysicsBody* body_ = nullptr;
  CAIActor* ai_actor_ = nullptr;
};

// Calls `visit` with the nearest game objects below `node`: each child that
// is a game object, and through a child that is not one, its children.
template <class Visit>
void ForEachNearestGameObject(VornBaseNode* node, Visit&& visit) {
  for (VornBaseNode* child = node->FirstChild(); child != nullptr;) {
    VornBaseNode* next = child->NextSibling();
    if (CGameObject* object = CGameObject::FromNode(child)) {
      visit(object);
    } else {
      ForEachNearestGameObject(child, visit);
    }
    child = next;
  }
}

// True when the attachment word holds a value other than 0 and 1.
bool GameObjectHasAttachment(const CGameObject* object);
// The position of the object this one is attached to, else its own.
Vector3 GameObjectGetAnchorPosition(const CGameObject* object);

// The damage level of hit points h and maximum m (see CGameObject).
int32_t ComputeDamageLevel(int32_t h, int32_t m);

// A node's 7-bit damage-state level attribute (0 = none).
inline int32_t NodeDamageStateLevel(const VornObject* node) {
  return static_cast<int32_t>(node->packedWord & 0x7Fu);
}
