#pragma once
// The character mover: a small point mass of its own that keeps a living
// character's root on the ground and inside the walkable area. Once a frame
// the world pass steps every mover: it lets the character update itself,
// takes the position the animation produced, lets gravity pull it down when
// it has lost the ground (at most 0.5 a step), snaps it onto the ground two
// downward probes find, clamps it onto the navigation mesh and writes the
// result back to the character.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

class CBitStream;
class CHuman;

class CCharacterMover {
 public:
  static constexpr float kMass = 70.0f;
  static constexpr float kRadius = 0.3f;
  // The record's length in bits.
  static constexpr uint32_t kRecordBits = 32 + 3 + 12 * 32;

  // Registers the mover in the world pass's list.
  CCharacterMover(CHuman* owner, float radius, float mass);
  // Unregisters it.
  virtual ~CCharacterMover();
  CCharacterMover(const CCharacterMover&) = delete;
  CCharacterMover& operator=(const CCharacterMover&) = delete;

  // One step of `dt` seconds (the world pass's).
  virtual void Step(float dt);

  void Write(CBitStream& stream) const;
  // False, changing nothing, when the record is cut short.
  bool Read(CBitStream& stream);

  // The movers of the world pass, in registration order.
  static const std::vector<CCharacterMover*>& Movers();
  // The frame's movement flag: set by the first mover that sees displaced
  // props, cleared by the world pass after the last mover.
  static bool MovementFlag();
  static void SetMovementFlag(bool on);
  // Rays cast by all movers so far (for the console and the tests).
  static uint64_t RaysCast();

  CHuman* Owner() const { return owner_; }
  float Mass() const { return mass_; }
  float Radius() const { return radius_; }
  int32_t GroundMisses() const { return ground_misses_; }
  bool OnGround() const { return on_ground_ != 0; }
  bool Enabled() const { return enabled_ != 0; }
  void SetEnabled(bool on) { enabled_ = on ? 1 : 0; }
  bool InTransition() const { return in_transition_ != 0; }
  void SetInTransition(bool on) { in_transition_ = on ? 1 : 0; }
  const Vector3& PreviousPosition() const { return previous_position_; }
  const Vector3& Velocity() const { return velocity_; }
  const Vector3& CurrentPosition() const { return current_position_; }
  const Vector3& Momentum() const { return momentum_; }
  // Placement outside the step (the character set down elsewhere).
  void SetPosition(const Vector3& position) { current_position_ = position; }
  // Rays this mover cast.
  uint32_t Rays() const { return rays_; }

 private:
  CHuman* owner_;
  float mass_;
  float inverse_mass_;
  float radius_;
  int32_t ground_misses_ = 0;
  uint8_t on_ground_ = 0;
  uint8_t enabled_ = 1;
  uint8_t in_transition_ = 0;
  Vector3 previous_position_{100.0f, 0.0f, 0.0f};
  Vector3 velocity_{0.0f, 0.0f, 0.0f};
  Vector3 current_position_{0.0f, 0.0f, 0.0f};
  Vector3 momentum_{0.0f, 0.0f, 0.0f};
  uint32_t rays_ = 0;
};
