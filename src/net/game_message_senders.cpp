// The senders of the game-message kinds: each fills a record of its kind
// from its arguments and appends it to the program's session's outgoing
// block with the appender of its size.
#include <cstring>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "net/game_message_kinds.h"
#include "net/game_messages.h"
#include "net/game_order_messages.h"
#include "net/net_object_ids.h"
#include "net/net_session.h"
#include "net/wire_bytes.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {
// Network id of an actor, 0xFFFFFFFF for one without an id and for null.
uint32_t IdOf(const CAIActor* actor) { return CNetObjectIds::Get().NetIdOf(actor); }
// The same, but 0 for null.
uint32_t IdOrZero(const CAIActor* actor) { return actor != nullptr ? IdOf(actor) : 0; }

// The AI soldier of a unit, or null.
const CAIActor* SoldierOf(const CGameObject* unit) {
  // Null comes back in three cases: no unit, a unit without an AI actor, or an actor that is no
  // soldier.
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? actor->AsSoldier() : nullptr;
}

// Writes 12 bytes, so the next field of a record starts at offset + 12.
void PutVector(uint8_t* at, const Vector3& v) {
  wire::PutF32(at, v.x);
  wire::PutF32(at + 4, v.y);
  wire::PutF32(at + 8, v.z);
}

// A record of the kind's size, zeroed, with its kind byte.
template <size_t N>
struct Record {
  // Zeroing matters where a sender leaves fields unwritten, as the posse move does without a
  // destination. N must equal the kind's size in the kKinds table, because RecordsWalkExactly
  // steps by that table; the compiler does not compare the two.
  uint8_t bytes[N] = {};
  explicit Record(uint8_t kind) { bytes[0] = kind; }
  uint8_t* at(size_t offset) { return bytes + offset; }
};

// Goes through IdOf, so a null actor travels as 0xFFFFFFFF and not as 0.
bool SendActorRecord(uint8_t kind, CAIActor* actor) {
  Record<5> r(kind);
  wire::PutU32(r.at(1), IdOf(actor));
  return QueueGameMessage5(r.bytes);
}

// Same 5-byte layout as SendActorRecord, but the value goes out as given, with no id lookup.
bool SendWordRecord(uint8_t kind, uint32_t value) {
  Record<5> r(kind);
  wire::PutU32(r.at(1), value);
  return QueueGameMessage5(r.bytes);
}
}  // namespace

CNetGameMessages& CNetGameMessages::Get() {
  // Constructed on the first call and shared by all callers from then on.
  static CNetGameMessages messages;
  return messages;
}

bool QueueGameMessage(const uint8_t* record, size_t size) {
  return CNetSession::Get().QueueGameMessage(record, size);
}
// The number in these names is the record size in bytes, not the kind: kind 5 is 9 bytes long and
// goes through QueueGameMessage9. The pointer must reach at least that many bytes.
bool QueueGameMessage5(const uint8_t* record) { return QueueGameMessage(record, 5); }
bool QueueGameMessage6(const uint8_t* record) { return QueueGameMessage(record, 6); }
bool QueueGameMessage9(const uint8_t* record) { return QueueGameMessage(record, 9); }
// The void variants drop the session's answer, so their callers cannot tell whether the record was
// taken.
void QueueGameMessage10(const uint8_t* record) { QueueGameMessage(record, 10); }
bool QueueGameMessage13(const uint8_t* record) { return QueueGameMessage(record, 13); }
bool QueueGameMessage17(const uint8_t* record) { return QueueGameMessage(record, 17); }
void QueueGameMessage19(const uint8_t* record) { QueueGameMessage(record, 19); }
void QueueGameMessage21(const uint8_t* record) { QueueGameMessage(record, 21); }
void QueueGameMessage29(const uint8_t* record) { QueueGameMessage(record, 29); }
void QueueGameMessage34(const uint8_t* record) { QueueGameMessage(record, 34); }
void QueueGameMessage37(const uint8_t* record) { QueueGameMessage(record, 37); }
bool QueueGameMessage41(const uint8_t* record) { return QueueGameMessage(record, 41); }
bool QueueGameMessage45(const uint8_t* record) { return QueueGameMessage(record, 45); }
void QueueGameMessage46(const uint8_t* record) { QueueGameMessage(record, 46); }
void QueueGameMessage50(const uint8_t* record) { QueueGameMessage(record, 50); }
bool QueueGameMessage62(const uint8_t* record) { return QueueGameMessage(record, 62); }
bool QueueGameMessage186(const uint8_t* record) { return QueueGameMessage(record, 186); }

bool SendGameMessage1(const Vector3& camera_direction, const Vector3& facing, CAIActor* giver,
                      uint32_t team_hash, uint32_t move_mode, int32_t buddy, const Vector3& destination,
                      bool facing_chosen, bool special, CAIActor* target, uint32_t special_index) {
  Record<62> r(kMsgTeamMove);
  // The camera direction is flattened to the ground plane but not normalised again: (0, -0.6, 0.8)
  // is sent as (0, 0, 0.8), with length 0.8.
  PutVector(r.at(1), Vector3{camera_direction.x, 0.0f, camera_direction.z});
  PutVector(r.at(13), facing);
  PutVector(r.at(25), destination);
  wire::PutU32(r.at(37), team_hash);
  wire::PutU32(r.at(41), move_mode);
  wire::PutI32(r.at(45), buddy);
  wire::PutU32(r.at(49), special_index);
  // Bit 0 is facing_chosen and bit 1 is special, so both together give 3.
  r.bytes[53] = static_cast<uint8_t>((facing_chosen ? 1 : 0) | (special ? 2 : 0));
  // For giver and target, 0 means none was passed, while 0xFFFFFFFF means an actor without a
  // network id.
  wire::PutU32(r.at(54), IdOrZero(giver));
  wire::PutU32(r.at(58), IdOrZero(target));
  return QueueGameMessage62(r.bytes);
}

bool SendGameMessage2(const FireOrderRequest& request) {
  Record<186> r(kMsgFireOrder);
  wire::PutI32(r.at(1), request.buddy);
  wire::PutU32(r.at(5), request.word);
  // A handle that resolves to null gives 0xFFFFFFFF here, unlike the unit in the next field, which
  // gives 0 when absent.
  wire::PutU32(r.at(9), IdOf(CActorHandle::Resolve(request.team_handle)));
  wire::PutU32(r.at(13), IdOrZero(request.unit != nullptr ? request.unit->GetAIActor() : nullptr));
  // A core is named by its entity id, not by a network id as the actors above are.
  wire::PutU32(r.at(17), request.station_core != nullptr ? request.station_core->entity_id : 0);
  wire::PutU32(r.at(21), request.suppress);
  r.bytes[25] = request.suppress_marking;
  for (int i = 0; i < FireOrderRequest::kTargets; ++i) {
    const FireTargetEntry& entry = request.targets[i];
    // Entries start at 26, 58, 90, 122 and 154, and the fifth ends at 186, the record's end. A
    // larger kTargets would write past the record, and the 32-byte stride is also built into
    // RecordHasNonFiniteFloat.
    uint8_t* at = r.at(26 + 32 * static_cast<size_t>(i));
    // A target that is not a soldier is sent with id 0, but its position, direction and word still
    // go out.
    wire::PutU32(at, IdOrZero(SoldierOf(entry.unit)));
    PutVector(at + 4, entry.position);
    PutVector(at + 16, entry.direction);
    wire::PutU32(at + 28, entry.word);
  }
  return QueueGameMessage186(r.bytes);
}

void SendGameMessage3(uint32_t word, const uint32_t words[10], bool flag) {
  Record<46> r(kMsgSkipped3);
  wire::PutU32(r.at(1), word);
  // The ten words take bytes 5 to 44, just before the flag at 45. A null array sends ten zeros.
  for (int i = 0; i < 10; ++i)
    wire::PutU32(r.at(5 + 4 * static_cast<size_t>(i)), words != nullptr ? words[i] : 0);
  r.bytes[45] = flag ? 1 : 0;
  QueueGameMessage46(r.bytes);
}

bool SendGameMessage5(uint32_t team_hash, int32_t buddy) {
  Record<9> r(kMsgTeamTakeCover);
  wire::PutU32(r.at(1), team_hash);
  // Signed, so a negative buddy keeps its value: -1 travels as four 0xFF bytes.
  wire::PutI32(r.at(5), buddy);
  return QueueGameMessage9(r.bytes);
}

bool SendGameMessage6(uint32_t team_hash, int32_t buddy, CAIActor* soldier) {
  Record<13> r(kMsgTeamCancel);
  wire::PutU32(r.at(1), team_hash);
  wire::PutI32(r.at(5), buddy);
  // The soldier is optional, and 0 stands for none.
  wire::PutU32(r.at(9), IdOrZero(soldier));
  return QueueGameMessage13(r.bytes);
}

void SendGameMessage7(CAIActor* actor, uint32_t value, const Vector3& point) {
  Record<21> r(kMsgPing);
  wire::PutU32(r.at(1), IdOf(actor));
  wire::PutU32(r.at(5), value);
  // The point fills bytes 9 to 20, the run that RecordHasNonFiniteFloat tests for this kind.
  PutVector(r.at(9), point);
  QueueGameMessage21(r.bytes);
}

void SendGameMessage8(uint32_t team_hash, uint32_t thrower_slot, const Vector3& release,
                      const Vector3& velocity, const Vector3& target, bool standard_release,
                      int32_t release_side, int32_t grenade_type) {
  Record<50> r(kMsgGrenadeThrow);
  wire::PutU32(r.at(1), team_hash);
  wire::PutU32(r.at(5), thrower_slot);
  PutVector(r.at(9), release);
  PutVector(r.at(21), velocity);
  PutVector(r.at(33), target);
  // The signed side becomes an unsigned code: -1 gives 2, 1 gives 1, and anything else gives 0.
  const uint32_t side_code = release_side == -1 ? 2u : release_side == 1 ? 1u : 0u;
  // The side takes bits 0 and 1 and the grenade type bits 3 to 5; bit 2 stays 0. Side -1 with type
  // 3 gives 2 | 24 = 26. The mask keeps the type's low three bits, so 9 would be sent as 1.
  wire::PutU32(r.at(45), side_code | ((static_cast<uint32_t>(grenade_type) & 7u) << 3));
  r.bytes[49] = standard_release ? 1 : 0;
  QueueGameMessage50(r.bytes);
}

bool SendGameMessage9(uint32_t team_hash, const Vector3& direction) {
  Record<17> r(kMsgTeamFace);
  wire::PutU32(r.at(1), team_hash);
  PutVector(r.at(5), direction);
  return QueueGameMessage17(r.bytes);
}

// Laid out like kind 9; only the kind byte tells the two records apart.
void SendGameMessage10(uint32_t team_hash, const Vector3& vector) {
  Record<17> r(kMsgTeamStopCinematic);
  wire::PutU32(r.at(1), team_hash);
  PutVector(r.at(5), vector);
  QueueGameMessage17(r.bytes);
}

// Of the four actor senders here, this one alone passes on whether the record was queued.
bool SendGameMessage11(CAIActor* actor) { return SendActorRecord(kMsgTalkToTarget, actor); }
void SendGameMessage12(CAIActor* actor) { SendActorRecord(kMsgSoldierClip, actor); }
void SendGameMessage13(CAIActor* actor) { SendActorRecord(kMsgUnitSignal, actor); }
void SendGameMessage14(CAIActor* actor) { SendActorRecord(kMsgUnitReport, actor); }

void SendGameMessage15(CAIActor* actor, uint32_t text_key) {
  Record<9> r(kMsgTeamReport);
  // The actor's id comes before the text key, and a null actor is sent as 0xFFFFFFFF.
  wire::PutU32(r.at(1), IdOf(actor));
  wire::PutU32(r.at(5), text_key);
  QueueGameMessage9(r.bytes);
}

bool SendGameMessage19(CAIActor* soldier, const FireCone& cone) {
  Record<45> r(kMsgSmartFireTarget);
  wire::PutU32(r.at(1), IdOf(soldier));
  PutVector(r.at(5), cone.origin);
  PutVector(r.at(17), cone.direction);
  PutVector(r.at(29), cone.shooter_position);
  // Three vectors and this cosine make ten floats in a row from offset 5, which the float check
  // reads as one run. The cosine is sent, not the angle.
  wire::PutF32(r.at(41), cone.cos_half_angle);
  return QueueGameMessage45(r.bytes);
}

void SendGameMessage20(CAIActor* actor) { SendActorRecord(kMsgMapActionStart, actor); }
void SendGameMessage21(CAIActor* actor) { SendActorRecord(kMsgMapActionStop, actor); }
// The value is written unchanged, so the caller must pass it in the form the receiver expects.
void SendGameMessage22(uint32_t value) { SendWordRecord(kMsgRevive, value); }

void SendGameMessage23(uint32_t value, const Vector3& point, const Vector3& facing) {
  Record<29> r(kMsgTeamHealth);
  wire::PutU32(r.at(1), value);
  // The two vectors lie back to back, bytes 5 to 28, and are tested as one run of six floats.
  PutVector(r.at(5), point);
  PutVector(r.at(17), facing);
  QueueGameMessage29(r.bytes);
}

bool SendGameMessage24(uint32_t team_hash, bool split) {
  Record<6> r(kMsgTeamSplit);
  wire::PutU32(r.at(1), team_hash);
  r.bytes[5] = split ? 1 : 0;
  return QueueGameMessage6(r.bytes);
}

bool SendGameMessage25(uint32_t value) { return SendWordRecord(kMsgForceReload, value); }

void SendGameMessage26(uint32_t word, bool flag, uint32_t second) {
  Record<10> r(kMsgScriptEvent);
  wire::PutU32(r.at(1), word);
  // The record order differs from the parameter order: second comes before the flag, which takes
  // the last byte.
  wire::PutU32(r.at(5), second);
  r.bytes[9] = flag ? 1 : 0;
  QueueGameMessage10(r.bytes);
}

void SendGameMessage27(uint32_t first, uint32_t second) {
  Record<9> r(kMsgScriptUnitEvent);
  wire::PutU32(r.at(1), first);
  wire::PutU32(r.at(5), second);
  QueueGameMessage9(r.bytes);
}

void SendGameMessage28(uint32_t report, uint32_t unit) {
  Record<9> r(kMsgStartUnitReports);
  wire::PutU32(r.at(1), report);
  wire::PutU32(r.at(5), unit);
  QueueGameMessage9(r.bytes);
}

void SendGameMessage29(uint32_t event_id) { SendWordRecord(kMsgStartQueuedCinematic, event_id); }

bool SendGameMessage30(const Vector3& view_point, const Vector3& direction, CAIActor* soldier,
                       uint32_t shot_kind, float first, float second) {
  Record<41> r(kMsgPrecisionShot);
  PutVector(r.at(1), view_point);
  PutVector(r.at(13), direction);
  // The two integers split the record's floats into bytes 1 to 24 and 33 to 40. Moving them means
  // changing the runs in RecordHasNonFiniteFloat as well.
  wire::PutU32(r.at(25), IdOf(soldier));
  wire::PutU32(r.at(29), shot_kind);
  wire::PutF32(r.at(33), first);
  wire::PutF32(r.at(37), second);
  return QueueGameMessage41(r.bytes);
}

// IsHostOnlyKind lists this kind, and no role is tested here, so the caller must be the host.
void SendGameMessage31(uint32_t code) { SendWordRecord(kMsgGameCommand, code); }

void SendGameMessage32(const CCore* previous, const CCore* next, uint32_t previous_value,
                       uint32_t next_value) {
  Record<17> r(kMsgControlledUnitChange);
  // Either core may be null and is then sent as 0, so one record can describe taking control,
  // giving it up or switching.
  wire::PutU32(r.at(1), previous != nullptr ? previous->entity_id : 0);
  wire::PutU32(r.at(5), next != nullptr ? next->entity_id : 0);
  wire::PutU32(r.at(9), previous_value);
  wire::PutU32(r.at(13), next_value);
  QueueGameMessage17(r.bytes);
}

void SendGameMessage33(uint32_t group_hash, uint32_t unit_entity_id, uint32_t node_hash, uint32_t word) {
  // All four words go out as given, in parameter order; the unit is already an entity id, so no
  // lookup is made.
  Record<17> r(kMsgRespawnRequest);
  wire::PutU32(r.at(1), group_hash);
  wire::PutU32(r.at(5), unit_entity_id);
  wire::PutU32(r.at(9), node_hash);
  wire::PutU32(r.at(13), word);
  QueueGameMessage17(r.bytes);
}

void SendGameMessage34(const Vector3& destination, uint32_t vehicle_entity_id) {
  Record<17> r(kMsgVehicleMove);
  // The vehicle's id leads the record although it is the last parameter.
  wire::PutU32(r.at(1), vehicle_entity_id);
  PutVector(r.at(5), destination);
  QueueGameMessage17(r.bytes);
}

void SendGameMessage35(const Vector3& direction, uint32_t fire_mode, const Vector3& origin,
                       uint32_t vehicle_entity_id, float value) {
  Record<34> r(kMsgVehicleFire);
  wire::PutU32(r.at(1), vehicle_entity_id);
  // Origin goes before direction, the reverse of the parameter order. Both are Vector3, so
  // swapping them would still compile.
  PutVector(r.at(5), origin);
  PutVector(r.at(17), direction);
  wire::PutF32(r.at(29), value);
  // The mode is recoded, not copied: 0 becomes 1, 2 stays 2, and any other mode becomes 0.
  r.bytes[33] = fire_mode == 0 ? 0x01 : fire_mode == 2 ? 0x02 : 0x00;
  QueueGameMessage34(r.bytes);
}

void SendGameMessage36(uint32_t vehicle_entity_id) { SendWordRecord(kMsgVehicleStop, vehicle_entity_id); }

void SendGameMessage37(const CGameObject* unit, bool flag, const Vector3* destination) {
  Record<19> r(kMsgPosseMove);
  // A unit that is null or no soldier is sent as 0xFFFFFFFF, since IdOf gets a null actor.
  wire::PutU32(r.at(1), IdOf(SoldierOf(unit)));
  r.bytes[5] = flag ? 1 : 0;
  // Tells a missing destination from one at the origin, as bytes 7 to 18 are zero in both cases.
  // The float check also reads this byte before testing the point.
  r.bytes[6] = destination != nullptr ? 1 : 0;
  if (destination != nullptr) PutVector(r.at(7), *destination);
  QueueGameMessage19(r.bytes);
}

void SendGameMessage38(const CGameObject* unit, const Vector3& direction) {
  Record<17> r(kMsgGrenadeAim);
  wire::PutU32(r.at(1), IdOf(SoldierOf(unit)));
  PutVector(r.at(5), direction);
  QueueGameMessage17(r.bytes);
}

// Only fills the caller's buffer, which must hold 37 bytes, and queues nothing.
void BuildPlayersRemovedRecord(uint32_t count, const uint32_t* player_ids, uint8_t* out) {
  std::memset(out, 0, 37);
  out[0] = kMsgPlayersRemoved;
  // The record has eight id slots, in bytes 1 to 32, so the clamp keeps the ids from running into
  // the count at 33. Given 11 players, the first 8 are written and the count says 8.
  if (count > kMaxPlayersRemoved) count = kMaxPlayersRemoved;
  for (uint32_t i = 0; i < count && player_ids != nullptr; ++i) wire::PutU32(out + 1 + 4 * i, player_ids[i]);
  wire::PutU32(out + 33, count);
}

void SendGameMessage39(uint32_t count, const uint32_t* player_ids) {
  // Needs no initial value, because BuildPlayersRemovedRecord clears all 37 bytes first.
  uint8_t record[37];
  BuildPlayersRemovedRecord(count, player_ids, record);
  QueueGameMessage37(record);
}

void SendGameMessage40(const Vector3& point, uint32_t target_id, const CCore* object) {
  Record<21> r(kMsgTriggerTarget);
  // The vector leads here, with the ids behind it at 13 and 17, so the float run for this kind
  // starts at 1.
  PutVector(r.at(1), point);
  wire::PutU32(r.at(13), target_id);
  // A null object is sent as 0, while target_id goes out as given.
  wire::PutU32(r.at(17), object != nullptr ? object->entity_id : 0);
  QueueGameMessage21(r.bytes);
}
