/*
 * Runs a cinematic that waits on its cast: the soldiers must share one activity, for long enough,
 * and stand close together. The mode, times and exclusions come from a cast record at construction
 * or from commands later. UpdateSettle adds up the time the whole cast has spent in the mode, and
 * ActorsSettled and ActorsClose test the conditions. The cast is gathered afresh for each of these
 * calls, so none of them keeps core pointers.
 */
#include "cinematics/ambient_cinematic.h"

#include <algorithm>
#include <vector>

#include "ai/ai_soldier.h"
#include "cinematics/cinematic_keywords.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_track.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "hud/hud_controller.h"
#include "world/core.h"

namespace {
// The bytes are joined lowest first, so neither the record's alignment nor the machine's byte
// order matters. The bits are then copied, as reading the word through a float pointer would break
// the aliasing rules.
float ReadF32(const uint8_t* p) {
  const uint32_t word = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float value;
  static_assert(sizeof value == sizeof word);
  __builtin_memcpy(&value, &word, sizeof value);
  return value;
}
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// A null at either stage comes out as null, so callers need only one test.
CAISoldier* SoldierOf(const CCore* core) {
  CAIActor* actor = core != nullptr ? core->GetAISoldier() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}
}  // namespace

// Gives the same numbers that SetMode stores in mode. A primary target outranks an action: a
// soldier with both counts as 2. The soldier must not be null.
int32_t AmbientActivityOf(CAISoldier* soldier) {
  if (soldier->threat_list.GetPrimaryTarget() != nullptr) return 2;
  return soldier->HasActiveAction() ? 1 : 0;
}

CAmbientCinematic::CAmbientCinematic(CCinematicRequest* request) : CCinematic(request) {
  type = kEventAmbient;
  BindCast();
}

CAmbientCinematic::~CAmbientCinematic() { exclusions.Clear(); }

bool CAmbientCinematic::Start() {
  // Cleared before the base start, so that an exclusion added while that runs is kept.
  exclusions.Clear();
  return CCinematic::Start();
}

// An unknown keyword leaves the mode as it was, but both times are still replaced.
void CAmbientCinematic::SetMode(uint32_t keyword, float settle, float gap_seconds) {
  settle_time = settle;
  gap = gap_seconds;
  if (keyword == kAmbientActive) mode = 1;
  if (keyword == kAmbientIdle) mode = 0;
  if (keyword == kAmbientAlert) mode = 2;
}

void CAmbientCinematic::ConfigureAmbient(const CCinematicCommand& command) {
  if (command.kind == kCmdAmbientMode) {
    SetMode(command.R2().name_hash, command.R3().value, command.R4().value);
  } else if (command.kind == kCmdAmbientExclude) {
    // The reference is stored unresolved; Cast looks up its actors each time.
    exclusions.PushBack(command.R2());
  }
}

void CAmbientCinematic::AddCastRef(const CCinematicActorRef& name_ref, bool excluded) {
  CCinematicActorRef ref = name_ref;
  // The starred form is tried first and the plain one second; a name that resolves as neither is
  // left out altogether.
  ref.flags = kRefStarred;
  if (ResolveActor(ref) == nullptr) ref.flags = 0;
  if (ResolveActor(ref) == nullptr) return;
  AppendActorRef(ref);
  if (excluded) exclusions.PushBack(ref);
}

// The record holds the mode keyword at 0, two floats at 4 and 8, two 16-bit counts at 12 and 14,
// then the name hashes from 16. The first count's names are plain cast and the rest are excluded:
// with counts 2 and 1, the hash at 24 is the excluded one. Without a record the settings stay
// untouched.
void CAmbientCinematic::BindCast() {
  const uint8_t* record = CCinematicManager::Get().FindCastRecord(name_hash);
  if (record == nullptr) return;
  SetMode(ReadU32(record), ReadF32(record + 4), ReadF32(record + 8));
  const uint32_t a = static_cast<uint32_t>(record[12]) | static_cast<uint32_t>(record[13]) << 8;
  const uint32_t b = static_cast<uint32_t>(record[14]) | static_cast<uint32_t>(record[15]) << 8;
  for (uint32_t i = 0; i < a + b; ++i) {
    CCinematicActorRef ref;
    ref.name_hash = ReadU32(record + 16 + 4 * i);
    AddCastRef(ref, i >= a);
  }
}

void CAmbientCinematic::Cast(std::vector<CCore*>* out) const {
  GatherActorCores(out);
  std::vector<CCore*> excluded;
  for (const CCinematicActorRef& ref : exclusions) GatherRefActors(&excluded, ref);
  // Compares cores, not references, so an excluded unit goes even if the cast reached it by
  // another name. The sweep covers the whole vector, so callers pass an empty one.
  out->erase(std::remove_if(out->begin(), out->end(),
                            [&](CCore* core) {
                              return std::find(excluded.begin(), excluded.end(), core) != excluded.end();
                            }),
             out->end());
}

// Expects one call a frame. A single member out of action or in another activity sets the time
// back to zero for the whole cast.
void CAmbientCinematic::UpdateSettle(float frame_seconds) {
  std::vector<CCore*> cast;
  Cast(&cast);
  bool in_mode = true;
  for (CCore* core : cast) {
    CAISoldier* soldier = SoldierOf(core);
    if (soldier == nullptr || soldier->IsOutOfAction() || AmbientActivityOf(soldier) != mode) in_mode = false;
  }
  settled_seconds = in_mode ? settled_seconds + frame_seconds : 0.0f;
}

// Checks the activities again, because settled_seconds is only as fresh as the last UpdateSettle.
// Both times must be reached: with a settle_time of 3 and a threshold of 5, 4 seconds is not
// enough.
bool CAmbientCinematic::ActorsSettled(float threshold) const {
  std::vector<CCore*> cast;
  Cast(&cast);
  for (CCore* core : cast) {
    CAISoldier* soldier = SoldierOf(core);
    if (soldier == nullptr || soldier->IsOutOfAction() || AmbientActivityOf(soldier) != mode) return false;
  }
  // An empty cast has nobody to wait for, so it counts as settled at once.
  if (cast.empty()) return true;
  return settled_seconds >= settle_time && settled_seconds >= threshold;
}

bool CAmbientCinematic::ActorsClose(bool near_player) const {
  std::vector<CCore*> cast;
  Cast(&cast);
  // Squared once here, to compare with squared distances and spare the roots.
  const float limit = kCastRadius * kCastRadius;
  if (near_player) {
    CCore* player = CHUDController::Get().ControlledUnit();
    CAIActor* player_actor = player != nullptr ? player->GetAIActor() : nullptr;
    if (player_actor == nullptr) return false;
    for (CCore* core : cast) {
      CAISoldier* soldier = SoldierOf(core);
      if (soldier == nullptr || soldier->IsOutOfAction()) return false;
      // The player's unit may be in the cast; it needs no distance test but must still be in
      // action, hence the order.
      if (core == player) continue;
      if (vec3::DistanceSquared(soldier->GetPosition(), player_actor->GetPosition()) > limit) return false;
    }
    return true;
  }
  for (CCore* core : cast) {
    CAISoldier* soldier = SoldierOf(core);
    if (soldier == nullptr || soldier->IsOutOfAction()) return false;
    // Each pair must be within the limit, so this is stricter than the player test: with a radius
    // of 10, soldiers at 0, 8 and 16 on a line fail here but pass around a player at 8. A soldier
    // paired with itself has distance 0 and passes.
    for (CCore* other : cast) {
      CAISoldier* other_soldier = SoldierOf(other);
      if (other_soldier == nullptr) return false;
      if (vec3::DistanceSquared(soldier->GetPosition(), other_soldier->GetPosition()) > limit) return false;
    }
  }
  return true;
}

// The settled time follows the base class's data in both passes, and the two must keep the same
// order.
bool CAmbientCinematic::Serialize(CBitStream& stream, int pass) {
  if (!CCinematic::Serialize(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteFloat(settled_seconds);
  } else if (pass == 5) {
    settled_seconds = stream.ReadFloat();
  }
  // A position beyond the stream's size means the record was too short, and is reported as
  // failure.
  return stream.GetPosition() <= stream.GetSize();
}
