#pragma once
// The character physics of a human (its ragdoll) and its ground mover. Until
// the physics of characters is built these keep only what their callers read:
// the ragdoll follows the bones it is given, the mover keeps its position,
// and neither carries saved state.
#include <cstdint>

#include "core/math/math_types.h"

class CBitStream;
class CHuman;

class CHumanRagdoll {
 public:
  // Builds the ragdoll for the human's skeleton.
  void Create(CHuman* human);
  void Destroy();
  // The bodies follow the animated bones.
  void SyncBones(CHuman* human);
  void GoLimp();
  void SetMotorStrength(int mode, float strength, float blend);
  void SetKeyframed();
  void Write(CBitStream& stream);
  void Read(CBitStream& stream);

  bool created = false;
  bool limp = false;
  uint32_t syncs = 0;
};

class CCharacterMover {
 public:
  void SetPosition(const Vector3& position);
  void Write(CBitStream& stream);
  void Read(CBitStream& stream);

  Vector3 position{0.0f, 0.0f, 0.0f};
};
