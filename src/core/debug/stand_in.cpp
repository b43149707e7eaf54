#include "core/debug/stand_in.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/debug/log.h"

namespace {
struct NotedNames {
  // In the order first seen.
  std::vector<std::string> ordered;
  std::unordered_set<std::string> names;
  // Where each caller's text was last seen: stand-ins are noted on every
  // call, so the common case is one pointer look-up and one comparison
  // (the comparison keeps a reused buffer from passing for another name).
  std::unordered_map<const char*, const std::string*> by_pointer;
};

NotedNames& Noted() {
  static NotedNames noted;
  return noted;
}
}  // namespace

void NoteStandIn(const char* name) {
  NotedNames& noted = Noted();
  const auto seen = noted.by_pointer.find(name);
  if (seen != noted.by_pointer.end() && std::strcmp(seen->second->c_str(), name) == 0) return;
  const auto [it, added] = noted.names.emplace(name);
  noted.by_pointer[name] = &*it;
  if (!added) return;
  noted.ordered.emplace_back(name);
  LOG_DEBUG(logcat::kCore, "stand-in: %s", name);
}

const std::vector<std::string>& StandInsNoted() { return Noted().ordered; }
void ClearStandInsNoted() {
  NotedNames& noted = Noted();
  noted.by_pointer.clear();
  noted.names.clear();
  noted.ordered.clear();
}
