#pragma once

// Support the mission script hands out or uses:
//   CAddAirstrikes ("[CAddAirstrikesDescriptor]") grants a faction strikes,
//     or sets how many it has;
//   CCallAirstrike ("[CCallAirstrikeDescriptor]") has a unit, a fire team
//     ("ALPHA", "BRAVO", "CHARLIE" of the default faction) or a special unit
//     call a strike on a locator, granting its faction one first when it has
//     none;
//   CSetAmmoLevel ("[CSetAmmoLevelDescriptor]") adds to or multiplies the
//     rounds and grenades of every soldier of a script group (a count the
//     group's soldiers share through their team's pool changes once).
// None of them re-arms.
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "script/npc/behaviour/behavior.h"

class CCore;

class CAddAirstrikes final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CAddAirstrikes"; }
  void ReadParam(const char* key, const char* value) override;
  // Either way: the grant (or the count set) through the airstrike.
  void Activate(bool on) override;
  std::string DescribeState() const override;

 private:
  int32_t airstrikes_ = 0;
  uint8_t set_value_ = 0;
  uint32_t faction_ = 0;
};

class CCallAirstrike final : public CBehavior {
 public:
  static constexpr uint32_t kAlpha = CrcStringConst("ALPHA");
  static constexpr uint32_t kBravo = CrcStringConst("BRAVO");
  static constexpr uint32_t kCharlie = CrcStringConst("CHARLIE");
  const char* GetClassName() const override { return "CCallAirstrike"; }
  void ReadParam(const char* key, const char* value) override;
  // Either way: finds the caller and the locator and requests the strike;
  // without either nothing happens.
  void Activate(bool on) override;
  std::string DescribeState() const override;

  // The unit that calls: by entity id, else the named fire team's leading
  // soldier (or its follow group's first member), else the special unit of
  // the name; null for none.
  static CCore* FindCaller(uint32_t caller);
  // Whether the last activation's request was accepted.
  bool Accepted() const { return accepted_ != 0; }

 private:
  uint32_t caller_ = 0;
  uint32_t locator_ = 0;
  uint8_t accepted_ = 0;
};

class CSetAmmoLevel final : public CBehavior {
 public:
  static constexpr uint32_t kMultiplyValue = CrcStringConst("MULTIPLY");
  const char* GetClassName() const override { return "CSetAmmoLevel"; }
  void ReadParam(const char* key, const char* value) override;
  // Stores the flag; either way changes the group's soldiers.
  void Activate(bool on) override;
  std::string DescribeState() const override;

  // One count after the change: times the factor with Multiply, else plus
  // it, truncated towards 0 (clamped to the 32-bit range first).
  static int32_t Changed(int32_t count, float factor, bool multiply);
  // The counts one activation has changed: a team's soldiers share its
  // pool, so each of its counts is changed once, not once a member.
  struct ChangedCount {
    const void* pool;
    int kind;
  };
  // Changes one member's record; false (nothing changed) for a core that is
  // not a soldier's (control kind 2). With `done`, a count another member of
  // the same pool has changed in this activation is left as it is.
  bool ChangeMember(CCore& core, std::vector<ChangedCount>* done = nullptr) const;

  bool Multiplies() const { return multiply_ != 0; }
  // The four counts in the order primary, secondary, frag, smoke.
  bool Changes(int which) const { return which >= 0 && which < 4 && change_[which] != 0; }
  float Factor(int which) const { return which >= 0 && which < 4 ? factor_[which] : 0.0f; }

 private:
  uint32_t group_ = 0;
  uint8_t multiply_ = 0;
  uint8_t change_[4] = {};
  float factor_[4] = {};
};
