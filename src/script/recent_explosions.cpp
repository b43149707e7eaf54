/*
 * Keeps one shared list of explosion records, oldest first. Pointers and indexes into it hold only
 * until the next add, ageing or clear.
 */
#include "script/recent_explosions.h"

#include <vector>

namespace {
std::vector<CRecentExplosion>& Records() {
  static std::vector<CRecentExplosion> records;
  return records;
}
}  // namespace

void AddRecentExplosion(const CRecentExplosion& record) { Records().push_back(record); }

void AgeRecentExplosions(float step_seconds) {
  std::vector<CRecentExplosion>& records = Records();
  size_t kept = 0;
  for (CRecentExplosion& record : records) {
    // Tested before the subtraction, so a record that reaches 0 lasts one more call: 0.5 with
    // steps of 0.25 goes on the third.
    if (record.lifetime <= 0.0f) continue;
    record.lifetime -= step_seconds;
    records[kept++] = record;
  }
  records.resize(kept);
}

void ClearRecentExplosions() {
  Records().clear();
  Records().shrink_to_fit();
}

size_t RecentExplosionCount() { return Records().size(); }

const CRecentExplosion* RecentExplosion(size_t index) {
  return index < Records().size() ? &Records()[index] : nullptr;
}

CRecentExplosion* MutableRecentExplosion(size_t index) {
  return index < Records().size() ? &Records()[index] : nullptr;
}
