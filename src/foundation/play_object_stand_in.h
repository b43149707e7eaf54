#pragma once
// Serialised state shared by the class-table classes whose subsystems have
// not been built yet: one reference to another object (passes 2 and 3) and
// one 32-bit value (passes 4 and 5). Each class keeps its own name, index and
// factory; its subsystem replaces the state with its own when it lands.
#include <cstdint>

#include "core/serial/serializable.h"

class CPlayObjectStandIn : public CSerializable {
 public:
  void Serialize(CBitStream& stream, int pass) override;

  CSerializable* link = nullptr;
  uint32_t value = 0;
};

class CClassTable;

// The program's class table with its entries 5 and 6 (the civilian and the
// medic script) taken by classes of the plain stand-in state: the level the
// whole-world snapshot's fuzz target loads into, and the one its seeds are
// written from, keeps objects whose state is only a link and a value.
CClassTable& ClassTableWithPlainObjects();
inline constexpr int kPlainObjectClassA = 5;
inline constexpr int kPlainObjectClassB = 6;
