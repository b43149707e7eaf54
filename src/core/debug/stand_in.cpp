#include "core/debug/stand_in.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/debug/log.h"

namespace {
struct NotedNames {
  // In the order first seen.
  std::vector<std::string> ordered;
  std::unordered_set<std::string> names;
  // Where each caller's text was last seen, one slot per pointer hash:
  // stand-ins are noted on every call, so the common case is an array read
  // and one comparison (the comparison keeps a reused buffer from passing
  // for another name). A slot two callers share only sends them to `names`.
  struct Seen {
    const char* text = nullptr;
    const std::string* noted = nullptr;
  };
  static constexpr size_t kSlots = 1024;
  Seen seen[kSlots];
};

size_t SlotOf(const char* name) {
  const auto bits = reinterpret_cast<uintptr_t>(name);
  return ((bits >> 3) ^ (bits >> 13)) & (NotedNames::kSlots - 1);
}

NotedNames& Noted() {
  static NotedNames noted;
  return noted;
}
}  // namespace

void NoteStandIn(const char* name) {
  NotedNames& noted = Noted();
  NotedNames::Seen& seen = noted.seen[SlotOf(name)];
  if (seen.text == name && std::strcmp(seen.noted->c_str(), name) == 0) return;
  const auto [it, added] = noted.names.emplace(name);
  seen = {name, &*it};
  if (!added) return;
  noted.ordered.emplace_back(name);
  LOG_DEBUG(logcat::kCore, "stand-in: %s", name);
}

const std::vector<std::string>& StandInsNoted() { return Noted().ordered; }
void ClearStandInsNoted() {
  NotedNames& noted = Noted();
  for (NotedNames::Seen& seen : noted.seen) seen = {};
  noted.names.clear();
  noted.ordered.clear();
}
