#pragma once
// The combat rules that nearly every combat decision consults: how each of
// the 32 sides of a level regards every other (friendly, hostile, curious),
// whether a side's soldiers die slowly from lethal hits, which rules set a
// side follows (0 the player's army, 1 the opposing force, 2 civilians), the
// game's difficulty, the combat tuning block of "rules.ini" and the level's
// cover segments.
//
// Every level starts from the construction state: the level start resets the
// relations before it reads "Sides.csv" and clears the tuning before it reads
// "rules.ini", so that a level's rules never depend on the levels played
// before it (consoles of one session and a replay on a fresh program agree).
// The difficulty is set per level by the loading screen.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "rules/combat_tuning.h"

class CAIActor;
class CGameObject;
class CCoverSegment;

inline constexpr const char* kRulesLog = "rules";

// A relation byte: bit 0 hostile, bit 1 curious.
enum SideRelation : uint8_t {
  kRelationFriendly = 0,
  kRelationHostile = 1,
  kRelationCurious = 2,
  kRelationDefault = 3,  // never set by the file: hostile and curious at once
};

// Rules sets of a side.
enum RulesSet : int8_t {
  kRulesPlayerArmy = 0,
  kRulesOpposingForce = 1,
  kRulesCivilian = 2,
};

class CSideRelations {
 public:
  static constexpr int kSides = 32;
  static constexpr int32_t kEasy = 0;
  static constexpr int32_t kMedium = 1;
  static constexpr int32_t kHard = 2;
  using RulesValues = CombatTuning;

  // The one instance, built on first use (relations reset, line-of-sight
  // caches emptied); destroyed at program exit.
  static CSideRelations& Get();
  ~CSideRelations();
  CSideRelations(const CSideRelations&) = delete;
  CSideRelations& operator=(const CSideRelations&) = delete;

  // Every relation 3 (the default), every slow-death flag 0, every rules set
  // 1.
  void Reset();

  // Bit b set for every side b toward which `side` has relation bit 0
  // (hostile) or bit 1 (curious); 0 for a side outside 0..31.
  uint32_t GetHostileMask(uint32_t side) const;
  uint32_t GetCuriousMask(uint32_t side) const;
  // 1 << side, or 0 for a side outside 0..31.
  static uint32_t GetSideBit(uint32_t side);
  // The side's rules set; 1 (the opposing force) outside 0..31.
  int32_t GetRulesSet(uint32_t side) const;
  bool HasSlowDeath(uint32_t side) const { return side < kSides && slow_death[side] != 0; }
  // The health state a lethal hit gives the soldier: 2 (wounded) when its
  // side dies slowly and its character is a soldier, else 4 (dead).
  int32_t GetLethalWoundLevel(const CAIActor* soldier) const;
  // Whether a player's shot takes the target soldier down at once: one draw
  // of the rules' generator against the steadiness (held within 0 and 1),
  // halved while the target keeps to cover.
  bool IsKillingShot(const CAIActor* target, const CAIActor* shooter, float steadiness) const;
  // A firing soldier's contacts of one frame (fire_contacts.cpp). While the
  // shooter's weapon fires a burst, the seen units take the fire reactions
  // (damage factor dt, suppressive when `reacting`, within the aim's sector
  // of cosine `sector_dot`; `target` is the actor fired at); then each
  // soldier under that fire that does not see the shooter reacts to it
  // (CAIActor::ReactToFire): with `tracking` only the target, else every
  // seen unit in the sector. Answers the number of soldiers that reacted.
  int UpdateFireContacts(CAIActor* shooter, CAIActor* target, float dt, bool reacting, bool tracking,
                         const Vector3& aim, float sector_dot, const CList<CGameObject*>& seen);
  // The hit zone of a lethal hit of that wound level; one draw of the rules'
  // generator.
  int32_t PickLethalHitZone(int32_t level) const;

  // Reads "Sides.csv" from the mounted packages (see the source for the
  // rows); false, changing nothing, when it cannot be opened or has no first
  // line.
  bool LoadSides(const char* file_name = "Sides.csv");
  // Reads "rules.ini" into the cleared tuning block; false, leaving the block
  // cleared, when it cannot be opened.
  bool ReadRulesIni(const char* file_name = "rules.ini");
  // The level's rules: the tuning, then the cover segments of the
  // navigation and the cover cache's statistics. False, building nothing,
  // when "rules.ini" cannot be opened.
  bool LoadRules(const char* file_name = "rules.ini");
  bool ApplyLevel() { return LoadRules(); }
  // Level teardown: destroys the cover segments and empties their list.
  void DeleteOwned();
  void DestroyCoverSegments() { DeleteOwned(); }

  // Random draws of the rules' generator.
  // The time a soldier in need of aid waits to be secured, from the
  // difficulty's bounds; 0 at an unknown difficulty.
  float DrawSecureTime() const;
  // The up and duck time of the actor's next firing phase, from its leader
  // record's engagement level; 0 (no draw) at level 0, 10 (no draw) for an
  // up time while the record's flag bit 7 is set.
  float DrawEngagedUpTime(const CAIActor* actor) const;
  float DrawEngagedDuckTime(const CAIActor* actor) const;

  // The level's cover segments, newest first; the list owns them.
  CList<CCoverSegment*> cover_segments;
  // 0 easy, 1 medium, 2 hard.
  int32_t difficulty = kEasy;
  // Bit 0 is cleared each time the tuning is loaded.
  uint32_t flags = 0;
  RulesValues rules{};
  // relations[a][b]: how side a regards side b.
  uint8_t relations[kSides][kSides] = {};
  uint8_t slow_death[kSides] = {};
  int8_t rules_sets[kSides] = {};
  // Radius around a soldier within which a passing shot counts as a near
  // shot (the shot notices).
  float near_shot_radius = 2.0f;

 private:
  CSideRelations();
};

// The lethal hit zone that a fraction x of [0, 1) gives at the wound level
// (the table of PickLethalHitZone).
int32_t LethalHitZoneFor(int32_t level, float x);

// (end - start) in x and z made a unit vector, y 0; the vector 0 when the
// points coincide horizontally.
void HorizontalDirection(const Vector4* start, const Vector4* end, Vector4* out);
