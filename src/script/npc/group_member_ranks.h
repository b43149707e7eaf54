#pragma once
// The group-member kinds (ranks) of the NPC scripts' groups: classes of the
// class table, so that a loaded snapshot can create them again. Until the
// member kinds are built each carries the stand-in serialised state of
// CPlayObjectStandIn; the member soldier they derive from is
// member_soldier.h.
#include "foundation/play_object_stand_in.h"

class CMemberElite : public CPlayObjectStandIn {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberElite"; }
  int GetClassIndex() const override { return ClassIndex(); }
};

class CMemberFodder : public CPlayObjectStandIn {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberFodder"; }
  int GetClassIndex() const override { return ClassIndex(); }
};

class CMemberMP : public CPlayObjectStandIn {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberMP"; }
  int GetClassIndex() const override { return ClassIndex(); }
};

class CMemberOfficer : public CPlayObjectStandIn {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberOfficer"; }
  int GetClassIndex() const override { return ClassIndex(); }
};

class CMemberPlayer : public CPlayObjectStandIn {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberPlayer"; }
  int GetClassIndex() const override { return ClassIndex(); }
};

class CMemberRegular : public CPlayObjectStandIn {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberRegular"; }
  int GetClassIndex() const override { return ClassIndex(); }
};

class CMemberRookie : public CPlayObjectStandIn {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CMemberRookie"; }
  int GetClassIndex() const override { return ClassIndex(); }
};
