#pragma once
// The AI prop: the actor of a world prop that takes part in the fight, so
// that the AI can treat it like a unit. It has a side, stands where its prop
// stands, offers shooters an aim point (its "targetposition" node, or the
// surface of its body facing the shooter) and is dead and down once its
// prop's hit points reach 0. It has no actions of its own and runs the
// actor's per-frame step. Its block comes from MemAlloc and goes with the
// level.
#include <cstdint>

#include "ai/ai_actor.h"
#include "core/text/crc_string.h"

class CGameObject;
class VornObject;

class CAIProp : public CAIActor {
 public:
  // The child node shooters aim at.
  static constexpr uint32_t kTargetNodeName = CrcStringConst("targetposition");
  // m_Flags: the prop had a rigid body when it was set up.
  static constexpr uint32_t kFlagHadBody = 0x1;
  // The aim point's rise without a shooter, and its step off the surface
  // towards one.
  static constexpr float kAimRise = 2.0f;
  static constexpr float kSurfaceOffset = 0.1f;

  explicit CAIProp(uint32_t name_hash) : CAIActor(name_hash) {}
  CAIProp() : CAIActor(0u) {}
  // A new AI prop of the class table (it is made during play, so a loaded
  // snapshot can make it again), and one named by the hash (null without
  // memory).
  static CSerializable* Create();
  static CAIProp* CreateNamed(uint32_t name_hash);
  static int ClassIndex();
  const char* GetClassName() const override { return "CAIProp"; }
  int GetClassIndex() const override { return ClassIndex(); }

  // The actor's set-up with the side; then the prop (linked both ways), the
  // body flag and the target node.
  void Setup(uint16_t prop_side, CGameObject* prop);
  // The actor's share, then the body flag (passes 4 and 5); the target node
  // is found again once the prop is known (pass 3).
  bool SerializeActor(CBitStream& stream, int pass) override;

  CAIActor* AsProp() override { return this; }
  bool IsReady(uint32_t) const override { return true; }
  // The prop's world position, for all three.
  Vector3 GetBodyPosition() const override { return GetObjectPosition(); }
  Vector3 GetEyePosition() const override { return GetObjectPosition(); }
  Vector3 GetPosition() const override { return GetObjectPosition(); }
  // Where a shooter at `shooter` (none: anyone) aims: the target node's (or
  // the prop's) world position; a prop with a body is aimed at 2.0 higher
  // without a shooter, and with one at its surface where a ray from that
  // point towards the shooter leaves it, 0.1 out.
  Vector3 GetAimPointFor(const Vector3* shooter) const;
  Vector3 GetAimPoint() const override { return GetAimPointFor(nullptr); }
  // Hit points exactly 0 (an immune prop, -1, is never dead).
  bool IsDead() const override;
  bool IsDown() const override { return IsDead(); }
  CGameObject* GetPropObject() const { return GetUnit(); }
  VornObject* GetTargetNode() const { return target_node_; }
  uint32_t PropFlags() const { return prop_flags_; }

 private:
  Vector3 GetObjectPosition() const;
  void FindTargetNode();

  VornObject* target_node_ = nullptr;
  uint32_t prop_flags_ = 0;
};
