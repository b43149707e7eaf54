#include "app/subsystem_lifecycle.h"

#include <cstdio>

#include "core/text/crc_string.h"

namespace {
uint32_t g_teardowns = 0;
}

void RunInitSubsystems() {}

void RunTeardownSubsystems() { ++g_teardowns; }

uint32_t TeardownCount() { return g_teardowns; }

const char* StateDisplayName(uint32_t name_hash) {
  if (name_hash == CrcStringConst("Shell")) return "Shell";
  if (name_hash == CrcStringConst("Game")) return "Game";
  static char text[16];
  std::snprintf(text, sizeof text, "0x%08X", name_hash);
  return text;
}
