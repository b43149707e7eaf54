#pragma once
// Score targets (the scorers: a player, a whole faction, or a general one)
// and score actions (one logged event: a kill, an incapacitation, a
// reinforcement or a casualty evacuation) of the score keeper.
//
// Both serialise through their own modes: 0 writes the values, 1 reads them,
// 2 writes the references, 3 reads and resolves them (actions only). In the
// stream every reference is an id: a target id or a unit's entity id.
#include <cstdint>

#include "core/math/math_types.h"
#include "rules/feats.h"
#include "world/game_object.h"

class CBitStream;
class CCore;
class CScoreKeeper;
template <uint16_t N>
class CFixedString;

// The weapon of a kill.
enum ScoreWeaponKind : int32_t {
  kWeaponBullet = 0,
  kWeaponPrecisionShot = 1,
  kWeaponGrenade = 2,
  kWeaponRPG = 3,
  kWeaponTankShot = 4,
  kWeaponCrushing = 5,
  kWeaponAirstrike = 6,
  kWeaponUnknown = 7,
};
// The kinds of score actions.
inline constexpr int32_t kScoreKill = 1;
inline constexpr int32_t kScoreIncapacitation = 2;
inline constexpr int32_t kScoreCapture = 3;
inline constexpr int32_t kScoreReinforcement = 4;
inline constexpr int32_t kScoreCasualtyEvacuation = 5;
// The kinds of score targets.
inline constexpr int32_t kTargetGeneral = 0;
inline constexpr int32_t kTargetFaction = 1;
inline constexpr int32_t kTargetPlayer = 2;

// The word the debug texts use for a weapon kind ("unknown" outside 0..7) and
// for a unit kind ("Unknown" outside 1..3).
const char* ScoreWeaponWord(int32_t weapon);
const char* ScoreUnitKindWord(int32_t kind);
// The unit kind of a core; 0 for none.
int32_t ScoreUnitKind(const CCore* unit);

// A player's identity as the roster keeps it: the player id (-1 when not
// set) and three further words.
struct ScorePlayerKey {
  int32_t player_id = -1;
  uint32_t words[3] = {};
};
class CPlayerRecord;
// The key of a roster player: its player id, user id and user flags.
ScorePlayerKey ScoreKeyOf(const CPlayerRecord& player);

class CScoreTarget {
 public:
  // Value bits of a target in the stream (its kind comes before them).
  static constexpr uint32_t kValueBits = 32 * 3 + kFeatTableSize * 8;

  CScoreTarget() = default;
  CScoreTarget(int32_t id, int32_t kind, uint32_t faction) : id(id), kind(kind), faction(faction) {}
  virtual ~CScoreTarget() = default;

  virtual bool Matches(const ScorePlayerKey& key) const;
  virtual bool Equals(const CScoreTarget* other) const;
  virtual void AddToWord(int word, int32_t amount);
  virtual void Describe(CFixedString<256>& text) const;
  virtual ScorePlayerKey GetKey() const;
  virtual bool OwnsUnit(const CCore* unit) const;
  virtual bool IsSame(const CScoreTarget* other) const;
  // Modes 0 and 1; false when a read runs short.
  virtual bool Serialize(CBitStream& stream, int mode);
  // The value bits of this target's kind.
  virtual uint32_t ValueBits() const { return kValueBits; }

  int32_t GetId() const { return id; }
  int32_t GetKind() const { return kind; }
  uint8_t GetFeatCount(int feat) const { return feat >= 0 && feat < kFeatTableSize ? feat_counts[feat] : 0; }
  void IncrementFeatCount(int feat) {
    uint8_t& count = feat_counts[feat & (kFeatTableSize - 1)];
    count = static_cast<uint8_t>(count + 1);
  }
  void ClearFeatCounts();
  int32_t SumFeatCounts() const;

  int32_t id = 0;
  int32_t kind = kTargetGeneral;
  uint32_t faction = 0;
  uint8_t feat_counts[kFeatTableSize] = {};
};

class CPlayerScoreTarget : public CScoreTarget {
 public:
  static constexpr int kWords = 8;
  // The word counting the bullets the player's soldiers fire.
  static constexpr int kBulletWord = 6;
  // Bits of the player's key carried after the words.
  static constexpr uint32_t kKeyBits = 4 * 32;
  static constexpr uint32_t kValueBits = CScoreTarget::kValueBits + kWords * 32 + kKeyBits;

  CPlayerScoreTarget(int32_t id, uint32_t faction, const ScorePlayerKey& key)
      : CScoreTarget(id, kTargetPlayer, faction), key(key) {}

  bool Matches(const ScorePlayerKey& other) const override { return other.player_id == key.player_id; }
  void AddToWord(int word, int32_t amount) override;
  void Describe(CFixedString<256>& text) const override;
  ScorePlayerKey GetKey() const override { return key; }
  bool OwnsUnit(const CCore* unit) const override;
  bool IsSame(const CScoreTarget* other) const override;
  bool Serialize(CBitStream& stream, int mode) override;
  uint32_t ValueBits() const override { return kValueBits; }

  ScorePlayerKey key;
  int32_t words[kWords] = {};
};

class CScoreAction {
 public:
  static constexpr uint32_t kValueBits = 3 * 32;

  CScoreAction() = default;
  CScoreAction(int32_t kind, float time) : kind(kind), time(time) {}
  virtual ~CScoreAction() = default;

  // Modes 0 to 3; false when a read runs short.
  virtual bool Serialize(CBitStream& stream, int mode, CScoreKeeper& keeper);
  virtual Vector3 GetActingPosition() const { return Vector3{0.0f, 0.0f, 0.0f}; }
  virtual Vector3 GetAffectedPosition() const { return Vector3{0.0f, 0.0f, 0.0f}; }
  virtual int32_t GetActingUnitKind() const { return 0; }
  virtual int32_t GetAffectedUnitKind() const { return 0; }
  virtual const CCore* GetActingUnit() const { return nullptr; }
  virtual const CCore* GetAffectedUnit() const { return nullptr; }
  virtual int32_t GetWeaponKind() const { return kWeaponUnknown; }
  virtual void Describe(CFixedString<256>& text) const;
  virtual uint32_t ValueBits() const { return kValueBits; }

  int32_t GetId() const { return id; }
  int32_t GetKind() const { return kind; }
  float GetTime() const { return time; }
  // The game clock's seconds since the action.
  float GetAge() const;
  bool IsHit() const { return kind == kScoreKill || kind == kScoreIncapacitation; }

  int32_t id = 0;
  int32_t kind = 0;
  float time = 0.0f;
  // Targets of the keeper's list, or null.
  CScoreTarget* acting = nullptr;
  CScoreTarget* affected = nullptr;

 protected:
  bool SerializeReferences(CBitStream& stream, int mode, CScoreKeeper& keeper);
};

class CLocatedScoreAction : public CScoreAction {
 public:
  static constexpr uint32_t kValueBits = CScoreAction::kValueBits + 6 * 32;

  CLocatedScoreAction() = default;
  CLocatedScoreAction(int32_t kind, float time) : CScoreAction(kind, time) {}
  bool Serialize(CBitStream& stream, int mode, CScoreKeeper& keeper) override;
  Vector3 GetActingPosition() const override { return acting_position; }
  Vector3 GetAffectedPosition() const override { return affected_position; }
  uint32_t ValueBits() const override { return kValueBits; }

  Vector3 acting_position{0.0f, 0.0f, 0.0f};
  Vector3 affected_position{0.0f, 0.0f, 0.0f};
};

class CKillScoreAction : public CLocatedScoreAction {
 public:
  static constexpr uint32_t kValueBits = CLocatedScoreAction::kValueBits + 32;

  CKillScoreAction() = default;
  CKillScoreAction(int32_t kind, float time) : CLocatedScoreAction(kind, time) {}
  bool Serialize(CBitStream& stream, int mode, CScoreKeeper& keeper) override;
  int32_t GetActingUnitKind() const override { return ScoreUnitKind(acting_unit); }
  int32_t GetAffectedUnitKind() const override { return ScoreUnitKind(affected_unit); }
  const CCore* GetActingUnit() const override { return acting_unit; }
  const CCore* GetAffectedUnit() const override { return affected_unit; }
  int32_t GetWeaponKind() const override { return weapon; }
  void Describe(CFixedString<256>& text) const override;
  uint32_t ValueBits() const override { return kValueBits; }

  // Level cores; the keeper's reset deletes the log before the level's
  // memory goes.
  const CCore* acting_unit = nullptr;
  const CCore* affected_unit = nullptr;
  int32_t weapon = kWeaponUnknown;
};
