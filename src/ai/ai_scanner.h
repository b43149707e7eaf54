#pragma once
// The soldier's target scanner: an idle soldier pauses, then sweeps its head
// (sometimes its gun) to one side of its look direction and, after the next
// pause, to the other, never across a team-mate beside it or into the tall
// wall it stands at. It also carries out the looks other code asks for (a
// point, a scene node, an object of curiosity), so every look of a soldier
// goes through Look. Embedded in each CAISoldier and stepped by its update.
#include <cstdint>

#include "core/math/math_types.h"

class CAISoldier;
class CBitStream;
class VornObject;

// Where the scanner looks while a look-at node is set: its own marker (a
// point kept by the scanner) or a node of the level render, held by name
// hash and found again each update (a node that is gone is dropped).
enum class AIScanLookAt : uint8_t { kNone, kMarker, kNode };

class CAIScanner {
 public:
  // Flag bits.
  static constexpr uint32_t kSweeping = 0x1;
  static constexpr uint32_t kGunScan = 0x2;
  static constexpr uint32_t kNextSideLeft = 0x4;
  static constexpr uint32_t kSuspended = 0x8;
  // Looks at the look-at node: turn when outside the cone, always turn, aim
  // the gun (not only the head).
  static constexpr uint32_t kNodeTurnOutside = 0x10;
  static constexpr uint32_t kNodeAlwaysTurn = 0x20;
  static constexpr uint32_t kNodeWithGun = 0x40;

  explicit CAIScanner(CAISoldier* soldier) : soldier_(soldier) {}
  CAIScanner(const CAIScanner&) = delete;
  CAIScanner& operator=(const CAIScanner&) = delete;

  const char* GetClassName() const { return "CAIScanner"; }

  // Sweeping with no time left, timers and arcs 0, the sensing range from
  // the tuning, both directions along the body facing, no look-at node, the
  // marker at the origin, the default limits.
  void Init();
  // One frame (see the .cpp for the order of its steps).
  void Update(float dt);
  // Looks along the direction (none: forward along the body facing); false
  // when the wall rule turned a direction that had to be respected.
  bool Look(const Vector3* direction, bool head_only, bool turn_when_outside, bool always_turn, bool respect_wall,
            bool use_given);
  // The look the soldier actions ask for: head and gun along the direction,
  // the body turned to it (options 0, 1, 1, 0, 1).
  bool SetLookDirection(const Vector3& direction) { return Look(&direction, false, true, true, false, true); }
  // The same towards a point, from the soldier's fire point.
  bool ScanTowards(const Vector3& point);
  // Ends the sweep and looks along the body facing; the aim is let go unless
  // a soldier-fire action holds it.
  void LookForward();
  void Suspend();
  void Resume() { flags &= ~kSuspended; }
  bool IsSuspended() const { return (flags & kSuspended) != 0; }
  void ResetLimits();
  void SetLimits(float left, float right) {
    left_limit = left;
    right_limit = right;
  }
  void SetFovDistance(float distance) { fov_distance = distance; }
  float GetFovDistance() const { return fov_distance; }
  // The soldier's look direction when asked and no gun scan runs; else the
  // scan direction.
  Vector3 GetLookDirection(bool prefer_soldier) const;
  // The sweep's two ends around the look direction, narrowed by the tall
  // wall at hand and the team-mates beside; false when no sweep fits.
  bool ComputeArc(float* left, float* right) const;
  // atan(W / d) for the team-mate d away (W the left or right tan width).
  float SoldierHalfWidth(const CAISoldier& other, bool left_side) const;
  bool CanScan() const;
  // The direction to the curious entry heading the threat list while there
  // is nothing to aim at and it lies in the field of view.
  bool LookAtCuriosity(Vector3* direction) const;

  // The look-at node: the marker placed at the point, a level node by name
  // hash, or none. `look_flags` are the kNode* bits.
  void LookAtPoint(const Vector3& point, uint32_t look_flags);
  void LookAtNode(uint32_t name_hash, uint32_t look_flags);
  void ClearLookAt();
  AIScanLookAt LookAtKind() const { return look_at_; }
  uint32_t LookAtNodeHash() const { return look_node_hash_; }
  const Vector3& MarkerPosition() const { return marker_; }

  uint32_t Checksum() const;
  // Pass 2 the soldier reference, pass 3 reads it; pass 4 / 5 the values.
  // False when a read runs short or holds a value out of range.
  bool Serialize(CBitStream& stream, int pass);

  Vector3 scan_direction{0.0f, 0.0f, 1.0f};
  Vector3 applied_direction{0.0f, 0.0f, 1.0f};
  Vector3 spare{0.0f, 0.0f, 0.0f};
  float scan_time_left = 0.0f;
  float idle_time_left = 0.0f;
  float left_limit = 0.0f;
  float right_limit = 0.0f;
  float arc_left = 0.0f;
  float arc_right = 0.0f;
  float fov_distance = 0.0f;
  uint32_t flags = kSweeping;
  // Sweeps started since the level began (for the console and the log; not
  // saved, not summed).
  uint32_t sweeps = 0;

 private:
  // The look-at node's world position; false (and the look dropped) when
  // its node is gone.
  bool LookAtPosition(Vector3* out);
  void AimCharacter(bool gun);

  CAISoldier* soldier_ = nullptr;
  AIScanLookAt look_at_ = AIScanLookAt::kNone;
  uint32_t look_node_hash_ = 0;
  Vector3 marker_{0.0f, 0.0f, 0.0f};
};

// The yaw turn from a's horizontal direction to b's, in [0, 2 pi), with the
// soldier's convention that yaw t points along (sin t, 0, cos t).
float AIScanAngle(const Vector3& from, const Vector3& to);
// The direction turned about the vertical axis by the angle (same
// convention); its height kept.
Vector3 AIScanRotate(const Vector3& direction, float angle);
