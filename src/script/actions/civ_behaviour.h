#pragma once
// The civilian behaviours' base and the civilian idle group.
//
// CCivBehavior resolves its "Unit" name into the civilians it holds (a core,
// else a script group, else the group of the script so named), ties each
// one's civilian script to the behaviour (AttachUnits) and lets them go
// (ReleaseUnits). The civilian script calls back into it as a civilian
// enters and leaves the behaviour's state (OnUnitJoined, OnUnitLeft), reads
// its "Emotions", "Reactions" and "Disrupt" settings and asks whether it
// decides the civilians' hostile sides.
//
// CCivIdle ("[CCivIdleDescriptor]") keeps a crowd busy in an area: it
// chooses each civilian's next activity (walk, idle, phone, converse),
// picks idle and hiding points from its paths, keeps the conversation
// groups, takes the hostile sides of its "FriendlyTo" side, and, on its
// triggers, stops respawning or sends its civilians away.
#include <cstdint>
#include <string>
#include <vector>

#include "cinematics/shared_event.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/group_manager.h"

class CAISoldier;
class CCivIdle;
class CCivilianScript;
class CCore;

// The civilians' conversation event.
inline constexpr uint32_t kCivConversationEvent = CrcStringConst("EVENT_Conversation1");
// The unit is in the world (spawned).
bool CivIsInWorld(const CCore* core);

// Draws of the civilian behaviours: the mission scripts' generator.
uint32_t CivDrawBelow(uint32_t bound);
float CivDrawFraction();

class CCivBehavior : public CBehavior {
 public:
  const char* GetClassName() const override { return "CCivBehavior"; }
  // "Unit", "Emotions", "Reactions", "Disrupt" (any value but 0 is on),
  // after the base keys.
  void ReadParam(const char* key, const char* value) override;
  // Resolves the units once (a core, else a group's members, else the
  // members of the group of the script so named); true.
  bool OnActivate() override;
  // CBehavior's store of the flag and activation.
  void Activate(bool on) override;
  std::string DescribeState() const override;

  virtual CCivIdle* AsCivIdle() { return nullptr; }
  const CCivIdle* AsCivIdle() const { return const_cast<CCivBehavior*>(this)->AsCivIdle(); }
  // Whether the behaviour decides which sides its civilians treat as
  // hostile, and that side mask.
  virtual bool OverridesHostileMask() const { return has_side_mask_ != 0; }
  virtual uint32_t GetHostileMask() const { return side_mask_; }
  bool HasSideMask() const { return OverridesHostileMask(); }
  uint32_t GetSideMask() const { return GetHostileMask(); }
  void SetSideMask(uint32_t mask) {
    side_mask_ = mask;
    has_side_mask_ = 1;
  }

  bool Emotions() const { return emotions_ != 0; }
  bool Reactions() const { return reactions_ != 0; }
  bool Disrupt() const { return disrupt_ != 0; }
  void SetSettings(bool emotions, bool reactions, bool disrupt);
  uint32_t UnitName() const { return unit_name_; }

  // Every unit with a script takes this behaviour as its current one (the
  // civilian script decides whether it accepts).
  void AttachUnits();
  // Every unit's script lets go of this behaviour, current or pending; true.
  bool ReleaseUnits();
  // The index of the first unit with an AI actor and this entity id; -1.
  int32_t FindUnitIndex(uint32_t entity_id) const;
  // A civilian's core joins or leaves the behaviour's state (called by the
  // civilian script). Here: kept in the list of civilians held.
  virtual void OnUnitJoined(CCore* core);
  virtual void OnUnitLeft(CCore* core);
  void OnCivilianJoined(CCore* core) { OnUnitJoined(core); }
  void OnCivilianLeft(CCore* core) { OnUnitLeft(core); }
  // The civilians now in the behaviour's state.
  const std::vector<CCore*>& Civilians() const { return civilians_; }
  // The resolved units, in list order.
  const std::vector<CCore*>& Units() const { return units_; }
  bool UnitsResolved() const { return resolved_ != 0; }

 protected:
  // The first unit (null without one), its civilian script when spawned.
  CCore* FirstUnit() const { return units_.empty() ? nullptr : units_.front(); }
  CCivilianScript* FirstCivilian() const;
  // The first unit is posted for spawning when it is neither in the world
  // nor queued.
  void SpawnFirstUnitIfNeeded() const;

  uint8_t emotions_ = 1;
  uint8_t reactions_ = 1;
  uint8_t disrupt_ = 0;

 private:
  std::vector<CCore*> civilians_;
  std::vector<CCore*> units_;
  uint32_t unit_name_ = 0;
  uint8_t resolved_ = 0;
  uint8_t has_side_mask_ = 0;
  uint32_t side_mask_ = 0;
};

// A point with the direction a civilian faces there.
struct CCivPlacePoint {
  Vector3 point{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 0.0f, 1.0f};
};

// The civilians talking together, where the first one stood, and the
// conversation's shared event.
struct CCivConversationGroup {
  std::vector<CCore*> members;
  Vector3 position{0.0f, 0.0f, 0.0f};
  CCinematicHandle event;
};

// The civilian script's name for a conversation group.
using CCivConversationRecord = CCivConversationGroup;

// A civilian waiting to come back where it was taken out.
struct CCivRespawnRecord {
  CCore* unit = nullptr;
  Vector3 position{0.0f, 0.0f, 0.0f};
  uint8_t flag = 0;
};

class CCivIdle : public CCivBehavior {
 public:
  static const uint32_t kOnSpawningDoneCallback;
  static const uint32_t kOnWaitForCalmCallback;
  static const uint32_t kOnWaitForRespawnCallback;
  static const uint32_t kOnRespawnCallback;
  static const uint32_t kOnEndRespawningCallback;
  static const uint32_t kOnDespawnCallback;
  static constexpr float kDefaultThreatDistance = 15.0f;
  static constexpr float kRespawnSeconds = 30.0f;
  static constexpr uint32_t kExplosionMask = 13;
  // Activities ChooseIdleActivity answers.
  enum Activity : int32_t { kWalk = 0, kStayIdle = 1, kPhone = 2, kConverse = 3 };

  CCivIdle();
  ~CCivIdle() override;
  const char* GetClassName() const override { return "CCivIdle"; }
  CCivIdle* AsCivIdle() override { return this; }
  void ReadParam(const char* key, const char* value) override;
  // The units, then the idle and hide paths (or single points); true.
  bool OnActivate() override;
  // Stores the flag, activates, attaches the units, and arms the end of
  // respawning and the despawn on their triggers.
  void Activate(bool on) override;
  bool OverridesHostileMask() const override { return true; }
  uint32_t GetHostileMask() const override;
  // Pass 4/5 after the base: the respawn records, then the conversation
  // groups (8-bit member counts). A record or group that does not read is
  // refused and names the behaviour.
  void Serialize(CBitStream& stream, int pass) override;
  std::string DescribeState() const override;

  // 0 walk to an idle point, 1 stay idle, 2 phone, 3 converse.
  int32_t ChooseIdleActivity();
  // The same choice for the fraction drawn.
  static int32_t IdleActivityFor(float fraction, bool have_conversation, bool use_cellphones);
  // A random point of the idle path (run drawn against "RunWalk"), else the
  // single idle point; false without either.
  bool PickIdlePoint(Vector3& point, Vector3& direction, bool& run);
  // The civilian script's name for the same pick.
  bool PickWanderPoint(Vector3& point, Vector3& direction, bool& run) { return PickIdlePoint(point, direction, run); }
  // The first hide point with a free standing spot near it (the spot goes
  // to `free_spot`); false when none has one.
  bool PickHidePoint(CCivilianScript* civilian, Vector3& point, Vector3& direction, Vector3& free_spot);
  // The script group of the unit name's script; null.
  const CGroupManager::Group* FindUnitGroup() const;
  // The first point of a random "GenericString" path of the unit name's
  // spawn-encounter script; false when missing.
  bool PickEncounterPathStart(Vector3& point, Vector3& direction) const;

  // Conversation groups.
  CCivConversationGroup* StartConversation(CCore* civilian);
  CCivConversationGroup* FindConversationGroup(const CCore* civilian);
  void LeaveConversation(CCore* civilian);
  CCivConversationRecord* FindConversation(const CCore* civilian) { return FindConversationGroup(civilian); }
  // The script group whose members a civilian of this group may talk to:
  // the unit name's spawn-encounter group, else the group of that name.
  const CGroupManager::Group* FindConversationPartner() const;
  const std::vector<CCivConversationGroup*>& ConversationGroups() const { return groups_; }

  // Respawn records (only with "Respawn").
  void AddRespawnRecord(const Vector3& position, CCore* unit, uint8_t flag);
  const std::vector<CCivRespawnRecord>& RespawnRecords() const { return respawns_; }

  // Hiding and flight points the civilian script asks for: the hide path's
  // points (or the single hide point) and any added ones.
  void AddHidePoint(const CCivPlacePoint& place) { hide_points_.push_back(place); }
  void AddFleePoint(const CCivPlacePoint& place) { flee_points_.push_back(place); }
  void AddIdlePoint(const CCivPlacePoint& place) { idle_points_.push_back(place); }
  const std::vector<CCivPlacePoint>& HidePoints() const { return hide_points_; }
  const std::vector<CCivPlacePoint>& IdlePoints() const { return idle_points_; }
  // The hiding point nearest the soldier that lies farther than 0.9 from
  // every avoided position; false when none does.
  bool FindHidingSpot(const CAISoldier* soldier, const CList<Vector3>& avoid, Vector3& point,
                      Vector3& direction) const;
  // The flight point farthest from the civilian's core; false without one.
  bool ChooseFleePoint(const CCore* core, Vector3& point, Vector3& direction) const;

  bool HaveConversation() const { return have_conversation_ != 0; }
  bool UseCellphones() const { return use_cellphones_ != 0; }
  bool Respawns() const { return respawn_ != 0; }
  float ThreatDistance() const { return threat_distance_; }
  float RunProbability() const { return run_probability_; }
  int32_t FriendlyTo() const { return friendly_to_; }

  // Member callbacks.
  bool OnSpawningDone();
  bool OnWaitForCalm();
  bool OnWaitForRespawn();
  bool OnRespawn();
  bool OnEndRespawning();
  bool OnDespawn();

 private:
  CCivRespawnRecord* FindRespawnRecord(const CCore* unit);
  CCore* CurrentArgument() const;
  void ScheduleForUnit(uint32_t callback, const CTrigger& trigger, CCore* unit);
  void ClearGroups();

  std::vector<CCivRespawnRecord> respawns_;
  std::vector<CCivConversationGroup*> groups_;
  std::vector<CCivPlacePoint> idle_points_;
  std::vector<CCivPlacePoint> hide_points_;
  std::vector<CCivPlacePoint> flee_points_;
  CCivPlacePoint current_idle_{};
  uint8_t has_idle_ = 0;
  uint8_t idle_is_path_ = 0;
  uint8_t hide_is_path_ = 0;
  uint32_t idle_area_ = 0;
  float threat_distance_ = kDefaultThreatDistance;
  uint32_t idle_path_name_ = 0;
  uint32_t hide_path_name_ = 0;
  int32_t friendly_to_ = 0;
  uint8_t have_conversation_ = 0;
  uint8_t use_cellphones_ = 0;
  uint8_t respawn_ = 0;
  uint32_t deactivate_trigger_ = 0;
  uint32_t despawn_trigger_ = 0;
  float run_probability_ = 0.0f;
};
