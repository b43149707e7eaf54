#pragma once
// The recruitment behaviour ("[CRecruitmentDescriptor]"): while a unit of
// its recruiters group is active, every unit of its posse group that comes
// within the recruit radius joins the recruiter's posse (up to a maximum
// size) and follows it; a recruit leaves when it goes inactive, and a
// recruiter going inactive lets its whole posse go. Each callback runs for
// one unit: the unit is the argument of its pending record.
//
// IsUnitRecruited answers, for the HUD and the player's move orders,
// whether a unit heads a posse with members or belongs to one;
// SetPosseDestination sends a recruiter's posse to a point.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"
#include "script/npc/behaviour/behavior.h"

class CCore;
class CGameObject;

struct CRecruiterRecord {
  CCore* recruiter = nullptr;
  std::vector<CCore*> recruits;
  uint8_t has_destination = 0;
  Vector3 destination{0.0f, 0.0f, 0.0f};
};

class CRecruitment final : public CBehavior {
 public:
  static const uint32_t kOnRecruiterActiveCallback;
  static const uint32_t kOnRecruiterInactiveCallback;
  static const uint32_t kOnRecruitCallback;
  static const uint32_t kOnRecruitInactiveCallback;
  // The voice-over cues of a recruit joining: a civilian, anybody else.
  static constexpr uint32_t kCivilianRecruitedCue = 0xCF44166Au;
  static constexpr uint32_t kSoldierRecruitedCue = 0x5BE62FE1u;

  CRecruitment();
  ~CRecruitment() override;
  const char* GetClassName() const override { return "CRecruitment"; }
  void ReadParam(const char* key, const char* value) override;
  // A record for every member of the recruiters group (a further set each
  // time); false without either group.
  bool OnActivate() override;
  // Stores the flag, activates, and waits for each recruiter to be active.
  void Activate(bool on) override;
  // Pass 4/5 after the base: the record count, then per record its
  // recruits and destination. On load the records are rebuilt from the
  // recruiters group first; a count that differs refuses the load and
  // names the behaviour.
  void Serialize(CBitStream& stream, int pass) override;
  std::string DescribeState() const override;

  bool OnRecruiterActive();
  bool OnRecruiterInactive();
  bool OnRecruit();
  bool OnRecruitInactive();

  // The first record whose recruiter is the core or whose recruits hold it.
  CRecruiterRecord* FindRecord(const CCore* core);
  const std::vector<CRecruiterRecord>& Records() const { return records_; }
  int32_t MaxSize() const { return max_size_; }
  float RecruitRadius() const { return recruit_radius_; }
  float MinRadius() const { return min_radius_; }
  bool HumanShield() const { return human_shield_ != 0; }
  uint32_t ShieldCinematic() const { return shield_cinematic_; }
  uint32_t RecruitCinematic() const { return recruit_cinematic_; }

  // Whether a recruitment behaviour holds the unit in a posse with members
  // (as its recruiter or as a recruit).
  static bool IsUnitRecruited(const CGameObject* unit);
  static bool IsUnitRecruited(const CCore* core);
  // Sends the core's posse to the destination (null: no destination).
  static void SetPosseDestination(const CCore* core, const Vector3* destination);
  // Every recruitment behaviour of the level, in creation order.
  static const std::vector<CRecruitment*>& All();

 private:
  bool BuildRecords(std::vector<CRecruiterRecord>& into) const;
  CCore* CurrentArgument() const;
  void ScheduleForUnit(uint32_t callback, const CTrigger& trigger, CCore* unit);
  void Recruit(CRecruiterRecord& record, CCore* recruit);

  std::vector<CRecruiterRecord> records_;
  uint32_t posse_ = 0;
  uint32_t recruiters_ = 0;
  int32_t max_size_ = 4;
  float recruit_radius_ = 4.0f;
  float min_radius_ = 2.0f;
  float max_radius_ = 4.0f;
  uint8_t human_shield_ = 0;
  uint32_t shield_cinematic_ = 0;
  uint32_t recruit_cinematic_ = 0;
  uint32_t recruiter_cinematic_ = 0;
  // The load rebuilt the records: the deferred activation adds no set.
  uint8_t restored_ = 0;
};
