// Creating projectiles and setting them free: the creators that append to
// the live list, Launch (guns and launchers), Throw (hand grenades, with the
// message to the AI), Release (rocks), and the throw preview.
#include <cmath>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "audio/positional_sound.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/messages/message_dispatcher.h"
#include "core/serial/serializable.h"
#include "rules/score_keeper.h"
#include "script/script_messages.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

// The word of the launcher's player score target that a launch of the kind
// counts in: rifle grenades word 1, rockets word 4, the infantry vehicle's
// shells word 5, everything else word 0.
int LaunchWord(int32_t kind) {
  switch (kind) {
    case kProjectileRifleGrenade:
      return 1;
    case kProjectileRocket:
      return 4;
    case kProjectileBradleyShell:
      return 5;
    default:
      return 0;
  }
}

// Fuse in seconds for every launched kind except the smoke shell, whose life Launch works out from
// its detonation time.
constexpr float kLaunchFuse = 5.0f;
constexpr float kThrowFuse = 5.0f;
// Rockets and mortar shells set free through Throw get this longer fuse in place of kThrowFuse.
constexpr float kLongThrowFuse = 20.0f;
// This is a squared speed, compared without a square root: 25 stands for a speed of 5.
constexpr float kNearThrowSpeed2 = 25.0f;
// The soldier's hand choices: the standard, slow, left and right throws and
// the launcher.
constexpr int32_t kStandardThrow = 0, kSlowThrow = 1, kLeftThrow = 2, kRightThrow = 3, kLauncherPoint = 8;
// A time that multiplies the throw velocity, not a distance: the faster the throw, the further
// back the preview starts.
constexpr float kPreviewBackOff = 0.05f;
constexpr float kPreviewMerge = 0.1f;
constexpr uint32_t kMissileLoopCue = CrcStringConst("weapons::wpn_missile_flies_loop");
constexpr uint32_t kTankGunCue = CrcStringConst("Weapons::tank_gun");
constexpr uint32_t kRocketLaunchCue = 0x39C2675Bu;
constexpr uint32_t kRockModel = CrcStringConst("GB_prp_rock_01");

// The translation sits in elements 12 to 14 of the world matrix. A null node gives the world
// origin, so callers may pass a missing hand without a check.
Vector3 NodePosition(const VornObject* node) {
  return node != nullptr ? Vector3{node->world.m[12], node->world.m[13], node->world.m[14]}
                         : Vector3{0.0f, 0.0f, 0.0f};
}

void LogSetFree(const char* how, const CProjectile& p) {
  LOG_DEBUG("world", "projectile %08X of kind %d %s at (%.2f, %.2f, %.2f), velocity (%.2f, %.2f, %.2f)", p.id, p.kind,
            how, static_cast<double>(p.position.x), static_cast<double>(p.position.y),
            static_cast<double>(p.position.z), static_cast<double>(p.velocity.x), static_cast<double>(p.velocity.y),
            static_cast<double>(p.velocity.z));
}

}  // namespace

CProjectile* CProjectile::CreateForWeapon(LiveList& list, CGameObject* holder, Vector3 position, int32_t kind,
                                          uint32_t modelHash, uint32_t collisionGroup) {
  // The fifth argument marks a preview ghost. It is false for every real projectile here and true
  // only in PredictTrajectory.
  auto* projectile = new CProjectile(holder, position, modelHash, kind, false, collisionGroup);
  projectile->flags &= ~kFlagSlides;
  projectile->gravity = 0.0f;
  // The creation reference goes with the list entry: the manager releases it when it drops the
  // projectile. The AddRef that follows is a second reference for the caller, who gets the pointer
  // back and must release it. Without it, the caller's pointer could dangle once the manager lets
  // go.
  list.push_back(projectile);
  projectile->AddRef();
  return projectile;
}

bool CProjectile::CreateAndLaunch(const Vector3& start, LiveList& list, CGameObject* holder, const Vector3& velocity,
                                  int32_t kind, uint32_t modelHash, const Vector3& target) {
  auto* projectile = new CProjectile(holder, start, modelHash, kind, false, 0);
  // The start doubles as the sound position and no extra acceleration is given. No second
  // reference is taken on this path because the caller gets only a bool, so the list holds the
  // sole one.
  projectile->Launch(target, Vector3{0.0f, 0.0f, 0.0f}, start, velocity);
  list.push_back(projectile);
  return true;
}

CProjectile* CProjectile::ThrowRock(VornObject* hand, LiveList& list, CGameObject* holder, const Vector3& velocity) {
  auto* projectile = new CProjectile(holder, NodePosition(hand), kRockModel, kProjectileRock, false, 0);
  // The rock stays tied to the hand node until it is let go. ReleaseHeld sets no velocity of its
  // own, which is why the throw velocity is already stored here.
  projectile->SetAnchorNode(hand);
  projectile->flags |= kFlagSlides;
  projectile->gravity = kDefaultGravity;
  projectile->velocity = velocity;
  list.push_back(projectile);
  projectile->AddRef();
  return projectile;
}

CProjectile* CProjectile::CreateGrenadeInHand(VornObject* hand, LiveList& list, CGameObject* holder,
                                              int grenadeType) {
  // Type 1 is smoke and type 2 is frag. Any other type still creates and lists a projectile, but
  // with kProjectileNone.
  const int32_t kind = grenadeType == 1 ? kProjectileSmokeGrenade
                       : grenadeType == 2 ? kProjectileFragGrenade
                                          : kProjectileNone;
  auto* projectile = new CProjectile(holder, NodePosition(hand), 0, kind, false, 0);
  projectile->SetAnchorNode(hand);
  projectile->flags |= kFlagSlides;
  projectile->gravity = kDefaultGravity;
  // Only the smoke grenade carries this flag; the frag grenade and the fallback kind go without
  // it.
  if (grenadeType == 1) projectile->flags |= kFlagKeepAfterDetonation;
  list.push_back(projectile);
  projectile->AddRef();
  return projectile;
}

void CProjectile::SpawnSmokeAt(const Vector3& position) {
  // This projectile has no holder and is never put on a live list, so the manager's update does
  // not step it. The creation reference is dropped as soon as the smoke has been started.
  auto* projectile = new CProjectile(nullptr, position, 0, kProjectileNone, false, 0);
  projectile->StartSmoke();
  projectile->Release();
}

bool CProjectile::Launch(const Vector3& target_point, const Vector3& acceleration_in, const Vector3& sound_position,
                         const Vector3& velocity_in) {
  // 1.
  SetAnchorNode(nullptr);
  loopCue = kMissileLoopCue;
  velocity = velocity_in;
  // 2.
  if (kind == kProjectileRifleGrenade) {
    // Only the rifle grenade remembers its target point; for all other kinds the argument is
    // ignored.
    target = target_point;
    flags |= kFlagHasTarget;
  }
  // 3.
  flags &= ~kFlagSlides;
  // Launched rounds start with zero gravity and no spin, unlike grenades and rocks created in the
  // hand. The caller's acceleration is stored separately.
  gravity = 0.0f;
  SetRandomSpin(0.0f);
  acceleration = acceleration_in;
  // 4.
  if (kind == kProjectileSmokeGrenade) {
    // A smoke shell covers the launch velocity times s horizontally and
    // drops 2.5 m within s seconds.
    const float s = SmokeDetonationTime();
    // The smoke shell lives three times its detonation time, so it outlasts the moment the smoke
    // is due. With s = 2 its life is 6 seconds.
    life = s * 3.0f;
    Vector3 v{velocity.x * s, velocity.y * s, velocity.z * s};
    // An upward shot is laid flat without losing reach: the full length moves into the horizontal
    // direction. With s = 2 and velocity (30, 40, 0), v is (60, 80, 0) with length 100 and becomes
    // (100, 0, 0). After the drop and the division by s, the velocity is (50, -1.25, 0). A level
    // or downward shot skips this and only gains the drop.
    if (v.y > 0.0f) {
      const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      v.y = 0.0f;
      const float flat = std::sqrt(v.x * v.x + v.z * v.z);
      // A shot straight up has no horizontal direction to scale, so this test avoids a division by
      // zero. Such a shell keeps only the 2.5 drop.
      if (flat > 0.0f) v = Vector3{v.x / flat * length, 0.0f, v.z / flat * length};
    }
    v.y += -2.5f;
    velocity = Vector3{v.x / s, v.y / s, v.z / s};
  } else {
    life = kLaunchFuse;
  }
  // 5.
  flags |= kFlagLaunched;
  // 6.
  CSoundSource* source = CSoundSource::Take(CSoundSource::kKindPoint, sound_position);
  // A source is taken for every kind, but only tank shells and rockets play a launch cue on it. It
  // is stopped before the new cue starts, and the reference from Take is given back on both paths.
  if (kind == kProjectileTankShell || kind == kProjectileRocket) {
    source->Stop();
    source->Play(kind == kProjectileTankShell ? kTankGunCue : kRocketLaunchCue);
  }
  source->Release();
  // 7.
  if (kind == kProjectileRocket && mesh != nullptr) {
    // The trail needs a mesh, so a rocket without one is launched with neither the trail nor its
    // flag.
    StartTrail();
    flags |= kFlagTrail;
  }
  // The launch counts for the player who commands the launcher.
  CScoreKeeper::Get().AddToUnitPlayerWord(CoreOfUnit(holder), LaunchWord(kind), 1);
  LogSetFree("launched", *this);
  return true;
}

// Lets go of the hand, sets velocity, spin and fuse, and then tells scripts and AI about the
// throw. Both pointers are optional: without a target the target flag is left as it was, and
// without a release position FollowHand settles the place.
bool CProjectile::Throw(const Vector3& velocity_in, const Vector3* target_point, const Vector3* release_position) {
  // 1.-3.
  SetAnchorNode(nullptr);
  velocity = velocity_in;
  if (target_point != nullptr) {
    target = *target_point;
    flags |= kFlagHasTarget;
  }
  SetRandomSpin(0.1f);
  life = kThrowFuse;
  // 4.
  if (kind == kProjectileRocket || kind == kProjectileMortarShell) {
    // These two kinds override the spin of 0.1 and the 5 second fuse set just above, so this
    // branch must come after those defaults. It also leaves the position alone, even when a
    // release position was passed.
    flags &= ~kFlagSlides;
    SetRandomSpin(15.0f);
    life = kLongThrowFuse;
    flags |= kFlagTrail;
  } else if (release_position != nullptr) {
    position = *release_position;
  } else {
    FollowHand();
  }
  // 5. The grenade triggers of the scripts and the AI's grenade reactions
  // hear of it at once.
  CGrenadeThrownMessage message;
  message.typeId = kGrenadeThrownMessageType.Id();
  CAIManager& ai = CAIManager::Get();
  message.sender = ai.GetListenerId();
  message.receiver = ai.GetSecondListenerId();
  const CAIActor* actor = holder != nullptr ? holder->GetAIActor() : nullptr;
  // The thrower is named only when the holder's AI actor is a soldier. With no holder, no actor or
  // another sort of actor the word is 0, and receivers must accept that.
  message.first_word = actor != nullptr && actor->AsSoldier() != nullptr ? actor->unique_id : 0;
  // These three words carry the throw velocity, not the place of the projectile.
  message.position[0] = velocity_in.x;
  message.position[1] = velocity_in.y;
  message.position[2] = velocity_in.z;
  message.projectile_kind = static_cast<uint32_t>(kind);
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  // Without a running dispatcher the message is dropped, yet the throw itself still counts as
  // done.
  if (dispatcher.IsInitialised()) dispatcher.Dispatch(message);
  LogSetFree("thrown", *this);
  return true;
}

// The quiet counterpart of Throw: it clears the anchor and sets spin and fuse, but leaves
// velocity, position and target untouched and sends no message.
bool CProjectile::ReleaseHeld() {
  SetAnchorNode(nullptr);
  SetRandomSpin(0.1f);
  life = kThrowFuse;
  return true;
}

Vector3 CProjectile::GetReleasePoint(int mode, int side, const Vector3& throw_velocity, bool long_throw,
                                     CGameObject* holder, bool* overhand) {
  bool over = true;
  // -2 means that no hand point applies. It stays for any mode other than 1 to 3, and the soldier
  // is then not asked at all.
  int32_t choice = -2;
  if (mode == 1 || mode == 2) {
    if (side == -1) {
      choice = kLeftThrow;
    } else if (side == 1) {
      choice = kRightThrow;
    } else {
      const float speed2 = throw_velocity.x * throw_velocity.x + throw_velocity.y * throw_velocity.y +
                           throw_velocity.z * throw_velocity.z;
      // A side throw never gets here; only a straight one is split by speed. Velocity (3, 0, 3)
      // has squared speed 18 and takes the slow throw, while (3, 4, 0) gives exactly 25 and takes
      // the standard one. A long throw is standard at any speed.
      choice = speed2 < kNearThrowSpeed2 && !long_throw ? kSlowThrow : kStandardThrow;
      if (choice == kSlowThrow) over = false;
    }
  } else if (mode == 3) {
    choice = kLauncherPoint;
  }
  if (overhand != nullptr) *overhand = over;
  Vector3 point{0.0f, 0.0f, 0.0f};
  // Only a soldier can supply a point; for any other holder, or none, the result stays at zero.
  if (holder != nullptr && holder->IsType(kTypeCSoldier) && choice != -2)
    static_cast<CSoldier*>(holder)->GetGrenadeReleasePoint(&point, choice, true);
  // One non-finite component discards the whole point, so a bad pose cannot spread into the
  // preview's start position.
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return Vector3{0.0f, 0.0f, 0.0f};
  return point;
}

Vector3 CProjectile::GetReleaseOffset(int mode, int side, const Vector3& throw_velocity, bool long_throw,
                                      CGameObject* holder, bool* overhand) {
  const Vector3 point = GetReleasePoint(mode, side, throw_velocity, long_throw, holder, overhand);
  // Swaps the axes from the soldier's point to the throw frame, a quarter turn about y: (1, 2, 3)
  // becomes (3, 2, -1). Height is unchanged.
  return Vector3{point.z, point.y, -point.x};
}

int CProjectile::PredictTrajectory(int32_t kind, const Matrix44& throw_frame, CGameObject* holder, int side,
                                   const Vector3& throw_velocity, float dt, int max_points, Vector3* points,
                                   uint32_t caller_flag, bool long_throw, bool* overhand) {
  // 1. A single point leaves no room for the end velocity.
  if (kind == kProjectileNone || max_points < 2 || points == nullptr) return 0;
  // 2.
  const Vector3 offset = GetReleaseOffset(kind, side, throw_velocity, long_throw, holder, overhand);
  const Vector4 local{offset.x, offset.y, offset.z, 1.0f};
  // The offset turned by the frame's rotation rows and moved to its origin
  // (the point transform adds the translation row once).
  Vector4 turned;
  Mat4RotateVector(&turned, &throw_frame, &local);
  Vector3 start{turned.x, turned.y, turned.z};
  start = Vector3{start.x - throw_velocity.x * kPreviewBackOff, start.y - throw_velocity.y * kPreviewBackOff,
                  start.z - throw_velocity.z * kPreviewBackOff};
  // 3.
  CProjectile* ghost;
  {
    // Object ids are switched off just while the ghost is constructed, so a preview does not use
    // up ids that real objects would get.
    CSerializableIdsOff ids_off;
    ghost = new CProjectile(holder, start, 0, kind, true, 0);
  }
  // 4.
  ghost->flags &= ~(kFlagSlides | kFlagSweep | kFlagBit1 | kFlagBit5 | kFlagCaller);
  if ((caller_flag & 1u) != 0) ghost->flags |= kFlagCaller;
  ghost->velocity = throw_velocity;
  ghost->gravity = kDefaultGravity;
  ghost->life = kThrowFuse;
  // 5.
  points[0] = start;
  int n = 1;
  // 6.
  while (n < max_points - 1) {
    if (!ghost->Update(dt)) break;
    // A ghost that hit something is marked detonated and stops here.
    if (ghost->Has(kFlagDetonated)) break;
    ghost->flags |= kFlagSweep;
    points[n] = ghost->position;
    ++n;
  }
  // 7.
  const Vector3 end = ghost->position;
  // The ghost may have moved in the step that ended the loop, and that place is not recorded yet.
  // An end within 0.1 of the last point replaces it, so the path has no tiny final segment; a
  // further one is appended if a slot is free.
  if (n > 1) {
    const Vector3 last = points[n - 1];
    const float dx = last.x - end.x, dy = last.y - end.y, dz = last.z - end.z;
    if (dx * dx + dy * dy + dz * dz <= kPreviewMerge * kPreviewMerge) {
      points[n - 1] = end;
    } else if (n < max_points - 1) {
      points[n++] = end;
    }
  } else if (n < max_points - 1) {
    points[n++] = end;
  }
  // 8.
  points[n] = ghost->velocity;
  // 9.
  ghost->Release();
  // The count leaves out the velocity entry, which the caller finds at points[n].
  return n;
}
