/*
 * Builds the requests that start soldier, civilian, medic and vehicle actions, and moves them
 * through a bit stream in numbered passes. Each Serialize lets the base request go first and stops
 * if that fails. Object references are written in pass 2 and read in pass 3, while plain values
 * are written in pass 4 and read in pass 5 in the same order. The stream carries no field names,
 * so a field added, dropped or moved in one pass needs the same change in its partner.
 * Constructors turn optional pointer arguments into stored values, often with a flag that tells a
 * given value from a default.
 */
#include "ai/actions/soldier_action_requests.h"

#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"
#include "ai/ai_stream.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "ai/threat_list.h"
#include "cinematics/cinematic_definition.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "net/net_session.h"
#include "world/game_object.h"

namespace {

// Navigation cells are saved by id, with 0 standing for no cell.
uint32_t RequestCellId(const CNavCell* cell) { return cell != nullptr ? cell->Id() : 0; }

}  // namespace

namespace {

// One NaN or infinite component is enough to refuse the point.
bool FinitePoint(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The option bits a saved fire request may carry (0 to 29).
constexpr uint32_t kFireRequestFlagBits = 0x3FFFFFFFu;
// The values of a fire request in passes 4 / 5 after the linked action.
constexpr uint32_t kFireRequestValueBits = 30 * 32;

}  // namespace

bool CAISoldierFireActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  // The target has passes of its own and runs before the switch, so its data lies between that of
  // the base request and the fields below in whichever pass it writes.
  if (!target.Serialize(stream, pass)) return false;
  switch (pass) {
    case 2:
      WriteObjectRef(stream, target_object);
      return true;
    case 3:
      target_object = ReadObjectRefAs<CGameObject>(stream);
      return true;
    case 4:
      // From here down to the options is the layout pass 5 depends on: the linked handle first,
      // then 30 words of 32 bits. Small values such as the option flag also take a full word,
      // which keeps the size sum simple. A new field has to be added to kFireRequestValueBits as
      // well.
      team_action.Serialize(stream, 4);
      stream.WriteFloat(fire_duration);
      WritePoint(stream, aim_point);
      WritePoint(stream, stand_point);
      stream.WriteBits(RequestCellId(corner_cell), 32);
      WritePoint(stream, corner_point);
      stream.WriteFloat(sector_dot);
      stream.WriteBits(fire_mode, 32);
      WritePoint(stream, peek_point);
      stream.WriteBits(static_cast<uint32_t>(kind), 32);
      stream.WriteBits(option ? 1u : 0u, 32);
      stream.WriteBits(static_cast<uint32_t>(shots_left), 32);
      stream.WriteBits(single_shot, 32);
      stream.WriteFloat(steadiness);
      stream.WriteFloat(parameter);
      WritePoint(stream, formation_position);
      WritePoint(stream, formation_facing);
      stream.WriteBits(static_cast<uint32_t>(movement_state), 32);
      stream.WriteBits(options, 32);
      return true;
    case 5: {
      // The 64 bits are the linked handle and the rest the 30 values, 1024 bits together. The test
      // comes before the first read, so a short record is refused without using up part of it.
      if (StreamBitsLeft(stream) < 64 + kFireRequestValueBits) return false;
      // Everything goes into locals first, and the fields below the base and the target are
      // assigned only after the last check. A refused record therefore leaves those fields
      // unchanged, though the base request and the target have already been read.
      CAIActionHandle linked;
      linked.Serialize(stream, 5);
      const float duration = stream.ReadFloat();
      const Vector3 aim = ReadPoint(stream);
      const Vector3 stand = ReadPoint(stream);
      const uint32_t cell_id = stream.ReadBits(32);
      const Vector3 cover = ReadPoint(stream);
      const float sector = stream.ReadFloat();
      // Fields pair up by their place in the stream, not by the local's name: this word fills
      // fire_mode, and the local called mode, read after the peek point, fills kind.
      const uint32_t aim_kind = stream.ReadBits(32);
      const Vector3 peek = ReadPoint(stream);
      const int32_t mode = static_cast<int32_t>(stream.ReadBits(32));
      const uint32_t choice = stream.ReadBits(32);
      const int32_t shots = static_cast<int32_t>(stream.ReadBits(32));
      const uint32_t single = stream.ReadBits(32);
      const float steady = stream.ReadFloat();
      const float carried = stream.ReadFloat();
      const Vector3 start = ReadPoint(stream);
      const Vector3 facing = ReadPoint(stream);
      const int32_t pose = static_cast<int32_t>(stream.ReadBits(32));
      const uint32_t bits = stream.ReadBits(32);
      // A slot of -1 passes as a handle without a table slot; anything else must be within the
      // action manager's table.
      if (linked.slot < -1 || linked.slot >= CAIActionManager::kSlots) return false;
      if (!std::isfinite(duration) || !std::isfinite(sector) || !std::isfinite(steady) || !std::isfinite(carried))
        return false;
      if (!FinitePoint(aim) || !FinitePoint(stand) || !FinitePoint(cover) || !FinitePoint(peek) ||
          !FinitePoint(start) || !FinitePoint(facing))
        return false;
      // A shot count of -1 is accepted but nothing lower. The two switches must be exactly 0 or 1,
      // and an option word such as 0x40000000, which sets bit 30, refuses the whole request.
      if (shots < -1 || single > 1 || choice > 1 || (bits & ~kFireRequestFlagBits) != 0) return false;
      CNavCell* cell = nullptr;
      if (cell_id != 0) {
        cell = CNavWorld::FindCellById(CNavWorld::Get(), cell_id);
        // An id that no longer finds its cell fails the load instead of quietly becoming a request
        // without a corner.
        if (cell == nullptr) return false;
      }
      team_action = linked;
      fire_duration = duration;
      aim_point = aim;
      stand_point = stand;
      corner_cell = cell;
      corner_point = cover;
      sector_dot = sector;
      fire_mode = aim_kind;
      peek_point = peek;
      kind = mode;
      option = choice != 0;
      shots_left = shots;
      single_shot = single;
      // Out-of-range steadiness is pulled into 0 to 1 and not refused, so 1.3 loads as 1.0. NaN
      // would slip through both comparisons, but the finite test above has already stopped it.
      steadiness = steady < 0.0f ? 0.0f : (steady > 1.0f ? 1.0f : steady);
      parameter = carried;
      formation_position = start;
      formation_facing = facing;
      movement_state = pose;
      options = bits;
      // The two corner side fields are not stored on their own. They are rebuilt from the option
      // bits, so the bits must be right when the request is saved.
      corner_side_given = (bits & kEdgeSideGiven) != 0;
      corner_side = (bits & kEdgeSide) != 0;
      return true;
    }
    default:
      return true;
  }
}

CAISoldierSmartFireActionRequest::CAISoldierSmartFireActionRequest(
    const CAIActor* owner, const Vector3& aim_point, uint32_t value_a, const float* given_float,
    float float_b, uint32_t value_c, uint32_t value_d, const CAIThreatEntry* threat, uint32_t flag_bits)
    : CAIActionRequest(owner),
      aim_point(aim_point),
      value_a(value_a),
      float_b(float_b),
      value_c(value_c),
      value_d(value_d),
      options(flag_bits & kFlagBits) {
  // The caller's bits were masked with kFlagBits in the initialiser list; the bits that follow
  // from the arguments are added afterwards, where the mask can't remove them. Without the given
  // bit, a reader could not tell a passed float from the default one.
  if (given_float != nullptr) {
    optional_float = *given_float;
    options |= kFloatGiven;
  }
  if (value_d != 0) options |= kValueDSet;
  // The threat is remembered by its actor's net id and not by the entry's address, so the request
  // does not depend on how long the entry lives.
  if (threat != nullptr) threat_actor = CNetObjectIds::Get().NetIdOf(threat->TargetActor());
}

CAIActor* CAISoldierSmartFireActionRequest::ThreatActor() const {
  // The value with all bits set means that no threat was given, so it is answered before the id
  // table is asked.
  return threat_actor == 0xFFFFFFFFu ? nullptr : CNetObjectIds::Get().ActorOf(threat_actor);
}

// The entry is looked up afresh in the owner's threat list on each call. Expect null when no
// threat was given, when the owner has no unit or AI actor, or when the list has no entry for the
// target.
CAIThreatEntry* CAISoldierSmartFireActionRequest::FindThreat() const {
  CAIActor* target = ThreatActor();
  CAIActor* owner = owner_unit != nullptr ? owner_unit->GetAIActor() : nullptr;
  return target != nullptr && owner != nullptr ? owner->threat_list.FindEntryForActor(target) : nullptr;
}

bool CAISoldierSmartFireActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  switch (pass) {
    case 2:
      WriteObjectRef(stream, ThreatActor());
      break;
    case 3:
      // The loaded reference is turned into a net id at once, which keeps ThreatActor the one way
      // back to the actor.
      threat_actor = CNetObjectIds::Get().NetIdOf(ReadObjectRefAs<CAIActor>(stream));
      break;
    case 4:
      WritePoint(stream, aim_point);
      stream.WriteBits(value_a, 32);
      stream.WriteFloat(optional_float);
      stream.WriteFloat(float_b);
      stream.WriteBits(value_c, 32);
      stream.WriteBits(value_d, 32);
      stream.WriteBits(options, 32);
      break;
    case 5:
      // Nine words: three for the aim point and one each for the six values after it.
      if (StreamBitsLeft(stream) < 9 * 32) return false;
      aim_point = ReadPoint(stream);
      value_a = stream.ReadBits(32);
      optional_float = stream.ReadFloat();
      float_b = stream.ReadFloat();
      value_c = stream.ReadBits(32);
      value_d = stream.ReadBits(32);
      options = stream.ReadBits(32);
      break;
    default:
      break;
  }
  return true;
}

CAISoldierGetLOSActionRequest::CAISoldierGetLOSActionRequest(
    const CAIActor* owner, const Vector3& position, const Vector3* given_a, const Vector3& given_b,
    CAIActionHandle handle1, CGameObject* object, float given_object_float, const Vector3* given_c,
    const Vector3* given_d, uint32_t value, float parameter, const CAIActionHandle* given_handle2,
    uint32_t flag_bits)
    : CAIActionRequest(owner),
      position(position),
      handle1(handle1),
      object(object),
      value(value),
      parameter(parameter),
      options(flag_bits & kFlagBits) {
  // The second point is taken only together with the first, and a single bit covers both. Passing
  // the second without the first leaves the default in place, because the second is a plain
  // reference and can't show that it was left out.
  if (given_a != nullptr) {
    point_a = *given_a;
    point_b = given_b;
    options |= kPointAGiven;
  }
  // The float belongs to the object, so without an object the argument is ignored.
  if (object != nullptr) object_float = given_object_float;
  if (given_c != nullptr) {
    point_c = *given_c;
    options |= kPointCGiven;
  }
  if (given_d != nullptr) {
    point_d = *given_d;
    options |= kPointDGiven;
  }
  // No option bit records the second handle; a request made without it keeps the handle's default
  // value.
  if (given_handle2 != nullptr) handle2 = *given_handle2;
}

bool CAISoldierGetLOSActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  switch (pass) {
    case 2:
      WriteObjectRef(stream, object);
      break;
    case 3:
      object = ReadObjectRefAs<CGameObject>(stream);
      break;
    case 4:
      handle1.Serialize(stream, 4);
      handle2.Serialize(stream, 4);
      WritePoint(stream, position);
      WritePoint(stream, point_a);
      // The object's float sits between the first and second points in the stream. Pass 5 reads it
      // at the same place, so grouping the points together in one pass alone would shift all that
      // follows.
      stream.WriteFloat(object_float);
      WritePoint(stream, point_b);
      WritePoint(stream, point_c);
      WritePoint(stream, point_d);
      stream.WriteBits(value, 32);
      stream.WriteFloat(parameter);
      stream.WriteBits(options, 32);
      break;
    case 5:
      if (StreamBitsLeft(stream) < 4 * 32 + 16 * 32) return false;
      handle1.Serialize(stream, 5);
      handle2.Serialize(stream, 5);
      position = ReadPoint(stream);
      point_a = ReadPoint(stream);
      object_float = stream.ReadFloat();
      point_b = ReadPoint(stream);
      point_c = ReadPoint(stream);
      point_d = ReadPoint(stream);
      value = stream.ReadBits(32);
      parameter = stream.ReadFloat();
      options = stream.ReadBits(32);
      break;
    default:
      break;
  }
  return true;
}

CAISoldierMoveActionRequest::CAISoldierMoveActionRequest(const CAIActor* owner, const Vector3& facing,
                                                         const AIPointList& given_points, int32_t locomotion,
                                                         int32_t arrival_pose,
                                                         const CAIActionHandle* given_wait, uint8_t flag)
    : CAIActionRequest(owner),
      facing(facing),
      locomotion(locomotion),
      arrival_pose(arrival_pose),
      flag(flag) {
  // The route is copied with the helper that the assignment operator also uses, so the request
  // does not go on using the caller's list object.
  CopyPointList(points, given_points);
  if (given_wait != nullptr) wait_for = *given_wait;
}

CAISoldierMoveActionRequest& CAISoldierMoveActionRequest::operator=(
    const CAISoldierMoveActionRequest& other) {
  // Assigning a request to itself ends here, so CopyPointList never gets one list as both source
  // and target.
  if (this == &other) return *this;
  CAIActionRequest::operator=(other);
  CopyPointList(points, other.points);
  facing = other.facing;
  locomotion = other.locomotion;
  arrival_pose = other.arrival_pose;
  wait_for = other.wait_for;
  flag = other.flag;
  return *this;
}

bool CAISoldierMoveActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  // The route comes before the fixed fields in the stream, so the size test in pass 5 covers only
  // what is left after it.
  if (!SerializePointList(points, stream, pass)) return false;
  if (pass == 4) {
    wait_for.Serialize(stream, 4);
    stream.WriteBits(id, 32);
    stream.WriteBool(local);
    WritePoint(stream, facing);
    stream.WriteBits(static_cast<uint32_t>(locomotion), 32);
    stream.WriteBits(static_cast<uint32_t>(arrival_pose), 32);
    stream.WriteByte(flag);
  } else if (pass == 5) {
    // The sum is 64 bits for the handle, 33 for the id and the local flag, 160 for the facing,
    // locomotion and arrival pose, and 8 for the flag byte: 265 bits.
    if (StreamBitsLeft(stream) < 2 * 32 + 33 + 5 * 32 + 8) return false;
    wait_for.Serialize(stream, 5);
    id = stream.ReadBits(32);
    local = stream.ReadBool();
    facing = ReadPoint(stream);
    locomotion = static_cast<int32_t>(stream.ReadBits(32));
    arrival_pose = static_cast<int32_t>(stream.ReadBits(32));
    flag = stream.ReadByte();
  }
  return true;
}

CAISoldierClearAreaActionRequest::CAISoldierClearAreaActionRequest(const CAIActor* owner,
                                                                   const Vector3& given_point,
                                                                   const Matrix44& given_area,
                                                                   const Vector3* second)
    : CAITeamClearAreaActionRequest(owner) {
  point = given_point;
  area = given_area;
  // The second point is optional, and second_given tells a point that really was passed from the
  // default value.
  if (second != nullptr) {
    second_point = *second;
    second_given = true;
  }
}

CAISoldierWallHugActionRequest::CAISoldierWallHugActionRequest(
    const CAIActor* owner, const Vector3& destination, const Vector3& facing, CNavCell* element_b,
    float parameter, int32_t locomotion, int32_t arrival_pose, const AIPointList* given_route,
    const CAIActionHandle* given_wait, CNavCell* element_a, bool option0, bool option1,
    const uint8_t* given_byte, bool option4)
    : CAIActionRequest(owner),
      destination(destination),
      facing(facing),
      element_a(element_a),
      element_b(element_b),
      parameter(parameter),
      locomotion(locomotion),
      arrival_pose(arrival_pose) {
  // It is the pointer that counts, not the content: an empty route that was passed in still sets
  // kRouteGiven.
  if (given_route != nullptr) {
    CopyPointList(route, *given_route);
    options |= kRouteGiven;
  }
  if (given_wait != nullptr) wait_for = *given_wait;
  if (given_byte != nullptr) {
    byte = *given_byte;
    // The bit is needed because a given byte may itself be 0, which the value alone could not
    // show.
    options |= kByteGiven;
  }
  if (option0) options |= kOption0;
  if (option1) options |= kOption1;
  if (option4) options |= kOption4;
}

CAISoldierWallHugActionRequest& CAISoldierWallHugActionRequest::operator=(
    const CAISoldierWallHugActionRequest& other) {
  // Guards the route copy below against having the same list on both sides.
  if (this == &other) return *this;
  CAIActionRequest::operator=(other);
  destination = other.destination;
  facing = other.facing;
  element_a = other.element_a;
  element_b = other.element_b;
  parameter = other.parameter;
  locomotion = other.locomotion;
  arrival_pose = other.arrival_pose;
  CopyPointList(route, other.route);
  wait_for = other.wait_for;
  byte = other.byte;
  options = other.options;
  return *this;
}

bool CAISoldierWallHugActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (!SerializePointList(route, stream, pass)) return false;
  if (pass == 4) {
    wait_for.Serialize(stream, 4);
    WritePoint(stream, destination);
    WritePoint(stream, facing);
    stream.WriteBits(RequestCellId(element_a), 32);
    stream.WriteBits(RequestCellId(element_b), 32);
    stream.WriteFloat(parameter);
    stream.WriteBits(static_cast<uint32_t>(locomotion), 32);
    stream.WriteBits(static_cast<uint32_t>(arrival_pose), 32);
    // The byte takes a single bit in the stream, so any nonzero value comes back as 1.
    stream.WriteBool(byte != 0);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // Fourteen words and one bit: two words for the handle, six for the two points, two for the
    // cell ids, four for the parameter, locomotion, arrival pose and options, and the bit for the
    // byte.
    if (StreamBitsLeft(stream) < 14 * 32 + 1) return false;
    wait_for.Serialize(stream, 5);
    destination = ReadPoint(stream);
    facing = ReadPoint(stream);
    element_a = CNavWorld::FindCellById(CNavWorld::Get(), stream.ReadBits(32));
    element_b = CNavWorld::FindCellById(CNavWorld::Get(), stream.ReadBits(32));
    parameter = stream.ReadFloat();
    locomotion = static_cast<int32_t>(stream.ReadBits(32));
    arrival_pose = static_cast<int32_t>(stream.ReadBits(32));
    byte = stream.ReadBool() ? 1 : 0;
    options = stream.ReadBits(32);
  }
  return true;
}

CAISoldierLDMActionRequest& CAISoldierLDMActionRequest::operator=(const CAISoldierLDMActionRequest& other) {
  // An early return for self-assignment, again because of the point list copied at the end.
  if (this == &other) return *this;
  CAIActionRequest::operator=(other);
  destination = other.destination;
  range = other.range;
  engage = other.engage;
  through_points = other.through_points;
  CopyPointList(points, other.points);
  return *this;
}

bool CAISoldierLDMActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (!SerializePointList(points, stream, pass)) return false;
  if (pass == 4) {
    WritePoint(stream, destination);
    stream.WriteFloat(range);
    stream.WriteBool(engage);
    stream.WriteBool(through_points);
  } else if (pass == 5) {
    // The point list has been read by now; left are the destination and range as four words, and
    // two single-bit flags.
    if (StreamBitsLeft(stream) < 4 * 32 + 2) return false;
    destination = ReadPoint(stream);
    range = stream.ReadFloat();
    engage = stream.ReadBool();
    through_points = stream.ReadBool();
  }
  return true;
}

bool CAISoldierCASEVACActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteBool(inert);
    stream.WriteBool(keep_point);
    WritePoint(stream, destination);
    stream.WriteBits(run, 32);
    stream.WriteBits(drop_id, 32);
  } else if (pass == 5) {
    // Two flag bits, then three words for the destination and one each for run and drop_id, 162
    // bits in all.
    if (StreamBitsLeft(stream) < 2 + 5 * 32) return false;
    inert = stream.ReadBool();
    keep_point = stream.ReadBool();
    destination = ReadPoint(stream);
    run = stream.ReadBits(32);
    drop_id = stream.ReadBits(32);
  }
  return true;
}

bool CAISoldierActivateObjectRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    WritePoint(stream, point);
    // The casts carry a negative id through the unsigned stream: -1 is written as 0xFFFFFFFF and
    // read back as -1.
    stream.WriteBits(static_cast<uint32_t>(script_id), 32);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 4 * 32) return false;
    point = ReadPoint(stream);
    script_id = static_cast<int32_t>(stream.ReadBits(32));
  }
  return true;
}

bool CAISoldierEquipStationaryActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteBits(weapon, 32);
    stream.WriteBool(flag);
  } else if (pass == 5) {
    // One word for the weapon and one bit for the flag. Both are left alone when the stream is too
    // short.
    if (StreamBitsLeft(stream) < 33) return false;
    weapon = stream.ReadBits(32);
    flag = stream.ReadBool();
  }
  return true;
}

bool CAISoldierPickupActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  switch (pass) {
    case 2:
      // The object goes through the reference passes and the mode through the value passes, so a
      // loaded request is complete only after both 3 and 5 have run.
      WriteObjectRef(stream, object);
      break;
    case 3:
      object = ReadObjectRefAs<CGameObject>(stream);
      break;
    case 4:
      stream.WriteBits(mode, 32);
      break;
    case 5:
      if (StreamBitsLeft(stream) < 32) return false;
      mode = stream.ReadBits(32);
      break;
    default:
      break;
  }
  return true;
}

bool CAIMedicCASEVACActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) stream.WriteBits(value, 32);
  if (pass == 5) {
    // The size is tested before the read, so a short stream keeps the old value and reports
    // failure.
    if (StreamBitsLeft(stream) < 32) return false;
    value = stream.ReadBits(32);
  }
  return true;
}

bool CAIMedicTreatActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  switch (pass) {
    case 2:
      WriteObjectRef(stream, patient);
      break;
    case 3:
      // The patient is restored in the reference pass, apart from the point; the 96 bits tested in
      // pass 5 are just the point's three floats.
      patient = ReadObjectRefAs<CGameObject>(stream);
      break;
    case 4:
      WritePoint(stream, point_a);
      break;
    case 5:
      if (StreamBitsLeft(stream) < 96) return false;
      point_a = ReadPoint(stream);
      break;
    default:
      break;
  }
  return true;
}

CAICivilianSelfPreservationActionRequest::CAICivilianSelfPreservationActionRequest(
    const CAIActor* owner, const Vector3* given_threat, const Vector3* given_b)
    : CAIActionRequest(owner) {
  // The threat point decides for both. A second vector passed without it is dropped, and
  // points_given then stays as it was by default. The console command passes either both or
  // neither.
  if (given_threat != nullptr) {
    points_given = true;
    threat_point = *given_threat;
    if (given_b != nullptr) point_b = *given_b;
  }
}

bool CAICivilianSelfPreservationActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    // Both points are written even when none were given, so the record has a fixed size of 193
    // bits and pass 5 needs no branch on the flag.
    stream.WriteBool(points_given);
    WritePoint(stream, threat_point);
    WritePoint(stream, point_b);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 1 + 6 * 32) return false;
    points_given = stream.ReadBool();
    threat_point = ReadPoint(stream);
    point_b = ReadPoint(stream);
  }
  return true;
}

bool CAICivilianSorrowActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    WritePoint(stream, point);
    // AI.Queue passes -1 here when no time is typed, so a negative duration is an ordinary value
    // and must survive saving and loading.
    stream.WriteFloat(duration);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 4 * 32) return false;
    point = ReadPoint(stream);
    duration = stream.ReadFloat();
  }
  return true;
}

CAICivilianFollowActionRequest::CAICivilianFollowActionRequest(const CAIActor* owner, const CGameObject* followed,
                                                               float distance, bool open_ground, uint32_t value)
    : CAIActionRequest(owner),
      followed_unit(followed != nullptr ? CSerializable::GetId(followed) : 0),
      follow_distance(distance),
      open_ground(open_ground),
      script_value(value) {}

CGameObject* CAICivilianFollowActionRequest::FollowedUnit() const {
  // The id is resolved on each call. The result is null when nothing has that id any more or when
  // the object found is not a game object, so callers must test it each time.
  return followed_unit != 0 ? dynamic_cast<CGameObject*>(CSerializable::FindById(followed_unit)) : nullptr;
}

bool CAICivilianFollowActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 2) {
    WriteObjectRef(stream, FollowedUnit());
  } else if (pass == 3) {
    const CGameObject* unit = ReadObjectRefAs<CGameObject>(stream);
    // The id is taken anew from the object the reference leads to, and a reference that leads
    // nowhere becomes 0, which FollowedUnit answers with null.
    followed_unit = unit != nullptr ? CSerializable::GetId(unit) : 0;
  } else if (pass == 4) {
    stream.WriteFloat(follow_distance);
    stream.WriteBool(open_ground);
    stream.WriteBits(script_value, 32);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 32 + 1 + 32) return false;
    const float distance = stream.ReadFloat();
    // The distance is checked in a local before the first assignment, so an infinite or NaN value
    // leaves all three fields unchanged.
    if (!std::isfinite(distance)) return false;
    follow_distance = distance;
    open_ground = stream.ReadBool();
    script_value = stream.ReadBits(32);
  }
  return true;
}

bool CAICivilianThrowActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  // The target is the one thing this request adds to the base, so the value passes 4 and 5 have
  // nothing of their own to move.
  if (pass == 2) WriteObjectRef(stream, target);
  if (pass == 3) target = ReadObjectRefAs<CGameObject>(stream);
  return true;
}

bool CAIVehiclePathActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) WritePoint(stream, destination);
  if (pass == 5) {
    // Three floats of 32 bits make up the destination, which keeps its old value when fewer bits
    // are left.
    if (StreamBitsLeft(stream) < 96) return false;
    destination = ReadPoint(stream);
  }
  return true;
}

CAIVehiclePointFireActionRequest::CAIVehiclePointFireActionRequest(const CAIActor* owner,
                                                                   const Vector3& aim_point, uint32_t value1,
                                                                   uint32_t value2, const float* floats4,
                                                                   const float* given_float5, bool flag1,
                                                                   bool flag2)
    : CAIActionRequest(owner),
      aim_point(aim_point),
      value1(value1),
      value2(value2),
      flag1(flag1),
      flag2(flag2) {
  if (floats4 != nullptr) {
    // Four floats are read from the pointer, so the caller's array must hold at least that many. A
    // null pointer leaves the member's defaults.
    for (int i = 0; i < 4; ++i) floats[i] = floats4[i];
  }
  if (given_float5 != nullptr) {
    float5 = *given_float5;
    // The flag travels with the value, so a fifth float given as 0 still differs from one not
    // given.
    float5_given = true;
  }
}

bool CAIVehiclePointFireActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    WritePoint(stream, aim_point);
    // Only the low byte of value1 is stored: 300 comes back as 44. Pass 5 must read the same 8
    // bits, or each later field would be out of step.
    stream.WriteBits(value1 & 0xFF, 8);
    stream.WriteBits(value2, 32);
    for (float value : floats) stream.WriteFloat(value);
    stream.WriteFloat(float5);
    stream.WriteBool(float5_given);
    stream.WriteBool(flag1);
    stream.WriteBool(flag2);
  } else if (pass == 5) {
    // The 299 bits are three words for the aim point, the 8-bit value, six words for value2 and
    // the five floats, and three flags.
    if (StreamBitsLeft(stream) < 3 * 32 + 8 + 6 * 32 + 3) return false;
    aim_point = ReadPoint(stream);
    value1 = stream.ReadBits(8);
    value2 = stream.ReadBits(32);
    for (float& value : floats) value = stream.ReadFloat();
    float5 = stream.ReadFloat();
    float5_given = stream.ReadBool();
    flag1 = stream.ReadBool();
    flag2 = stream.ReadBool();
  }
  return true;
}

CAISoldierEnterExitVehicleActionRequest::CAISoldierEnterExitVehicleActionRequest(
    const CAIActor* owner, uint32_t vehicle, uint32_t seat, uint32_t cinematic, int32_t locomotion, bool enter,
    uint32_t trigger, uint32_t group, bool immediate)
    : CAIActionRequest(owner),
      vehicle(vehicle),
      seat(seat),
      locomotion(locomotion),
      cinematic(cinematic),
      enter(enter),
      trigger(trigger),
      group(group),
      immediate(immediate) {}

bool CAISoldierEnterExitVehicleActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteBits(vehicle, 32);
    stream.WriteBits(seat, 32);
    stream.WriteBits(static_cast<uint32_t>(locomotion), 32);
    stream.WriteBits(cinematic, 32);
    stream.WriteBool(enter);
    stream.WriteBits(trigger, 32);
    stream.WriteBits(group, 32);
    stream.WriteBool(immediate);
  } else if (pass == 5) {
    // Six words and two flag bits, 194 in all; the flags lie between and after the words, so the
    // reads must keep to the written order.
    if (StreamBitsLeft(stream) < 6 * 32 + 2) return false;
    vehicle = stream.ReadBits(32);
    seat = stream.ReadBits(32);
    locomotion = static_cast<int32_t>(stream.ReadBits(32));
    // The cinematic id waits in a local until the other fields are read, since whether it is
    // stored depends on the library lookup at the end. A failed lookup does not fail the load.
    const uint32_t entry = stream.ReadBits(32);
    enter = stream.ReadBool();
    trigger = stream.ReadBits(32);
    group = stream.ReadBits(32);
    immediate = stream.ReadBool();
    // The definition comes back through the library; one that is gone
    // leaves none (the action then plays without its sets).
    cinematic = entry != 0 && CCinematicLibrary::Find(entry) != nullptr ? entry : 0;
  }
  return true;
}
