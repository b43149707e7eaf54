/*
 * Builds the requests that carry the arguments of team and buddy-team orders, and moves them
 * through a save. Optional constructor arguments are copied in, mostly with a presence bit in the
 * options, so the action can tell a value that was given from a default. Serialize runs once per
 * pass: object references are written in pass 2 and read in pass 3, plain values are written in
 * pass 4 and read in pass 5. Reading must keep the order and widths of writing, and pass 5 checks
 * that enough bits are left before it reads a request's own values.
 */
#include "ai/actions/team_action_requests.h"

#include <bit>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_cell_id.h"
#include "ai/nav/nav_world.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/game_object.h"

bool CAITeamPreBoundActionRequest::Serialize(CBitStream& stream, int pass) {
  // The base request and the goal see every pass, not just 4 and 5, and a failure in either stops
  // before the index is touched.
  if (!CAIActionRequest::Serialize(stream, pass) || !goal.Serialize(stream, pass)) return false;
  if (pass == 4) stream.WriteBits(static_cast<uint32_t>(index), 32);
  if (pass == 5) {
    if (StreamBitsLeft(stream) < 32) return false;
    // The index is signed but travels as its 32 raw bits, so -1 is written as 0xFFFFFFFF and comes
    // back as -1.
    index = static_cast<int32_t>(stream.ReadBits(32));
  }
  return true;
}

CAITeamTakeCoverActionRequest::CAITeamTakeCoverActionRequest(const CAIActor* owner,
                                                             const Vector3* cover_point, bool option_a,
                                                             bool option_b)
    : CAIActionRequest(owner) {
  if (option_b) options |= kOptionB;
  if (option_a) options |= kOptionA;
  // With no cover point, the point keeps its default and kPointGiven stays clear, so the bit and
  // not the coordinates tells whether one was given.
  if (cover_point != nullptr) {
    point = *cover_point;
    options |= kPointGiven;
  }
}

bool CAITeamTakeCoverActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    WritePoint(stream, point);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // Three floats of the point and the options word: 4 * 32 = 128 bits.
    if (StreamBitsLeft(stream) < 128) return false;
    point = ReadPoint(stream);
    options = stream.ReadBits(32);
  }
  return true;
}

bool CAITeamTurnActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) WritePoint(stream, point);
  if (pass == 5) {
    // Only the three floats of the point are left to read, 3 * 32 = 96 bits.
    if (StreamBitsLeft(stream) < 96) return false;
    point = ReadPoint(stream);
  }
  return true;
}

CAITeamCoverWindowActionRequest::CAITeamCoverWindowActionRequest(const CAIActor* owner, const CAITarget& goal,
                                                                 const CAIPositionRecord& record,
                                                                 bool option_a, bool option_b)
    : CAIActionRequest(owner), goal(goal), record(record) {
  if (option_b) options |= kOptionB;
  if (option_a) options |= kOptionA;
  // A goal that is local makes the whole request local; otherwise the flag keeps its default.
  if (goal.IsLocal()) local = true;
}

bool CAITeamCoverWindowActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass) || !goal.Serialize(stream, pass) || !record.Serialize(stream, pass))
    return false;
  if (pass == 4) stream.WriteBits(options, 32);
  if (pass == 5) {
    if (StreamBitsLeft(stream) < 32) return false;
    const uint32_t read = stream.ReadBits(32);
    // The word is tested in a local first, so a bit other than the two options fails the load and
    // leaves the options as they were.
    if ((read & ~(kOptionA | kOptionB)) != 0) return false;
    options = read;
  }
  return true;
}

CAITeamAutoFireActionRequest::CAITeamAutoFireActionRequest(const CAIActor* owner, const CAITarget& goal,
                                                           uint32_t value1, uint32_t value2, uint32_t value3,
                                                           const Member* member_block, bool option0,
                                                           const Vector3* given_point, bool option2,
                                                           bool option3)
    : CAIActionRequest(owner), goal(goal), value1(value1), value2(value2), value3(value3) {
  // The block must hold kMembers entries when it is given. No option bit records it, so without
  // one the members just keep their defaults.
  if (member_block != nullptr) {
    for (int i = 0; i < kMembers; ++i) members[i] = member_block[i];
  }
  if (option0) options |= kOption0;
  if (given_point != nullptr) {
    point = *given_point;
    options |= kPointGiven;
  }
  if (option2) options |= kOption2;
  if (option3) options |= kOption3;
}

bool CAITeamAutoFireActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass) || !goal.Serialize(stream, pass)) return false;
  // The units are references to objects and cross in passes 2 and 3, while their float values
  // cross in 4 and 5. Both go through the members in array order, which is what joins a unit to
  // its values again.
  switch (pass) {
    case 2:
      for (const Member& member : members) WriteObjectRef(stream, member.unit);
      break;
    case 3:
      for (Member& member : members) member.unit = ReadObjectRefAs<CGameObject>(stream);
      break;
    case 4:
      stream.WriteBits(value1, 32);
      stream.WriteBits(value2, 32);
      for (const Member& member : members) {
        for (float value : member.values) stream.WriteFloat(value);
      }
      WritePoint(stream, point);
      stream.WriteBits(options, 32);
      break;
    case 5:
      // Counted in words: value1 and value2, seven floats for each member, three for the point and
      // one for the options. A field added to pass 4 must be added to this sum too.
      if (StreamBitsLeft(stream) < (2 + kMembers * 7 + 3 + 1) * 32) return false;
      value1 = stream.ReadBits(32);
      value2 = stream.ReadBits(32);
      for (Member& member : members) {
        for (float& value : member.values) value = stream.ReadFloat();
      }
      point = ReadPoint(stream);
      options = stream.ReadBits(32);
      // This value is not in the stream, so a loaded request starts with zero here, whatever the
      // saved one held.
      value3 = 0;
      break;
    default:
      break;
  }
  return true;
}

CAITeamFireActionRequest::CAITeamFireActionRequest(const CAIActor* owner, const CAITarget& goal,
                                                   const Vector3* given_first, const uint32_t* given_value,
                                                   const CAIFormation* given_formation,
                                                   const Vector3* given_last, uint32_t value_e,
                                                   const CAIPositionRecord* given_records, uint32_t flag_bits)
    : CAIActionRequest(owner), goal(goal), value_e(value_e), options(flag_bits & kFlagBits) {
  // The caller's flag bits were masked with kFlagBits above, so the presence bits are set only
  // here and below, by the pointers that are really given.
  if (given_first != nullptr) {
    first_point = *given_first;
    options |= kFirstPointGiven;
  }
  if (given_value != nullptr) {
    value = *given_value;
    options |= kValueGiven;
  }
  if (given_formation != nullptr) {
    formation = *given_formation;
    options |= kFormationGiven;
  }
  if (given_last != nullptr) {
    last_point = *given_last;
    options |= kLastPointGiven;
  }
  // The array must hold kRecords entries. Unlike the other pointers it sets no presence bit, so
  // without it the records keep their defaults.
  if (given_records != nullptr) {
    for (int i = 0; i < kRecords; ++i) records[i] = given_records[i];
  }
}

bool CAITeamFireActionRequest::Serialize(CBitStream& stream, int pass) {
  // The formation and the records come before the plain values and the goal comes after them. This
  // order is the layout of the save, so it must stay the same for writing and reading.
  if (!CAIActionRequest::Serialize(stream, pass) || !formation.Serialize(stream, pass)) return false;
  for (CAIPositionRecord& record : records) {
    if (!record.Serialize(stream, pass)) return false;
  }
  if (pass == 4) {
    WritePoint(stream, first_point);
    stream.WriteBits(value, 32);
    WritePoint(stream, last_point);
    stream.WriteBits(value_e, 32);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // Two points of three floats, plus value, value_e and options: 3 + 1 + 3 + 1 + 1 = 9 words.
    if (StreamBitsLeft(stream) < 9 * 32) return false;
    first_point = ReadPoint(stream);
    value = stream.ReadBits(32);
    last_point = ReadPoint(stream);
    value_e = stream.ReadBits(32);
    options = stream.ReadBits(32);
    value_f = 0;
  }
  // What the members fire at is read again after a load.
  if (!goal.Serialize(stream, pass)) return false;
  // The target object is a reference, so it goes with passes 2 and 3, behind whatever the goal
  // writes in the same pass.
  if (pass == 2) WriteObjectRef(stream, target_object);
  if (pass == 3) target_object = ReadObjectRefAs<CGameObject>(stream);
  return true;
}

float CAITeamFireActionRequest::CornerDistance() const {
  // The value is kept as raw bits and read here as a float: 0x40A00000 gives 5.0. It is a bit
  // copy, not a conversion, so storing the integer 5 would give a tiny number. Without kValueGiven
  // the distance is 10.
  return (options & kValueGiven) != 0 ? std::bit_cast<float>(value) : 10.0f;
}

uint32_t CAITeamFireActionRequest::FireMode() const {
  // An explicit mode wins over the option bit: value_e 3 gives 3 even with bit 0x1 set. With
  // value_e 0, the bit chooses between 2 and 1.
  if (value_e != 0) return value_e;
  return (options & 0x1) != 0 ? 2 : 1;
}

CAITeamMoveFormationActionRequest::CAITeamMoveFormationActionRequest(const CAIActor* owner,
                                                                     const CAITarget& goal, uint32_t mode,
                                                                     const int32_t (&given_row)[kOptions],
                                                                     const CAIFormation* given_formation,
                                                                     const Vector3* facing, const uint32_t* code)
    : CAIActionRequest(owner), goal(goal), mode(mode) {
  // The whole row is kept as well as the flags made from it. The array reference in the signature
  // makes the compiler insist on exactly kOptions entries.
  for (int i = 0; i < kOptions; ++i) row[i] = given_row[i];
  // Row entry k is argument k + 4; the flag arguments and their bits.
  static constexpr struct {
    int entry;
    uint32_t bit;
  } kFlagEntries[] = {{0, kWaitForLeader}, {1, kMirror},        {3, 0x1},         {4, kNoDirectPath},
                      {5, kQuietInterrupt}, {6, kPlanOnly},     {8, kLeaderPeek}, {10, kSetupFacing},
                      {11, kTeamObstacles}, {12, kCrossRegions}, {14, kKeepClear}, {15, kKeepSlots},
                      {17, kPlanFlagB},     {18, kNoTeamMark}};
  // Only the lowest bit of an entry counts: row[4] = 1 sets kNoDirectPath, while row[4] = 2 sets
  // nothing. Entries missing from the table do not reach the flags.
  for (const auto& entry : kFlagEntries)
    if ((row[entry.entry] & 1) != 0) flags |= entry.bit;
  // This entry is a number and not a switch, so it is taken whole.
  order_code = row[kOrderCodeOption];
  // The formation is marked twice, by the bool and by kHasFormation; the two must agree, as a load
  // rebuilds the bool from the flag.
  if (given_formation != nullptr) {
    formation = *given_formation;
    formation_given = true;
    flags |= kHasFormation;
  }
  if (facing != nullptr) {
    facing_point = *facing;
    flags |= kHasFacingPoint;
  }
  if (code != nullptr) {
    facing_code = *code;
    flags |= kHasFacingCode;
  }
  // The handle slot of an order is for the order's own use.
  this->goal.handle_slot = nullptr;
  // An order that only plans is local whatever its goal is.
  if ((flags & kPlanOnly) != 0 || goal.IsLocal()) local = true;
}

bool CAITeamMoveFormationActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  // Here the formation goes ahead of the goal, the reverse of the stairs request; each class has
  // its own layout.
  if (!formation.Serialize(stream, pass)) return false;
  if (!goal.Serialize(stream, pass)) return false;
  if (pass == 4) {
    WritePoint(stream, facing_point);
    stream.WriteBits(facing_code, 32);
    stream.WriteBits(mode, 32);
    stream.WriteFloat(parameter);
    stream.WriteBits(static_cast<uint32_t>(order_code), 32);
    stream.WriteBits(flags, 32);
  } else if (pass == 5) {
    // Three floats of the facing point, then facing code, mode, parameter, order code and flags: 8
    // words.
    if (StreamBitsLeft(stream) < 8 * 32) return false;
    facing_point = ReadPoint(stream);
    facing_code = stream.ReadBits(32);
    const uint32_t kind = stream.ReadBits(32);
    // The mode is checked before it is stored: 9 is the last one accepted and 10 fails the load.
    if (kind > 9) return false;
    mode = kind;
    parameter = stream.ReadFloat();
    order_code = static_cast<int32_t>(stream.ReadBits(32));
    flags = stream.ReadBits(32);
    // The bool has no place of its own in the stream and is worked out from the flag that was just
    // read.
    formation_given = (flags & kHasFormation) != 0;
  }
  return true;
}

bool CAITeamClearAreaActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteMatrix(area.m);
    WritePoint(stream, point);
    WritePoint(stream, second_point);
    stream.WriteBool(second_given);
  } else if (pass == 5) {
    // Sixteen floats of the matrix and three for each of two points make 22 words; the last bit is
    // the bool, which is written as a single bit.
    if (StreamBitsLeft(stream) < 22 * 32 + 1) return false;
    stream.ReadMatrix(area.m);
    point = ReadPoint(stream);
    second_point = ReadPoint(stream);
    second_given = stream.ReadBool();
  }
  return true;
}

CAITeamShuffleActionRequest::CAITeamShuffleActionRequest(const CAIActor* owner, const Vector3& point_a,
                                                         const Vector3& facing_b, int32_t final_pose, bool skip_leg,
                                                         int32_t partner_slot, uint32_t partner_id, CNavCell* wall_a,
                                                         CNavCell* wall_b, bool wall_kind,
                                                         const Vector3& direction_d)
    : CAIActionRequest(owner),
      partner{partner_slot, partner_id},
      point_a(point_a),
      facing_b(facing_b),
      direction_d(direction_d),
      final_pose(final_pose),
      wall_a(wall_a),
      wall_b(wall_b) {
  // The two switches become option bits, so one word carries both through a save.
  if (skip_leg) options |= kSkipLeg;
  if (wall_kind) options |= kWallKind;
}

bool CAITeamShuffleActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    partner.Serialize(stream, 4);
    // The reader below goes through the same four points in the same order. The spare point keeps
    // its place here although the constructor does not set it.
    for (const Vector3* point : {&point_a, &facing_b, &spare_point, &direction_d}) WritePoint(stream, *point);
    stream.WriteBits(static_cast<uint32_t>(final_pose), 32);
    // The walls are nav cells and are saved by id, since a pointer means nothing in another run;
    // the load turns the id back into a cell.
    stream.WriteBits(NavCellId(wall_a), 32);
    stream.WriteBits(NavCellId(wall_b), 32);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // Two words for the partner handle, twelve for four points, and four for the pose, the two
    // walls and the options: 18 in all.
    if (StreamBitsLeft(stream) < 2 * 32 + 12 * 32 + 4 * 32) return false;
    partner.Serialize(stream, 5);
    for (Vector3* point : {&point_a, &facing_b, &spare_point, &direction_d}) *point = ReadPoint(stream);
    final_pose = static_cast<int32_t>(stream.ReadBits(32));
    // The second wall is read only when the first one succeeded, and a failure of either ends the
    // load before the options.
    if (!ReadNavCell(stream, wall_a) || !ReadNavCell(stream, wall_b)) return false;
    options = stream.ReadBits(32);
  }
  return true;
}

bool CAITeamReformActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  // Both shapes take part in every pass and come before the values, current shape first.
  if (!current_shape.Serialize(stream, pass) || !target_shape.Serialize(stream, pass)) return false;
  if (pass == 4) {
    WritePoint(stream, first_point);
    WritePoint(stream, facing_point);
    // The wall id sits between the facing point and the second point, and the reader has to take
    // it at the same place.
    stream.WriteBits(NavCellId(wall), 32);
    WritePoint(stream, second_point);
    stream.WriteBits(value, 32);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // Nine floats for three points, then the wall id, the value and the options: 12 words.
    if (StreamBitsLeft(stream) < 12 * 32) return false;
    first_point = ReadPoint(stream);
    facing_point = ReadPoint(stream);
    if (!ReadNavCell(stream, wall)) return false;
    second_point = ReadPoint(stream);
    value = stream.ReadBits(32);
    options = stream.ReadBits(32);
  }
  return true;
}

bool CAITeamAnimActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) stream.WriteBits(animation, 32);
  if (pass == 5) {
    // The animation is one 32-bit word, and a stream too short for it leaves the old number in
    // place.
    if (StreamBitsLeft(stream) < 32) return false;
    animation = stream.ReadBits(32);
  }
  return true;
}

CAIBuddyTeamMoveActionRequest::CAIBuddyTeamMoveActionRequest(const CAIActor* owner, const CAITarget& goal,
                                                             uint32_t value, bool option0, bool option1,
                                                             float parameter, bool option2)
    : CAIActionRequest(owner), goal(goal), value(value), parameter(parameter) {
  if (option0) options |= kOption0;
  if (option1) options |= kOption1;
  if (option2) options |= kOption2;
  // The goal decides whether the order is local; the three options have no say in it.
  if (goal.IsLocal()) local = true;
}

bool CAIBuddyTeamMoveActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass) || !goal.Serialize(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteBits(value, 32);
    stream.WriteFloat(parameter);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // Value, parameter and options are one word each, 3 * 32 = 96 bits.
    if (StreamBitsLeft(stream) < 96) return false;
    value = stream.ReadBits(32);
    parameter = stream.ReadFloat();
    options = stream.ReadBits(32);
  }
  return true;
}

CAITeamPickupActionRequest::CAITeamPickupActionRequest(const CAIActor* owner, const CAITarget& target,
                                                       uint32_t mode)
    : CAIActionRequest(owner), target(target), mode(mode & kDropMode) {
  // The mode was already cut down to kDropMode above, so other bits in the argument are dropped
  // without notice. Only the target decides whether the order is local.
  if (target.IsLocal()) local = true;
}

bool CAITeamPickupActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass) || !target.Serialize(stream, pass)) return false;
  if (pass == 4) stream.WriteBits(mode, 32);
  if (pass == 5) {
    if (StreamBitsLeft(stream) < 32) return false;
    mode = stream.ReadBits(32);
    // The constructor cannot produce any other bit, so one found in a save means the data does not
    // fit and the load fails.
    if ((mode & ~kDropMode) != 0) return false;
  }
  return true;
}

CAITeamCASEVACActionRequest::CAITeamCASEVACActionRequest(const CAIActor* owner, const CAITarget& target,
                                                         uint32_t drop_id)
    : CAIActionRequest(owner), target(target), drop_id(drop_id) {
  // The drop id does not matter here: a local target is enough to make the order local.
  if (target.IsLocal()) local = true;
}

bool CAITeamCASEVACActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass) || !target.Serialize(stream, pass)) return false;
  if (pass == 4) stream.WriteBits(drop_id, 32);
  if (pass == 5) {
    // The target has been read by now, so the drop id is the one word still needed.
    if (StreamBitsLeft(stream) < 32) return false;
    drop_id = stream.ReadBits(32);
  }
  return true;
}

CAIBuddyTeamSwapActionRequest::CAIBuddyTeamSwapActionRequest(const CAIActor* owner, uint32_t other,
                                                             uint32_t value, const CAITarget& goal)
    : CAIActionRequest(owner), other(other), value(value), goal(goal) {
  // As with the other goal-driven orders, a local goal makes the request local.
  if (goal.IsLocal()) local = true;
}

bool CAIBuddyTeamSwapActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass) || !goal.Serialize(stream, pass)) return false;
  if (pass == 4) {
    // The other actor is saved through the handle's own writer and not as a plain word, so the
    // reader must use the matching call.
    CActorHandle::Write(stream, other);
    stream.WriteBits(value, 32);
  }
  if (pass == 5) {
    // Cleared first, so a stream that ends here leaves no actor from before the load.
    other = 0;
    if (StreamBitsLeft(stream) < 1) return false;
    CActorHandle::Read(stream, other);
    // The size is checked again after the handle, because the first test only made sure of one
    // bit; the value needs 32 more.
    if (StreamBitsLeft(stream) < 32) return false;
    value = stream.ReadBits(32);
  }
  return true;
}

CAITeamGetLOSActionRequest::CAITeamGetLOSActionRequest(
    const CAIActor* owner, const CAITarget& goal, const Vector3 (&given_points)[kSlots],
    const CAIPositionRecord (&records)[kSlots], CGameObject* const* excluded, int excluded_count, bool option_a,
    const Vector3* look_point, bool option_b, const CAIFormation* given_formation, bool option_c, bool run_plan,
    bool option_d, bool option_e, bool mark_busy, bool keep_facing, bool orient)
    : CAIActionRequest(owner), goal(goal) {
  for (int slot = 0; slot < kSlots; ++slot) {
    // Point and record with the same index belong to the same slot. Both arrays are passed by
    // reference, so their length is fixed at kSlots.
    points[slot] = given_points[slot];
    slots[slot] = records[slot];
  }
  // A null list adds no units, whatever the count says. Units beyond kMaxUnits are left out, so
  // the array cannot overflow.
  for (int i = 0; excluded != nullptr && i < excluded_count && unit_count < kMaxUnits; ++i) {
    units[unit_count++] = excluded[i];
  }
  if (option_a) options |= kMemberOptionA;
  if (look_point != nullptr) {
    point = *look_point;
    // The look point is taken at the height of the team leader.
    CAIActor* actor = const_cast<CAIActor*>(owner);
    CAITeam* team = actor != nullptr ? actor->AsTeam() : nullptr;
    CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
    // Only the height changes: a look point (4, 0, 7) with the leader's body at height 12 becomes
    // (4, 12, 7). Without a team or a leader the given height stays.
    if (leader != nullptr) point.y = leader->GetBodyPosition().y;
    options |= kLookPoint;
  }
  if (option_b) options |= kMemberOptionB;
  // The formation is copied, and its bit tells a given formation from the default one.
  if (given_formation != nullptr) {
    formation = *given_formation;
    options |= kFormationGiven;
  }
  if (option_c) options |= kMemberOptionC;
  if (run_plan) options |= kRunPlan;
  if (option_d) options |= kMemberOptionD;
  if (option_e) options |= kMemberOptionE;
  if (mark_busy) options |= kMarkTeamBusy;
  if (keep_facing) options |= kKeepFacing;
  if (orient) options |= kOrientMembers;
}

bool CAITeamGetLOSActionRequest::IsExcluded(const CGameObject* unit) const {
  // The second bound keeps the search inside the array even if the count is larger than kMaxUnits.
  // Units are compared by address.
  for (int i = 0; i < unit_count && i < kMaxUnits; ++i) {
    if (units[i] == unit) return true;
  }
  return false;
}

bool CAITeamGetLOSActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  // The slot records and the formation come first in every pass, ahead of the unit list and the
  // goal.
  for (CAIPositionRecord& record : slots) {
    if (!record.Serialize(stream, pass)) return false;
  }
  if (!formation.Serialize(stream, pass)) return false;
  if (pass == 2) {
    // The count is forced into 0 to kMaxUnits before writing: -1 is saved as 0. The number written
    // therefore always matches the references that follow it.
    const int count = unit_count < 0 ? 0 : (unit_count > kMaxUnits ? kMaxUnits : unit_count);
    stream.WriteBits(static_cast<uint32_t>(count), 16);
    for (int i = 0; i < count; ++i) WriteObjectRef(stream, units[i]);
  } else if (pass == 3) {
    if (StreamBitsLeft(stream) < 16) return false;
    const uint32_t count = stream.ReadBits(16);
    // A count above kMaxUnits would run past the array. The second test asks for at least one bit
    // per reference, which refuses a count the rest of the stream could not hold.
    if (count > static_cast<uint32_t>(kMaxUnits) || StreamBitsLeft(stream) < count) return false;
    unit_count = static_cast<int>(count);
    for (int i = 0; i < unit_count; ++i) units[i] = ReadObjectRefAs<CGameObject>(stream);
    // Entries behind the loaded ones are cleared, so no pointer from before the load stays in the
    // array.
    for (int i = unit_count; i < kMaxUnits; ++i) units[i] = nullptr;
  }
  // The goal follows the unit list, so in passes 2 and 3 its own references come after those of
  // the units.
  if (!goal.Serialize(stream, pass)) return false;
  if (pass == 4) {
    for (const Vector3& slot_point : points) WritePoint(stream, slot_point);
    WritePoint(stream, point);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // One point for each slot and the look point, 96 bits apiece, and 32 bits of options.
    if (StreamBitsLeft(stream) < (kSlots + 1) * 96 + 32) return false;
    for (Vector3& slot_point : points) slot_point = ReadPoint(stream);
    point = ReadPoint(stream);
    options = stream.ReadBits(32);
    // A bit outside kKnownOptions fails the load.
    if ((options & ~kKnownOptions) != 0) return false;
  }
  return true;
}

CAITeamCoverPortalActionRequest::CAITeamCoverPortalActionRequest(const CAIActor* owner, const CAITarget& goal,
                                                                 bool gather)
    : CAIActionRequest(owner), goal(goal) {
  if (gather) options |= kGather;
  // The parameter has the same name as the member, so this-> is needed to reach the copy. The
  // caller's target is const and keeps its own slot.
  this->goal.handle_slot = nullptr;
  if (goal.IsLocal()) local = true;
}

bool CAITeamStackActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    WritePoint(stream, stack_point);
    WritePoint(stream, facing);
    // The cell is saved by its id and looked up again on loading.
    stream.WriteBits(NavCellId(cell), 32);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // Two points of three floats, the cell id and the options: 3 + 3 + 1 + 1 = 8 words.
    if (StreamBitsLeft(stream) < 8 * 32) return false;
    stack_point = ReadPoint(stream);
    facing = ReadPoint(stream);
    // A cell that cannot be read ends the load before the options are taken.
    if (!ReadNavCell(stream, cell)) return false;
    options = stream.ReadBits(32);
    if ((options & ~kKnownOptions) != 0) return false;
  }
  return true;
}

bool CAITeamCoverPortalActionRequest::Serialize(CBitStream& stream, int pass) {
  // The goal goes first in every pass; the options are the only value of this class's own.
  if (!CAIActionRequest::Serialize(stream, pass) || !goal.Serialize(stream, pass)) return false;
  if (pass == 4) stream.WriteBits(options, 32);
  if (pass == 5) {
    if (StreamBitsLeft(stream) < 32) return false;
    options = stream.ReadBits(32);
    if ((options & ~kKnownOptions) != 0) return false;
  }
  return true;
}

CAITeamClimbStairsActionRequest::CAITeamClimbStairsActionRequest(const CAIActor* owner, const CAITarget& goal,
                                                                 bool prepare, bool local_finishes,
                                                                 const CAIFormation* given, bool keep_formation)
    : CAIActionRequest(owner), goal(goal) {
  if (prepare) options |= kPrepare;
  if (local_finishes) options |= kLocalFinishes;
  if (keep_formation) options |= kKeepFormation;
  // The formation counts as given only through this pointer. keep_formation is a separate bit and
  // can be set without one.
  if (given != nullptr) {
    formation = *given;
    options |= kFormationGiven;
  }
  // Cleared in the request's own copy only, which the this-> picks out from the parameter of the
  // same name.
  this->goal.handle_slot = nullptr;
  if (goal.IsLocal()) local = true;
}

bool CAITeamClimbStairsActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass) || !goal.Serialize(stream, pass)) return false;
  // The formation comes after the goal and before the options, and a failure in it leaves the
  // options unread.
  if (!formation.Serialize(stream, pass)) return false;
  if (pass == 4) stream.WriteBits(options, 32);
  if (pass == 5) {
    if (StreamBitsLeft(stream) < 32) return false;
    options = stream.ReadBits(32);
    // Bits that this class does not know make the load fail rather than be carried along.
    if ((options & ~kKnownOptions) != 0) return false;
  }
  return true;
}
