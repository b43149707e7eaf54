#include "core/debug/stand_in.h"

#include <algorithm>

#include "core/debug/log.h"

namespace {
std::vector<std::string>& Noted() {
  static std::vector<std::string> noted;
  return noted;
}
}  // namespace

void NoteStandIn(const char* name) {
  std::vector<std::string>& noted = Noted();
  if (std::find(noted.begin(), noted.end(), name) != noted.end()) return;
  noted.emplace_back(name);
  LOG_DEBUG(logcat::kCore, "stand-in: %s", name);
}

const std::vector<std::string>& StandInsNoted() { return Noted(); }
void ClearStandInsNoted() { Noted().clear(); }
