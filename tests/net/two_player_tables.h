#pragma once
// The slot tables of two consoles A and B of one session as each holds it:
// A's player is the host's, and each console's own slot is local.
#include "net/slot_table.h"
#include "platform/network/network.h"

inline void FillTwoPlayerTables(const platform::NetAddress4& a, const platform::NetAddress4& b, CNetSlotTable& table_a,
                                CNetSlotTable& table_b) {
  NetPlayerSlot record;
  record.address = a;
  table_a.AddHostPlayer(record, true);
  table_b.AddHostPlayer(record, false);
  record.address = b;
  table_a.AddPlayer(record, false);
  table_b.AddPlayer(record, true);
}
