/*
 * Fills, reads, saves and tests the record that describes a group order. InitOrderParams gives the
 * defaults, ReadOrderParam then overwrites single fields from script text, and ResolveOrderArea
 * copies a level box into the matrix and raises hasArea. AreaContains relies on that flag before
 * it trusts the matrix. Serialize uses one field list for both directions, so writing and reading
 * cannot drift apart in order.
 */
#include "script/npc/order_params.h"

#include <cstdio>

#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "script/behaviour_params.h"
#include "script/level_triggers.h"
#include "script/script_manager.h"

std::string DescribeOrder(uint32_t group, const COrderParams& order) {
  // The longest line takes 106 characters: 101 with both decimal numbers at ten digits, and 5 for
  // " area".
  char line[192];
  std::snprintf(line, sizeof line, "group 0x%08X kind %u move %u idle 0x%08X path 0x%08X idle path 0x%08X%s", group,
                order.orderKind, order.moveType, order.idle, order.path, order.idlePath,
                order.hasArea != 0 ? " area" : "");
  return line;
}

COrderParams::COrderParams() {
  // Set here because InitOrderParams leaves the half extents as they are.
  areaHalfExtents = Vector3{0.0f, 0.0f, 0.0f};
  InitOrderParams(*this);
}

void InitOrderParams(COrderParams& record) {
  // The matrix is written whenever the record is saved: an order without an
  // area saves zeros, not what the memory held before.
  record.areaTransform = Matrix44{};
  record.orderKind = order_kind::kHold;
  record.moveType = order_move::kSprint;
  record.selfPreservation = kOrderModeNormal;
  record.flee = 0;
  record.advance = kOrderModeNormal;
  record.engage = kOrderModeNormal;
  record.search = kOrderModeAimAtLast;
  record.idle = 0;
  record.orderName = 0;
  record.path = 0;
  record.hostileLocator = 0;
  record.followedEntity = 0;
  record.reserved2 = 0;
  record.reserved3 = 0;
  record.reserved4 = 0;
  record.idlePath = 0;
  record.hasArea = 0;
  record.useEmplacedWeapon = 0;
  record.goalsEnabled = 1;
}

bool COrderParams::AreaContains(const Vector3& point) const {
  if (hasArea == 0) return false;
  const float* centre = areaTransform.Row(3);
  // The offset from the box centre is projected on each axis in turn, which handles a turned box
  // without rotating the point.
  const float d[3] = {point.x - centre[0], point.y - centre[1], point.z - centre[2]};
  const float half[3] = {areaHalfExtents.x, areaHalfExtents.y, areaHalfExtents.z};
  for (int i = 0; i < 3; ++i) {
    const float* axis = areaTransform.Row(i);
    const float along = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
    // With a half extent of 2 along the first axis, an offset of 2.0 still counts as inside and
    // 2.5 does not. This holds as a distance only while the axis rows have unit length.
    if (along > half[i] || along < -half[i]) return false;
  }
  return true;
}

bool COrderParams::Serialize(CBitStream& stream, int direction) {
  // An unknown direction counts as success, with neither the stream nor the record touched.
  if (direction != 0 && direction != 1) return true;
  const bool write = direction == 0;
  if (!write) {
    // The compare comes before the subtraction because the numbers are unsigned: a position past
    // the end would wrap to a huge count instead of 0.
    const uint32_t left = stream.GetPosition() < stream.GetSize() ? stream.GetSize() - stream.GetPosition() : 0u;
    // The whole form is 512 + 96 + 512 + 3 = 1123 bits. Checking it once up front keeps a short
    // stream from leaving a half-read record.
    if (left < kSavedBits) {
      LOG_WARN(logcat::kScript, "order record: its saved form needs %u bits, %u are left; the record is not read",
               kSavedBits, left);
      return false;
    }
  }
  for (int row : {0, 3, 2, 1}) {
    if (write)
      stream.WriteFloat4(areaTransform.Row(row));
    else
      stream.ReadFloat4(areaTransform.Row(row));
  }
  for (float* f : {&areaHalfExtents.x, &areaHalfExtents.y, &areaHalfExtents.z}) {
    if (write)
      stream.WriteFloat(*f);
    else
      *f = stream.ReadFloat();
  }
  // The order of this list is the saved layout, and its length is the sixteen words counted in
  // kSavedBits. A new field has to change both, and older saves will no longer fit.
  uint32_t* words[] = {&orderKind, &moveType,       &selfPreservation, &flee,      &advance,   &engage,
                       &search,    &idle,           &orderName,        &path,      &hostileLocator,
                       &followedEntity, &reserved2, &reserved3,        &reserved4, &idlePath};
  for (uint32_t* word : words) {
    if (write)
      stream.WriteBits(*word, 32);
    else
      *word = stream.ReadBits(32);
  }
  // Each flag takes one bit, so any nonzero value comes back as 1.
  for (uint8_t* flag : {&hasArea, &useEmplacedWeapon, &goalsEnabled}) {
    if (write)
      stream.WriteBool(*flag != 0);
    else
      *flag = stream.ReadBool() ? 1 : 0;
  }
  return true;
}

bool ReadOrderMoveType(const char* value, uint32_t& move_type) {
  uint32_t word = 0;
  // The text is compared by hash, and word stays 0, matching none of the names, if nothing is read
  // into it.
  ReadParamValue(ParamKind::kHash, &word, 0, value);
  if (word == CrcStringConst("SlowEngage")) {
    move_type = order_move::kSlowEngage;
  } else if (word == CrcStringConst("SlowAdvance")) {
    move_type = order_move::kSlowAdvance;
  } else if (word == CrcStringConst("Sprint")) {
    move_type = order_move::kSprint;
  } else {
    return false;
  }
  return true;
}

bool ReadOrderParam(COrderParams& record, const char* key, const char* value) {
  static const ParamKey<COrderParams> kKeys[] = {
      {"SelfPreservation", ParamKind::kHash, BEHAVIOUR_PARAM(COrderParams, selfPreservation)},
      {"Flee", ParamKind::kHash, BEHAVIOUR_PARAM(COrderParams, flee)},
      {"Advance", ParamKind::kHash, BEHAVIOUR_PARAM(COrderParams, advance)},
      {"Engage", ParamKind::kHash, BEHAVIOUR_PARAM(COrderParams, engage)},
      {"Search", ParamKind::kHash, BEHAVIOUR_PARAM(COrderParams, search)},
      {"Idle", ParamKind::kHash, BEHAVIOUR_PARAM(COrderParams, idle)},
      {"HostileLocator", ParamKind::kHash, BEHAVIOUR_PARAM(COrderParams, hostileLocator)},
      {"Path", ParamKind::kHash, BEHAVIOUR_PARAM(COrderParams, path)},
      {"IdlePath", ParamKind::kHash, BEHAVIOUR_PARAM(COrderParams, idlePath)},
      {"UseEmplacedWeapon", ParamKind::kFlagOne, BEHAVIOUR_PARAM(COrderParams, useEmplacedWeapon)},
  };
  if (ReadParamTable(record, kKeys, key, value)) return true;
  if (!ParamKeyIs(key, "MoveType")) return false;
  // The result is dropped on purpose of the return below: "MoveType" counts as a handled key even
  // when its value names no movement type and the old one stays.
  if (value != nullptr) ReadOrderMoveType(value, record.moveType);
  return true;
}

bool ResolveOrderArea(COrderParams& record, uint32_t area_name) {
  // An area resolved earlier is kept in this case, as hasArea is not cleared.
  if (area_name == 0 || area_name == CrcStringConst("<None>")) return true;
  // The cast gives null both for an unknown name and for a trigger that is not a box, so one test
  // covers the two. It comes before the first write to the record.
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(area_name));
  if (box == nullptr) return false;
  for (int i = 0; i < 3; ++i) {
    const Vector3& axis = box->Axis(i);
    float* row = record.areaTransform.Row(i);
    row[0] = axis.x;
    row[1] = axis.y;
    row[2] = axis.z;
    // The fourth column is 0 for the axes and 1 for the centre, the usual form of an affine matrix
    // with its translation in the last row.
    row[3] = 0.0f;
  }
  float* centre = record.areaTransform.Row(3);
  centre[0] = box->Centre().x;
  centre[1] = box->Centre().y;
  centre[2] = box->Centre().z;
  centre[3] = 1.0f;
  // The box's own half size on axis 1 is not used; 3.0 is a half extent, so the area reaches 3
  // units each way along that axis.
  record.areaHalfExtents = Vector3{box->HalfSize(0), 3.0f, box->HalfSize(2)};
  record.hasArea = 1;
  return true;
}
