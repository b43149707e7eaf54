#pragma once
// The behaviour kinds that build and change a match's factions and slots:
// CCreateFaction (a description nothing reads), CCreateSlot (a slot made
// as the record is read), CAddGroupToSlot and CChangeGroupSlot (groups
// between slots and fire teams), CSlotTaken (a trigger once players took
// slots), CChangeReserves and CChangeSlotTicketCount (the counts, and the
// attrition of the faction's nodes) and CSideChange (a group to another
// side). None saves anything beyond the behaviour base.
//
// The counts follow one rule: a set to a negative value makes the count
// unlimited (-1); an add leaves an unlimited count unlimited and stops at 0.
#include <cstdint>

#include "core/containers/list.h"
#include "script/npc/behaviour/behavior.h"

// The count rule of reserves and tickets.
int32_t ApplyCountChange(int32_t count, bool set, int32_t value);

class CCreateFaction final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CCreateFaction"; }
  void ReadParam(const char* key, const char* value) override;
  // The fire-team names of "<None>" become 0.
  void OnLoaded() override;
  void Activate(bool) override {}
  bool OnStart() { return false; }
  const uint32_t (&FireTeams() const)[4] { return fire_teams_; }

 private:
  CList<uint32_t> slots_;
  uint8_t squad_interface_ = 0;
  uint32_t fire_teams_[4] = {};
};

class CCreateSlot final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CCreateSlot"; }
  void ReadParam(const char* key, const char* value) override;
  // The slot of the behaviour's name, when none of that name exists.
  void OnLoaded() override;
  void Activate(bool) override {}
  bool OnStart() { return false; }

 private:
  CList<uint32_t> groups_;
  uint8_t required_ = 0;
};

class CAddGroupToSlot final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CAddGroupToSlot"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override {
    if (on) OnStart();
  }
  bool OnStart();

 private:
  uint32_t group_ = 0;
  uint32_t slot_ = 0;
};

class CChangeGroupSlot final : public CBehavior {
 public:
  void ReadParam(const char* key, const char* value) override;
  // Acts on every call, true or false.
  void Activate(bool on) override;

 private:
  uint8_t add_ = 0;
  uint32_t slot_ = 0;
  uint32_t group_ = 0;
  uint32_t fire_team_ = 0;
};

class CSlotTaken final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CSlotTaken"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;

 private:
  uint8_t all_ = 0;
  uint32_t set_trigger_ = 0;
  CList<uint32_t> slots_;
};

class CChangeReserves final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CChangeReserves"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override {
    if (on) OnStart();
  }
  bool OnStart();

 private:
  uint32_t faction_ = 0;
  uint8_t set_ = 0;
  int32_t value_ = 0;
  int32_t attrition_amount_ = 0;
  float attrition_delay_ = 0.0f;
};

class CChangeSlotTicketCount final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CChangeSlotTicketCount"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override {
    if (on) OnStart();
  }
  bool OnStart();

 private:
  uint32_t slot_ = 0;
  uint8_t set_ = 0;
  int32_t value_ = 0;
};

class CSideChange final : public CBehavior {
 public:
  void ReadParam(const char* key, const char* value) override;
  // Acts on every call, then re-arms.
  void Activate(bool on) override;

 private:
  uint32_t group_ = 0;
  uint16_t side_ = 0;
};
