#pragma once
// A projectile: everything that flies after it has left a hand, a launcher
// or a gun (hand grenades, rifle grenades, rockets, shells, thrown rocks).
// It is a small reference-counted scene object with a serialisable part, not
// a game object: a position and velocity of its own, an optional model that
// draws it, and optional physics pieces (the hand grenades' sweep sphere, and
// the rigid body it turns into after its first hit).
//
// The projectile manager's live list holds one reference on every projectile;
// a weapon's loaded projectile and a soldier's held grenade hold another.
// Flight, collision and detonation are in projectile_flight.cpp; creation,
// launching, throwing and the throw preview in projectile_launch.cpp.
#include <cstdint>
#include <list>

#include "core/math/math_types.h"
#include "core/serial/serializable.h"
#include "render/vorn_unknown.h"

class CGameObject;
class CParticleEffect;
class CPhysicsBody;
class CSoundSource;
class VornObject;
namespace kit {
class SimpleShapePhantom;
}

inline constexpr uint32_t kTypeCProjectile = CrcStringConst("CProjectile");

// Projectile kinds (the weapon record's launch kind for weapon-fired ones).
enum ProjectileKind : int32_t {
  kProjectileNone = 0,
  kProjectileFragGrenade = 1,
  kProjectileSmokeGrenade = 2,
  kProjectileRifleGrenade = 3,
  kProjectileTankShell = 4,
  kProjectileRocket = 5,
  kProjectileMortarShell = 6,
  kProjectileBradleyShell = 7,
  kProjectileBmpShell = 8,
  kProjectileRock = 9,
};

class CProjectile : public VornUnknown, public CSerializable {
 public:
  // Flag bits.
  static constexpr uint32_t kFlagGhost = 0x1;
  static constexpr uint32_t kFlagBit1 = 0x2;
  static constexpr uint32_t kFlagSlides = 0x4;
  static constexpr uint32_t kFlagLaunched = 0x8;
  static constexpr uint32_t kFlagTrail = 0x10;
  static constexpr uint32_t kFlagBit5 = 0x20;
  static constexpr uint32_t kFlagCaller = 0x40;
  static constexpr uint32_t kFlagSweep = 0x80;
  static constexpr uint32_t kFlagBit8 = 0x100;
  static constexpr uint32_t kFlagKeepAfterDetonation = 0x200;
  static constexpr uint32_t kFlagHasTarget = 0x400;
  static constexpr uint32_t kFlagAtRest = 0x800;
  static constexpr uint32_t kFlagDetonated = 0x1000;
  static constexpr uint32_t kFlagDiscard = 0x2000;
  // The flag word of a new projectile (bit 0 then takes the ghost argument).
  static constexpr uint32_t kConstructionFlags = 0xF6;
  // Bits 0 to 12 are saved.
  static constexpr int kSavedFlagBits = 13;

  static constexpr float kDefaultGravity = -9.82f;
  static constexpr float kPhantomRadius = 0.06f;
  static constexpr float kBodyRadius = 0.07f;
  static constexpr float kBodyHalfLength = 0.035f;
  // The collision layer of every physics piece of a projectile.
  static constexpr uint32_t kLayer = 9;

  // The factory's object: everything 0, the construction flags, gravity
  // -9.82, no id drawn, no mesh or physics piece.
  CProjectile();
  // The working constructor (Construction in the .cpp).
  CProjectile(CGameObject* holder, const Vector3& position, uint32_t modelHash, int32_t kind, bool ghost,
              uint32_t collisionGroup);
  ~CProjectile() override;

  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeCProjectile || VornUnknown::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeCProjectile; }

  // CSerializable: passes 2/3 the holder reference; 4/5 the fields.
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CProjectile"; }
  int GetClassIndex() const override { return ClassIndex(); }
  // The class-table factory and the index its registration stored.
  static CSerializable* Create();
  static int ClassIndex();

  // Physics pieces. CreateRigidBody refuses (false) when a body exists.
  bool CreateRigidBody();
  void CreatePhantom();
  void StopSounds();
  // spin := three draws of generator 3, each (r - 0.5) x 2 x scale.
  void SetRandomSpin(float scale);
  void SetAnchorNode(VornObject* node);
  // Position from the holder's hand (soldiers only; nothing otherwise): the
  // grip point of the throw under way (the hand bone at the throw clip's
  // release) placed by the character, or the hand bone itself while no throw
  // is queued.
  void FollowHand();
  bool IsDangerous() const;
  // XOR of id, kind, position, velocity and pushOut as 32-bit words.
  uint32_t Checksum() const;

  // Flight (projectile_flight.cpp): false when the manager must drop it.
  bool Update(float dt);
  void Detonate();
  void StartSmoke();
  void StartTrail();
  // Drops the held particle effect (its reference).
  void DropEffect();

  // Creators (projectile_launch.cpp). Each appends the new projectile to
  // `list` (the list takes one reference); all but CreateAndLaunch add a
  // reference for the caller and return the projectile.
  using LiveList = std::list<CProjectile*>;
  static CProjectile* CreateForWeapon(LiveList& list, CGameObject* holder, Vector3 position, int32_t kind,
                                      uint32_t modelHash, uint32_t collisionGroup);
  static bool CreateAndLaunch(const Vector3& start, LiveList& list, CGameObject* holder, const Vector3& velocity,
                              int32_t kind, uint32_t modelHash, const Vector3& target);
  static CProjectile* ThrowRock(VornObject* hand, LiveList& list, CGameObject* holder, const Vector3& velocity);
  static CProjectile* CreateGrenadeInHand(VornObject* hand, LiveList& list, CGameObject* holder, int grenadeType);
  static void SpawnSmokeAt(const Vector3& position);

  // Setting free.
  bool Launch(const Vector3& target, const Vector3& acceleration, const Vector3& soundPosition,
              const Vector3& velocity);
  bool Throw(const Vector3& velocity, const Vector3* target, const Vector3* releasePosition);
  // A rock let go from the hand (named apart from the reference count's
  // Release, which every holder of a projectile calls).
  bool ReleaseHeld();

  // The throw preview: writes up to maxPoints - 1 positions and then the
  // final velocity; answers the number of positions (0 for bad arguments).
  static int PredictTrajectory(int32_t kind, const Matrix44& throwFrame, CGameObject* holder, int side,
                               const Vector3& velocity, float dt, int maxPoints, Vector3* points, uint32_t callerFlag,
                               bool longThrow, bool* overhand);
  // The release point of a throw in the holder's own axes: the hand choice
  // of the mode (hand throws 1 and 2: 2 for side -1, 3 for side 1, else 1
  // for a squared speed below 25 without longThrow (then not overhand), else
  // 0; the launcher, mode 3: 8) asked of the holder soldier's hand query;
  // (0, 0, 0) for any other mode or holder. `overhand` is false only for the
  // near underhand throw.
  static Vector3 GetReleasePoint(int mode, int side, const Vector3& throwVelocity, bool longThrow,
                                 CGameObject* holder, bool* overhand);
  // The same point as (z, y, -x): the holder's axes turned into the throw
  // frame's.
  static Vector3 GetReleaseOffset(int mode, int side, const Vector3& throwVelocity, bool longThrow,
                                  CGameObject* holder, bool* overhand);

  uint32_t id = 0;
  int32_t kind = 0;
  CGameObject* holder = nullptr;  // not counted
  VornObject* anchorNode = nullptr;
  uint32_t modelHash = 0;
  VornObject* mesh = nullptr;
  uint32_t regionId = 0;
  uint32_t collisionGroup = 0;
  CPhysicsBody* body = nullptr;
  kit::SimpleShapePhantom* phantom = nullptr;
  CParticleEffect* effect = nullptr;  // one reference held
  bool effectIsTrail = false;
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  Vector3 target{0.0f, 0.0f, 0.0f};
  Vector3 pushOut{0.0f, 0.0f, 0.0f};
  Vector3 lastNormal{0.0f, 0.0f, 0.0f};
  Vector3 acceleration{0.0f, 0.0f, 0.0f};
  uint32_t flags = kConstructionFlags;
  float distance = 0.0f;
  float gravity = kDefaultGravity;
  float life = 0.0f;
  Vector3 spin{0.0f, 0.0f, 0.0f};
  float stepRemainder = 0.0f;
  uint32_t loopCue = 0;
  CSoundSource* soundSource = nullptr;
  uint32_t soundHandle = 0;

  bool Has(uint32_t flag) const { return (flags & flag) != 0; }
  // The collision filter word of every physics piece.
  uint32_t FilterWord() const { return collisionGroup << 16 | kLayer; }

 private:
  // Construction step 3 and pass 5: the mesh of the kind.
  void BuildMesh(int renderFlag);
  // Pass 4/5 of the body: velocity, angular velocity and transform.
  void WriteBody(CBitStream& stream) const;
  void ReadBody(CBitStream& stream);
};

// The smoke settings of the vehicles' smoke launchers ("[SmokeLauncher]" of
// "tanks.ini"): the arc in degrees, the shells' time to detonation and the
// delay between launches.
struct SmokeLauncherSettings {
  float arc = 120.0f;
  float detonation = 0.3f;
  float delay = 0.5f;
};
extern SmokeLauncherSettings g_smokeLauncher;
// Reads "[SmokeLauncher]" of "tanks.ini" (from the mounted packages, or a
// path): a missing key takes its fallback (120, 0.3, 0.3), a missing file
// leaves the built-in values, a value that does not parse (or is not finite)
// is reported naming the file and key and takes the missing key's fallback.
// Answers whether the file opened.
bool ReadSmokeLauncherSettings(const char* file_name = "tanks.ini");
// The shells' time base as used by launches: at least a small positive value.
float SmokeDetonationTime();
