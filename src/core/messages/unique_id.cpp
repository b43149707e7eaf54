/*
 * Hands out ids from per-namespace counters and keeps a map from ids to values. AllocateAndInsert
 * joins the two by registering a fresh id at once. Counters and registry are separate statics, so
 * ResetUniqueIds leaves registered values in place and Clear leaves the counters running.
 */
#include "core/messages/unique_id.h"

namespace {
struct IdCounters {
  uint32_t counters[256] = {};
  uint32_t defaultNamespace = 0;
};
IdCounters& Counters() {
  static IdCounters counters;
  return counters;
}
}  // namespace

uint32_t MakeUniqueId(uint32_t& out, uint32_t sourceId) {
  IdCounters& c = Counters();
  const uint32_t space = sourceId == kDefaultIdSource ? c.defaultNamespace : sourceId >> 24;
  // An unused counter starts at its namespace's base: for source 0x05000000 it becomes 0x05000000,
  // and the first id is 0x05000001.
  if (c.counters[space] == 0) c.counters[space] = space << 24;
  out = ++c.counters[space];
  return out;
}

// The next id made in that namespace is one higher: setting 0x05000010 leads to 0x05000011.
void SetUniqueIdCounter(uint32_t id) { Counters().counters[id >> 24] = id; }
void SetDefaultIdNamespace(uint32_t id) { Counters().defaultNamespace = id >> 24; }
void ResetUniqueIds() { Counters() = IdCounters{}; }

CIdRegistry& CIdRegistry::Get() {
  static CIdRegistry registry;
  return registry;
}

uint32_t CIdRegistry::Find(uint32_t id) const {
  const auto it = values_.find(id);
  return it == values_.end() ? 0 : it->second;
}

bool CIdRegistry::Insert(uint32_t id, uint32_t value) { return values_.emplace(id, value).second; }

uint32_t CIdRegistry::AllocateAndInsert(uint32_t namespaceId, uint32_t value) {
  uint32_t id = 0;
  MakeUniqueId(id, namespaceId);
  Insert(id, value);
  return id;
}

void CIdRegistry::Clear() { values_.clear(); }
size_t CIdRegistry::Count() const { return values_.size(); }
