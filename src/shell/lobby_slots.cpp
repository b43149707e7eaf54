#include "shell/lobby_slots.h"

#include <new>

#include "core/memory/mem_alloc.h"

namespace {
CLobbySlots* g_slots = nullptr;
}

CLobbySlots* CLobbySlots::Create() {
  if (g_slots) {
    g_slots->~CLobbySlots();
    MemFree(g_slots);
  }
  g_slots = new (MemAlloc(sizeof(CLobbySlots))) CLobbySlots;
  return g_slots;
}

CLobbySlots* CLobbySlots::Get() { return g_slots; }
