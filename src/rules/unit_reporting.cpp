#include "rules/unit_reporting.h"

#include <new>

#include "core/memory/mem_alloc.h"

namespace {
UnitReportingState* g_state = nullptr;
}

UnitReportingState* CreateUnitReportingState() {
  if (g_state == nullptr) g_state = new (MemAlloc(sizeof(UnitReportingState))) UnitReportingState;
  *g_state = UnitReportingState{};
  return g_state;
}

UnitReportingState* GetUnitReportingState() { return g_state; }
