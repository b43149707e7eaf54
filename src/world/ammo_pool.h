#pragma once
// The ammunition that is not in a magazine: 18 kinds, each with the count the
// owner has (current) and the count it was issued (allotted, the upper bound
// of a refill). AI fire teams own pools; the weapons of their members draw
// from them. Kinds 4 and 5 are the frag and smoke hand grenades.
//
// Every operation ignores a kind outside 0..17 (a weapon without bullets has
// kind -1): nothing changes, counts read 0 and a consumption is refused.
#include <cstdint>

class CAITeam;
class CBitStream;
class CWeapon;

class CAmmoPool {
 public:
  static constexpr int kKinds = 18;
  static constexpr int32_t kGrenadeCap = 99;  // kinds 4 and above
  static constexpr int32_t kLowCount = 10;
  static constexpr int kFragGrenades = 4;
  static constexpr int kSmokeGrenades = 5;

  // Adds to the allotment and makes both counts the result (kinds 4 and up
  // capped at 99, never below 0).
  void Add(int kind, int32_t amount);
  // Both counts become `count` (kinds 4 and up capped at 99).
  void Set(int kind, int32_t count);
  // A refill: only while current is below allotted; current += amount, capped
  // at allotted.
  void ClampedAdd(int kind, int32_t amount);
  // allotted -= amount (not below 0); current capped at the new allotment.
  void ReduceAllotment(int kind, int32_t amount);
  // current += amount, capped at allotted for kinds 0 to 3 and at 99 above.
  void AddCapped(int kind, int32_t amount);
  // Takes `amount`; true when it could (an empty kind refuses). Under the
  // matching unlimited cheat, a kind with an allotment answers true and
  // nothing is taken.
  bool Consume(int kind, int32_t amount);
  // current (the allotment under the matching unlimited cheat); 0 for a kind
  // outside 0..17.
  int32_t GetCount(int kind) const;
  int32_t GetAllotted(int kind) const;
  // The count of the rounds weapon `weapon_id` fires: its bullets', or a
  // pure launcher's; 0 for an id without a record.
  int32_t GetCountByWeapon(int weapon_id) const;
  // current below 10.
  bool IsLow(int kind) const;
  void Clear();
  // This pool becomes the sum of a and b: allotted the sums, current the sums
  // capped at the new allotment. Answers this pool.
  CAmmoPool* Merge(const CAmmoPool& a, const CAmmoPool& b);
  // Splits `pool` between the teams a and b: each gets a new pool (engine
  // memory, owned by the team: kTeamOwnsAmmo) with the kinds it uses; a kind
  // both or neither use is halved (a takes the larger half). `pool` is left
  // with nothing.
  static void Split(CAmmoPool& pool, CAITeam* a, CAITeam* b);
  // Whether a team uses a kind: kinds 0, 1, 4 and 5 always; any other when a
  // member holds a weapon whose bullets or launcher are of that kind.
  static bool TeamUsesKind(const CAITeam* team, int kind);
  // For each kind: current then allotted, 32 bits each; written, or read when
  // `write` is false. False when the stream ends before the 36 counts; the
  // pool is then unchanged.
  bool Serialize(CBitStream& stream, bool write);

  int32_t current[kKinds] = {};
  int32_t allotted[kKinds] = {};
};

// Hand-grenade type to ammunition kind: 2 frag (4), 1 smoke (5), else -1.
int GrenadeTypeToAmmoKind(int grenadeType);

// A new cleared pool in engine memory, and its release.
CAmmoPool* NewAmmoPool();
void DeleteAmmoPool(CAmmoPool* pool);

// The weapon takes its rounds from the pool (its record's pooled flag) and
// has none loaded: an empty magazine, or a pure launcher with nothing loaded.
bool WeaponNeedsPooledRounds(const CWeapon* weapon);
