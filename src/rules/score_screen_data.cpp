/*
 * Holds the single data object; Exists stays false until the first Get and never constructs the
 * object itself.
 */
#include "rules/score_screen_data.h"

namespace {
bool g_exists = false;
}

CScoreScreenData& CScoreScreenData::Get() {
  static CScoreScreenData data;
  g_exists = true;
  return data;
}

bool CScoreScreenData::Exists() { return g_exists; }
