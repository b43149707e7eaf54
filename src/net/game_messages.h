#pragma once
// The game messages: the sender of each record kind, which packs an order or
// a game event into the session's outgoing block, and the apply loop, which
// carries the records out on every console at the turn their block falls due
// (mostly by delivering an engine message at once to the AI manager, the HUD
// controller or the script manager).
#include <cstddef>
#include <cstdint>

#include "core/math/math_types.h"
#include "input/fire_cone.h"

class CAIActor;
class CCore;
class CGameMessageBlock;
class CGameObject;
class CNetSession;
struct FireOrderRequest;

// The object the senders and the apply loop run on; it holds no data.
class CNetGameMessages {
 public:
  static CNetGameMessages& Get();
};

// What the apply gate reads besides the records: whether this is a network
// game, and the host's player id. Every console of a game has the same.
struct GameMessageApplyContext {
  bool network_game = false;
  uint32_t host_id = 0xFFFFFFFFu;
};
GameMessageApplyContext ApplyContextOf(const CNetSession& session);

// The apply gate: the records of the block that may be applied, in order, in
// a block with the same header. In a network game kinds 31 and 39 are kept
// only in the host's block, the kinds no console sends are dropped, records
// with a float that is not finite are dropped and orders for teams or units
// the block's sender does not command are refused. In every game a kind-39
// record naming more than eight players is dropped, and the first record of
// a kind that is none ends the block (the rest is never applied). It reads
// only the records, the block's sender, the host's id and the roster, so
// every console keeps the same records.
CGameMessageBlock GateGameMessageBlock(const CGameMessageBlock& block,
                                       const GameMessageApplyContext& context);

// Applies the records of the block in order: for RecordCount records, the
// kind byte at the read position; a record of kinds 1 to 40 is copied out
// and applied; kind 0, kinds 4, 17 and 18, any kind above 40 and a record
// that runs past the block's Length end the block.
void ApplyGameMessageBlock(CNetGameMessages& messages, CGameMessageBlock& block);

// Appends a record to the program's session's outgoing block; false when it
// does not fit and was dropped (appenders by record size).
bool QueueGameMessage(const uint8_t* record, size_t size);
bool QueueGameMessage5(const uint8_t* record);
bool QueueGameMessage6(const uint8_t* record);
bool QueueGameMessage9(const uint8_t* record);
void QueueGameMessage10(const uint8_t* record);
bool QueueGameMessage13(const uint8_t* record);
bool QueueGameMessage17(const uint8_t* record);
void QueueGameMessage19(const uint8_t* record);
void QueueGameMessage21(const uint8_t* record);
void QueueGameMessage29(const uint8_t* record);
void QueueGameMessage34(const uint8_t* record);
void QueueGameMessage37(const uint8_t* record);
bool QueueGameMessage41(const uint8_t* record);
bool QueueGameMessage45(const uint8_t* record);
void QueueGameMessage46(const uint8_t* record);
void QueueGameMessage50(const uint8_t* record);
bool QueueGameMessage62(const uint8_t* record);
bool QueueGameMessage186(const uint8_t* record);

// The senders, one per kind (none for 4, 16, 17 and 18). Actors become
// network ids, units the network id of their AI soldier, cores their entity
// id. The order senders answer whether the record was appended.
bool SendGameMessage1(const Vector3& camera_direction, const Vector3& facing, CAIActor* giver,
                      uint32_t team_hash, uint32_t move_mode, int32_t buddy, const Vector3& destination,
                      bool facing_chosen, bool special, CAIActor* target, uint32_t special_index);
bool SendGameMessage2(const FireOrderRequest& request);
void SendGameMessage3(uint32_t word, const uint32_t words[10], bool flag);
bool SendGameMessage5(uint32_t team_hash, int32_t buddy);
bool SendGameMessage6(uint32_t team_hash, int32_t buddy, CAIActor* soldier);
void SendGameMessage7(CAIActor* actor, uint32_t value, const Vector3& point);
void SendGameMessage8(uint32_t team_hash, uint32_t thrower_slot, const Vector3& release,
                      const Vector3& velocity, const Vector3& target, bool standard_release,
                      int32_t release_side, int32_t grenade_type);
bool SendGameMessage9(uint32_t team_hash, const Vector3& direction);
void SendGameMessage10(uint32_t team_hash, const Vector3& vector);
bool SendGameMessage11(CAIActor* actor);
void SendGameMessage12(CAIActor* actor);
void SendGameMessage13(CAIActor* actor);
void SendGameMessage14(CAIActor* actor);
void SendGameMessage15(CAIActor* actor, uint32_t text_key);
bool SendGameMessage19(CAIActor* soldier, const FireCone& cone);
void SendGameMessage20(CAIActor* actor);
void SendGameMessage21(CAIActor* actor);
void SendGameMessage22(uint32_t value);
void SendGameMessage23(uint32_t value, const Vector3& point, const Vector3& facing);
bool SendGameMessage24(uint32_t team_hash, bool split);
bool SendGameMessage25(uint32_t value);
void SendGameMessage26(uint32_t word, bool flag, uint32_t second);
void SendGameMessage27(uint32_t first, uint32_t second);
void SendGameMessage28(uint32_t report, uint32_t unit);
void SendGameMessage29(uint32_t event_id);
bool SendGameMessage30(const Vector3& view_point, const Vector3& direction, CAIActor* soldier,
                       uint32_t shot_kind, float first, float second);
void SendGameMessage31(uint32_t code);
void SendGameMessage32(const CCore* previous, const CCore* next, uint32_t previous_value,
                       uint32_t next_value);
void SendGameMessage33(uint32_t group_hash, uint32_t unit_entity_id, uint32_t node_hash, uint32_t word);
void SendGameMessage34(const Vector3& destination, uint32_t vehicle_entity_id);
void SendGameMessage35(const Vector3& direction, uint32_t fire_mode, const Vector3& origin,
                       uint32_t vehicle_entity_id, float value);
void SendGameMessage36(uint32_t vehicle_entity_id);
void SendGameMessage37(const CGameObject* unit, bool flag, const Vector3* destination);
void SendGameMessage38(const CGameObject* unit, const Vector3& direction);
void SendGameMessage39(uint32_t count, const uint32_t* player_ids);
// The 37-byte kind-39 record of at most eight player ids.
void BuildPlayersRemovedRecord(uint32_t count, const uint32_t* player_ids, uint8_t* out);
void SendGameMessage40(const Vector3& point, uint32_t target_id, const CCore* object);
