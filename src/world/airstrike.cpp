// The airstrike: the level's helicopter flies in on a called target, circles
// it while its door gun fires in five windows of the attack loop, kills the
// hostile units and destroys the props near the target at a pace that
// spreads the kills over its loops, reports by radio and flies out again.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "app/level/level_start.h"
#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/ambient/wind_source.h"
#include "effects/effects_services.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/vehicle.h"
#include "rules/side_relations.h"
#include "world/anim_prop.h"
#include "world/core.h"
#include "world/firing.h"
#include "world/game_object.h"
#include "world/render_services.h"
#include "world/world_services.h"

using namespace vec3;

namespace {

constexpr float kFullTurn = 6.28318530717958647692f;
// In radians per second, about nine and a half turns a second. Update adds it to rotorAngle, which
// both rotors share.
constexpr float kRotorSpeed = 60.0f;
constexpr float kExplosionInterval = 0.5f;
constexpr float kWindStrength = 10.0f;
constexpr float kWindDrop = 5.0f;
constexpr float kGunSpread = 15.0f;
constexpr float kGunImpulse = 0.3f;
constexpr float kGroundRay = 100.0f;
// The ground explosion: every part but those of bits 1 and 3, kind 12.
constexpr uint32_t kExplosionParts = static_cast<uint32_t>(-11);
constexpr int32_t kExplosionKind = 12;
// The cause of death the strike gives its victims.
constexpr uint32_t kStrikeCause = 6;

// Builds a turn about the X axis in the layout PlaceAt uses, with the axes in rows and the
// position in m[12] to m[14]. A quarter turn makes the Y row (0, 0, 1), so Y swings toward Z.
Matrix44 RotationX(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Matrix44 m = *Mat4Identity();
  m.m[5] = c;
  m.m[6] = s;
  m.m[9] = -s;
  m.m[10] = c;
  return m;
}

// Overwrites the position alone and leaves the rotation. Update needs it after each rotor turn,
// because the freshly built rotation would otherwise drop the rotor to its parent's origin.
void PlaceAt(Matrix44& m, const Vector3& p) {
  m.m[12] = p.x;
  m.m[13] = p.y;
  m.m[14] = p.z;
  m.m[15] = 1.0f;
}

// Serves the log line in Report. An identifier without a case gives "?" rather than null, so the
// %s there has a string to print.
const char* ReportName(uint32_t cinematic) {
  switch (cinematic) {
    case CAirstrike::kUnavailableReport: return "AIRSTRIKE_Unavailable";
    case CAirstrike::kTargetRegisteredReport: return "AIRSTRIKE_TargetRegistered";
    case CAirstrike::kTeamInDangerReport: return "AIRSTRIKE_TeamInDanger";
    case CAirstrike::kStrikeReadyReport: return "AIRSTRIKE_StrikeReady";
    case CAirstrike::kStrikeDoneReport: return "AIRSTRIKE_StrikeDone";
    default: return "?";
  }
}

Vector3 Translation(const Matrix44& m) { return Vector3{m.m[12], m.m[13], m.m[14]}; }

// Gives null for a null root, for a name that isn't found and for a node of another type, so
// callers test the result once for all three.
VornObject* FindNode(VornObject* root, uint32_t name) {
  return root != nullptr ? dynamic_cast<VornObject*>(root->FindByNameHash(name)) : nullptr;
}

// Without a node or a current track the length is 0. The end-of-track test in Update then passes
// at once, and the strike moves on to its next state instead of hanging.
float TrackLength(const CAnimProp* node) {
  return node != nullptr && node->CurrentTrack() != nullptr ? node->CurrentTrack()->length : 0.0f;
}

}  // namespace

// Start and end of each burst, in seconds of the attack track. FindWindow relies on the windows
// being in ascending order without overlap. Their lengths are 2.1, 1.9333, 1.8667, 1.1 and 1.5334,
// about 8.53 seconds in all.
const CAirstrike::FiringWindow CAirstrike::kWindows[CAirstrike::kWindowCount] = {
    {2.3333f, 4.4333f}, {8.3667f, 10.3f}, {14.2f, 16.0667f}, {19.4f, 20.5f}, {25.5333f, 27.0667f}};

// The report identifiers are name hashes written out in the class. These checks stop the build if
// one of the two drifts from its name, and the third pins the damage of a round.
static_assert(CAirstrike::kTargetNotRegisteredReport == CrcStringConst("AIRSTRIKE_TargetNotRegistered"));
static_assert(CAirstrike::kStrikeReadyReport == CrcStringConst("AIRSTRIKE_StrikeReady"));
static_assert(CAirstrike::kGunDamage == 20);

// Adds up the seconds of fire in one attack loop, about 8.53. KillDue turns the fraction of a loop
// into firing time with this sum, so it follows any change to kWindows.
CAirstrike::CAirstrike() {
  windowTotal = 0.0f;
  for (const FiringWindow& window : kWindows) windowTotal += window.end - window.start;
}

// The one instance lives until the program ends and so outlasts every level. Whatever belongs to a
// level has to be dropped by Reset and found again by InitLevel.
CAirstrike& CAirstrike::Get() {
  static CAirstrike airstrike;
  return airstrike;
}

// Returns the first window that hasn't ended yet, which may not have begun either, so the caller
// must also test its start. At 5.0 the answer is window 1, which opens at 8.3667; from 27.0667 on
// it is -1.
int CAirstrike::FindWindow(float track_time) {
  for (int i = 0; i < kWindowCount; ++i)
    if (kWindows[i].end > track_time) return i;
  return -1;
}

// Decides whether the next victim is due. The kills are spread evenly over the planned loops: with
// one loop, four targets and one kill made, the next is expected at 1 * 1 / 4 = 0.25 of a loop,
// which is about 2.13 seconds of fire.
bool CAirstrike::KillDue(int32_t loop_count, int32_t loop_target, int32_t killed, int32_t total, float firing_time,
                         float window_total) {
  // Also ends the matter when there are no targets at all. UpdateTargets depends on this: after a
  // true result at least one target remains, so its random pick has a range above zero.
  if (killed >= total) return false;
  // A total of zero gets this far only if killed is negative, with more targets listed than the
  // initial counts say. The huge value then keeps the kill from coming due and avoids a division
  // by zero.
  const float expected =
      total > 0 ? static_cast<float>(loop_target) * static_cast<float>(killed) / static_cast<float>(total)
                : std::numeric_limits<float>::max();
  if (!(static_cast<float>(loop_count) > expected - 1.0f)) return false;
  // The whole part of expected was compared with the loop count above. The fraction is the share
  // of a loop's firing time that must have passed.
  return firing_time > (expected - std::floor(expected)) * window_total;
}

// The allowance belongs to the unit's faction, not to the unit. Without a unit or a core the key
// is 0, so such a request draws on an entry filed under 0, if there is one.
uint32_t CAirstrike::AllowanceKeyOf(const CGameObject* unit) {
  if (unit == nullptr) return 0;
  const CCore* core = CoreOfUnit(unit);
  return core != nullptr ? core->GetFaction() : 0;
}

// Records the report for whoever inspects the strike, then starts it as a cinematic spoken by the
// requester's core. Without a requester the speaker is null, so requester must be set before the
// first report of an accepted strike.
void CAirstrike::Report(uint32_t cinematic) {
  last_report = cinematic;
  ++reports;
  LOG_INFO("world", "airstrike report %08X %s", cinematic, ReportName(cinematic));
  const CCore* speaker = requester != nullptr ? CoreOfUnit(requester) : nullptr;
  CCinematicManager::Get().StartCinematic(new CCinematicRequest(speaker, cinematic, false, true, false, false, false,
                                                                false, false, false, false, false, -1.0f, false, 0,
                                                                false));
}

void CAirstrike::FindNodes() {
  TraceCall("CAirstrike::FindNodes");
  InitLevel();
}

// Finds the aircraft of the level and puts the strike in its idle state. ready turns 1 only after
// both the path node and the helicopter are found, and Request and Update do nothing with the
// aircraft until then. Sound and wind pointers are overwritten here without a release, so Reset
// has to run before a second call.
void CAirstrike::InitLevel() {
  // A level without an aircraft must not keep the last level's nodes.
  ready = 0;
  animNode = nullptr;
  helicopter = nullptr;
  dragon = nullptr;
  gunNode = topRotor = tailRotor = joint = nullptr;
  CWorldRegistry& registry = CWorldRegistry::Get();
  animNode = dynamic_cast<CAnimProp*>(registry.FindAnimProp(kAnimNodeName));
  helicopter = registry.FindObject(kHelicopterName);
  if (helicopter == nullptr) helicopter = registry.FindLevelObject(kHelicopterName);
  dragon = registry.FindObject(kDragonName);
  if (animNode == nullptr || helicopter == nullptr) {
    LOG_INFO("world", "airstrike: the level has no aircraft");
    // One of the two may have been found. Both are cleared so that the rest of the class sees
    // either a whole aircraft or none.
    animNode = nullptr;
    helicopter = nullptr;
    return;
  }
  // The helicopter needs something to hang on: the named joint, else the spare one, else the path
  // node itself.
  joint = FindNode(animNode, kJointName);
  if (joint == nullptr) joint = FindNode(animNode, kSpareJointName);
  if (joint == nullptr) joint = animNode;
  // The helicopter leaves its old parent and sits on the joint with an identity matrix, so the
  // path's animation alone decides where it is. The world matrices are refreshed next, because the
  // sound sources and home below read world positions.
  helicopter->Detach();
  helicopter->AttachTo(joint);
  helicopter->Local() = *Mat4Identity();
  animNode->UpdateWorldMatrix(true);
  gunNode = FindNode(helicopter, kGunNodeName);
  topRotor = FindNode(helicopter, kTopRotorName);
  tailRotor = FindNode(helicopter, kTailRotorName);
  // Update rebuilds the rotors' local matrices from the angle each frame, so their offsets from
  // the helicopter are kept here. They must be read before the first Update.
  if (topRotor != nullptr) topRotorRest = Translation(topRotor->Local());
  if (tailRotor != nullptr) tailRotorRest = Translation(tailRotor->Local());
  // Mind which source plays what: soundSource carries the gun cue and gunSoundSource the engine
  // cue.
  soundSource = CSoundSource::Take(CSoundSource::kKindPoint, helicopter->WorldPosition());
  gunSoundSource = CSoundSource::Take(CSoundSource::kKindPoint, helicopter->WorldPosition());
  ready = 1;
  // Taken before any strike moves the path. Its height becomes the flight height and its position
  // the side the aircraft comes from.
  home = animNode->WorldPosition();
  state = kIdle;
  target = Vector3{0.0f, 0.0f, 0.0f};
  requester = nullptr;
  windSource = nullptr;
  engineSound = gunSound = nullptr;
  // The aircraft stays out of sight until a strike is called.
  animNode->SetPlaying(false);
  helicopter->SetHidden(true);
  LOG_INFO("world", "airstrike: aircraft ready at %.1f %.1f %.1f", home.x, home.y, home.z);
}

// The lists hold plain pointers, so clearing them leaves the objects alone. The initial counts go
// with them because the kills made are worked out as initial minus remaining.
void CAirstrike::ClearTargets() {
  propTargets.Clear();
  unitTargets.Clear();
  initialProps = initialUnits = 0;
}

// With release false the sound stops but its handle is kept, as between two windows. With release
// true the handle is given back and cleared, which has to happen before gunSound takes a new one.
void CAirstrike::StopGunSound(bool release) {
  if (gunSound == nullptr) return;
  gunSound->Stop(true);
  if (release) {
    gunSound->Release();
    gunSound = nullptr;
  }
}

// Stands a short downward wind under the aircraft's height over the target. With home at height 40
// it runs from 35 to 34. The earlier source is released first, and the AddRef here is matched by
// the Release in ReleaseWind.
void CAirstrike::CreateWind() {
  ReleaseWind();
  const Vector3 a{target.x, home.y - kWindDrop, target.z};
  windSource = CAmbientWind::AddWindSource(CParticleEffectManager::Get(), a, Add(a, Vector3{0.0f, -1.0f, 0.0f}),
                                           kWindStrength);
  if (windSource != nullptr) windSource->AddRef();
}

namespace {

// Stands the flight path over the target at the aircraft's height, facing
// from home toward the target (a request, and a load of a strike under way).
void PlaceFlightPath(CAnimProp* path, const Vector3& target, const Vector3& home) {
  // The height difference is left out so that the aircraft flies level however far the target lies
  // below it.
  Vector3 along = Unit(Vector3{target.x - home.x, 0.0f, target.z - home.z});
  // A target straight above or below home gives no direction, so +Z is used. The test is written
  // as a negation so that a NaN length takes this way too.
  if (!(Dot(along, along) > 0.0f)) along = Vector3{0.0f, 0.0f, 1.0f};
  const Vector4 direction = Point(along);
  const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
  const Vector4 position{target.x, home.y, target.z, 1.0f};
  MatrixFromDirection(&path->Local(), &direction, &up, &position);
  path->UpdateWorldMatrix(true);
}

}  // namespace

void CAirstrike::ReleaseWind() {
  if (windSource == nullptr) return;
  windSource->Release();
  windSource = nullptr;
}

void CAirstrike::ResetForLevel() {
  TraceCall("CAirstrike::ResetForLevel");
  Reset();
}

// Returns the strike to the state before InitLevel, including the factions' allowances. Sound
// handles are stopped and released before the sources they play from. With ready at 0, Request and
// Update turn away until InitLevel has found an aircraft again.
void CAirstrike::Reset() {
  allowances.clear();
  ClearTargets();
  state = kIdle;
  StopGunSound(true);
  if (engineSound != nullptr) {
    engineSound->Stop(true);
    engineSound->Release();
    engineSound = nullptr;
  }
  if (soundSource != nullptr) soundSource->Release();
  if (gunSoundSource != nullptr) gunSoundSource->Release();
  soundSource = gunSoundSource = nullptr;
  ReleaseWind();
  // Once the registry has let the level's objects go the scene goes as a
  // whole; before that the helicopter leaves its joint.
  if (helicopter != nullptr && CWorldRegistry::Get().FindObject(kHelicopterName) == helicopter) helicopter->Detach();
  requester = nullptr;
  animNode = nullptr;
  helicopter = nullptr;
  dragon = nullptr;
  gunNode = topRotor = tailRotor = joint = nullptr;
  ready = 0;
  firing = 0;
  aborted = 0;
  firingTime = 0.0f;
}

// Adds to a faction's count, or replaces it when set is true. There is one entry per key, so a
// known key returns from inside the loop. The ready report is sent only when a known count goes
// from 0 to above 0: 0 plus 2 reports, 2 plus 1 doesn't, and neither does a new entry.
void CAirstrike::AddAllowance(uint32_t key, int32_t amount, bool set) {
  for (Allowance& entry : allowances) {
    if (entry.key != key) continue;
    const int32_t before = entry.count;
    // Summed in 64 bits so that two large 32-bit values can't overflow before the result is
    // brought back into range.
    const int64_t wanted = set ? int64_t{amount} : int64_t{before} + amount;
    entry.count = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(wanted, INT32_MIN), kMaxAllowance));
    LOG_INFO("world", "airstrike allowance %08X: %d -> %d", key, before, entry.count);
    if (before == 0 && entry.count > 0) {
      LOG_INFO("world", "airstrike report %08X for %08X", kStrikeReadyReport, key);
      Report(kStrikeReadyReport);
    }
    return;
  }
  // With no earlier count, adding and setting come to the same, so set plays no part here.
  allowances.push_back(Allowance{key, std::min(amount, kMaxAllowance)});
  LOG_INFO("world", "airstrike allowance %08X: %d", key, allowances.back().count);
}

int32_t CAirstrike::GetAllowance(uint32_t key) const {
  if (UnlimitedAmmo()) return kUnlimitedAllowance;
  for (const Allowance& entry : allowances)
    if (entry.key == key) return entry.count;
  return 0;
}

// Accepts or refuses a strike and, if it accepts, sets up the inbound flight. A busy or absent
// aircraft is checked before the allowance, so that refusal costs the faction nothing. Each way
// out sends one report: the refusals directly, the acceptance through WarnTeamInDanger.
bool CAirstrike::Request(const Vector3& point, const CGameObject* unit) {
  TraceCall("CAirstrike::Request");
  if (state != kIdle || ready == 0) {
    LOG_INFO("world", "airstrike request refused (%s)", ready == 0 ? "no aircraft" : "a strike flies");
    Report(kUnavailableReport);
    return false;
  }
  const uint32_t key = AllowanceKeyOf(unit);
  bool allowed = false;
  // AddAllowance never makes a second entry for a key, so a request takes one strike from the
  // faction.
  for (Allowance& entry : allowances) {
    if (entry.key == key && entry.count > 0) {
      --entry.count;
      allowed = true;
    }
  }
  // With unlimited ammunition a faction without strikes left may still call, while one that has
  // some was already charged above.
  if (!allowed && !UnlimitedAmmo()) {
    LOG_INFO("world", "airstrike request refused (no allowance for %08X)", key);
    Report(kUnavailableReport);
    return false;
  }
  target = point;
  requester = const_cast<CGameObject*>(unit);
  // Reads target and requester, so both are set first.
  WarnTeamInDanger();
  helicopter->SetHidden(false);
  animNode->SetPlaying(true);
  // The first ground explosion comes after half a second of fire, not with the first round, since
  // the timer runs only while the gun fires.
  explosionTimer = kExplosionInterval;
  shotTimer = 0.0f;
  // Plans one attack loop and one pass each way. The inbound pass is started below and counted by
  // passCount = 1, so its end leads straight to the engaging state.
  loopTarget = 1;
  passTarget = 1;
  loopCount = 0;
  firing = 0;
  aborted = 0;
  // Uses the height and position kept in home, not where the last strike left the path, so strikes
  // don't build on one another.
  PlaceFlightPath(animNode, target, home);
  PlayTrack(kTrackInbound);
  CreateWind();
  passCount = 1;
  state = kInbound;
  if (gunSoundSource != nullptr) {
    gunSoundSource->Stop();
    if (engineSound != nullptr) engineSound->Release();
    engineSound = gunSoundSource->PlayCueTracked(kEngineCue);
  }
  LOG_INFO("world", "airstrike inbound on %.2f %.2f %.2f", target.x, target.y, target.z);
  return true;
}

// Looks for a soldier near the target who isn't hostile to the requester; the first one settles
// it. A neutral counts as well as a friend. Without a requester's AI actor there is no side to
// compare, so the plain registered report goes out.
void CAirstrike::WarnTeamInDanger() {
  const CAIActor* own = requester != nullptr ? requester->GetAIActor() : nullptr;
  bool danger = false;
  if (own != nullptr) {
    CList<CGameObject*> near;
    CAIManager::Get().CollectSoldierUnitsNear(target, kTargetRadius, near);
    for (CGameObject* unit : near) {
      const CAIActor* actor = unit->GetAIActor();
      if (actor != nullptr && !own->IsHostileTo(actor)) {
        danger = true;
        break;
      }
    }
    near.Clear();
  }
  Report(danger ? kTeamInDangerReport : kTargetRegisteredReport);
}

// A missing track is only logged. The strike continues, and Update goes by whatever track is then
// current.
void CAirstrike::PlayTrack(uint32_t track) {
  if (!animNode->PlayTrack(track, false, 0.0f, 1.0f))
    LOG_WARN("world", "airstrike: the aircraft has no track %08X", track);
}

// Fills both target lists around the target and fixes the initial counts that set the pace of the
// kills. Sides are judged by the requester's AI actor; without one the lists stay empty and the
// gun just fires on the called point.
void CAirstrike::SelectTargets() {
  ClearTargets();
  const CAIActor* own = requester != nullptr ? requester->GetAIActor() : nullptr;
  if (own == nullptr) return;
  CList<CGameObject*> near;
  CAIManager::Get().CollectSoldierUnitsNear(target, kTargetRadius, near);
  const Vector3 from = requester->WorldPosition();
  CList<CGameObject*> spare;
  CWorldRegistry::Get().ForEachProp([&](CProp* prop) {
    CGameObject* object = prop;
    if (object == helicopter) return;
    const Vector3 p = object->WorldPosition();
    // Both limits compare squared distances and so need no square root. The second keeps props
    // close to the requester off the list, so the strike isn't aimed at his own position.
    if (DistanceSquared(p, target) > kTargetRadius * kTargetRadius) return;
    if (DistanceSquared(p, from) < kRequesterClearance * kRequesterClearance) return;
    // Props with hit points of 0 or more are taken first, up to the maximum. The others, and those
    // beyond the maximum, wait in spare.
    if (object->HitPoints() >= 0 && propTargets.Count() < kMaxPropTargets)
      propTargets.PushBack(object);
    else
      spare.PushBack(object);
  });
  // Spare props are used only to reach the minimum, so an area with few preferred props still
  // gives the gun something to aim at.
  while (propTargets.Count() < kMinPropTargets && !spare.IsEmpty()) {
    propTargets.PushBack(spare.Head()->value);
    spare.RemoveNode(spare.Head());
  }
  spare.Clear();
  for (CGameObject* unit : near) {
    const CAIActor* actor = unit->GetAIActor();
    if (actor != nullptr && own->IsHostileTo(actor)) unitTargets.PushBack(unit);
  }
  near.Clear();
  // Counted once, after both lists are complete. KillDue measures progress against these numbers,
  // so they must not change as targets fall.
  initialUnits = unitTargets.Count();
  initialProps = propTargets.Count();
  LOG_INFO("world", "airstrike targets: %d units, %d props", initialUnits, initialProps);
}

// Runs one step of the strike: wind, abort check, gun, rotors and sound sources, then the state
// change when the current track is ending. Returns false when there is nothing to fly. It has to
// run after the animation step, whose joint position it reads.
bool CAirstrike::Update(float t) {
  TraceCall("CAirstrike::Update");
  if (ready == 0 || state == kIdle) return false;
  // The path's joint moved with this frame's animation step.
  helicopter->UpdateWorldMatrix(true);
  if (windSource != nullptr) {
    const Vector3 p = helicopter->WorldPosition();
    const Vector3 a{p.x, p.y - kWindDrop, p.z};
    if (a.x != windSource->end_a.x || a.y != windSource->end_a.y || a.z != windSource->end_a.z)
      windSource->MoveEnds(a, Add(a, Vector3{0.0f, -1.0f, 0.0f}));
  }
  const CCinematicManager& cinematics = CCinematicManager::Get();
  // Once set, aborted stays for the rest of the strike. It silences the gun, prevents further
  // loops and drops the done report, but the aircraft still flies out.
  if (cinematics.cinematic_running != 0 && cinematics.running.Count() <= 0) aborted = 1;
  if (state == kAttacking) UpdateFiring(t);
  rotorAngle += kRotorSpeed * t;
  // One subtraction is enough while a step adds no more than a full turn, which holds for steps up
  // to about 0.1 seconds.
  if (rotorAngle > kFullTurn) rotorAngle -= kFullTurn;
  if (topRotor != nullptr) {
    Mat4FromYaw(&topRotor->Local(), rotorAngle);
    PlaceAt(topRotor->Local(), topRotorRest);
  }
  if (tailRotor != nullptr) {
    tailRotor->Local() = RotationX(rotorAngle);
    PlaceAt(tailRotor->Local(), tailRotorRest);
  }
  // With a gun node the source stays where UpdateTargets last put it, at a victim. Only without
  // one does it travel with the helicopter.
  if (soundSource != nullptr && gunNode == nullptr) soundSource->Place(helicopter->WorldPosition(), Vector3{});
  if (gunSoundSource != nullptr) gunSoundSource->Place(helicopter->WorldPosition(), Vector3{});
  // True when the track would end within this step, so the next track starts without the aircraft
  // standing still at the end of the old one. States change nowhere else during a flight.
  if (animNode->Time() + t >= TrackLength(animNode)) {
    switch (state) {
      case kInbound:
        if (passCount < passTarget) {
          ++passCount;
          PlayTrack(kTrackInbound);
        } else {
          state = kEngaging;
        }
        break;
      // Targets are chosen on arrival rather than at the call, so the list reflects who is near
      // the target by then.
      case kEngaging:
        loopCount = 0;
        state = kAttacking;
        SelectTargets();
        break;
      case kAttacking:
        // With loopTarget at 1 the first visit starts the loop and raises loopCount to 1; the
        // visit at that loop's end goes on to the report.
        if (loopCount < loopTarget && aborted == 0) {
          const uint32_t index = CGameRandom::Get().Generator(CGameRandom::kAI).NextBelow(1);
          PlayTrack(index == 0 ? kTrackLoop : kTrackInbound);
          ++loopCount;
        } else {
          state = kReporting;
        }
        break;
      case kReporting:
        // Set to 0, unlike the 1 at the request, because no outbound track is playing yet. The
        // next state starts it and counts it.
        passCount = 0;
        state = kOutbound;
        StopGunSound(true);
        firing = 0;
        if (aborted == 0) Report(kStrikeDoneReport);
        break;
      case kOutbound:
        if (passCount < passTarget) {
          ++passCount;
          PlayTrack(kTrackOutbound);
        } else {
          // The way out is flown, so the path stops, wind and engine sound are released and the
          // helicopter is hidden. Only now can Request accept another strike.
          animNode->SetPlaying(false);
          state = kIdle;
          ReleaseWind();
          if (engineSound != nullptr) {
            engineSound->Stop(true);
            engineSound->Release();
            engineSound = nullptr;
          }
          helicopter->SetHidden(true);
          LOG_INFO("world", "airstrike done: %u rounds, %u kills", rounds_fired, kills);
        }
        break;
      default:
        break;
    }
  }
  return true;
}

// Opens and closes the gun according to the time in the attack track. firing remembers the last
// step, so the sound starts once per window. An abort counts as having no window left.
void CAirstrike::UpdateFiring(float t) {
  const float tt = animNode->Time();
  const int window = aborted == 0 ? FindWindow(tt) : -1;
  if (window >= 0 && tt > kWindows[window].start) {
    const float start = kWindows[window].start;
    // In the step that enters a window only the part after its start counts. With the start at
    // 2.3333, tt at 2.35 and a step of 0.0333, it adds 0.0167 and not the whole step.
    firingTime += tt - t < start ? tt - start : t;
    UpdateTargets(t);
    if (firing == 0) {
      StopGunSound(true);
      if (soundSource != nullptr) gunSound = soundSource->PlayCueTracked(kGunCue);
      firing = 1;
    }
  } else if (window >= 0) {
    if (firing != 0) StopGunSound(false);
    firing = 0;
  }
  // After the last window, or on an abort, the handle is released as well, since no further burst
  // will follow in this loop.
  if (aborted != 0 || window < 0) {
    if (firing != 0) StopGunSound(true);
    firing = 0;
  }
}

// Makes at most one kill per step, then lets the gun fire at the last aim point. The number killed
// isn't stored but follows from the initial counts and what is still listed.
void CAirstrike::UpdateTargets(float t) {
  const int32_t total = initialUnits + initialProps;
  const int32_t remaining = unitTargets.Count() + propTargets.Count();
  const int32_t killed = total - remaining;
  // With nothing to kill, the gun works over the called point.
  if (total <= 0) aimPoint = target;
  if (KillDue(loopCount, loopTarget, killed, total, firingTime, windowTotal)) {
    // Each remaining target has the same weight, so with 2 units and 6 props a unit is chosen one
    // time in four. The draw decides only between the lists; the victim is the head of the one
    // chosen.
    const auto r = static_cast<int32_t>(
        CGameRandom::Get().Generator(CGameRandom::kAI).NextBelow(static_cast<uint32_t>(remaining)));
    if (r < unitTargets.Count()) {
      CGameObject* unit = unitTargets.Head()->value;
      unitTargets.RemoveNode(unitTargets.Head());
      CAIActor* actor = unit->GetAIActor();
      auto* soldier = actor != nullptr ? dynamic_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
      if (soldier != nullptr) {
        // The wound is set directly, so the kill keeps its schedule whether or not a round hits.
        // The requester is passed along as the one responsible.
        soldier->SetHealthState(CSideRelations::Get().GetLethalWoundLevel(soldier), requester, false, kStrikeCause);
        aimPoint = soldier->GetPosition();
        // The gun is heard where its victim falls.
        if (soundSource != nullptr) soundSource->Place(aimPoint, Vector3{});
      }
      ++kills;
      LOG_INFO("world", "airstrike kills unit %08X", unit->NameHash());
    } else {
      CGameObject* prop = propTargets.Head()->value;
      propTargets.RemoveNode(propTargets.Head());
      aimPoint = prop->WorldPosition();
      if (soundSource != nullptr) soundSource->Place(aimPoint, Vector3{});
      // Only vehicles are damaged directly here. For other props the kill amounts to turning the
      // gun on them.
      if (prop->IsType(kTypeCVehicle)) prop->Damage(CGameObject::kDamageOrdnance, 15000, 6, nullptr);
      ++kills;
      LOG_INFO("world", "airstrike destroys prop %08X", prop->NameHash());
    }
  }
  // Runs down only inside a firing window, so no explosions come between bursts.
  explosionTimer -= t;
  FireGun(t, aimPoint);
}

// Fires the rounds due in this step from the gun node, or from the helicopter if there is none,
// and sets off a ground explosion when its timer has run out.
void CAirstrike::FireGun(float t, const Vector3& aim) {
  const Vector3 g =
      gunNode != nullptr ? Translation(gunNode->ComputeWorldMatrix()) : helicopter->WorldPosition();
  const Vector3 dir = Unit(Sub(aim, g));
  // Each round flies a little past the aim point so that the ground stops it.
  const Vector3 end_point = Add(aim, dir);
  shotTimer += t;
  // The muzzle flash and the tracer go with the frame's misses until a round
  // strikes something; the rest of the frame's rounds draw their line alone.
  bool struck = false;
  // The rate of fire doesn't depend on the frame length: a step of two and a half intervals fires
  // two rounds and leaves the half for the next step.
  while (shotTimer > kShotInterval) {
    // The spread changes the end point in place, so each round starts from a fresh copy; otherwise
    // the deviations would add up.
    Vector3 end = end_point;
    ApplyBulletSpread(g, &end, kGunSpread);
    Vector3 hit = end;
    const bool hit_something = TraceBullet(g, end, kGunDamage, kGunImpulse, nullptr, 0, &hit);
    const bool flash = !hit_something && !struck;
    if (hit_something) struck = true;
    if (CImpactManager::Get().SpawnImpact(hit, g, flash, flash ? kMuzzleFlash : 0u, flash)) ++tracers;
    ++rounds_fired;
    shotTimer -= kShotInterval;
  }
  if (explosionTimer < 0.0f) {
    Vector3 ground = aim;
    Vector3 hit{};
    // Looks for the surface along the line of fire, up to 100 units from the gun. If nothing is
    // met the explosion is placed at the aim point itself.
    if (CWorldQuery::Get().RayCast(g, Add(g, Scale(dir, kGroundRay)), &hit, nullptr, nullptr)) ground = hit;
    CEffectsManager::Get().SpawnExplosion(kExplosionParts, ground, kExplosionKind, requester, 0.0f, 0.0f, 0.0f, 0,
                                          0);
    ++explosions;
    explosionTimer = kExplosionInterval;
  }
}

// Pass 4 writes the strike and pass 5 reads it back; other passes do nothing. The order and width
// of each field must match ReadSaved, so change both together.
void CAirstrike::Serialize(CBitStream& stream, int pass) {
  TraceCall("CAirstrike::Serialize");
  if (pass == 4) {
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(allowances.size(), 255));
    stream.WriteBits(count, 8);
    uint32_t written = 0;
    for (const Allowance& entry : allowances) {
      if (written++ == count) break;
      stream.WriteBits(entry.key, 32);
      // Counts below zero are stored as 0. The 8-bit field requires kMaxAllowance to stay at 255
      // or less.
      stream.WriteBits(static_cast<uint32_t>(std::clamp(entry.count, 0, kMaxAllowance)), 8);
    }
    stream.WriteBits(static_cast<uint32_t>(state), 8);
    stream.WriteFloat(target.x);
    stream.WriteFloat(target.y);
    stream.WriteFloat(target.z);
    WriteObjectRef(stream, requester);
    stream.WriteBits(windSource != nullptr ? 1 : 0, 1);
    // A constant bit that ReadSaved reads and drops. Removing it on one side would shift all that
    // follows.
    stream.WriteBits(0, 1);
    stream.WriteBits(aborted, 1);
    // No flag tells whether the animation data is there. ReadSaved makes the same tests on its own
    // nodes, so the level must have found the same objects before loading.
    if (animNode != nullptr) animNode->SerializeAnimation(stream, pass);
    if (auto* d = dynamic_cast<CAnimProp*>(dragon)) d->SerializeAnimation(stream, pass);
    for (int32_t value : {passCount, passTarget, loopCount, loopTarget})
      stream.WriteBits(static_cast<uint32_t>(std::clamp(value, 0, 255)), 8);
    for (float value : {explosionTimer, shotTimer, rotorAngle, firingTime}) stream.WriteFloat(value);
    stream.WriteBits(firing, 1);
    stream.WriteFloat(aimPoint.x);
    stream.WriteFloat(aimPoint.y);
    stream.WriteFloat(aimPoint.z);
    stream.WriteBits(static_cast<uint32_t>(std::clamp(initialProps, 0, 255)), 8);
    // The count is limited to what 8 bits hold, and the loop below writes exactly that many. Props
    // are saved by name hash, units as object references.
    const uint32_t props = static_cast<uint32_t>(std::min(propTargets.Count(), 255));
    stream.WriteBits(props, 8);
    uint32_t n = 0;
    for (CGameObject* prop : propTargets)
      if (n++ < props) stream.WriteBits(prop->NameHash(), 32);
    stream.WriteBits(static_cast<uint32_t>(std::clamp(initialUnits, 0, 255)), 8);
    const uint32_t units = static_cast<uint32_t>(std::min(unitTargets.Count(), 255));
    stream.WriteBits(units, 8);
    n = 0;
    for (CGameObject* unit : unitTargets)
      if (n++ < units) WriteObjectRef(stream, unit);
    stream.WriteBits(0, 1);
    stream.WriteBits(gunSound != nullptr ? 1 : 0, 1);
    stream.WriteBits(engineSound != nullptr ? 1 : 0, 1);
  } else if (pass == 5) {
    ReadSaved(stream);
  }
}

namespace {

// The position is compared with the size first, because the unsigned subtraction would wrap to a
// huge number if the position were past the end.
bool Fits(const CBitStream& stream, uint32_t bits) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  return position <= size && size - position >= bits;
}

}  // namespace

// Reads what pass 4 wrote, checking the remaining length before each group of fields. The member
// values are assigned only after the last check.
bool CAirstrike::ReadSaved(CBitStream& stream) {
  // Everything is read into a copy first: a share cut short or damaged is
  // refused whole and the strike keeps what it had.
  if (!Fits(stream, 8)) return Refuse("allowance count");
  const uint32_t count = stream.ReadBits(8);
  // Each allowance takes 32 + 8 bits, followed by 8 for the state and 96 for the target. Two
  // allowances thus need 80 + 104 = 184 bits.
  if (!Fits(stream, count * 40 + 8 + 96)) return Refuse("allowances");
  std::list<Allowance> read_allowances;
  for (uint32_t i = 0; i < count; ++i) {
    Allowance entry;
    entry.key = stream.ReadBits(32);
    entry.count = static_cast<int32_t>(stream.ReadBits(8));
    read_allowances.push_back(entry);
  }
  const auto read_state = static_cast<int32_t>(stream.ReadBits(8));
  if (read_state < kIdle || read_state > kOutbound) return Refuse("state");
  Vector3 read_target;
  read_target.x = stream.ReadFloat();
  read_target.y = stream.ReadFloat();
  read_target.z = stream.ReadFloat();
  if (!Fits(stream, 1)) return Refuse("requester");
  CGameObject* read_requester = ReadObjectRefAs<CGameObject>(stream);
  if (!Fits(stream, 3)) return Refuse("effect bits");
  const bool had_wind = stream.ReadBits(1) != 0;
  stream.ReadBits(1);
  const auto read_aborted = static_cast<uint8_t>(stream.ReadBits(1));
  if (animNode != nullptr) animNode->SerializeAnimation(stream, 5);
  if (auto* d = dynamic_cast<CAnimProp*>(dragon)) d->SerializeAnimation(stream, 5);
  // Four 8-bit counters, four floats, the firing bit, the aim point and the two prop counts: 273
  // bits.
  if (!Fits(stream, 32 + 128 + 1 + 96 + 16)) return Refuse("counters");
  int32_t counters[4];
  for (int32_t& value : counters) value = static_cast<int32_t>(stream.ReadBits(8));
  float timers[4];
  for (float& value : timers) value = stream.ReadFloat();
  const auto read_firing = static_cast<uint8_t>(stream.ReadBits(1));
  Vector3 read_aim;
  read_aim.x = stream.ReadFloat();
  read_aim.y = stream.ReadFloat();
  read_aim.z = stream.ReadFloat();
  const auto read_initial_props = static_cast<int32_t>(stream.ReadBits(8));
  const uint32_t props = stream.ReadBits(8);
  if (!Fits(stream, props * 32 + 16)) return Refuse("prop targets");
  std::vector<CGameObject*> read_props;
  for (uint32_t i = 0; i < props; ++i) {
    const uint32_t hash = stream.ReadBits(32);
    // A prop that the level no longer has is left out. The initial count still includes it, so the
    // pace of the kills treats it as already destroyed.
    if (CGameObject* prop = CWorldRegistry::Get().FindObject(hash)) read_props.push_back(prop);
  }
  const auto read_initial_units = static_cast<int32_t>(stream.ReadBits(8));
  const uint32_t units = stream.ReadBits(8);
  // A reference takes at least one bit, so this turns away an impossible count early. Its full
  // length varies, hence the further check for each unit.
  if (!Fits(stream, units)) return Refuse("unit targets");
  std::vector<CGameObject*> read_units;
  for (uint32_t i = 0; i < units; ++i) {
    if (!Fits(stream, 1)) return Refuse("unit targets");
    if (CGameObject* unit = ReadObjectRefAs<CGameObject>(stream)) read_units.push_back(unit);
  }
  if (!Fits(stream, 3)) return Refuse("sound bits");
  stream.ReadBits(1);
  const bool had_gun = stream.ReadBits(1) != 0;
  const bool had_engine = stream.ReadBits(1) != 0;
  // A strike under way would have PlaceFlightPath and Update use the path node and helicopter,
  // which are null here. An idle state is accepted without them.
  if (read_state != kIdle && ready == 0) return Refuse("a strike in a level without an aircraft");

  allowances.swap(read_allowances);
  state = read_state;
  target = read_target;
  requester = read_requester;
  aborted = read_aborted;
  passCount = counters[0];
  passTarget = counters[1];
  loopCount = counters[2];
  loopTarget = counters[3];
  explosionTimer = timers[0];
  shotTimer = timers[1];
  rotorAngle = timers[2];
  firingTime = timers[3];
  firing = read_firing;
  aimPoint = read_aim;
  // Also zeroes the initial counts, so they are assigned after it and not before.
  ClearTargets();
  initialProps = read_initial_props;
  initialUnits = read_initial_units;
  for (CGameObject* prop : read_props) propTargets.PushBack(prop);
  for (CGameObject* unit : read_units) unitTargets.PushBack(unit);
  // The flight path stood over the target since the request; the level's
  // start put it back home.
  if (state != kIdle) PlaceFlightPath(animNode, target, home);
  ReleaseWind();
  // Only a strike under way has a wake (a damaged share may claim one for an
  // idle strike, which nothing would ever release before the level ends).
  if (had_wind && state != kIdle) CreateWind();
  StopGunSound(true);
  if (had_gun && soundSource != nullptr) gunSound = soundSource->PlayCueTracked(kGunCue);
  if (engineSound != nullptr) {
    engineSound->Stop(true);
    engineSound->Release();
    engineSound = nullptr;
  }
  if (had_engine && gunSoundSource != nullptr) engineSound = gunSoundSource->PlayCueTracked(kEngineCue);
  // The helicopter may be missing here, but then the state is idle, as the check above made sure.
  if (helicopter != nullptr) helicopter->SetHidden(state == kIdle);
  return true;
}

// Always returns false, so ReadSaved can count, log and leave in one statement.
bool CAirstrike::Refuse(const char* what) {
  ++refused_shares;
  LOG_ERROR("world", "airstrike snapshot share refused: bad %s", what);
  return false;
}
