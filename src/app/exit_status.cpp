/*
 * Keeps two flags that decide whether a run stopped by unreadable input reports the level or the
 * input as its failure.
 */
#include "app/exit_status.h"

namespace {
bool g_expected = false;
bool g_started = false;
}  // namespace

void ExpectStartCommandLevel(bool expected) {
  g_expected = expected;
  g_started = false;
}

void NoteLevelStarted() { g_started = true; }

bool StartCommandLevelPending() { return g_expected && !g_started; }

int UnreadableInputExitStatus() {
  return StartCommandLevelPending() ? kExitLevelNotLoaded : kExitInputUnreadable;
}
