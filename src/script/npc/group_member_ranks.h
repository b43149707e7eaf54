#pragma once
// The group-member kinds (ranks): member soldiers whose courage, orders
// obeyed and reactions follow their rank. Each copies its rank's values
// from the AI tuning ("ai.ini" "[AI]", the GRP_* keys) when it is made;
// the courage of the ranks an officer steadies is asked afresh each time
// (an officer that falls takes his bonus with him).
#include "script/npc/member_soldier.h"

class CMemberElite : public CMemberSoldier {
 public:
  CMemberElite();
  static CSerializable* Create();
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberElite"; }
  int GetClassIndex() const override { return ClassIndex(); }
  float GetGuts() const override;
};

class CMemberRegular : public CMemberSoldier {
 public:
  CMemberRegular();
  static CSerializable* Create();
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberRegular"; }
  int GetClassIndex() const override { return ClassIndex(); }
  float GetGuts() const override;
};

class CMemberRookie : public CMemberSoldier {
 public:
  CMemberRookie();
  static CSerializable* Create();
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberRookie"; }
  int GetClassIndex() const override { return ClassIndex(); }
  float GetGuts() const override;
};

// Cannon fodder: never throws (a grenade he reaches for is used up all the
// same), and obeys neither self-preservation, flight, advance nor idle
// modes of his order.
class CMemberFodder : public CMemberSoldier {
 public:
  CMemberFodder();
  static CSerializable* Create();
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberFodder"; }
  int GetClassIndex() const override { return ClassIndex(); }
  float GetGuts() const override;
  COrderParams& GetOrder(COrderParams& out) const override;
};

// Military police: never throws; obeys no advance or idle mode.
class CMemberMP : public CMemberSoldier {
 public:
  CMemberMP();
  static CSerializable* Create();
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberMP"; }
  int GetClassIndex() const override { return ClassIndex(); }
  float GetGuts() const override;
  COrderParams& GetOrder(COrderParams& out) const override;
};

// An officer: his living presence steadies the ranks of his group.
class CMemberOfficer : public CMemberSoldier {
 public:
  CMemberOfficer();
  static CSerializable* Create();
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberOfficer"; }
  int GetClassIndex() const override { return ClassIndex(); }
  float GetGuts() const override;
};

// A soldier of the player's squad: he stays under the player's control
// (control mode 0 whatever is asked), runs no goal tree and only answers an
// enemy who comes close. The player's soldiers (script kind "Player") are
// given him when their units are made.
class CMemberPlayer : public CMemberSoldier {
 public:
  CMemberPlayer() { SetInitialControlMode(kControlSuspended); }
  static CSerializable* Create();
  static int ClassIndex();
  // He answers the member soldier's class name; his class index is his own
  // (a save restores him by his index).
  const char* GetClassName() const override { return "CMemberSoldier"; }
  int GetClassIndex() const override { return ClassIndex(); }
  bool SetControlMode(int32_t mode) override;
  bool OnSpawn() override;
  // Back under the player: flags cleared, control mode 0, callbacks
  // cancelled, "OnEnemyClose" armed again.
  bool Reset();
  bool UpdateGoal() override { return Reset(); }
  bool HandleFlanked() override { return Reset(); }
  bool HandleGrenadeDetected() override { return Reset(); }
  bool HandleKeepMoving(bool) override { return Reset(); }
  // Fires at the close enemy once the soldier stands idle and sent to
  // cover; otherwise (or with no enemy named) looks again in 0.5 s.
  bool HandleEnemyClose() override;
  // The player's soldier never leaves the player for a posse.
  void FollowUnit(CCore*, uint32_t, uint32_t) override {}
  void SetPosseOrder(const Vector3*, CCore*) override {}
};
