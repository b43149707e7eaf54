/*
 * Saves, loads and copies the requests that ask a soldier for a clip, a walk or a peek. Each
 * Serialize lets the base request go first, writes its own fields in pass 4 and reads them back in
 * the same order in pass 5. Loading checks the bits left and reads plain fields into locals, which
 * are tested before the members are assigned. The write branch, the read branch and the word count
 * in the size check must therefore change together.
 */
#include "ai/actions/soldier_motion_requests.h"

#include <cmath>

#include "ai/ai_stream.h"
#include "cinematics/cinematic_library.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "characters/human.h"
#include "world/game_object.h"

namespace {

// A handle read from a save: a slot of the table or none.
bool HandleInRange(const CAIActionHandle& handle) { return handle.slot >= -1 && handle.slot < 128; }

}  // namespace

bool CAISoldierAnimActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(weapon_clip), 32);
    stream.WriteFloat(time_scale);
    WritePoint(stream, facing);
    stream.WriteBits(static_cast<uint32_t>(start_pose), 32);
    stream.WriteBits(static_cast<uint32_t>(end_pose), 32);
    stream.WriteBits(action_clip, 32);
    stream.WriteBits(anim_set_entry, 32);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // Ten words: the facing takes three and the other seven fields one each. A stream that is too
    // short fails before any of them is read.
    if (StreamBitsLeft(stream) < 10 * 32) return false;
    const int32_t clip = static_cast<int32_t>(stream.ReadBits(32));
    const float scale = stream.ReadFloat();
    const Vector3 face = ReadPoint(stream);
    const int32_t start = static_cast<int32_t>(stream.ReadBits(32));
    const int32_t end = static_cast<int32_t>(stream.ReadBits(32));
    const uint32_t action = stream.ReadBits(32);
    const uint32_t entry_id = stream.ReadBits(32);
    const uint32_t read_options = stream.ReadBits(32);
    // A NaN or infinite scale or facing refuses the load while the members of this class are still
    // as they were.
    if (!std::isfinite(scale) || !vec3::IsFinite(face)) return false;
    weapon_clip = clip;
    time_scale = scale;
    facing = face;
    start_pose = start;
    end_pose = end;
    action_clip = action;
    // Unknown option bits are dropped here, not refused: 0xF is kept as 0x7.
    options = read_options & (kNoTurn | kBlendIn | kBlendOut);
    // The set comes back from the library entry; an entry that is gone
    // leaves no set.
    anim_set_entry = 0;
    anim_set = 0;
    if (entry_id != 0) {
      if (const CCinematicLibraryEntry* entry = CCinematicLibrary::Find(entry_id)) {
        anim_set_entry = entry_id;
        auto* human = dynamic_cast<CHuman*>(owner_unit);
        // A civilian human gets the entry's civilian set; any other owner, one that is no CHuman
        // included, gets the soldier set.
        anim_set = human != nullptr && human->AsCivilianHuman() != nullptr ? entry->civilian_set : entry->soldier_set;
      }
    }
  }
  return true;
}

// Optional arguments come as pointers, and null leaves the member at its default. A given waypoint
// list or parameter also sets its option bit, so even an empty list makes this a waypoint walk.
CAISoldierPathActionRequest::CAISoldierPathActionRequest(
    const CAIActor* owner, const Vector3& destination, const Vector3& facing, int32_t locomotion,
    int32_t arrival_pose, uint32_t no_direct, const CAIActionHandle* given_wait, const CList<Vector3>* given_points,
    uint32_t team_obstacles, uint32_t cross_kinds, uint32_t prefer_flagged, uint32_t waypoint_legs,
    uint32_t no_way_ahead, uint32_t straighten, const float* given_parameter, float start_delay)
    : CAIActionRequest(owner),
      destination(destination),
      facing(facing),
      locomotion(locomotion),
      arrival_pose(arrival_pose),
      start_delay(start_delay) {
  if (given_wait != nullptr) wait_for = *given_wait;
  if (given_points != nullptr) {
    options |= kWaypoints;
    for (const Vector3& point : *given_points) waypoints.PushBack(point);
  }
  // An argument of 3 sets the option and an argument of 2 does not, because only bit 0 is tested.
  if ((no_direct & 1) != 0) options |= kNoDirect;
  if ((team_obstacles & 1) != 0) options |= kTeamObstacles;
  if ((cross_kinds & 1) != 0) options |= kCrossRegionKinds;
  if ((prefer_flagged & 1) != 0) options |= kPreferFlagged;
  if ((waypoint_legs & 1) != 0) options |= kWaypointLegs;
  if ((no_way_ahead & 1) != 0) options |= kNoWayAhead;
  if ((straighten & 1) != 0) options |= kStraighten;
  if (given_parameter != nullptr) {
    parameter = *given_parameter;
    options |= kHasParameter;
  }
  target.Reset();
}

// The copy constructor goes through this operator, so a member added to the class must be copied
// here too.
CAISoldierPathActionRequest& CAISoldierPathActionRequest::operator=(const CAISoldierPathActionRequest& other) {
  // Without this test a self-assignment would clear the waypoints and then copy from the emptied
  // list.
  if (this == &other) return *this;
  CAIActionRequest::operator=(other);
  destination = other.destination;
  waypoints.Clear();
  for (const Vector3& point : other.waypoints) waypoints.PushBack(point);
  facing = other.facing;
  locomotion = other.locomotion;
  arrival_pose = other.arrival_pose;
  wait_for = other.wait_for;
  parameter = other.parameter;
  start_delay = other.start_delay;
  target = other.target;
  options = other.options;
  return *this;
}

bool CAISoldierPathActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (!SerializeTripleList(pass, waypoints, stream)) return false;
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(wait_for.slot), 32);
    stream.WriteBits(wait_for.id, 32);
    WritePoint(stream, destination);
    WritePoint(stream, facing);
    stream.WriteBits(static_cast<uint32_t>(locomotion), 32);
    stream.WriteBits(static_cast<uint32_t>(arrival_pose), 32);
    stream.WriteFloat(parameter);
    stream.WriteFloat(start_delay);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // Thirteen words: two for the handle, three for each of the two points and one for each of the
    // five other fields.
    if (StreamBitsLeft(stream) < 13 * 32) return false;
    CAIActionHandle wait;
    wait.slot = static_cast<int32_t>(stream.ReadBits(32));
    wait.id = stream.ReadBits(32);
    const Vector3 dest = ReadPoint(stream);
    const Vector3 face = ReadPoint(stream);
    const int32_t mode = static_cast<int32_t>(stream.ReadBits(32));
    const int32_t pose = static_cast<int32_t>(stream.ReadBits(32));
    const float param = stream.ReadFloat();
    const float delay = stream.ReadFloat();
    const uint32_t read_options = stream.ReadBits(32);
    // Locomotion -1 is allowed because the path action replaces it, when it plans, with a mode the
    // soldier chooses. Option bits above 0x3FF refuse the request, unlike in the clip request,
    // which masks them.
    if (!HandleInRange(wait) || !vec3::IsFinite(dest) || !vec3::IsFinite(face) || !std::isfinite(param) ||
        !std::isfinite(delay) || (read_options & ~kAllOptions) != 0 || mode < -1) {
      LOG_ERROR("ai",
                "saved path request refused: a point or time is not finite, or the wait-for slot %d, "
                "locomotion mode %d or options %08X are out of range",
                wait.slot, mode, read_options);
      return false;
    }
    wait_for = wait;
    destination = dest;
    facing = face;
    locomotion = mode;
    arrival_pose = pose;
    parameter = param;
    start_delay = delay;
    options = read_options;
  }
  // Runs in every pass that gets this far, because the target also has work in passes other than 4
  // and 5.
  return target.Serialize(stream, pass);
}

bool CAISoldierPeekActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    WritePoint(stream, point);
  } else if (pass == 5) {
    // The point keeps its old value when the three words are missing or not finite.
    if (StreamBitsLeft(stream) < 3 * 32) return false;
    const Vector3 read = ReadPoint(stream);
    if (!vec3::IsFinite(read)) return false;
    point = read;
  }
  return true;
}
