/*
 * Runs a casualty-evacuation point: whether it can restock or heal, who waits for treatment, how
 * ammunition moves from its stock to a fire team's pool, and how its state is saved and read back.
 * Units and objects are looked up by id at each question, so an id that no longer resolves counts
 * as absent. CanRestock and CanHeal gate most of the team and transfer calls, while RawAmount and
 * Move do the arithmetic the transfers share. Serialize builds a separate point and takes it over
 * only when the whole read holds up.
 */
#include "rules/casevac_point.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "core/serial/bit_stream.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/manual_trigger.h"
#include "world/weapon.h"
#include "world/game_object.h"

namespace {

bool ValidKind(int kind) { return kind >= 0 && kind < CAmmoPool::kKinds; }

// Null for id 0, for an id that finds nothing and for something that is not a game object, so
// callers need just one test.
CGameObject* ObjectOf(uint32_t id) {
  return id != 0 ? dynamic_cast<CGameObject*>(CSerializable::FindById(id)) : nullptr;
}

CAISoldier* SoldierOf(uint32_t id) { return id != 0 ? GetUnitAISoldier(CSerializable::FindById(id)) : nullptr; }

// An AI soldier whose actor is not out of action.
bool IsLive(uint32_t id) {
  const CAISoldier* soldier = SoldierOf(id);
  return soldier != nullptr && !soldier->IsOutOfAction();
}

// A missing object also answers 0, which is why the model tests refuse 0 before they compare
// hashes.
uint32_t ModelOf(uint32_t id) {
  const CGameObject* object = ObjectOf(id);
  return object != nullptr ? object->ModelHash() : 0;
}

bool IsTruckModel(uint32_t model) {
  static const uint32_t trucks[] = {CrcStringConst("VH_drv_M923med_01"), CrcStringConst("VH_drv_M923HH_01"),
                                    CrcStringConst("VH_drv_M923Transport_01"),
                                    CrcStringConst("VH_drv_M923Transport_02")};
  return model != 0 && std::find(std::begin(trucks), std::end(trucks), model) != std::end(trucks);
}

bool IsUtilityModel(uint32_t model) {
  return model != 0 && (model == CrcStringConst("VH_drv_Humvee_01") || model == CrcStringConst("VH_drv_Humvee_01_50cal"));
}

// The amount of kind `kind` the destination wants (its own counts, whatever
// cheat runs) and the point holds; may be zero or negative (a destination
// above its maximum).
int32_t RawAmount(const CAmmoPool& stock, const CAmmoPool& pool, int kind) {
  // Widened to 64 bits so that the subtraction cannot overflow. With a maximum of 210, a count of
  // 150 and 40 in stock, the want is 60 and the answer 40; with a count of 240 the answer is -30.
  const int64_t want = int64_t{pool.allotted[kind]} - pool.current[kind];
  return static_cast<int32_t>(std::min<int64_t>(want, stock.GetCount(kind)));
}

// Moves a positive amount from the stock to the destination; the stock gives
// nothing while an unlimited cheat covers the kind (Consume's rule).
int32_t Move(CAmmoPool& stock, CAmmoPool& pool, int kind, int32_t amount) {
  // The stock is charged first; when Consume refuses, the pool must stay as it was.
  if (amount <= 0 || !stock.Consume(kind, amount)) return 0;
  const int32_t before = pool.current[kind];
  pool.current[kind] = std::min(pool.allotted[kind], before + amount);
  // Answers the real change in the pool, measured after the cap at its maximum, so that totals
  // count what arrived.
  return pool.current[kind] - before;
}

}  // namespace

int32_t CasevacKindOfModel(uint32_t model_hash) {
  if (model_hash == 0) return kCasevacPointPlain;
  // Narrower than IsTruckModel: the two other M923 models count as trucks there but give a plain
  // point here.
  if (model_hash == CrcStringConst("VH_drv_M923Transport_01") || model_hash == CrcStringConst("VH_drv_M923Transport_02"))
    return kCasevacPointTransport;
  if (IsUtilityModel(model_hash)) return kCasevacPointUtilityVehicle;
  if (model_hash == CrcStringConst("GB_prp_casevacsupply_01")) return kCasevacPointSupplyCrate;
  if (model_hash == 0x241653DDu) return kCasevacPointKind4;
  return kCasevacPointPlain;
}

void CCasevacPoint::Reset() {
  // Assigning a fresh point also empties the stock and the wounded queue and covers fields added
  // later, so anything meant to survive a reset has to be kept aside here.
  const Vector3 kept_position = position;
  const float kept_radius = radius;
  *this = CCasevacPoint{};
  position = kept_position;
  radius = kept_radius;
}

// A partial copy: what is not listed, such as the faction, radius, attendant, vehicle and wounded
// queue, keeps this point's own value.
void CCasevacPoint::CopyFrom(const CCasevacPoint& other) {
  state = 0;
  id = other.id;
  position = other.position;
  stock = other.stock;
  medic = other.medic;
  auto_heal = other.auto_heal;
  supply_object = other.supply_object;
  always_stocked = other.always_stocked;
  active = other.active;
}

void CCasevacPoint::SetActive(bool on) {
  active = on ? 1 : 0;
}

void CCasevacPoint::AdvanceState() {
  ++state;
  // Tested for exactly 2, so going on to 3 does not set the trigger again. CopyFrom returns the
  // state to 0 and keeps the trigger, which lets it be set once more.
  if (state == 2 && trigger != 0) CManualTrigger::SetByName(trigger, true, 0);
}

bool CCasevacPoint::CanRestock() const {
  if (always_stocked != 0 || IsLive(attendant)) return true;
  const CGameObject* supply = ObjectOf(supply_object);
  // A supply object at 0 hit points no longer counts, even though it can still be found.
  return supply != nullptr && supply->HitPoints() > 0;
}

bool CCasevacPoint::HasLiveMedic() const { return IsLive(medic); }

// The vehicle only has to exist; its hit points are not looked at, unlike the supply object's in
// CanRestock.
bool CCasevacPoint::CanHeal() const { return HasLiveMedic() || auto_heal != 0 || ObjectOf(vehicle) != nullptr; }

bool CCasevacPoint::IsBusy() const {
  // A state of 2 or more is busy by itself. Below that, treatment and the queue count only while
  // the medic lives, so a queue left behind by a fallen medic does not keep the point busy.
  return state > 1 || (HasLiveMedic() && (treating != 0 || !wounded.empty()));
}

int32_t CCasevacPoint::GetKind() const {
  // Goes by the id alone, so a point whose attendant is out of action still shows as attended,
  // whatever its supply object is.
  if (attendant != 0) return kCasevacPointAttendant;
  return CasevacKindOfModel(ModelOf(supply_object));
}

bool CCasevacPoint::IsQueued(uint32_t unit_id) const {
  return unit_id != 0 && std::find(wounded.begin(), wounded.end(), unit_id) != wounded.end();
}

bool CCasevacPoint::HasMedicalTruck() const { return IsTruckModel(ModelOf(second_vehicle)); }
bool CCasevacPoint::IsTruck() const { return IsTruckModel(ModelOf(vehicle)); }
bool CCasevacPoint::IsBus() const {
  const uint32_t model = ModelOf(vehicle);
  return model != 0 && model == CrcStringConst("VH_drv_Bus_01");
}
bool CCasevacPoint::IsUtilityVehicle() const { return IsUtilityModel(ModelOf(vehicle)); }
CAISoldier* CCasevacPoint::GetMedicSoldier() const { return SoldierOf(medic); }
CAISoldier* CCasevacPoint::GetAttendantSoldier() const { return SoldierOf(attendant); }

// The queue is not searched for the unit; a caller that wants it listed once asks IsQueued first.
// A full queue of kMaxWounded refuses.
bool CCasevacPoint::AddWounded(uint32_t unit_id) {
  if (!HasLiveMedic() || SoldierOf(unit_id) == nullptr || wounded.size() >= kMaxWounded) return false;
  const CSoldier* character = dynamic_cast<const CSoldier*>(ObjectOf(unit_id));
  if (character != nullptr && character->IsBeingCarried()) return false;
  // The newest comes first: adding 7 and then 9 leaves 9, 7.
  wounded.insert(wounded.begin(), unit_id);
  return true;
}

uint32_t CCasevacPoint::NearestWounded(const Vector3& at) const {
  uint32_t nearest = 0;
  float best = 1.0e30f;
  for (uint32_t unit_id : wounded) {
    const CGameObject* unit = ObjectOf(unit_id);
    // A unit that cannot be found is passed over but stays in the queue.
    if (unit == nullptr) continue;
    const Vector3 p = unit->WorldPosition();
    const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
    // Squared distances order the same as real ones, so no root is needed: from the origin, (3, 0,
    // 4) gives 25 and beats (0, 6, 0) with 36. On a tie the strict comparison keeps the one nearer
    // the front, the later arrival.
    const float distance = dx * dx + dy * dy + dz * dz;
    if (distance < best) {
      best = distance;
      nearest = unit_id;
    }
  }
  return nearest;
}

int32_t CCasevacPoint::GetTransferable(const CAmmoPool& pool, int kind) const {
  // The kind is checked first because it indexes the pool's arrays.
  if (!ValidKind(kind) || !CanRestock()) return 0;
  const int32_t amount = RawAmount(stock, pool, kind);
  return amount > 0 ? amount : 0;
}

bool CCasevacPoint::HasTransferable(const CAmmoPool& pool, int kind) const { return GetTransferable(pool, kind) > 0; }

int32_t CCasevacPoint::Transfer(CAmmoPool& pool, int kind) {
  if (!ValidKind(kind) || !CanRestock()) return 0;
  return Move(stock, pool, kind, RawAmount(stock, pool, kind));
}

int32_t CCasevacPoint::TransferUpTo(CAmmoPool& pool, int kind, int32_t limit) {
  if (!ValidKind(kind)) return 0;
  // With 40 available and a limit of 30, 30 move; a limit of zero or less moves nothing, since
  // Move refuses it.
  return Move(stock, pool, kind, std::min(RawAmount(stock, pool, kind), limit));
}

int32_t CCasevacPoint::RestockPool(CAmmoPool& pool) {
  if (!CanRestock()) return 0;
  int32_t moved = 0;
  for (int kind = 0; kind < CAmmoPool::kKinds; ++kind) moved += Transfer(pool, kind);
  return moved;
}

bool CCasevacPoint::CanRestockPool(const CAmmoPool& pool) const {
  for (int kind = 0; kind < CAmmoPool::kKinds; ++kind)
    if (HasTransferable(pool, kind)) return true;
  return false;
}

bool CCasevacPoint::RestockTeam(CAITeam* team, int32_t* moved) {
  // Set before any refusal, so the caller reads 0 when the answer is false.
  if (moved != nullptr) *moved = 0;
  CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
  if (pool == nullptr || !CanRestock()) return false;
  // Every short magazine is filled first (from the team's pool), then the
  // pool from the point.
  team->ForEachMemberSoldier([pool](CAIActor* member) {
    CWeapon* weapon = member->GetCurrentWeapon();
    if (weapon == nullptr || !weapon->CanReload()) return;
    weapon->SetAmmoPool(pool);
    weapon->Reload();
  });
  // Must follow the reloads. If a full pool of 210 gives 30 rounds to magazines, it stands at 180
  // and the point makes up the 30; restocked first, it would take nothing and end at 180.
  const int32_t total = RestockPool(*pool);
  if (moved != nullptr) *moved = total;
  // True means the restock was carried out, even if nothing was short and the total is 0.
  return true;
}

namespace {

// A member that is not an AI soldier counts as not carrying, and so as having free hands in
// TeamNeedsRestock.
bool IsCarryingSoldier(CAIActor* member) {
  const auto* soldier = dynamic_cast<const CAISoldier*>(member);
  return soldier != nullptr && soldier->IsCarrying();
}

}  // namespace

bool CCasevacPoint::TeamNeedsHealing(CAITeam* team) const {
  if (team == nullptr || !CanHeal()) return false;
  bool carrying = false;
  team->ForEachMemberSoldier([&](CAIActor* member) { carrying = carrying || IsCarryingSoldier(member); });
  return carrying;
}

bool CCasevacPoint::TeamNeedsRestock(CAITeam* team) const {
  if (team == nullptr || !CanRestock()) return false;
  bool free_hands = false;
  bool short_magazine = false;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    // The free hands and the short magazine may belong to different members.
    free_hands = free_hands || !IsCarryingSoldier(member);
    const CWeapon* weapon = member->GetCurrentWeapon();
    short_magazine = short_magazine || (weapon != nullptr && weapon->CanReload());
  });
  if (!free_hands) return false;
  const CAmmoPool* pool = team->GetAmmoPool();
  return (pool != nullptr && CanRestockPool(*pool)) || short_magazine;
}

// The writes and the reads below must keep the same fields, order and widths; a change to one also
// needs the other and the size constants kHead and kTail.
bool CCasevacPoint::Serialize(CBitStream& stream, bool write) {
  if (write) {
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    stream.WriteBits(static_cast<uint32_t>(id), 32);
    stream.WriteBits(faction, 32);
    stream.WriteVector3(position);
    stream.WriteBits(follow_unit, 32);
    stream.WriteBits(follow_object, 32);
    stream.WriteFloat(radius);
    stream.WriteByte(active);
    stream.WriteFloat(fade);
    stream.WriteBits(medic, 32);
    stream.WriteByte(treating);
    stream.WriteBits(vehicle, 32);
    stream.WriteByte(flags[0]);
    stream.WriteByte(flags[1]);
    stream.WriteBits(second_vehicle, 32);
    stream.WriteBits(cinematics[0], 32);
    stream.WriteBits(cinematics[1], 32);
    stream.WriteByte(auto_heal);
    // The count goes out as one byte, which holds as long as the queue grows through AddWounded
    // and its limit of 32.
    stream.WriteByte(static_cast<uint8_t>(wounded.size()));
    for (uint32_t unit_id : wounded) stream.WriteBits(unit_id, 32);
    stream.WriteBits(supply_object, 32);
    stream.WriteBits(attendant, 32);
    stock.Serialize(stream, true);
    stream.WriteByte(always_stocked);
    stream.WriteByte(flag);
    stream.WriteBits(trigger, 32);
    return true;
  }
  // Fixed part before the wounded list, the list's count, then the rest.
  constexpr uint32_t kHead = 32 * 3 + 96 + 32 * 2 + 32 + 8 + 32 + 32 + 8 + 32 + 8 + 8 + 32 * 3 + 8 + 8;
  // In bits, as is kHead, which comes to 528. With 18 kinds this is 1264, so a point with two
  // wounded needs 64 + 1264 = 1328 bits after its count.
  constexpr uint32_t kTail = 32 * 2 + 64 * CAmmoPool::kKinds + 8 + 8 + 32;
  const uint32_t size = stream.GetSize();
  auto left = [&]() {
    const uint32_t position = stream.GetPosition();
    // Answers 0 at or past the end, where the unsigned subtraction would wrap to a huge remainder.
    return position < size ? size - position : 0u;
  };
  const uint32_t start = stream.GetPosition();
  if (left() < kHead) return false;
  CCasevacPoint read;
  read.state = static_cast<int32_t>(stream.ReadBits(32));
  read.id = static_cast<int32_t>(stream.ReadBits(32));
  read.faction = stream.ReadBits(32);
  read.position = stream.ReadVector3();
  read.follow_unit = stream.ReadBits(32);
  read.follow_object = stream.ReadBits(32);
  read.radius = stream.ReadFloat();
  read.active = stream.ReadByte();
  read.fade = stream.ReadFloat();
  read.medic = stream.ReadBits(32);
  read.treating = stream.ReadByte();
  read.vehicle = stream.ReadBits(32);
  read.flags[0] = stream.ReadByte();
  read.flags[1] = stream.ReadByte();
  read.second_vehicle = stream.ReadBits(32);
  read.cinematics[0] = stream.ReadBits(32);
  read.cinematics[1] = stream.ReadBits(32);
  read.auto_heal = stream.ReadByte();
  const uint32_t count = stream.ReadByte();
  // Checked before the list is read, so a bad count neither grows the vector nor runs past the
  // end; the stream goes back to where the point began.
  if (count > kMaxWounded || left() < count * 32u + kTail) {
    stream.SetPosition(start);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) read.wounded.push_back(stream.ReadBits(32));
  read.supply_object = stream.ReadBits(32);
  read.attendant = stream.ReadBits(32);
  read.stock.Serialize(stream, false);
  read.always_stocked = stream.ReadByte();
  read.flag = stream.ReadByte();
  read.trigger = stream.ReadBits(32);
  // A place, radius or fade that is no number (or a fade outside 0..1, a
  // negative radius) would make every look-up and the HUD's marker wrong.
  const bool finite = std::isfinite(read.position.x) && std::isfinite(read.position.y) &&
                      std::isfinite(read.position.z) && std::isfinite(read.radius) && read.radius >= 0.0f &&
                      read.fade >= 0.0f && read.fade <= 1.0f;
  // The fade needs no isfinite: comparisons with a NaN are false, and an infinity lies outside 0
  // to 1.
  if (!finite) {
    stream.SetPosition(start);
    return false;
  }
  *this = read;
  return true;
}
